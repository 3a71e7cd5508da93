// The raster-stream engine: its step table, what it refuses before anything starts and its lead-in.
// A whole streamed job on the simulated machine is in taskprint_test.cpp.

#include "device/commandcodes.h"
#include "engine/pipeline.h"
#include "engine/ripprint.h"
#include "engine/transferpackers.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/headdata/packer_fixture.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine::CRipPrint;

// Each table that is not empty has C * D steps, and they add up to C * J, or to C * K when
// feathered. In the first case the 8 steps make 256 = 4 * 64, in the feathered C 2 case the 4
// steps make 64 = 2 * 32. A change to the rules that breaks these sums changes the total advance
// of a cycle.
TEST(RipStepTable, FollowsTheStreamRules) {
    struct Case {
        const char* what;
        std::int32_t C, D, J, K, featherMode, groupNo;
        std::vector<std::int32_t> steps;
    };
    const Case cases[] = {
        {"C 4, J a multiple of 4, D 2", 4, 2, 64, 64, 0, 1, {32, 30, 32, 33, 32, 34, 32, 31}},
        {"C 6, J not a multiple, groups of 4", 6, 1, 100, 100, 0, 4, {99, 100, 100, 101, 100, 100}},
        {"C 6, J not a multiple, groups of 3", 6, 1, 100, 100, 0, 3, {98, 98, 99, 102, 102, 101}},
        {"C 3, J a multiple: interleave-last", 3, 1, 30, 30, 0, 1, {29, 29, 32}},
        {"feathered, K a multiple of C", 2, 2, 40, 32, 1, 1, {16, 15, 16, 17}},
        {"feathered, K not a multiple of C", 3, 1, 40, 32, 1, 1, {32, 32, 32}},
        {"no interleave positions", 0, 1, 40, 40, 0, 1, {}},
        {"base height below D", 1, 8, 4, 4, 0, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::BuildRipStepTable(c.C, c.D, c.J, c.K, c.featherMode, c.groupNo), c.steps) << c.what;
}

class RipPrintTest : public testsupport::PackerTest {
protected:
    RipPrintTest() {
        auto& m = param.MachineSettings;
        m.OutputBitWidth = 16;
        m.PrintVer = 3;
        m.UVLampCtrl = 0;
        param.SystemSettings.OfflineDebugMode = 1;
        task.PrintYResolution = 360; // one line position between two nozzles
        task.PassCount = 1;
        task.ColorCount = 4;
        view.printingTask = &task;
        // Commands the engine sends through the frame end up in the recording device, where the
        // tests look at their codes.
        frame.device = &device;
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(10, 198);
        frame.ripStreamActive = true;
        // These flags are global to the process. A stop or an abort left by an earlier test would
        // otherwise end the job before it starts.
        machine::RipStopFlag = 0;
        machine::PrintAbortFlags[0] = 0;
        machine::PrintAbortFlags[1] = 0;
    }
    ~RipPrintTest() override { machine::RipStopFlag = 0; }

    // A pass sender that takes every handed-over pass at once.
    engine::EngineParts Parts() {
        engine::EngineParts parts;
        parts.passSender = [this](engine::CPrint&) {
            while (machine::PrintAbortFlags[machine::kPassLoopFinished] == 0)
                if (engine::PassRecordQueue.Take() ||
                    (engine::PassDataReadyEvent.Wait(5) && engine::PassRecordQueue.Take())) {
                    ++handedOver;
                    // Reports the buffer as free again, so that a job waiting for one can go on.
                    engine::PassBufferFreeEvent.Set();
                }
            // Set after the loop as the sign that the sender has ended and will take no more
            // records.
            engine::PassSenderDoneEvent.Set();
            return 0;
        };
        return parts;
    }
    // Settings have to be in param before this call, because the job is constructed from them. The
    // pass sender keeps a pointer to the fixture, so the job must not outlive the test.
    std::unique_ptr<CRipPrint> Make() {
        auto e = std::make_unique<CRipPrint>(&frame, &view, 0, 0, 0, param, Parts());
        e->SetPacingSleeps(false);
        return e;
    }
    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    testsupport::RecordingDevice device;
    testsupport::MessageBoxRecorder boxes;
    std::atomic<int> handedOver{0};
};

TEST_F(RipPrintTest, JobsItCannotPrintAreRefusedBeforeAnythingStarts) {
    struct Case {
        const char* what;
        int coverPasses;
        int colours; // of the streamed header; 0 damages it
        bool stopFirst;
        const char* message; // nullptr: none
    };
    // The first text says that the current print mode is not supported, the second that the Rip
    // file header is wrong. A cancelled job ends without a message, although its header is valid.
    const Case cases[] = {
        {"cover passes", 3, 4, false, "不支持当前打印方式"},
        {"damaged header", 1, 0, false, "Rip文件头错误"},
        {"cancelled before the header", 1, 4, true, nullptr},
    };
    for (const Case& c : cases) {
        param.MachineSettings.PassCoverNum = c.coverPasses;
        machine::RipStopFlag = c.stopFirst ? 1 : 0;
        auto job = Make();
        // Built with 4 colours first, so that the derived fields are right and the overwritten
        // count is the only damage.
        RipFileHeader header = MakeRipHeader({.Colours = 4, .Width = 80, .Lines = 10});
        header.Colours = c.colours;
        const auto bytes = header.Serialise();
        // No lines follow the header, so the refusal has to come before the job asks for any.
        job->Loader().GetStreamBuffer()->Write(bytes.data(), kRipHeaderBytes);
        std::int32_t a = 0, b = 0;
        EXPECT_FALSE(job->Print(a, b)) << c.what;
        EXPECT_TRUE(device.Codes().empty()) << c.what << ": nothing is sent to the boards";
        EXPECT_EQ(handedOver, 0) << c.what;
        const auto shown = boxes.Shown();
        if (c.message) {
            // An assertion rather than an expectation, because shown[0] is read next.
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0].text, c.message) << c.what;
        } else {
            EXPECT_TRUE(shown.empty()) << c.what;
        }
        // The recorder is shared by all cases, and each one must count only its own messages.
        boxes.Clear();
    }
}

TEST_F(RipPrintTest, LampPassesAndTheStopBeforeTheLeadIn) {
    const RipFileHeader header = MakeRipHeader({.Colours = 4, .Width = 800, .Lines = 300});
    task.LineCount = header.Lines;
    // Takes a job as far as its pass plan and no further: header into the ring, header read,
    // passes planned. The lamp setting is changed before Make so that the new job sees it.
    auto plan = [&](int lamp) {
        param.MachineSettings.UVLampCtrl = lamp;
        auto job = Make();
        const auto bytes = header.Serialise();
        job->Loader().GetStreamBuffer()->Write(bytes.data(), kRipHeaderBytes);
        job->ReadStreamHeader();
        job->PlanPasses();
        return job;
    };
    // Turning the lamp on adds two passes to the same stream.
    EXPECT_EQ(plan(1)->GetPassCount() - plan(0)->GetPassCount(), 2);

    // A stop asked for before the lead-in queues the window but reads nothing.
    auto job = plan(0);
    frame.gate.SetMachineState(13, 198);
    job->PrepareLeadIn();
    // The count is still the whole body, 4 planes times the line bytes times 300 lines. The ring
    // held only the header, so an attempt to read lines would have found none.
    EXPECT_EQ(job->Loader().StreamBytesLeft(), std::int64_t{4} * header.BytesPerLine * header.Lines);
    EXPECT_TRUE(view.StateTexts().empty());
}

// The boards never report the earlier job closed: the machine going away (right after the job asked
// them to close it) ends the wait, the job is given up, and nothing waits longer than the machine takes
// to be lost. The whole stream is there, so that no wait for its lines comes first.
TEST_F(RipPrintTest, TheWaitForTheBoardsEndsWhenTheMachineIsLost) {
    // The fixture works offline. This test needs the job to deal with the boards, so that there is
    // a wait to end.
    param.SystemSettings.OfflineDebugMode = 0;
    task.LineCount = 40;
    // Matches the header below: 800 pixels at one bit each make 100 bytes.
    task.BytesPerLine = 100;
    // Built without Make because this job is given its own TransferPackers. The pacing sleeps are
    // therefore left as they are by default.
    auto job = std::make_unique<CRipPrint>(&frame, &view, 0, 0, 0, param, Parts(),
                                           std::make_unique<engine::TransferPackers>());
    const RipFileHeader header = MakeRipHeader({.Colours = 4, .Width = 800, .Lines = 40});
    // Header and body go in together. The body bytes are zeros from the vector's initialisation,
    // since only the amount matters here.
    std::vector<std::uint8_t> stream(kRipHeaderBytes + static_cast<std::size_t>(RipBodyBytes(header)));
    const auto bytes = header.Serialise();
    std::copy(bytes.begin(), bytes.end(), stream.begin());
    job->Loader().GetStreamBuffer()->Write(stream.data(), static_cast<std::int32_t>(stream.size()));
    // Runs while the end command is being recorded, so the machine is already lost when the job
    // starts to wait for the boards' answer.
    device.onCommand = [this](int code) {
        if (code == device::kPrintEndCommand)
            frame.gate.SetMachineState(machine::state::kDisconnected, 192);
    };
    const auto start = std::chrono::steady_clock::now();
    std::int32_t a = 0, b = 0;
    EXPECT_FALSE(job->Print(a, b));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(machine::PrintAbortFlags[machine::kAbortJob], 1);
    const auto codes = device.Codes();
    // The second end command shows that the job still closes itself after the loss, while the
    // checks around it show that no move was started and no pass handed over.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3018), 2) << "the earlier job's end, then this job's";
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 3012), codes.end())
        << "no start move after a lost machine";
    EXPECT_EQ(handedOver, 0);
}

} // namespace
