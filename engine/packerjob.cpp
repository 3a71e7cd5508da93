#include "engine/packerjob.h"

#include "engine/print.h"

namespace engine {

namespace {

const MaskRowTable* TableOf(const MaskRowTable& table) {
    return table.empty() ? nullptr : &table;
}

} // namespace

PassMaskPlanes PassMaskPlanesOf(const CPrint& print) {
    PassMaskPlanes planes;
    planes.Colour = &print.m_pMaskPlanesA;
    planes.White = &print.m_pMaskPlanesB;
    planes.PlaneIndex = &print.m_nMaskPlaneIndex;
    planes.RowOffset = &print.m_nMaskRowOffset;
    planes.Built = &print.m_bRandomMasks;
    return planes;
}

PackerJob PackerJobOf(CPrint& print) {
    PackerJob job;
    job.Param = &print.Param();
    job.Feather = &print.m_feather;
    job.FeatherlessLines = print.m_nFeatherlessLines;
    const FeatherMaskSet& set = print.m_featherMasks;
    job.Masks.MaskA = set.MaskA;
    job.Masks.MaskB = set.MaskB;
    job.Masks.CwcMask = {TableOf(set.CwcMask1), TableOf(set.CwcMask2), TableOf(set.CwcMask3),
                         TableOf(set.CwcMask4)};
    job.Masks.HalfMaskA = TableOf(set.HalfMaskA);
    job.Masks.HalfMaskB = TableOf(set.HalfMaskB);
    auto storeOf = [](std::vector<MaskRowTable>& store) { return store.empty() ? nullptr : &store; };
    FeatherMaskSet& stores = print.m_featherMasks;
    job.Masks.RowStores = {storeOf(stores.RowStore1), storeOf(stores.RowStore2), storeOf(stores.RowStore3)};
    job.Masks.RowBytes = &set.ZoneRowBytes;
    job.PassMasks = PassMaskPlanesOf(print);
    job.InterleavePass = &print.m_nInterleavePass;
    return job;
}

std::uint8_t CPrint::GetPassMaskByte(int row, int column, int kind) const {
    return PassMaskPlanesOf(*this).GetPassMaskByte(row, column, kind);
}

} // namespace engine
