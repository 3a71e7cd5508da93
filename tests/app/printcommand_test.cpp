// The Print command on the simulated machine with the program's own feedback thread: a valid task
// reaches the printing state and its print thread, a refused one leaves the machine ready with the
// refusal, and the door and collision questions decide as the operator answers.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "control/deviceinfolist.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "sim/boards.h"
#include "tasks/ripread.h"
#include "tasks/taskarchive.h"
#include "taskswin/taskview.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <QAction>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

// Runs the print commands of the real main window on simulated boards, with the print thread
// replaced by a hook that records each start. A test calls Start, adds or selects a task, issues a
// command, then compares the box texts, the machine state and the recorded starts. No thread runs
// behind the hook, so an accepted print stays in the printing state and a refused one shows as an
// empty record. Boxes are answered No until a test sets another answer.
class PrintCommandTest : public testsupport::ProgramTest {
protected:
    // A ready machine printing from a fixed origin at 100 mm; the print thread is the test's.
    app::CMainFrame* Start() {
        Printer p = OriginPrinter();
        p.listKeys["ToTalPassList"] = "4&8";
        app::CMainFrame* frame = StartProgram(p, "print", [this](app::CMainFrame& frame) {
            // The hook reads threadStarts when a print is started, not when it is installed, so a
            // test can still change the outcome after Start.
            frame.startPrintThread = [this](std::unique_ptr<control::PrintStartRecord> record,
                                            control::PrintThreadKind kind) {
                kinds.push_back(kind);
                starts.push_back(record->XStartPosition);
                return threadStarts;
            };
        });
        // Null covers both a program that did not start and a machine that never became ready, so
        // callers assert on it before using the frame.
        if (!frame || !WaitForState(frame, st::kReady))
            return nullptr;
        return frame;
    }

    // A saved group of two sub-tasks whose files lie in the program folder.
    void WriteGroup() {
        std::vector<TaskRecord> subs;
        for (const char* name : {"a.prt", "b.prt"}) {
            const auto path = folder.Path() / name;
            std::ofstream(path) << name;
            // This reference lasts only until the next emplace_back, which may move the records.
            TaskRecord& sub = subs.emplace_back(Record(path.string()));
            // The status must be read after the file is written, because a print compares it with
            // the file as found then.
            sub.FileStatus = ReadFileStatus(sub.FilePath);
        }
        TaskRecord group = Record("Group0001_12.prtm");
        // The addresses are taken only now that the vector has stopped growing; taken inside the
        // loop, the first could dangle after the second record is added.
        folder.Write("Works/Groups/Group0001_12.prtm", tasks::WriteTaskFile({&subs[0], &subs[1]}));
        folder.Write("Works/Tasks.dat", tasks::WriteTaskFile({&group}));
    }
    static TaskRecord Record(const std::string& path) {
        TaskRecord t;
        t.StateTextId = kTaskReadyTextId;
        t.FilePath = path;
        t.ColorCount = 4;
        t.PixelWidth = 2000;
        t.LineCount = 100;
        // 2000 pixels at 1 bit each make 250 bytes.
        t.BytesPerLine = 250;
        t.GreyBits = 1;
        t.FileXResolution = 720;
        t.FileYResolution = 600;
        t.VerticalCopies = t.HorizontalCopies = 1;
        t.SavedInList = true;
        return t;
    }

    // A task of `colours` colours whose file lies in the program folder, selected in the list.
    TaskRecord* AddTask(app::CMainFrame* frame, int colours = 4) {
        // Each call rewrites the same job.prt, so tasks added earlier in a test share the file of
        // the latest one.
        const auto path = folder.Path() / "job.prt";
        std::ofstream(path) << "raster";
        OpenedFileInfo info;
        info.Colours = colours;
        info.Width = 2000;
        info.Lines = 100;
        info.BytesPerLine = 250;
        info.BitsPerPixel = 1;
        info.XResolution = 720;
        info.YResolution = 600;
        info.FileName = path.string();
        frame->TaskList()->AddTaskFromFile(info, true);
        // The added task becomes the current one, which is how the Print command finds it.
        return frame->TaskList()->List().CurrentTask;
    }

    // The boxes shown since the last look.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        // Clearing here makes each check cover only the boxes since the previous call, so an empty
        // result proves that the last command asked nothing.
        boxes.Clear();
        return texts;
    }

    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    testsupport::MessageBoxRecorder boxes{MessageAnswer::No};
    // The X start of each print that reached the hook, in pulses.
    std::vector<std::int32_t> starts;
    std::vector<control::PrintThreadKind> kinds;
    // What the hook returns; false plays a thread that could not start.
    bool threadStarts = true;
};

TEST_F(PrintCommandTest, ValidTaskPrintsAndARefusedOneLeavesTheMachineReady) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);

    frame->RunCommand(32778);
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(204)}); // nothing selected
    EXPECT_TRUE(starts.empty());

    TaskRecord* wrongColours = AddTask(frame, 6);
    ASSERT_NE(wrongColours, nullptr);
    frame->RunCommand(32778);
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(207)});
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_TRUE(starts.empty());

    // The new task takes over the selection from the six-colour one, which stays in the list.
    TaskRecord* task = AddTask(frame);
    frame->RunCommand(32778);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
    // (100 mm - 0) at 0.01 mm per pulse
    EXPECT_EQ(starts, std::vector<std::int32_t>{10000});
    // A single entry also shows that the two refused commands never got as far as the thread.
    EXPECT_EQ(kinds, std::vector<control::PrintThreadKind>{control::PrintThreadKind::Task});
    EXPECT_EQ(frame->TaskList()->PrintingTask(), task);
    EXPECT_EQ(machine::LayerPrintStartedFlag, 1);
}

TEST_F(PrintCommandTest, PrintThreadThatCannotStartReturnsToReady) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    AddTask(frame);
    threadStarts = false;
    frame->RunCommand(32778);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Print thread could not start!"});
    // The hook records the start before it returns false, so the state and the printing task, not
    // starts, show that the print was withdrawn.
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_EQ(frame->TaskList()->PrintingTask(), nullptr);
}

TEST_F(PrintCommandTest, ChangedTaskFileIsRefused) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    AddTask(frame);
    const auto path = folder.Path() / "job.prt";
    // Only the write time moves; the contents and size stay the same, so the time alone is enough
    // for a refusal.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    frame->RunCommand(32778);
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(4152)});
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_TRUE(starts.empty());
}

TEST_F(PrintCommandTest, DoorAndCollisionQuestions) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    TaskRecord* task = AddTask(frame);

    // The signal stays set for the whole test, so the second Print asks the door question again.
    machine.Boards().SetSwitchSignal(0x20, 2, 5, 1);
    frame->RunCommand(32778); // No: nothing printed
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(4196)});
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_TRUE(starts.empty());

    // Yes to the door; the collision stop of the last print asks to resume, and Yes resumes
    boxes.Answer(MessageAnswer::Yes);
    machine::CollisionAlarmFlag = 1;
    frame->RunCommand(32778);
    // The order matters: the door is asked about first, the resume second.
    EXPECT_EQ(Texts(), (std::vector<std::string>{res::LoadString(4196), res::LoadString(4200)}));
    EXPECT_EQ(machine::DoorOpenFlag, 1);
    EXPECT_EQ(machine::CollisionAlarmFlag, 0);
    EXPECT_TRUE(task->ResumeRequested);
    EXPECT_TRUE(task->MachinePowerLost);
    // One start for two commands, since the No to the door ended the first.
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
}

TEST_F(PrintCommandTest, AutomaticCleaningFromTheMenu) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(32917)->isEnabled());
    EXPECT_FALSE(frame->Action(32894)->isEnabled());
    frame->Action(32917)->trigger();
    // Checked without waiting, so the state must change within the trigger itself.
    EXPECT_EQ(frame->MachineState(), st::kCleaning);
    frame->Action(32948)->trigger();
    EXPECT_EQ(frame->MachineState(), st::kReady);
}

TEST_F(PrintCommandTest, ContinuousGroupPrintStartsAllItsSubTasksAsOneJob) {
    // The files must exist before Start, as the program loads its task list while starting.
    WriteGroup();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->TaskList()->TaskCount(), 1);

    frame->StartContinuousPrint();
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(204)}); // nothing selected
    EXPECT_EQ(frame->MachineState(), st::kReady);

    // The group is the list's only entry, numbered from 1; selecting it fills GroupSubTasks with
    // its two files.
    frame->TaskList()->SelectTask(1);
    ASSERT_EQ(frame->TaskList()->List().GroupSubTasks.size(), 2u);
    // a changed sub-task file ends the start after the machine was granted the print
    const auto second = folder.Path() / "b.prt";
    // Kept so that the exact time can be put back; writing the file anew would give it another
    // time and a further refusal.
    const auto written = std::filesystem::last_write_time(second);
    std::filesystem::last_write_time(second, written + std::chrono::seconds(5));
    frame->StartContinuousPrint();
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(4152)});
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_TRUE(starts.empty());

    std::filesystem::last_write_time(second, written);
    frame->StartContinuousPrint();
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
    // Two sub-tasks but one entry, so the group went to a single thread.
    EXPECT_EQ(kinds, std::vector<control::PrintThreadKind>{control::PrintThreadKind::Continuous});
    EXPECT_EQ(starts, std::vector<std::int32_t>{10000});
}

} // namespace
