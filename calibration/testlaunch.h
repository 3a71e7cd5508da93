#pragma once

// How the feed-step, whole-table and head vertical test dialogs start their test prints: the family is
// chosen first (a layout no family prints asks the machine nothing), then the main frame's pre-print gate,
// the step selections, the job, and the test-print thread. The dialogs stay open while the test prints.

#include "testprint/testprintjob.h"

#include <functional>
#include <memory>

struct PrintParam;

namespace calibration {

// What a launcher needs of the main frame.
class TestPrintStarter {
public:
    virtual ~TestPrintStarter() = default;
    // The pre-print gate with an operation type (7 for a test print): the door question, the end of a
    // flash pause and the machine state's gate. False: nothing may start.
    virtual bool OnCleanFlashReturn(int operation) = 0;
    // Starts the test-print thread with a granted job; false when it could not start.
    virtual bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob> job) = 0;
};

enum class DialogTest {
    StepPrint,  // feed-step dialog "打印", code 2
    StepEffect, // feed-step dialog "效果", code 3
    StepCheck,  // feed-step dialog "检查", code 15 with "IsDebug", else 4
    VertPrint,  // head vertical test dialog "打印", code 10
    VertCheck,  // head vertical test dialog "检查", code 5
    WholeTable, // whole-table step dialog "检测", code 17
    // The calibration dialog's popup: step (kind 4), vertical (5), horizontal (6), white horizontal (7).
    CalStepPrint,   // code 2
    CalStepCheck,   // code 4
    CalVertPrint,   // code 10
    HoriPrint,      // code 0
    HoriEffect,     // code 1
    HoriCheck,      // code 14
    WhiteHoriPrint, // code 0
    WhiteHoriEffect,
    WhiteHoriCheck,
};

// The dialog's selections a launch reads; -1 leaves a value to the settings.
struct DialogTestChoice {
    int totalPass = -1;       // entry of ToTalPassList (step tests)
    int speed = -1;           // speed entry (vertical tests)
    int resolutionEntry = -1; // entry of HoriPrintResolutionList (vertical tests)
    int featherEntry = 0;     // feather-line entry (step check)
    int layerMode = 0;        // layering entry + 1 when ticked, else 0 (step check)
    int bitsPerPixel = -1;    // grey-level entry + 1 (horizontal tests)
};

// The test code a dialog's button prints on these settings.
testprint::TestPrintCode DialogTestCode(DialogTest test, const PrintParam& param);

// Launches `test` on the settings in force (GetPrintParam): false when nothing started (no family, a
// resolution entry outside the list, `validate` refused, the gate refused, the thread did not start).
// `validate` runs once a family prints the test, before the gate (the horizontal tests take their panels'
// edits there), so a layout no family prints asks nothing, not even about a bad value. `prepare` runs
// after a granted gate, before the job is made (the vertical print reloads its offsets there).
// No launcher sets WhiteHeadPrintStyle to 0 and saves: the test print prints with 0 and puts back the
// style it found (BeginTestSettings, EndTestSettings), so a 0 saved beforehand would be what it puts
// back, and the operator's white print mode would be lost for good.
bool LaunchDialogTest(TestPrintStarter& starter, DialogTest test, const DialogTestChoice& choice,
                      const std::function<void()>& prepare = {}, const std::function<bool()>& validate = {});

} // namespace calibration
