#include "testprint/fourwhitefactory.h"

#include "testprint/fourwhitechecks.h"
#include "testprint/fourwhitehori.h"
#include "testprint/fourwhitevert.h"
#include "testprint/vqfactory.h"

namespace testprint {

namespace {

// The vertical test of the eight-white heads, else of up to four white channels; the flag is read as
// the test prints.
std::unique_ptr<CTestPrintBase> CreateWhiteVertTest(const PatternContext& context) {
    if (context.param->MachineSettings.HeadArrangement.EightWhiteFlag != 0)
        return std::make_unique<CEightWhiteVertTest>(context);
    return std::make_unique<CFourWhiteVertTest>(context);
}

const TestCodeRow kFourWhiteRows[] = {
    GenericLikeRow(code::kHoriAlign, PassIndexFrom::One, &Create<CFourWhiteTestHori>),
    GenericLikeRow(code::kHoriCheck, PassIndexFrom::One, &Create<CFourWhiteJetHoriSmartTest>),
    GenericLikeRow(code::kVertArrange, PassIndexFrom::One, &CreateWhiteVertTest),
    GenericLikeRow(code::kNozzleCheck, PassIndexFrom::One, &Create<CFourWhiteJetHoleTest>),
    GenericLikeRow(code::kSkew, PassIndexFrom::One, &Create<CFourWhiteLeanCheck>),
    GenericLikeRow(code::kBidiEffect, PassIndexFrom::One, &Create<CFourWhiteTestBidiEffect>),
};

} // namespace

CFourWhiteTestFactroty::CFourWhiteTestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kFourWhiteRows, std::move(param)) {}

} // namespace testprint
