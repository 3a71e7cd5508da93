/*
 * Binds the Polaris pattern codes to the classes that draw them and hands that table, with the
 * machine parameters, to the common factory base.
 */
#include "testprint/polarisfactory.h"

#include "testprint/polarischecks.h"
#include "testprint/polarishori.h"

namespace testprint {

namespace {

// A code is tied to its pattern only by its row here, through the Create instance that builds the
// class.
const TestCodeRow kPolarisRows[] = {
    {code::kHoriAlign, 2048, 800, kJob, 0, kOne, kZero, &Create<CPolarisTestHoriNew>, nullptr},
    {code::kHoriCheck, 1024, 960, kJob, 0, kOne, kZero, &Create<CPolarisHoriSmartTest>, nullptr},
    {code::kVertArrange, 1024, 1200, kCali, 0, kOne, kZero, &Create<CPolarisVertTest>, nullptr},
    {code::kNozzleCheck, 2048, 650, kCali, 0, kOne, kZero, &Create<CPolarisJetHoleTest>, nullptr},
    {code::kSkew, 1536, 800, kCali, 1, kOne, kZero, &Create<CPolarisLeanCheck>, nullptr},
    {code::kBidiEffect, 1024, 800, kJob, 0, kOne, kZero, &Create<CPolarisTestBidiEffect>, nullptr},
    {code::kYMotorCali, 1024, 800, kCali, 0, kOne, kZero, &Create<CTestYMotorCali>, nullptr},
};

} // namespace

// The parameter snapshot is moved on to the base; this class keeps no state of its own.
CPolarisTestFactory::CPolarisTestFactory(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kPolarisRows, std::move(param)) {}

} // namespace testprint
