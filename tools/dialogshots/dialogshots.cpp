/*
 * Keeps a catalogue of dialogs, each a name with a maker, and turns a built widget into PNG files.
 * A maker runs only when it is called with a frame; it returns a widget the caller owns, in some
 * cases after driving it through clicks, a measurement or a wait for the machine. SaveShots then
 * sizes, shows and grabs a widget, tab by tab if it has tabs. Some makers change the settings
 * shared through GetPrintParam for their picture, which makes the order of the steps inside them
 * matter.
 */
#include "dialogshots/dialogshots.h"

#include "calibration/testlaunch.h"
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calisetdialog.h"
#include "calibrationwin/reddotdialog.h"
#include "calibrationwin/stepsetupdialogs.h"
#include "calibrationwin/teststepdialog.h"
#include "calibrationwin/testvertdialog.h"
#include "calibrationwin/xymotordialog.h"
#include "headdrivewin/dlgpasswordinput.h"
#include "headdrivewin/dlgvoltkm1024i.h"
#include "headdrivewin/dlgxaar382.h"
#include "headdrivewin/kyocerawavesetup.h"
#include "headdrivewin/ricohwavesetting.h"
#include "headdrivewin/voltagesetcrl.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "maintenancewin/autofeedingdialog.h"
#include "maintenancewin/carriagedialog.h"
#include "maintenancewin/cleaningdialog.h"
#include "maintenancewin/frontbeamdialog.h"
#include "maintenancewin/inkheadtypedialog.h"
#include "maintenancewin/inklevelsetupdialog.h"
#include "maintenancewin/lampsegmentdialog.h"
#include "maintenancewin/lampsettingsdialog.h"
#include "maintenancewin/olderlampdialog.h"
#include "maintenancewin/origindialogs.h"
#include "maintenancewin/purgedialog.h"
#include "maintenancewin/rollerdialogs.h"
#include "maintenancewin/tightenupdialog.h"
#include "maintenancewin/zaxisdialog.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "settingswin/maskproject.h"
#include "settingswin/motioncontrol.h"
#include "settingswin/originpage.h"
#include "settingswin/printsettingtemp.h"
#include "settingswin/schemedialog.h"
#include "settingswin/setupsheet.h"
#include "settingswin/systemsheet.h"
#include "settingswin/whiteheadsetup.h"
#include "ui/controls.h"
#include "ui/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

#include <atomic>
#include <tuple>
#include <utility>

namespace dialogshots {

namespace {

// The Setup sheet with the pages built so far, the origin page at its place.
// The origin page after the operator measured two media on the demo machine's table.
std::unique_ptr<QWidget> MeasuredOriginPage(machine::FrameLink& frame) {
    // The page is driven as an operator would do it: sheet shown, origin page active, both
    // selectors set, then the measurement. If the sheet holds no origin page, it is returned as it
    // stands, with its pages kept and nothing measured.
    auto sheet = settingswin::MakeSetupSheet(frame, nullptr, 0, settingswin::BuiltSetupPages());
    sheet->adjustSize();
    sheet->show();
    auto* page = sheet->findChild<settingswin::CPrintSettingOrigin*>();
    if (!page)
        return sheet;
    sheet->SetActivePage(sheet->GetPageIndex(page));
    auto* type = ui::FindControl<QComboBox>(page, 1130);
    auto* count = ui::FindControl<QComboBox>(page, 848);
    // setCurrentIndex changes the box but does not emit activated, which Qt keeps for a choice
    // made by the user. The signal is therefore emitted by hand for both boxes, so that the slots
    // connected to it run. Indexes count from zero: 1 is the second entry of `type`, 2 the third
    // of `count`.
    type->setCurrentIndex(1);
    emit type->activated(1);
    count->setCurrentIndex(2);
    emit count->activated(2);
    // the boards answer once the machine is ready
    ui::WaitPumpingUntil([&frame] { return frame.Gate().MachineState() == machine::state::kReady; }, 60000);
    // The wait above is bounded at a minute and its result is not looked at, so the measurement is
    // started either way.
    page->OnMeasure();
    // one shot of the sheet on that page
    auto* tabs = sheet->findChild<QTabWidget*>();
    // SaveShots makes one picture per tab, so the other pages are taken out. The first loop drops
    // pages from the front until the origin page stands at index 0, the second drops what follows
    // it: A, B, origin, C becomes origin, C and then origin alone. The order matters, because
    // index 1 is sure to be a page to drop only once the origin page is at 0. Both loops stop at
    // one tab, so the sheet is not emptied.
    while (tabs && tabs->count() > 1 && tabs->widget(0) != page)
        sheet->RemovePage(0);
    while (tabs && tabs->count() > 1)
        sheet->RemovePage(1);
    return sheet;
}

// The shots print nothing: every test print is refused at the gate.
calibration::TestPrintStarter& NoTestPrints() {
    // The job reaches StartTestPrint as a unique_ptr by value, so refusing it also destroys it.
    // The one instance is static because the dialogs are handed a reference to it and live on
    // after the maker has returned.
    struct Refusing : calibration::TestPrintStarter {
        bool OnCleanFlashReturn(int) override { return false; }
        bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob>) override { return false; }
    };
    static Refusing refusing;
    return refusing;
}

// The calibration dialog with the test popup of test button `button` open, in one picture: the popup is
// a window of its own, drawn where it stands over the dialog.
std::unique_ptr<QWidget> CalibrationTestPopup(machine::FrameLink& frame, int button) {
    // The dialog lives only inside this function: what leaves it is a label with the finished
    // picture, since a grab of the dialog alone would miss the popup window. If the button is not
    // found or opens no popup, the picture is just the dialog.
    calibrationwin::CDialogCalibrationMuti dialog(frame, nullptr);
    dialog.adjustSize();
    dialog.show();
    QApplication::processEvents();
    if (auto* pressed = ui::FindControl<QPushButton>(&dialog, button))
        pressed->click();
    QApplication::processEvents();
    // Positions are measured from the dialog's top left corner. For a dialog of 400x300 and a
    // popup of 100x120 at (-20, 250), the union starts at (-20, 0) and is 420x370.
    const QPoint origin = dialog.mapToGlobal(QPoint(0, 0));
    QRect area(QPoint(0, 0), dialog.size());
    QMenu* popup = dialog.TestPopup();
    QRect popupArea;
    if (popup && popup->isVisible()) {
        popupArea = QRect(popup->mapToGlobal(QPoint(0, 0)) - origin, popup->size());
        area = area.united(popupArea);
    }
    QPixmap picture(area.size());
    // A new QPixmap has undefined contents, and the union can hold corners that neither window
    // covers, so the ground is painted first.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Shifting by the union's corner brings negative positions into the picture: in the example
    // above the dialog lands at (20, 0) and the popup at (0, 250). The popup is drawn second
    // because it lies over the dialog.
    painter.drawPixmap(-area.topLeft(), dialog.grab());
    if (!popupArea.isNull())
        painter.drawPixmap(popupArea.topLeft() - area.topLeft(), popup->grab());
    painter.end();
    auto shot = std::make_unique<QLabel>();
    shot->setPixmap(picture);
    // the whole picture, however large the screen
    shot->setFixedSize(picture.size());
    return shot;
}

} // namespace

namespace {
std::atomic<int> readingPauseMs{settings::HeadTempReader::kPauseMs};
} // namespace

// Reaches only temperature pages made after the call: their maker reads the value once, as it
// constructs the page.
void SetReadingPause(int ms) {
    readingPauseMs = ms;
}

// The list is built on the first call and shared by later ones. Building it creates no widget, as
// an entry holds only a function. A lambda may return a unique_ptr to its own dialog class;
// std::function converts it to unique_ptr<QWidget>, and the virtual destructor of QWidget lets the
// caller delete it through that type.
const std::vector<DialogShot>& Dialogs() {
    static const std::vector<DialogShot> dialogs = {
        {"calibration",
         [](machine::FrameLink& frame) {
             return std::make_unique<calibrationwin::CDialogCalibrationMuti>(frame, nullptr);
         }},
        {"calibration-second-media",
         [](machine::FrameLink& frame) {
             auto dialog = std::make_unique<calibrationwin::CDialogCalibrationMuti>(frame, nullptr);
             // as the operator picks the second media of the selector
             using D = calibrationwin::CDialogCalibrationMuti;
             if (auto* media = ui::FindControl<QComboBox>(dialog.get(), D::IDC_MEDIA);
                 media && media->count() >= 2) {
                 // The dialog's handlers are called directly, in the order of a user's choice: the
                 // list opens, the index changes, the selection is handled. With fewer than two
                 // media the whole block is skipped, so the dialog stays as it opened and nothing
                 // is saved here.
                 dialog->OnMediaDropDown();
                 media->setCurrentIndex(1);
                 dialog->OnMediaSelChange(1);
                 // the switch saved the new position: the next shots open on the media the folder names
                 GetPrintParam()->MachineSettings.CaliFileCurIndex = 0;
                 SaveParam();
             }
             return dialog;
         }},
        {"calibration-testpopup-horizontal",
         [](machine::FrameLink& frame) {
             return CalibrationTestPopup(frame, calibrationwin::CDialogCalibrationMuti::IDC_HORIZONTAL_TEST);
         }},
        {"calibration-testpopup-white",
         [](machine::FrameLink& frame) {
             // the white test shows for white rows set off from the colours: the picture sets them off
             // for its moment when the printer has them in line
             auto& h = GetPrintParam()->MachineSettings.HeadArrangement;
             const auto kept = std::pair{h.WhiteHeadVerPos, h.WhiteHeadNoDummy};
             // A pair of (0, 0) becomes (1, 1) for the picture and returns to (0, 0) below. A
             // position other than 0 already sets the rows off and is used as it is.
             if (h.WhiteHeadVerPos == 0)
                 h.WhiteHeadVerPos = 1, h.WhiteHeadNoDummy = 1;
             auto shot = CalibrationTestPopup(
                 frame, calibrationwin::CDialogCalibrationMuti::IDC_WHITE_HORIZONTAL_TEST);
             // The values can go back now: the label holds a finished picture, and the dialog that
             // was built on the changed settings is already destroyed.
             std::tie(h.WhiteHeadVerPos, h.WhiteHeadNoDummy) = kept;
             return shot;
         }},
        {"feedstep",
         [](machine::FrameLink& frame) {
             return std::make_unique<calibrationwin::CTestStepDlg>(frame, NoTestPrints(), nullptr);
         }},
        {"featherlines",
         [](machine::FrameLink&) {
             return std::make_unique<calibrationwin::CDlgStepFeatherLineSetup>(nullptr);
         }},
        {"wholetablestep",
         [](machine::FrameLink&) {
             return std::make_unique<calibrationwin::CDlgStepForWholeFlat>(NoTestPrints(), nullptr);
         }},
        {"headvertical",
         [](machine::FrameLink& frame) {
             return std::make_unique<calibrationwin::CTestVertDlg>(frame, NoTestPrints(), nullptr);
         }},
        {"calibrationsets",
         [](machine::FrameLink& frame) {
             return std::make_unique<calibrationwin::CDlgCaliFile>(frame, nullptr);
         }},
        {"xymotor",
         [](machine::FrameLink& frame) {
             return std::make_unique<calibrationwin::CXyMotorCaliDlg>(frame, nullptr);
         }},
        {"password", [](machine::FrameLink&) { return std::make_unique<headdrivewin::CDlgPasswordInput>(); }},
        {"headvoltage",
         [](machine::FrameLink& frame) {
             return std::make_unique<headdrivewin::CVoltageSetCrl>(frame, nullptr);
         }},
        {"km1024ivoltage",
         [](machine::FrameLink& frame) {
             return std::make_unique<headdrivewin::CDlgVoltKM1024i>(frame, nullptr);
         }},
        {"wavedownload-kyocera",
         [](machine::FrameLink& frame) {
             auto dialog = std::make_unique<headdrivewin::CKyoceraWaveSetup>(frame, nullptr);
             // The Ricoh entry below uses the same dialog class; only the head type, set after
             // construction and before the dialog is handed over, tells the two pictures apart.
             dialog->SetHeadType("Kyocera");
             return dialog;
         }},
        {"wavedownload-ricoh",
         [](machine::FrameLink& frame) {
             auto dialog = std::make_unique<headdrivewin::CKyoceraWaveSetup>(frame, nullptr);
             dialog->SetHeadType("Ricoh");
             return dialog;
         }},
        {"ricohwave",
         [](machine::FrameLink& frame) {
             return std::make_unique<headdrivewin::CRicohWaveSettingDlg>(frame, nullptr);
         }},
        {"xaar382",
         [](machine::FrameLink& frame) {
             return std::make_unique<headdrivewin::CXaar382CommandDlg>(frame, nullptr);
         }},
        {"uvlamp",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CDialogSetLight>(frame, nullptr);
         }},
        {"uvlamp-older",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CUVlampContral>(frame, nullptr);
         }},
        {"uvlamp-segments",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CDialogSetLightSegment>(frame, nullptr);
         }},
        {"carriagelift",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CCarriageCtrl>(frame, nullptr);
         }},
        {"cleaningoptions",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CScrapeTarselSetup>(frame, nullptr);
         }},
        {"singlecolourpurge",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CPurgeDlg>(frame, nullptr);
         }},
        {"tension",
         [](machine::FrameLink& frame) {
             // the dialog of a VY machine (rear drive, one fan), whatever series the folder's printer is
             auto& series = GetPrintParam()->MachineSettings.CurrentPrinter.PrinterSeries;
             // This has to be a copy, as `series` refers into the shared settings and is
             // overwritten on the next line. The dialog is constructed while the series reads VY;
             // whatever reads it after the maker has returned finds the folder's own series again.
             const std::string kept = series;
             series = "VY";
             auto dialog = std::make_unique<maintenancewin::CTightenUpSetup>(frame, nullptr);
             series = kept;
             return dialog;
         }},
        {"inksupply",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CDlgInkLevelSetup>(frame, nullptr);
         }},
        {"zaxis",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CZxisControl>(frame, nullptr);
         }},
        {"autofeeding",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CDlgAutoFeeding>(frame, nullptr);
         }},
        {"rollers",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CDlgRvSetup>(frame, nullptr);
         }},
        {"rollers-base",
         [](machine::FrameLink&) {
             return std::make_unique<maintenancewin::CDlgRVYMoveSetup>(maintenance::kRvRear, nullptr);
         }},
        {"frontbeam",
         [](machine::FrameLink& frame) {
             auto dialog = std::make_unique<maintenancewin::CFrontBeamAutoControl>(frame, nullptr);
             dialog->QueryState();
             return dialog;
         }},
        {"system",
         [](machine::FrameLink& frame) {
             return settingswin::MakeSystemSheet(frame, nullptr,
                                                 {.makeMotionPage = settingswin::MakeMotionPage});
         }},
        {"inkheadtypes",
         [](machine::FrameLink& frame) {
             return std::make_unique<maintenancewin::CDlgInkHeadTypeSet>(frame, nullptr);
         }},
        {"varnish", [](machine::FrameLink&) { return std::make_unique<settingswin::CVarnishHeadSetup>(); }},
        {"printscheme",
         [](machine::FrameLink&) { return std::make_unique<settingswin::CDiaologSetProject>(); }},
        {"setup",
         [](machine::FrameLink& frame) {
             return settingswin::MakeSetupSheet(frame, nullptr, 0, settingswin::BuiltSetupPages());
         }},
        {"maskeditor",
         [](machine::FrameLink&) { return std::make_unique<settingswin::CDialogMaskProject>(); }},
        {"origin-measured", MeasuredOriginPage},
        {"origin-correction",
         [](machine::FrameLink&) {
             // Set before the page is constructed, so that the constructor already finds slot 1.
             // The value stays in place after the maker returns.
             settings::CorrectionSlot = 1;
             return std::make_unique<settingswin::CMeasureAdjust>();
         }},
        {"origin-reverseoffset",
         [](machine::FrameLink&) { return std::make_unique<settingswin::CDlgReverseYOffset>(); }},
        {"origin-reddot",
         [](machine::FrameLink&) { return std::make_unique<calibrationwin::CReddotCalibration>(); }},
        {"origin-locatpins",
         [](machine::FrameLink&) { return std::make_unique<maintenancewin::CLocatPinsOrigin>(); }},
        {"origin-dualorigin",
         [](machine::FrameLink& frame) {
             // The settings are read when the maker runs, not when the list is built, so the
             // dialog gets the origin of the printer loaded at that moment.
             const auto& m = GetPrintParam()->MachineSettings;
             return std::make_unique<maintenancewin::CDlgMultiOriginSetup>(
                 frame, false, static_cast<float>(m.OriginPos), static_cast<float>(m.OriginPosY));
         }},
        {"origin-edge", [](machine::FrameLink&) { return std::make_unique<maintenancewin::CEdgeSetting>(); }},
        {"temperature",
         [](machine::FrameLink& frame) {
             settingswin::SetupSheetParts parts;
             // The temperature page is the single entry of `before`, which is why it is looked for
             // at index 0 further down. A different order of pages would make the cast there fail
             // and skip the wait for its readings.
             parts.before = {[](machine::FrameLink& f) {
                 return new settingswin::CPrintSettingTemp(f, readingPauseMs.load());
             }};
             auto sheet = settingswin::MakeSetupSheet(frame, nullptr, 0, parts);
             // the page as it reads after two cycles of the reading, once the boards have started
             ui::WaitPumpingUntil([&frame] { return frame.Gate().MachineState() == machine::state::kReady; },
                                  60000);
             sheet->show();
             // The frame has to be ready and the sheet shown before the readings are counted. Both
             // waits are bounded, at 60 and 30 seconds, and their results are not used: a machine
             // that answers too slowly still gives a picture, of the page as far as it got.
             if (auto* page = dynamic_cast<settingswin::CPrintSettingTemp*>(sheet->GetPage(0)))
                 ui::WaitPumpingUntil([page] { return page->Refreshes() >= 2; }, 30000);
             return sheet;
         }},
    };
    return dialogs;
}

namespace {

// Pending events are handled first, so that layout and updates caused by showing the dialog or
// changing its tab are in the picture. An empty path stands for a picture that could not be
// written.
std::filesystem::path Save(QWidget& dialog, const std::filesystem::path& path) {
    QApplication::processEvents();
    if (!dialog.grab().save(QString::fromStdString(path.string()), "PNG"))
        return {};
    return path;
}

} // namespace

// The folder must exist, since saving a pixmap does not create it. The dialog is left hidden, and
// on its last tab if it has tabs.
std::vector<std::filesystem::path> SaveShots(QWidget& dialog, const std::filesystem::path& folder,
                                             const std::string& stem) {
    dialog.adjustSize();
    dialog.show();
    std::vector<std::filesystem::path> written;
    // findChild searches the whole tree below the dialog and gives null if there is no tab
    // control. That case and a control without tabs both count as 0 pages and lead to one plain
    // picture.
    auto* tabs = dialog.findChild<QTabWidget*>();
    const int pages = tabs ? tabs->count() : 0;
    if (pages == 0)
        written.push_back(Save(dialog, folder / (stem + ".png")));
    // Tab numbers count from zero: the stem "setup" with three tabs gives setup-0.png, setup-1.png
    // and setup-2.png.
    for (int page = 0; page < pages; ++page) {
        tabs->setCurrentIndex(page);
        written.push_back(Save(dialog, folder / (stem + "-" + std::to_string(page) + ".png")));
    }
    dialog.hide();
    // Failed pictures are dropped from the result, so a list shorter than the number of tabs, or
    // an empty one, is how a caller learns of them. If the second of three tabs fails, the paths
    // ending in -0 and -2 remain.
    std::erase(written, std::filesystem::path{});
    return written;
}

} // namespace dialogshots
