#pragma once

// The operator's calibration workbench: the modeless dialog 1047 "校准". It lives as long as the main
// window, hidden and shown on request (calibrationwin/calibrationowner.h), and shows the values of the
// settings record again each time it is shown or hidden. Its tab holds the forward and reverse
// horizontal panels; the vertical group labels its eight edits by the head arrangement; the bulk
// buttons change every enabled cell of the panel on show; the feed buttons move the media.

#include "calibration/horigrid.h"
#include "calibrationwin/horizontalpanels.h"

#include <QComboBox>
#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QTimer;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
struct PrintParam;

namespace machine {
class FrameLink;
}
namespace calibration {
class TestPrintStarter;
enum class DialogTest;
} // namespace calibration
namespace ui {
class DataExchange;
class SpinEdit;
} // namespace ui

namespace calibrationwin {

// A list box that tells when its list drops down and closes up.
class CloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;

signals:
    void DroppedDown();
    void ClosedUp();
};

class CDialogCalibrationMuti : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1047,
        IDC_MEDIA = 1951,
        IDC_ADD_MEDIA = 1932,
        IDC_DELETE_MEDIA = 1933,
        IDC_COPY_TO_MEDIA = 1972,
        IDC_COPY_TO_MEDIA_LIST = 848,
        IDC_NOZZLE_CHECK = 1116,
        IDC_HEAD_ARRANGEMENT = 1118,
        IDC_SKEW_CHECK = 1934,
        IDC_STEP_TEST = 1957,
        IDC_VERTICAL_TEST = 1961,
        IDC_HORIZONTAL_TEST = 1959,
        IDC_WHITE_HORIZONTAL_TEST = 1960,
        IDC_TOTAL_PASS = 1337,
        IDC_IMPROVE = 1759,
        IDC_LAYERING = 1146,
        IDC_FEATHER_LINES = 1170,
        IDC_FEATHER_ADVANCED = 1817,
        IDC_REFERENCE = 1917,
        IDC_REFERENCE_SPIN = 1241,
        IDC_STEP = 1141,
        IDC_STEP_SPIN = 1060,
        IDC_FINE = 1142,
        IDC_FINE_SPIN = 1137,
        IDC_VERTICAL_GROUP = 1977,
        IDC_HEADER = 6666,
        IDC_HORIZONTAL_GROUP = 1978,
        IDC_RESOLUTION = 1138,
        IDC_SPEED = 1134,
        IDC_COPY_TO_SPEED = 1973,
        IDC_COPY_TO_SPEED_LIST = 1135,
        IDC_GREY_LEVEL = 1953,
        IDC_TAB = 1955,
        IDC_FEED_DISTANCE = 1168,
        IDC_FEED_DOWN = 1115,
        IDC_FEED_UP = 1723,
        IDC_PLUS5 = 1209,
        IDC_MINUS5 = 1572,
        IDC_PLUS1 = 1571,
        IDC_MINUS1 = 1125,
        IDC_ZERO = 1208,
        IDC_APPLY = 1954,
    };
    // The eight vertical values V0 (K, the reference) to V7: edit and spin.
    static constexpr std::array<std::array<int, 2>, 8> kVerticalControls = {{{558, 481},
                                                                             {360, 732},
                                                                             {667, 304},
                                                                             {1289, 313},
                                                                             {1290, 1292},
                                                                             {1291, 791},
                                                                             {1525, 1240},
                                                                             {1528, 1059}}};
    static constexpr int kVerticalWorkListSize = 128;
    static constexpr int kStepLimit = 120;

    // Builds the window hidden, over `parent` (the main frame), and initialises it.
    CDialogCalibrationMuti(machine::FrameLink& frame, QWidget* parent);
    ~CDialogCalibrationMuti() override;

    // Values bound to the edits (DoDataExchange), and the dialog's working values.
    int ReferenceValue = 0;
    int StepValue = 0;
    std::array<int, 8> VerticalValues{};
    std::string FineStepText;
    float FeedDistanceMm = 0;
    std::vector<int> VerticalWorkList;
    int TestPopupKind = 4;
    int RememberedMedia = 0;

    CTestHorizontalPosDlg* ForwardPanel() const { return forward_; }
    CTestHorizontalRevDlg* ReversePanel() const { return reverse_; }
    // The panel of the selected tab item.
    CTestHorizontalDlg* PanelOnShow() const;

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    // Disables (enables) the edit and spin of columns first..last of a row of the forward or reverse
    // panel; rows 0 to 7 have columns 0 to 11, rows 8 to 15 columns 0 to 7 (enabling: rows 0 to 7).
    void DisableCellRange(int row, int firstColumn, int lastColumn, bool forward);
    void EnableCellRange(int row, int firstColumn, int lastColumn, bool forward);
    // Zeroes, or moves by `delta` within -100..100, every enabled cell of one panel's Values (the
    // forward reference cell never).
    void AdjustVisibleCells(bool setZero, int delta, bool reversePanel);
    // The frame's vertical test command (test code 5).
    void RunVerticalCheck();

    // The test buttons. The first three run the frame's test command and stay off for a second (one
    // timer for all three), so a double click starts one test; the others record the popup kind and
    // show the test popup under the button.
    static constexpr int kTestButtonTimer = 10196;
    static constexpr int kMenuPrint = 32974, kMenuEffect = 32975, kMenuCheck = 32976;
    void OnNozzleCheckButton();
    void OnHeadArrangementButton();
    void OnSkewCheckButton();
    void OnStepTestButton();
    void OnVerticalTestButton();
    void OnHorizontalTestButton();
    void OnWhiteHorizontalTestButton();
    void OnTimer();
    // The popup's items for a kind on the settings in force (commands, in order).
    std::vector<int> TestPopupCommands(int kind) const;
    void OnTestMenuPrint();
    void OnTestMenuEffect();
    void OnTestMenuCheck();
    void PrintStepTest();
    void PrintStepCheck();
    void PrintVerticalCorrection();
    void PrintHorizontalTest();
    void PrintHorizontalCheck();
    void PrintBidirectionalTest();
    void PrintWhiteHorizontalTest();
    void PrintWhiteHorizontalCheck();
    void PrintWhiteBidirectionalTest();
    // The popup as shown (null when none is open); the test seam.
    QMenu* TestPopup() const { return popup_; }
    // Shows the values again: the unapplied edits are dropped.
    void RefreshValues();

    // The horizontal grid of speed index s and resolution index r, after taking the stored set of the
    // grey level and test height into the working lists when asked: which cells show which head, their
    // values, and the enabled cells.
    void RefreshHoriGrids(int speedIndex, int resolutionIndex, bool loadStoredSet);
    // The panels' values and enabled cells from the list of s and r.
    void LoadHoriGrid(int speedIndex, int resolutionIndex);
    // The typed values of both panels into the list of Speed and the resolution selected, and the working
    // tables into the stored set; nothing when a value is refused or there is no such list. No file is
    // written.
    bool StoreHoriGrid();
    // What the panels show now.
    const calibration::HoriGridLayout& HoriGrid() const { return horiGrid_; }
    // "复制到": the media (with two or more) or the speeds, offered in a list that drops down.
    void OnCopyToMedia();
    void OnCopyToSpeed();

    // The step group: the entry of total-pass index t shown; Apply's stores of the step and the vertical
    // values (false when an edit was refused: nothing stored).
    void LoadStepValues(int totalPass);
    bool StoreStepValues();
    void LoadVerticalValues();
    bool StoreVerticalValues();
    // The layer mode the layering controls select (0 to 4).
    int LayerMode() const;
    // "应用": every edit into the settings, the media's set and the settings files.
    void OnApply();
    void OnStepSelectorChange();
    void OnImproveClicked();
    // "高级": the feather-line counts; OK applies, and the selector shows the counts either way.
    void OnFeatherAdvanced();
    void OnGreyLevelSelChange(int selection);
    void OnCopyToSpeedSelChange(int selection);

    // The media selector and the calibration sets of the current printer.
    void FillMediaList();
    void OnMediaDropDown();
    void OnMediaSelChange(int selection);
    void OnAddMedia();
    void OnDeleteMedia();
    void OnCopyToMediaSelChange(int selection);
    // The selected media's set written from the settings in force (when there is one), then the settings.
    void SaveCurrentMediaSet();

    void OnShowWindow(bool show);
    void OnBulkAdjust(int delta);
    void OnZero();
    void OnMediaFeed(bool down);
    void OnFineValueStep(int delta);
    void EnableApply();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OnInitDialog();
    QWidget* BuildMediaAndTests();
    QWidget* BuildStepGroup();
    QWidget* BuildVerticalGroup();
    QWidget* BuildHorizontalGroup();
    QWidget* BuildFeedRow();
    void InitVerticalGroup(const PrintParam& param);
    void InitTabAndPanels(const PrintParam& param);
    void InitHoriSelectors(const PrintParam& param);
    void InitStepSelectors(const PrintParam& param);
    void RefillFeatherLines();
    void RefreshLayering(const PrintParam& param);
    void DropDownCopyList(CloseUpComboBox* list, const QComboBox* from);
    void PressGuardedTest(int buttonIndex, int command);
    void ShowTestPopup(int kind, QPushButton* button);
    bool LaunchHorizontal(calibration::DialogTest test);
    void SetCellRangeEnabled(int row, int firstColumn, int lastColumn, bool forward, bool enabled);
    void ConnectApplyEnabling();
    PrintParam& Param() const;

    machine::FrameLink& frame_;
    CloseUpComboBox* media_ = nullptr;
    CloseUpComboBox* copyToMedia_ = nullptr;
    std::array<QPushButton*, 7> testButtons_{};
    QComboBox* totalPass_ = nullptr;
    QCheckBox* improve_ = nullptr;
    QComboBox* layering_ = nullptr;
    QComboBox* featherLines_ = nullptr;
    ui::SpinEdit* reference_ = nullptr;
    ui::SpinEdit* step_ = nullptr;
    ui::SpinEdit* fine_ = nullptr;
    QTableWidget* header_ = nullptr;
    std::array<ui::SpinEdit*, 8> vertical_{};
    QComboBox* resolution_ = nullptr;
    QComboBox* speed_ = nullptr;
    CloseUpComboBox* copyToSpeed_ = nullptr;
    QComboBox* greyLevel_ = nullptr;
    QTabWidget* tab_ = nullptr;
    CTestHorizontalPosDlg* forward_ = nullptr;
    CTestHorizontalRevDlg* reverse_ = nullptr;
    QLineEdit* feedDistance_ = nullptr;
    QPushButton* apply_ = nullptr;
    calibration::HoriGridLayout horiGrid_;
    std::unique_ptr<calibration::TestPrintStarter> tests_;
    QTimer* testButtonTimer_ = nullptr;
    QMenu* popup_ = nullptr;
};

} // namespace calibrationwin
