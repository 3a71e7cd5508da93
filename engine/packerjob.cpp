/*
 * Collects pointers to the engine's own settings, feather masks and pass-mask planes into the
 * views that packers read. The free functions forward to the CPrint members, and a pass-mask byte
 * is looked up through a view built for that one call.
 */
#include "engine/packerjob.h"

#include "engine/print.h"

namespace engine {

namespace {

// Null stands for an empty table. The pointer leads into the argument, which has to outlive it.
const MaskRowTable* TableOf(const MaskRowTable& table) {
    return table.empty() ? nullptr : &table;
}

} // namespace

PassMaskPlanes CPrint::PassMaskView() const {
    PassMaskPlanes planes;
    planes.Colour = &m_pMaskPlanesA;
    planes.White = &m_pMaskPlanesB;
    planes.PlaneIndex = &m_nMaskPlaneIndex;
    planes.RowOffset = &m_nMaskRowOffset;
    planes.Built = &m_bRandomMasks;
    return planes;
}

PackerJob CPrint::PackerView() {
    PackerJob job;
    job.Param = &Param();
    job.Feather = &m_feather;
    job.FeatherlessLines = m_nFeatherlessLines;
    // Emptiness is tested here, once: a table filled later stays null in a view built before.
    const FeatherMaskSet& set = m_featherMasks;
    job.Masks.MaskA = set.MaskA;
    job.Masks.MaskB = set.MaskB;
    job.Masks.CwcMask = {TableOf(set.CwcMask1), TableOf(set.CwcMask2), TableOf(set.CwcMask3),
                         TableOf(set.CwcMask4)};
    job.Masks.HalfMaskA = TableOf(set.HalfMaskA);
    job.Masks.HalfMaskB = TableOf(set.HalfMaskB);
    auto storeOf = [](std::vector<MaskRowTable>& store) { return store.empty() ? nullptr : &store; };
    // Same object without const, because the row stores are handed out writable.
    FeatherMaskSet& stores = m_featherMasks;
    job.Masks.RowStores = {storeOf(stores.RowStore1), storeOf(stores.RowStore2), storeOf(stores.RowStore3)};
    job.Masks.RowBytes = &set.ZoneRowBytes;
    job.PassMasks = PassMaskView();
    job.InterleavePass = &m_nInterleavePass;
    return job;
}

PackerJob PackerJobOf(CPrint& print) {
    return print.PackerView();
}

PassMaskPlanes PassMaskPlanesOf(const CPrint& print) {
    return print.PassMaskView();
}

std::uint8_t CPrint::GetPassMaskByte(int row, int column, int kind) const {
    return PassMaskView().GetPassMaskByte(row, column, kind);
}

} // namespace engine
