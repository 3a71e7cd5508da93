// The frame's remaining commands on the simulated machine: the test-print launchers choose their family
// before the gate, the gate asks the door and brings the machine back from idle flashing; the calibration
// sets travel to and from files whole or not at all, and to the boards on the machines that take them;
// the dialog commands ask their operation and refresh what their dialog changed.

#include "app/dialogcommands.h"
#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calibrationowner.h"
#include "machine/replies.h"
#include "params/calisets.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "res/strings.h"
#include "res/windowtexts.h"
#include "settingswin/setupsheet.h"
#include "sim/boards.h"
#include "testprint/eightcolorfactory.h"
#include "testprint/labellistfamilies.h"
#include "testprint/polarisfactory.h"
#include "testprint/testfactory.h"
#include "testprint/testprintjob.h"
#include "testprint/veroffsetfactory.h"
#include "testprint/vqfactory.h"
#include "testprint/xwhitefactory.h"
#include "tests/app/frame_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/propertysheet.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QToolBox>
#include <gtest/gtest.h>

#include <fstream>
#include <typeindex>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

constexpr std::uint16_t kDoorQuery = 0x10D;  // command 269
constexpr std::uint16_t kFlashStop = 0x0714; // command 3017 to the motion board
constexpr int kSwitchAnswer = 2004;          // the boards' answer to a switch query (0x10E)

// Tests run a command on the frame and judge it by the jobs handed over, the machine state, the
// boxes shown and what the boards' trace recorded.
class FrameCommandsTest : public testsupport::FrameOnMachineTest {
protected:
    // A ready machine whose test-print thread is the test's: the launched jobs are kept.
    app::CMainFrame* Start() {
        // Returning true reports the test print as started, but no thread runs the job. The state
        // therefore stays at kPrinting after a launch until the test sets another.
        return StartFrame(FixedOriginPrinter(), [this](app::CMainFrame& frame) {
            frame.startTestPrint = [this](std::unique_ptr<testprint::TestPrintJob> job) {
                jobs.push_back(std::move(job));
                return true;
            };
        });
    }

    // The defaults describe a plain layout, and a case names only what differs. `{}` is PrintVer 3
    // with two groups of KM512i heads on level 0 and no vertical offset.
    struct Layout {
        int printVer = 3;
        const char* head = "KM512i";
        int groups = 2;
        int level = 0;
        int verOffset = 0;
    };
    // Four colours of `groups` heads; every head on `level`, the first with the vertical offset.
    static void SetLayout(app::CMainFrame* frame, const Layout& l) {
        auto& m = frame->Params()->MachineSettings;
        m.PrintVer = l.printVer;
        m.CurrentPrinter.HeadManufacturer = l.head;
        auto& h = m.HeadArrangement;
        h.GroupNo = l.groups;
        h.ColorNo = 4;
        h.WhiteColorNo = 0;
        h.PrintHeadRowWCVMode = 0;
        h.HeadLevelList.assign(static_cast<std::size_t>(4 * l.groups), l.level);
        m.Calibration.VerOffset.assign(static_cast<std::size_t>(4 * l.groups), 0);
        // An offset on one head is enough for the offset cases; the other heads stay at 0.
        m.Calibration.VerOffset[0] = l.verOffset;
    }

    // Counts in the whole trace, so a caller that wants the commands of one step has to call
    // ClearTrace() before it.
    int Sent(std::uint16_t identifier) {
        int n = 0;
        for (const auto& entry : machine.Boards().Trace())
            n += entry.kind == sim::BoardTraceKind::Command && entry.identifier == identifier;
        return n;
    }

    std::vector<std::unique_ptr<testprint::TestPrintJob>> jobs;
};

TEST_F(FrameCommandsTest, LaunchersChooseTheFamilyOfTheHeadLayoutBeforeTheGate) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    using testprint::CEightColorTestFactrory;
    using testprint::CVqTestFactrory;
    // typeid(void) differs from the type of any factory, so it can stand for "no family" in the
    // table.
    const std::type_index none = typeid(void);
    struct Case {
        const char* what;
        int command;
        Layout layout;
        std::type_index family;
        int code;
    };
    // Neighbouring rows show which condition wins. With PrintVer 1 the nozzle test takes
    // CVqTestFactrory, but an offset of 5 on the first head moves it to CEightColorTestFactrory;
    // with four Polaris groups, PrintVer 3 and 4 lead to different families. The code depends on
    // the command and not on the family: 32791 gives 6, 32790 gives 5, 32875 gives 8 and 32878
    // gives 9.
    const Case cases[] = {
        {"old boards: nozzle", 32791, {.printVer = 1}, typeid(CVqTestFactrory), 6},
        {"old boards: skew", 32878, {.printVer = 2}, typeid(CVqTestFactrory), 9},
        {"old boards: vertical", 32790, {.printVer = 2}, typeid(CVqTestFactrory), 5},
        {"platform", 32875, {.printVer = 4, .level = 2}, typeid(CVqTestFactrory), 8},
        {"offset over old boards: nozzle",
         32791,
         {.printVer = 1, .verOffset = 5},
         typeid(CEightColorTestFactrory),
         6},
        {"offset: skew",
         32878,
         {.printVer = 2, .verOffset = 5},
         typeid(testprint::CVerOffsetTestFactroty),
         9},
        {"offset over Polaris: vertical",
         32790,
         {.printVer = 4, .head = "Polaris512", .groups = 4, .level = 1, .verOffset = 5},
         typeid(testprint::CxWhiteHeadHoriArray),
         5},
        {"Polaris, odd PrintVer, falls through",
         32791,
         {.printVer = 3, .head = "Polaris512", .groups = 4},
         typeid(testprint::CRowCrossTestFactrory),
         6},
        {"Polaris, even PrintVer",
         32791,
         {.printVer = 4, .head = "Polaris512", .groups = 4},
         typeid(testprint::CPolarisTestFactory),
         6},
        {"nozzle row 10 on level 2", 32791, {.level = 2}, typeid(CEightColorTestFactrory), 6},
        {"nozzle row 10 on level 1", 32791, {.level = 1}, typeid(CEightColorTestFactrory), 6},
        {"none: Polaris pair on one level of two groups",
         32791,
         {.printVer = 4, .head = "Polaris512", .groups = 2, .level = 1},
         none,
         0},
        {"none: skew on level 1 of three groups", 32878, {.groups = 3, .level = 1}, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLayout(frame, c.layout);
        // A launched case leaves kPrinting behind, so the state, the jobs and the trace are put
        // back before each command.
        frame->SetMachineState(st::kReady);
        jobs.clear();
        machine.Boards().ClearTrace();
        frame->RunCommand(c.command);
        // A missing door query shows the order: if the gate came first, the boards would have been
        // asked before the layout was turned down.
        if (c.family == none) {
            EXPECT_TRUE(jobs.empty());
            EXPECT_EQ(Sent(kDoorQuery), 0) << "no door question for a test that cannot print";
            EXPECT_EQ(frame->MachineState(), st::kReady);
            continue;
        }
        ASSERT_EQ(jobs.size(), 1u);
        const testprint::TestPrintJob& job = *jobs[0];
        // This has to stop the test, because typeid on a dereferenced null pointer throws. The
        // typeid below gives the factory's dynamic type, which is what tells the families apart.
        ASSERT_NE(job.Factory, nullptr);
        EXPECT_EQ(std::type_index(typeid(*job.Factory)), c.family);
        EXPECT_EQ(job.TestCode, c.code);
        // The launcher hands over -1 in these four fields whatever the family; none of them is
        // filled from the layout.
        EXPECT_EQ(job.SpeedIndex, -1);
        EXPECT_EQ(job.TotalPassIndex, -1);
        EXPECT_EQ(job.XResolution, -1);
        EXPECT_EQ(job.BitsPerPixel, -1);
        EXPECT_EQ(Sent(kDoorQuery), 1);
        EXPECT_EQ(frame->MachineState(), st::kPrinting);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(FrameCommandsTest, TheGateAsksTheDoorAndBringsTheMachineBackFromIdleFlashing) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    SetLayout(frame, {});

    // an active door signal: No starts nothing
    machine.Boards().SetSwitchSignal(0x20, 2, 5, 1);
    // The recorder answers No unless told otherwise, so this first question needs no Answer()
    // call.
    frame->RunCommand(32791);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(4196));
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(frame->MachineState(), st::kReady);

    // Yes: the test goes on with the door open
    boxes.Clear();
    // The boxes are cleared so that the count below is for this command alone. The refused attempt
    // left the machine ready, so no state has to be set.
    boxes.Answer(MessageAnswer::Yes);
    frame->RunCommand(32791);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // Going on with an open door is recorded in this flag; it is 0 again below, after a test with
    // the signal off.
    EXPECT_EQ(machine::DoorOpenFlag, 1);
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(frame->MachineState(), st::kPrinting);

    // idle flashing: the carriage comes back and the test starts once the boards report ready
    machine.Boards().SetSwitchSignal(0x20, 2, 5, 0);
    frame->SetMachineState(st::kIdleFlashing);
    // Cleared so that the single flash stop counted below belongs to this command.
    machine.Boards().ClearTrace();
    frame->RunCommand(32878);
    EXPECT_EQ(machine::DoorOpenFlag, 0);
    EXPECT_EQ(Sent(kFlashStop), 1);
    // Checked with no wait in between: RunCommand comes back after the return from flashing is
    // complete and the job handed over.
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_EQ(frame->MachineState(), st::kPrinting);

    // a door answer later than 500 ms: no question, the test goes on
    boxes.Clear();
    machine.Boards().SetSwitchSignal(0x20, 2, 5, 1);
    // 800 ms is past the 500 ms the door question waits, yet short enough for the answer to arrive
    // later in this test.
    ASSERT_TRUE(machine.Boards().SetLatency(0, 0x20, 800));
    frame->SetMachineState(st::kReady);
    // The last sequence number is taken before the command. WaitFor below can then pick out the
    // late answer and not one left by the earlier door queries.
    const std::uint64_t beforeLateAnswer = machine::BoardReplies().LastSequence();
    frame->RunCommand(32791);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(jobs.size(), 3u);

    // the machine lost while it flashes: the wait ends and nothing starts
    // (the late answer lands before the next question)
    ASSERT_TRUE(machine::BoardReplies().WaitFor(kSwitchAnswer, beforeLateAnswer, std::chrono::seconds(5)));
    // At 5000 ms the boards cannot report ready before the state changes at 900 ms, so the loss of
    // the machine is what ends the wait.
    ASSERT_TRUE(machine.Boards().SetLatency(0, 0x20, 5000));
    frame->SetMachineState(st::kIdleFlashing);
    // The timer is set beforehand because RunCommand keeps this thread until its wait ends,
    // handling events meanwhile. 900 ms lies after the 500 ms of the unanswered door question, so
    // the change falls into the wait for the flashing to stop.
    QTimer::singleShot(900, frame, [frame] { frame->SetMachineState(st::kDisconnected); });
    frame->RunCommand(32791);
    // The three jobs are those launched earlier in this test.
    EXPECT_EQ(jobs.size(), 3u);
    EXPECT_NE(frame->MachineState(), st::kPrinting);
}

// Only the door's own answer decides the door question: a reply to another command that comes while the
// answer is on its way does not stand for it, with the last door answer an earlier query left behind.
TEST_F(FrameCommandsTest, OnlyTheDoorsOwnAnswerDecidesTheDoorQuestion) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    SetLayout(frame, {});
    machine.Boards().SetSwitchSignal(0x20, 2, 5, 1);
    // Besides being refused, this command leaves an "open" answer behind, the one that must not be
    // used again below.
    frame->RunCommand(32791); // the door is open: No starts nothing
    ASSERT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();

    // the door is shut now and its answer comes late
    machine.Boards().SetSwitchSignal(0x20, 2, 5, 0);
    ASSERT_TRUE(machine.Boards().SetLatency(0, 0x20, 800));
    // Cleared before the thread starts. Otherwise the first command's door query would still
    // count, and the event would be set before the second query went out.
    machine.Boards().ClearTrace();
    // A second thread is needed because RunCommand holds this one while it waits for the door. It
    // watches the trace and sets the reply event once the query has gone out, as a reply to some
    // other command would.
    std::thread otherReply([this] {
        // The deadline lets the thread end, and the join below return, even if no query is sent.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Sent(kDoorQuery) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        machine::CommandReplyEvent.Set();
    });
    frame->RunCommand(32791);
    otherReply.join();
    // A box here would mean that the event was taken for the door's answer and the old "open" was
    // read with it. The one job comes from the second command, since the first was refused.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(jobs.size(), 1u);
}

// The calibration-set file of the printer "Demo" and a file of three sets A, B and C whose feed
// corrections are 1, 2 and 3.
class CalibrationFilesTest : public FrameCommandsTest {
protected:
    std::filesystem::path SetFile() { return folder.Path() / "test" / "Demo_CALI.ini"; }

    // The sets are saved through SaveCaliSet and copied aside: 'A' with 1, 'B' with 2, 'C' with 3.
    // Afterwards the printer's own file is replaced by a stub that names just "Old" and the live
    // value is set to 0, so a later value of 1 to 3 can only come from an import.
    std::filesystem::path WriteThreeSets(app::CMainFrame* frame) {
        auto& m = frame->Params()->MachineSettings;
        for (int i = 0; i < 3; ++i) {
            m.AjustForMmPerPulseY = i + 1;
            EXPECT_TRUE(SaveCaliSet(std::string(1, static_cast<char>('A' + i))));
        }
        const auto sets = folder.Path() / "three.ini";
        std::filesystem::copy_file(SetFile(), sets);
        folder.Write("test/Demo_CALI.ini", "[CALISYS]\nCaliList=Old\n");
        m.AjustForMmPerPulseY = 0;
        return sets;
    }

    // The handlers and the write failure are set through free functions and would outlast the
    // test. Resetting them here covers a test that an ASSERT ended early as well.
    void TearDown() override {
        ui::SetOpenFileHandler({});
        ui::SetSaveFileHandler({});
        platform::profile::SetWriteFailureForTesting(false);
        FrameCommandsTest::TearDown();
    }
};

TEST_F(CalibrationFilesTest, ImportKeepsTheIndexWithinTheNewSetsAndExportGivesTheFileBack) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto sets = WriteThreeSets(frame);
    // Index 5 lies beyond the three sets to be imported. It has to come down to the last one,
    // index 2, which is set C with the value 3.
    frame->Params()->MachineSettings.CaliFileCurIndex = 5;
    frame->RunCommand(32789);
    // A QPointer turns null when the dialog is destroyed, which the test waits for below; a plain
    // pointer would be left dangling.
    QPointer<QWidget> shown = calibrationwin::CalibrationDialogPointer();
    ASSERT_TRUE(shown && shown->isVisible());

    ui::SetOpenFileHandler([&](ui::FileFilter filter) {
        EXPECT_EQ(filter.pattern, "*.ini");
        return std::optional<std::string>(sets.string());
    });
    // The import asks before it replaces the sets, and Ok lets it go on.
    boxes.Answer(MessageAnswer::Ok);
    frame->RunCommand(32886);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(167));
    EXPECT_EQ(folder.Read("test/Demo_CALI.ini"), folder.Read("three.ini"));
    EXPECT_EQ(folder.Read("test/Demo_CALI.ini.bak"), "[CALISYS]\nCaliList=Old\n") << "the old file kept";
    EXPECT_EQ(frame->Params()->MachineSettings.CaliFileCurIndex, 2);
    EXPECT_EQ(frame->Params()->MachineSettings.AjustForMmPerPulseY, 3) << "set C loaded";
    // Events are handled while waiting, so that a deletion put off to the event loop can take
    // place.
    ui::WaitPumpingUntil([&] { return shown.isNull(); }, 2000);
    EXPECT_TRUE(shown.isNull()) << "the old dialog is gone";
    ASSERT_NE(calibrationwin::CalibrationDialogPointer(), nullptr);
    // The import makes a new dialog but does not show it, although the old one was open.
    EXPECT_FALSE(calibrationwin::CalibrationDialogPointer()->isVisible());

    const auto exported = folder.Path() / "exported.ini";
    ui::SetSaveFileHandler([&](ui::FileFilter) { return std::optional<std::string>(exported.string()); });
    frame->RunCommand(32885);
    // Import and export together have to give back the same bytes, with nothing rewritten on the
    // way.
    EXPECT_EQ(folder.Read("exported.ini"), folder.Read("three.ini"));
    // The one box is still the import's question, so the export showed none.
    EXPECT_EQ(boxes.Shown().size(), 1u) << "no failure to report";
}

TEST_F(CalibrationFilesTest, AFailedCopyIsReportedAndKeepsTheOldFileWhole) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto sets = WriteThreeSets(frame);
    const std::string old = folder.Read("test/Demo_CALI.ini");
    // Compares just the beginning of the last box: the text is formatted with an empty argument,
    // and rfind(..., 0) == 0 means "starts with". The last box is the one to look at, because the
    // import's question comes before the failure. Text 26 is expected for an import, 25 for an
    // export.
    const auto reported = [this](int text) {
        const auto shown = boxes.Shown();
        return !shown.empty() &&
               shown.back().text.rfind(
                   ui::Format(res::DialogTextId(res::kMainWindow, res::kStaticTexts + text), "")
                       .toStdString(),
                   0) == 0;
    };

    // refused while a job runs: not even the question
    frame->SetMachineState(st::kPrinting);
    frame->RunCommand(32886);
    EXPECT_TRUE(boxes.Shown().empty());
    frame->SetMachineState(st::kReady);

    boxes.Answer(MessageAnswer::Ok);
    ui::SetOpenFileHandler([&](ui::FileFilter) { return std::optional<std::string>(sets.string()); });
    // Switched on only now, after WriteThreeSets has done its own writing.
    platform::profile::SetWriteFailureForTesting(true);
    frame->RunCommand(32886);
    EXPECT_TRUE(reported(26));
    EXPECT_EQ(folder.Read("test/Demo_CALI.ini"), old);
    // Switched off before the next case, so that the missing file is the sole reason for the
    // failure there.
    platform::profile::SetWriteFailureForTesting(false);

    // a file that is not there
    boxes.Clear();
    ui::SetOpenFileHandler(
        [&](ui::FileFilter) { return std::optional<std::string>((folder.Path() / "no.ini").string()); });
    frame->RunCommand(32886);
    EXPECT_TRUE(reported(26));
    EXPECT_EQ(folder.Read("test/Demo_CALI.ini"), old);

    // an export into a folder that does not exist
    boxes.Clear();
    // The folder "none" is not created anywhere in the test, so the export has nowhere to write.
    ui::SetSaveFileHandler([&](ui::FileFilter) {
        return std::optional<std::string>((folder.Path() / "none" / "x.ini").string());
    });
    frame->RunCommand(32885);
    EXPECT_TRUE(reported(25));
}

TEST_F(CalibrationFilesTest, AFileThatHoldsNoSetsIsRefusedAndTheSetsStayAsTheyWere) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto sets = WriteThreeSets(frame);
    // Puts the three full sets in place of the stub, so there is something to lose. The option is
    // needed because the target exists, and copy_file would otherwise throw.
    std::filesystem::copy_file(sets, SetFile(), std::filesystem::copy_options::overwrite_existing);
    const std::string old = folder.Read("test/Demo_CALI.ini");
    // None of the three sets holds 7, so reloading any of them would change the value.
    frame->Params()->MachineSettings.AjustForMmPerPulseY = 7;
    // The files range from no structure at all to a nearly good one: in the fourth, both listed
    // sets have a section, but each holds a single value. The binary text is given its length, 19,
    // because it contains null bytes at which a plain string constructor would stop.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"one line of text", "hello\n"},
        {"an empty file", ""},
        {"a list that names no set", "[CALISYS]\nCaliList=\n"},
        {"a set without its values",
         "[CALISYS]\nCaliList=PVC&Vinyl\n[PVC_TestParameters]\nHoriPositiveErr=1,2\n"
         "[Vinyl_TestParameters]\nAjustForMmPerPulseY=3\n"},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0[CALISYS]", 19)},
    };
    boxes.Answer(MessageAnswer::Ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("chosen.ini", c.text);
        ui::SetOpenFileHandler([&](ui::FileFilter) {
            return std::optional<std::string>((folder.Path() / "chosen.ini").string());
        });
        boxes.Clear();
        frame->RunCommand(32886);
        // Ok to the question first, then the refusal: the file is judged after the question has
        // been answered.
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[1].text, res::LoadString(162));
        EXPECT_EQ(folder.Read("test/Demo_CALI.ini"), old) << "byte for byte";
        // Without a backup file it is clear that the refusal comes before the old file is touched.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "test" / "Demo_CALI.ini.bak"));
        EXPECT_EQ(frame->Params()->MachineSettings.AjustForMmPerPulseY, 7) << "no set reloaded";
    }
}

TEST_F(CalibrationFilesTest, ParametersToAndFromThePrinterAreNotSentThroughTheCard) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Counts the command frames in the driver's trace. The test compares two counts, so frames
    // sent while the program started do not matter.
    const auto commands = [this] {
        int n = 0;
        for (const auto& entry : machine.Driver().Trace())
            n += entry.kind == sim::TraceKind::CommandFrame;
        return n;
    };
    const int before = commands();
    frame->RunCommand(32866); // No to string 203
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(203));
    boxes.Answer(MessageAnswer::Yes);
    frame->RunCommand(32865);
    frame->RunCommand(32866);
    // The first question and one more: of the two commands run after the Yes, just one asks.
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(commands(), before);
    EXPECT_EQ(frame->MachineState(), st::kReady);
}

// Every dialog command with a scripted dialog: the gate first (refused: no dialog), the settings
// reloaded only after OK and only while no job runs, the set-up panels reloaded whatever the dialog gave.
class DialogCommandsTest : public FrameCommandsTest {
protected:
    // The panel callbacks are set through a static function, and one of them refers to a local
    // counter of the test. They are removed before the base TearDown runs, so that nothing can
    // call them after the counter is gone.
    void TearDown() override {
        app::CMyCoolBar::SetPanelFactory({}, {});
        FrameCommandsTest::TearDown();
    }
};

TEST_F(DialogCommandsTest, GateDialogAndWhatIsRefreshedAfterwards) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int panelReloads = 0;
    // Plain widgets stand for the panels; the second callback counts how often one is reloaded.
    app::CMyCoolBar::SetPanelFactory([](int, QWidget* bar) { return new QWidget(bar); },
                                     [&panelReloads](QWidget*) { ++panelReloads; });
    // This setting shows whether a reload took place. It is 0 before each command and the scripted
    // dialog makes it 7; if it is still 7 afterwards, the settings were not reloaded.
    auto& strip = frame->Params()->MachineSettings.Strip;
    for (const app::DialogCommand& row : app::DialogCommands()) {
        SCOPED_TRACE(row.command);
        int opened = 0;
        bool accept = false;
        frame->SetDialogOpener(row.command, [&] {
            ++opened;
            strip = 7; // an edit the dialog did not save
            return accept;
        });
        EXPECT_FALSE(frame->CommandAwaitsDialog(row.command));
        // Three runs per command: cancelled while ready, accepted while ready, and accepted while
        // a job runs.
        for (const auto& [state, ok] :
             {std::pair{st::kReady, false}, std::pair{st::kReady, true}, std::pair{st::kPrinting, true}}) {
            frame->SetMachineState(state);
            strip = 0;
            panelReloads = 0;
            accept = ok;
            const int before = opened;
            frame->RunCommand(row.command);
            // A command with a gate is refused during a job, so its dialog must not open and there
            // is nothing more to check. One without a gate goes on to the checks below even while
            // printing.
            if (row.gate != app::kNoGate && state == st::kPrinting) {
                EXPECT_EQ(opened, before) << "refused by the gate";
                continue;
            }
            ASSERT_EQ(opened, before + 1);
            const bool reloaded = strip != 7;
            // All three conditions have to hold. An accepted dialog of a Reload command still
            // leaves the 7 alone while printing, so the settings do not change under a running
            // job.
            EXPECT_EQ(reloaded, row.after == app::AfterDialog::Reload && ok && state == st::kReady);
            // `ok` is left out on purpose: a cancelled dialog reloads the panels too.
            EXPECT_EQ(panelReloads > 0, row.after == app::AfterDialog::Panels);
        }
    }
    // The last run of the loop sets kPrinting; the frame is ready again before the fixture takes
    // it down.
    frame->SetMachineState(st::kReady);
}

TEST_F(DialogCommandsTest, EveryDialogCommandHasItsDialogAndOneWithoutStaysDisabled) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    for (const auto& row : app::DialogCommands())
        EXPECT_FALSE(frame->CommandAwaitsDialog(row.command)) << row.command << " has no dialog";
    // These commands are not rows that need an opener, so none of them may be reported as waiting
    // for a dialog.
    for (int command : {32791, 32790, 32875, 32878, 32885, 32886, 32865, 32866})
        EXPECT_FALSE(frame->CommandAwaitsDialog(command)) << command;
    // a dialog taken away: the command and the shortcut bar's item (the test folder's feed-step
    // calibration) are disabled, and running it opens nothing
    auto* tests = qobject_cast<QListWidget*>(frame->ShortcutBar()->widget(1));
    ASSERT_NE(tests, nullptr);
    // An empty function takes the opener away. The items follow once UpdateCommands() has run,
    // which is why it is called after both changes.
    frame->SetDialogOpener(32788, {});
    frame->UpdateCommands();
    EXPECT_TRUE(frame->CommandAwaitsDialog(32788));
    EXPECT_FALSE(tests->item(1)->flags() & Qt::ItemIsEnabled);
    frame->RunCommand(32788);
    // The opener returns false, as a cancelled dialog would; having one is enough to enable the
    // item again.
    frame->SetDialogOpener(32788, [] { return false; });
    frame->UpdateCommands();
    EXPECT_TRUE(tests->item(1)->flags() & Qt::ItemIsEnabled);
}

TEST_F(DialogCommandsTest, SetupSheetHasTheWhitePageOnlyWithWhiteHeadsAndRetitlesTheFrame) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // RunCommand does not return while the modal sheet is open, so the timer is started first and
    // fires in the sheet's own event loop. There it reads the page count and the caption and
    // closes the sheet with OK. The locals it refers to are still alive, because RunCommand has
    // not yet returned.
    auto pagesOfNextSheet = [frame] {
        int pages = -1;
        QString caption;
        QTimer::singleShot(0, frame, [&] {
            auto* sheet = qobject_cast<ui::PropertySheet*>(QApplication::activeModalWidget());
            // With no sheet open the count stays at -1, which the check for more than 0 pages
            // below turns into a failure.
            if (!sheet)
                return;
            pages = sheet->GetPageCount();
            caption = sheet->windowTitle();
            sheet->EndDialog(ui::IDOK);
        });
        // A title that is plainly wrong, so that the expected one can only have been set by the
        // command.
        frame->setWindowTitle("x");
        frame->RunCommand(57606);
        EXPECT_EQ(caption, "设置");
        EXPECT_EQ(frame->windowTitle(), " Quillon for Demo");
        return pages;
    };
    auto& whites = frame->Params()->MachineSettings.HeadArrangement.WhiteColorNo;
    whites = 0;
    // The count without white heads is the base for comparison, so the test does not depend on how
    // many other pages the sheet has.
    const int without = pagesOfNextSheet();
    ASSERT_GT(without, 0);
    frame->Params()->MachineSettings.HeadArrangement.WhiteColorNo = 2;
    EXPECT_EQ(pagesOfNextSheet(), without + 1);
}

TEST_F(DialogCommandsTest, CtrlSSavesTheTaskList) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    QAction* save = frame->Action(32873);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    // Starting the program may have left a task file. With it removed, the file found below must
    // come from this save; removing a file that is not there is no error.
    std::filesystem::remove(folder.Path() / "Works" / "Tasks.dat");
    // Triggered through the action that carries the shortcut, so its connection to the save is
    // tested as well and not just the command.
    save->trigger();
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Works" / "Tasks.dat"));
}

} // namespace
