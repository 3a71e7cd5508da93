// The row-cross family's checks (horizontal check, vertical test, nozzle check, skew check,
// bidirectional effect) on any head layout the settings can hold: heads on any of four levels, a white
// row in line or offset, any head size, one or two bits a dot. A pattern is made or refused with a
// message; a made one never asks for the Y-motor move, and where its rows stay small it draws its first,
// second and last pass without a dot beside the image part of any row.

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/labellistfamilies.h"
#include "testprint/testfactory.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/patternsettings.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace fuzzpatterns;

const testprint::TestPrintCode kCodes[] = {1, 5, 6, 9, 14};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPatternRun();
    fuzzing::Input in{data, size};
    auto param = PatternSettings(in);
    auto& h = param->MachineSettings.HeadArrangement;
    h.WhiteHeadVerPos = in.Medium();
    if (in.Small() & 1)
        for (auto& level : h.HeadLevelList)
            level = in.Small() & 3;
    const testprint::TestPrintCode code = kCodes[static_cast<std::uint32_t>(in.Int()) % 5];

    auto factory = std::make_unique<testprint::CRowCrossTestFactrory>(param);
    factory->m_nXResolution = kResolutions[static_cast<std::uint32_t>(in.Int()) % 3];
    factory->m_Options.fontFolder = fuzzsupport::ProgramFolder() / "nofonts";
    factory->PrepareTask(code, 1 + (in.Small() & 1));
    if (std::unique_ptr<testprint::CTestPrintBase> pattern = factory->CreatePattern(code)) {
        for (int pass = 0; pass < std::min(pattern->m_nPassCount, 64); ++pass)
            if (pattern->GetPassFeed(pass) == testprint::CTestPrintBase::kYMotorMoveFeed)
                std::abort(); // none of these patterns moves the Y motor
        DrawSome(*pattern, factory->m_Task, *param);
    }
    fuzzsupport::TrimLogs();
    return 0;
}
