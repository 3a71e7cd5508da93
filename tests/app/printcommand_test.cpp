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
#include "taskswin/taskview.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

class PrintCommandTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        machine::FeedbackStopFlag = 0;
        machine::FeedbackEndedEvent.Reset();
        machine::LoopRunningFlag = 0;
        machine::CollisionAlarmFlag = 0;
        machine::DoorOpenFlag = 0;
        machine::PrintAcceptedFlag = 0;
        control::DeviceInfoList::DestroyInstance();
    }
    void TearDown() override {
        if (app_)
            app_->ExitInstance();
        app_.reset();
        machine::FeedbackStopFlag = 0;
        ParamTest::TearDown();
    }

    // A ready machine printing from a fixed origin at 100 mm; the print thread is the test's.
    app::CMainFrame* Start() {
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        p.keys["Origin"] = "1";
        p.keys["OriginPos"] = "100";
        p.keys["MaxOrigin"] = "0";
        p.keys["MaxPrintWidth"] = "2000";
        p.keys["MmPerPulseX"] = "0.01";
        WriteSystemFile({p});
        static int counter = 0;
        app::CQuillonApp::Options options;
        options.instanceName = QString("quillon-print-%1-%2").arg(getpid()).arg(++counter);
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.systemLanguage = [] { return app::kLangChinese; };
        options.frameSetUp = [this](app::CMainFrame& frame) {
            frame.startPrintThread = [this](std::unique_ptr<control::PrintStartRecord> record,
                                            control::PrintThreadKind kind) {
                EXPECT_EQ(kind, control::PrintThreadKind::Task);
                starts.push_back(record->XStartPosition);
                return threadStarts;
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

    // A task of `colours` colours whose file lies in the program folder, selected in the list.
    TaskRecord* AddTask(app::CMainFrame* frame, int colours = 4) {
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
        return frame->TaskList()->List().CurrentTask;
    }

    // The boxes shown since the last look.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        boxes.Clear();
        return texts;
    }

    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    testsupport::MessageBoxRecorder boxes{MessageAnswer::No};
    std::unique_ptr<app::CQuillonApp> app_;
    std::vector<std::int32_t> starts;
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

    TaskRecord* task = AddTask(frame);
    frame->RunCommand(32778);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
    // (100 mm - 0) at 0.01 mm per pulse
    EXPECT_EQ(starts, std::vector<std::int32_t>{10000});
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
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_EQ(frame->TaskList()->PrintingTask(), nullptr);
}

TEST_F(PrintCommandTest, ChangedTaskFileIsRefused) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    AddTask(frame);
    const auto path = folder.Path() / "job.prt";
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

    machine.Boards().SetSwitchSignal(0x20, 2, 5, 1);
    frame->RunCommand(32778); // No: nothing printed
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(4196)});
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_TRUE(starts.empty());

    // Yes to the door; the collision stop of the last print asks to resume, and Yes resumes
    boxes.Answer(MessageAnswer::Yes);
    machine::CollisionAlarmFlag = 1;
    frame->RunCommand(32778);
    EXPECT_EQ(Texts(), (std::vector<std::string>{res::LoadString(4196), res::LoadString(4200)}));
    EXPECT_EQ(machine::DoorOpenFlag, 1);
    EXPECT_EQ(machine::CollisionAlarmFlag, 0);
    EXPECT_TRUE(task->ResumeRequested);
    EXPECT_TRUE(task->MachinePowerLost);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
}

} // namespace
