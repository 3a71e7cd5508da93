/*
 * Runs lamination jobs, in which several layers with their own settings print one after another,
 * against a simulated printer. The fixture hands the job a set of hooks in place of the machine:
 * the print hook notes the settings in force and sets the state to printing, and RunMachine on the
 * test thread ends the print so that the worker can take the next layer. The worker and the test
 * therefore share the state, the finish time and the list of prints, through atomics or under a
 * mutex. Further tests cover the scheme file, the layer table, and how stops, cancels and refusals
 * leave the operator's settings.
 */
#include "control/laminationjob.h"

#include "machine/flags.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tasks/taskrecord.h"
#include "tests/support/layerprinter.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using control::LaminationJob;
using control::OneLayerConfig;
using testsupport::MessageBoxRecorder;
namespace state = machine::state;

// Sets the fields by position, in the order of the table columns: v[i] is column i + 1, so v[5] is
// UVlight in column 6 and v[11] is FeatherLineNum in column 12. The pointer list must stay in that
// order and keep as many entries as the array, or layers are filled wrongly without a compile
// error.
OneLayerConfig Layer(std::array<std::int32_t, 12> v) {
    OneLayerConfig l;
    std::int32_t* fields[] = {&l.UseColor,      &l.UseWhite1,  &l.UseWhite2,       &l.UseWhite3,
                              &l.UseWhite4,     &l.UVlight,    &l.PrintResolution, &l.WetherSingleWay,
                              &l.WetherNegtive, &l.PrintSpeed, &l.WetherFeather,   &l.FeatherLineNum};
    for (std::size_t i = 0; i < v.size(); ++i)
        *fields[i] = v[i];
    return l;
}

// The steady clock does not jump when the system time is changed, and a plain integer lets the
// finish time live in an atomic.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the settings and the task held when a layer's print started.
struct PrintSeen {
    int printType, speed, direction, yDir, featherMode, featherLines;
    std::vector<std::int32_t> printed;
};

class LaminationJobTest : public testsupport::ProgramFolderTest {
protected:
    // Task values 1, 2, 0 are the operator's choice that the tests expect back after a job. The
    // machine flags are globals, so they are reset here or an earlier test would leak into this
    // one.
    void SetUp() override {
        testsupport::FillLayerPrinter(param);
        task.PrintTypeIndex = 1;
        task.SpeedIndex = 2;
        task.DirectionIndex = 0;
        job = std::make_unique<LaminationJob>(&param, folder / "LamilationLayers.ini");
        job->SelectedTask = &task;
        machine::LaminationRunningFlag = 0;
        machine::LayerPrintStartedFlag = 0;
        reply.LampStatus = {1, 60, 70}; // shutter half open
    }
    // The job goes first, by hand: members are destroyed in reverse order, so device, state and
    // mutex, which its hooks use, would otherwise be gone before it.
    void TearDown() override {
        job.reset();
        machine::LaminationRunningFlag = 0;
    }

    // A machine that prints for a few milliseconds after each Print and then stands ready (or idle
    // flashing with AutoFlash) until Return.
    control::LaminationHooks Hooks() {
        control::LaminationHooks hooks;
        hooks.device = [this] { return &device; };
        hooks.machineState = [this] { return state.load(); };
        // The requested time is ignored; 1 ms keeps the worker's polling quick while still giving
        // the test thread room to run.
        hooks.sleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        // The answer comes from lampAnswers alone and the event is not touched, so setting it to
        // false plays a lamp query that gets no reply.
        hooks.wait = [this](platform::AutoResetEvent&, int) { return lampAnswers.load(); };
        hooks.replies = [this] { return reply; };
        // Notes the settings before it looks at refusePrint, so a refused print still counts in
        // Seen. The values are copied at this moment because the job changes them again for the
        // next layer and at its end.
        hooks.print = [this] {
            {
                std::lock_guard lock(mutex);
                const auto& m = param.MachineSettings;
                seen.push_back({task.PrintTypeIndex, task.SpeedIndex, task.DirectionIndex, m.ForcePrintYDir,
                                m.FeatherSetting.FeatherMode,
                                m.FeatherSetting.FeatherLinesList[m.FeatherSetting.FeatherMode],
                                m.HeadArrangement.IsPrinted});
            }
            // A refusal leaves both the started flag and the state as they were, which is how the
            // job can tell that no print began.
            if (refusePrint)
                return;
            machine::LayerPrintStartedFlag = 1;
            finishAtMs = NowMs() + printMs;
            state = state::kPrinting;
        };
        // Return also ends idle flashing: it is what brings the machine back to ready between
        // layers when AutoFlash is on.
        hooks.returnToOrigin = [this] {
            ++returns;
            state = state::kReady;
        };
        // Stands for the question to the operator. The call is counted whatever the answer, while
        // CancelConfirmed is set only for a Yes.
        hooks.cancel = [this] {
            ++cancels;
            if (cancelConfirms)
                job->CancelConfirmed = 1;
        };
        return hooks;
    }
    // Plays the machine until the worker ends.
    void RunMachine(int autoFlash) {
        // An ASSERT that fails in this helper returns from the helper only; the calling test goes
        // on with its own checks.
        param.MachineSettings.AutoFlash = autoFlash;
        ASSERT_TRUE(job->StartThread());
        // The limit turns a worker that never ends into a failed join below instead of a test that
        // hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (job->WorkerActive() && std::chrono::steady_clock::now() < deadline) {
            if (state == state::kPrinting && finishAtMs != 0 && NowMs() >= finishAtMs) {
                // Clear the finish time before changing the state. Once the state is ready the
                // worker may start the next print and store a new time, and a late 0 would wipe it
                // out, so that print would never end.
                finishAtMs = 0;
                state = autoFlash == 1 ? state::kIdleFlashing : state::kReady;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(job->JoinWorker(1000));
    }
    // Returns a copy made under the lock, because the print hook may add an entry from the worker
    // while the test is reading.
    std::vector<PrintSeen> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Picks the 3550 commands out of the record. In these, p1 is the shutter value and p2 the
    // first lamp power, as the three-layer test checks.
    std::vector<testsupport::RecordingDevice::Command> LampCommands() {
        std::vector<testsupport::RecordingDevice::Command> lamps;
        for (const auto& c : device.Commands())
            if (c.code == 3550)
                lamps.push_back(c);
        return lamps;
    }

    PrintParam param;
    TaskRecord task;
    std::unique_ptr<LaminationJob> job;
    testsupport::RecordingDevice device;
    device::BoardReplyState reply{};
    // The hooks run on the worker while the tests steer the machine from their own thread, hence
    // the atomics from here on.
    std::atomic<std::uint8_t> state{state::kReady};
    std::atomic<bool> lampAnswers{true};
    std::atomic<bool> refusePrint{false};
    std::atomic<bool> cancelConfirms{true};
    std::atomic<int> returns{0};
    std::atomic<int> cancels{0};
    // Tests that stop or cancel a print raise this to 100000, far beyond their 5 s limits, so that
    // the print cannot end by itself first.
    std::atomic<int> printMs{5};
    std::atomic<std::int64_t> finishAtMs{0};
    std::mutex mutex;
    std::vector<PrintSeen> seen;
};

TEST_F(LaminationJobTest, SchemesRoundTripThroughTheFileAndKeepItsOtherLines) {
    // Section 3 already holds a key for layer 5. Saving two layers must leave that key, the
    // comment and the foreign section in place.
    folder.Write("LamilationLayers.ini", "; hand notes\n[Other]\nx=1\n[SavedLayers3]\nUseColor5=9\n");
    job->Layers() = {Layer({1, 0, 1, 0, 1, 3, 2, 1, 1, 3, 1, 24}),
                     Layer({0, 1, 0, 1, 0, 4, 0, 0, 0, 1, 0, 640})};
    job->SchemeName = "Matt";
    ASSERT_TRUE(job->SaveLayers(3));
    job->SchemeName.clear();
    ASSERT_TRUE(job->SaveLayers(2)); // an empty name is stored as the index

    // A second job object reads the file, so the comparison cannot be met by layers still in the
    // first one's memory.
    LaminationJob other(&param, folder / "LamilationLayers.ini");
    ASSERT_TRUE(other.LoadLayers(3));
    EXPECT_EQ(other.Layers(), job->Layers());
    EXPECT_EQ(other.SchemeName, "Matt");
    EXPECT_EQ(other.GetSchemeName(3), " Matt");
    ASSERT_TRUE(other.LoadLayers(2));
    EXPECT_EQ(other.SchemeName, "2");
    // Nothing was saved under 5, so the name shown is the index counted from 1.
    EXPECT_EQ(other.GetSchemeName(5), " 6 ");

    const std::string text = folder.Read("LamilationLayers.ini");
    EXPECT_NE(text.find("; hand notes"), std::string::npos);
    EXPECT_NE(text.find("UseColor5=9"), std::string::npos); // beyond the count: kept, never read
    // A field name that ends in a digit gets an underscore before the layer index: UseWhite1 of
    // layer 0 is UseWhite1_0, whereas UseColor of layer 5 is UseColor5.
    EXPECT_NE(text.find("UseWhite1_0=0"), std::string::npos);
    // An index outside the range is refused on both ways, shown here with one too high for loading
    // and one below zero for saving.
    EXPECT_FALSE(other.LoadLayers(10));
    EXPECT_FALSE(other.SaveLayers(-1));
}

TEST_F(LaminationJobTest, AFailedSaveLeavesTheOldFileWhole) {
    job->Layers() = {Layer({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
    ASSERT_TRUE(job->SaveLayers(0));
    const std::string before = folder.Read("LamilationLayers.ini");
    // The second layer makes the new content differ from the old, so a partly written file could
    // not pass as the old one.
    job->Layers().push_back(job->Layers().front());
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(job->SaveLayers(0));
    // Switched off again at once, so that the forced failure does not reach later saves.
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("LamilationLayers.ini"), before);
}

TEST_F(LaminationJobTest, DamagedSchemeValuesReadLikeNumbersAndTheCountIsBounded) {
    // Numbers are read up to the first character that does not fit: 1x gives 1 and abc gives 0,
    // while a negative value such as -7 is kept. Only the count is bounded, so -4 gives no layers
    // and 2147483647 gives 255.
    folder.Write("LamilationLayers.ini", "[SavedLayers0]\nTotalLayerNum=2\nUseColor0=1x\nPrintSpeed0=abc\n"
                                         "FeatherLineNum1=-7\n[SavedLayers1]\nTotalLayerNum=-4\n"
                                         "[SavedLayers2]\nTotalLayerNum=2147483647\n");
    ASSERT_TRUE(job->LoadLayers(0));
    ASSERT_EQ(job->Layers().size(), 2u);
    EXPECT_EQ(job->Layers()[0].UseColor, 1);
    EXPECT_EQ(job->Layers()[0].PrintSpeed, 0);
    EXPECT_EQ(job->Layers()[1].FeatherLineNum, -7);
    ASSERT_TRUE(job->LoadLayers(1));
    EXPECT_TRUE(job->Layers().empty());
    ASSERT_TRUE(job->LoadLayers(2));
    EXPECT_EQ(job->Layers().size(), 255u);
}

TEST_F(LaminationJobTest, SetLayerValueIgnoresBadInputAndHoldsFeatherLinesToTheHead) {
    job->Layers() = {OneLayerConfig{}};
    struct Case {
        int layer, column, value;
        std::int32_t OneLayerConfig::*field;
        int expected;
    } cases[] = {
        {0, 12, 700, &OneLayerConfig::FeatherLineNum, 640},
        {0, 12, 600, &OneLayerConfig::FeatherLineNum, 600},
        {0, 12, -1, &OneLayerConfig::FeatherLineNum, 600},
        {1, 12, 5, &OneLayerConfig::FeatherLineNum, 600},
        {0, 6, 3, &OneLayerConfig::UVlight, 3},
        {0, 1, 1, &OneLayerConfig::UseColor, 1},
        {0, 0, 9, &OneLayerConfig::UseColor, 1},
        {0, 13, 9, &OneLayerConfig::UseColor, 1},
    };
    // The cases build on one another, on the same layer. 700 is held to 640 and 600 is taken; then
    // -1 and the missing layer 1 both leave 600. Columns run from 1 to 12, so 0 and 13 leave
    // UseColor at the 1 set just before.
    for (const Case& c : cases) {
        job->SetLayerValue(c.layer, c.column, c.value);
        EXPECT_EQ(job->Layers()[0].*c.field, c.expected) << c.layer << "/" << c.column << "/" << c.value;
    }
}

TEST_F(LaminationJobTest, CellTextsAndChoices) {
    // Holds values outside the lists on purpose. Any switch other than 0 should read as yes (2 in
    // column 2), and resolution 9 falls back to the first name, Draft, but shutter value 7 in the
    // second layer gives an empty text.
    job->Layers() = {Layer({0, 2, 0, 0, 0, 4, 9, 1, 1, 2, 1, 24}),
                     Layer({1, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0})};
    const std::pair<int, std::string> first[] = {{1, "否"},      {2, "是"},   {6, "单向全开"}, {7, "Draft"},
                                                 {8, "One way"}, {9, "反向"}, {10, "High"},    {12, "24"}};
    for (const auto& [column, text] : first)
        EXPECT_EQ(job->GetCellText(0, column), text) << column;
    EXPECT_EQ(job->GetCellText(1, 6), "");
    EXPECT_EQ(job->GetCellText(1, 9), "正向");
    EXPECT_EQ(job->GetCellText(2, 1), "");
    EXPECT_EQ(job->GetOptionCount(1), 2);
    EXPECT_EQ(job->GetOptionCount(6), 5);
    EXPECT_EQ(job->GetOptionCount(10), 4);
    // Column 12 is a free number, so it has no choices to offer.
    EXPECT_EQ(job->GetOptionCount(12), 0);
    EXPECT_EQ(job->GetOptionText(6, 3), "半开(前)");
    EXPECT_EQ(job->GetOptionText(7, 2), "Fine");
    EXPECT_EQ(job->GetOptionText(7, 3), "");
    // With no direction names left, the cell must come out empty rather than index into an empty
    // list.
    param.PrintModeLists.DirectionList.clear();
    EXPECT_EQ(job->GetCellText(0, 8), "");
}

TEST_F(LaminationJobTest, LayersThatDoNotFitThePrinterAreNamed) {
    // The starting point for the cases: each copies this layer and changes one field, so a message
    // can only come from that field. Most values lie just past an edge, such as shutter 5 where
    // the choices are 0 to 4.
    const OneLayerConfig fits = Layer({1, 1, 0, 0, 0, 1, 2, 1, 1, 3, 1, 24});
    EXPECT_EQ(control::LayerMisfit(param, fits), "");
    struct Case {
        std::int32_t OneLayerConfig::*field;
        int value;
    } cases[] = {
        {&OneLayerConfig::UVlight, 5},          {&OneLayerConfig::PrintResolution, 3},
        {&OneLayerConfig::PrintResolution, -1}, {&OneLayerConfig::WetherSingleWay, 2},
        {&OneLayerConfig::PrintSpeed, 4},       {&OneLayerConfig::WetherNegtive, 2},
        {&OneLayerConfig::WetherFeather, 4},    {&OneLayerConfig::FeatherLineNum, -1},
    };
    for (const Case& c : cases) {
        OneLayerConfig layer = fits;
        layer.*c.field = c.value;
        EXPECT_NE(control::LayerMisfit(param, layer), "") << c.value;
    }
    // a print type whose numbers point past the resolution or pass lists
    param.PrintModeLists.PrintTypeParamList[2] = "5,1,0";
    EXPECT_NE(control::LayerMisfit(param, fits), "");
    // Entry 2 is the one this layer uses, as its PrintResolution is 2. It is made valid again so
    // that the next message can only come from the shortened head order.
    param.PrintModeLists.PrintTypeParamList[2] = "1,1,0";
    param.MachineSettings.HeadArrangement.HeadArrayOrder.pop_back();
    EXPECT_NE(control::LayerMisfit(param, fits), "");
}

TEST_F(LaminationJobTest, ThreeLayersPrintInTurnAndTheSettingsComeBack) {
    // Both ways a print can end are run: in ready, and in idle flashing, where the job has to call
    // Return before the next layer.
    for (int autoFlash : {0, 1}) {
        SCOPED_TRACE(autoFlash);
        seen.clear();
        returns = 0;
        // The device keeps its record over both passes, so lamp commands are counted from here.
        const std::size_t lampsBefore = LampCommands().size();
        // one colour head switched off by the operator: it must come back off
        param.MachineSettings.HeadArrangement.IsPrinted = {1, 0, 1, 1, 0};
        job->SetHooks(Hooks());
        // One layer with colour only, one with white only and one with both. The differing values
        // in the other columns show whether a setting of one layer is carried over into the next.
        job->Layers() = {Layer({1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 700}),
                         Layer({0, 1, 0, 0, 0, 2, 2, 0, 0, 3, 0, 32}),
                         Layer({1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 16})};
        RunMachine(autoFlash);

        const auto prints = Seen();
        ASSERT_EQ(prints.size(), 3u);
        EXPECT_EQ(prints[0].printType, 0);
        EXPECT_EQ(prints[0].direction, 1);
        EXPECT_EQ(prints[0].yDir, 1);
        EXPECT_EQ(prints[0].featherLines, 640); // held to 1280 holes x 1 group / 2
        // A colour layer switches on the four colour heads, even the one the operator had off, and
        // leaves the white head off. The white layer below does the reverse.
        EXPECT_EQ(prints[0].printed, (std::vector<std::int32_t>{1, 1, 1, 1, 0}));
        EXPECT_EQ(prints[1].printType, 2);
        EXPECT_EQ(prints[1].speed, 3);
        EXPECT_EQ(prints[1].printed, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
        EXPECT_EQ(prints[2].featherMode, 1);
        EXPECT_EQ(returns, autoFlash == 1 ? 2 : 0); // between layers, not after the last

        EXPECT_EQ(machine::LaminationRunningFlag, 0);
        EXPECT_EQ(task.PrintTypeIndex, 1);
        EXPECT_EQ(task.SpeedIndex, 2);
        EXPECT_EQ(task.DirectionIndex, 0);
        EXPECT_EQ(param.MachineSettings.ForcePrintYDir, 0);
        EXPECT_EQ(param.MachineSettings.FeatherSetting.FeatherMode, 0);
        // The job writes a layer's line count into the entry of its feather mode: entry 1 held 640
        // during the first layer, so 24 here shows that the list was put back.
        EXPECT_EQ(param.MachineSettings.FeatherSetting.FeatherLinesList,
                  (std::vector<std::int32_t>{10, 24, 32, 48}));
        EXPECT_EQ(param.MachineSettings.HeadArrangement.IsPrinted,
                  (std::vector<std::int32_t>{1, 0, 1, 1, 0}));
        // each layer's shutter with the lamp powers found at the start, then the shutter found
        const auto lamps = LampCommands();
        // Three layers and one restore make four commands. UVlight is not sent as it stands: 1
        // goes out as shutter value 2, and 2 as 0. The last command carries the 1 that SetUp put
        // into the reply.
        ASSERT_EQ(lamps.size(), lampsBefore + 4);
        EXPECT_EQ(lamps[lampsBefore].p1, 2);
        EXPECT_EQ(lamps[lampsBefore].p2, 60);
        EXPECT_EQ(lamps[lampsBefore + 1].p1, 0);
        EXPECT_EQ(lamps[lampsBefore + 3].p1, 1);
    }
}

TEST_F(LaminationJobTest, AStopInsideALayerRestoresAtOnceAndStartsNoFurtherLayer) {
    job->SetHooks(Hooks());
    job->Layers() = {Layer({0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 24}),
                     Layer({1, 0, 0, 0, 0, 1, 2, 0, 0, 3, 0, 32})};
    printMs = 100000;
    ASSERT_TRUE(job->StartThread());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state != state::kPrinting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(state, state::kPrinting);
    // The layer's own value is in force now, so the 1 expected after the stop proves a restore and
    // not a setting that was never changed.
    EXPECT_EQ(task.PrintTypeIndex, 0);

    // The checks that follow run while the machine still reports printing, so StopThread itself
    // has to restore; waiting for the worker to do it would be too late.
    job->StopThread(); // a confirmed Reset while the layer prints
    EXPECT_EQ(machine::LaminationRunningFlag, 0);
    EXPECT_EQ(task.PrintTypeIndex, 1);
    EXPECT_EQ(param.MachineSettings.ForcePrintYDir, 0);
    EXPECT_EQ(param.MachineSettings.HeadArrangement.IsPrinted, (std::vector<std::int32_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(param.MachineSettings.FeatherSetting.FeatherLinesList,
              (std::vector<std::int32_t>{10, 24, 32, 48}));
    // Ends the print by hand, so that the worker can see the machine ready and finish.
    state = state::kReady;
    ASSERT_TRUE(job->JoinWorker(2000));
    EXPECT_EQ(Seen().size(), 1u);
    // Looked at again after the join, in case the worker's last steps changed the task once more.
    EXPECT_EQ(task.PrintTypeIndex, 1);
}

TEST_F(LaminationJobTest, ACancelledLayerLetsTheJobGoOnWithTheNext) {
    auto hooks = Hooks();
    // Unlike the fixture's hook, this one ends the print and leaves CancelConfirmed alone, as only
    // the layer is given up and not the job.
    hooks.cancel = [this] {
        ++cancels;
        state = state::kReady; // the cancelled print ends
    };
    job->SetHooks(hooks);
    job->Layers() = {Layer({0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 24}),
                     Layer({1, 0, 0, 0, 0, 1, 2, 0, 0, 3, 0, 32})};
    printMs = 100000;
    ASSERT_TRUE(job->StartThread());
    // Both conditions are needed: the print is noted before the state changes, and after a
    // cancelled layer the count still fits while the machine is already ready.
    auto waitFor = [this](std::size_t prints) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((Seen().size() < prints || state != state::kPrinting) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Seen().size() == prints && state == state::kPrinting;
    };
    ASSERT_TRUE(waitFor(1));
    job->CancelLayer();
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(Seen()[1].printType, 2);
    EXPECT_EQ(machine::LaminationRunningFlag, 1);
    // The second print would last 100 s, so the test ends it here.
    state = state::kReady;
    ASSERT_TRUE(job->JoinWorker(2000));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(task.PrintTypeIndex, 1);
}

TEST_F(LaminationJobTest, CancelAsksTheFrameAndStopsOnlyWhenConfirmed) {
    job->SetHooks(Hooks());
    job->CancelLayer(); // no job: nothing
    EXPECT_EQ(cancels, 0);
    // Set by hand with no worker running, so that only the cancel calls can change it. CancelLayer
    // leaves it at 1 even though the operator says Yes; CancelPrint clears it, but only after a
    // Yes.
    machine::LaminationRunningFlag = 1;
    job->CancelLayer();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(machine::LaminationRunningFlag, 1);
    cancelConfirms = false; // the operator answered No
    job->CancelPrint();
    EXPECT_EQ(machine::LaminationRunningFlag, 1);
    cancelConfirms = true;
    job->CancelPrint();
    EXPECT_EQ(machine::LaminationRunningFlag, 0);
}

TEST_F(LaminationJobTest, StartRefusalsChangeNothing) {
    MessageBoxRecorder boxes;
    job->SetHooks(Hooks());
    job->Layers() = {Layer({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 24})};
    // No finish time is set, so RunMachine leaves this state alone and the start check finds a
    // busy machine. The thread itself still starts; the refusal comes afterwards.
    state = state::kPrinting;
    RunMachine(0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "功能无效!");

    state = state::kReady;
    job->Layers()[0].PrintSpeed = 9; // not a speed of this printer
    RunMachine(0);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    // The message counts layers from 1, so index 0 is named Layer 1.
    EXPECT_NE(boxes.Shown()[1].text.find("Layer 1"), std::string::npos);

    // An empty list ends the job without a message, so the number of boxes stays at 2.
    job->Layers().clear();
    RunMachine(0);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(task.PrintTypeIndex, 1);
    // The refusals come before anything is sent, so the device has seen no command at all.
    EXPECT_TRUE(device.Commands().empty());
}

TEST_F(LaminationJobTest, AnUnansweredLampQueryIsSaidAndARefusedPrintEndsTheRun) {
    MessageBoxRecorder boxes;
    lampAnswers = false;
    refusePrint = true;
    job->SetHooks(Hooks());
    job->Layers() = {Layer({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 24}),
                     Layer({1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 24})};
    // The two failures weigh differently. The missing lamp reply is reported and the first layer
    // is still tried; the refused print then ends the job, so the second layer is never reached
    // and one print is noted.
    RunMachine(0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "获取UV灯状态失败");
    EXPECT_EQ(Seen().size(), 1u);
    EXPECT_EQ(task.PrintTypeIndex, 1);
    EXPECT_EQ(machine::LaminationRunningFlag, 0);
}

} // namespace

namespace {

// The owner thread is busy elsewhere (its queue is never run): a close must still end the worker, and a
// step that runs after the worker gave it up must do nothing.
TEST_F(LaminationJobTest, ACloseEndsAWorkerWhoseStepTheOwnerNeverRan) {
    std::mutex queueLock;
    std::vector<std::function<void()>> queue;
    auto hooks = Hooks();
    // Keeps the step instead of running it, which leaves the worker waiting for an owner that does
    // not answer.
    hooks.post = [&](std::function<void()> step) {
        std::lock_guard lock(queueLock);
        queue.push_back(std::move(step));
    };
    job->SetHooks(hooks);
    job->Layers() = {Layer({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 24})};
    ASSERT_TRUE(job->StartThread());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::lock_guard lock(queueLock);
        if (!queue.empty() || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The worker is still waiting for its step here, so the join can only succeed if the stop
    // request also ends that wait.
    job->RequestStop();
    ASSERT_TRUE(job->JoinWorker(2000));
    // Taken only after the join: a worker that still had a step to post would need this lock to
    // get to its end.
    std::lock_guard lock(queueLock);
    ASSERT_EQ(queue.size(), 1u);
    queue.front()(); // the start checks, given up: nothing runs
    EXPECT_EQ(machine::LaminationRunningFlag, 0);
    EXPECT_TRUE(Seen().empty());
}

} // namespace
