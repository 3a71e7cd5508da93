#include "engine/pipeline.h"
#include "engine/print.h"
#include "headdata/feathermask.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "tasks/taskrecord.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/print_peer.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using engine::CPrint;
using Peer = engine::CPrintTestPeer;

// A packer set that only reports its row width.
class FakePackers : public engine::PackerProvider {
public:
    // With 512 holes this gives 1000 * 512 output words. The refusal test raises it until the pass
    // buffers cannot be allocated.
    std::int64_t rowWidth = 1000;
    int created = 0;
    bool refuse = false;
    engine::PackerKind kind{};
    // The request is recorded before the answer, so `kind` and `created` show what the job asked
    // for even when it is refused. Returning false makes `Print` refuse the job.
    bool CreatePackers(CPrint&, engine::PackerKind k, int count, double) override {
        kind = k;
        created = count;
        return !refuse;
    }
    std::int64_t GetRowWidthBits() override { return rowWidth; }
    void ReleasePackers() override {}
};

// Replaces the pass loops, so `Print` runs its real beginning and end around a result chosen by
// the test. The two Alt loops return false and leave `slotRun` alone, so a job that strayed into
// one would fail the checks for success and for the loop's name.
class ScriptedEngine : public CPrint {
public:
    using CPrint::CPrint;
    bool loopResult = true;
    std::string slotRun;
    // The 7 is a marker: finding it in the caller's variable shows that `Print` hands its own
    // arguments through to the loop.
    bool RunPasses(std::int32_t& a, std::int32_t&) override {
        slotRun = "RunPasses";
        a = 7;
        return loopResult;
    }
    bool RunPassesAlt(std::int32_t&, std::int32_t&) override { return false; }
    bool RunCoverPasses(std::int32_t&, std::int32_t&) override {
        slotRun = "RunCoverPasses";
        return loopResult;
    }
    bool RunCoverPassesAlt(std::int32_t&, std::int32_t&) override { return false; }
    int GetPassCount() override { return Passes(); }
};

// Owns everything the engine is given by pointer. The engines are locals of the test bodies, so
// they are gone before these members are destroyed.
struct EngineFixture : testsupport::ProgramFolderTest {
    PrintParam param;
    TaskRecord task;
    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    testsupport::RecordingDevice device;
    FakePackers packers;
    // Atomic because the sender increments it on its own thread while the test body reads it.
    std::atomic<int> sendersStarted{0};
    // Stretches the time between the end of the pass loop and the sender's done event, which is
    // the time the job spends in its final wait.
    int senderDelayMs = 0;
    // Runs on the sender once the pass loop has finished, before the sender's delay.
    std::function<void()> afterPassLoop;

    // Describes a plain job that prints without refusal: 4 passes, 4 colours, 1 grey bit, 16-bit
    // output. Tests change single values from here before they call `Make`.
    EngineFixture() {
        auto& m = param.MachineSettings;
        m.OutputBitWidth = 16;
        m.PrinterResolution = 360;
        m.HeadArrangement.HeadHoleNo = 512;
        m.HeadArrangement.GroupNo = 2;
        m.HeadArrangement.ColorNo = 4;
        m.HeadArrangement.MergeBit = {-1, -1};
        m.FeatherSetting.FeatherLinesList = {0, 32, 64, 96};
        m.FeatherSetting.FeatherMode = 0;
        m.PrintVer = 3;
        task.FilePath = R"(C:\jobs\poster.prn)";
        task.PassCount = 4;
        task.PrintXResolution = 720;
        task.PrintYResolution = 720;
        task.GreyBits = 1;
        task.ColorCount = 4;
        frame.device = &device;
        frame.gate.FillAllowedOperations(1, 0);
        // State 10 is the one in which a waiting job may go on, so a job meets a ready machine
        // unless the test changes it.
        frame.gate.SetMachineState(10, 198);
        // The flags outlive a test, so an abort or a finished loop left by an earlier one would
        // otherwise reach this job.
        machine::PrintAbortFlags[0] = 0;
        machine::PrintAbortFlags[1] = 0;
        machine::DataReceivedEvent.Reset();
    }

    // A pass sender as the job sees one: announces itself, waits for the pass loop to finish, ends.
    engine::EngineParts Parts() {
        engine::EngineParts parts;
        parts.packers = &packers;
        // The lambda captures the fixture, which therefore has to outlive the sender. The order
        // inside matters: the received event first, then the wait for the loop, then the hook and
        // the delay, and the done event last because it tells the job that the sender has ended.
        parts.passSender = [this](CPrint&) {
            ++sendersStarted;
            machine::DataReceivedEvent.Set();
            // There is no time limit here. The wait ends because the job sets this flag after its
            // loop, whether the loop returned true or false.
            while (machine::PrintAbortFlags[machine::kPassLoopFinished] == 0)
                std::this_thread::sleep_for(1ms);
            if (afterPassLoop)
                afterPassLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(senderDelayMs));
            engine::PassSenderDoneEvent.Set();
            return 0;
        };
        return parts;
    }

    // The job looks at the machine state every 5 ms while it waits to print again.
    std::unique_ptr<ScriptedEngine> Make(std::uint8_t patternJob = 0, std::int32_t startOffset = 0) {
        // The job takes its task and settings during construction, so a later change to `task`
        // does not reach it. Tests must finish their changes before this call.
        auto e = std::make_unique<ScriptedEngine>(&frame, &view, &task, 0, startOffset, patternJob, param,
                                                  Parts());
        engine::MonitorWaits waits;
        waits.statePoll = 5ms;
        e->SetMonitorWaits(waits);
        return e;
    }
    // Until the job's wait has looked at the machine state `looks` more times (it pumps messages after
    // each look); bounded.
    void AwaitLooks(int from, int looks) {
        // The limit turns a job that has stopped polling into a failed check instead of a test
        // that hangs.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (frame.pumps < from + looks && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        // A failed ASSERT returns from this helper only, so an operator thread calling it still
        // goes on to change the machine state and release the waiting job.
        ASSERT_GE(frame.pumps, from + looks);
    }
};

TEST_F(EngineFixture, ConstructionTakesTheJobFromTaskAndSettings) {
    task.InterpolationIndex = 1;
    task.FeatherFlag = 1;
    task.GreyBits = 0;
    task.FilePath = R"(C:\jobs\poster_rear.prn)";
    param.MachineSettings.FeatherSetting.FeatherMode = 1;
    // The negative start offset is deliberate: the job is expected to hold 0 instead of -50.
    auto e = Make(0, -50);
    // The task has 4 passes; with interpolation index 1 the job runs 4 * 2 = 8, and `YMultiple`
    // reports the 2.
    EXPECT_EQ(e->Passes(), 8);
    EXPECT_EQ(e->YMultiple(), 2);
    // A task with 0 grey bits still prints, counted as 1 bit per pixel.
    EXPECT_EQ(e->JobBitsPerPixel(), 1);
    EXPECT_EQ(e->StartOffset(), 0);
    EXPECT_TRUE(e->IsRearSide());
    EXPECT_TRUE(e->HasRandomMasks());
    // 512 holes in each of 2 groups make 1024 lines. The feather lines subtracted below are read
    // from the engine's own settings, so the check follows the list the job really uses.
    EXPECT_EQ(e->LinesPerPass(), 1024);
    EXPECT_EQ(e->FeatherlessLines(), 1024 - e->Feather().FeatherLinesList[1]);
    EXPECT_EQ(e->ImageLinesPerPass(), 2 * e->FeatherlessLines());
    EXPECT_EQ(e->Mask2Thickness(), 100);
    EXPECT_EQ(e->MaskRowBytes(), 240);
    EXPECT_EQ(e->GroupCopy(), 2);
    // One mask plane per pass in each set.
    EXPECT_EQ(e->MaskPlaneCount(), 8);
    // With 8 planes, index 7 is the last valid one and index 8 must give null rather than an
    // address past the set.
    EXPECT_NE(e->MaskPlaneB(7), nullptr);
    EXPECT_EQ(e->MaskPlaneA(8), nullptr);
}

TEST_F(EngineFixture, JobsOfManyPassesGetAMaskPlaneForEveryPass) {
    task.PassCount = 12;
    auto e = Make();
    EXPECT_EQ(e->MaskPlaneCount(), 12);
    // Reading the last byte of the last plane shows that plane 11 has its full size and starts out
    // zeroed, which the count alone would not.
    EXPECT_EQ(e->MaskPlaneA(11)[CPrint::kMaskPlaneSize - 1], 0);
}

// A job prints its own copy of its task, and names the view's record only to the view: the record may
// change or go while the job runs. A group loop print runs the sub-task of the loop's index.
TEST_F(EngineFixture, TheJobPrintsItsOwnCopyOfTheTaskOrOfTheGroupLoopsSubTask) {
    // `IsGroup` stays true in both rounds, so the ready flag alone decides whether the job takes
    // the group task or sub-task 1, which is `second`.
    TaskRecord first, second;
    second.FilePath = "second.prn";
    view.subTasks = {&first, &second};
    task.IsGroup = true;
    machine::GroupSubTaskIndex = 1;
    for (int loop : {0, 1}) {
        SCOPED_TRACE(loop);
        machine::GroupPrintReadyFlag = loop;
        auto e = Make();
        const TaskRecord& named = loop == 1 ? second : task;
        // `ListTask` must give the very address of the view's record, while `JobTask` must give a
        // different address with equal contents.
        EXPECT_EQ(e->ListTask(), &named);
        ASSERT_NE(e->JobTask(), nullptr);
        EXPECT_NE(e->JobTask(), &named);
        EXPECT_EQ(e->JobTask()->FilePath, named.FilePath);
    }
    // Left at 1, the flag would make the next job, and those of later tests, take a sub-task
    // instead of `task`.
    machine::GroupPrintReadyFlag = 0;
    auto e = Make();
    // Changed after construction: the job must still hold 4 passes and the old path.
    task.PassCount = 9;
    task.FilePath.clear();
    EXPECT_EQ(e->JobTask()->PassCount, 4);
    EXPECT_EQ(e->JobTask()->FilePath, R"(C:\jobs\poster.prn)");
}

TEST_F(EngineFixture, MaskRowWrapsWithinThePlanesAndArcGettersWithoutTables) {
    auto e = Make();
    // The planes have 3200 rows, so 3199 + 1 comes back to row 0.
    e->AdvanceMaskRow(3199);
    e->AdvanceMaskRow(1);
    EXPECT_EQ(e->MaskRowOffset(), 0);
    // A negative step never leaves a negative row.
    e->AdvanceMaskRow(-1);
    EXPECT_EQ(e->MaskRowOffset(), 3199);
    // From row 3199 the sum is -3202. The remainder by 3200 is -2 in C++, and adding 3200 gives
    // 3198, so a step of more than one whole turn backwards still lands inside the plane.
    e->AdvanceMaskRow(-6401);
    EXPECT_EQ(e->MaskRowOffset(), 3198);
    // Without arc tables the getters answer zero, so a caller can add the result without first
    // asking whether tables exist.
    EXPECT_EQ(e->GetArcYOffset(5), 0.0);
    EXPECT_EQ(e->GetArcBeamOffset(304), 0.0);
    EXPECT_EQ(e->GetArcAnglePulses(0), 0);
}

// A job the engine cannot print is refused before anything starts: the operator is told why (the
// system's message where it has one) and the print thread knows it was refused, not printed.
TEST_F(EngineFixture, AJobTheEngineCannotPrintIsRefusedWithItsReasonBeforeAnyThreadStarts) {
    struct Case {
        const char* what;
        std::function<void()> set;
        std::string message;
    };
    // The setters capture by reference and run inside the loop, after the defaults have been
    // restored, so each case differs from a printable job in one point.
    const Case cases[] = {
        {"output width 40", [&] { param.MachineSettings.OutputBitWidth = 40; }, "不支持当前打印方式"},
        {"more passes than a print mode has", [&] { task.PassCount = 200; }, "不支持当前打印方式"},
        {"colours the packers cannot take", [&] { packers.refuse = true; },
         "打印作业的颜色数不等于喷头的颜色数 ！"},
        {"pass buffers beyond memory", [&] { packers.rowWidth = std::int64_t{1} << 40; },
         "Not enough memory for this print job!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        param.MachineSettings.OutputBitWidth = 16;
        task.PassCount = 4;
        // Assigned in place, because `Parts` hands out the address of this member.
        packers = FakePackers{};
        c.set();
        // In place before the engine is built, so the count of one covers messages from the
        // constructor as well as from `Print`.
        testsupport::MessageBoxRecorder boxes;
        auto e = Make();
        std::int32_t a = 0, b = 0;
        EXPECT_FALSE(e->Print(a, b));
        EXPECT_TRUE(e->Refused());
        EXPECT_EQ(sendersStarted, 0);
        EXPECT_TRUE(device.Codes().empty());
        EXPECT_EQ(e->slotRun, "");
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
    }
}

TEST_F(EngineFixture, EndOfJobSendsTheJobEndOnBothPaths) {
    // Sets up one plain file, one directory and one link to a file outside the folder, so that
    // clearing too much, or following the link, would show.
    folder.Write("GRF/old.bmp", "x");
    std::filesystem::create_directories(folder / "GRF/keep");
    folder.Write("outside.txt", "keep");
    std::filesystem::create_symlink(folder / "outside.txt", folder / "GRF/link");

    // The loop's result only decides what `Print` returns. The job end, the finished flag and the
    // clear abort flag are the same for a failed loop.
    for (bool loopResult : {true, false}) {
        SCOPED_TRACE(loopResult);
        auto e = Make();
        e->loopResult = loopResult;
        std::int32_t a = 0, b = 0;
        EXPECT_EQ(e->Print(a, b), loopResult);
        EXPECT_EQ(a, 7);
        EXPECT_EQ(e->slotRun, "RunPasses");
        EXPECT_EQ(device.Codes().back(), 3018);
        EXPECT_EQ(machine::PrintAbortFlags[machine::kPassLoopFinished], 1);
        EXPECT_EQ(machine::PrintAbortFlags[machine::kAbortJob], 0);
        EXPECT_EQ(packers.created, 4);
        EXPECT_EQ(packers.kind, engine::PackerKind::Konica);
        // 1000 bits per row times 512 holes.
        EXPECT_EQ(e->OutputWords(), 1000 * 512);
    }
    // Compares the whole list, so each job sent its end code once and nothing else.
    EXPECT_EQ(device.Codes(), (std::vector<int>{3018, 3018}));
    EXPECT_EQ(sendersStarted, 2);
    // The debug folder lost its plain files only; the link and what it points at stay.
    EXPECT_FALSE(folder.Exists("GRF/old.bmp"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "GRF/keep"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "GRF/link"));
    EXPECT_EQ(folder.Read("outside.txt"), "keep");
}

TEST_F(EngineFixture, CoverPassesUnlessATestPrint) {
    param.MachineSettings.PassCoverNum = 2;
    auto e = Make();
    std::int32_t a = 0, b = 0;
    EXPECT_TRUE(e->Print(a, b));
    EXPECT_EQ(e->slotRun, "RunCoverPasses");
    // The new engine is built before the old one is released, so for a moment both exist on the
    // same frame, view and packers.
    e = Make();
    // Set after construction and still effective, because the choice between the two loops is made
    // when `Print` runs.
    e->SetTestPrint(1);
    EXPECT_TRUE(e->Print(a, b));
    EXPECT_EQ(e->slotRun, "RunPasses");
}

TEST_F(EngineFixture, ALostMachineDuringTheFinalWaitAbortsButStillEndsTheJob) {
    senderDelayMs = 700; // the end wait times out at least once
    // The hook runs before the delay, so the machine goes to state 0 while the job is still
    // waiting for its sender.
    afterPassLoop = [this] { frame.gate.SetMachineState(0, 192); };
    auto e = Make();
    std::int32_t a = 0, b = 0;
    // Still true, because the loop itself succeeded. The loss shows in the abort and go flags
    // instead, and the job end is sent all the same.
    EXPECT_TRUE(e->Print(a, b));
    EXPECT_EQ(machine::PrintAbortFlags[machine::kAbortJob], 1);
    EXPECT_EQ(machine::PrintGoFlag, machine::kPrintGoStop);
    EXPECT_EQ(device.Codes(), (std::vector<int>{3018}));
}

TEST_F(EngineFixture, OfflineDebugEndsWithoutWaitingForTheBoards) {
    param.SystemSettings.OfflineDebugMode = 1;
    auto e = Make();
    machine::DataReceivedEvent.Reset();
    std::int32_t a = 0, b = 0;
    EXPECT_TRUE(e->Print(a, b));
    EXPECT_EQ(device.Codes(), (std::vector<int>{3018}));
}

TEST_F(EngineFixture, ClearPassBuffersZeroesTheFillIndexOfBothCards) {
    // A width of 32 selects the 32-bit buffers, and two cards give each card its own pair of them.
    param.MachineSettings.OutputBitWidth = 32;
    param.MachineSettings.OutputCardNum = 2;
    auto e = Make();
    std::int32_t a = 0, b = 0;
    ASSERT_TRUE(e->Print(a, b));
    for (int i : {0, 1}) {
        std::ranges::fill(Peer::Out32(*e)[i], 0xFF);
        std::ranges::fill(Peer::Out32Card2(*e)[i], 0xFF);
    }
    std::ranges::fill(e->PassWorkBuffer(0), 0xFF);
    std::ranges::fill(e->PassWorkBuffer(1), 0xFF);
    // Only buffer 1 of each card's pair may be cleared now; buffer 0 must keep its 0xFF bytes. The
    // work buffers are per card rather than per fill index, so both of them are cleared.
    Peer::FillIndex(*e) = 1;
    e->ClearPassBuffers();
    auto allZero = [](std::span<const std::uint8_t> v) {
        return std::all_of(v.begin(), v.end(), [](std::uint8_t x) { return x == 0; });
    };
    EXPECT_TRUE(allZero(Peer::Out32(*e)[1]));
    EXPECT_TRUE(allZero(Peer::Out32Card2(*e)[1]));
    EXPECT_FALSE(allZero(Peer::Out32(*e)[0]));
    EXPECT_FALSE(allZero(Peer::Out32Card2(*e)[0]));
    EXPECT_TRUE(allZero(e->PassWorkBuffer(0)));
    EXPECT_TRUE(allZero(e->PassWorkBuffer(1)));
    EXPECT_EQ(e->GetCard2Buffer32(0), Peer::Out32Card2(*e)[0].data());
    // Any index is accepted here: 5 gives the second buffer, just as 1 would. The 64-bit getter
    // gives null because this job has 32-bit output.
    EXPECT_EQ(e->GetCard2Buffer32(5), Peer::Out32Card2(*e)[1].data());
    EXPECT_EQ(e->GetCard2Buffer64(0), nullptr);
    EXPECT_EQ(e->OutputBuffer(1), Peer::Out32(*e)[1].data());
    EXPECT_EQ(e->OutputBytes(), e->OutputWords() * 4);
}

// Tables that hold only the windows of the fused fill and pack are left to them by each pass; a colour
// packed in two steps makes them whole and cleared, and from then on each pass clears them.
TEST_F(EngineFixture, WindowTablesAreLeftToTheirWindowsUntilAColourNeedsThemWhole) {
    param.MachineSettings.OutputBitWidth = 32;
    param.MachineSettings.OutputCardNum = 2;
    auto e = Make();
    std::int32_t a = 0, b = 0;
    ASSERT_TRUE(e->Print(a, b));
    // No packers of the current generation here: whole tables.
    EXPECT_FALSE(e->PassTablesAreWindows());
    const std::size_t whole = e->PassWorkBuffer(0).size();
    // A whole table must be larger than the 64 bytes used for the windows below, or the size
    // checks could not tell the two apart.
    ASSERT_GT(whole, 64u);
    auto allZero = [](std::span<const std::uint8_t> v) {
        return std::all_of(v.begin(), v.end(), [](std::uint8_t x) { return x == 0; });
    };
    // As a fused job has them: the windows' memory, holding what the windows left.
    for (int card : {0, 1})
        Peer::Table(*e, card).assign(64, 0xFF);
    Peer::WindowTables(*e) = true;
    Peer::FillIndex(*e) = 0;
    std::ranges::fill(Peer::Out32(*e)[0], 0xFF);
    // Clears the output buffer being filled but must leave the tables' size and their 0xFF bytes
    // untouched.
    e->ClearPassBuffers();
    EXPECT_TRUE(allZero(Peer::Out32(*e)[0]));
    EXPECT_EQ(e->PassWorkBuffer(0).size(), 64u);
    // This span views the table's present storage, so it is used up before `WholePassTable`
    // resizes that table.
    const std::span<std::uint8_t> left = e->PassWorkBuffer(1);
    EXPECT_EQ(std::count(left.begin(), left.end(), 0xFF), 64);

    // Asked for card 1 only, yet the tables of both cards become whole and zeroed, since one flag
    // covers both.
    const std::span<std::uint8_t> second = e->WholePassTable(1);
    EXPECT_FALSE(e->PassTablesAreWindows());
    for (int card : {0, 1}) {
        EXPECT_EQ(e->PassWorkBuffer(card).size(), whole);
        EXPECT_TRUE(allZero(e->PassWorkBuffer(card)));
    }
    EXPECT_EQ(second.data(), e->PassWorkBuffer(1).data());
    EXPECT_EQ(e->WholePassTable(0).data(), e->PassWorkBuffer(0).data());
    // Dirtied again to show that `ClearPassBuffers` now does clear the tables, unlike in the
    // window state above.
    std::ranges::fill(e->PassWorkBuffer(0), 0xFF);
    e->ClearPassBuffers();
    EXPECT_TRUE(allZero(e->PassWorkBuffer(0)));
}

// The machine states a paused job may see while it waits to print again.
TEST_F(EngineFixture, APausedJobEndsWhenTheMachineIsLostOrTheJobStopped) {
    struct Case {
        const char* what;
        std::function<void()> after;
        bool goOn;
        std::uint8_t abortReason;
    };
    // Only a lost machine reports abort reason 1 here. A cancel and a job given up end the wait
    // with 0.
    const Case cases[] = {
        {"resumed", [&] { frame.gate.SetMachineState(10); }, true, 0},
        {"machine lost", [&] { frame.gate.SetMachineState(0); }, false, 1},
        {"cancelled", [&] { frame.gate.SetMachineState(13); }, false, 0},
        {"job given up", [&] { machine::PrintAbortFlags[0] = 1; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine::PrintAbortFlags[0] = 0;
        auto e = Make();
        frame.gate.SetMachineState(11);
        // Read before the operator thread starts, so the job's first look cannot be missed.
        const int pumps = frame.pumps;
        std::thread operatorSide([&] {
            AwaitLooks(pumps, 1);
            frame.gate.SetMachineState(12); // continue requested: paused until printing again
            // Two looks, because the first may have read the state just before it changed to 12.
            // Only the second is certain to have seen it.
            AwaitLooks(frame.pumps, 2);     // the job has seen it
            c.after();
        });
        std::uint8_t abortReason = 0;
        EXPECT_EQ(e->WaitForPrintResume(11, abortReason), c.goOn);
        operatorSide.join();
        EXPECT_EQ(abortReason, c.abortReason);
        EXPECT_EQ(machine::PrintGoFlag, c.goOn ? machine::kPrintGoOn : machine::kPrintGoStop);
    }
    machine::PrintAbortFlags[0] = 0;
    auto codes = device.Codes();
    // Totals over the four cases: 3001 goes out four times, and the print stop 3002 once, for the
    // cancel.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3001), 4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3002), 1);
}

// The boards' maintenance inside a print (cleaning, purging, scraping) ends in printing; a cancel, a
// lost machine or a job given up end the wait as well, within a poll, and a cancel stops the boards.
TEST_F(EngineFixture, AMaintenanceWaitInsideAPrintEndsAtACancelALostMachineOrAnAbort) {
    struct Case {
        const char* what;
        std::function<void()> after;
        std::uint8_t abortReason;
        int stops; // print stops sent (3002)
    };
    // Unlike the paused wait above, a job given up reports abort reason 1 here.
    const Case cases[] = {
        {"cancelled", [&] { frame.gate.SetMachineState(13); }, 0, 1},
        {"machine lost", [&] { frame.gate.SetMachineState(1); }, 1, 0},
        {"job given up", [&] { machine::PrintAbortFlags[0] = 1; }, 1, 0},
    };
    for (std::uint8_t maintenance :
         {std::uint8_t{16}, std::uint8_t{18}, std::uint8_t{19}, std::uint8_t{28}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in state " + std::to_string(maintenance));
            machine::PrintAbortFlags[0] = 0;
            frame.gate.SetMachineState(maintenance);
            auto e = Make();
            // The device keeps its codes across all the runs in this test, so only those added
            // after this point are counted.
            const auto before = device.Codes();
            std::atomic<bool> decided{false};
            const int pumps = frame.pumps;
            std::thread operatorSide([&] {
                AwaitLooks(pumps, 1); // inside the wait
                c.after();
                // were the wait to miss it, the boards' end of the maintenance frees it much later
                for (int i = 0; i < 300 && !decided; ++i)
                    std::this_thread::sleep_for(10ms);
                frame.gate.SetMachineState(10);
            });
            const auto start = std::chrono::steady_clock::now();
            std::uint8_t abortReason = 0;
            EXPECT_FALSE(e->WaitForPrintResume(maintenance, abortReason));
            // Set before the join; otherwise the operator thread would sleep out its full 3 s.
            decided = true;
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
            operatorSide.join();
            EXPECT_EQ(abortReason, c.abortReason);
            EXPECT_EQ(machine::PrintGoFlag, machine::kPrintGoStop);
            const auto codes = device.Codes();
            EXPECT_EQ(std::count(codes.begin() + static_cast<long>(before.size()), codes.end(), 3002),
                      c.stops);
        }
    }
    machine::PrintAbortFlags[0] = 0;
}

TEST_F(EngineFixture, ResumeDecisionsThatNeedNoWait) {
    auto e = Make();
    struct Case {
        std::uint8_t state;
        bool goOn;
        std::uint8_t abortReason;
        std::vector<int> sent;
    };
    // States 0 and 1 mean a lost machine, 13 is a cancel and sends the stop, and 10 and 2 let the
    // job go on. No second thread is needed because each is decided at once.
    const Case cases[] = {
        {0, false, 1, {}}, {1, false, 1, {}}, {13, false, 0, {3002}}, {10, true, 0, {}}, {2, true, 0, {}},
    };
    for (const Case& c : cases) {
        auto before = device.Codes().size();
        std::uint8_t abortReason = 0;
        // The state is printed as an int because a `uint8_t` would be streamed as a character.
        EXPECT_EQ(e->WaitForPrintResume(c.state, abortReason), c.goOn) << int(c.state);
        EXPECT_EQ(abortReason, c.abortReason) << int(c.state);
        auto codes = device.Codes();
        EXPECT_EQ(std::vector<int>(codes.begin() + before, codes.end()), c.sent) << int(c.state);
    }
    // A purge that fails on a stage shows its message and gives the job up.
    testsupport::MessageBoxRecorder boxes;
    frame.purgeResult = 0;
    frame.purgeCode = machine::kPurgeStageFailed;
    std::uint8_t abortReason = 0;
    // State 25 makes the wait purge the heads through the frame instead of polling, and the failed
    // purge becomes abort reason 1.
    EXPECT_FALSE(e->WaitForPrintResume(25, abortReason));
    EXPECT_EQ(abortReason, 1);
    EXPECT_EQ(frame.Calls().back(), "PurgeHeads 20 0");
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Purge error!  --- 0x6D");
}

TEST(FeatherMasks, FreeDestroysTheGeneratorAndEmptiesTheSet) {
    ASSERT_TRUE(CreateFeatherMaskBuilder(8, 16));
    engine::FeatherMaskSet set;
    set.ZoneRows = 8;
    set.BuiltKind = 1;
    // Points into the generator's memory, so once `Free` has destroyed the generator this pointer
    // must be null or it would dangle.
    set.MaskA = &GetFeatherMaskBuilder()->FirstMask(kFeatherK);
    set.HalfMaskA.assign(4, std::vector<std::uint8_t>(16));
    set.Free();
    EXPECT_EQ(GetFeatherMaskBuilder(), nullptr);
    EXPECT_EQ(set.MaskA, nullptr);
    EXPECT_TRUE(set.HalfMaskA.empty());
    EXPECT_EQ(set.ZoneRows, 0);
    EXPECT_EQ(set.BuiltKind, 0);
}

TEST(PassRecords, QueueKeepsCopiesInOrder) {
    // The queue is shared by the whole process and may hold records from earlier tests.
    engine::PassRecordQueue.Clear();
    device::PassCommandRecord r;
    for (int i = 0; i < 3; ++i) {
        r.PassIndex = i;
        engine::PassRecordQueue.Append(r);
    }
    // Changing the source after the appends must not reach the queue: entry 2 still holds 2.
    r.PassIndex = 99;
    EXPECT_EQ(engine::PassRecordQueue.Size(), 3u);
    EXPECT_EQ(engine::PassRecordQueue.At(2)->record.PassIndex, 2);
    EXPECT_FALSE(engine::PassRecordQueue.At(3));
    engine::PassRecordQueue.Clear();
    EXPECT_EQ(engine::PassRecordQueue.Size(), 0u);

    // These fields start at 1, not 0, so a record that is never filled in still carries a
    // direction and a dot size.
    device::PassCommandRecord fresh;
    EXPECT_EQ(fresh.ForwardStroke, 1);
    EXPECT_EQ(fresh.ZDirection, 1);
    EXPECT_EQ(fresh.DotBits, 1);
    EXPECT_EQ(fresh.TravelPulses, 0);
}

TEST_F(EngineFixture, WithoutAPluggedBuilderTheJobBuildsItsOwnPassMasks) {
    task.FeatherFlag = 1;
    task.PassCount = 2;
    for (int bits : {1, 2}) {
        task.GreyBits = bits;
        auto e = Make();
        ASSERT_TRUE(e->HasRandomMasks());
        std::int32_t a = 0, b = 0;
        ASSERT_TRUE(e->Print(a, b));
        EXPECT_EQ(e->MaskPasses(), 2);
        // 0xAA is 10101010 and 0x55 is 01010101. Together they give 0xFF, so in these bytes each
        // dot belongs to exactly one of the two passes, for 1 and 2 grey bits alike.
        EXPECT_EQ(e->MaskPlaneA(0)[0], 0xAA); // IsAutoMaskGen 0: the fixed pattern
        EXPECT_EQ(e->MaskPlaneA(1)[0], 0x55);
    }
}

} // namespace
