// Jogging: the commands a held arrow key or tool-bar button sends, the states it passes through, and the
// frame's key filter on the running program.

#include "app/jogging.h"
#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "tasks/taskarchive.h"
#include "tasks/taskrecord.h"
#include "taskswin/taskview.h"
#include "tests/app/fastwaits.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace st = machine::state;
using app::JogControl;

// Presses, releases and focus losses go into a JogControl that is wired to a machine gate and a
// recording device, and the recorded codes and the gate's state are then compared with what is
// expected. A jog belongs to the key or button that began it, so the tests pair each start with
// the one event that may end it. Further down, the same rules are exercised through the started
// program with key events sent to its widgets, where only the machine state and the jog's own
// status are observed.
class JogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gate.FillAllowedOperations(1, 0);
        gate.SetMachineState(st::kReady, res::kStateReady);
    }
    // Codes accumulate until device.Clear(), so a later expectation in a test repeats the earlier
    // codes as well.
    std::vector<int> Sent() { return device.Codes(); }

    machine::MachineGate gate;
    testsupport::RecordingDevice device;
    PrintParam param;
    // Both lambdas hand out pointers to fixture members. Members are built in declaration order
    // and destroyed in reverse, so jog has to stay last for the gate, device and param to outlive
    // it.
    JogControl jog{gate, [this] { return &device; }, [this] { return &param; }};
};

TEST_F(JogTest, HeldArrowStartsOnceAndItsReleaseStopsAndShowsReady) {
    struct Case {
        int key, start, stop;
    };
    // The stop code depends on the axis, not the direction: Up and Down both end with 3531, Left
    // and Right with 3530.
    for (const Case& c : {Case{app::kKeyUp, 3003, 3531}, Case{app::kKeyDown, 3004, 3531},
                          Case{app::kKeyLeft, 3005, 3530}, Case{app::kKeyRight, 3006, 3530}}) {
        device.Clear();
        EXPECT_TRUE(jog.OnKeyDown(c.key));
        EXPECT_EQ(gate.MachineState(), st::kMoving);
        jog.OnKeyDown(c.key); // auto-repeat
        jog.OnKeyDown(c.key);
        EXPECT_EQ(Sent(), std::vector<int>{c.start}) << c.key;
        EXPECT_TRUE(jog.OnKeyUp(c.key));
        jog.OnKeyUp(c.key); // a second release finds nothing to stop
        EXPECT_EQ(Sent(), (std::vector<int>{c.start, c.stop})) << c.key;
        EXPECT_EQ(gate.MachineState(), st::kReady);
        EXPECT_EQ(gate.GetShownStateText(), res::kStateReady);
    }
    EXPECT_FALSE(jog.OnKeyDown(65)) << "other keys take their ordinary course";
}

TEST_F(JogTest, RollerFlatModeUsesItsOwnYCommandsOnlyWhenInstalledAndOn) {
    struct Case {
        int install, mode, key;
        std::vector<int> sent;
    };
    // With both flags at 1, Up sends 3535 and stops with 3534, while Left keeps 3005 and 3530. If
    // either flag is 0, the vertical keys fall back to the ordinary codes, such as 3003 and 3531
    // for Up.
    for (const Case& c : {Case{1, 1, app::kKeyUp, {3535, 3534}}, Case{1, 1, app::kKeyDown, {3536, 3534}},
                          Case{1, 1, app::kKeyLeft, {3005, 3530}}, Case{1, 0, app::kKeyUp, {3003, 3531}},
                          Case{0, 1, app::kKeyDown, {3004, 3531}}}) {
        // The settings change after jog was built, so the cases pass only if it reads them through
        // its param function when a key arrives.
        param.MachineSettings.RollerFlatIfInstall = c.install;
        param.MachineSettings.RollerFlatMode = c.mode;
        device.Clear();
        jog.OnKeyDown(c.key);
        jog.OnKeyUp(c.key);
        EXPECT_EQ(Sent(), c.sent) << c.install << c.mode << " key " << c.key;
    }
}

TEST_F(JogTest, SecondArrowWhileOneIsHeldIsIgnored) {
    jog.OnKeyDown(app::kKeyUp);
    jog.OnKeyDown(app::kKeyRight);
    // This release belongs to the ignored key and must not stop the move that Up began, so the
    // list still holds 3003 alone.
    jog.OnKeyUp(app::kKeyRight);
    EXPECT_EQ(Sent(), std::vector<int>{3003});
    EXPECT_EQ(gate.MachineState(), st::kMoving);
    jog.OnKeyUp(app::kKeyUp);
    EXPECT_EQ(Sent(), (std::vector<int>{3003, 3531}));
}

TEST_F(JogTest, ToolBarJogIsStoppedByItsButtonNotByAKey) {
    jog.SetJogCommand(app::kJogLeft);
    jog.OnToolBarPress();
    // The key has the same direction as the running tool-bar jog, yet neither its press nor its
    // release may add a code.
    jog.OnKeyDown(app::kKeyLeft);
    jog.OnKeyUp(app::kKeyLeft);
    EXPECT_EQ(Sent(), std::vector<int>{3005});
    jog.OnToolBarRelease();
    EXPECT_EQ(Sent(), (std::vector<int>{3005, 3530}));
    // A button that is no jog command starts nothing.
    jog.SetJogCommand(32779);
    jog.OnToolBarPress();
    EXPECT_EQ(jog.Source(), app::kJogSourceNone);
}

TEST_F(JogTest, RefusedJogLeavesNothingBehindAndSendsNoStop) {
    gate.SetMachineState(st::kPrinting, res::kStatePrinting);
    jog.OnKeyDown(app::kKeyUp);
    // Source and running command must both be empty after a refusal, or the release below would
    // find a jog to end and send a stop code during the print.
    EXPECT_EQ(jog.Source(), app::kJogSourceNone);
    EXPECT_EQ(jog.RunningCommand(), 0);
    jog.OnKeyUp(app::kKeyUp);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(gate.MachineState(), st::kPrinting);
}

TEST_F(JogTest, JogFromIdleFlashingFlashesWhileMovingAndReturnsToIt) {
    gate.SetMachineState(st::kIdleFlashing, res::kStateFlashing);
    jog.OnKeyDown(app::kKeyDown);
    // Starting from kIdleFlashing, the moving state is kFlashing instead of kMoving, and the shown
    // text stays the same throughout.
    EXPECT_EQ(gate.MachineState(), st::kFlashing);
    EXPECT_EQ(gate.GetShownStateText(), res::kStateFlashing);
    jog.OnKeyUp(app::kKeyDown);
    EXPECT_EQ(gate.MachineState(), st::kIdleFlashing);
    EXPECT_EQ(gate.GetShownStateText(), res::kStateFlashing);
    EXPECT_FALSE(gate.FlashDuringMove());
}

TEST_F(JogTest, LosingTheFocusStopsTheMoveAndTheLateReleaseDoesNothing) {
    jog.OnKeyDown(app::kKeyRight);
    jog.OnFocusLost();
    EXPECT_EQ(Sent(), (std::vector<int>{3006, 3530}));
    EXPECT_EQ(gate.MachineState(), st::kReady);
    // The focus loss already ended the jog, so this release and the second focus loss leave the
    // count at two codes.
    jog.OnKeyUp(app::kKeyRight);
    jog.OnFocusLost();
    EXPECT_EQ(Sent().size(), 2u);
    // The next press starts again.
    jog.OnKeyDown(app::kKeyRight);
    EXPECT_EQ(Sent().size(), 3u);
}

// The running program: arrow keys sent anywhere inside the frame reach the jog rules through the
// application filter, auto-repeated releases are dropped, and deactivation stops the move.
class JogFrameTest : public testsupport::ParamTest {
protected:
    // The flag is global to the process, so it is cleared here and in Start() to keep one test's
    // value out of the next. The program is shut down before the base fixture is torn down; app_
    // is null if Start() never created it.
    void TearDown() override {
        if (app_)
            app_->ExitInstance();
        app_.reset();
        machine::FeedbackStopFlag = 0;
        ParamTest::TearDown();
    }
    // Returns null if initialisation fails or the frame is not ready within 10000 ms, so callers
    // must check before using the frame. The settings file has to be written before
    // InitInstance().
    app::CMainFrame* Start() {
        machine::FeedbackStopFlag = 0;
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        // The ampersand separates the entries: index 0 is Bidi and index 1 is Unbidi, which the
        // drop-down test relies on.
        p.listKeys["DirectionList"] = "Bidi&Unbidi";
        p.listKeys["SpeedDisplayList"] = "Fast";
        p.listKeys["ToTalPassList"] = "8";
        p.listKeys["PrintTypeDisplayList"] = "720*600(4pass)";
        WriteSystemFile({p});
        app::CQuillonApp::Options options;
        // The process id keeps the instance names of test processes running side by side distinct.
        options.instanceName = QString("quillon-jog-%1").arg(getpid());
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.frameWaits = testsupport::SimulatedMachineWaits();
        options.systemLanguage = [] { return app::kLangChinese; };
        app_ = std::make_unique<app::CQuillonApp>(std::move(options));
        if (!app_->InitInstance())
            return nullptr;
        auto* frame = app_->MainFrame();
        if (!ui::WaitPumpingUntil([frame] { return frame->MachineState() == st::kReady; }, 10000))
            return nullptr;
        return frame;
    }
    // sendEvent() passes through the application's event filters and returns after delivery, so
    // callers can check the state on the next line.
    static void Key(QWidget* target, QEvent::Type type, int key, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(target, &event);
    }

    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    testsupport::MessageBoxRecorder boxes;
    std::unique_ptr<app::CQuillonApp> app_;
};

TEST_F(JogFrameTest, ArrowKeysInsideTheFrameJogAndDeactivationStops) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    QWidget* inside = frame->TaskView ? frame->TaskView : frame;
    Key(inside, QEvent::KeyPress, Qt::Key_Up);
    EXPECT_EQ(frame->MachineState(), st::kMoving);
    EXPECT_EQ(frame->Jog().RunningCommand(), app::kJogUp);
    // A held key can arrive as release and press pairs marked as auto-repeat; the release comes
    // first and would end the move if it were taken as real.
    Key(inside, QEvent::KeyRelease, Qt::Key_Up, true);
    Key(inside, QEvent::KeyPress, Qt::Key_Up, true);
    EXPECT_EQ(frame->MachineState(), st::kMoving) << "auto-repeat neither stops nor restarts";
    Key(inside, QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_EQ(frame->MachineState(), st::kReady);

    Key(frame, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(frame->MachineState(), st::kMoving);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(frame, &deactivate);
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_EQ(frame->Jog().Source(), app::kJogSourceNone);
}

// The task list's direction cell as a drop-down list with the keyboard focus: Down picks the next
// direction and moves nothing.
TEST_F(JogFrameTest, DownInAFocusedComboBoxChangesItsValueAndSendsNoJog) {
    TaskRecord task;
    task.StateTextId = res::kTaskReady;
    task.FilePath = "/jobs/a.prn";
    task.VerticalCopies = task.HorizontalCopies = 1;
    // The task file must exist before Start(), as the single grid row checked below comes from it.
    folder.Write("Works/Tasks.dat", tasks::WriteTaskFile({&task}));
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* grid = frame->TaskList()->Grid();
    ASSERT_EQ(grid->rowCount(), 1);
    frame->TaskList()->OnGridClick(1, 8);
    grid->editItem(grid->item(0, 8));
    auto* combo = grid->findChild<QComboBox*>("CellList");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->currentIndex(), 0);
    // A widget gets the keyboard focus only in the active window, so the frame is activated first.
    // Without real focus the case under test does not arise, hence the skip.
    QApplication::setActiveWindow(frame);
    combo->setFocus();
    if (QApplication::focusWidget() != combo)
        GTEST_SKIP() << "no keyboard focus on this platform";

    Key(combo, QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), "Unbidi");
    EXPECT_EQ(frame->Jog().Source(), app::kJogSourceNone);
    EXPECT_EQ(frame->MachineState(), st::kReady);
    // The release must be as harmless as the press, since no jog was started.
    Key(combo, QEvent::KeyRelease, Qt::Key_Down);
    EXPECT_EQ(frame->MachineState(), st::kReady);
}

} // namespace
