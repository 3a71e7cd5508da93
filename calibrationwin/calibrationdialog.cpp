/*
 * Runs the calibration window, in which the operator picks a media set, edits its step, vertical
 * and horizontal values, and prints test patterns. The values live in the shared print parameters
 * behind Param(): the load methods copy them into members and from there to the controls, and the
 * store methods take the way back. Apply runs the stores and then saves both the media set and the
 * parameters. The constructor builds the controls first, then connects them, then fills them,
 * because the refresh methods read the current entries of the lists. A test button either sends a
 * command to the main frame or opens a small menu whose choice goes to LaunchDialogTest.
 */
#include "calibrationwin/calibrationdialog.h"

#include "calibrationwin/dialogkit.h"
#include "calibrationwin/stepsetupdialogs.h"

#include "calibration/calibrationlayout.h"
#include "calibration/calvalues.h"
#include "calibration/mediafeed.h"
#include "calibration/testlaunch.h"
#include "machine/framelink.h"
#include "params/calisets.h"
#include "params/headlayout.h"
#include "params/paramsave.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"
#include "ui/exchange.h"
#include "ui/framekeys.h"
#include "ui/messagebox.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace calibrationwin {

namespace cal = calibration;

namespace {

// Commands for the frame's RunCommand. This one serves two places: the head arrangement button and
// the check entry of the vertical test's menu.
constexpr int kVerticalTestCommand = 32790;
constexpr int kNozzleCheckCommand = 32791;
constexpr int kSkewCheckCommand = 32878;
constexpr int kTestButtonPause = 1000; // ms a guarded test button stays off
constexpr int kPopupLeftOfEdge = 20;
constexpr int kMediaLabel = 62022;     // "介质管理"
constexpr int kMediaNameText = 62023;  // "名称"
constexpr int kConfirmCaption = 62024; // "提示"
constexpr int kEnterName = 62025;      // "请输入名称"
constexpr int kNameExists = 62026;     // "名称已经存在"
constexpr int kConfirmDelete = 62027;  // "确认删除"
constexpr int kResetText = 62029;      // "重置"
constexpr const char* kCopyCaption = "Tip";

// Static texts of the template without an identifier of their own.
enum CalibrationStaticText { kStepGroupTitle, kPixelsUnit, kMillimetresUnit, kFirstLayeringItem };
// The layering entries are consecutive static texts starting at kFirstLayeringItem, so with 3 as
// the first index they take texts 3 to 6.
constexpr int kLayeringItems = 4;

// Looks a text up by control identifier in this dialog's template; control 0 gives the window
// title.
QString CalibrationText(int control) {
    return ui::DialogText(CDialogCalibrationMuti::IDD, control);
}

// The index counts from res::kStaticTexts, so kMillimetresUnit, which is 2 in the enum, reads the
// text at kStaticTexts + 2.
QString CalibrationStaticText(int index) {
    return ui::DialogText(CDialogCalibrationMuti::IDD, res::kStaticTexts + index);
}

// the grey levels' list items
constexpr int kOneBitText = 52, kTwoBitText = 53;

// QColor::fromRgb ignores the alpha byte, so the colour comes out opaque whatever the top byte of
// the value holds.
QColor Colour(cal::Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The test buttons and the icons their template gives them.
struct TestButton {
    int id;
    int icon;
};
// The order is a contract. testButtons_ and the handler table follow it, PressGuardedTest uses
// positions 0 to 2, the menus open at positions 3 to 6, and the white horizontal test is reached
// as the last element. Moving an entry means changing all of these.
constexpr TestButton kTestButtons[] = {{CDialogCalibrationMuti::IDC_NOZZLE_CHECK, 943},
                                       {CDialogCalibrationMuti::IDC_HEAD_ARRANGEMENT, 949},
                                       {CDialogCalibrationMuti::IDC_SKEW_CHECK, 947},
                                       {CDialogCalibrationMuti::IDC_STEP_TEST, 948},
                                       {CDialogCalibrationMuti::IDC_VERTICAL_TEST, 949},
                                       {CDialogCalibrationMuti::IDC_HORIZONTAL_TEST, 944},
                                       {CDialogCalibrationMuti::IDC_WHITE_HORIZONTAL_TEST, 944}};

struct BulkButton {
    int id;
    const char* text;
    int delta;
};
// The delta is handed to OnBulkAdjust as it stands, so another step size needs only another row
// here.
constexpr BulkButton kBulkButtons[] = {{CDialogCalibrationMuti::IDC_PLUS5, "+5", 5},
                                       {CDialogCalibrationMuti::IDC_MINUS5, "-5", -5},
                                       {CDialogCalibrationMuti::IDC_PLUS1, "+1", 1},
                                       {CDialogCalibrationMuti::IDC_MINUS1, "-1", -1}};

// Maps icon numbers to standard icons of the running style. Numbers not listed end at the right
// arrow: 944, used by both horizontal tests, is one of them.
QIcon TestIcon(int icon) {
    const auto pixmap = icon == 1049   ? QStyle::SP_MediaPlay
                        : icon == 1048 ? QStyle::SP_FileDialogDetailedView
                        : icon == 1047 ? QStyle::SP_DialogYesButton
                        : icon == 943  ? QStyle::SP_FileDialogContentsView
                        : icon == 947  ? QStyle::SP_BrowserReload
                        : icon == 948  ? QStyle::SP_ArrowDown
                        : icon == 949  ? QStyle::SP_FileDialogListView
                                       : QStyle::SP_ArrowRight;
    return QApplication::style()->standardIcon(pixmap);
}

QPushButton* CalibrationButton(int id, const QString& text, QWidget* parent) {
    return ui::SetControlId(new QPushButton(text, parent), id);
}

// A label and its control on one row of a form.
void AddRow(QGridLayout* grid, int row, const QString& label, QWidget* control, QWidget* after = nullptr) {
    // The label gets the control's own parent, so both belong to the same box and are destroyed
    // with it.
    grid->addWidget(new QLabel(label, control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
    if (after)
        grid->addWidget(after, row, 2);
}

} // namespace

// The signal goes out before the list opens, so a listener still reads the selection that was
// current before the operator picks. OnMediaDropDown depends on this order.
void CloseUpComboBox::showPopup() {
    emit DroppedDown();
    QComboBox::showPopup();
}

// Here the signal comes after the base class has closed the list, so a listener may hide the whole
// box in response, as the two copy lists do.
void CloseUpComboBox::hidePopup() {
    QComboBox::hidePopup();
    emit ClosedUp();
}

CDialogCalibrationMuti::CDialogCalibrationMuti(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), VerticalWorkList(kVerticalWorkListSize, 0), frame_(frame),
      tests_(std::make_unique<FrameTestPrints>(frame)) {
    // Single shot: one press of a guarded test button gives one timeout, and starting it again
    // while it runs begins the pause anew.
    testButtonTimer_ = new QTimer(this);
    testButtonTimer_->setSingleShot(true);
    testButtonTimer_->setInterval(kTestButtonPause);
    connect(testButtonTimer_, &QTimer::timeout, this, &CDialogCalibrationMuti::OnTimer);
    ui::SetControlId(this, IDD);
    setWindowTitle(CalibrationText(0));
    // the dialog runs over the main window, which keeps working beneath it
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildMediaAndTests());
    left->addWidget(BuildStepGroup());
    left->addWidget(BuildFeedRow());
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildVerticalGroup());
    right->addWidget(BuildHorizontalGroup(), 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    // arrows and the wheel change no spin, list or tab here
    new ui::FrameKeys(this, {.eatWheel = true});
    // The controls must all exist by now. Connecting before filling does no harm for textEdited,
    // activated and clicked, as Qt emits these for the operator's actions and not for values set
    // by code.
    ConnectApplyEnabling();
    OnInitDialog();
}

CDialogCalibrationMuti::~CDialogCalibrationMuti() = default;

// Gives writable access even from const methods, since the parameters belong to no dialog. The
// pointer is dereferenced as it comes, so the parameters must exist before this dialog is
// constructed.
PrintParam& CDialogCalibrationMuti::Param() const {
    return *GetPrintParam();
}

QWidget* CDialogCalibrationMuti::BuildMediaAndTests() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* mediaRow = new QHBoxLayout;
    mediaRow->addWidget(new QLabel(CalibrationText(IDC_MEDIA), box));
    media_ = ui::MarkDataText(
        ui::SetControlId(new CloseUpComboBox(box), IDC_MEDIA)); // media set names are the operator's
    mediaRow->addWidget(media_, 1);
    connect(media_, &CloseUpComboBox::DroppedDown, this, &CDialogCalibrationMuti::OnMediaDropDown);
    // The activated signal is used because FillMediaList and the handlers also move the selection
    // by code, and that must not load a set. It also fires when the current entry is picked again,
    // which OnMediaSelChange filters out.
    connect(media_, &QComboBox::activated, this, &CDialogCalibrationMuti::OnMediaSelChange);
    for (int id : {IDC_ADD_MEDIA, IDC_DELETE_MEDIA}) {
        auto* button = CalibrationButton(id, id == IDC_ADD_MEDIA ? "+" : "-", box);
        button->setFixedWidth(28);
        mediaRow->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                id == IDC_ADD_MEDIA ? &CDialogCalibrationMuti::OnAddMedia
                                    : &CDialogCalibrationMuti::OnDeleteMedia);
    }
    auto* copyToMedia = CalibrationButton(IDC_COPY_TO_MEDIA, CalibrationText(IDC_COPY_TO_MEDIA), box);
    connect(copyToMedia, &QPushButton::clicked, this, &CDialogCalibrationMuti::OnCopyToMedia);
    mediaRow->addWidget(copyToMedia);
    copyToMedia_ = ui::SetControlId(new CloseUpComboBox(box), IDC_COPY_TO_MEDIA_LIST);
    connect(copyToMedia_, &QComboBox::activated, this, &CDialogCalibrationMuti::OnCopyToMediaSelChange);
    mediaRow->addWidget(copyToMedia_);
    grid->addLayout(mediaRow, 0, 0, 1, 2);
    // Two buttons to a row, below the media row at 0. Button 0 goes to row 1, column 0; button 3
    // to row 2, column 1; button 6 to row 4, column 0.
    for (std::size_t i = 0; i < std::size(kTestButtons); ++i) {
        auto* button = CalibrationButton(kTestButtons[i].id, CalibrationText(kTestButtons[i].id), box);
        button->setIconSize(QSize(20, 20));
        button->setStyleSheet("text-align: left; padding: 3px 6px;");
        testButtons_[i] = button;
        grid->addWidget(button, 1 + static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    }
    // The handlers stand in the order of kTestButtons and are matched by position alone, so a new
    // test needs its entry at the same place in both tables.
    static constexpr void (CDialogCalibrationMuti::*kTestHandlers[])() = {
        &CDialogCalibrationMuti::OnNozzleCheckButton,        &CDialogCalibrationMuti::OnHeadArrangementButton,
        &CDialogCalibrationMuti::OnSkewCheckButton,          &CDialogCalibrationMuti::OnStepTestButton,
        &CDialogCalibrationMuti::OnVerticalTestButton,       &CDialogCalibrationMuti::OnHorizontalTestButton,
        &CDialogCalibrationMuti::OnWhiteHorizontalTestButton};
    for (std::size_t i = 0; i < std::size(kTestHandlers); ++i)
        connect(testButtons_[i], &QPushButton::clicked, this, kTestHandlers[i]);
    return box;
}

QWidget* CDialogCalibrationMuti::BuildStepGroup() {
    auto* group = new QGroupBox(CalibrationStaticText(kStepGroupTitle), this);
    auto* grid = new QGridLayout(group);
    totalPass_ = Combo(IDC_TOTAL_PASS, group);
    AddRow(grid, 0, CalibrationText(IDC_TOTAL_PASS), totalPass_);
    improve_ = ui::SetControlId(new QCheckBox(CalibrationText(IDC_IMPROVE), group), IDC_IMPROVE);
    layering_ = Combo(IDC_LAYERING, group);
    // Only the layering entries are fixed texts. The pass and feather line lists depend on the
    // parameters and are filled later by InitStepSelectors.
    for (int item = 0; item < kLayeringItems; ++item)
        layering_->addItem(CalibrationStaticText(kFirstLayeringItem + item));
    grid->addWidget(improve_, 1, 0);
    grid->addWidget(layering_, 1, 1, 1, 2);
    featherLines_ = Combo(IDC_FEATHER_LINES, group);
    auto* advanced = ui::MakeLinkLabel(CalibrationText(IDC_FEATHER_ADVANCED), IDC_FEATHER_ADVANCED, group);
    connect(advanced, &QLabel::linkActivated, this, &CDialogCalibrationMuti::OnFeatherAdvanced);
    AddRow(grid, 2, CalibrationText(IDC_FEATHER_LINES), featherLines_, advanced);
    reference_ = new ui::SpinEdit(IDC_REFERENCE, IDC_REFERENCE_SPIN, group);
    AddRow(grid, 3, CalibrationText(IDC_REFERENCE), reference_);
    step_ = new ui::SpinEdit(IDC_STEP, IDC_STEP_SPIN, group);
    AddRow(grid, 4, CalibrationText(IDC_STEP), step_, new QLabel(CalibrationStaticText(kPixelsUnit), group));
    fine_ = new ui::SpinEdit(IDC_FINE, IDC_FINE_SPIN, group);
    AddRow(grid, 5, CalibrationText(IDC_FINE), fine_,
           new QLabel(CalibrationStaticText(kMillimetresUnit), group));
    grid->setColumnStretch(1, 1);
    return group;
}

// Both feed buttons share one distance field and one handler; the flag tells the direction.
QWidget* CDialogCalibrationMuti::BuildFeedRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    feedDistance_ = ui::SetControlId(new QLineEdit(row), IDC_FEED_DISTANCE);
    feedDistance_->setFixedWidth(70);
    layout->addWidget(feedDistance_);
    layout->addWidget(new QLabel(CalibrationStaticText(kMillimetresUnit), row));
    auto* down = CalibrationButton(IDC_FEED_DOWN, CalibrationText(IDC_FEED_DOWN), row);
    auto* up = CalibrationButton(IDC_FEED_UP, CalibrationText(IDC_FEED_UP), row);
    layout->addWidget(down);
    layout->addWidget(up);
    layout->addStretch(1);
    connect(down, &QPushButton::clicked, this, [this] { OnMediaFeed(true); });
    connect(up, &QPushButton::clicked, this, [this] { OnMediaFeed(false); });
    return row;
}

QWidget* CDialogCalibrationMuti::BuildVerticalGroup() {
    auto* group =
        ui::SetControlId(new QGroupBox(CalibrationText(IDC_VERTICAL_GROUP), this), IDC_VERTICAL_GROUP);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(4);
    // the header only labels the edits below it
    header_ = ui::SetControlId(new QTableWidget(1, 8, group), IDC_HEADER);
    header_->horizontalHeader()->hide();
    header_->verticalHeader()->hide();
    header_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    header_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    header_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    header_->setFixedHeight(24);
    // A disabled table takes neither focus nor selection, so the keyboard goes past it to the
    // edits.
    header_->setEnabled(false);
    grid->addWidget(header_, 0, 0, 1, 8);
    for (int v = 0; v < 8; ++v) {
        const auto [edit, spin] = kVerticalControls[static_cast<std::size_t>(v)];
        vertical_[static_cast<std::size_t>(v)] = new ui::SpinEdit(edit, spin, group);
        grid->addWidget(vertical_[static_cast<std::size_t>(v)], 1, v);
        // Equal stretch gives the eight edits equal widths, like the stretched header sections
        // above them, so each edit stays under its own heading.
        grid->setColumnStretch(v, 1);
    }
    return group;
}

QWidget* CDialogCalibrationMuti::BuildHorizontalGroup() {
    auto* group =
        ui::SetControlId(new QGroupBox(CalibrationText(IDC_HORIZONTAL_GROUP), this), IDC_HORIZONTAL_GROUP);
    auto* layout = new QVBoxLayout(group);
    auto* selectors = new QHBoxLayout;
    resolution_ = Combo(IDC_RESOLUTION, group);
    speed_ = Combo(IDC_SPEED, group);
    greyLevel_ = Combo(IDC_GREY_LEVEL, group);
    // The position carries meaning: the bit depth is the index plus one, so entry 0 is 1 bit and
    // entry 1 is 2 bits. OnApply, LaunchHorizontal and OnGreyLevelSelChange all count on it.
    greyLevel_->addItems({CalibrationStaticText(kOneBitText), CalibrationStaticText(kTwoBitText)});
    copyToSpeed_ = ui::SetControlId(new CloseUpComboBox(group), IDC_COPY_TO_SPEED_LIST);
    connect(copyToSpeed_, &QComboBox::activated, this, &CDialogCalibrationMuti::OnCopyToSpeedSelChange);
    connect(greyLevel_, &QComboBox::activated, this, &CDialogCalibrationMuti::OnGreyLevelSelChange);
    selectors->addWidget(new QLabel(CalibrationText(IDC_RESOLUTION), group));
    selectors->addWidget(resolution_);
    selectors->addWidget(new QLabel(CalibrationText(IDC_SPEED), group));
    selectors->addWidget(speed_);
    auto* copyToSpeed = CalibrationButton(IDC_COPY_TO_SPEED, CalibrationText(IDC_COPY_TO_SPEED), group);
    connect(copyToSpeed, &QPushButton::clicked, this, &CDialogCalibrationMuti::OnCopyToSpeed);
    selectors->addWidget(copyToSpeed);
    selectors->addWidget(copyToSpeed_);
    selectors->addWidget(new QLabel(CalibrationText(IDC_GREY_LEVEL), group));
    selectors->addWidget(greyLevel_);
    selectors->addStretch(1);
    layout->addLayout(selectors);
    tab_ = ui::SetControlId(new QTabWidget(group), IDC_TAB);
    layout->addWidget(tab_, 1);
    auto* buttons = new QHBoxLayout;
    for (const auto& [id, text, delta] : kBulkButtons) {
        auto* button = CalibrationButton(id, text, group);
        // The delta is copied into the lambda, so each button keeps its own amount after the loop
        // has ended.
        connect(button, &QPushButton::clicked, this, [this, delta = delta] { OnBulkAdjust(delta); });
        buttons->addWidget(button);
    }
    auto* zero = CalibrationButton(IDC_ZERO, CalibrationText(IDC_ZERO), group);
    connect(zero, &QPushButton::clicked, this, &CDialogCalibrationMuti::OnZero);
    buttons->addWidget(zero);
    buttons->addStretch(1);
    apply_ = CalibrationButton(IDC_APPLY, CalibrationText(IDC_APPLY), group);
    connect(apply_, &QPushButton::clicked, this, &CDialogCalibrationMuti::OnApply);
    buttons->addWidget(apply_);
    layout->addLayout(buttons);
    return group;
}

// Called by the constructor once the controls are built and connected. The panels are created in
// here, so RefreshValues may not run before InitTabAndPanels.
bool CDialogCalibrationMuti::OnInitDialog() {
    // the selected media's set is in force before anything shows a value
    FillMediaList();
    // With no media the index is -1 and no set is loaded; the window then shows the parameters as
    // they stand.
    if (media_->currentIndex() >= 0)
        LoadCaliSet(media_->currentText().toStdString());
    const PrintParam& param = Param();
    // This and the other selector fills come before RefreshValues, which takes the pass, speed and
    // resolution from the current entries of these lists.
    InitStepSelectors(param);
    reference_->SetRange(-2000, 2000);
    // The same limit is used in DoDataExchange, so stepping and typing allow the same range of
    // step values.
    step_->SetRange(-kStepLimit, kStepLimit);
    fine_->SetRange(-kStepLimit, kStepLimit);
    // The fine value is decimal text and moves by the length of a pulse, so its steps are worked
    // out in OnFineValueStep instead of by whole numbers.
    fine_->SetStepHandler([this](int delta) { OnFineValueStep(delta); });
    InitVerticalGroup(param);
    InitHoriSelectors(param);
    InitTabAndPanels(param);
    RefreshValues();
    for (std::size_t i = 0; i < std::size(kTestButtons); ++i)
        testButtons_[i]->setIcon(TestIcon(kTestButtons[i].icon));
    // The controls now show what the parameters hold, so there is nothing to apply yet.
    apply_->setEnabled(false);
    copyToMedia_->hide();
    copyToSpeed_->hide();
    return true;
}

// Sets up the eight columns from one computed header, so a heading, its colours and the state of
// the edit below it come from the same source.
void CDialogCalibrationMuti::InitVerticalGroup(const PrintParam& param) {
    const cal::VerticalHeader header = cal::MakeVerticalHeader(param);
    for (int column = 0; column < 8; ++column) {
        const auto& c = header.columns[static_cast<std::size_t>(column)];
        auto* item = new QTableWidgetItem(ui::ToQString(c.text));
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(Colour(c.textColour));
        item->setBackground(Colour(c.background));
        // Leaving out the selectable and editable flags makes the heading a plain label. The table
        // takes ownership of the item in setItem.
        item->setFlags(Qt::ItemIsEnabled);
        header_->setItem(0, column, item);
        ui::SpinEdit* v = vertical_[static_cast<std::size_t>(column)];
        v->SetRange(cal::kCellLow, cal::kCellHigh);
        const bool enabled = header.enabled[static_cast<std::size_t>(column)];
        // Edit and spin are switched together, so a column that is not in use can be changed
        // neither by typing nor by stepping.
        v->Edit()->setEnabled(enabled);
        v->Spin()->setEnabled(enabled);
    }
}

void CDialogCalibrationMuti::InitTabAndPanels(const PrintParam& param) {
    const auto texts = cal::PanelTabTexts();
    forward_ = new CTestHorizontalPosDlg(param, tab_);
    reverse_ = new CTestHorizontalRevDlg(param, tab_);
    // The panels get the dialog's own Apply button, so BuildHorizontalGroup must have created it
    // before this point.
    forward_->SetApplyButton(apply_);
    reverse_->SetApplyButton(apply_);
    // Forward is tab 0 and reverse is tab 1; PanelOnShow tells the panels apart by this index.
    tab_->addTab(forward_, ui::ToQString(texts[0]));
    tab_->addTab(reverse_, ui::ToQString(texts[1]));
    tab_->tabBar()->setExpanding(true);
    // on the bar alone: a style sheet on the tab control would restyle every control of both panels
    tab_->tabBar()->setStyleSheet("QTabBar::tab { height: 20px; }");
    tab_->setCurrentIndex(0);
    // The last button is the white horizontal test, shown only where the parameters call for it.
    testButtons_.back()->setVisible(cal::ShowsWhiteHorizontalTest(param));
}

void CDialogCalibrationMuti::InitHoriSelectors(const PrintParam& param) {
    const int turkish = FindStringInList(param.LanguageList, "TUR");
    // For this language the speed names come from the dialog's own texts instead of the mode list,
    // while the index still means the same as MachineSettings.Speed. The check for zero or more
    // keeps a language list without the entry from counting as a match.
    if (turkish >= 0 && param.SystemSettings.Language == turkish) {
        for (int speed = 0; speed < kTurkishSpeeds; ++speed)
            speed_->addItem(CalibrationStaticText(kFirstTurkishSpeed + speed));
    } else {
        for (const std::string& speed : param.PrintModeLists.SpeedList)
            speed_->addItem(ui::ToQString(speed));
    }
    speed_->setCurrentIndex(param.MachineSettings.Speed);
    for (const std::string& resolution : param.PrintModeLists.HoriPrintResolutionList)
        resolution_->addItem(ui::ToQString(resolution));
    // When the current resolution is not found the index is negative, and the first entry is
    // selected instead.
    resolution_->setCurrentIndex(std::max(GetCurHoriResolutionIndex(), 0));
    // another speed or resolution shows its list as stored, without the stored set
    for (QComboBox* list : {speed_, resolution_})
        connect(list, &QComboBox::activated, this,
                [this] { RefreshHoriGrids(speed_->currentIndex(), resolution_->currentIndex(), false); });
}

void CDialogCalibrationMuti::ConnectApplyEnabling() {
    // The fine value is left out here because its steps go to OnFineValueStep, which enables Apply
    // itself.
    for (ui::SpinEdit* spin : {reference_, step_})
        connect(spin, &ui::SpinEdit::Stepped, this, &CDialogCalibrationMuti::EnableApply);
    for (ui::SpinEdit* spin : vertical_)
        connect(spin, &ui::SpinEdit::Stepped, this, &CDialogCalibrationMuti::EnableApply);
    // typing, not a refresh, enables Apply
    for (ui::SpinEdit* edit : {reference_, step_, fine_})
        connect(edit->Edit(), &QLineEdit::textEdited, this, &CDialogCalibrationMuti::EnableApply);
    for (ui::SpinEdit* edit : vertical_)
        connect(edit->Edit(), &QLineEdit::textEdited, this, &CDialogCalibrationMuti::EnableApply);
    // Choosing another pass count only shows other stored values, so it leaves Apply alone.
    // Layering and feather lines go through OnStepSelectorChange, which loads the values and
    // enables Apply too.
    connect(totalPass_, &QComboBox::activated, this, &CDialogCalibrationMuti::LoadStepValues);
    for (QComboBox* list : {layering_, featherLines_})
        connect(list, &QComboBox::activated, this, &CDialogCalibrationMuti::OnStepSelectorChange);
    // The clicked signal ignores the setChecked call in RefreshLayering, so a refresh does not
    // look like a change by the operator.
    connect(improve_, &QCheckBox::clicked, this, &CDialogCalibrationMuti::OnImproveClicked);
    // Each copy list is visible only while it is open: DropDownCopyList shows it, and closing it,
    // with or without a choice, hides it again.
    connect(copyToMedia_, &CloseUpComboBox::ClosedUp, copyToMedia_, &QWidget::hide);
    connect(copyToSpeed_, &CloseUpComboBox::ClosedUp, copyToSpeed_, &QWidget::hide);
}

// Describes both directions at once; the exchange object decides whether controls or members are
// written. The step is the one value given a range here.
void CDialogCalibrationMuti::DoDataExchange(ui::DataExchange& dx) {
    dx.Int(step_->Edit(), StepValue, -kStepLimit, kStepLimit)
        .Int(reference_->Edit(), ReferenceValue)
        .Text(fine_->Edit(), FineStepText);
    for (std::size_t v = 0; v < vertical_.size(); ++v)
        dx.Int(vertical_[v]->Edit(), VerticalValues[v]);
    dx.Real(feedDistance_, FeedDistanceMm);
}

// With true the controls are read into the members, and false comes back if a value is refused.
// With false the members are written to all fields of DoDataExchange, which replaces any text
// typed since the last read.
bool CDialogCalibrationMuti::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

CTestHorizontalDlg* CDialogCalibrationMuti::PanelOnShow() const {
    if (tab_->currentIndex() == 0)
        return forward_;
    return reverse_;
}

// Works on an inclusive range of columns in one row of one panel, edit and spin together.
void CDialogCalibrationMuti::SetCellRangeEnabled(int row, int firstColumn, int lastColumn, bool forward,
                                                 bool enabled) {
    CTestHorizontalDlg* panel = forward ? static_cast<CTestHorizontalDlg*>(forward_) : reverse_;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const int cell = cal::CellIndex(row, column);
        // A negative index means there is no cell at this place, so a range may run past the end
        // of a shorter row.
        if (cell < 0)
            continue;
        panel->Cell(cell)->Edit()->setEnabled(enabled);
        // the forward reference never moves
        const bool reference = forward && cell == cal::kReferenceCell;
        // The rule holds for the forward panel alone: the cell with the same index on the reverse
        // panel keeps a working spin.
        panel->Cell(cell)->Spin()->setEnabled(enabled && !reference);
    }
}

void CDialogCalibrationMuti::DisableCellRange(int row, int firstColumn, int lastColumn, bool forward) {
    SetCellRangeEnabled(row, firstColumn, lastColumn, forward, false);
}

void CDialogCalibrationMuti::EnableCellRange(int row, int firstColumn, int lastColumn, bool forward) {
    // Rows from kColourRows on are left in the state they have, so they cannot be enabled through
    // this method.
    if (row < cal::kColourRows)
        SetCellRangeEnabled(row, firstColumn, lastColumn, forward, true);
}

// Takes the enabled state of the edits, as LoadHoriGrid set it, to mark the cells that count. It
// changes the panel's Values only, so the caller must read the edits into them first and write
// them back to the screen afterwards.
void CDialogCalibrationMuti::AdjustVisibleCells(bool setZero, int delta, bool reversePanel) {
    CTestHorizontalDlg* panel = reversePanel ? static_cast<CTestHorizontalDlg*>(reverse_) : forward_;
    std::array<bool, cal::kPanelCells> enabled{};
    for (int cell = 0; cell < cal::kPanelCells; ++cell)
        enabled[static_cast<std::size_t>(cell)] = panel->Cell(cell)->Edit()->isEnabled();
    cal::AdjustVisibleCells(panel->Values, enabled, setZero, delta, panel->Panel());
}

// Sends the same command as the head arrangement button, but from a menu entry, so no button has
// to be paused.
void CDialogCalibrationMuti::RunVerticalCheck() {
    frame_.RunCommand(kVerticalTestCommand);
}

// The button goes off before the command is sent, so a quick second click cannot send it twice.
// The index must be 0, 1 or 2, because OnTimer turns on only those buttons again.
void CDialogCalibrationMuti::PressGuardedTest(int buttonIndex, int command) {
    testButtons_[static_cast<std::size_t>(buttonIndex)]->setEnabled(false);
    testButtonTimer_->start();
    frame_.RunCommand(command);
}

void CDialogCalibrationMuti::OnNozzleCheckButton() {
    PressGuardedTest(0, kNozzleCheckCommand);
}

void CDialogCalibrationMuti::OnHeadArrangementButton() {
    PressGuardedTest(1, kVerticalTestCommand);
}

void CDialogCalibrationMuti::OnSkewCheckButton() {
    PressGuardedTest(2, kSkewCheckCommand);
}

// One timer serves the three guarded buttons, and each press restarts it. If the first is pressed
// at 0 ms and the second at 600 ms, both come back at 1600 ms.
void CDialogCalibrationMuti::OnTimer() {
    for (std::size_t i = 0; i < 3; ++i)
        testButtons_[i]->setEnabled(true);
    testButtonTimer_->stop();
}

// The menu kinds 4 to 7 belong to the buttons at positions 3 to 6, so the kind is the position
// plus one.
void CDialogCalibrationMuti::OnStepTestButton() {
    ShowTestPopup(4, testButtons_[3]);
}

void CDialogCalibrationMuti::OnVerticalTestButton() {
    ShowTestPopup(5, testButtons_[4]);
}

void CDialogCalibrationMuti::OnHorizontalTestButton() {
    ShowTestPopup(6, testButtons_[5]);
}

void CDialogCalibrationMuti::OnWhiteHorizontalTestButton() {
    ShowTestPopup(7, testButtons_[6]);
}

// Starts from print, effect and check and removes what the kind does not offer. The two removals
// concern different kinds and never meet, so both can rely on the starting positions.
std::vector<int> CDialogCalibrationMuti::TestPopupCommands(int kind) const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    std::vector<int> commands{kMenuPrint, kMenuEffect, kMenuCheck};
    // The step and vertical tests have no effect pattern; their menu is print and check.
    if (kind == 4 || kind == 5)
        commands.erase(commands.begin() + 1);
    // the white rows of these layouts are aligned by the effect pattern alone
    const bool noWhitePrint =
        (h.PrintHeadRowWCVMode == 0 && h.EightWhiteFlag == 1) ||
        (h.GroupNo == 4 && h.ColorNo == 6 && h.WhiteHeadNoDummy == 1 && h.WhiteHeadVerPos < 0);
    // With GroupNo 4, ColorNo 6, WhiteHeadNoDummy 1 and WhiteHeadVerPos -1 the white menu becomes
    // effect and check; at WhiteHeadVerPos 0 the print entry stays, unless the first condition
    // removes it.
    if (kind == 7 && noWhitePrint)
        commands.erase(commands.begin());
    return commands;
}

void CDialogCalibrationMuti::ShowTestPopup(int kind, QPushButton* button) {
    // The menu slots get no argument, so the kind is kept here for them to read when an entry is
    // chosen.
    TestPopupKind = kind;
    // The popup call below returns at once and the menu has to outlive this method. So it is kept
    // as a member, and the one from the previous opening is deleted only now.
    delete popup_;
    popup_ = new QMenu(this);
    popup_->setObjectName("testpop");
    for (const int command : TestPopupCommands(kind)) {
        // the item bitmaps: print 1049, effect 1048, check 1047
        const int bitmap = command == kMenuPrint ? 1049 : command == kMenuEffect ? 1048 : 1047;
        QAction* action = popup_->addAction(TestIcon(bitmap), CalibrationText(command));
        action->setData(command);
        if (command == kMenuPrint)
            connect(action, &QAction::triggered, this, &CDialogCalibrationMuti::OnTestMenuPrint);
        else if (command == kMenuEffect)
            connect(action, &QAction::triggered, this, &CDialogCalibrationMuti::OnTestMenuEffect);
        else
            connect(action, &QAction::triggered, this, &CDialogCalibrationMuti::OnTestMenuCheck);
    }
    // The menu opens at the height of the button's top, 20 pixels inside its right edge: for a
    // button 150 pixels wide that is 130 pixels from its left side.
    popup_->popup(button->mapToGlobal(QPoint(button->width() - kPopupLeftOfEdge, 0)));
}

void CDialogCalibrationMuti::OnTestMenuPrint() {
    switch (TestPopupKind) {
    case 4:
        return PrintStepTest();
    case 5:
        return PrintVerticalCorrection();
    case 6:
        return PrintHorizontalTest();
    case 7:
        return PrintWhiteHorizontalTest();
    default:
        return;
    }
}

// Kinds 4 and 5 are absent because TestPopupCommands gives them no effect entry.
void CDialogCalibrationMuti::OnTestMenuEffect() {
    if (TestPopupKind == 6)
        PrintHorizontalCheck();
    else if (TestPopupKind == 7)
        PrintWhiteHorizontalCheck();
}

void CDialogCalibrationMuti::OnTestMenuCheck() {
    switch (TestPopupKind) {
    case 4:
        return PrintStepCheck();
    case 5:
        return RunVerticalCheck();
    case 6:
        return PrintBidirectionalTest();
    case 7:
        return PrintWhiteBidirectionalTest();
    default:
        return;
    }
}

void CDialogCalibrationMuti::PrintStepTest() {
    cal::LaunchDialogTest(*tests_, cal::DialogTest::CalStepPrint, {.totalPass = totalPass_->currentIndex()});
}

// The check also takes the feather lines and the layer mode, both straight from the controls, so a
// choice not yet applied already counts for this print.
void CDialogCalibrationMuti::PrintStepCheck() {
    cal::LaunchDialogTest(*tests_, cal::DialogTest::CalStepCheck,
                          {.totalPass = totalPass_->currentIndex(),
                           .featherEntry = featherLines_->currentIndex(),
                           .layerMode = LayerMode()});
}

void CDialogCalibrationMuti::PrintVerticalCorrection() {
    // The callback below ends in UpdateData(false), which rewrites all the fields. Reading them
    // first keeps step, fine and feed text typed so far; without it they would fall back to older
    // member values. A refused value stops the print here.
    if (!UpdateData(true))
        return;
    // the stored offsets print: edits not yet applied give way to them; the white print mode stays as
    // the operator set it (see LaunchDialogTest)
    cal::LaunchDialogTest(*tests_, cal::DialogTest::CalVertPrint,
                          {.speed = speed_->currentIndex(), .resolutionEntry = resolution_->currentIndex()},
                          [this] {
                              LoadVerticalValues();
                              SaveParam();
                          });
}

// Shared by the six horizontal prints, which differ only in the test they name. Speed, resolution
// and grey level come from the lists on screen; the last callback reports failure if either panel
// refuses a value, and a refusal by the forward panel leaves the reverse one unread.
bool CDialogCalibrationMuti::LaunchHorizontal(cal::DialogTest test) {
    // the panels take their edits once a family prints the test
    return cal::LaunchDialogTest(*tests_, test,
                                 {.speed = speed_->currentIndex(),
                                  .resolutionEntry = resolution_->currentIndex(),
                                  .bitsPerPixel = greyLevel_->currentIndex() + 1},
                                 {},
                                 [this] { return forward_->UpdateData(true) && reverse_->UpdateData(true); });
}

void CDialogCalibrationMuti::PrintHorizontalTest() {
    LaunchHorizontal(cal::DialogTest::HoriPrint);
}

void CDialogCalibrationMuti::PrintHorizontalCheck() {
    LaunchHorizontal(cal::DialogTest::HoriEffect);
}

void CDialogCalibrationMuti::PrintBidirectionalTest() {
    LaunchHorizontal(cal::DialogTest::HoriCheck);
}

void CDialogCalibrationMuti::PrintWhiteHorizontalTest() {
    LaunchHorizontal(cal::DialogTest::WhiteHoriPrint);
}

void CDialogCalibrationMuti::PrintWhiteHorizontalCheck() {
    LaunchHorizontal(cal::DialogTest::WhiteHoriEffect);
}

void CDialogCalibrationMuti::PrintWhiteBidirectionalTest() {
    LaunchHorizontal(cal::DialogTest::WhiteHoriCheck);
}

void CDialogCalibrationMuti::InitStepSelectors(const PrintParam& param) {
    for (const std::string& passes : param.PrintModeLists.ToTalPassList)
        totalPass_->addItem(ui::ToQString(passes));
    totalPass_->setCurrentIndex(FindTotalPassIndex(param, param.MachineSettings.PrintTypeID));
    RefreshLayering(param);
    // On this first call nothing is selected yet, so the refill leaves the index at -1 and the
    // next line picks the entry from the parameters.
    RefillFeatherLines();
    featherLines_->setCurrentIndex(cal::FeatherLinesEntry(param));
}

void CDialogCalibrationMuti::RefillFeatherLines() {
    const int selection = featherLines_->currentIndex();
    featherLines_->clear();
    for (int lines : Param().MachineSettings.Calibration.StepPass_FeatherLinesList)
        featherLines_->addItem(QString::number(lines));
    // Keeps the position, not the number of lines. Position 5 in a list that now has 4 entries
    // becomes 3, and an empty list gives -1, which means no selection.
    featherLines_->setCurrentIndex(std::min(selection, featherLines_->count() - 1));
}

void CDialogCalibrationMuti::OnFeatherAdvanced() {
    // Apply runs before the refill, so the step values are stored under the feather entry selected
    // so far, which the refill may move. The refill follows a cancelled setup as well.
    if (CDlgStepFeatherLineSetup(this).exec() == QDialog::Accepted)
        OnApply();
    RefillFeatherLines();
}

void CDialogCalibrationMuti::RefreshLayering(const PrintParam& param) {
    const bool offered = cal::OffersLayering(param);
    const bool layered = param.MachineSettings.Calibration.WhiteStepCheckType > 0;
    improve_->setEnabled(offered);
    layering_->setEnabled(offered && layered);
    // Where layering is not offered the mark stays as it was. LayerMode passes on whether the box
    // is enabled along with the mark, so the two are judged together.
    if (offered)
        improve_->setChecked(layered);
    layering_->setCurrentIndex(offered ? cal::LayeringEntry(param) : 0);
}

// Brings the controls in line with the parameters. The layering and feather entries are set first
// because LoadStepValues looks its table entry up by them.
void CDialogCalibrationMuti::RefreshValues() {
    const PrintParam& param = Param();
    RefreshLayering(param);
    featherLines_->setCurrentIndex(cal::FeatherLinesEntry(param));
    const int bits = param.MachineSettings.BitsPerPixel;
    // Only depths of 1 and 2 bits have an entry; for another depth the list keeps its selection.
    if (bits == 1 || bits == 2)
        greyLevel_->setCurrentIndex(bits - 1);
    LoadStepValues(totalPass_->currentIndex());
    LoadVerticalValues();
    RefreshHoriGrids(speed_->currentIndex(), resolution_->currentIndex(), true);
}

int CDialogCalibrationMuti::LayerMode() const {
    return cal::StepLayerMode(improve_->isEnabled(), improve_->isChecked(), layering_->currentIndex());
}

void CDialogCalibrationMuti::LoadStepValues(int totalPass) {
    PrintParam& param = Param();
    const int passes = static_cast<int>(param.PrintModeLists.ToTalPassList.size());
    // Both selections are needed to find a table entry, and an empty list reports -1. The index is
    // then passed on as -1 instead of being computed from a missing selection.
    const int index = totalPass < 0 || featherLines_->currentIndex() < 0
                          ? -1
                          : cal::StepTableIndex(totalPass, featherLines_->currentIndex(), passes);
    // If nothing was loaded, the step and fine value shown before stay in place.
    if (const cal::StepView shown = cal::LoadStep(param, index, LayerMode()); shown.loaded) {
        StepValue = shown.value;
        FineStepText = shown.fineText;
    }
    // The reference is a single machine value outside the step table, so it is refreshed even when
    // no step was loaded.
    ReferenceValue = param.MachineSettings.AjustForMmPerPulseY;
    UpdateData(false);
}

// Reads the fields and writes them to the table entry of the selected pass, feather lines and
// layer mode. False means that a field was refused or the fine text is no number.
bool CDialogCalibrationMuti::StoreStepValues() {
    if (!UpdateData(true))
        return false;
    PrintParam& param = Param();
    const int passes = static_cast<int>(param.PrintModeLists.ToTalPassList.size());
    const int totalPass = totalPass_->currentIndex(), lines = featherLines_->currentIndex();
    const int index = totalPass < 0 || lines < 0 ? -1 : cal::StepTableIndex(totalPass, lines, passes);
    switch (cal::StoreStep(param, index, LayerMode(), StepValue, FineStepText, ReferenceValue)) {
    case cal::StepStore::BadFineText:
        ui::MessageBox(res::LoadString(ui::kEnterNumber));
        fine_->Edit()->setFocus();
        return false;
    // Unlike a bad fine text, this case is only reported: the focus stays where it is and the
    // method does not count it as a failure.
    case cal::StepStore::NoPulseLength:
        ui::MessageBox(res::LoadString(res::kFineValueNoPulseLength), res::LoadString(kConfirmCaption));
        return true;
    default:
        return true;
    }
}

void CDialogCalibrationMuti::LoadVerticalValues() {
    // The present values go in as well as coming out, and the result replaces them as a whole
    // before it is shown.
    VerticalValues = cal::LoadVerticalValues(Param(), VerticalWorkList, VerticalValues);
    UpdateData(false);
}

// Nothing reaches the parameters unless all fields of the dialog pass their check, the step and
// feed fields included.
bool CDialogCalibrationMuti::StoreVerticalValues() {
    if (!UpdateData(true))
        return false;
    cal::StoreVerticalValues(Param(), VerticalWorkList, VerticalValues);
    return true;
}

void CDialogCalibrationMuti::OnApply() {
    // Speed and bit depth are written before the stores because StoreHoriGrid picks its list by
    // MachineSettings.Speed. The media set is saved last, so that it takes in what the stores have
    // written.
    auto& m = Param().MachineSettings;
    // An empty speed list reports -1, which must not replace the stored speed.
    if (speed_->currentIndex() >= 0)
        m.Speed = speed_->currentIndex();
    m.BitsPerPixel = greyLevel_->currentIndex() + 1;
    StoreStepValues();
    StoreVerticalValues();
    StoreHoriGrid();
    SaveCurrentMediaSet();
    apply_->setEnabled(false);
}

void CDialogCalibrationMuti::OnStepSelectorChange() {
    LoadStepValues(totalPass_->currentIndex());
    EnableApply();
}

void CDialogCalibrationMuti::OnImproveClicked() {
    layering_->setEnabled(improve_->isChecked());
    // LayerMode reads the check mark just changed, so the fields show the step of the new mode
    // although nothing has been stored yet.
    LoadStepValues(totalPass_->currentIndex());
    EnableApply();
}

void CDialogCalibrationMuti::OnGreyLevelSelChange(int selection) {
    EnableApply();
    // the grey level is in force at once: the panels show the stored set of its bit depth
    Param().MachineSettings.BitsPerPixel = selection + 1;
    RefreshHoriGrids(speed_->currentIndex(), resolution_->currentIndex(), true);
}

void CDialogCalibrationMuti::OnCopyToSpeedSelChange(int selection) {
    auto& speed = Param().MachineSettings.Speed;
    // StoreHoriGrid chooses its target list by this field, so it holds the destination for the
    // time of the copy. With speed 0 on screen and entry 2 chosen, the panel values go to the list
    // of speed 2, and the field then returns to 0.
    speed = selection;
    const std::string question = cal::CopyQuestion(Param(), speed_->currentText().toStdString(),
                                                   copyToSpeed_->itemText(selection).toStdString());
    if (ui::MessageBox(question, kCopyCaption, platform::MessageButtons::OkCancel) ==
        platform::MessageAnswer::Ok) {
        StoreHoriGrid();
        SaveCurrentMediaSet();
    }
    // Runs after either answer, so a cancelled copy leaves the speed on screen in force too.
    speed = speed_->currentIndex();
}

// Rebuilds the list from the stored names and selects by CaliFileCurIndex, which it also corrects.
// It loads no set, since selecting by code emits no activated signal; callers do that themselves
// where they need it.
void CDialogCalibrationMuti::FillMediaList() {
    StringList names;
    int& current = Param().MachineSettings.CaliFileCurIndex;
    if (!ReadCaliList(names))
        current = 0;
    // Brings an outdated index back into the list: 5 with three names becomes 2. The inner maximum
    // keeps the upper bound at 0 for an empty list, because clamp needs a bound that is not below
    // the lower one.
    current = std::clamp(current, 0, std::max(static_cast<int>(names.size()) - 1, 0));
    if (names.empty())
        current = -1;
    media_->clear();
    for (const std::string& name : names)
        media_->addItem(ui::ToQString(name));
    media_->setCurrentIndex(current);
    UpdateData(false);
}

void CDialogCalibrationMuti::OnMediaDropDown() {
    RememberedMedia = media_->currentIndex();
}

void CDialogCalibrationMuti::OnMediaSelChange(int selection) {
    // Picking the entry that was already current would load the set again and throw away edits not
    // yet applied.
    if (selection == RememberedMedia)
        return;
    int& current = Param().MachineSettings.CaliFileCurIndex;
    const int previous = current;
    current = selection;
    if (!LoadCaliSet(media_->itemText(selection).toStdString())) {
        // the values of the previous set stay in force: so do its name and position, or the next Apply
        // would write them into the set just refused
        current = previous;
        media_->setCurrentIndex(previous);
        RememberedMedia = previous;
        return;
    }
    RememberedMedia = selection;
    RefreshValues();
    RefillFeatherLines();
    // The fields now show the stored values of the new set, so Apply has nothing to do until the
    // next edit.
    apply_->setEnabled(false);
    SaveParam();
}

void CDialogCalibrationMuti::OnAddMedia() {
    const auto name = ui::AskName(res::LoadString(kMediaLabel), res::LoadString(kMediaNameText), this);
    // No value means the question was cancelled, which ends quietly; an empty name was confirmed
    // and gets a message.
    if (!name)
        return;
    const std::string caption = res::LoadString(kConfirmCaption);
    if (name->empty()) {
        ui::MessageBox(res::LoadString(kEnterName), caption);
        return;
    }
    // Names are compared in full and by case, so two names that differ only in capitals count as
    // different media.
    if (media_->findText(ui::ToQString(*name), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        ui::MessageBox(res::LoadString(kNameExists), caption);
        return;
    }
    const int before = media_->count();
    // a refused name (told by the set store) adds nothing
    if (!SaveCaliSet(*name))
        return;
    // The old count is the position after the last entry: with three media the new one gets index
    // 3. It is set before FillMediaList, which selects by it and would limit it if the list were
    // shorter.
    Param().MachineSettings.CaliFileCurIndex = before;
    SaveParam();
    FillMediaList();
    RefreshValues();
    UpdateData(false);
}

void CDialogCalibrationMuti::OnDeleteMedia() {
    if (media_->count() == 0)
        return;
    const std::string name = media_->currentText().toStdString();
    // Name and position are taken before the deletion, because FillMediaList empties and refills
    // the box.
    const int position = media_->currentIndex();
    const std::string question = res::LoadString(kConfirmDelete) + "：" + name + "?";
    if (ui::MessageBox(question, res::LoadString(kConfirmCaption), platform::MessageButtons::OkCancel) !=
        platform::MessageAnswer::Ok)
        return;
    DeleteCaliSet(name);
    FillMediaList();
    if (media_->count() > 0) {
        // The entry that moves into the gap is selected, or the new last one. Deleting position 0
        // of 3 selects 0 again, and deleting position 2 selects 1.
        const int next = std::min(position, media_->count() - 1);
        Param().MachineSettings.CaliFileCurIndex = next;
        media_->setCurrentIndex(next);
        LoadCaliSet(media_->itemText(next).toStdString());
        SaveParam();
    }
    RefreshValues();
}

void CDialogCalibrationMuti::OnCopyToMediaSelChange(int selection) {
    if (selection == media_->currentIndex())
        return;
    const std::string source = media_->currentText().toStdString();
    const std::string destination = copyToMedia_->itemText(selection).toStdString();
    if (ui::MessageBox(cal::CopyQuestion(Param(), source, destination), kCopyCaption,
                       platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok)
        return;
    SaveCaliSet(destination);
    SaveParam();
    // The screen stays on the source media, so after the save under the other name both the index
    // and the source's set are put in force again.
    Param().MachineSettings.CaliFileCurIndex = media_->currentIndex();
    LoadCaliSet(source);
    RefreshValues();
}

// Without any media there is no set to write, but the parameters are still saved.
void CDialogCalibrationMuti::SaveCurrentMediaSet() {
    if (media_->count() > 0)
        SaveCaliSet(media_->currentText().toStdString());
    SaveParam();
}

void CDialogCalibrationMuti::RefreshHoriGrids(int speedIndex, int resolutionIndex, bool loadStoredSet) {
    // The stored set has to be loaded into the parameters before the layout, which reads them.
    // Without this step the grids show what the parameters hold now, changes since the last load
    // included.
    if (loadStoredSet)
        cal::LoadStoredHoriSet(Param());
    LoadHoriGrid(speedIndex, resolutionIndex);
    forward_->UpdateData(false);
    reverse_->UpdateData(false);
}

void CDialogCalibrationMuti::LoadHoriGrid(int speedIndex, int resolutionIndex) {
    const PrintParam& param = Param();
    // The layout is kept as a member because StoreHoriGrid needs it to place the cells again.
    // After a change of speed or resolution this method must therefore run before the next store
    // of that list.
    horiGrid_ = cal::LayoutHoriGrid(param, cal::HoriListIndex(param, speedIndex, resolutionIndex));
    cal::LoadHoriGrid(param, horiGrid_, forward_->Values, reverse_->Values);
    // both panels alike: a cell takes typing only where it shows a head it may change
    for (int row = 0; row < cal::kPanelRows; ++row) {
        for (int column = 0; column < cal::ColumnsOfRow(row); ++column) {
            const bool editable = horiGrid_.Editable(cal::CellIndex(row, column));
            // The range is a single cell, since neighbours may differ. The state set here also
            // decides later which cells the bulk buttons and the reset take in.
            SetCellRangeEnabled(row, column, column, true, editable);
            SetCellRangeEnabled(row, column, column, false, editable);
        }
    }
}

bool CDialogCalibrationMuti::StoreHoriGrid() {
    // Both panels are read and checked before the parameters are touched, so a refused value on
    // either side writes nothing.
    if (!forward_->UpdateData(true) || !reverse_->UpdateData(true))
        return false;
    PrintParam& param = Param();
    // The speed comes from the parameters and not from the speed list: OnCopyToSpeedSelChange uses
    // this to send the values on screen to another speed.
    const int list = cal::HoriListIndex(param, param.MachineSettings.Speed, resolution_->currentIndex());
    return cal::StoreHoriGrid(param, horiGrid_, list, forward_->Values, reverse_->Values);
}

// The box is hidden between uses and must be shown before its list can open. It is filled afresh
// in the order of its source, so an index chosen here is valid in the source list too.
void CDialogCalibrationMuti::DropDownCopyList(CloseUpComboBox* list, const QComboBox* from) {
    list->show();
    list->clear();
    for (int i = 0; i < from->count(); ++i)
        list->addItem(from->itemText(i));
    list->showPopup();
}

void CDialogCalibrationMuti::OnCopyToMedia() {
    // there is no other media to copy to
    if (media_->count() < 2)
        return;
    DropDownCopyList(copyToMedia_, media_);
}

void CDialogCalibrationMuti::OnCopyToSpeed() {
    DropDownCopyList(copyToSpeed_, speed_);
}

// Called for showing and hiding alike. The refresh makes the fields follow the parameters again,
// so a window opened once more starts from the stored values.
void CDialogCalibrationMuti::OnShowWindow(bool) {
    RefreshValues();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Centred and then moved 20 pixels down: a dialog of 1200 by 800 on a screen of 1920 by 1080
    // goes to 360, 160.
    move((area.width() - width()) / 2, (area.height() - height()) / 2 + 20);
}

void CDialogCalibrationMuti::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OnShowWindow(true);
}

void CDialogCalibrationMuti::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    OnShowWindow(false);
}

void CDialogCalibrationMuti::OnBulkAdjust(int delta) {
    CTestHorizontalDlg* panel = PanelOnShow();
    // a refused value keeps its message and the focus: nothing moves
    if (!panel->UpdateData(true))
        return;
    // The edits were read just above, so typed text takes part in the change. Adjusting without
    // that read would start from old values and overwrite the typing.
    AdjustVisibleCells(false, delta, panel == reverse_);
    panel->UpdateData(false);
    EnableApply();
}

void CDialogCalibrationMuti::OnZero() {
    const std::string question = res::LoadString(kResetText) + "?";
    if (ui::MessageBox(question, res::LoadString(kConfirmCaption), platform::MessageButtons::OkCancel) !=
        platform::MessageAnswer::Ok)
        return;
    // The panel is looked up after the answer and only the visible one is reset; the other keeps
    // its values.
    CTestHorizontalDlg* panel = PanelOnShow();
    if (!panel->UpdateData(true))
        return;
    // With the zero flag set the delta has no part, so 0 is passed for it.
    AdjustVisibleCells(true, 0, panel == reverse_);
    panel->UpdateData(false);
    EnableApply();
}

void CDialogCalibrationMuti::OnMediaFeed(bool down) {
    // a distance that fails its check moves nothing
    if (!UpdateData(true))
        return;
    // Without a connected device the distance is still read and checked, but nothing is sent.
    if (device::CZorVanDeviceInterface* device = frame_.Device())
        cal::SendMediaFeed(*device, Param(), FeedDistanceMm, down);
}

void CDialogCalibrationMuti::OnFineValueStep(int delta) {
    if (!UpdateData(true))
        return;
    const double pulse = GetAdjustedMmPerPulseY(Param());
    // Only the sign of the delta counts, and each call moves by one pulse length. With a pulse of
    // 0.0125 the text 0.1000 becomes 0.1125 for a delta of 1, and 0.0875 for -1 as well as for -3.
    const double fine = TextToDouble(FineStepText) + (delta < 1 ? -pulse : pulse);
    char text[64];
    // Four decimals are the form in which the value goes back to the field. The size given limits
    // the output to the buffer.
    std::snprintf(text, sizeof text, "%.4f", fine);
    FineStepText = text;
    // The members are current because the fields were read at the start, so this write changes
    // only the fine value on screen.
    UpdateData(false);
    EnableApply();
}

void CDialogCalibrationMuti::EnableApply() {
    apply_->setEnabled(true);
}

void CDialogCalibrationMuti::accept() {
    // Enter takes the edits first; a refused value keeps the dialog open on it
    if (UpdateData(true))
        QDialog::accept();
}

void CDialogCalibrationMuti::keyPressEvent(QKeyEvent* event) {
    // Enter is taken here because QDialog would answer it by clicking its default button, which
    // could be one of the test or feed buttons. Other keys, Escape among them, keep their usual
    // handling.
    if (IsEnterForOk(event, this)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace calibrationwin
