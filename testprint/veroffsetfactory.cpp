/*
 * Binds each test code of the family to the class that draws it, together with its row settings,
 * and passes this table to the shared factory base with the print parameters. A new pattern needs
 * a row here to be reachable through this table.
 */
#include "testprint/veroffsetfactory.h"

#include "testprint/veroffsetchecks.h"
#include "testprint/veroffsethori.h"
#include "testprint/vqfactory.h"

namespace testprint {

namespace {

TestCodeRow SkewRow() {
    TestCodeRow row = GenericLikeRow(code::kSkew, PassIndexFrom::One, &Create<CVerOffsetLeanCheck>);
    // Only the width differs from the generic row; it depends on the head arrangement, so a
    // function replaces it.
    row.width = &VerOffsetSkewWidth;
    return row;
}

// The three feed-step rows are written out because their pass index comes from the job, not from
// one.
const TestCodeRow kVerOffsetRows[] = {
    GenericLikeRow(code::kHoriAlign, PassIndexFrom::One, &Create<CVerOffsetTestHori>),
    GenericLikeRow(code::kHoriCheck, PassIndexFrom::One, &Create<CVerOffsetHoriSmartTest>),
    {code::kFeedStep, 2048, 700, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVerOffsetStepTest>, nullptr},
    {code::kFeedStepShort, 512, 500, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVerOffsetStepSmartTest>,
     nullptr},
    {code::kFeedStepCheck, 512, 650, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVerOffsetStepCheck>,
     nullptr},
    GenericLikeRow(code::kVertArrange, PassIndexFrom::One, &Create<CVerOffsetVertTest>),
    GenericLikeRow(code::kNozzleCheck, PassIndexFrom::One, &Create<CVerOffsetJetHoleTest>),
    SkewRow(),
    GenericLikeRow(code::kBidiEffect, PassIndexFrom::One, &Create<CVerOffsetTestBidiEffect>),
};

} // namespace

std::int32_t VerOffsetSkewWidth(const PrintParam& param, const TaskRecord&) {
    const auto& h = param.MachineSettings.HeadArrangement;
    // Twelve channels with eight white ones need the wider row, and only in mode 1.
    return h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8 ? 900 : 800;
}

CVerOffsetTestFactroty::CVerOffsetTestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kVerOffsetRows, std::move(param)) {}

} // namespace testprint
