// Loop printing from the frame's dialog on the simulated machine: the real Print command and origin
// boxes, with a print thread of the test that hands each job back to the ready state shortly after.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "control/deviceinfolist.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "tasks/ripread.h"
#include "tasks/taskarchive.h"
#include "taskswin/multipletaskdlg.h"
#include "taskswin/taskloopsetup.h"
#include "taskswin/taskview.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/wait.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace st = machine::state;
using taskswin::CTaskLoopSetup;

// The hook that Start installs prints nothing: it notes a label in jobs, arranges the return to
// ready and reports success. A test writes its task files first, then calls Start, opens the loop
// dialog, sets its boxes, calls OnStart and waits with events being handled before it reads jobs.
class LoopPrintFrameTest : public testsupport::FrameOnMachineTest {
protected:
    // Two origins; each job hands the machine back to ready shortly after it starts and notes the
    // origin it printed at, or the group sub-task it printed.
    app::CMainFrame* Start() {
        Printer p = FixedOriginPrinter();
        p.keys["MultiOriginIfSupport"] = "1";
        p.keys["MultioriginIfInUse"] = "1";
        p.keys["OriginPosX02"] = "1000";
        p.keys["RasterRes"] = "720";
        return StartFrame(p, [this](app::CMainFrame& frame) {
            // The start record arrives by unique_ptr and is dropped unread; which job this is
            // comes from the machine flags and the frame's settings instead.
            frame.startPrintThread = [this, &frame](std::unique_ptr<control::PrintStartRecord>,
                                                    control::PrintThreadKind) {
                auto* list = frame.TaskList();
                const int index = machine::GroupSubTaskIndex;
                // The origin index is read at the moment of the start, so the label shows what the
                // loop had set by then. Index 0 gives "origin1", any other value "origin2".
                std::string job =
                    frame.Params()->MachineSettings.MultiOriginIndex == 0 ? "origin1" : "origin2";
                // A group sub-task replaces the origin label. The test for a negative index has to
                // come before the cast, which would turn -1 into a huge unsigned number.
                if (machine::GroupPrintReadyFlag != 0 && index >= 0 &&
                    static_cast<std::size_t>(index) < list->List().GroupPrintCopies.size())
                    job = list->List().GroupPrintCopies[static_cast<std::size_t>(index)]->FilePath;
                jobs.push_back(job);
                // The ready state comes later from the event loop, so the caller sees this start
                // return first. With the frame as context object, the timer is dropped if the
                // frame is destroyed within the 50 ms.
                QTimer::singleShot(50, &frame, [&frame] { frame.SetMachineState(st::kReady); });
                return true;
            };
        });
    }

    // The stream is a temporary, so the file is written and closed before its status is read; the
    // record then agrees with the file on disk.
    TaskRecord FileRecord(const std::string& name) {
        const auto path = folder.Path() / name;
        std::ofstream(path) << name;
        TaskRecord t = Record(path.string());
        t.FileStatus = ReadFileStatus(t.FilePath);
        return t;
    }

    // Selects row 1, the one task these tests write. The result is null if the command opened no
    // dialog.
    CTaskLoopSetup* OpenLoopDialog(app::CMainFrame* frame) {
        frame->TaskList()->SelectTask(1);
        frame->RunCommand(taskswin::kCmdLoopPrintSetup);
        return frame->findChild<CTaskLoopSetup*>();
    }
    // Returns false on timeout. Events must be pumped here, because the timer that ends each job
    // fires from the event loop.
    bool WaitLoopEnd(CTaskLoopSetup* dialog, int ms) {
        auto* start = dialog->findChild<QPushButton*>(QString::number(CTaskLoopSetup::IDC_START));
        return ui::WaitPumpingUntil([start] { return machine::LoopRunningFlag == 0 && start->isEnabled(); },
                                    ms);
    }

    // One entry for each started job, in the order of the starts.
    std::vector<std::string> jobs;
};

TEST_F(LoopPrintFrameTest, ThreeCopiesAlternateTheOrigins) {
    const TaskRecord task = FileRecord("job.prt");
    folder.Write("Works/Tasks.dat", tasks::WriteTaskFile({&task}));
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* dialog = OpenLoopDialog(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QLineEdit*>(QString::number(CTaskLoopSetup::IDC_COPIES))->setText("3");
    dialog->findChild<QComboBox*>(QString::number(CTaskLoopSetup::IDC_MODE))->setCurrentIndex(1);
    dialog->OnStart();
    ASSERT_TRUE(WaitLoopEnd(dialog, 15000));
    // Three copies in mode 1 run through the origin indexes 0, 1, 0.
    EXPECT_EQ(jobs, (std::vector<std::string>{"origin1", "origin2", "origin1"}));
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
}

TEST_F(LoopPrintFrameTest, GroupSubTasksWithCopiesTwoNoneAndOnePrintThreeJobs) {
    std::vector<TaskRecord> subs = {FileRecord("a.prt"), FileRecord("b.prt"), FileRecord("c.prt")};
    subs[0].VerticalCopies = 2; // the group file stores them as its members' copies
    subs[1].VerticalCopies = 0;
    subs[2].VerticalCopies = 1;
    std::vector<TaskRecord> members;
    // The copy count moves to GroupCopies: a.prt is stored with GroupCopies 2 and VerticalCopies
    // 1, b.prt with 0 and 1.
    for (auto& s : subs) {
        members.push_back(s);
        members.back().GroupCopies = s.VerticalCopies;
        members.back().VerticalCopies = 1;
    }
    TaskRecord group = Record("Group0001_12.prtm");
    // The pointers into members are taken after the last push_back, since growing the vector could
    // move its records.
    folder.Write("Works/Groups/Group0001_12.prtm",
                 tasks::WriteTaskFile({&members[0], &members[1], &members[2]}));
    folder.Write("Works/Tasks.dat", tasks::WriteTaskFile({&group}));
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* dialog = OpenLoopDialog(frame);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox*>(QString::number(CTaskLoopSetup::IDC_COMBINE_TYPE))->setCurrentIndex(0);
    dialog->OnStart();
    ASSERT_TRUE(WaitLoopEnd(dialog, 30000));
    // 2 + 0 + 1 copies make three jobs. This is an assertion because the lines below index the
    // vector.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(std::filesystem::path(jobs[0]).filename(), "a.prt");
    EXPECT_EQ(std::filesystem::path(jobs[1]).filename(), "a.prt");
    EXPECT_EQ(std::filesystem::path(jobs[2]).filename(), "c.prt");
    EXPECT_TRUE(boxes.Shown().empty());

    // the task list dialog of the same group
    frame->RunCommand(taskswin::kCmdTaskProperties);
    auto* list = frame->TaskList()->TaskListDialog;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Members().size(), 3u);
}

// A loop that waits for the next-print signal ends with the window's close, without a further job.
TEST_F(LoopPrintFrameTest, CloseEndsALoopWaitingForTheNextSignal) {
    std::vector<TaskRecord> members = {FileRecord("a.prt"), FileRecord("b.prt")};
    // One copy of each would make two jobs, so a final count of 1 shows that the second was not
    // started.
    members[0].GroupCopies = members[1].GroupCopies = 1;
    TaskRecord group = Record("Group0001_12.prtm");
    folder.Write("Works/Groups/Group0001_12.prtm", tasks::WriteTaskFile({&members[0], &members[1]}));
    folder.Write("Works/Tasks.dat", tasks::WriteTaskFile({&group}));
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->Params()->MachineSettings.RVTaskLoopWaitSignal = 1;
    auto* dialog = OpenLoopDialog(frame);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox*>(QString::number(CTaskLoopSetup::IDC_COMBINE_TYPE))->setCurrentIndex(0);
    dialog->OnStart();
    // The count rises when the job starts, before the timer sets ready; waiting for both lets the
    // first job end before the close is tried.
    ASSERT_TRUE(
        ui::WaitPumpingUntil([&] { return jobs.size() == 1 && frame->MachineState() == st::kReady; }, 10000));
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(machine::LoopRunningFlag, 0);
    EXPECT_TRUE(dialog->StopAndJoin(0));
    EXPECT_EQ(jobs.size(), 1u);
}

} // namespace
