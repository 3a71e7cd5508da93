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
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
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

class LoopPrintFrameTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        machine::FeedbackStopFlag = 0;
        machine::FeedbackEndedEvent.Reset();
        machine::LoopRunningFlag = 0;
        machine::CollisionAlarmFlag = 0;
        machine::DoorOpenFlag = 0;
        control::DeviceInfoList::DestroyInstance();
    }
    void TearDown() override {
        if (app_)
            app_->ExitInstance();
        app_.reset();
        machine::FeedbackStopFlag = 0;
        machine::LoopRunningFlag = 0;
        ParamTest::TearDown();
    }

    app::CMainFrame* Start() {
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        p.keys["Origin"] = "1";
        p.keys["OriginPos"] = "100";
        p.keys["MaxOrigin"] = "0";
        p.keys["MaxPrintWidth"] = "2000";
        p.keys["MmPerPulseX"] = "0.01";
        p.keys["MultiOriginIfSupport"] = "1";
        p.keys["MultioriginIfInUse"] = "1";
        p.keys["OriginPosX02"] = "1000";
        p.keys["RasterRes"] = "720";
        p.listKeys["SpeedDisplayList"] = "Fast&Slow";
        p.listKeys["DirectionList"] = "Both&One";
        p.listKeys["ToTalPassList"] = "4&8";
        WriteSystemFile({p});
        static int counter = 0;
        app::CQuillonApp::Options options;
        options.instanceName = QString("quillon-loop-%1-%2").arg(getpid()).arg(++counter);
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.systemLanguage = [] { return app::kLangChinese; };
        options.frameSetUp = [this](app::CMainFrame& frame) {
            frame.startPrintThread = [this, &frame](std::unique_ptr<control::PrintStartRecord>,
                                                    control::PrintThreadKind) {
                auto* list = frame.TaskList();
                const int index = machine::GroupSubTaskIndex;
                std::string job =
                    frame.Params()->MachineSettings.MultiOriginIndex == 0 ? "origin1" : "origin2";
                if (machine::GroupPrintReadyFlag != 0 && index >= 0 &&
                    static_cast<std::size_t>(index) < list->GroupPrintCopies.size())
                    job = list->GroupPrintCopies[static_cast<std::size_t>(index)]->FilePath;
                jobs.push_back(job);
                QTimer::singleShot(50, &frame, [&frame] { frame.SetMachineState(st::kReady); });
                return true;
            };
        };
        app_ = std::make_unique<app::CQuillonApp>(std::move(options));
        if (!app_->InitInstance())
            return nullptr;
        app::CMainFrame* frame = app_->MainFrame();
        if (!ui::WaitPumpingUntil([frame] { return frame->MachineState() == st::kReady; }, 10000))
            return nullptr;
        return frame;
    }

    static TaskRecord Record(const std::string& path) {
        TaskRecord t;
        t.StateTextId = kTaskReadyTextId;
        t.FilePath = path;
        t.ColorCount = 4;
        t.PixelWidth = 2000;
        t.LineCount = 100;
        t.BytesPerLine = 250;
        t.GreyBits = 1;
        t.FileXResolution = 720;
        t.FileYResolution = 600;
        t.VerticalCopies = t.HorizontalCopies = 1;
        t.SavedInList = true;
        return t;
    }
    TaskRecord FileRecord(const std::string& name) {
        const auto path = folder.Path() / name;
        std::ofstream(path) << name;
        TaskRecord t = Record(path.string());
        t.FileStatus = ReadFileStatus(t.FilePath);
        return t;
    }

    CTaskLoopSetup* OpenLoopDialog(app::CMainFrame* frame) {
        frame->TaskList()->SelectTask(1);
        frame->RunCommand(taskswin::kCmdLoopPrintSetup);
        return frame->findChild<CTaskLoopSetup*>();
    }
    bool WaitLoopEnd(CTaskLoopSetup* dialog, int ms) {
        auto* start = dialog->findChild<QPushButton*>(QString::number(CTaskLoopSetup::IDC_START));
        return ui::WaitPumpingUntil([start] { return machine::LoopRunningFlag == 0 && start->isEnabled(); },
                                    ms);
    }

    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::No};
    std::unique_ptr<app::CQuillonApp> app_;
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
    for (auto& s : subs) {
        members.push_back(s);
        members.back().GroupCopies = s.VerticalCopies;
        members.back().VerticalCopies = 1;
    }
    TaskRecord group = Record("Group0001_12.prtm");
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

} // namespace
