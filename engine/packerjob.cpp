#include "engine/packerjob.h"

#include "engine/print.h"

namespace engine {

namespace {

const MaskRowTable* TableOf(const MaskRowTable& table) {
    return table.empty() ? nullptr : &table;
}

} // namespace

PackerJob PackerJobOf(CPrint& print) {
    PackerJob job;
    job.Print = &print;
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
    auto storeOf = [](const std::vector<MaskRowTable>& store) { return store.empty() ? nullptr : &store; };
    job.Masks.RowStores = {storeOf(set.RowStore1), storeOf(set.RowStore2), storeOf(set.RowStore3)};
    return job;
}

} // namespace engine
