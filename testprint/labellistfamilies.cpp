/*
 * Binds each family's test codes to the patterns that print them. The static tables hold one row
 * per code with its settings and a Create function for the pattern class, and each factory
 * constructor passes its own table, with the print parameters, to CTestFactroryBase. The
 * constructors do nothing else, so a code is added to a family by adding a row to its table.
 */
#include "testprint/labellistfamilies.h"

#include "testprint/labellisthori.h"
#include "testprint/rowcross.h"
#include "testprint/twobitbidi.h"
#include "testprint/twobithoricheck.h"
#include "testprint/twobitjethole.h"
#include "testprint/vqstep.h"
#include "testprint/wcvvert.h"

namespace testprint {

namespace {

// The name stands for PassIndexFrom::Zero, a real setting and not a missing one. The nozzle checks
// of the two-bit and row-cross tables and the skew test use it, while the white-colour-varnish
// nozzle check uses kOne.
constexpr auto kNone = PassIndexFrom::Zero;

const TestCodeRow kTwoBitRows[] = {
    {code::kHoriAlign, 2048, 800, kJob, 0, kOne, kZero, &Create<CTwoBitTestHori>, nullptr},
    {code::kHoriCheck, 1024, 960, kJob, 0, kOne, kZero, &Create<CTwoBitHoriSmartTest>, nullptr},
    {code::kNozzleCheck, 1024, 650, kCali, 0, kNone, kZero, &Create<CTwoBitJetHoleTest>, nullptr},
    {code::kBidiEffect, 1024, 800, kJob, 0, kOne, kZero, &Create<CTwoBitTestBidiEffect>, nullptr},
};

// The feed-step codes print the generic family's patterns on this family's geometry.
const TestCodeRow kWCVRows[] = {
    {code::kHoriAlign, 2048, 800, kJob, 0, kOne, kZero, &Create<CWCVTestHori>, nullptr},
    {code::kHoriCheck, 1024, 960, kJob, 0, kOne, kZero, &Create<CWCVHoriSmartTest>, nullptr},
    {code::kFeedStep, 2048, 700, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepTest>, nullptr},
    {code::kFeedStepShort, 512, 500, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepSmartTest>, nullptr},
    {code::kFeedStepCheck, 512, 650, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepCheck>, nullptr},
    {code::kVertArrange, 1024, 1200, kCali, 0, kOne, kZero, &Create<CWCVVertTest>, nullptr},
    {code::kNozzleCheck, 2048, 650, kCali, 0, kOne, kZero, &Create<CWCVJetHoleTest>, nullptr},
    {code::kBidiEffect, 1024, 800, kJob, 0, kOne, kZero, &Create<CWCVTestBidiEffect>, nullptr},
};

// The skew row is the one row in these tables with 1 and not 0 in the fifth column; keep that when
// copying a row.
const TestCodeRow kRowCrossRows[] = {
    {code::kHoriAlign, 2048, 800, kJob, 0, kOne, kZero, &Create<CRowCrossTestHori>, nullptr},
    {code::kHoriCheck, 1024, 960, kJob, 0, kOne, kZero, &Create<CRowCrossHoriSmartTest>, nullptr},
    {code::kVertArrange, 1024, 1200, kCali, 0, kOne, kZero, &Create<CRowCrossVertTest>, nullptr},
    {code::kNozzleCheck, 1024, 650, kCali, 0, kNone, kZero, &Create<CRowCrossJetHoleTest>, nullptr},
    {code::kSkew, 512, 800, kCali, 1, kNone, kZero, &Create<CRowCrossLeanCheck>, nullptr},
    {code::kBidiEffect, 1024, 800, kJob, 0, kOne, kZero, &Create<CRowCrossTestBidiEffect>, nullptr},
};

// This family has a row for horizontal alignment alone, so the other test codes find no entry in
// its table.
const TestCodeRow kKM1024Rows[] = {
    {code::kHoriAlign, 2048, 800, kJob, 0, kOne, kZero, &Create<CKM1024TestHori>, nullptr},
};

} // namespace

// The table has static storage and therefore outlives the factory. The shared pointer is taken by
// value and moved on, which saves a reference-count change; the three constructors below do the
// same.
CTwoBitTestFactroty::CTwoBitTestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kTwoBitRows, std::move(param)) {}

CWCVTestFactroty::CWCVTestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kWCVRows, std::move(param)) {}

CRowCrossTestFactrory::CRowCrossTestFactrory(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kRowCrossRows, std::move(param)) {}

CKM1024TestFactroty::CKM1024TestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kKM1024Rows, std::move(param)) {}

} // namespace testprint
