#pragma once

// Printing from the main window on the simulated machine: a generated raster file opened as a task of
// the list, the Print command, and what the boards and the program folder show afterwards.

#include "app/mainframe.h"
#include "engine/lumentaprint.h"
#include "engine/pipeline.h"
#include "engine/taskengine.h"
#include "sim/boards.h"
#include "tasks/ripfilewriter.h"
#include "tasks/ripread.h"
#include "tasks/taskrecord.h"
#include "taskswin/taskview.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/monitorwaits.h"
#include "tests/support/rasterjob.h"
#include "tests/support/rastermachine.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

namespace st = machine::state;
using platform::MessageAnswer;

constexpr int kWidthPixels = 256;
constexpr int kNozzles = 64;
constexpr int kWordBits = 16;
constexpr int kColours = 4;
// Moves that take a twentieth of their real time.
constexpr double kSlowMotion = 0.05;

class PrintFromMainWindow : public ProgramTest {
protected:
    static sim::SimMachineConfig Machine(double motionTimeScale) {
        auto config = FastMachine();
        config.boards.bytesPerColumn = kNozzles * kWordBits / 8;
        config.boards.keepHeadData = true;
        config.boards.passDataWaitMs = 60'000;
        config.boards.motionTimeScale = motionTimeScale;
        return config;
    }

    // A ready single-group, four-colour machine of 64-nozzle heads printing one pass a line band; the
    // product's engine, without the pacing pauses meant for real heads unless `pacing`.
    app::CMainFrame* Start(double motionTimeScale = 0, bool pacing = false) {
        machine_ = std::make_unique<SimulatedMachine>(Machine(motionTimeScale));
        pacing_ = pacing;
        const auto replyLimit = boardReplyLimit_;
        app::CMainFrame* frame =
            StartProgram(RasterPrinter(), "printjob", [this, replyLimit](app::CMainFrame& frame) {
                frame.createPrintEngine = [this, replyLimit](const control::PrintEngineRequest& r,
                                                             const PrintParam& param) {
                    auto e = engine::CreateTaskEngine(r.frame, r.taskView, r.multiCopy, r.xStart, 0,
                                                      r.continuousGroup, param);
                    if (e) {
                        e->SetBoardReplyLimit(replyLimit);
                        e->SetMonitorWaits(SimulatedMonitorWaits());
                    }
                    if (auto* lumenta = dynamic_cast<engine::CLumentaPrint*>(e.get()))
                        lumenta->SetPacingSleeps(pacing_);
                    return e;
                };
            });
        if (!frame)
            return nullptr;
        if (!WaitForState(frame, st::kReady))
            return nullptr;
        SetUpHeads(*frame->Params());
        return frame;
    }

    static void SetUpHeads(PrintParam& param) {
        SetUpRasterMachine(param.MachineSettings, Heads());
        param.MachineSettings.FeatherSetting.FeatherMode = 0; // one pass a band, every line printed once
    }
    static RasterHeads Heads() { return {kWordBits, kNozzles, kColours, 1, kColours, kWidthPixels}; }

    // Generates the raster file and opens it as a task of the list, selected; with `keepBytes`, the file
    // holds only its first bytes, whatever its header says.
    TaskRecord* OpenRasterFile(app::CMainFrame* frame, int lines, std::uintmax_t keepBytes = 0) {
        RipRasterGeometry g;
        g.Colours = kColours;
        g.Width = kWidthPixels;
        g.Lines = lines;
        g.XResolution = 720;
        g.YResolution = 360;
        const auto path = folder / "job.prn";
        EXPECT_TRUE(WriteRipFile(path, MakeRipHeader(g), FillRasterLine));
        if (keepBytes != 0)
            std::filesystem::resize_file(path, keepBytes);
        OpenedFileInfo info;
        info.Colours = kColours;
        info.Width = kWidthPixels;
        info.Lines = lines;
        info.BytesPerLine = kWidthPixels / 8;
        info.BitsPerPixel = 1;
        info.XResolution = 720;
        info.YResolution = 360;
        info.FileName = path.string();
        frame->TaskList()->AddTaskFromFile(info, true);
        TaskRecord* task = frame->TaskList()->List().CurrentTask;
        return task;
    }

    // Runs the Print command and waits for the print thread's end; the states seen meanwhile.
    std::vector<int> PrintAndWait(app::CMainFrame* frame, const std::function<void()>& whilePrinting = {}) {
        std::vector<int> states{frame->MachineState()};
        frame->RunCommand(32778);
        states.push_back(frame->MachineState());
        if (whilePrinting)
            whilePrinting();
        EXPECT_TRUE(frame->WaitPrintThreadEnded(60000));
        states.push_back(frame->MachineState());
        return states;
    }

    void ExpectDotsEqualRaster(int lines) {
        ExpectHeadDotsEqualRaster(machine_->Boards().HeadPasses(), Heads(), lines);
    }

    int BoardCommands(std::uint16_t identifier) {
        const auto trace = machine_->Boards().Trace();
        return static_cast<int>(std::count_if(trace.begin(), trace.end(), [identifier](const auto& e) {
            return e.kind == sim::BoardTraceKind::Command && e.identifier == identifier;
        }));
    }

    // Commands `identifier` the boards took after the last `after`.
    int CommandsAfterLast(std::uint16_t after, std::uint16_t identifier) {
        const auto trace = machine_->Boards().Trace();
        int count = 0;
        for (const auto& e : trace) {
            if (e.kind != sim::BoardTraceKind::Command)
                continue;
            if (e.identifier == after)
                count = 0;
            else if (e.identifier == identifier)
                ++count;
        }
        return count;
    }

    std::unique_ptr<SimulatedMachine> machine_;
    MessageBoxRecorder boxes{MessageAnswer::Yes};
    // How long the jobs wait for the boards before they give up; set before Start.
    std::chrono::milliseconds boardReplyLimit_ = engine::kBoardReplyLimit;
    // The pacing pauses of the jobs started from now on; Start sets it.
    bool pacing_ = false;
};

} // namespace testsupport
