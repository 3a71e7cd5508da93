// The shipped demo machine as scripts/run.sh sets it up: its settings files, its simulated machine
// (moving faster) and its sample jobs. Each sample opens in the offscreen main window with its print
// mode, speed, direction and passes, prints to the end, and what the simulated heads fired equals the
// file dot for dot; the second printer file prints the white sample on its four white rows. The test
// prints of the menu and of the calibration dialogs keep the operator's white print style.

#include "app/mainframe.h"
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calibrationowner.h"
#include "calibrationwin/dialogkit.h"
#include "calibrationwin/testvertdialog.h"
#include "engine/lumentaprint.h"
#include "engine/taskengine.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "ripfilewriter/demosamples.h"
#include "sim/boards.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "taskswin/taskview.h"
#include "testprint/passsnapshot.h"
#include "testprint/testprintjob.h"
#include "testprint/xwhitefactory.h"
#include "tests/app/program_fixture.h"
#include "tests/support/demofolder.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/monitorwaits.h"
#include "tests/support/printedmedia.h"
#include "tests/support/simmachine_fixture.h"
#include "tests/support/standin_testfamily.h"
#include "tests/testprint/headsprinted.h"
#include "ui/controls.h"
#include "ui/filedialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

// The simulator's fast setting for tests: every move ends at once, the heads take their data as it comes.
constexpr double kFastMotion = 0;
constexpr int kJobLimitMs = 180'000;
constexpr const char* kPrinterFile = "cfg/Demo-UV2513.ini";

class DemoMachine : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        testsupport::CopyDemoMachine(folder);
    }

    // A printer switch as the settings make it: the printer file and the printer's place in it.
    void ChoosePrinterFile(const std::string& file) {
        std::string text = folder.Read("quillon.ini");
        const auto at = text.find("PrinterIni=");
        text.replace(at, text.find('\n', at) - at, "PrinterIni=" + file);
        folder.Write("quillon.ini", text);
    }

    app::CMainFrame* Start() {
        auto config = sim::ReadSimulatorIni(folder / "simulator.ini");
        config.boards.motionTimeScale = kFastMotion;
        config.boards.keepHeadData = true;
        config.cards.traceTransferBytes = 0;
        if (!machine_) // a start after a close keeps the machine, as a switched machine stays on
            machine_ = std::make_unique<testsupport::SimulatedMachine>(config);
        app::CMainFrame* frame = StartOnFolder("demo", [](app::CMainFrame& frame) {
            // the product's engine, without the pacing pauses meant for real heads
            frame.createPrintEngine = [](const control::PrintEngineRequest& r, const PrintParam& param) {
                auto e = engine::CreateTaskEngine(r.frame, r.taskView, r.multiCopy, r.xStart, 0,
                                                  r.continuousGroup, param);
                if (e)
                    e->SetMonitorWaits(testsupport::SimulatedMonitorWaits());
                if (auto* lumenta = dynamic_cast<engine::CLumentaPrint*>(e.get()))
                    lumenta->SetPacingSleeps(false);
                return e;
            };
        });
        return frame && WaitForState(frame, st::kReady) ? frame : nullptr;
    }

    std::filesystem::path WriteSample(const demosamples::DemoSample& sample) {
        std::string error;
        std::filesystem::create_directories(folder / "Works");
        EXPECT_TRUE(demosamples::WriteDemoSample(sample, folder / "Works", &error)) << error;
        return folder / "Works" / sample.fileName;
    }

    // File > Open of `path`, as the operator chooses it in the file dialog.
    static void Open(app::CMainFrame* frame, const std::filesystem::path& path) {
        ui::SetOpenFilesHandler([path](const std::vector<ui::FileFilter>&, std::string_view) {
            return std::optional<std::vector<std::string>>(std::vector<std::string>{path.string()});
        });
        frame->RunCommand(57601);
        ui::SetOpenFilesHandler(nullptr);
    }

    // The machine's heads as its printer file sets them up: rows of two Ricoh heads, 600 nozzle places
    // an inch along the feed, the feed axis at 5 um a pulse.
    testsupport::MediaHeads Heads(const app::CMainFrame* frame) const {
        const auto& m = frame->Params()->MachineSettings;
        testsupport::MediaHeads heads;
        heads.wordBits = m.OutputBitWidth;
        heads.nozzles = m.HeadArrangement.HeadHoleNo;
        heads.rows = m.HeadArrangement.ColorNo;
        heads.groups = m.HeadArrangement.GroupNo;
        heads.placeMm = 25.4 / m.RealPrinterResolution;
        heads.feedMmPerPulse = m.MmPerPulseY;
        // K, C, M, Y from planes 3 to 0, every white row from the white plane
        heads.planeOfRow = {3, 2, 1, 0};
        heads.planeOfRow.resize(static_cast<std::size_t>(heads.rows), demosamples::kWhitePlane);
        return heads;
    }

    // Print, then wait for the print thread's end while the heads' passes go onto the media.
    bool PrintOnto(app::CMainFrame* frame, testsupport::PrintedMedia& media) {
        frame->RunCommand(32778);
        EXPECT_EQ(frame->MachineState(), st::kPrinting);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJobLimitMs);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < limit) {
            ended = frame->WaitPrintThreadEnded(100);
            for (const auto& pass : machine_->Boards().TakeHeadPasses())
                media.Add(pass);
        }
        for (const auto& pass : machine_->Boards().TakeHeadPasses())
            media.Add(pass);
        return ended;
    }

    // The operator's white print style in the printer file.
    void SetWhitePrintStyle(int style) {
        std::string text = folder.Read(kPrinterFile);
        const auto at = text.find("WhiteHeadPrintStyle=");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, "WhiteHeadPrintStyle=" + std::to_string(style));
        folder.Write(kPrinterFile, text);
    }

    // The style in force and in the printer file once a test print has given the settings back.
    void ExpectWhitePrintStyle(app::CMainFrame* frame, int style) {
        EXPECT_TRUE(ui::WaitPumpingUntil(
            [frame, style] {
                return frame->Params()->MachineSettings.HeadArrangement.WhiteHeadPrintStyle == style;
            },
            5000));
        EXPECT_NE(folder.Read(kPrinterFile).find("WhiteHeadPrintStyle=" + std::to_string(style)),
                  std::string::npos);
    }

    // Waits for the end of the print thread, taking the passes the heads printed; false when it ran past
    // the job limit.
    bool AwaitTestPrint(app::CMainFrame* frame, std::vector<sim::HeadPassData>& passes) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJobLimitMs);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < limit) {
            ended = frame->WaitPrintThreadEnded(100);
            for (auto& pass : machine_->Boards().TakeHeadPasses())
                passes.push_back(std::move(pass));
        }
        for (auto& pass : machine_->Boards().TakeHeadPasses())
            passes.push_back(std::move(pass));
        return ended;
    }

    void ExpectNoBoxes() {
        for (const auto& box : boxes.Shown())
            ADD_FAILURE() << box.text;
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine_;
    testsupport::MessageBoxRecorder boxes{MessageAnswer::Yes};
};

struct SampleCase {
    std::size_t sample;
    const char* printMode;
    const char* totalPasses;
};

void PrintTo(const SampleCase& c, std::ostream* out) {
    *out << demosamples::DemoSamples()[c.sample].fileName;
}

class DemoSamples : public DemoMachine, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(DemoSamples, OpenShowingItsPrintModeAndPrintDotForDot) {
    const SampleCase c = GetParam();
    const demosamples::DemoSample& sample = demosamples::DemoSamples()[c.sample];
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto file = WriteSample(sample);
    Open(frame, file);
    auto* tasks = frame->TaskList();
    ASSERT_EQ(tasks->TaskCount(), 1);
    EXPECT_EQ(tasks->CellText(1, 1), sample.fileName);
    EXPECT_EQ(tasks->CellText(1, 6), c.printMode);
    EXPECT_EQ(tasks->CellText(1, 7), "Normal");
    EXPECT_EQ(tasks->CellText(1, 8), "Bidirectional");
    EXPECT_EQ(tasks->CellText(1, 9), c.totalPasses);
    TaskRecord* task = tasks->List().CurrentTask;
    ASSERT_NE(task, nullptr);

    testsupport::PrintedMedia media(Heads(frame), file);
    ASSERT_TRUE(PrintOnto(frame, media));
    EXPECT_EQ(frame->MachineState(), st::kReady);
    ExpectNoBoxes();
    EXPECT_GT(media.Passes(), 1);
    for (const auto& difference : media.Differences())
        ADD_FAILURE() << difference;
    EXPECT_NE(HistoryText().find(sample.fileName), std::string::npos);
    ui::WaitPumpingUntil([tasks] { return tasks->PrintingTask() == nullptr; }, 2000);
    EXPECT_EQ(task->PrintedCount, 1);
}

// The label at 1200 x 1200, the A4 page at 600 x 1200, the 1 m banner, the white and the two-bit samples.
INSTANTIATE_TEST_SUITE_P(
    Shipped, DemoSamples,
    ::testing::Values(SampleCase{0, "1200*1200 16Pass", "16"}, SampleCase{1, "600*1200 8Pass", "8"},
                      SampleCase{2, "600*600 4Pass", "4"}, SampleCase{3, "600*600 4Pass", "4"},
                      SampleCase{4, "600*600 4Pass", "4"}),
    [](const auto& info) {
        std::string name = demosamples::DemoSamples()[info.param.sample].fileName;
        name = name.substr(0, name.find('.'));
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name;
    });

// The nozzle check from the menu: through the card to the heads, the machine printing and then ready,
// and the operator's white print style still in the printer file.
TEST_F(DemoMachine, TheNozzleCheckPrintsFromTheMenuAndKeepsTheWhitePrintStyle) {
    SetWhitePrintStyle(2);
    testsupport::WriteGlyphFonts(folder.Path());
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    machine_->Boards().TakeHeadPasses();

    frame->RunCommand(32791);
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
    std::vector<sim::HeadPassData> passes;
    ASSERT_TRUE(AwaitTestPrint(frame, passes));
    EXPECT_TRUE(WaitForState(frame, st::kReady));
    EXPECT_GT(passes.size(), 0u);
    ExpectNoBoxes();
    ExpectWhitePrintStyle(frame, 2);
}

// The horizontal effect from the calibration dialog's popup: past the gate the machine prints, the card
// takes the passes as the chosen family drew them, and the machine is ready again with the operator's
// white print style in the printer file. One white row in line with the colours: the white-head family.
TEST_F(DemoMachine, TheCalibrationDialogsHorizontalEffectPrintsAsItsFamilyDrew) {
    SetWhitePrintStyle(2);
    testsupport::WriteGlyphFonts(folder.Path());
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    calibrationwin::CDialogCalibrationMuti* dialog = calibrationwin::CalibrationDialogPointer();
    ASSERT_NE(dialog, nullptr);
    // The job the dialog hands the frame is held back, so the family's passes can be watched as drawn.
    std::unique_ptr<testprint::TestPrintJob> launched;
    frame->startTestPrint = [&launched](std::unique_ptr<testprint::TestPrintJob> job) {
        launched = std::move(job);
        return true;
    };
    machine_->Boards().TakeHeadPasses();
    ui::FindControl<QPushButton>(dialog, calibrationwin::CDialogCalibrationMuti::IDC_HORIZONTAL_TEST)
        ->click();
    ASSERT_NE(dialog->TestPopup(), nullptr);
    QAction* effect = nullptr;
    for (QAction* action : dialog->TestPopup()->actions())
        if (action->data().toInt() == calibrationwin::CDialogCalibrationMuti::kMenuEffect)
            effect = action;
    ASSERT_NE(effect, nullptr);
    effect->trigger();
    frame->startTestPrint = nullptr;
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
    EXPECT_EQ(launched->TestCode, testprint::code::kHoriCheck);
    ASSERT_NE(dynamic_cast<testprint::CxWhiteHeadHoriArray*>(launched->Factory.get()), nullptr);

    std::mutex mutex;
    std::vector<testprint::TestPassSnapshot> drawn;
    launched->Factory->m_Options.pacing = false;
    launched->Factory->m_Options.observer = [&](const testprint::TestPassSnapshot& s) {
        std::lock_guard lock(mutex);
        drawn.push_back(s);
    };
    ASSERT_TRUE(frame->StartTestPrint(std::move(launched)));
    std::vector<sim::HeadPassData> printed;
    ASSERT_TRUE(AwaitTestPrint(frame, printed));
    EXPECT_TRUE(WaitForState(frame, st::kReady));
    ExpectNoBoxes();
    std::lock_guard lock(mutex);
    ASSERT_EQ(printed.size(), drawn.size());
    std::int64_t dots = 0;
    for (std::size_t p = 0; p < drawn.size(); ++p) {
        dots += drawn[p].DotCount();
        testsupport::ExpectHeadsPrinted(printed[p], drawn[p], frame->Params()->MachineSettings.OutputBitWidth,
                                        std::numeric_limits<int>::max(), testsupport::kRicohWiring);
    }
    EXPECT_GT(dots, 0);
    ExpectWhitePrintStyle(frame, 2);
}

// The vertical correction prints of the calibration dialog and of the head vertical test dialog save the
// settings before they start; the test print then clears the white print style for its passes and gives
// the operator's back.
TEST_F(DemoMachine, TheVerticalCorrectionPrintsKeepTheWhitePrintStyle) {
    using calibrationwin::CDialogCalibrationMuti;
    SetWhitePrintStyle(3);
    testsupport::WriteGlyphFonts(folder.Path());
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CDialogCalibrationMuti* dialog = calibrationwin::CalibrationDialogPointer();
    ASSERT_NE(dialog, nullptr);
    calibrationwin::FrameTestPrints starter(*frame);
    calibrationwin::CTestVertDlg vertical(*frame, starter, frame);
    const std::function<void()> launchers[] = {
        [dialog] {
            dialog->OnVerticalTestButton();
            dialog->OnTestMenuPrint();
        },
        [&vertical] {
            ui::FindControl<QPushButton>(&vertical, calibrationwin::CTestVertDlg::IDC_PRINT)->click();
        },
    };
    for (std::size_t i = 0; i < std::size(launchers); ++i) {
        SCOPED_TRACE(i);
        launchers[i]();
        EXPECT_EQ(frame->MachineState(), st::kPrinting);
        std::vector<sim::HeadPassData> printed;
        ASSERT_TRUE(AwaitTestPrint(frame, printed));
        EXPECT_TRUE(WaitForState(frame, st::kReady));
        EXPECT_GT(printed.size(), 0u);
        ExpectWhitePrintStyle(frame, 3);
    }
    ExpectNoBoxes();
}

TEST_F(DemoMachine, TheFourWhitePrinterPrintsTheWhiteSampleOnEveryWhiteRow) {
    ChoosePrinterFile("Demo-UV2513-4W.ini");
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Params()->MachineSettings.CurrentPrinter.Name, "Demo-UV2513-4W");
    const auto file = WriteSample(demosamples::DemoSamples()[3]);
    Open(frame, file);
    ASSERT_EQ(frame->TaskList()->TaskCount(), 1);
    testsupport::PrintedMedia media(Heads(frame), file);
    ASSERT_TRUE(PrintOnto(frame, media));
    EXPECT_EQ(frame->MachineState(), st::kReady);
    ExpectNoBoxes();
    for (const auto& difference : media.Differences())
        ADD_FAILURE() << difference;
}

// The operator switches printers and starts again, the machine left on: the new frame's feedback monitor
// hears the boards, although the close of the first frame raised its stop.
TEST_F(DemoMachine, AfterAPrinterSwitchTheNextStartHearsTheBoards) {
    ChoosePrinterFile("Demo-UV2513-4W.ini");
    ASSERT_NE(Start(), nullptr);
    app_->ExitInstance();
    app_.reset();
    ASSERT_EQ(machine::FeedbackStopFlag, 1);
    ChoosePrinterFile("Demo-UV2513.ini");
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr) << "the second printer never got ready";
    EXPECT_EQ(frame->Params()->MachineSettings.CurrentPrinter.Name, "Demo-UV2513");
    // a job still runs on the replies: it prints to the end
    const auto file = WriteSample(demosamples::DemoSamples()[0]);
    Open(frame, file);
    ASSERT_EQ(frame->TaskList()->TaskCount(), 1);
    testsupport::PrintedMedia media(Heads(frame), file);
    ASSERT_TRUE(PrintOnto(frame, media));
    EXPECT_EQ(frame->MachineState(), st::kReady);
}

// A job wider than the bed is refused with the system's message, the limit and the values.
TEST_F(DemoMachine, AJobWiderThanTheBedIsRefusedWithItsLimit) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    RipRasterGeometry g{.Colours = demosamples::kPlanes,
                        .Width = 2600 * 600 * 10 / 254,
                        .Lines = 600,
                        .XResolution = 600,
                        .YResolution = 600};
    const auto file = folder / "wide.prn";
    const RipFileHeader h = MakeRipHeader(g);
    ASSERT_TRUE(WriteRipFile(file, h, RipPatternFiller(RipPattern::Bars, h)));
    Open(frame, file);
    ASSERT_EQ(frame->TaskList()->TaskCount(), 1);
    frame->RunCommand(32778);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, res::LoadString(209) +
                                 "\nThe job spans 120.0 to 2720.0 mm across; the machine prints from 120 mm "
                                 "(MaxOrigin) to 2640 mm (MaxOrigin + MaxPrintWidth 2520).");
    EXPECT_EQ(frame->MachineState(), st::kReady);
}

} // namespace
