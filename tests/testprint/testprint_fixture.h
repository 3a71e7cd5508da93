#pragma once

// A test print on a recording device: a small four-colour layout of two 64-nozzle head groups, a frame
// whose checks answer as the test sets them, a device that reports every motion and print end at once,
// and a pass sender that takes each pass and keeps its record.

#include "engine/pipeline.h"
#include "headdata/datatransfer.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/rastermachine.h"
#include "tests/support/recording_device.h"
#include "tests/support/standin_testfamily.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Reports motions and print ends as the boards would, at once; `onCommand` may answer otherwise (it
// returns true when it answered).
class AnsweringDevice : public RecordingDevice {
public:
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        const int result = RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        if (onCommand && onCommand(code, p1))
            return result;
        if (code == 3012 || code == 3073)
            machine::MotionDoneEvent.Set();
        if (code == 3018)
            machine::PrintFinishedEvent.Set();
        return result;
    }
    std::function<bool(int code, int p1)> onCommand;
};

// The dot columns of the image part of `row`, a pass row of `t`.
inline std::vector<int> DotColumns(const CDataTransfer& t, const std::vector<std::uint8_t>& row) {
    std::vector<int> columns;
    for (int x = 0; x < 8 * t.ImageBytes; ++x) {
        const int bit = x + 8 * t.ImageStartByte;
        if (row[static_cast<std::size_t>(bit / 8)] & (0x80 >> (bit % 8)))
            columns.push_back(x);
    }
    return columns;
}

// Four colours, two groups of 64 nozzles, 16-bit words on one card, 720 x 360 dpi, packet boards.
inline void SetUpTestLayout(PrintParam& p, int colours = 4, int groups = 2, int nozzles = 64) {
    auto& m = p.MachineSettings;
    SetUpRasterMachine(m, {16, nozzles, colours, groups, colours, 0});
    m.PrintVer = 3;
    m.OutputInterface = "UV_PCIE_V3";
    m.MmPerPulseS = 0.01;
    m.Speed = 1;
    m.Calibration.HoriTestType = 1;
    p.PrintModeLists.HoriPrintResolutionList = {"720"};
    p.PrintModeLists.TotalSpeedList = {"1,2,3"};
    p.PrintModeLists.ToTalPassList = {"1", "2", "4"};
}

class TestPrintTest : public ProgramFolderTest {
protected:
    TestPrintTest() {
        WriteGlyphFonts(folder.Path());
        SetUpTestLayout(*param);
        frame.device = &device;
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(10, 198);
        hooks.services = &frame;
        hooks.checkPrintWidth = [this](std::int32_t width, const TaskRecord&) {
            checkedWidths.push_back(width);
            return widthFits;
        };
        hooks.checkPrintLength = [this](std::int32_t lines, const TaskRecord&) {
            checkedLines.push_back(lines);
            return lengthFits;
        };
        hooks.sendSeriesAxisSetup = [this] { ++axisSetups; };
        hooks.onReset = [this] { ++resets; };
        hooks.mediaEdge = [this] { return mediaEdge; };
        hooks.xDistance = [this] { return xDistance; };
        hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
        hooks.boardWaitLimitMs = 2000;
        StandInPattern::drawCalls = 0;
        StandInPattern::passes = 3;
        machine::PrintAbortFlags[0] = 0;
        machine::PrintAbortFlags[1] = 0;
        machine::MotionDoneEvent.Reset();
        machine::PrintFinishedEvent.Reset();
        machine::DataReceivedEvent.Reset();
        engine::PassBufferFreeEvent.Reset();
        engine::PassDataReadyEvent.Reset();
    }

    // A pass sender that takes each pass at once and keeps its record and its length in words.
    engine::EngineParts SenderParts() {
        engine::EngineParts parts;
        parts.passSender = [this](engine::CPrint&) {
            for (;;) {
                const bool finished = machine::PrintAbortFlags[machine::kPassLoopFinished] != 0;
                if (engine::PassItemPtr item = engine::PassRecordQueue.Take()) {
                    std::lock_guard lock(mutex);
                    records.push_back(item->record);
                    sendWords.push_back(item->words);
                    engine::PassBufferFreeEvent.Set();
                } else if (!engine::PassDataReadyEvent.Wait(finished ? 0 : 5) && finished) {
                    break;
                }
            }
            machine::DataReceivedEvent.Set();
            engine::PassSenderDoneEvent.Set();
            return 0;
        };
        return parts;
    }

    std::unique_ptr<StandInFactory> Factory() {
        auto f = std::make_unique<StandInFactory>(param);
        f->m_Options.parts = SenderParts();
        f->m_Options.pacing = false;
        return f;
    }

    bool Run(testprint::TestPrintCode code = 0, std::int32_t bits = 1, std::int32_t xres = 720) {
        auto f = Factory();
        const bool result = f->RunTestPrint(hooks, code, -1, -1, xres, bits);
        task = f->m_Task;
        return result;
    }

    std::vector<int> Codes() { return device.Codes(); }

    // A pattern's context on the fixture's settings, for the fixture's task of `bytesPerLine` bytes at
    // `xres` x 360 dpi.
    testprint::PatternContext PatternFor(int bytesPerLine = 16, int xres = 720, int bits = 1) {
        task = TaskRecord{};
        task.PrintXResolution = xres;
        task.PrintYResolution = 360;
        task.PassCount = 1;
        task.ColorCount = param->MachineSettings.HeadArrangement.ColorNo;
        task.BytesPerLine = bytesPerLine;
        task.GreyBits = bits;
        testprint::PatternContext context;
        context.task = &task;
        context.param = param.get();
        context.pacing = false;
        return context;
    }

    std::shared_ptr<PrintParam> param = std::make_shared<PrintParam>();
    FrameServicesRecorder frame;
    AnsweringDevice device;
    testprint::TestPrintFrame hooks;
    TaskRecord task;
    bool widthFits = true;
    bool lengthFits = true;
    std::int32_t mediaEdge = -1;
    std::int32_t xDistance = 0;
    std::vector<std::int32_t> checkedWidths;
    std::vector<std::int32_t> checkedLines;
    std::vector<int> sleeps;
    int axisSetups = 0;
    int resets = 0;
    std::mutex mutex;
    std::vector<device::PassCommandRecord> records;
    std::vector<std::int64_t> sendWords;
};

} // namespace testsupport
