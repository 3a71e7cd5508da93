// The extra-white, vertical-offset and Polaris patterns after their horizontal ones (checks, steps,
// vertical tests, nozzle checks, skew checks, bidirectional tests and the Y-motor print) on odd layouts:
// any VerOffset list, white rows in line or offset, stacked head levels, any head size and bits a dot. A
// pattern is made or refused with a message; only the Y-motor print asks for the Y-motor move, and only
// after its first pass; where its rows stay small a made pattern draws its first, second and last pass
// without a dot beside the image part of any row.

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/polarisfactory.h"
#include "testprint/testfactory.h"
#include "testprint/veroffsetfactory.h"
#include "testprint/xwhitefactory.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/patternsettings.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace fuzzpatterns;

const testprint::TestPrintCode kExtraWhiteCodes[] = {1, 5, 6, 9, 14};
const testprint::TestPrintCode kVerOffsetCodes[] = {2, 3, 4, 5, 6, 9, 14};
const testprint::TestPrintCode kPolarisCodes[] = {5, 6, 9, 14, 16};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPatternRun();
    fuzzing::Input in{data, size};
    auto param = PatternSettings(in);
    auto& m = param->MachineSettings;
    const int heads = m.HeadArrangement.ColorNo * m.HeadArrangement.GroupNo;
    const int offsets = in.Small() & 1 ? heads : static_cast<std::uint8_t>(in.Int()) % (heads + 1);
    for (int i = 0; i < offsets; ++i)
        m.Calibration.VerOffset.push_back(in.Small() & 1 ? in.Medium() : 0);
    m.YMotorMoveLength = in.Medium();
    m.MmPerPulseS = in.Small() / 100.0;
    m.RollerFlatIfInstall = m.RollerFlatMode = in.Small() & 1;
    const int bits = 1 + (in.Small() & 1);

    std::unique_ptr<testprint::CTestFactroryBase> factory;
    testprint::TestPrintCode code = 0;
    const auto pick = static_cast<std::uint32_t>(in.Int());
    switch (in.Small() % 3) {
    case 0:
        factory = std::make_unique<testprint::CxWhiteHeadHoriArray>(param);
        code = kExtraWhiteCodes[pick % 5];
        break;
    case 1:
        factory = std::make_unique<testprint::CVerOffsetTestFactroty>(param);
        code = kVerOffsetCodes[pick % 7];
        break;
    default:
        factory = std::make_unique<testprint::CPolarisTestFactory>(param);
        code = kPolarisCodes[pick % 5];
        break;
    }
    factory->m_nXResolution = kResolutions[static_cast<std::uint32_t>(in.Int()) % 3];
    factory->m_nTotalPassIndex = in.Small() % 4 - 1;
    factory->m_Options.fontFolder = fuzzsupport::ProgramFolder() / "nofonts";
    factory->PrepareTask(code, bits);
    if (std::unique_ptr<testprint::CTestPrintBase> pattern = factory->CreatePattern(code)) {
        for (int pass = 0; pass < std::min(pattern->m_nPassCount, 64); ++pass) {
            const bool move = pattern->GetPassFeed(pass) == testprint::CTestPrintBase::kYMotorMoveFeed;
            if (move != (code == testprint::code::kYMotorCali && pass == 1))
                std::abort();
        }
        // The move itself: whole steps, never below 0.
        if (code == testprint::code::kYMotorCali &&
            pattern->FeedToSteps(testprint::CTestPrintBase::kYMotorMoveFeed) < 0)
            std::abort();
        DrawSome(*pattern, factory->m_Task, *param);
    }
    fuzzsupport::TrimLogs();
    return 0;
}
