// The program with its own feedback thread on the simulated machine: the connection, the frame
// notifications, the status panel, the information list and the shortcut bar.

#include "app/dialogerrorinfo.h"
#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "app/shortcutbar.h"
#include "app/stateview.h"
#include "control/deviceinfolist.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "sim/boards.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

// The simulated machine and the message box recorder are members, so both are in place before
// Start() runs the program. Tests that check a view or a dialog alone leave Start() out.
class FeedbackFrameTest : public testsupport::ProgramTest {
protected:
    // The caller's keys are written after the base ones, so a test can replace a default as well
    // as add a key. The callers check the result for null before they use it.
    app::CMainFrame* Start(const Keys& keys = {}) {
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        for (const auto& [k, v] : keys)
            p.keys[k] = v;
        // Command 32778 gets a counter as its handler, so a test can tell how often a print was
        // asked for without running one.
        return StartProgram(p, "feedback", [this](app::CMainFrame& frame) {
            frame.SetCommandHandler(32778, [this] { ++prints; });
        });
    }
    // Events are handled while waiting, for up to 10 s; false means the ready state was not seen
    // in that time.
    bool Ready(app::CMainFrame* frame) {
        return ui::WaitPumpingUntil([frame] { return frame->MachineState() == st::kReady; }, 10000);
    }
    // The texts come back in the order shown, so one comparison covers the wording, the order and
    // the number of boxes.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    testsupport::MessageBoxRecorder boxes{MessageAnswer::Yes};
    int prints = 0;
};

TEST_F(FeedbackFrameTest, ConnectsAndShowsReadyOnTheStatusPanel) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Threads().FeedbackStarted());
    ASSERT_TRUE(Ready(frame));
    // The panel's text is waited for separately, since a ready machine state does not mean that
    // the panel has caught up with it.
    ASSERT_TRUE(ui::WaitPumpingUntil([frame] { return frame->StateView()->StateTextId() == 193; }, 2000));
    EXPECT_EQ(frame->StateView()->StateText(), "就绪");
    EXPECT_EQ(frame->StatusPanel, frame->StateView());
    frame->SetMachineState(st::kReady);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(frame->Monitor(), nullptr);
}

TEST_F(FeedbackFrameTest, FrameNotificationsRunTheirCommandsOnTheFrame) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Ready(frame));
    // `after` is checked as soon as OnFrameNotify returns, `answered` once the boards had time to
    // reply. Row 1430 shows the difference: kBoardPaused becomes kContinueRequested at once and
    // kPrinting later.
    struct Case {
        std::uint8_t before;
        int code;
        std::intptr_t argument;
        std::uint8_t after;
        std::uint8_t answered; // once the boards answered what the command sent them
    };
    const Case cases[] = {
        {st::kPrinting, 1429, 0, st::kPauseRequested, st::kPauseRequested},
        // the continue goes to the motion board, whose "print started" makes the state printing
        {st::kBoardPaused, 1430, 0, st::kContinueRequested, st::kPrinting},
        {st::kBoardPaused, 1431, 0, st::kCancelRequested, st::kCancelRequested},
        {st::kReady, 1433, 0, st::kReady, st::kReady},
        {st::kReady, 1453, 0, st::kReady, st::kReady},
        {st::kReady, 1452, 1464, st::kReady, st::kReady},
    };
    // The motion board answers late enough for the state before its answer to be seen; each answer is
    // waited for, so that none lands on the next case.
    ASSERT_TRUE(machine.Boards().SetLatency(0, 0x20, 300));
    for (const Case& c : cases) {
        // The starting state is set by hand, so no row depends on where the row before it ended.
        frame->SetMachineState(c.before);
        frame->OnFrameNotify(c.code, c.argument);
        EXPECT_EQ(frame->MachineState(), c.after) << c.code;
        // Equal values mean that no further change is expected, so nothing is waited for. In this
        // table just the 1430 row waits.
        if (c.answered != c.after)
            EXPECT_TRUE(ui::WaitPumpingUntil([&] { return frame->MachineState() == c.answered; }, 5000))
                << c.code;
    }
    // The texts are compared once for the six rows together, so a box from a row that should stay
    // silent fails here too.
    EXPECT_EQ(Texts(), std::vector<std::string>{"X motor servo alarm!"});

    // The next print of a loop only wakes the loop.
    machine::LoopRunningFlag = 1;
    // The event is reset first, so that the wait below can succeed only through this notification.
    // Wait(0) does not block: the event has to be set by the time OnFrameNotify returns.
    machine::NextTaskEvent.Reset();
    frame->OnFrameNotify(1428, 0);
    EXPECT_TRUE(machine::NextTaskEvent.Wait(0));
    EXPECT_EQ(prints, 0);
    // With the flag cleared the same notification runs command 32778, and the counter goes from 0
    // to 1. The flag is global, so it must not stay set for later tests either.
    machine::LoopRunningFlag = 0;
    frame->SetMachineState(st::kReady);
    frame->OnFrameNotify(1428, 0);
    EXPECT_EQ(prints, 1);
}

TEST_F(FeedbackFrameTest, FileNotificationsAreSentWithTheirPathFromAWorker) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // No lock guards these vectors; they are read only after the worker has been joined.
    std::vector<std::pair<std::string, int>> opened, deleted;
    frame->openRipFile = [&](const std::string& path, int flag) { opened.emplace_back(path, flag); };
    frame->deleteTaskByFile = [&](const std::string& path, int flag) { deleted.emplace_back(path, flag); };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        frame->SendFrameNotify(1446, 0, "/hot/a.prn");
        frame->SendFrameNotify(1444, 0, "/hot/b.prn");
        done = true;
    });
    // This thread goes on handling events until the worker is done, and joins it afterwards.
    // Joining first would stop the event handling that a sent notification may be waiting for.
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return done.load(); }, 5000));
    worker.join();
    // The callbacks get flag 1 with the path, although 0 was passed as the notification's
    // argument.
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"/hot/a.prn", 1}}));
    EXPECT_EQ(deleted, (std::vector<std::pair<std::string, int>>{{"/hot/b.prn", 1}}));
}

TEST_F(FeedbackFrameTest, PanelKeyAndDoorReachTheFrameWhileTheFeedbackThreadGoesOn) {
    app::CMainFrame* frame = Start({{"AlarmFeedingMediaSW", "1"}});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Ready(frame));
    frame->SetMachineState(st::kPrinting);
    machine.Boards().RaiseAlarm(2, 1); // collision while printing: a question on the frame's thread
    machine.Boards().PressKey(sim::BoardKey::Pause);
    // The answer is changed before the events are handled in the wait below. The question is put
    // on this thread, so the No is in place when it comes up.
    boxes.Answer(MessageAnswer::No);
    ASSERT_TRUE(ui::WaitPumpingUntil([frame] { return frame->MachineState() == st::kPauseRequested; }, 5000));
    EXPECT_EQ(Texts(), std::vector<std::string>{"X防撞信号有效,是否进行复位?"});
    // The flag is set even though the question was answered with No. It is global, so the test
    // clears it by hand.
    EXPECT_EQ(machine::CollisionAlarmFlag, 1);
    machine::CollisionAlarmFlag = 0;
    // The alarm is listed and the panel shows its description until Continue.
    EXPECT_EQ(control::DeviceInfoList::GetInstance().Count(), 1u);
    EXPECT_TRUE(control::DeviceInfoList::GetInstance().NewAlarm());
    frame->SetMachineState(st::kBoardPaused);
    // Continue ends the new-alarm mark but keeps the entry: the count is still 1 afterwards.
    frame->RunCommand(32830);
    EXPECT_FALSE(control::DeviceInfoList::GetInstance().NewAlarm());
    EXPECT_EQ(control::DeviceInfoList::GetInstance().Count(), 1u);
}

TEST_F(FeedbackFrameTest, PromptStaysOneAndAHalfSecondsAfterTheLastAndAStateTextEndsIt) {
    app::CStateView view;
    view.ShowPrompt("a");
    // A condition that stays false turns the wait into a delay of 1000 ms in which timers still
    // run.
    ui::WaitPumpingUntil([] { return false; }, 1000);
    view.ShowPrompt("b");
    ui::WaitPumpingUntil([] { return false; }, 1000);
    // "a" was shown at 0 ms and "b" at about 1000 ms. At about 2000 ms the time of "a" would have
    // run out at 1500 ms, so a prompt still there proves that "b" started the time anew. It ends
    // at about 2500 ms, within the next wait.
    EXPECT_EQ(view.Prompt(), "b");
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return view.Prompt().isEmpty(); }, 1000));
    view.ShowPrompt("c");
    // No events are handled between this call and the check, so the prompt has to go at once and
    // not by its timer.
    view.SetStateText(193, "就绪");
    EXPECT_TRUE(view.Prompt().isEmpty());
    EXPECT_EQ(view.StateTextId(), 193);
}

TEST_F(FeedbackFrameTest, InformationListFollowsTheMessagesAndLogsEachNewOne) {
    Load();
    // Writing a file makes the test folder. It has to exist before the dialog is constructed, or
    // the log box is hidden and logging is switched off.
    folder.Write("test/keep", "");
    control::InfoLogFlag = true;
    app::CDialogErrorInfo dialog;
    EXPECT_TRUE(
        ui::FindControl<QCheckBox>(&dialog, app::CDialogErrorInfo::kLogCheckId)->isVisibleTo(&dialog));
    auto& list = control::DeviceInfoList::GetInstance();
    // Messages that come faster than the dialog is told of them are each logged once.
    for (int i = 0; i < 3; ++i)
        list.Add({0, 2, static_cast<std::uint8_t>(i)}, 0);
    ASSERT_TRUE(ui::WaitPumpingUntil([&] { return dialog.ItemCount() == 3; }, 2000));
    const std::string log = testsupport::ReadFile(control::MessageLogPath(std::chrono::system_clock::now()));
    // One line per message: a lost message would give fewer than three line ends, one logged twice
    // more.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
    EXPECT_NE(log.find(" --->x00x02x00  x00 x00 x00 x00 \n"), std::string::npos);
    control::InfoLogFlag = false;
    // These 198 messages and the three before make 201, one more than the 200 entries the dialog
    // keeps. Logging is off, so the log stays at three lines.
    for (int i = 3; i < 201; ++i)
        list.Add({0, 2, static_cast<std::uint8_t>(i)}, 0);
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return dialog.ItemCount() == 200; }, 2000));
    // Logging is on again before the list is cleared, so a line written by the clearing would show
    // up as a difference from the copy taken earlier.
    control::InfoLogFlag = true;
    dialog.OnClearList();
    ASSERT_TRUE(ui::WaitPumpingUntil([&] { return dialog.ItemCount() == 0; }, 2000));
    EXPECT_EQ(testsupport::ReadFile(control::MessageLogPath(std::chrono::system_clock::now())), log);
    control::InfoLogFlag = false;
}

TEST_F(FeedbackFrameTest, WithoutATestFolderTheLogBoxIsHiddenAndLoggingOff) {
    Load();
    ASSERT_TRUE(params::FlushLog()); // a line still queued (the refused load's) would make the folder again
    std::filesystem::remove_all(folder / "test");
    // Switched on beforehand, so that the false below can only come from the dialog's constructor.
    control::InfoLogFlag = true;
    app::CDialogErrorInfo dialog;
    EXPECT_FALSE(
        ui::FindControl<QCheckBox>(&dialog, app::CDialogErrorInfo::kLogCheckId)->isVisibleTo(&dialog));
    EXPECT_FALSE(control::InfoLogFlag);
}

// No frame is needed: ShortcutClick returns a variant, and the alternative it holds says what the
// caller has to do.
TEST(ShortcutBar, FoldersAndClicks) {
    const auto connected = app::LoadShortcutLabels(1);
    ASSERT_EQ(connected.size(), 3u);
    EXPECT_EQ(connected[1].size(), 6u); // the folder name and five items
    const auto action = app::ShortcutClick(1, 2, connected);
    ASSERT_TRUE(std::holds_alternative<app::RunFrameCommand>(action));
    EXPECT_EQ(std::get<app::RunFrameCommand>(action).command, 32791);

    const auto standalone = app::LoadShortcutLabels(0);
    EXPECT_EQ(standalone[1][3], "双向测试");
    // The click that ran command 32791 when connected gives a box here. Label 0 is the folder
    // name, so item 2 is label 3, the one checked above.
    const auto box = app::ShortcutClick(1, 2, standalone);
    ASSERT_TRUE(std::holds_alternative<app::ShowShortcutBox>(box));
    EXPECT_EQ(std::get<app::ShowShortcutBox>(box).text, "双向");

    EXPECT_EQ(std::get<app::RunFrameCommand>(app::ShortcutClick(0, 4, connected)).command, 32830);
    EXPECT_EQ(std::get<app::RunFrameCommand>(app::ShortcutClick(2, 2, connected)).command, 32896);
    EXPECT_EQ(std::get<app::SendBoardCommand>(app::ShortcutClick(2, 0, connected)).code, 3058);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app::ShortcutClick(0, 5, connected)));
    // Folder 1 has five items, so item 9 is past its end and gives the empty alternative, not an
    // access outside the labels.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app::ShortcutClick(1, 9, connected)));
}

} // namespace
