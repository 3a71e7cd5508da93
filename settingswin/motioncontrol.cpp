/*
 * Edits the motion settings and exchanges compensation values, speeds and board types with the
 * machine. Opening builds the controls and files them by id, then RefreshControls loads values_
 * from the print parameters and Show writes them out. Read goes the other way, and its result is
 * what OnApply stores and the set handlers send; if Read fails, neither happens. The query
 * handlers have values_ filled from the machine and update just the edits concerned. Board access
 * goes through hooks_ and typeHooks_, which the constructor ties to the frame and which have to be
 * in place before a handler runs.
 */
#include "settingswin/motioncontrol.h"

#include "device/pciecard.h"
#include "devicewin/dialogupgradehardware.h"
#include "headdrivewin/kyocerawavesetup.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "maintenancewin/boardhooks.h"
#include "maintenancewin/inkheadtypedialog.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "settingswin/pagekit.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace settingswin {

namespace {

using settings::MotionAxis;

// The controls of one axis: the two compensation edits, query, set and the pulse size shown for
// orientation.
struct AxisControls {
    // `group` is the number of a static text, the title of the axis box; the others are control
    // ids. The initialisers of kAxes rely on this order.
    int first, second, query, set, pulseSize, group;
};
// Indexed by the MotionAxis value, as values_.compensation is, so the rows must keep the order of
// that enumeration.
constexpr AxisControls kAxes[settings::kMotionAxes] = {{1076, 1220, 1636, 1125, 1635, 1},
                                                       {1173, 1606, 1639, 1209, 838, 2},
                                                       {1608, 1609, 1640, 1641, 1607, 3},
                                                       {1610, 1611, 1642, 1643, 1592, 4}};
// First id of a run: X speed i has the id 1615 + i, so speed 3 is edit 1618. The X run has to end
// before 1631, where the Y speeds start.
constexpr int kXSpeedEdit = 1615;
constexpr int kYSpeedEdit = 1631;
// The first index is the bool xAxis, so false picks the Y row: kSpeedButtons[true][1] is 1208, the
// button that sets the X speeds.
constexpr int kSpeedButtons[2][2] = {{1645, 1646}, {1637, 1208}}; // Y, X: query, set
// The page's static texts.
constexpr int kCompensationGroup = 0;
constexpr int kCalibrationGroup = 5;
constexpr int kSpeedGroup = 6;
constexpr int kXSpeedGroup = 7;
constexpr int kYSpeedGroup = 8;
constexpr int kMotionGroup = 9;
constexpr int kInkTestGroup = 12;
constexpr int kAlarmGroup = 13;
constexpr int kWaveGroup = 14;
constexpr int kMmUnit = 15;
constexpr int kDirectionItems = 16;
constexpr int kStayItems = 19;
constexpr int kLedItems = 22;
constexpr int kCpuItems = 27;
constexpr int kTypeItems = 31; // the ink types, then the head types (data of the carriage board)
constexpr int kBoardsGroup = 40;

// Without `disable` the enabled state stays as it was. A widget hidden explicitly stays hidden
// when its parent is shown.
void Hide(QWidget* w, bool disable) {
    w->setVisible(false);
    if (disable)
        w->setEnabled(false);
}

} // namespace

CSystemSettingMotionControl::CSystemSettingMotionControl(machine::FrameLink& frame)
    : CSettingsPage(frame, IDD) {
    // The device is asked for at every use and not kept, so a hook called later gets the one the
    // frame has then.
    hooks_.device = [this] { return Frame().Device(); };
    hooks_.gate = &Frame().Gate();
    // Lets repaints and other pending events through but holds back clicks and keys, so the
    // operator can't start a second exchange while one is under way.
    hooks_.between = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // the Get and Set of the types wait without taking any message, as the boards answer at once
    typeHooks_.board.device = [this] { return Frame().Device(); };
    typeHooks_.card = [] { return device::PcieDeviceList().GetDevice(0); };
    typeHooks_.machineState = [this] { return Frame().Gate().MachineState(); };
    // Only a process that started counts: a desktop handler that merely accepts the file (an editor, a
    // viewer) would let the program quit with nothing upgrading the boards.
    startBatch = [](const std::filesystem::path& file) {
        const QString path = QString::fromStdString(file.string());
        // Started detached, the batch lives on after the program quits; its own folder is the
        // working directory, so relative paths inside it resolve there.
        return std::filesystem::is_regular_file(file) &&
               QProcess::startDetached(path, {}, QString::fromStdString(file.parent_path().string()));
    };
    quitProgram = [] {
        // Queued, so the quit is carried out by the event loop after the calling handler has
        // returned, not in the middle of it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    };
}

// Buttons are not filed in a map; code that needs one later finds it by its control id.
QPushButton* CSystemSettingMotionControl::Button(int id) {
    auto* button = ui::SetControlId(new QPushButton(Text(id), this), id);
    return button;
}

QCheckBox* CSystemSettingMotionControl::Check(int id) {
    auto* box = ui::SetControlId(new QCheckBox(Text(id), this), id);
    checks_[id] = box;
    return box;
}

QWidget* CSystemSettingMotionControl::BuildCompensation() {
    auto* outer = new QGroupBox(StaticText(kCompensationGroup), this);
    auto* grid = new QGridLayout(outer);
    // Accepts up to six digits and no sign, so 999999 is the largest number that can be typed.
    // Zero digits are allowed so that a field can be emptied.
    const auto digits = new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), this);
    for (int axis = 0; axis < settings::kMotionAxes; ++axis) {
        const AxisControls& c = kAxes[axis];
        auto* box = new QGroupBox(StaticText(c.group), outer);
        auto* g = new QGridLayout(box);
        // Not filed in edits_, so Show and Read leave the pulse size alone.
        AddEdit(g, c.pulseSize, 0)->setEnabled(false);
        for (int id : {c.first, c.second}) {
            QLineEdit* edit = AddEdit(g, id, id == c.first ? 1 : 2);
            edit->setValidator(digits);
            edits_[id] = edit;
        }
        auto* query = Button(c.query);
        auto* set = Button(c.set);
        g->addWidget(query, 3, 0);
        g->addWidget(set, 3, 1);
        // Captured by value below, so each pair of buttons keeps its own axis after the loop has
        // moved on.
        const auto a = static_cast<MotionAxis>(axis);
        connect(query, &QPushButton::clicked, this, [this, a] { OnQueryCompensation(a); });
        connect(set, &QPushButton::clicked, this, [this, a] { OnSetCompensation(a); });
        // Typing marks the page as modified; the setText and clear of a query do not raise
        // textEdited.
        connect(edits_[c.first], &QLineEdit::textEdited, this, [this] { SetModified(); });
        connect(edits_[c.second], &QLineEdit::textEdited, this, [this] { SetModified(); });
        grid->addWidget(box, 0, axis);
    }
    // the Z calibration group has no behaviour
    auto* z = new QGroupBox(StaticText(kCalibrationGroup), outer);
    auto* zg = new QGridLayout(z);
    for (int id : {1612, 1613, 1614})
        AddEdit(zg, id, id - 1612);
    zg->addWidget(Button(1476), 3, 0);
    zg->addWidget(Button(1644), 3, 1);
    grid->addWidget(z, 0, settings::kMotionAxes);
    return outer;
}

QWidget* CSystemSettingMotionControl::BuildSpeeds() {
    auto* outer = new QGroupBox(StaticText(kSpeedGroup), this);
    auto* layout = new QHBoxLayout(outer);
    const auto digits = new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), this);
    for (bool xAxis : {true, false}) {
        auto* box = new QGroupBox(StaticText(xAxis ? kXSpeedGroup : kYSpeedGroup), outer);
        auto* g = new QGridLayout(box);
        const int count = xAxis ? settings::kXSpeeds : settings::kYSpeeds;
        for (int i = 0; i < count; ++i) {
            const int id = (xAxis ? kXSpeedEdit : kYSpeedEdit) + i;
            auto* edit = ui::SetControlId(new QLineEdit(box), id);
            edit->setValidator(digits);
            edits_[id] = edit;
            // Four speeds per column pair: speed 5 goes to row 1, with its label in column 2 and
            // its edit in column 3. Row 4 is left for the two buttons.
            g->addWidget(new QLabel(QString(xAxis ? "X%1" : "Y%1").arg(i), box), i % 4, 2 * (i / 4));
            g->addWidget(edit, i % 4, 2 * (i / 4) + 1);
            if (xAxis)
                connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
        }
        auto* query = Button(kSpeedButtons[xAxis][0]);
        auto* set = Button(kSpeedButtons[xAxis][1]);
        g->addWidget(query, 4, 0, 1, 2);
        g->addWidget(set, 4, 2, 1, 2);
        connect(query, &QPushButton::clicked, this, [this, xAxis] { OnQuerySpeeds(xAxis); });
        connect(set, &QPushButton::clicked, this, [this, xAxis] { OnSetSpeeds(xAxis); });
        layout->addWidget(box);
    }
    return outer;
}

QWidget* CSystemSettingMotionControl::BuildOptions() {
    auto* outer = new QGroupBox(StaticText(kMotionGroup), this);
    auto* g = new QGridLayout(outer);
    // Fills the list with `items` consecutive texts from `firstItem`. Show and Read exchange the
    // bare list index with values_, so the order of the texts must stay that of the stored
    // numbers.
    const auto combo = [this, g](int id, int row, int pair, int firstItem, int items) {
        QComboBox* box = AddCombo(g, id, row, pair);
        for (int i = 0; i < items; ++i)
            box->addItem(StaticText(firstItem + i));
        combos_[id] = box;
        return box;
    };
    combo(848, 0, 0, kDirectionItems, settings::kCarriageDirections);
    // The ids give the rows 1 to 3, below the direction list in row 0.
    for (int id : {1731, 1732, 1733})
        edits_[id] = AddEdit(g, id, id - 1730);
    // hidden lists without behaviour
    for (int id : {1170, 1337})
        Hide(ui::SetControlId(new QComboBox(outer), id), false);

    auto* inkTest = new QGroupBox(StaticText(kInkTestGroup), outer);
    auto* ig = new QGridLayout(inkTest);
    ig->addWidget(Check(1746), 0, 0, 1, 2);
    edits_[1747] = AddEdit(ig, 1747, 1);
    edits_[1335] = AddEdit(ig, 1335, 2);
    g->addWidget(inkTest, 0, 2, 4, 2);

    edits_[1753] = AddEdit(g, 1753, 4);
    combo(1755, 5, 0, kStayItems, settings::kStayPositions);
    combo(1702, 6, 0, kLedItems, settings::kLedTypes);
    combo(1993, 7, 0, kCpuItems, settings::kFullCpuModes);
    g->addWidget(Check(1803), 4, 2, 1, 2);
    g->addWidget(Check(1916), 5, 2, 1, 2);
    g->addWidget(Check(1804), 6, 2, 1, 2);
    g->addWidget(Check(1975), 7, 2, 1, 2);
    // Filed but placed in no layout; if it were visible it would lie over the page's top left
    // corner.
    Hide(Check(1939), false);

    auto* alarms = new QGroupBox(StaticText(kAlarmGroup), outer);
    auto* ag = new QHBoxLayout(alarms);
    for (int id : {1921, 1922, 1970, 1971})
        ag->addWidget(Check(id));
    // Both boxes stay in checks_, so Show and Read still carry their stored values through and
    // applying the page does not change them.
    Hide(checks_[1970], true);
    Hide(checks_[1971], true);
    connect(checks_[1921], &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(checks_[1922], &QCheckBox::clicked, this, [this] { SetModified(); });
    g->addWidget(alarms, 8, 0, 1, 4);
    return outer;
}

QWidget* CSystemSettingMotionControl::BuildBoards() {
    auto* outer = new QGroupBox(StaticText(kBoardsGroup), this);
    auto* g = new QGridLayout(outer);
    auto* wave = new QGroupBox(StaticText(kWaveGroup), outer);
    auto* wl = new QHBoxLayout(wave);
    auto* kyocera = Button(1776);
    auto* ricoh = Button(1777);
    wl->addWidget(kyocera);
    wl->addWidget(ricoh);
    connect(kyocera, &QPushButton::clicked, this, [this] { OnWave(false); });
    connect(ricoh, &QPushButton::clicked, this, [this] { OnWave(true); });
    g->addWidget(wave, 0, 0, 1, 3);

    // the carriage board's types, hidden in the form
    for (int id : {1756, 1757}) {
        QComboBox* box = AddCombo(g, id, id - 1755, 0);
        // The texts run on from kTypeItems: three ink types at 31 to 33, then six head types at 34
        // to 39. Text 40 is already the title of the boards group.
        const int first = id == 1756 ? 0 : 3;
        const int items = id == 1756 ? 3 : 6;
        for (int i = 0; i < items; ++i)
            box->addItem(StaticText(kTypeItems + first + i));
        combos_[id] = box;
        Hide(box, true);
        // AddCombo's caption sits in column 0 of the same row and is hidden along with the list,
        // or it would stand there alone.
        if (auto* label = g->itemAtPosition(id - 1755, 0))
            Hide(label->widget(), false);
    }
    const std::pair<int, void (CSystemSettingMotionControl::*)()> actions[] = {
        {1723, &CSystemSettingMotionControl::OnGetTypes},
        {1115, &CSystemSettingMotionControl::OnSetTypes},
        {1697, &CSystemSettingMotionControl::OnInkHeadTypes},
        {1744, &CSystemSettingMotionControl::OnOnlineUpgrade},
        {1983, &CSystemSettingMotionControl::OnUpgradeHardware},
        {1990, &CSystemSettingMotionControl::OnSetMinHeight}};
    int column = 0;
    for (const auto& [id, handler] : actions) {
        auto* button = Button(id);
        connect(button, &QPushButton::clicked, this, handler);
        // The buttons other than 1990 share row 3 and are hidden; of these, 1983 is the one not
        // disabled as well. 1990 stays visible in row 4, behind its height edit 1991 and the unit.
        if (id != 1990) {
            g->addWidget(button, 3, column++);
            Hide(button, id != 1983);
        } else {
            edits_[1991] = AddEdit(g, 1991, 4);
            g->addWidget(new QLabel(StaticText(kMmUnit), outer), 4, 2);
            g->addWidget(button, 4, 3);
        }
    }
    g->setRowStretch(5, 1);
    return outer;
}

void CSystemSettingMotionControl::Build() {
    auto* layout = new QGridLayout(this);
    layout->addWidget(BuildCompensation(), 0, 0, 1, 2);
    QWidget* speeds = BuildSpeeds();
    // The speed edits remain in edits_, so Show and Read still pass the speeds through them
    // although the group can't be seen.
    Hide(speeds, true); // hidden and disabled in the form
    layout->addWidget(speeds, 1, 0, 1, 2);
    layout->addWidget(BuildOptions(), 2, 0);
    layout->addWidget(BuildBoards(), 2, 1);
    // The empty row 3 takes the spare height and keeps the groups together at the top.
    layout->setRowStretch(3, 1);
}

// Prefers the name shown in label 1463 on the sheet's first page. The stored printer name is used
// when there is no sheet, the sheet has no pages or that page lacks the label.
std::string CSystemSettingMotionControl::PrinterName() const {
    if (Sheet() && Sheet()->GetPageCount() > 0)
        if (auto* label = ui::FindControl<QLabel>(Sheet()->GetPage(0), 1463))
            return label->text().toStdString();
    return GetPrintParam()->MachineSettings.CurrentPrinter.Name;
}

bool CSystemSettingMotionControl::OnInitDialog() {
    Build();
    // Needs the finished controls, and fills values_ for the check box that is set further down.
    RefreshControls();
    const QString compensationTip = StringText(settings::kCompensationTipText);
    for (int id : {1076, 1220})
        edits_[id]->setToolTip(compensationTip);
    for (int i = 0; i < settings::kXSpeeds; ++i)
        edits_[kXSpeedEdit + i]->setToolTip(StringText(settings::kSpeedTipText));
    // this box is set once, not by the loader
    checks_[1975]->setChecked(values_.lackInkStop);
    return true;
}

// Loads values_ afresh and lets Show overwrite the controls, so entries that were not applied
// before are replaced by the stored ones.
bool CSystemSettingMotionControl::RefreshControls() {
    const PrintParam& param = *GetPrintParam();
    // The list may name ids this page does not have, so a failed lookup is skipped. The wave
    // buttons below are looked up without a test because BuildBoards has created both.
    for (int id : settings::MotionDisabledControls(param, PrinterName()))
        if (auto* w = ui::FindControl<QWidget>(this, id))
            w->setEnabled(false);
    values_ = settings::LoadMotionPage(param);
    const settings::WaveButtons wave = settings::WaveButtonStates(param);
    ui::FindControl<QWidget>(this, 1776)->setEnabled(wave.kyocera);
    ui::FindControl<QWidget>(this, 1777)->setEnabled(wave.ricoh);
    Show();
    return true;
}

// Writes values_ to the controls and marks nothing as modified. Box 1975 is left out here, since
// OnInitDialog sets it.
void CSystemSettingMotionControl::Show() {
    ui::ShowValues dx;
    for (int axis = 0; axis < settings::kMotionAxes; ++axis) {
        dx.Int(edits_[kAxes[axis].first], values_.compensation[axis][0]);
        dx.Int(edits_[kAxes[axis].second], values_.compensation[axis][1]);
    }
    for (int i = 0; i < settings::kXSpeeds; ++i)
        dx.Int(edits_[kXSpeedEdit + i], values_.xSpeed[i]);
    for (int i = 0; i < settings::kYSpeeds; ++i)
        dx.Int(edits_[kYSpeedEdit + i], values_.ySpeed[i]);
    dx.Int(edits_[1731], values_.handSpeedY).Int(edits_[1732], values_.handSpeedX);
    dx.Int(edits_[1733], values_.fastSpeedX).Int(edits_[1747], values_.inkTestBlankPass);
    dx.Int(edits_[1335], values_.inkTestStepLength).Int(edits_[1753], values_.bitsPerPixel);
    combos_[848]->setCurrentIndex(values_.carriageDirection);
    combos_[1755]->setCurrentIndex(values_.stayPosition);
    combos_[1702]->setCurrentIndex(values_.uvLedType);
    combos_[1993]->setCurrentIndex(values_.fullCpuMode);
    const std::pair<int, bool> checks[] = {{1746, values_.inkTest},      {1803, values_.multiOrigin},
                                           {1916, values_.ricohShift},   {1804, values_.tarsClean},
                                           {1921, values_.alarmFeeding}, {1922, values_.alarmWasteTank},
                                           {1970, values_.alarmDoor},    {1971, values_.alarmXGrating}};
    for (const auto& [id, on] : checks)
        checks_[id]->setChecked(on);
}

// Brings the controls back into values_. The lists and boxes are taken over even when an edit was
// refused, so callers must look at the result before they store or send anything.
bool CSystemSettingMotionControl::Read() {
    const bool ok = ui::UpdateData(true, [this](ui::DataExchange& dx) {
        for (int axis = 0; axis < settings::kMotionAxes; ++axis) {
            dx.Int(edits_[kAxes[axis].first], values_.compensation[axis][0]);
            dx.Int(edits_[kAxes[axis].second], values_.compensation[axis][1]);
        }
        for (int i = 0; i < settings::kXSpeeds; ++i)
            dx.Int(edits_[kXSpeedEdit + i], values_.xSpeed[i]);
        for (int i = 0; i < settings::kYSpeeds; ++i)
            dx.Int(edits_[kYSpeedEdit + i], values_.ySpeed[i]);
        // The two numbers after a member are its lowest and highest accepted value: an ink test
        // step length of 0 passes, a blank pass of 0 does not.
        dx.Int(edits_[1731], values_.handSpeedY, 0, 99).Int(edits_[1732], values_.handSpeedX, 0, 99);
        dx.Int(edits_[1733], values_.fastSpeedX, 0, 99)
            .Int(edits_[1747], values_.inkTestBlankPass, 1, 999999);
        dx.Int(edits_[1335], values_.inkTestStepLength, 0, 999999)
            .Int(edits_[1753], values_.bitsPerPixel, 1, 99);
    });
    values_.carriageDirection = combos_[848]->currentIndex();
    values_.stayPosition = combos_[1755]->currentIndex();
    values_.uvLedType = combos_[1702]->currentIndex();
    values_.fullCpuMode = combos_[1993]->currentIndex();
    // Paired with `ids` by position, so a new box needs its entry at the same place in both
    // arrays. 1975 is read here along with the boxes that Show writes.
    bool* checks[] = {&values_.inkTest,   &values_.multiOrigin,   &values_.ricohShift,
                      &values_.tarsClean, &values_.alarmFeeding,  &values_.alarmWasteTank,
                      &values_.alarmDoor, &values_.alarmXGrating, &values_.lackInkStop};
    const int ids[] = {1746, 1803, 1916, 1804, 1921, 1922, 1970, 1971, 1975};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        *checks[i] = checks_[ids[i]]->isChecked();
    return ok;
}

bool CSystemSettingMotionControl::OnApply() {
    // A refused edit ends the apply before the print parameters are touched.
    if (!Read())
        return false;
    settings::StoreMotionPage(*GetPrintParam(), values_, Frame().Device());
    return true;
}

void CSystemSettingMotionControl::OnQueryCompensation(MotionAxis axis) {
    const AxisControls& c = kAxes[axis];
    // Emptied before the query, so that a failed one leaves blank fields and not old numbers that
    // look freshly read. If the machine is not ready, the numbers stay.
    if (Frame().Gate().MachineState() == machine::state::kReady) {
        edits_[c.first]->clear();
        edits_[c.second]->clear();
    }
    if (settings::QueryCompensation(*GetPrintParam(), values_, axis, hooks_) != settings::MotionEnd::Done)
        return;
    edits_[c.first]->setText(QString::number(values_.compensation[axis][0]));
    edits_[c.second]->setText(QString::number(values_.compensation[axis][1]));
}

void CSystemSettingMotionControl::OnSetCompensation(MotionAxis axis) {
    auto* set = ui::FindControl<QPushButton>(this, kAxes[axis].set);
    // Switched off for the whole exchange; each path below has to decide whether it comes back on.
    set->setEnabled(false);
    // The edits are read just when the machine is ready. Otherwise SetCompensation is still
    // called, and the value it returns decides about the button.
    if (Frame().Gate().MachineState() == machine::state::kReady && !Read()) {
        set->setEnabled(true);
        return;
    }
    const settings::MotionEnd end = settings::SetCompensation(*GetPrintParam(), values_, axis, hooks_);
    // Writes values_ back over all the controls, so the edits agree with it again after a refused
    // value.
    if (end == settings::MotionEnd::BadValue)
        Show();
    // a machine that went away leaves the button off, as the wait left it
    if (end != settings::MotionEnd::Abandoned)
        set->setEnabled(true);
}

void CSystemSettingMotionControl::OnQuerySpeeds(bool xAxis) {
    const int first = xAxis ? kXSpeedEdit : kYSpeedEdit;
    const int count = xAxis ? settings::kXSpeeds : settings::kYSpeeds;
    // As with the compensation, a failed query leaves blank edits, and they are not emptied unless
    // the machine is ready.
    if (Frame().Gate().MachineState() == machine::state::kReady)
        for (int i = 0; i < count; ++i)
            edits_[first + i]->clear();
    if (settings::QuerySpeeds(values_, xAxis, hooks_) != settings::MotionEnd::Done)
        return;
    // Spans give the X and Y tables one common type, whatever their lengths.
    const auto& table = xAxis ? std::span<const int>(values_.xSpeed) : std::span<const int>(values_.ySpeed);
    for (int i = 0; i < count; ++i)
        edits_[first + i]->setText(QString::number(table[static_cast<std::size_t>(i)]));
    // setText does not raise textEdited, so the page has to be marked as modified by hand.
    SetModified();
}

void CSystemSettingMotionControl::OnSetSpeeds(bool xAxis) {
    // Out of the ready state the call is made for its message alone: the edits are not read and
    // the button is not touched.
    if (Frame().Gate().MachineState() != machine::state::kReady) {
        int failed = -1;
        settings::SetSpeeds(values_, xAxis, hooks_, failed); // says why
        return;
    }
    if (!Read())
        return;
    auto* set = ui::FindControl<QPushButton>(this, kSpeedButtons[xAxis][1]);
    set->setEnabled(false);
    // Receives the index of the speed that failed and stays -1 when there is none. With `failed`
    // at 2 for the X axis, edit 1617 is emptied.
    int failed = -1;
    const settings::MotionEnd end = settings::SetSpeeds(values_, xAxis, hooks_, failed);
    if (failed >= 0)
        edits_[(xAxis ? kXSpeedEdit : kYSpeedEdit) + failed]->clear();
    // As in OnSetCompensation, the button stays off if the machine went away during the exchange.
    if (end != settings::MotionEnd::Abandoned)
        set->setEnabled(true);
}

void CSystemSettingMotionControl::OnWave(bool ricoh) {
    headdrivewin::CKyoceraWaveSetup dialog(Frame(), this);
    // One dialog serves both buttons; this name is what tells it which heads to work on.
    dialog.SetHeadType(ricoh ? "Ricoh" : "Kyocera");
    runDialog(dialog);
}

void CSystemSettingMotionControl::OnInkHeadTypes() {
    maintenancewin::CDlgInkHeadTypeSet dialog(Frame(), this);
    // Gives the dialog the page's own hooks, so both reach the same device, card and machine state
    // in the same way.
    dialog.TypeHooks() = typeHooks_;
    runDialog(dialog);
}

void CSystemSettingMotionControl::OnUpgradeHardware() {
    devicewin::CDialogUpgradeHardware dialog(nullptr);
    runDialog(dialog);
}

void CSystemSettingMotionControl::OnGetTypes() {
    int ink = combos_[1756]->currentIndex();
    int head = combos_[1757]->currentIndex();
    // The present selections go in as starting values, so a type the call does not fill in leaves
    // its list unchanged.
    maintenance::GetCarriageTypes(ink, head, typeHooks_);
    combos_[1756]->setCurrentIndex(ink);
    combos_[1757]->setCurrentIndex(head);
}

void CSystemSettingMotionControl::OnSetTypes() {
    // Sends the list indexes as they stand; a list without selection gives -1.
    maintenance::SetCarriageTypes(combos_[1756]->currentIndex(), combos_[1757]->currentIndex(), typeHooks_);
}

void CSystemSettingMotionControl::OnOnlineUpgrade() {
    // The steps run from harmless to final: check the machine state, ask the operator, start the
    // batch, and close the sheet and quit only once it has started.
    if (!settings::OnlineUpgradeAllowed(Frame().Gate().MachineState()))
        return;
    if (platform::ShowMessageBox("", res::LoadString(settings::kOnlineUpgradeText),
                                 platform::MessageButtons::YesNo) != platform::MessageAnswer::Yes)
        return;
    if (!startBatch || !startBatch(settings::UpgradeBatchFile(platform::ProgramFolder()))) {
        // the program stays: without the batch file nothing would upgrade the boards
        platform::ShowMessageBox("", "启动失败！");
        return;
    }
    if (Sheet())
        Sheet()->EndDialog(-2);
    if (quitProgram)
        quitProgram();
}

void CSystemSettingMotionControl::OnSetMinHeight() {
    double height = 0;
    // The height is not part of values_: it is read from its edit for this one action, and an
    // entry that is refused ends it here.
    if (!ui::UpdateData(true, [&](ui::DataExchange& dx) { dx.Real(edits_[1991], height); }))
        return;
    const PrintParam& param = *GetPrintParam();
    const auto [first, second] = settings::MinHeightQuestions(param);
    // Both questions must be answered with OK; cancelling either one returns before anything is
    // sent to the board.
    for (const std::string& question : {first, second})
        if (platform::ShowMessageBox("", question, platform::MessageButtons::OkCancel) !=
            platform::MessageAnswer::Ok)
            return;
    settings::SetCarriageMinHeight(param, height, hooks_);
}

// Returns the page as its base type, so callers need not know its class or its controls.
ui::PropertyPage* MakeMotionPage(machine::FrameLink& frame) {
    return new CSystemSettingMotionControl(frame);
}

} // namespace settingswin
