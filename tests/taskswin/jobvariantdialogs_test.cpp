// The cut, composite and double-sided dialogs on the offscreen platform: controls found by identifier,
// message boxes answered by the recorder.

#include "imaging/image.h"
#include "params/printparam.h"
#include "tasks/cutregion.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "taskswin/cutimagedlg.h"
#include "taskswin/dbsidedlgs.h"
#include "taskswin/setupcwkwc.h"
#include "tests/support/installed_language.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/wait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace taskswin;

namespace {

// ASSERT_NE needs a void function and leaves only this helper, so a missing button is reported
// with its identifier while the calling test carries on with its next line.
void Click(QWidget* window, int id) {
    auto* button = ui::FindControl<QAbstractButton>(window, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

QString Text(QWidget* window, int id) {
    if (auto* edit = ui::FindControl<QLineEdit>(window, id))
        return edit->text();
    auto* label = ui::FindControl<QLabel>(window, id);
    return label ? label->text() : QString("<none %1>").arg(id);
}

void SetText(QWidget* window, int id, const char* text) {
    ui::FindControl<QLineEdit>(window, id)->setText(text);
}

// Gives each cut test a picture on disk, a task that refers to it and settings, all of which
// outlive the dialogs opened in the test body. The current cut and the pending request live
// outside the fixture, in tasks::CutSelection and tasks::CutRegionRequest, so they carry over from
// one dialog to the next.
class CutDialog : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override {
        imaging::Image picture;
        // 1650 x 800 is twice the 825 x 400 at which the dialog displays it, so one display pixel
        // covers two picture pixels in both directions.
        ASSERT_TRUE(picture.Create(1650, 800));
        ASSERT_TRUE(picture.SaveJpeg(folder.Path() / "job_Original.jpg"));
        // The task names job.jpg, which is not created here; the dialog loads the _Original
        // picture beside it. Removing that picture is therefore enough to make opening fail.
        task.PreviewPath = (folder.Path() / "job.jpg").string();
        task.BytesPerLine = 2000;
        task.LineCount = 9000;
        task.HorizontalCopies = 1;
        task.VerticalCopies = 1;
        settings.SystemSettings.PreviewDir = 1;
    }
    // The callbacks read and change fixture members through this, so a test can alter machineState
    // after opening and see the effect at the next OnTimer. The initialisation check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<CDialogCutImage> Open() {
        auto dlg = std::make_unique<CDialogCutImage>(
            nullptr, &task, settings, [this] { return machineState; }, [this] { ++prints; });
        EXPECT_TRUE(dlg->OnInitDialog());
        return dlg;
    }
    // Takes points relative to the picture's top left corner and adds the frame origin, since the
    // mouse handlers expect dialog coordinates. Press and release alone define the cut; no move
    // event is sent.
    void Drag(CDialogCutImage& dlg, QPoint from, QPoint to) {
        QPoint origin = dlg.FrameOrigin();
        dlg.OnLButtonDown(origin + from);
        dlg.OnLButtonUp(origin + to);
    }
    // Installed before the test body runs, because the expected texts are the English ones.
    testsupport::InstalledLanguage english{testsupport::kEnglishLibraryPath};
    testsupport::MessageBoxRecorder boxes;
    TaskRecord task;
    PrintParam settings;
    int machineState = 2;
    int prints = 0;
};

TEST_F(CutDialog, CutPrintsAndReopensOnTheSameCut) {
    auto dlg = Open();
    EXPECT_EQ(dlg->DisplayWidth(), 825);
    EXPECT_EQ(dlg->DisplayHeight(), 400);
    EXPECT_TRUE(Text(dlg.get(), CDialogCutImage::IDC_INFO).startsWith("No Cut Info"));
    Drag(*dlg, {300, 250}, {100, 50}); // bottom right to top left
    Click(dlg.get(), CDialogCutImage::IDC_CUT);
    // Copied by value, because reopening the dialog rewrites the global selection and the first
    // cut is needed for comparison later. The drag from (300,250) to (100,50) is normalised to
    // corner (100,50) and size 200 x 200.
    const tasks::CutSelectionRecord cut = tasks::CutSelection;
    EXPECT_EQ((std::array{cut.X, cut.Y, cut.Width, cut.Height}), (std::array{100, 50, 200, 200}));
    EXPECT_TRUE(Text(dlg.get(), CDialogCutImage::IDC_INFO).startsWith("CutSize(mm)"));
    // While a cut is set, drags are ignored.
    Drag(*dlg, {0, 0}, {10, 10});
    Click(dlg.get(), CDialogCutImage::IDC_CUT);
    // The second click on the cut button finds the ignored drag and must leave the 200 pixel cut
    // as it was, not replace it with a 10 pixel one.
    EXPECT_EQ(tasks::CutSelection.Width, 200);

    Click(dlg.get(), CDialogCutImage::IDC_PRINT);
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(tasks::CutRegionRequest.Pending, 1);
    // Plays the part of the consumer: it moves the pending fractions into the task, where the
    // reopened dialog finds its cut. It also clears Pending, which is global and would otherwise
    // still be set for later tests in the same process.
    tasks::TakeCutRegionRequest(tasks::CutRegionRequest, task);
    dlg.reset();

    auto again = Open();
    const tasks::CutSelectionRecord shown = tasks::CutSelection;
    EXPECT_TRUE(shown.CutSet);
    // The cut went through fractions and whole byte and line numbers, so exact equality cannot be
    // expected. The four deviations together may come to two display pixels.
    EXPECT_LE(std::abs(shown.X - cut.X) + std::abs(shown.Y - cut.Y) + std::abs(shown.Width - cut.Width) +
                  std::abs(shown.Height - cut.Height),
              2);
    // Returning to the original picture also clears the global selection.
    Click(again.get(), CDialogCutImage::IDC_ORIGINAL);
    EXPECT_FALSE(tasks::CutSelection.CutSet);
}

// The cut shows the picture in the colours of the main window's preview: a yellow original stays yellow.
TEST_F(CutDialog, ShowsThePictureInThePreviewsColours) {
    imaging::Image yellow;
    ASSERT_TRUE(yellow.Create(1650, 800));
    yellow.Fill({255, 255, 0});
    ASSERT_TRUE(yellow.SaveJpeg(folder.Path() / "job_Original.jpg"));
    auto dlg = Open();
    // The dialog is not shown, so it gets its size by hand before grab() renders it.
    dlg->resize(dlg->sizeHint());
    const QImage shown = dlg->grab().toImage();
    const QColor pixel = shown.pixelColor(dlg->FrameOrigin() + QPoint(20, 20));
    // JPEG is lossy, hence limits instead of exact values. With red and blue swapped, yellow
    // (255,255,0) would come out as cyan (0,255,255) and fail both the red and the blue check.
    EXPECT_GT(pixel.red(), 200) << pixel.name().toStdString();
    EXPECT_GT(pixel.green(), 200) << pixel.name().toStdString();
    EXPECT_LT(pixel.blue(), 60) << pixel.name().toStdString();
}

TEST_F(CutDialog, RefusalsAndButtonsWhilePrinting) {
    auto dlg = Open();
    // Nothing has been cut yet, so printing is refused with a message and the print callback is
    // not called.
    Click(dlg.get(), CDialogCutImage::IDC_PRINT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Cut info is wrong");
    EXPECT_EQ(prints, 0);

    // Forced Y direction with this print version counts as reverse printing. Together with two
    // horizontal copies, that makes even a valid cut unprintable, and the refusal must leave no
    // request pending.
    settings.MachineSettings.ForcePrintYDir = 1;
    settings.MachineSettings.PrintVer = 5;
    task.HorizontalCopies = 2;
    auto reverse = Open();
    Drag(*reverse, {10, 10}, {100, 100});
    Click(reverse.get(), CDialogCutImage::IDC_CUT);
    Click(reverse.get(), CDialogCutImage::IDC_PRINT);
    EXPECT_EQ(boxes.Shown().back().text, "White back and Reverse with muti cut copies is not support");
    EXPECT_EQ(tasks::CutRegionRequest.Pending, 0);

    // State 2 comes last so that the loop also proves that the print button is enabled again after
    // the states that disable it.
    for (int state : {10, 11, 22, 2}) {
        machineState = state;
        reverse->OnTimer();
        EXPECT_EQ(ui::FindControl<QAbstractButton>(reverse.get(), CDialogCutImage::IDC_PRINT)->isEnabled(),
                  state == 2)
            << state;
    }

    std::filesystem::remove(folder.Path() / "job_Original.jpg");
    // Empty callbacks suffice here, because initialisation fails on the absent picture before any
    // button is used.
    CDialogCutImage missing(nullptr, &task, settings, {}, {});
    EXPECT_FALSE(missing.OnInitDialog());
    EXPECT_EQ(boxes.Shown().back().text, "no Image");
}

// Writes small raster files as layers. No language is installed, so the mismatch message is
// expected in its built-in Chinese wording.
class CompositeDialog : public testsupport::ProgramFolderTest {
protected:
    // The line count is the one property that varies: two files with 4 lines match, while one with
    // 4 and one with 5 do not. The row filler writes nothing, since the check concerns the
    // headers.
    std::string File(const std::string& name, int32_t lines) {
        RipRasterGeometry g;
        g.Width = 64;
        g.Lines = lines;
        auto path = (folder.Path() / name).string();
        EXPECT_TRUE(WriteRipFile(path, MakeRipHeader(g), [](int32_t, int32_t, std::span<uint8_t>) {}));
        return path;
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(CompositeDialog, StoresCheckedLayers) {
    TaskRecord task;
    task.FilePath = File("bottom.prn", 4);
    task.SecondFilePath = File("old.prn", 4);
    const std::string top = File("top.prn", 4);
    const std::string other = File("other.prn", 5);

    CSetupCWKWC dlg(&task);
    EXPECT_EQ(Text(&dlg, CSetupCWKWC::IDC_BOTTOM).toStdString(), task.FilePath);
    EXPECT_EQ(Text(&dlg, CSetupCWKWC::IDC_TOP).toStdString(), task.SecondFilePath);
    std::string browsedFrom;
    // Replaces the file dialog with a fixed answer. The handler refers to local variables, so it
    // is reset right after the click.
    ui::SetOpenFileHandler([&](ui::FileFilter) { return std::optional<std::string>(other); });
    Click(&dlg, CSetupCWKWC::IDC_BROWSE);
    ui::SetOpenFileHandler({});
    EXPECT_EQ(Text(&dlg, CSetupCWKWC::IDC_TOP).toStdString(), other);
    Click(&dlg, CSetupCWKWC::IDOK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "所选择的文件无法使用此种打印模式");
    // A refused top layer leaves the task's earlier second file in place; the dialog stores the
    // path only once the check has passed. The same dialog then goes on to the next attempts.
    EXPECT_EQ(task.SecondFilePath, (folder.Path() / "old.prn").string());

    SetText(&dlg, CSetupCWKWC::IDC_TOP, (folder.Path() / "gone.prn").string().c_str());
    Click(&dlg, CSetupCWKWC::IDOK);
    EXPECT_EQ(boxes.Shown().back().text, "File error!");

    SetText(&dlg, CSetupCWKWC::IDC_TOP, top.c_str());
    Click(&dlg, CSetupCWKWC::IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(task.SecondFilePath, top);

    CSetupCWKWC clear(&task);
    // An empty top path is no error: it is accepted without a file check and removes the second
    // layer from the task.
    SetText(&clear, CSetupCWKWC::IDC_TOP, "");
    Click(&clear, CSetupCWKWC::IDOK);
    EXPECT_EQ(clear.result(), QDialog::Accepted);
    EXPECT_TRUE(task.SecondFilePath.empty());
}

// Supplies a raster, settings that can be read back, and a log of the notifications in the order
// they arrive, so that tests can tell the front file from the rear one.
class DuplexDialogs : public testsupport::ParamTest {
protected:
    std::string Raster(int32_t lines) {
        RipRasterGeometry g;
        g.Width = 64;
        g.Lines = lines;
        g.XResolution = g.YResolution = 254;
        auto path = (folder.Path() / "job.prn").string();
        EXPECT_TRUE(
            WriteRipFile(path, MakeRipHeader(g), RipPatternFiller(RipPattern::Bars, MakeRipHeader(g))));
        return path;
    }
    testsupport::MessageBoxRecorder boxes;
    std::vector<std::pair<unsigned, std::string>> notified;
    FrameNotify Recorder() {
        return [this](unsigned code, const std::string& path) { notified.emplace_back(code, path); };
    }
};

TEST_F(DuplexDialogs, CreateFilesHandsBothFilesOverAndSavesTheRegion) {
    PrintParam& p = LoadWith({});
    const std::string raster = Raster(700);
    CDbSidePrintSetupDlg dlg(raster, p, Recorder());
    EXPECT_EQ(Text(&dlg, CDbSidePrintSetupDlg::IDC_INPUT).toStdString(), raster);
    // isVisibleTo() asks whether the bar would appear if the dialog were shown. isVisible() would
    // be false here in any case, as the dialog is not on screen.
    EXPECT_FALSE(ui::FindControl<QProgressBar>(&dlg, CDbSidePrintSetupDlg::IDC_PROGRESS)->isVisibleTo(&dlg));
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_HEIGHT, "50");
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_SIDE_EXTEND, "40");
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_COUNT, "3");
    Click(&dlg, CDbSidePrintSetupDlg::IDC_CREATE);
    // Checked before any events are pumped, so the build still counts as running.
    EXPECT_FALSE(ui::FindControl<QAbstractButton>(&dlg, CDbSidePrintSetupDlg::IDOK)->isEnabled());
    ASSERT_TRUE(ui::WaitPumpingUntil([&] { return !dlg.Building(); }, 20000));
    EXPECT_TRUE(ui::FindControl<QAbstractButton>(&dlg, CDbSidePrintSetupDlg::IDC_CREATE)->isEnabled());
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0], std::make_pair(1427u, (folder.Path() / "job_front.prn").string()));
    EXPECT_EQ(notified[1], std::make_pair(1427u, (folder.Path() / "job_rear.prn").string()));
    EXPECT_TRUE(std::filesystem::exists(notified[1].second));
    // The condition stays false, so this pumps events for the whole interval and lets the last
    // progress text arrive before it is read.
    ui::WaitPumpingUntil([] { return false; }, 50);
    EXPECT_EQ(Text(&dlg, CDbSidePrintSetupDlg::IDC_PROGRESS_TEXT), "Creating Rear prt file ... 100%");
    EXPECT_TRUE(boxes.Shown().empty());
    // Reading the settings anew shows that the height was saved, not just changed in memory.
    EXPECT_EQ(Load().MachineSettings.DBPrtMPHeight, 50);
}

TEST_F(DuplexDialogs, FailedBuildHandsNothingOver) {
    PrintParam& p = LoadWith({});
    CDbSidePrintSetupDlg dlg(Raster(10), p, Recorder());
    // Text without digits is parsed as 0, and a height of 0 leaves the build without a band line.
    // The side extension of 40 is still saved, so saving does not depend on the build's success.
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_HEIGHT, "abc");
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_SIDE_EXTEND, "40");
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_COUNT, "3");
    Click(&dlg, CDbSidePrintSetupDlg::IDC_CREATE);
    ASSERT_TRUE(ui::WaitPumpingUntil([&] { return !dlg.Building(); }, 20000));
    EXPECT_TRUE(notified.empty());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("no band line"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(p.MachineSettings.DBPrtMPHeight, 0);
    EXPECT_EQ(Load().MachineSettings.DBPrtMPSideExtend, 40);

    // With no input path, the click does not start a build at all.
    SetText(&dlg, CDbSidePrintSetupDlg::IDC_INPUT, "");
    Click(&dlg, CDbSidePrintSetupDlg::IDC_CREATE);
    EXPECT_FALSE(dlg.Building());
}

TEST_F(DuplexDialogs, ClosingDuringABuildStopsAndJoinsIt) {
    PrintParam& p = LoadWith({});
    // The many lines keep the build busy long enough for the dialog to be closed in the middle of
    // it.
    const std::string raster = Raster(20000);
    {
        CDbSidePrintSetupDlg dlg(raster, p, Recorder());
        SetText(&dlg, CDbSidePrintSetupDlg::IDC_HEIGHT, "1");
        SetText(&dlg, CDbSidePrintSetupDlg::IDC_SIDE_EXTEND, "4");
        SetText(&dlg, CDbSidePrintSetupDlg::IDC_COUNT, "1");
        // Needed for the check below: a dialog that was not shown would be invisible whether or
        // not reject() was ignored.
        dlg.show();
        Click(&dlg, CDbSidePrintSetupDlg::IDC_CREATE);
        dlg.reject(); // ignored while building
        EXPECT_TRUE(dlg.isVisible());
    }
    // The inner scope has destroyed the dialog by now, which ends the build; neither file may have
    // been reported.
    EXPECT_TRUE(notified.empty());
}

TEST_F(DuplexDialogs, FineAdjust) {
    PrintParam& p = LoadWith({});
    p.MachineSettings.DbPrtShiftUpDown = 0;
    CDbPrintingAdjust dlg(p);
    EXPECT_EQ(Text(&dlg, CDbPrintingAdjust::IDC_Y_EDIT), "0.00");
    auto* steps = ui::FindControl<QComboBox>(&dlg, CDbPrintingAdjust::IDC_STEP);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->currentText(), "0.5");
    // Values are held in thousandths of a millimetre, so this step is 50 and two clicks make 100,
    // shown as 0.10.
    steps->setCurrentIndex(3); // 0.05
    auto* ySpin = ui::FindControl<QWidget>(&dlg, CDbPrintingAdjust::IDC_Y_SPIN);
    auto* up = ySpin->findChild<QToolButton*>("up");
    up->click();
    EXPECT_EQ(Text(&dlg, CDbPrintingAdjust::IDC_Y_EDIT), "0.05");
    up->click();
    EXPECT_EQ(Text(&dlg, CDbPrintingAdjust::IDC_Y_EDIT), "0.10");
    Click(&dlg, CDbPrintingAdjust::IDC_APPLY);
    EXPECT_EQ(p.MachineSettings.DbPrtShiftUpDown, 100);
    EXPECT_EQ(p.MachineSettings.DbPrtShiftUpDown_Real, 100);
    EXPECT_EQ(Text(&dlg, CDbPrintingAdjust::IDC_SHIFT_STATUS), "X 0.00     Y 0.10");
    // Applying adds the entered amount to the stored total and sets the field back to zero, so a
    // second click on apply would not add it again.
    EXPECT_EQ(Text(&dlg, CDbPrintingAdjust::IDC_Y_EDIT), "0.00");
}

} // namespace
