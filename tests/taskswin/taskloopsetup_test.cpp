// The loop-print dialog offscreen: its settings, the controls per series, and loops started and stopped
// from it with a worker whose frame calls must come back to the user-interface thread.

#include "machine/events.h"
#include "machine/flags.h"
#include "taskswin/taskloopsetup.h"
#include "tests/taskswin/taskview_fixture.h"
#include "ui/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace taskswin;

namespace {

// Runs the loop dialog against a pretend frame and machine made of callbacks, with the dialog's
// real worker thread behind it. A start command sets the machine state to 10, and the worker's
// next sleep sets it back to 2, so a loop of several copies finishes in milliseconds. Tests steer
// this through finishJobs and cancelGranted, then check the recorded commands, notifications and
// saves. Since print commands are handed to the user-interface thread, a test must pump events
// while it waits for the loop.
class TaskLoopSetupTest : public TaskViewTest {
protected:
    void SetUp() override {
        // The base comes first because the settings changed below belong to it.
        TaskViewTest::SetUp();
        machine::LoopRunningFlag = 0;
        settings->MachineSettings.TaskLoopCopiesNo = 1;
        loopHost.machineState = [this] { return machineState.load(); };
        loopHost.sendFrameNotify = [this](int code) {
            notifies.push_back(code);
            // The dialog learns whether the cancel was granted from the machine state, not from a
            // return value; leaving the state alone stands for a refusal.
            if (code == CTaskLoopSetup::kCancelNotify && cancelGranted)
                machineState = CTaskLoopSetup::kCancelGranted;
        };
        loopHost.runCommand = [this](int command) {
            std::lock_guard lock(mutex);
            commands.push_back(command);
            // Recorded here and checked later by the test, which shows on which thread the command
            // arrived.
            onGui.push_back(QThread::currentThread() == qApp->thread());
            if (command == 32778)
                machineState = 10;
        };
        loopHost.saveParam = [this] {
            ++saves;
            return true;
        };
        // a short job: the machine is ready again at the worker's next pause
        loopHost.sleep = [this](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            int printing = 10;
            // Changes the state just when it is still 10, so a cancel granted in the meantime is
            // not overwritten. With finishJobs false, 10 is exchanged for 10 and the machine stays
            // busy.
            machineState.compare_exchange_strong(printing, finishJobs ? 2 : 10);
        };
    }
    void TearDown() override {
        machine::LoopRunningFlag = 0;
        TaskViewTest::TearDown();
    }
    std::unique_ptr<CTaskView> ViewWith(const TaskRecord& task) {
        WriteList({task});
        auto view = MakeView();
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(view->LoadTasks());
        view->SelectTask(1);
        return view;
    }
    template <typename W> W* Control(QWidget& dialog, int id) {
        // The dialog's widgets carry their id as a decimal object name. The result is null if no
        // child has both that name and the type W.
        return dialog.findChild<W*>(QString::number(id));
    }

    LoopSetupHost loopHost;
    std::atomic<int> machineState{2};
    // Atomic like machineState, since the sleep callback reads it on the worker's thread.
    std::atomic<bool> finishJobs{true};
    bool cancelGranted = true;
    std::vector<int> notifies;
    // Guards commands and onGui, which would otherwise be exposed if a command came in on the
    // worker's thread.
    std::mutex mutex;
    std::vector<int> commands;
    std::vector<bool> onGui;
    int saves = 0;
};

TEST_F(TaskLoopSetupTest, LoopPrintsItsCopiesThroughTheUserInterfaceThread) {
    auto view = ViewWith(Task("/jobs/a.prn"));
    CTaskLoopSetup dialog(*settings, view.get(), loopHost);
    dialog.show();
    Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_COPIES)->setText("2");
    Control<QPushButton>(dialog, CTaskLoopSetup::IDC_START)->click();
    EXPECT_EQ(settings->MachineSettings.TaskLoopCopiesNo, 2);
    EXPECT_EQ(saves, 1);
    // No events have been pumped since the click, so Start is disabled by the click itself and
    // cannot begin a second loop.
    EXPECT_FALSE(Control<QPushButton>(dialog, CTaskLoopSetup::IDC_START)->isEnabled());
    ASSERT_TRUE(ui::WaitPumpingUntil(
        [&] {
            // Waits for the flag and the button together, as the button may be enabled again later
            // than the flag drops.
            return machine::LoopRunningFlag == 0 &&
                   Control<QPushButton>(dialog, CTaskLoopSetup::IDC_START)->isEnabled();
        },
        5000));
    std::lock_guard lock(mutex);
    // One command for each of the two copies: the state goes 2, 10, 2 for the first and the same
    // again for the second.
    EXPECT_EQ(commands, (std::vector<int>{32778, 32778}));
    EXPECT_EQ(onGui, (std::vector<bool>{true, true}));
    EXPECT_EQ(Control<QLabel>(dialog, CTaskLoopSetup::IDC_TOTAL)->text(), "2");
    EXPECT_EQ(view->List().PrintingTask, view->List().Tasks[0].get());
}

TEST_F(TaskLoopSetupTest, StopWhileWaitingForTheMachineEndsWithoutPrinting) {
    machineState = 2;
    // The first print leaves the state at 10, which holds the loop before its second copy, exactly
    // where Stop is to be tested.
    finishJobs = false;
    auto view = ViewWith(Task("/jobs/a.prn"));
    CTaskLoopSetup dialog(*settings, view.get(), loopHost);
    dialog.show();
    Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_COPIES)->setText("3");
    Control<QPushButton>(dialog, CTaskLoopSetup::IDC_START)->click();
    // the first copy prints; the loop then waits for a machine that stays busy
    ASSERT_TRUE(ui::WaitPumpingUntil(
        [&] {
            std::lock_guard lock(mutex);
            return commands.size() == 1;
        },
        5000));

    // a declined cancel keeps the loop running
    cancelGranted = false;
    Control<QPushButton>(dialog, CTaskLoopSetup::IDC_STOP)->click();
    EXPECT_EQ(notifies, (std::vector<int>{CTaskLoopSetup::kCancelNotify}));
    // The refused cancel left the state at 10, so the loop goes on and a second press of Stop is
    // possible.
    EXPECT_EQ(machine::LoopRunningFlag, 1);
    cancelGranted = true;
    Control<QPushButton>(dialog, CTaskLoopSetup::IDC_STOP)->click();
    EXPECT_EQ(machine::LoopRunningFlag, 0);
    ASSERT_TRUE(dialog.StopAndJoin(5000));
    // Runs calls that the worker may have queued before it ended, so a late print would be counted
    // below. This has to come before the lock: runCommand takes the same mutex, and on this thread
    // it would lock it twice.
    QApplication::processEvents();
    std::lock_guard lock(mutex);
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_TRUE(Control<QPushButton>(dialog, CTaskLoopSetup::IDC_START)->isEnabled());
}

TEST_F(TaskLoopSetupTest, StartNeedsAReadyMachineAndContinuousGroupsGoToTheFrame) {
    auto view = ViewWith(Task("/jobs/a.prn"));
    {
        // State 10 is a machine still printing; Start must refuse without raising the flag or
        // telling the frame.
        machineState = 10;
        CTaskLoopSetup dialog(*settings, view.get(), loopHost);
        dialog.LoadControls();
        dialog.OnStart();
        EXPECT_EQ(machine::LoopRunningFlag, 0);
        EXPECT_TRUE(notifies.empty());
    }
    TaskRecord group = Task("Group0001_12.prtm");
    std::vector<TaskRecord> subs = {Task("/jobs/a.prn")};
    // The pointers refer into subs, so both vectors must live until the task file's text has been
    // built.
    std::vector<const TaskRecord*> pointers = {&subs[0]};
    folder.Write("Works/Groups/Group0001_12.prtm", tasks::WriteTaskFile(pointers));
    auto groups = ViewWith(group);
    // Unlike 10 above, this state does not stop a continuous group from starting.
    machineState = 21;
    settings->MachineSettings.PrintVer = 1;
    CTaskLoopSetup dialog(*settings, groups.get(), loopHost);
    dialog.LoadControls();
    Control<QComboBox>(dialog, CTaskLoopSetup::IDC_COMBINE_TYPE)->setCurrentIndex(1);
    dialog.OnStart();
    EXPECT_EQ(settings->MachineSettings.CombineJobType, 1);
    // A continuous group goes to the frame as one notification. The loop flag stays 0, as the
    // dialog's own worker is not used.
    EXPECT_EQ(notifies, (std::vector<int>{CTaskLoopSetup::kContinuousPrintNotify}));
    EXPECT_EQ(machine::LoopRunningFlag, 0);
}

TEST_F(TaskLoopSetupTest, ControlsFollowTheSeriesAndTheFeeder) {
    struct Case {
        const char* series;
        int printVer;
        int feeder;
        bool copies, mode, pins, combine, manual;
    };
    // For RV the feeder decides between copies (feeder on) and the combine type (feeder off),
    // while manual stays enabled. UV with version 1 offers copies, mode and pins; version 2 offers
    // none of the five.
    const Case cases[] = {
        {"RV", 1, 1, true, false, false, false, true},
        {"RV", 1, 0, false, false, false, true, true},
        {"UV", 1, 0, true, true, true, false, false},
        {"UV", 2, 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        auto& m = settings->MachineSettings;
        m.CurrentPrinter.PrinterSeries = c.series;
        m.PrintVer = c.printVer;
        // Both feeder settings change together, so the cases do not cover a feeder that is fitted
        // but unused.
        m.AutoFeeding.AFIfHave = m.AutoFeeding.AFIfUse = c.feeder;
        CTaskLoopSetup dialog(*settings, nullptr, loopHost);
        dialog.EnableControls(true);
        // Names the failing case, for example RV11 for series RV, version 1, feeder on.
        const std::string label =
            std::string(c.series) + std::to_string(c.printVer) + std::to_string(c.feeder);
        EXPECT_EQ(Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_COPIES)->isEnabled(), c.copies) << label;
        EXPECT_EQ(Control<QComboBox>(dialog, CTaskLoopSetup::IDC_MODE)->isEnabled(), c.mode) << label;
        EXPECT_EQ(Control<QCheckBox>(dialog, CTaskLoopSetup::IDC_WAIT_PINS)->isEnabled(), c.pins) << label;
        EXPECT_EQ(Control<QComboBox>(dialog, CTaskLoopSetup::IDC_COMBINE_TYPE)->isEnabled(), c.combine)
            << label;
        EXPECT_EQ(Control<QPushButton>(dialog, CTaskLoopSetup::IDC_MANUAL)->isEnabled(), c.manual) << label;
        EXPECT_FALSE(Control<QPushButton>(dialog, CTaskLoopSetup::IDC_STOP)->isEnabled());
        if (c.printVer == 2) {
            // The combine type is disabled for version 2 but must still show its second entry.
            EXPECT_EQ(Control<QComboBox>(dialog, CTaskLoopSetup::IDC_COMBINE_TYPE)->currentIndex(), 1);
        }
    }
}

TEST_F(TaskLoopSetupTest, OkStoresTheSettingsAndBadNumbersKeepTheDialogOpen) {
    CTaskLoopSetup dialog(*settings, nullptr, loopHost);
    dialog.LoadControls();
    Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_COPIES)->setText("0");
    dialog.OnOK();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();
    // Zero copies is refused with one message, and nothing may be saved, not even the other
    // fields.
    EXPECT_EQ(saves, 0);
    Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_COPIES)->setText("7");
    Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_DELAY)->setText("12");
    Control<QLineEdit>(dialog, CTaskLoopSetup::IDC_MEDIA_LENGTH)->setText("1200.5");
    Control<QCheckBox>(dialog, CTaskLoopSetup::IDC_WAIT_SIGNAL)->setChecked(true);
    Control<QComboBox>(dialog, CTaskLoopSetup::IDC_MODE)->setCurrentIndex(1);
    dialog.OnOK();
    const auto& m = settings->MachineSettings;
    EXPECT_EQ(m.TaskLoopCopiesNo, 7);
    EXPECT_EQ(m.RVTaskLoopDelayBetweenJobs, 12);
    EXPECT_DOUBLE_EQ(m.RVMediaLength, 1200.5);
    EXPECT_EQ(m.RVTaskLoopWaitSignal, 1);
    EXPECT_EQ(m.TaskLoopMode, 1);
    // A single save after two presses of OK: the refused one added none.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
