// The Konica, extra-white and four-white patterns on odd layouts: stacked head levels, white rows in
// line or offset, the row modes, line widths and alignment types, any head size. A pattern is made or
// refused with a message; a made one gives its feeds and, where its rows stay small, draws its first,
// second and last pass without a dot beside the image part of any row. The family a launcher would
// choose for the same settings is always one that takes the launcher's code.

#include "params/printparam.h"
#include "platform/messagebox.h"
#include "tasks/taskrecord.h"
#include "testprint/familychoice.h"
#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/testfactory.h"
#include "testprint/xwhitefactory.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/patternsettings.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace fuzzpatterns;

const testprint::TestPrintCode kCodes[] = {0, 5, 10};

std::unique_ptr<testprint::CTestFactroryBase> Family(int which, std::shared_ptr<const PrintParam> param) {
    switch (which % 3) {
    case 0:
        return std::make_unique<testprint::CKonicaTestFactroty>(std::move(param));
    case 1:
        return std::make_unique<testprint::CxWhiteHeadHoriArray>(std::move(param));
    default:
        return std::make_unique<testprint::CFourWhiteTestFactroty>(std::move(param));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPatternRun();
    fuzzing::Input in{data, size};
    auto param = PatternSettings(in);
    auto& m = param->MachineSettings;
    auto& h = m.HeadArrangement;
    h.WhiteHeadNoDummy = in.Small() & 1;
    h.PrintHeadRowWCVMode = in.Small() & 1;
    m.Calibration.HoriTestType = in.Small() & 1;
    m.Calibration.CaliLineWidthVer = in.Small() % 5;
    m.Calibration.CaliLineWidthHori = in.Small() % 5;
    const int bits = 1 + (in.Small() & 1);

    // The launchers' choice never gives a family that would refuse the launcher's test.
    for (const auto launcher : {testprint::TestLauncher::NozzleCheck, testprint::TestLauncher::Skew,
                                testprint::TestLauncher::VertArrange, testprint::TestLauncher::HoriAlign}) {
        const testprint::TestFamily family =
            testprint::ChooseTestFamily(launcher, testprint::FactsOf(*param, bits));
        const auto factory = testprint::MakeTestFactory(family, param);
        if (factory && !factory->Accepts(testprint::LauncherCode(launcher)))
            std::abort();
    }

    auto factory = Family(in.Small(), param);
    const testprint::TestPrintCode code = kCodes[static_cast<std::uint32_t>(in.Int()) % 3];
    factory->m_nXResolution = kResolutions[static_cast<std::uint32_t>(in.Int()) % 3];
    factory->m_Options.fontFolder = fuzzsupport::ProgramFolder() / "nofonts";
    factory->PrepareTask(code, bits);
    std::unique_ptr<testprint::CTestPrintBase> pattern = factory->CreatePattern(code);
    if (pattern)
        DrawSome(*pattern, factory->m_Task, *param);
    fuzzsupport::TrimLogs();
    return 0;
}
