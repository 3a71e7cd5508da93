/*
 * Binds each test print code of this family to the pattern class that draws it. A row holds a
 * code, its starting geometry and the Create instantiation for the pattern, and the factory does
 * no more than hand the table and the parameters to CTestFactroryBase. The geometry is a starting
 * point: the horizontal patterns and the nozzle check replace the line width in their constructors
 * when they have something to draw.
 */
#include "testprint/eightcolorfactory.h"

#include "testprint/eightcolorhori.h"
#include "testprint/eightcolorjethole.h"
#include "testprint/eightcolorlean.h"
#include "testprint/eightcolorstep.h"
#include "testprint/eightcolorvert.h"

namespace testprint {

namespace {

// The step check of code 4 and the full check of code 15 share geometry and pattern.
constexpr TestCodeRow StepCheckRow(TestPrintCode code) {
    return {code, 1024, 650, kCali, 0, PassIndexFrom::Job, kZero, &Create<CEightColorStepCheck>, nullptr};
}

// The table has static storage, so it outlives every factory built on it and the base may go on
// referring to it.
const TestCodeRow kEightColorRows[] = {
    {code::kHoriAlign, 2048, 800, kJob, 0, kOne, kZero, &Create<CEightColorTestHori>, nullptr},
    {code::kHoriCheck, 1024, 960, kJob, 0, kOne, kZero, &Create<CEightColorHoriSmartTest>, nullptr},
    {code::kFeedStep, 2048, 700, kCali, 0, PassIndexFrom::Job, kZero, &Create<CEightColorStepTest>, nullptr},
    {code::kFeedStepShort, 512, 500, kCali, 0, PassIndexFrom::Job, kZero, &Create<CEightColorStepSmartTest>,
     nullptr},
    StepCheckRow(code::kFeedStepCheck),
    {code::kVertArrange, 1024, 1200, kCali, 0, kOne, kZero, &Create<CEightColorVertTest>, nullptr},
    {code::kNozzleCheck, 1024, 650, kCali, 0, PassIndexFrom::Zero, kZero, &Create<CEightColorJetHoleTest>,
     nullptr},
    {code::kSkew, 1536, 800, kCali, 1, kOne, kZero, &Create<CEightColorLeanCheck>, nullptr},
    {code::kVertCorrection, 1536, 650, kJob, 0, kOne, ResolutionIndexFrom::Setting,
     &Create<CEightColorVertCorrectTest>, nullptr},
    {code::kBidiEffect, 1024, 800, kJob, 0, kOne, kZero, &Create<CEightColorTestBidiEffect>, nullptr},
    StepCheckRow(code::kFeedStepFull),
};

} // namespace

CEightColorTestFactrory::CEightColorTestFactrory(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kEightColorRows, std::move(param)) {}

} // namespace testprint
