/*
 * Runs the three print procedures of PrintThreads on the test's own thread against recorded boards
 * and a scripted engine, and checks the commands, hook calls and machine state they leave. Hooks()
 * joins the parts: a procedure asks createEngine for an engine, whose pass loop notes its start
 * pass, while commands go to Boards as text lines and waits go through a hook that notes the time
 * given. The events and abort flags are shared by the whole process, so SetUp resets them. A test
 * changes settings after SetUp and before the run.
 */
#include "control/printthreads.h"

#include "engine/pipeline.h"
#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using control::PrintEngineRequest;
using control::PrintThreads;
namespace st = machine::state;

// The boards as the print threads see them: every command is recorded as one line, and the codes the
// test names answer at once by setting their event (a code the test removes never answers).
class Boards : public testsupport::RecordingDevice {
public:
    // Links a command code to the event its reply sets. A test erases a code to play a lost reply,
    // and the wait for it then runs out.
    std::map<int, machine::ReplyEvent*> answers{{3018, &machine::PrintFinishedEvent},
                                                {3012, &machine::MotionDoneEvent},
                                                {3515, &machine::CommandReplyEvent},
                                                {353, &machine::CommandReplyEvent}};
    // Runs after the command is recorded and before its answer is set, so a test can change the
    // machine state at exactly that command.
    std::function<void(int code)> onSend;

    // Builds the line from the code and the parameters that are not -1, so code 3012 with 50000
    // and three times -1 becomes "3012 50000". The last parameter is left out of the line.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int) override {
        std::string line = std::to_string(code);
        for (int p : {p1, p2, p3, p4})
            if (p != -1)
                line += " " + std::to_string(p);
        Record(line);
        if (onSend)
            onSend(code);
        // The event is set before the caller starts to wait. It stays set until a wait takes it,
        // so the answer is not lost.
        if (auto it = answers.find(code); it != answers.end())
            it->second->Set();
        return 16;
    }
    void ConfigureHeadInterface(int bits) override { Record("head " + std::to_string(bits)); }
    void SetReverseBit(int flag) override { Record("reverse " + std::to_string(flag)); }
    void ResetDevicePipe() override { Record("pipe"); }
    std::vector<std::string> Lines() {
        // Hands out a copy made under the lock, so the caller can go through it while commands are
        // still being added.
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    // The lines after the engine's own print end (the first 3018).
    std::vector<std::string> EndLines() {
        // Separates the end of the job from the print itself: "3515", "3018", "3012 0", "3018"
        // gives "3012 0", "3018". The result is empty both when nothing follows the first 3018 and
        // when there is none.
        auto lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == "3018")
                return {lines.begin() + static_cast<long>(i) + 1, lines.end()};
        return {};
    }

private:
    void Record(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Lets the engine start without real packers. With refuse set it fails their creation, which is
// how a test gets a job that the engine turns down.
class NoPackers : public engine::PackerProvider {
public:
    bool refuse = false; // the heads' colours cannot be packed
    bool CreatePackers(engine::CPrint&, engine::PackerKind, int, double) override { return !refuse; }
    std::int64_t GetRowWidthBits() override { return 1000; }
    void ReleasePackers() override {}
};

// An engine whose pass loop only notes where it started and, when told, gives the job up.
class ScriptedEngine : public engine::CPrint {
public:
    using CPrint::CPrint;
    // Gets the start pass by reference, so a test can read where the job begins and also move it
    // on to where the job got to.
    std::function<void(std::int32_t& startPass)> passes;
    // Reports failure once the job's abort flag is set, so a script gives the job up by setting
    // that flag.
    bool RunPasses(std::int32_t& a, std::int32_t&) override {
        if (passes)
            passes(a);
        return machine::PrintAbortFlags[machine::kAbortJob] == 0;
    }
    // The variants all lead to RunPasses, so a run is noted once whichever loop the engine
    // chooses.
    bool RunPassesAlt(std::int32_t& a, std::int32_t& b) override { return RunPasses(a, b); }
    bool RunCoverPasses(std::int32_t& a, std::int32_t& b) override { return RunPasses(a, b); }
    bool RunCoverPassesAlt(std::int32_t& a, std::int32_t& b) override { return RunPasses(a, b); }
    int GetPassCount() override { return 1; }
};

// The members are the state that Hooks() refers to by reference. They must outlive the run, which
// holds because the procedures are called directly and return before the test ends.
class PrintThreadTest : public testsupport::ProgramFolderTest {
protected:
    // Fills whatever PrintParam the member points to and does not create one. A test that wants
    // fresh settings replaces param first, then calls this, then makes its changes.
    void SetUp() override {
        auto& m = param->MachineSettings;
        m.OutputBitWidth = 16;
        m.PrinterResolution = 360;
        m.HeadArrangement.HeadHoleNo = 512;
        m.HeadArrangement.GroupNo = 1;
        m.HeadArrangement.ColorNo = 4;
        m.HeadArrangement.MergeBit = {-1, -1};
        m.FeatherSetting.FeatherLinesList = {0, 32, 64, 96};
        m.PrintVer = 3;
        m.OutputInterface = "UV_PCIE_V3";
        m.UVLampCtrl = 1;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        // Two copies give the "copies 2" call and the text "2(1)" that the task print expects.
        task.VerticalCopies = 2;
        task.GreyBits = 1;
        task.ColorCount = 4;
        task.PrintXResolution = 720;
        task.PrintYResolution = 720;
        frame.device = &boards;
        frame.gate.FillAllowedOperations(1, 0);
        // The procedures expect a machine that is already printing; the tests that run several
        // jobs set this state again themselves.
        frame.gate.SetMachineState(st::kPrinting, 198);
        view.printingTask = &task;
        // The travel that the boards report for the carriage, and so the target of the move to the
        // far end, "3012 50000".
        reply.AxisValue[0] = 50000;
        // These flags are global. An abort left from another test would make the scripted pass
        // loop fail at once.
        machine::PrintAbortFlags[0] = 0;
        machine::PrintAbortFlags[1] = 0;
        machine::RipStopFlag = 0;
        // An event still set from an earlier run would answer the next wait before its command was
        // sent.
        for (auto* event :
             {&machine::PrintFinishedEvent, &machine::MotionDoneEvent, &machine::CommandReplyEvent})
            event->Reset();
    }

    control::PrintThreadHooks Hooks() {
        control::PrintThreadHooks hooks;
        hooks.gate = &frame.gate;
        hooks.taskView = &view;
        hooks.device = [this] { return &boards; };
        hooks.createEngine = [this](const PrintEngineRequest& request, const PrintParam& p) {
            requests.push_back(request);
            engine::EngineParts parts;
            parts.packers = &packers;
            // Plays the sender beside the pass loop: it signals that data arrived, stays until the
            // loop is marked finished, and then reports its own end. It polls the flag with short
            // sleeps and so depends on the engine setting it.
            parts.passSender = [](engine::CPrint&) {
                machine::DataReceivedEvent.Set();
                while (machine::PrintAbortFlags[machine::kPassLoopFinished] == 0)
                    std::this_thread::sleep_for(1ms);
                engine::PassSenderDoneEvent.Set();
                return 0;
            };
            auto e = std::make_unique<ScriptedEngine>(request.frame, request.taskView, request.task,
                                                      request.multiCopy, request.xStart, 0, p, parts);
            e->passes = [this](std::int32_t& startPass) {
                // Notes the start before it is changed below, so startPasses holds what the
                // procedure asked for.
                startPasses.push_back(startPass);
                startPass += 100; // where the job got to
                // Set inside the pass loop, so the abort comes in the middle of the job and
                // RunPasses returns false right after.
                if (abortJob)
                    machine::PrintAbortFlags[machine::kAbortJob] = 1;
            };
            return e;
        };
        hooks.setTaskCopies = [this](TaskRecord*, int copies) { Call("copies " + std::to_string(copies)); };
        hooks.clearPrintingTask = [this] { Call("clear"); };
        hooks.reset = [this] {
            Call("reset");
            return 0;
        };
        // The abort flag passed in must still be 0 when the purge begins. A failed purge gives
        // both false and a code other than 0.
        hooks.purgeHeads = [this](const std::atomic<std::uint8_t>* abort, int& code) {
            Call("purge");
            EXPECT_EQ(abort->load(), 0);
            code = purgeOk ? 0 : 1050;
            return purgeOk;
        };
        hooks.applyUvLampLevels = [this] { Call("apply"); };
        hooks.dimUvLamps = [this] { Call("dim"); };
        hooks.setRipStreamJob = [this](std::shared_ptr<engine::CPrint> job) { Call(job ? "job" : "no job"); };
        hooks.setRipStreamActive = [this](bool active) { Call(active ? "stream on" : "stream off"); };
        // Records the pause without sleeping, which keeps the tests fast and makes the pauses part
        // of the expected order.
        hooks.sleep = [this](int ms) { Call("sleep " + std::to_string(ms)); };
        hooks.replies = [this] { return reply; };
        // A short limit for the end reports; the test of the lost report finds the same 400 ms in
        // the log and, for two waits, 800 ms in the sum.
        hooks.endReportLimitMs = 400;
        // The boards here answer at the send or never: a wait looks for the answer a few milliseconds
        // and records the time it was given (the end waits count the time of their slices).
        hooks.wait = [this](platform::AutoResetEvent& event, int ms) {
            {
                // The lock covers the note alone and is released before the wait, so other threads
                // can still record calls meanwhile.
                std::lock_guard lock(mutex_);
                waitsGiven.emplace_back(&event, ms);
            }
            // Waits 5 ms at most, whatever time was given. A test of a lost reply must therefore
            // look at the time given, not at the time passed.
            return event.Wait(std::min(ms, 5));
        };
        return hooks;
    }
    // The time the waits on `event` were given in all.
    int WaitedFor(const platform::AutoResetEvent& event) {
        // Adds up the given times for this one event, so a limit that was waited out in slices
        // counts as a whole.
        std::lock_guard lock(mutex_);
        int ms = 0;
        for (const auto& [waited, given] : waitsGiven)
            if (waited == &event)
                ms += given;
        return ms;
    }
    std::unique_ptr<control::PrintStartRecord> Record() {
        auto record = std::make_unique<control::PrintStartRecord>();
        record->XStartPosition = 1000;
        record->MainFrame = &frame;
        return record;
    }
    // Runs the procedure to its end on the calling thread, so the results can be checked as soon
    // as it returns.
    int RunPrint() { return PrintThreads(Hooks()).PrintProc(Record(), param); }
    void Call(std::string call) {
        std::lock_guard lock(mutex_);
        calls.push_back(std::move(call));
    }
    bool Called(const std::string& call) {
        std::lock_guard lock(mutex_);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    std::string CommandLog() {
        // Log lines may still be waiting to be written, so they are flushed before the file is
        // read.
        EXPECT_TRUE(params::FlushLog());
        return folder.LogText();
    }

    std::shared_ptr<PrintParam> param = std::make_shared<PrintParam>();
    TaskRecord task;
    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    Boards boards;
    NoPackers packers;
    device::BoardReplyState reply{};
    std::vector<PrintEngineRequest> requests;
    std::vector<std::int32_t> startPasses;
    bool abortJob = false;
    bool purgeOk = true;
    // Guards calls and waitsGiven; the recorded board lines have a lock of their own.
    std::mutex mutex_;
    std::vector<std::string> calls;
    std::vector<std::pair<const platform::AutoResetEvent*, int>> waitsGiven;
};

// The plain course of a task print, which the later tests vary: prepare the heads, ask for the
// travel, run the engine, move the carriage away, end the print and reset the pipe.
TEST_F(PrintThreadTest, ATaskPrintPreparesRunsAndEndsReady) {
    task.MirrorIndex = 1;
    EXPECT_EQ(RunPrint(), 0);
    // The first 3018 is the engine's own end of print and the second one closes the job after the
    // move. Mirroring shows as "reverse 1"; the unmirrored tests get "reverse 0".
    EXPECT_EQ(boards.Lines(), (std::vector<std::string>{"head 1", "reverse 1", "3515", "3018", "3012 50000",
                                                        "3018", "pipe"}));
    EXPECT_EQ(frame.gate.MachineState(), st::kReady);
    EXPECT_EQ(frame.gate.GetShownStateText(), 193);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"sleep 100", "sleep 50", "apply", "copies 2", "dim", "clear"}));
    EXPECT_EQ(view.Calls().front(), "SetTaskCopiesText 2(1)");
    // A task print uses one engine for both copies, whereas a stream gets a new engine for every
    // copy.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, PrintEngineRequest::Kind::TaskFile);
    EXPECT_EQ(requests[0].multiCopy, 1);
    EXPECT_EQ(requests[0].xStart, 1000);
    EXPECT_EQ(requests[0].continuousGroup, 0);
}

// Compares the commands after the engine's end for each setting. The move comes first, then the
// print end and the pipe, and flashing, moisturising or the RV bars come last.
TEST_F(PrintThreadTest, EndOfJobMovesFlashAndMoisturisingByTheSettings) {
    struct Case {
        const char* name;
        std::function<void(MachineSettingsRecord&)> set;
        std::vector<std::string> end; // after the engine's print end
        std::uint8_t state;
    };
    const Case cases[] = {
        {"SG1024 with flashing goes to 0 and flashes",
         [](auto& m) {
             // Flashing happens at position 0. In "3048 20 70" the 20 is the frequency as set,
             // while the intensity of 3 is sent as 70. The machine ends in the flashing state and
             // not in ready.
             m.CurrentPrinter.HeadManufacturer = "SG1024-2C";
             m.AutoFlash = 1;
             m.FlashFrequency = 20;
             m.FlashIntensity = 3;
         },
         {"3012 0", "3018", "pipe", "3048 20 70", "3008"},
         st::kFlashing},
        {"SG1024 with moisturising goes to the far end",
         [](auto& m) {
             m.CurrentPrinter.HeadManufacturer = "SG1024-2C";
             m.AutoMoisturize = 1;
         },
         {"3012 50000", "3018", "pipe", "3710"},
         st::kMoisturising},
        {"stay position 2", [](auto& m) { m.StayPosition = 2; }, {"3012 0", "3018", "pipe"}, st::kReady},
        {"stay position 3 moves nothing", [](auto& m) { m.StayPosition = 3; }, {"3018", "pipe"}, st::kReady},
        {"no lamp control: back to the start",
         [](auto& m) {
             // The target is the start position of 1000 pulses plus (10 + 5 - 3) mm: 12 mm at 0.01
             // mm per pulse are 1200 pulses, so 2200.
             m.UVLampCtrl = 0;
             m.HeadToSensorDist = 10;
             m.MaxAccDist = 5;
             m.SensorToUvDist = 3;
         },
         {"3012 2200", "3018", "pipe"},
         st::kReady},
        {"older USB boards",
         [](auto& m) {
             // With this interface and automatic control, 3049 and 3058 take the place of the 3012
             // move.
             m.OutputInterface = "UV_USB";
             m.IfAutoControl = 1;
         },
         {"3049", "3058", "3018", "pipe"},
         st::kReady},
        {"RV bars",
         [](auto& m) {
             // The two settings give one 353 command each, sent after the pipe reset: "353 1 1"
             // for the position bar and "353 2 1" for the front bar.
             m.CurrentPrinter.PrinterSeries = "RV";
             m.RVIfUsePositionBar = 1;
             m.RVAutoFrontBarAfterPrint = 1;
         },
         {"3012 50000", "3018", "pipe", "353 1 1", "353 2 1"},
         st::kReady},
    };
    for (const Case& c : cases) {
        // New settings have to be in place before SetUp fills them. Without this a head maker or a
        // flash setting of one case would still hold in the next.
        param = std::make_shared<PrintParam>();
        boards.Clear();
        SetUp();
        c.set(param->MachineSettings);
        EXPECT_EQ(RunPrint(), 0) << c.name;
        // Every wait was answered: none ran out into its log line (a time bound would not hold on a
        // loaded machine).
        const std::string log = CommandLog();
        EXPECT_EQ(log.find("did not come within"), std::string::npos) << c.name;
        EXPECT_EQ(log.find("QUERY X DIS ERROR!"), std::string::npos) << c.name;
        EXPECT_EQ(boards.EndLines(), c.end) << c.name;
        EXPECT_EQ(frame.gate.MachineState(), c.state) << c.name;
    }
    // Moisturising is a passing state: the gate remembers that the machine goes back to ready
    // after it.
    EXPECT_EQ(frame.gate.MoistureReturnState(), st::kReady);
}

// Either way the procedure returns 0 and resets the machine, and neither the lamp dimming nor a
// move follows. The copies are set before the engine runs, so that call still appears.
TEST_F(PrintThreadTest, AnAbortedOrCancelledJobEndsWithAResetAndNoEndSequence) {
    // the engine's abort byte; a cancel the engine ended quietly
    for (bool abortByte : {true, false}) {
        SCOPED_TRACE(abortByte);
        calls.clear();
        boards.Clear();
        abortJob = abortByte;
        // The first round starts in the printing state and is aborted by the flag; the second
        // starts with the cancel already requested and sets no flag.
        frame.gate.SetMachineState(abortByte ? st::kPrinting : st::kCancelRequested, 198);
        EXPECT_EQ(RunPrint(), 0);
        EXPECT_EQ(boards.EndLines(), (std::vector<std::string>{}));
        EXPECT_EQ(calls, (std::vector<std::string>{"sleep 100", "sleep 50", "apply", "copies 2", "sleep 500",
                                                   "reset", "sleep 100", "clear"}));
    }
}

// A job the engine refuses never reached the boards: the operator reads why, the machine is ready
// again, and none of the end of a job follows (no moves, no print end, no reset, no flashing).
TEST_F(PrintThreadTest, ARefusedJobSaysWhyAndSkipsTheEndOfTheJob) {
    packers.refuse = true;
    // Flashing is switched on so that its absence after the refusal means something.
    param->MachineSettings.AutoFlash = 1;
    struct Case {
        const char* thread;
        std::function<int()> run;
    };
    // The same refusal goes through all three procedures, as each of them has to recognise it.
    const Case cases[] = {
        {"task", [&] { return RunPrint(); }},
        {"continuous group", [&] { return PrintThreads(Hooks()).ContinuousPrintProc(Record(), param); }},
        {"stream", [&] { return PrintThreads(Hooks()).RipStreamPrintProc(Record(), param); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        // A new recorder for each case, so that exactly one box per refusal can be required.
        testsupport::MessageBoxRecorder boxes;
        calls.clear();
        boards.Clear();
        // The case before left the machine ready, so the printing state is set again.
        frame.gate.SetMachineState(st::kPrinting, 198);
        EXPECT_EQ(c.run(), 0);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "打印作业的颜色数不等于喷头的颜色数 ！");
        // Only the preparation may have reached the boards: the head setup, the reverse bit and
        // the travel query. A 3018 or 3012 here would mean that the end of the job ran.
        for (const auto& line : boards.Lines())
            EXPECT_TRUE(line == "3515" || line.starts_with("head") || line.starts_with("reverse")) << line;
        EXPECT_EQ(frame.gate.MachineState(), st::kReady);
        EXPECT_FALSE(Called("reset"));
        EXPECT_FALSE(Called("dim"));
        EXPECT_TRUE(Called("clear"));
    }
}

// A leftover reply must not count as the answer to the query sent after it, or the carriage would
// be moved by a travel that was not reported.
TEST_F(PrintThreadTest, AStaleReplyDoesNotAnswerTheTravelQuery) {
    boards.answers.erase(3515);
    machine::CommandReplyEvent.Set(); // left over from an earlier command
    reply.AxisValue[0] = 0;           // no travel ever reported: no carriage move
    EXPECT_EQ(RunPrint(), 0);
    // The query is given its full time once. The wait hook cuts the real wait short, so the test
    // does not take that long.
    EXPECT_EQ(WaitedFor(machine::CommandReplyEvent), control::PrintThreads::kTravelQueryMs);
    // With a travel of 0 there is no target for the carriage, so the 3012 line is missing, but the
    // print end and the pipe reset still follow.
    EXPECT_EQ(boards.EndLines(), (std::vector<std::string>{"3018", "pipe"}));
    // The log line shows that the wait failed. Had the leftover signal been taken as the answer,
    // it would be missing.
    EXPECT_NE(CommandLog().find("QUERY X DIS ERROR!"), std::string::npos);
}

TEST_F(PrintThreadTest, ALostEndReportEndsTheJobAfterTheLimit) {
    boards.answers.erase(3018);
    EXPECT_EQ(RunPrint(), 0);
    // Two waits of 400 ms, the engine's end-of-print report and the job's print-end report. Each
    // writes its own log line, and the job still ends ready.
    EXPECT_EQ(WaitedFor(machine::PrintFinishedEvent), 800); // both print-end waits ran out
    EXPECT_EQ(frame.gate.MachineState(), st::kReady);
    const std::string log = CommandLog();
    EXPECT_NE(log.find("the end-of-print report did not come within 400 ms"), std::string::npos);
    EXPECT_NE(log.find("the print-end report did not come within 400 ms"), std::string::npos);
}

TEST_F(PrintThreadTest, ALostMachineEndsTheThreadAtOnce) {
    boards.answers.erase(3012);
    // The connection goes while the carriage move is under way and its answer does not come. The
    // wait has to notice the state, not just the event.
    boards.onSend = [this](int code) {
        if (code == 3012)
            frame.gate.SetMachineState(st::kDisconnected, 192);
    };
    EXPECT_EQ(RunPrint(), 1);
    // The move is the last command: no print end and no pipe reset go to boards that are gone. The
    // printing task is still cleared, and the disconnected state is not overwritten with ready.
    EXPECT_EQ(boards.EndLines(), (std::vector<std::string>{"3012 50000"}));
    EXPECT_EQ(frame.gate.MachineState(), st::kDisconnected);
    EXPECT_TRUE(Called("clear"));
    EXPECT_FALSE(Called("dim"));
}

// The procedure returns 1 and leaves the machine in the printing state. That is also why the
// second run can follow without setting the state again.
TEST_F(PrintThreadTest, AFailedPurgeAfterThePrintEndsEarly) {
    param->MachineSettings.TarsCleaningAfterPrinting = 1;
    purgeOk = false;
    EXPECT_EQ(RunPrint(), 1);
    EXPECT_TRUE(Called("purge"));
    EXPECT_EQ(frame.gate.MachineState(), st::kPrinting);
    purgeOk = true;
    EXPECT_EQ(RunPrint(), 0);
    EXPECT_EQ(frame.gate.MachineState(), st::kReady);
}

// A resumed task starts at ResumeStart, or at the first cut line if it is cut: 40 becomes 12 for
// the cut 12 to 90. A cut whose first line lies after its last, 90 to 12, starts at 0.
TEST_F(PrintThreadTest, StartPassOfResumedAndCutTasks) {
    struct Case {
        bool resume, cut;
        std::int32_t first, last, expected;
    };
    task.ResumeStart = 40;
    for (const Case& c : {Case{false, false, 0, 0, 0},
                          {true, false, 0, 0, 40},
                          {true, true, 12, 90, 12},
                          {true, true, 90, 12, 0},
                          {false, true, 0, 90, 0}}) {
        // Set anew for every case, so nothing a run does to the request reaches the next one.
        task.ResumeRequested = c.resume;
        task.CutEnabled = c.cut;
        task.CutFirstLine = c.first;
        task.CutLastLine = c.last;
        startPasses.clear();
        RunPrint();
        ASSERT_EQ(startPasses.size(), 1u);
        EXPECT_EQ(startPasses[0], c.expected) << c.resume << c.cut << c.first << "/" << c.last;
    }
}

// A group does not take up ResumeStart: the start is 0 although 40 was asked for, and the request
// is cleared. Neither bar setting is switched on here, yet the front bar command "353 2 1" is
// sent.
TEST_F(PrintThreadTest, AContinuousGroupPrintUsesTheCutRuleAndAlwaysTheFrontBar) {
    task.ResumeRequested = true;
    task.ResumeStart = 40;
    param->MachineSettings.CurrentPrinter.PrinterSeries = "RV";
    EXPECT_EQ(PrintThreads(Hooks()).ContinuousPrintProc(Record(), param), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].continuousGroup, 1);
    EXPECT_EQ(requests[0].multiCopy, 0);
    EXPECT_EQ(startPasses, (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(task.ResumeRequested);
    EXPECT_EQ(boards.EndLines(), (std::vector<std::string>{"3012 50000", "3018", "pipe", "353 2 1"}));
    EXPECT_FALSE(Called("sleep 100")) << "no working-set pause";
}

// A stream prints its copies one after another with an engine for each, and ends the job once
// after the last.
TEST_F(PrintThreadTest, AStreamPrintsItsCopiesInTurnAndEndsOnce) {
    task.VerticalCopies = 3;
    task.ResumeRequested = true;
    param->MachineSettings.PrintVer = 3; // odd: the lamp moves
    EXPECT_EQ(PrintThreads(Hooks()).RipStreamPrintProc(Record(), param), 0);
    EXPECT_EQ(requests.size(), 3u);
    for (const auto& r : requests)
        EXPECT_EQ(r.kind, PrintEngineRequest::Kind::RipStream);
    // The resume request is not followed, so each copy starts at 0. The script adds 100 to the
    // pass, and that place is what ResumeStart holds afterwards.
    EXPECT_EQ(startPasses, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(task.ResumeStart, 100);
    EXPECT_FALSE(task.ResumeRequested);
    // Heads and reverse bit are set once. Each of the three copies has its own travel query and
    // engine end, and the closing move, print end and pipe reset come once.
    EXPECT_EQ(boards.Lines(), (std::vector<std::string>{"head 1", "reverse 0", "3515", "3018", "3515", "3018",
                                                        "3515", "3018", "3012 50000", "3018", "pipe"}));
    // The job is published before a copy runs and withdrawn after it, so no engine stays
    // registered between copies. The stream is switched off before the printing task is cleared.
    EXPECT_EQ(calls, (std::vector<std::string>{"sleep 50", "job", "no job", "job", "no job", "job", "no job",
                                               "copies 3", "stream off", "clear"}));
    std::vector<std::string> copies;
    for (const auto& call : view.Calls())
        if (call.starts_with("SetTaskCopiesText"))
            copies.push_back(call);
    EXPECT_EQ(copies, (std::vector<std::string>{"SetTaskCopiesText 3(1)", "SetTaskCopiesText 3(2)",
                                                "SetTaskCopiesText 3(3)"}));
}

// Without boards to ask there is no travel query and no carriage move, so 3515 and 3012 are
// missing, and the machine ends disconnected instead of ready.
TEST_F(PrintThreadTest, OfflineDebugModeRunsTheEngineOnlyAndEndsOffline) {
    param->SystemSettings.OfflineDebugMode = 1;
    task.ResumeRequested = true;
    task.ResumeStart = 7;
    EXPECT_EQ(RunPrint(), 0);
    EXPECT_EQ(startPasses, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(boards.Lines(), (std::vector<std::string>{"head 1", "reverse 0", "3018", "pipe"}));
    EXPECT_EQ(frame.gate.MachineState(), st::kDisconnected);
    EXPECT_EQ(frame.gate.GetShownStateText(), 192);
    EXPECT_FALSE(Called("apply"));

    // a stream: one engine a copy, each resuming as asked, no board queries
    requests.clear();
    startPasses.clear();
    boards.Clear();
    // Requested again for the stream, whose first copy starts at 7. The second starts at 0, so one
    // request serves one copy. A stream outside this mode starts at 0 even when a resume is asked
    // for.
    task.ResumeRequested = true;
    EXPECT_EQ(PrintThreads(Hooks()).RipStreamPrintProc(Record(), param), 0);
    EXPECT_EQ(startPasses, (std::vector<std::int32_t>{7, 0}));
    EXPECT_EQ(boards.Lines(), (std::vector<std::string>{"head 1", "reverse 0", "3018", "3018"}));
    EXPECT_TRUE(Called("stream off"));
    EXPECT_EQ(frame.gate.MachineState(), st::kDisconnected);
}

// With no task there is nothing to build an engine from. The procedure still returns 0 and clears
// the printing task, and the machine does not stay in the printing state.
TEST_F(PrintThreadTest, WithoutAPrintingTaskTheMachineGoesBackToReady) {
    view.printingTask = nullptr;
    EXPECT_EQ(RunPrint(), 0);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(frame.gate.MachineState(), st::kReady);
    EXPECT_TRUE(Called("clear"));
}

} // namespace
