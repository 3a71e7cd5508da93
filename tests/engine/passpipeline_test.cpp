// Jobs played on the simulated machine through the pass sender and the pass monitor: the boards take
// each pass's data, answer through a feedback loop, pause and restart, and fail on demand.

#include "device/boardpacket.h"
#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "engine/passsender.h"
#include "engine/pipeline.h"
#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "platform/carddriver.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "sim/simdriver.h"
#include "tasks/taskrecord.h"
#include "tests/support/feedbackloop.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/monitorwaits.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using engine::CPrint;
namespace st = machine::state;

constexpr std::uint32_t kBytesPerColumn = 4;
constexpr int kColumns = 256;
constexpr int kPassBytes = kColumns * kBytesPerColumn;
constexpr int kReturnTravel = 12345;
constexpr std::uint8_t kMotionBoard = device::MCB;

// One pass as the scripted pass loop hands it over.
struct PassScript {
    int dataBytes = kPassBytes;
    bool blankRunStart = false; // a blank pass that starts a run
    int skippedFeed = 0;        // > 0: the feed of the blank passes before this printed pass
    bool blank() const { return dataBytes < 0; }
};

class Packers : public engine::PackerProvider {
public:
    bool CreatePackers(CPrint&, engine::PackerKind, int, double) override { return true; }
    std::int64_t GetRowWidthBits() override { return 64; }
    void ReleasePackers() override {}
};

// A pass loop that plays its script: it waits for a free buffer, fills the device's pass record and the
// buffer, and hands the pass over; the start move and print start go out with pass `startWith`.
class PlayedEngine : public CPrint {
public:
    using CPrint::CPrint;
    std::vector<PassScript> passes;
    int startWith = 0;
    // The start pass sends the job's settings too, as the real pass loops do.
    bool sendJobSettings = false;
    bool jobSettingsSent = false;
    // Called before each pass; false ends the pass loop as given up.
    std::function<bool(int pass)> beforePass;
    // Called between the start move and the print start (the job's settings going out).
    std::function<void()> beforePrintStart;

    bool RunPasses(std::int32_t&, std::int32_t&) override {
        auto* device = JobFrame()->Device();
        for (int i = 0; i < static_cast<int>(passes.size()); ++i) {
            if (beforePass && !beforePass(i))
                return false;
            if (!WaitForFreeBuffer())
                return false;
            Fill(device->PassRecord(), i);
            machine_pass_data(i);
            HandOverPass();
            // As the pass loops do: the start pass is handed over before the start goes out.
            if (i == startWith) {
                machine::StartPositionSentFlag = 1;
                machine::MotionDoneEvent.Reset();
                device->SendCommand(3012, 1000, -1, -1, -1, 0);
                if (beforePrintStart)
                    beforePrintStart();
                if (sendJobSettings)
                    jobSettingsSent = SendJobSettings();
                device->SendCommand(3013, -1, -1, -1, -1, 0);
                MarkPrintStartSent();
            }
        }
        return true;
    }
    bool RunPassesAlt(std::int32_t&, std::int32_t&) override { return false; }
    bool RunCoverPasses(std::int32_t& a, std::int32_t& b) override { return RunPasses(a, b); }
    bool RunCoverPassesAlt(std::int32_t&, std::int32_t&) override { return false; }
    int GetPassCount() override { return static_cast<int>(passes.size()); }

private:
    bool WaitForFreeBuffer() {
        const auto deadline = Clock::now() + 20s;
        while (!engine::PassBufferFreeEvent.Wait(100)) {
            if (machine::PrintAbortFlags[machine::kAbortJob] ||
                machine::PrintGoFlag == machine::kPrintGoStop || Clock::now() > deadline)
                return false;
        }
        return machine::PrintAbortFlags[machine::kAbortJob] == 0;
    }

    void Fill(device::PassCommandRecord& r, int i) {
        const PassScript& p = passes[static_cast<std::size_t>(i)];
        r.PassIndex = i;
        r.PassWidth = kColumns;
        r.ResolutionX = 720;
        r.TravelPulses = p.blank() ? 0 : 20000;
        r.ReturnTravelPulses = kReturnTravel;
        r.FeedPulses = 1000;
        r.LineFeedPulses = 1000;
        r.StepLines = 64;
        r.LinesFed = (i + 1) * 64;
        r.BlankRunStart = p.blankRunStart ? 1 : 0;
        r.HasSkippedFeed = p.skippedFeed > 0 ? 1 : 0;
        r.SkippedFeedPulses = p.skippedFeed;
    }

    void machine_pass_data(int i) {
        const PassScript& p = passes[static_cast<std::size_t>(i)];
        if (p.blank())
            return;
        std::uint8_t* buffer = OutputBuffer(FillIndex());
        std::fill_n(buffer, p.dataBytes, static_cast<std::uint8_t>(0x40 + i));
        TestJob().HandOverFilledBuffer(p.dataBytes / 2);
    }
};

class SimulatedPassPipeline : public testsupport::ParamTest {
protected:
    void SetUp() override {
        WriteSystemFile({BasicPrinter("P1")});
        auto& m = Load().MachineSettings;
        m.HeadArrangement.HeadHoleNo = 64;
        m.HeadArrangement.MergeBit = {-1};
        auto config = testsupport::FastMachine();
        config.boards.bytesPerColumn = kBytesPerColumn;
        config.boards.passDataWaitMs = 60'000;
        machine = std::make_unique<testsupport::SimulatedMachine>(config);
        list = std::make_unique<device::CPcieDeviceList>();
        device::DeviceWaits waits;
        waits.restartRouterSettle = 0ms;
        waits.restartBoardSettle = 0ms;
        waits.secondCardRead = 0ms;
        device = std::make_unique<device::CVqPCIE>(*list, waits);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        frame.device = device.get();
        loop = std::make_unique<testsupport::FeedbackLoop>(*device, frame.gate);
        machine->Boards().PowerOn();
        ASSERT_TRUE(loop->AwaitReply(4011, 5000));
        frame.gate.SetMachineState(st::kPrinting);

        // The job runs on its own copy of the settings (the device limits the process-wide record).
        const PrintParam& loaded = *GetPrintParam();
        jobParam.SystemSettings = loaded.SystemSettings;
        jobParam.PrintModeLists = loaded.PrintModeLists;
        jobParam.MachineSettings = loaded.MachineSettings;
        auto& j = jobParam.MachineSettings;
        j.OutputBitWidth = 16;
        j.PrinterResolution = 300;
        j.DataTimeoutBidi = 1500;
        j.DataTimeoutUnbidi = 1500;
        task.FilePath = R"(C:\jobs\poster.prn)";
        task.PrintXResolution = 720;
        task.PrintYResolution = 600;
        task.LineCount = 600;
        task.BytesPerLine = 90;
        task.VerticalCopies = 1;
        task.PassCount = 4;
        view.printingTask = &task;
        machine::PassReportFlag = 0;
        machine::PrintAbortFlags[0] = 0;
    }

    void TearDown() override {
        loop.reset();
        device.reset();
        list.reset();
        machine.reset();
        ParamTest::TearDown();
    }

    std::unique_ptr<PlayedEngine> MakeEngine(std::vector<PassScript> passes, bool testPrint = false,
                                             engine::EngineParts parts = {}) {
        parts.packers = &packers;
        auto e = std::make_unique<PlayedEngine>(&frame, &view, &task, 0, 0, 0, jobParam, parts);
        e->SetMonitorWaits(testsupport::SimulatedMonitorWaits());
        e->passes = std::move(passes);
        e->SetTestPrint(testPrint ? 1 : 0);
        e->startWith = testPrint || e->passes.size() < 2 ? 0 : 1;
        return e;
    }

    bool Run(PlayedEngine& e) {
        std::int32_t a = 0, b = 0;
        return e.Print(a, b);
    }

    int BoardCommands(std::uint8_t board, std::uint16_t identifier,
                      std::optional<std::int32_t> distance = {}) {
        int n = 0;
        for (const auto& t : machine->Boards().Trace()) {
            if (t.kind != sim::BoardTraceKind::Command || t.board != board || t.identifier != identifier)
                continue;
            if (distance &&
                (t.data.size() < 6 || static_cast<std::int32_t>(platform::GetLe32(t.data, 2)) != *distance))
                continue;
            ++n;
        }
        return n;
    }
    int LineCommands() { return BoardCommands(device::MB_FIRE, 0x341); }
    std::uint64_t DataTaken() {
        std::uint64_t n = 0;
        for (const auto& t : machine->Boards().Trace())
            if (t.kind == sim::BoardTraceKind::DataTaken)
                n += t.length;
        return n;
    }
    int PassesPrinted() {
        const auto trace = machine->Boards().Trace();
        return static_cast<int>(std::count_if(trace.begin(), trace.end(), [](const sim::BoardTraceEntry& t) {
            return t.kind == sim::BoardTraceKind::DataTaken;
        }));
    }
    int Count(int reply) {
        const auto r = loop->Replies();
        return static_cast<int>(std::count(r.begin(), r.end(), reply));
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> list;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::FeedbackLoop> loop;
    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    Packers packers;
    PrintParam jobParam;
    TaskRecord task;
};

// The start handshake: the first pass's line commands wait for the start move; without lag (test
// prints) each pass is commanded as soon as it is queued, with lag one pass behind the sender. Every
// pass's data is taken and its line commands sent, the last one too.
TEST_F(SimulatedPassPipeline, EveryPassIsCommandedWithAndWithoutLag) {
    for (bool testPrint : {true, false}) {
        SCOPED_TRACE(testPrint ? "lag 0" : "lag 1");
        machine->Boards().ClearTrace();
        auto job = MakeEngine({{}, {}, {}}, testPrint);
        EXPECT_TRUE(Run(*job));
        EXPECT_EQ(machine::PrintAbortFlags[0], 0);
        EXPECT_EQ(LineCommands(), 3) << "the last queued record is drained too";
        EXPECT_TRUE(loop->AwaitReply(4030, 3000)) << "the job end reaches the boards";
        EXPECT_EQ(DataTaken(), 3u * kPassBytes);
        EXPECT_EQ(engine::PassRecordQueue.Size(), 0u);
    }
    const auto calls = view.Calls();
    EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                           [](const std::string& c) { return c.rfind("SaveResumePoint", 0) == 0; }),
              calls.end())
        << "a printed job keeps its resume points";
}

// The rear side of a double-sided job: the sender holds each pass until the monitor has commanded the
// one before, and every pass is still printed.
TEST_F(SimulatedPassPipeline, ARearSideJobPrintsEveryPassOneAtATime) {
    task.FilePath = R"(C:\jobs\poster_rear.prn)";
    auto job = MakeEngine({{}, {}, {}});
    ASSERT_TRUE(job->IsRearSide());
    const auto start = Clock::now();
    EXPECT_TRUE(Run(*job));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(machine::PrintAbortFlags[0], 0);
    EXPECT_EQ(LineCommands(), 3);
    EXPECT_EQ(DataTaken(), 3u * kPassBytes);
}

// The job's settings and the print start go out after the boards reported the start move, however
// long that takes. The first pass's carriage move waits for the print start: before it the boards make
// a plain move, print nothing and report it as a pass's data taken, so the job would end a pass short.
TEST_F(SimulatedPassPipeline, TheFirstPassWaitsForThePrintStartHoweverLongTheStartTakes) {
    for (bool testPrint : {true, false}) {
        SCOPED_TRACE(testPrint ? "lag 0" : "lag 1");
        machine->Boards().ClearTrace();
        auto job = MakeEngine({{}, {}, {}}, testPrint);
        job->beforePrintStart = [this] {
            // Slow settings: the monitor, which has the start move's report too, has all the time it
            // needs to send the first pass's line commands, if it does not wait for the print start.
            ASSERT_TRUE(machine::MotionDoneEvent.Wait(5000));
            const auto end = Clock::now() + 300ms;
            while (LineCommands() == 0 && Clock::now() < end)
                std::this_thread::sleep_for(5ms);
        };
        EXPECT_TRUE(Run(*job));
        EXPECT_EQ(machine::PrintAbortFlags[0], 0);
        EXPECT_EQ(LineCommands(), 3);
        EXPECT_EQ(DataTaken(), 3u * kPassBytes);
        EXPECT_EQ(PassesPrinted(), 3) << "every pass printed";
    }
}

// A single pass with a lag of one: the monitor must not end with the pass's record still unhandled.
TEST_F(SimulatedPassPipeline, TheOnlyRecordOfALaggingMonitorIsStillCommanded) {
    auto job = MakeEngine({{}});
    EXPECT_TRUE(Run(*job));
    EXPECT_EQ(LineCommands(), 1);
    EXPECT_EQ(DataTaken(), static_cast<std::uint64_t>(kPassBytes));
}

TEST_F(SimulatedPassPipeline, AMissingDataAcknowledgementEndsTheJobByTimeOut) {
    // The first pass lacks half its data: the boards never report it received.
    auto job = MakeEngine({{kPassBytes / 2}, {0}}, true);
    const auto start = Clock::now();
    Run(*job);
    EXPECT_GE(Clock::now() - start, 1500ms);
    EXPECT_EQ(machine::PrintAbortFlags[0], 1) << "the job failed";
    EXPECT_EQ(LineCommands(), 1) << "the second pass is never commanded";
    EXPECT_EQ(BoardCommands(kMotionBoard, 0x392), 1) << "the job end still goes out";
}

// Parts above the limit go out one by one; a write that the card cuts short is sent again from where
// it stopped, for whole passes and for parts alike.
TEST_F(SimulatedPassPipeline, SplitPartsAndShortWritesAreRetriedToTheLastByte) {
    struct Case {
        const char* name;
        std::int64_t limit;
        int failAfter; // DMA writes that succeed before one fails
    };
    for (const Case& c : {Case{"whole pass", engine::kSmallPartLimit, 1}, Case{"second part", 768, 1},
                          Case{"first part", 768, 0}}) {
        SCOPED_TRACE(c.name);
        machine->Boards().ClearTrace();
        machine->Driver().InjectFault(0, {sim::FaultKind::DmaWrite, c.failAfter, 1});
        engine::EngineParts parts;
        parts.passSender = [limit = c.limit](CPrint& e) { return engine::RunPassSender(e, limit); };
        auto job = MakeEngine({{}, {}}, false, parts);
        EXPECT_TRUE(Run(*job));
        EXPECT_EQ(machine::PrintAbortFlags[0], 0);
        EXPECT_EQ(DataTaken(), 2u * kPassBytes) << "every byte reached the heads";
        EXPECT_EQ(LineCommands(), 2);
        machine->Driver().ClearFaults();
    }
}

// The monitor's wait for the next record ends as soon as the sender queues one or has sent all, not at
// the end of its slice.
TEST(PassQueue, AWaitForMoreEndsWhenAPassIsSentOrTheQueueIsWoken) {
    engine::PassRecordQueueType queue;
    constexpr auto kLong = std::chrono::minutes(1);
    std::thread sender([&] { queue.Append(device::PassCommandRecord{}); });
    EXPECT_TRUE(queue.WaitForMore(0, kLong));
    sender.join();
    EXPECT_FALSE(queue.WaitForMore(1, std::chrono::milliseconds(1))) << "nothing more was sent";

    std::atomic<bool> woken = false;
    std::thread waker([&] {
        while (!woken) { // a wake before the wait began is not seen by it
            queue.Wake();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.WaitForMore(1, kLong));
    woken = true;
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(PassParts, CutAtTheLimit) {
    struct Case {
        std::int64_t bytes, count, last;
    };
    const std::int64_t limit = engine::kSmallPartLimit;
    for (const Case& c :
         {Case{limit, 1, limit}, Case{2 * limit, 2, limit}, Case{2 * limit + 1, 3, 1}, Case{100, 1, 100}}) {
        const auto parts = engine::SplitPass(c.bytes, limit);
        EXPECT_EQ(parts.count, c.count) << c.bytes;
        EXPECT_EQ(parts.lastBytes, c.last) << c.bytes;
    }
    EXPECT_EQ(engine::PartLimitForCapacity(234'881'024u), engine::kLargePartLimit) << "multiplied by 4";
    EXPECT_EQ(engine::PartLimitForCapacity(419'430'400u), engine::kSmallPartLimit);
    EXPECT_EQ(engine::PartLimitForCapacity(std::nullopt), engine::kSmallPartLimit);
    EXPECT_EQ(engine::PassByteCount(100, 32, "Kyocera-KJ4A"), 200);
    EXPECT_EQ(engine::PassByteCount(100, 32, "KM1024i"), 400);
    EXPECT_EQ(engine::PassByteCount(100, 40, "KM1024i"), 0);
}

// A blank run pauses the boards at its first record (state 32 with its text) and the next printed
// record restarts them, waits for printing, feeds the skipped media and prints.
// A rear-side job, whose sender waits for the boards before every pass, keeps flowing across the run.
TEST_F(SimulatedPassPipeline, ABlankRunPausesTheBoardsAndThePrintedPassRestartsThem) {
    jobParam.MachineSettings.IgnoreBlank = 1;
    jobParam.MachineSettings.BlankJumpPause = 1;
    for (const char* file : {R"(C:\jobs\poster.prn)", R"(C:\jobs\poster_rear.prn)"}) {
        SCOPED_TRACE(file);
        machine->Boards().ClearTrace();
        const int pausesBefore = Count(6542);
        task.FilePath = file;
        auto job = MakeEngine({{}, {-1, true}, {kPassBytes, false, 5000}});
        EXPECT_TRUE(Run(*job));
        EXPECT_EQ(machine::PrintAbortFlags[0], 0);
        EXPECT_EQ(BoardCommands(kMotionBoard, 0x396), 1) << "pause at the blank run";
        EXPECT_EQ(BoardCommands(kMotionBoard, 0x398), 1) << "restart before the printed pass";
        EXPECT_EQ(Count(6542), pausesBefore + 1);
        EXPECT_EQ(frame.gate.MachineState(), st::kPrinting);
        EXPECT_EQ(LineCommands(), 2);
        EXPECT_EQ(DataTaken(), 2u * kPassBytes);
    }
    const auto texts = frame.sink.StateIds();
    EXPECT_NE(std::find(texts.begin(), texts.end(), 4201), texts.end());
}

// One-way printing: before every pass but the first, the previous pass's carriage return, then the
// boards' report that it was printed.
// The job's direction is its task's: the pass loop sends the job's settings with the start pass, while
// the sender (here retrying a pass the card did not take at once) and the monitor already run, and
// neither reads the device's job record, which still holds the last job's (the thread sanitizer
// watches it).
TEST_F(SimulatedPassPipeline, OneWayJobsReturnTheCarriageAfterEachPrintedPass) {
    device->JobSettings().Unidirectional = 0;
    task.DirectionIndex = 1;
    ASSERT_GT(device->SendCommand(2902, 3, 1, -1, -1, 0), 0); // report every printed pass
    ASSERT_TRUE(loop->AwaitReply(2903, 3000));
    ASSERT_EQ(machine::PassReportFlag, 1);
    machine->Driver().InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .skip = 0, .count = 1});
    auto job = MakeEngine({{}, {}, {}});
    job->sendJobSettings = true;
    EXPECT_TRUE(Run(*job));
    EXPECT_TRUE(job->jobSettingsSent);
    EXPECT_EQ(device->JobSettings().Unidirectional, 1);
    EXPECT_EQ(machine::PrintAbortFlags[0], 0);
    EXPECT_EQ(LineCommands(), 3);
    EXPECT_EQ(BoardCommands(kMotionBoard, 0x313, kReturnTravel), 2);
    EXPECT_GE(Count(4009), 2);
    device->JobSettings().Unidirectional = 0;
}

// One-way printing on boards that never report a printed pass: a cancel ends the wait for the report
// at once, and without one the job is given up at the reply limit, saying why.
TEST_F(SimulatedPassPipeline, AMissingPassReportEndsAtACancelOrAtTheLimitWithTheReason) {
    task.DirectionIndex = 1;
    machine::PassReportFlag = 1; // the boards were never asked to report: they stay silent
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "limit");
        machine->Boards().ClearTrace();
        frame.gate.SetMachineState(st::kPrinting);
        machine::PrintAbortFlags[0] = 0;
        auto job = MakeEngine({{}, {}, {}, {}});
        job->SetBoardReplyLimit(cancel ? 20s : 1500ms);
        std::thread operatorThread;
        Clock::time_point cancelled{};
        if (cancel)
            operatorThread = std::thread([&] {
                const auto deadline = Clock::now() + 10s;
                while (LineCommands() < 1 && Clock::now() < deadline)
                    std::this_thread::sleep_for(5ms);
                std::this_thread::sleep_for(50ms); // the monitor waits for the first pass's report
                cancelled = Clock::now();
                frame.gate.SetMachineState(st::kCancelRequested);
            });
        const auto start = Clock::now();
        Run(*job);
        const auto took = Clock::now() - start;
        if (operatorThread.joinable())
            operatorThread.join();
        EXPECT_EQ(LineCommands(), 1) << "no pass after the unreported one";
        if (cancel) {
            EXPECT_LT(took, 3s);
            // the monitor looks for a stop every 100 ms however long its wait; the job's end takes the rest
            EXPECT_LT(Clock::now() - cancelled, 850ms);
            EXPECT_EQ(job->StopReason(), "");
        } else {
            EXPECT_GE(took, 1500ms);
            EXPECT_LT(took, 6s);
            EXPECT_EQ(machine::PrintAbortFlags[0], 1);
            EXPECT_NE(job->StopReason().find("pass 0 printed"), std::string::npos) << job->StopReason();
        }
    }
    machine::PassReportFlag = 0;
}

// The settings' delay before the first pass (up to 100 s) does not hold a cancel: the job ends at once,
// with no pass commanded.
TEST_F(SimulatedPassPipeline, ACancelEndsTheDelayBeforeTheFirstPass) {
    jobParam.MachineSettings.DelayXBeforePrint = 20000;
    auto job = MakeEngine({{}, {}, {}});
    std::thread operatorThread([&] {
        if (job->WaitPrintStartSent(10000))
            frame.gate.SetMachineState(st::kCancelRequested);
    });
    const auto start = Clock::now();
    Run(*job);
    operatorThread.join();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(LineCommands(), 0) << "no pass after the cancel";
}

// A pause asked for between passes holds the boards until the operator continues; a stop ends the job
// as cancelled; a purge that fails ends it as failed.
TEST_F(SimulatedPassPipeline, PauseStopAndPurgeRequestsBetweenPasses) {
    testsupport::MessageBoxRecorder boxes;
    auto job = MakeEngine({{}, {}, {}});
    std::thread operatorThread;
    job->beforePass = [&](int pass) {
        if (pass != 1)
            return true;
        frame.gate.SetMachineState(st::kPauseRequested);
        operatorThread = std::thread([&] {
            std::this_thread::sleep_for(300ms);
            frame.gate.SetMachineState(st::kContinueRequested);
            device->SendCommand(3016, -1, -1, -1, -1, 0); // the continue command restarts the boards
        });
        std::uint8_t reason = 0;
        return job->WaitForPrintResume(st::kPauseRequested, reason);
    };
    EXPECT_TRUE(Run(*job));
    operatorThread.join();
    EXPECT_EQ(BoardCommands(kMotionBoard, 0x396), 1);
    EXPECT_EQ(LineCommands(), 3);
    // the task's row says paused while the boards hold, printing once they go on
    const auto states = view.StateTexts();
    const auto paused = std::find(states.begin(), states.end(), res::LoadBaseString(res::kStatePaused));
    ASSERT_NE(paused, states.end());
    EXPECT_NE(std::find(paused, states.end(), res::LoadBaseString(res::kTaskPrinting)), states.end());

    struct Case {
        std::uint8_t state;
        int purgeResult;
        std::uint8_t abortReason;
    };
    for (const Case& c : {Case{st::kCancelRequested, 1, 0}, Case{st::kPurging, 0, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        machine->Boards().ClearTrace();
        frame.gate.SetMachineState(st::kPrinting);
        frame.purgeResult = c.purgeResult;
        frame.purgeCode = c.purgeResult ? 0 : machine::kPurgeStageFailed;
        auto stopped = MakeEngine({{}, {}, {}});
        std::uint8_t reason = 0;
        stopped->beforePass = [&](int pass) {
            return pass != 1 || stopped->WaitForPrintResume(c.state, reason);
        };
        EXPECT_FALSE(Run(*stopped));
        EXPECT_EQ(reason, c.abortReason);
        EXPECT_LE(LineCommands(), 1);
        EXPECT_EQ(BoardCommands(kMotionBoard, 0x392), 1) << "the job end goes out";
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Purge error!  --- 0x6D");
}

// A purge between passes that the boards fail gives the job up with the system's message; one that a
// cancel ended stops the job without one.
TEST_F(SimulatedPassPipeline, APurgeBetweenPassesThatDoesNotRunThroughEndsTheJob) {
    testsupport::MessageBoxRecorder boxes;
    auto& m = jobParam.MachineSettings;
    m.TarsCleanIfInstall = 1;
    m.TarsCleaningDuringPrinting = 1;
    m.TarsCleaningDuringPrintingFreq = 1;
    struct Case {
        int code;
        std::string shown;
    };
    for (const Case& c :
         {Case{machine::kPurgeStageFailed, "Purge error!  --- 0x6D"}, Case{machine::kPurgeStopped, ""}}) {
        SCOPED_TRACE(c.code);
        machine->Boards().ClearTrace();
        frame.gate.SetMachineState(st::kPrinting);
        machine::PrintAbortFlags[0] = 0;
        frame.purgeResult = 0;
        frame.purgeCode = c.code;
        auto job = MakeEngine({{}, {}, {}});
        Run(*job);
        EXPECT_LT(LineCommands(), 3) << "no pass after the purge";
        EXPECT_EQ(job->StopReason(), c.shown);
    }
}

// Any offline debug mode runs the offline loops: passes are commanded without waiting for a reply.
TEST_F(SimulatedPassPipeline, AnyNonZeroOfflineModeRunsOffline) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        machine->Boards().ClearTrace();
        jobParam.SystemSettings.OfflineDebugMode = mode;
        auto job = MakeEngine({{}, {}});
        EXPECT_TRUE(Run(*job));
        EXPECT_EQ(LineCommands(), 2);
        EXPECT_EQ(machine::PrintAbortFlags[0], 0);
    }
}

} // namespace

namespace {

TEST(ProgressText, RemainingTimeShareAreaAndRate) {
    // 100 passes, 4.92 sqm, 10 s a pass: after the record of index 25.
    const double rate = 4.92 / (100 * 10.0) * 3600;
    EXPECT_EQ(engine::FormatProgressText(750, 25, 100, 4.92, rate),
              "00: 12: 30(25% 1.23/4.92 sqm)(17.71 sqm/h)");
    EXPECT_EQ(engine::FormatProgressText(0, 100, 100, 4.92, rate), "(100% 4.92/4.92 sqm)(17.71 sqm/h)");
    EXPECT_EQ(engine::FormatProgressText(-3, 101, 100, 1, 0), "(101% 1.01/1.00 sqm)(0.00 sqm/h)");
}

} // namespace

namespace {

// Maintenance between passes that the board type has no frame for is not waited for: purge and
// scraping on packet boards, the flash on a PCIe board of another type. The job runs through.
TEST_F(SimulatedPassPipeline, MaintenanceThatIsNeverSentIsNotWaitedFor) {
    frame.gate.FillAllowedOperations(1, 0);
    for (const char* board : {"UV_PCIE_V3", "UV_PCIE"}) {
        SCOPED_TRACE(board);
        machine->Boards().ClearTrace();
        frame.gate.SetMachineState(st::kPrinting);
        auto& m = jobParam.MachineSettings;
        m.OutputInterface = board;
        m.PrintVer = 4;
        m.PurgeAlternation = 1;
        m.ScrapeInPrint = 1;
        m.ScrapePass = 1;
        m.AutoFlash = std::string(board) == "UV_PCIE" ? 1 : 0;
        m.FlashAlternation = 1;
        const auto start = Clock::now();
        auto job = MakeEngine({{}, {}, {}, {}});
        EXPECT_TRUE(Run(*job));
        EXPECT_LT(Clock::now() - start, 10s);
        EXPECT_EQ(machine::PrintAbortFlags[0], 0);
        EXPECT_EQ(LineCommands(), 4);
        EXPECT_EQ(frame.gate.MachineState(), st::kPrinting) << "the scraping request is undone";
    }
    const auto calls = frame.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RequestOperation 18"), calls.end());
}

} // namespace

namespace {

// Plays `passCount` scripted passes against `device` with the settings of `param`, given one small head:
// every move of the boards ends at once, and every pass's data is acknowledged as well when
// `acknowledgeData`. The job's result.
bool PlayOnRecordingDevice(PrintParam& param, testsupport::RecordingDevice& device, int passCount,
                           bool acknowledgeData) {
    testsupport::ProgramFolder folder;
    auto& m = param.MachineSettings;
    m.OutputBitWidth = 16;
    m.PrinterResolution = 300;
    m.HeadArrangement.HeadHoleNo = 64;
    m.HeadArrangement.GroupNo = 1;
    m.HeadArrangement.MergeBit = {-1};
    TaskRecord task;
    task.PassCount = passCount;
    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    frame.device = &device;
    frame.gate.SetMachineState(st::kPrinting);
    Packers packers;
    engine::EngineParts parts;
    parts.packers = &packers;
    PlayedEngine job(&frame, &view, &task, 0, 0, 0, param, parts);
    job.passes.resize(static_cast<std::size_t>(passCount));
    job.startWith = 1;
    machine::DataReceivedEvent.Reset();

    std::atomic<bool> done{false};
    std::thread boards([&] {
        while (!done) {
            if (acknowledgeData)
                machine::DataReceivedEvent.Set();
            machine::PassMotionDoneEvent.Set();
            std::this_thread::sleep_for(2ms);
        }
    });
    std::int32_t a = 0, b = 0;
    const bool result = job.Print(a, b);
    done = true;
    boards.join();
    return result;
}

// The travel-triggered commands, each against its own media travel: the automatic control once the
// travel passes the beam threshold, the front-beam signal once it passes the front-beam distance.
TEST(PassMonitor, TravelTriggeredCommandsEachAtTheirOwnThreshold) {
    PrintParam param;
    auto& m = param.MachineSettings;
    m.MmPerPulseY = 0.01;
    m.DataTimeoutBidi = 5000;
    m.IfAutoControl = 1;
    m.DisBetweenBeamAndMedia = 40;
    m.DisBeforePrint = 10; // 30 mm: past 3000 pulses
    m.RVFrontBeamIfUse = 1;
    m.RVFrontBeamDis = 15; // 1500 pulses
    testsupport::RecordingDevice device;
    EXPECT_TRUE(PlayOnRecordingDevice(param, device, 5, true));

    // Where each command went out among the passes' line commands (1000 pulses a pass).
    std::vector<std::string> order;
    for (const auto& c : device.Commands()) {
        if (c.code == testsupport::RecordingDevice::kLineCommands)
            order.push_back("pass " + std::to_string(c.p1));
        else if (c.code == 3059 || c.code == 353)
            order.push_back(std::to_string(c.code) + " " + std::to_string(c.p1));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"pass 0", "353 2", "pass 1", "pass 2", "3059 -1", "pass 3",
                                               "pass 4"}));
}

// Boards that acknowledge a pass's data before the line-command send has returned: that acknowledgement
// is the one the next pass waits for, and it must not be cleared once the send is over.
TEST(PassMonitor, AnAcknowledgementDuringTheLineCommandsIsKept) {
    class AnsweringDevice : public testsupport::RecordingDevice {
    public:
        int SendPassLineCommands(device::PassCommandRecord* record) override {
            const int sent = RecordingDevice::SendPassLineCommands(record);
            machine::DataReceivedEvent.Set();
            return sent;
        }
    };
    PrintParam param;
    param.MachineSettings.DataTimeoutBidi = 1500;
    AnsweringDevice device;
    EXPECT_TRUE(PlayOnRecordingDevice(param, device, 3, false));
    EXPECT_EQ(machine::PrintAbortFlags[machine::kAbortJob], 0);
    int lineCommands = 0;
    for (const auto& c : device.Commands())
        lineCommands += c.code == testsupport::RecordingDevice::kLineCommands;
    EXPECT_EQ(lineCommands, 3);
}

} // namespace
