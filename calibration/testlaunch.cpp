#include "calibration/testlaunch.h"

#include "params/logwriter.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "testprint/familychoice.h"

#include <string>

namespace calibration {

namespace {

using testprint::TestLauncher;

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
    }
    return TestLauncher::WholeTable;
}

bool IsVertical(DialogTest test) {
    return test == DialogTest::VertPrint || test == DialogTest::VertCheck;
}

bool IsStep(DialogTest test) {
    return test == DialogTest::StepPrint || test == DialogTest::StepEffect || test == DialogTest::StepCheck;
}

} // namespace

testprint::TestPrintCode DialogTestCode(DialogTest test, const PrintParam& param) {
    namespace code = testprint::code;
    switch (test) {
    case DialogTest::StepPrint:
        return code::kFeedStep;
    case DialogTest::StepEffect:
        return code::kFeedStepShort;
    case DialogTest::StepCheck:
        return param.SystemSettings.IsDebug != 0 ? code::kFeedStepFull : code::kFeedStepCheck;
    case DialogTest::VertPrint:
        return code::kVertCorrection;
    case DialogTest::VertCheck:
        return code::kVertArrange;
    case DialogTest::WholeTable:
        break;
    }
    return code::kFeedStepWholeTable;
}

bool LaunchDialogTest(TestPrintStarter& starter, DialogTest test, const DialogTestChoice& choice,
                      const std::function<void()>& prepare) {
    PrintParam& param = *GetPrintParam();
    testprint::TestJobValues values;
    values.testCode = DialogTestCode(test, param);
    if (IsStep(test))
        values.totalPassIndex = choice.totalPass;
    if (IsVertical(test)) {
        values.speedIndex = choice.speed;
        const StringList& resolutions = param.PrintModeLists.HoriPrintResolutionList;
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
    if (!testprint::MakeTestJob(launcher, PrintParamSnapshot(), values))
        return false;
    if (!starter.OnCleanFlashReturn(testprint::kTestPrintOperation))
        return false;
    if (test == DialogTest::StepCheck)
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
