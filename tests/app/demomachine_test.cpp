// The shipped demo machine, as scripts/run.sh sets it up: its settings files and sample jobs open in the
// offscreen main window and print to the end on the simulated machine.

#include "app/mainframe.h"
#include "app/quillondoc.h"
#include "engine/lumentaprint.h"
#include "engine/taskengine.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "ripfilewriter/demosamples.h"
#include "sim/boards.h"
#include "tasks/taskrecord.h"
#include "taskswin/taskview.h"
#include "tests/app/program_fixture.h"
#include "tests/support/demofolder.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/filedialog.h"
#include "ui/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

class DemoMachine : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        testsupport::CopyDemoMachine(folder);
        if (std::getenv("DEBUGLOG")) {
            std::string text = folder.Read("quillon.ini");
            text.replace(text.find("IsDebug=0"), 9, "IsDebug=1");
            folder.Write("quillon.ini", text);
        }
    }

    app::CMainFrame* Start(double motionTimeScale, bool keepHeadData = false) {
        auto config = sim::ReadSimulatorIni(folder / "simulator.ini");
        config.boards.motionTimeScale = motionTimeScale;
        config.boards.keepHeadData = keepHeadData;
        if (std::getenv("SMALLCARD")) {
            config.cards.cards[0].bufferSize = 64u << 20;
            config.cards.cards[0].highWaterMark = 48u << 20;
            config.cards.cards[0].lowWaterMark = 16u << 20;
        }
        machine_ = std::make_unique<testsupport::SimulatedMachine>(config);
        app::CMainFrame* frame = StartOnFolder("demo", [](app::CMainFrame& frame) {
            frame.createPrintEngine = [](const control::PrintEngineRequest& r, const PrintParam& param) {
                auto e = engine::CreateTaskEngine(r.frame, r.taskView, r.multiCopy, r.xStart, 0,
                                                  r.continuousGroup, param);
                if (auto* lumenta = dynamic_cast<engine::CLumentaPrint*>(e.get()))
                    lumenta->m_bPacingSleeps = false;
                return e;
            };
        });
        if (!frame || !WaitForState(frame, st::kReady))
            return nullptr;
        return frame;
    }

    std::string WriteSample(const demosamples::DemoSample& sample) {
        std::string error;
        EXPECT_TRUE(demosamples::WriteDemoSample(sample, folder / "Works", &error)) << error;
        return (folder / "Works" / sample.fileName).string();
    }

    void Open(app::CMainFrame* frame, const std::string& path) {
        ui::SetOpenFilesHandler([path](const std::vector<ui::FileFilter>&) {
            return std::optional<std::vector<std::string>>(std::vector<std::string>{path});
        });
        frame->RunCommand(57601);
        ui::SetOpenFilesHandler(nullptr);
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine_;
    testsupport::MessageBoxRecorder boxes{MessageAnswer::Yes};
};

TEST_F(DemoMachine, Experiment) {
    app::CMainFrame* frame = Start(0.02);
    ASSERT_NE(frame, nullptr);
    std::filesystem::create_directories(folder / "Works");
    const auto& sample =
        demosamples::DemoSamples()[std::getenv("SAMPLE") ? std::atoi(std::getenv("SAMPLE")) : 0];
    Open(frame, WriteSample(sample));
    auto* tasks = frame->TaskList();
    ASSERT_EQ(tasks->TaskCount(), 1);
    for (int c = 1; c <= 16; ++c)
        std::printf("col %d: %s\n", c, tasks->CellText(1, c).c_str());
    for (const auto& box : boxes.Shown())
        std::printf("box: %s\n", box.text.c_str());
    const auto start = std::chrono::steady_clock::now();
    frame->RunCommand(32778);
    std::printf("state after print: %d\n", frame->MachineState());
    const bool ended =
        frame->WaitPrintThreadEnded(std::getenv("WAITMS") ? std::atoi(std::getenv("WAITMS")) : 600000);
    std::printf("ended %d in %.1f s, state %d\n", ended,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                frame->MachineState());
    for (const auto& box : boxes.Shown())
        std::printf("box: %s\n", box.text.c_str());
    int passes = 0;
    long long bytes = 0;
    for (const auto& e : machine_->Boards().Trace())
        if (e.kind == sim::BoardTraceKind::DataTaken) {
            ++passes;
            bytes += e.length;
        }
    std::printf("passes %d bytes %lld left %zu\n", passes, bytes, machine_->Driver().DropData(0, 1u << 31));
    params::FlushLog();
    std::printf("%s\n", folder.LogText().c_str());
}

} // namespace
