/*
 * Turns a dialog button and its selections into a test print job and hands that job to the
 * starter. The button picks a launcher and a test code in two separate switches, and small
 * predicates decide which selections go into the job values. LaunchDialogTest builds the job
 * twice: once to learn whether a family prints it, and again after the gate, when the step
 * selections and `prepare` may have changed the settings.
 */
#include "calibration/testlaunch.h"

#include "params/logwriter.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "testprint/familychoice.h"

#include <string>

namespace calibration {

namespace {

using testprint::TestLauncher;

// WholeTable leaves the switch and meets the return at the end, which also catches a value outside
// the enum.
TestLauncher LauncherOf(DialogTest test) {
    switch (test) {
    case DialogTest::StepPrint:
    case DialogTest::StepEffect:
        return TestLauncher::StepDialog;
    case DialogTest::StepCheck:
        return TestLauncher::FeedStepCheck;
    case DialogTest::VertPrint:
        return TestLauncher::VertCorrection;
    case DialogTest::VertCheck:
        return TestLauncher::VertCheck;
    case DialogTest::WholeTable:
        break;
    case DialogTest::CalStepPrint:
        return TestLauncher::FeedStep;
    case DialogTest::CalStepCheck:
        return TestLauncher::FeedStepCheck;
    case DialogTest::CalVertPrint:
        return TestLauncher::VertCorrection;
    case DialogTest::HoriPrint:
        return TestLauncher::HoriAlign;
    case DialogTest::HoriEffect:
        return TestLauncher::HoriEffect;
    case DialogTest::HoriCheck:
        return TestLauncher::HoriBidiCheck;
    case DialogTest::WhiteHoriPrint:
    case DialogTest::WhiteHoriEffect:
    case DialogTest::WhiteHoriCheck:
        return TestLauncher::WhiteHori;
    }
    return TestLauncher::WholeTable;
}

// Depends on the order of DialogTest: the six horizontal tests stand together, HoriPrint first and
// WhiteHoriCheck last. A test added between them counts as horizontal.
bool IsHorizontal(DialogTest test) {
    return test >= DialogTest::HoriPrint && test <= DialogTest::WhiteHoriCheck;
}

// The tests that print at a chosen speed and horizontal resolution.
bool ReadsResolution(DialogTest test) {
    return test == DialogTest::VertPrint || test == DialogTest::VertCheck ||
           test == DialogTest::CalVertPrint || IsHorizontal(test);
}

bool IsStepCheck(DialogTest test) {
    return test == DialogTest::StepCheck || test == DialogTest::CalStepCheck;
}

bool IsStep(DialogTest test) {
    return test == DialogTest::StepPrint || test == DialogTest::StepEffect ||
           test == DialogTest::CalStepPrint || IsStepCheck(test);
}

} // namespace

// The white horizontal tests share their codes with the plain ones; what tells the two apart is
// the launcher from LauncherOf.
testprint::TestPrintCode DialogTestCode(DialogTest test, const PrintParam& param) {
    namespace code = testprint::code;
    switch (test) {
    case DialogTest::StepPrint:
        return code::kFeedStep;
    case DialogTest::StepEffect:
        return code::kFeedStepShort;
    case DialogTest::StepCheck:
        // IsDebug changes the code here and not for CalStepCheck, which stays on kFeedStepCheck.
        return param.SystemSettings.IsDebug != 0 ? code::kFeedStepFull : code::kFeedStepCheck;
    case DialogTest::VertPrint:
        return code::kVertCorrection;
    case DialogTest::VertCheck:
        return code::kVertArrange;
    case DialogTest::WholeTable:
        break;
    case DialogTest::CalStepPrint:
        return code::kFeedStep;
    case DialogTest::CalStepCheck:
        return code::kFeedStepCheck;
    case DialogTest::CalVertPrint:
        return code::kVertCorrection;
    case DialogTest::HoriPrint:
    case DialogTest::WhiteHoriPrint:
        return code::kHoriAlign;
    case DialogTest::HoriEffect:
    case DialogTest::WhiteHoriEffect:
        return code::kHoriCheck;
    case DialogTest::HoriCheck:
    case DialogTest::WhiteHoriCheck:
        return code::kBidiEffect;
    }
    return code::kFeedStepWholeTable;
}

bool LaunchDialogTest(TestPrintStarter& starter, DialogTest test, const DialogTestChoice& choice,
                      const std::function<void()>& prepare, const std::function<bool()>& validate) {
    PrintParam& param = *GetPrintParam();
    testprint::TestJobValues values;
    values.testCode = DialogTestCode(test, param);
    if (IsStep(test))
        values.totalPassIndex = choice.totalPass;
    if (IsHorizontal(test))
        values.bitsPerPixel = choice.bitsPerPixel;
    if (ReadsResolution(test)) {
        values.speedIndex = choice.speed;
        const StringList& resolutions = param.PrintModeLists.HoriPrintResolutionList;
        // The default of -1 is refused here, so a test that reads the resolution needs a real
        // entry. With three entries in the list 0 to 2 pass, and an empty list refuses every
        // entry.
        if (choice.resolutionEntry < 0 ||
            static_cast<std::size_t>(choice.resolutionEntry) >= resolutions.size()) {
            params::WriteLog(params::kCommandLog, "test print " + std::to_string(values.testCode) +
                                                      ": no resolution entry " +
                                                      std::to_string(choice.resolutionEntry));
            return false;
        }
        values.xResolution = TextToInt(resolutions[static_cast<std::size_t>(choice.resolutionEntry)]);
    }
    // A layout that no family prints asks the machine nothing.
    const TestLauncher launcher = LauncherOf(test);
    // This first job is a probe and is dropped at once; a null result means that no family prints
    // the test.
    if (!testprint::MakeTestJob(launcher, PrintParamSnapshot(), values))
        return false;
    // The selections are already copied into `values`, so an edit taken by `validate` can reach
    // the job through the settings but not through `choice`.
    if (validate && !validate())
        return false;
    if (!starter.OnCleanFlashReturn(testprint::kTestPrintOperation))
        return false;
    // layerMode is the layering entry plus one: 3 passes entry 2 and true, 0 passes -1 and false.
    // A step test that is not a check passes empty selections.
    if (IsStepCheck(test))
        testprint::ApplyStepCheckSettings(TestLauncher::FeedStepCheck,
                                          {choice.featherEntry, choice.layerMode - 1, choice.layerMode > 0},
                                          param);
    else if (IsStep(test))
        testprint::ApplyStepCheckSettings(TestLauncher::FeedStep, {}, param);
    if (prepare)
        prepare();
    // the job reads the settings as they stand now, the step selections included
    return starter.StartTestPrint(testprint::MakeTestJob(launcher, PrintParamSnapshot(), values));
}

} // namespace calibration
