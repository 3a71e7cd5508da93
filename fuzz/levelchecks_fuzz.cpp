// The Konica and four-white checks (horizontal check, vertical tests, nozzle check, skew check,
// bidirectional effect) on any head layout the settings can hold: heads on any of four levels, white
// channels ahead of or behind the colours, dummy white heads, the eight-white flag and the
// colour-white-colour rows, one or two bits a dot. A pattern is made or refused with a message; a made one
// never asks for the Y-motor move, and where its rows stay small it draws its first, second and last pass
// without a dot beside the image part of any row.

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/testfactory.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/patternsettings.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace fuzzpatterns;

const testprint::TestPrintCode kKonicaCodes[] = {1, 6, 9, 14};
const testprint::TestPrintCode kFourWhiteCodes[] = {1, 5, 6, 9, 14};

// The white heads' place and kind, and now and then every head on a level of its own choosing.
void WhiteAndLevels(PrintParam& p, fuzzing::Input& in) {
    auto& h = p.MachineSettings.HeadArrangement;
    h.WhiteHeadVerPos = in.Medium();
    h.WhiteHeadNoDummy = in.Small() % 3;
    h.EightWhiteFlag = in.Small() & 1;
    h.NumOfWhiteInUse = in.Small();
    if (in.Small() & 1)
        for (auto& level : h.HeadLevelList)
            level = in.Small() & 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPatternRun();
    fuzzing::Input in{data, size};
    auto param = PatternSettings(in);
    WhiteAndLevels(*param, in);
    const bool konica = in.Small() & 1;
    const auto pick = static_cast<std::uint32_t>(in.Int());
    const testprint::TestPrintCode code = konica ? kKonicaCodes[pick % 4] : kFourWhiteCodes[pick % 5];

    std::unique_ptr<testprint::CTestFactroryBase> factory;
    if (konica)
        factory = std::make_unique<testprint::CKonicaTestFactroty>(param);
    else
        factory = std::make_unique<testprint::CFourWhiteTestFactroty>(param);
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
