/*
 * Docked panels in which the operator changes print settings and moves the carriage and the media.
 * LoadFromParam copies the shared PrintParam into a panel's controls, and ApplySettings copies
 * them back and saves. Commands go to the boards through the frame link, which may be null: the
 * tab host creates both panels without one and hands it over afterwards. Lift queries and moves
 * share global events and one reply record, so an event is reset before its command is sent,
 * waited for, and only then is the record read. The tab host passes loading on to both panels.
 */
#include "settingswin/setuppanels.h"

#include "device/deviceinterface.h"
#include "headdata/masklist.h"
#include "machine/events.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "maintenancewin/carriagedialog.h"
#include "maintenancewin/rollerdialogs.h"
#include "maintenancewin/tightenupdialog.h"
#include "params/headlayout.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "settings/printschemes.h"
#include "settings/setuppanel.h"
#include "settingswin/schemedialog.h"
#include "ui/controls.h"
#include "ui/framekeys.h"
#include "ui/messagebox.h"
#include "ui/text.h"
#include "ui/updownbtn.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace settingswin {

namespace {

using P = CPrintSetupPro;
using C = CPrintSetupControl;

// Static texts of the print-parameter panel.
enum ProText {
    // Offsets into the static texts of this dialog. The First entries open runs: three feather
    // modes at 4 to 6, five boost texts at 7 to 11, ten white modes at 12 to 21, and so the single
    // messages start at 22.
    kOriginGroup = 0,
    kFeatherGroup = 1,
    kCarriageGroup = 2,
    kWhiteGroup = 3,
    kFirstFeatherMode = 4, // three
    kFirstBoost = 7,       // five
    kFirstWhiteMode = 12,  // ten
    kInvalidOperation = 22,
    kTimeOut = 23,
    kDetectError = 24,
    kNoWhite = 25,
    kTipUp = 26,
    kTipDown = 27,
    kTipAutoHeight = 28,
    kFeatherModeLabel = 29,
    kBoostLabel = 30,
    kStepBaseLabel = 31,
};
// Static texts of the control panel.
enum ControlText {
    // These count within the control panel's own dialog, so 0 here is another text than 0 above.
    // Texts borrowed from the print-parameter panel need P::IDD with them.
    kTipHoldUp = 0,
    kTipHoldDown = 1,
    kTipCarriageHeight = 2,
    kLocatingBar = 3,
    kFrontRoller = 4,
    kRearRoller = 5,
    kRvGroup = 6,
    kTensionGroup = 7,
};

using device::kLiftUnit;
// The codes from here to kHeightDetect go out through Lift; the dual origin, tighten and loosen
// codes go through SendCommand instead.
constexpr int kLiftUp = 3240;
constexpr int kLiftDown = 3241;
constexpr int kLiftStop = 3242;
constexpr int kTravelQuery = 3251;
constexpr int kPositionQuery = 3245;
constexpr int kMoveTo = 3253;
constexpr int kHeightDetect = 3320;
constexpr int kSetupCommand = 57606;
constexpr int kDualOriginCommand = 899;
constexpr int kTighten = 6000;
constexpr int kLoosen = 6001;
// How long the tighten or loosen button stays disabled after a press.
constexpr int kButtonBackMs = 1000;

template <typename W> W* Find(const QWidget* w, int id) {
    return ui::FindControl<W>(w, id);
}

// Takes controls of mixed types in one call; an id without a control is skipped.
void Enable(const QWidget* w, std::initializer_list<int> ids, bool on) {
    for (int id : ids)
        if (auto* c = w->findChild<QWidget*>(ui::ControlName(id)))
            c->setEnabled(on);
}

double Number(const QWidget* w, int id) {
    auto* edit = Find<QLineEdit>(w, id);
    return edit ? edit->text().toDouble() : 0.0;
}

// Twelve significant digits hide binary rounding noise and trailing zeros: 0.1 + 0.2 shows as 0.3.
void SetNumber(const QWidget* w, int id, double value) {
    if (auto* edit = Find<QLineEdit>(w, id))
        edit->setText(QString::number(value, 'g', 12));
}

// A missing box counts as unchecked.
bool Checked(const QWidget* w, int id) {
    auto* box = Find<QCheckBox>(w, id);
    return box && box->isChecked();
}

void SetChecked(const QWidget* w, int id, bool on) {
    if (auto* box = Find<QCheckBox>(w, id)) {
        // Keeps a value loaded from the settings from setting off handlers as if the operator had
        // changed it.
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
}

void Message(int dialog, int n) {
    ui::MessageBox(ui::StaticText(dialog, n).toStdString());
}

// The condition is never true, so the wait runs for its full time; other events can be handled
// meanwhile.
void PauseMs(int ms) {
    ui::WaitPumpingUntil([] { return false; }, ms);
}

device::CZorVanDeviceInterface* DeviceOf(machine::FrameLink* frame) {
    return frame ? frame->Device() : nullptr;
}

// Without a frame or device nothing is sent and nothing is reported, so a caller that then waits
// for an answer runs into its time-out.
void Lift(machine::FrameLink* frame, int code, int value = 0) {
    if (auto* device = DeviceOf(frame))
        device->SendLiftCommand(code, value, kLiftUnit);
}

// Asks the lift and waits for its answer; the answered value, or none on a time-out.
std::optional<int> AskLift(machine::FrameLink* frame, const PanelWaits& waits, int code,
                           std::int32_t device::BoardReplyState::*value) {
    // The reset has to come before the command: an event left set by an earlier reply would end
    // the wait at once and hand back an old value.
    machine::CommandReplyEvent.Reset();
    Lift(frame, code);
    if (!ui::WaitPumping(machine::CommandReplyEvent, waits.replyMs))
        return std::nullopt;
    // The member pointer picks the field, so travel and position share this exchange. Neither the
    // event nor the record says which query was answered, so queries have to run one after the
    // other.
    return machine::BoardReplies().Latest().*value;
}

// The carriage's travel in pulses (0 its top).
std::optional<int> CarriageTravel(machine::FrameLink* frame, const PanelWaits& waits) {
    return AskLift(frame, waits, kTravelQuery, &device::BoardReplyState::LiftAxisValue);
}

// Where the carriage stands, in pulses from its top.
std::optional<int> CarriagePosition(machine::FrameLink* frame, const PanelWaits& waits) {
    return AskLift(frame, waits, kPositionQuery, &device::BoardReplyState::LiftPosition);
}

// Moves the carriage to a height; false when nothing was sent (a refused pulse size is told).
bool MoveCarriageTo(machine::FrameLink* frame, const PanelWaits& waits, const PrintParam& param, double mm,
                    bool await) {
    // None here means that the pulse size cannot be used for a conversion; the message names the
    // setting to correct.
    const auto pulses = settings::CarriagePulses(mm, param.MachineSettings.CarriageMmPerPulse);
    if (!pulses) {
        ui::MessageBox("CarriageMmPerPulse = 0");
        return false;
    }
    // A travel query without an answer counts as a travel of 0, and CarriageTarget decides from
    // that whether there is a target at all.
    const int travel = CarriageTravel(frame, waits).value_or(0);
    const auto target = settings::CarriageTarget(travel, *pulses);
    if (!target)
        return false;
    // Cleared before the move is sent, so that the end of an earlier motion is not taken for the
    // end of this one.
    machine::MotionDoneEvent.Reset();
    Lift(frame, kMoveTo, *target);
    // Without `await`, true says that the move was passed on, not that it has ended. With it, a
    // time-out gives false too, although the command was already issued.
    return !await || ui::WaitPumping(machine::MotionDoneEvent, waits.moveMs);
}

// Automatic height detection; the operator hears of a failure or a missing answer.
void DetectHeight(machine::FrameLink* frame, const PanelWaits& waits, QWidget* button) {
    // The wait lets other events through, so an enabled button could start a second detection
    // inside the first.
    button->setEnabled(false);
    machine::HeightDetectEvent.Reset();
    Lift(frame, kHeightDetect);
    // The result is read only once the event has come; after a time-out the record may still hold
    // the outcome of an earlier detection.
    if (!ui::WaitPumping(machine::HeightDetectEvent, waits.heightDetectMs))
        Message(P::IDD, kTimeOut);
    else if (machine::BoardReplies().Latest().HeightDetectOk == 0)
        Message(P::IDD, kDetectError);
    button->setEnabled(true);
}

// Adding the button to `holds` is what brings its press and release to the panel's OnLButtonDown
// and OnLButtonUp, so `holds` has to exist before the first button is made.
ui::CUpDownBtn* HoldButton(int id, QWidget* parent, const QString& tip, ui::HoldButtons* holds) {
    auto* button = new ui::CUpDownBtn(id, QString(), parent);
    button->setToolTip(tip);
    button->setMinimumSize(40, 32);
    holds->Add(button);
    return button;
}

QLineEdit* Edit(int id, QWidget* parent) {
    auto* edit = ui::SetControlId(new QLineEdit(parent), id);
    edit->setMaximumWidth(90);
    return edit;
}

// The id serves both for the caption and for finding the control later, as it does for labels and
// buttons below.
QCheckBox* Box(int dialog, int id, QWidget* parent) {
    return ui::SetControlId(new QCheckBox(ui::DialogText(dialog, id), parent), id);
}

QLabel* Label(int dialog, int id, QWidget* parent) {
    return ui::SetControlId(new QLabel(ui::DialogText(dialog, id), parent), id);
}

QPushButton* Button(int dialog, int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(ui::DialogText(dialog, id), parent), id);
}

QComboBox* Combo(int id, QWidget* parent) {
    return ui::SetControlId(new QComboBox(parent), id);
}

// Appends the texts first to first + count - 1 in order; the settings store the item index, so
// that order matters.
void AddStatic(QComboBox* combo, int dialog, int first, int count) {
    for (int i = 0; i < count; ++i)
        combo->addItem(ui::StaticText(dialog, first + i));
}

// The tabs' 16 x 16 pictures: settings rows for "Value", the carriage's up and down for "Control".
QIcon TabIcon(bool control) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 90, 160);
    if (control) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(14, 7), QPointF(2, 7)}));
        painter.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(14, 9), QPointF(8, 15)}));
    } else {
        painter.setPen(QPen(ink, 1.5));
        // The lines lie at y = 3.5, 8 and 12.5. The knob of the middle row is at x = 11 and the
        // others at 5, which makes the picture look like three sliders.
        for (int row = 0; row < 3; ++row) {
            const qreal y = 3.5 + 4.5 * row;
            painter.drawLine(QPointF(1, y), QPointF(15, y));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(row == 1 ? 11 : 5, y), 2, 2);
        }
    }
    return QIcon(picture);
}

} // namespace

// ---- what the panels share ----

void DockedPanel::done(int) {}

// Plain Enter clicks the button given to SetDefaultButton and is used up even when that button is
// disabled. Other keys go to QDialog; Escape leads there to reject and done, and the empty done
// keeps the panel open.
void DockedPanel::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter of the number pad carries KeypadModifier, so that bit is masked out; Enter with
    // Shift, Ctrl or Alt goes on to QDialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (defaultButton_ && defaultButton_->isEnabled())
            defaultButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- the print-parameter panel ----

CPrintSetupPro::CPrintSetupPro(QWidget* parent, machine::FrameLink* frame)
    : DockedPanel(parent), frame_(frame), param_(GetPrintParam()),
      programFolder_(QCoreApplication::applicationDirPath()) {
    setObjectName(ui::ControlName(IDD));
    // A QDialog is a window of its own by default; this flag lets it sit inside another widget.
    setWindowFlags(Qt::Widget);
    Build();
    new ui::FrameKeys(this, {.eatWheel = true});
    // Loading looks the controls up by id and uses several without a null check, so Build has to
    // run first.
    LoadFromParam();
    // The scheme list is not part of LoadFromParam and needs its own filling.
    FillSchemeCombo();
}

CPrintSetupPro::~CPrintSetupPro() {
    // The hold callbacks capture this panel, so they are ended while its members still exist.
    holds_->Close();
    // an edit losing its focus while the panel goes applies nothing
    for (auto* edit : findChildren<QLineEdit*>())
        edit->disconnect(this);
}

void CPrintSetupPro::Build() {
    // Made before any control, because HoldButton registers the carriage buttons with it.
    holds_ = new ui::HoldButtons(
        this, [this](int id) { OnLButtonDown(id); }, [this](int id) { OnLButtonUp(id); });
    auto* top = new QVBoxLayout(this);

    auto* origin = new QGroupBox(ui::StaticText(IDD, kOriginGroup), this);
    auto* og = new QGridLayout(origin);
    og->addWidget(Box(IDD, IDC_ORIGIN_X_ON, origin), 0, 0);
    og->addWidget(Edit(IDC_ORIGIN_X, origin), 0, 1);
    og->addWidget(Box(IDD, IDC_ORIGIN_Y_ON, origin), 1, 0);
    og->addWidget(Edit(IDC_ORIGIN_Y, origin), 1, 1);
    og->addWidget(Box(IDD, IDC_DUAL_ORIGIN, origin), 0, 2);
    top->addWidget(origin);

    auto* feather = new QGroupBox(ui::StaticText(IDD, kFeatherGroup), this);
    auto* fg = new QGridLayout(feather);
    fg->addWidget(Combo(IDC_MASK, feather), 0, 0, 1, 2);
    fg->addWidget(new QLabel(ui::StaticText(IDD, kFeatherModeLabel), feather), 1, 0);
    auto* mode = Combo(IDC_FEATHER_MODE, feather);
    AddStatic(mode, IDD, kFirstFeatherMode, 3);
    fg->addWidget(mode, 1, 1);
    fg->addWidget(new QLabel(ui::StaticText(IDD, kBoostLabel), feather), 2, 0);
    auto* boost = Combo(IDC_FEATHER_BOOST, feather);
    AddStatic(boost, IDD, kFirstBoost, 5);
    fg->addWidget(boost, 2, 1);
    auto* wave = Combo(IDC_WAVE, feather);
    wave->addItems({"wav_1", "wav_2", "wav_3", "wav_4"});
    // Though hidden, this list still carries a setting: LoadFromParam puts WaveSetIndex into it
    // and ApplySettings reads it back, so removing the control would break both.
    wave->setVisible(false);
    wave->setEnabled(false);
    top->addWidget(feather);

    auto* white = new QGroupBox(ui::StaticText(IDD, kWhiteGroup), this);
    auto* wg = new QGridLayout(white);
    wg->addWidget(Box(IDD, IDC_PRINT_WHITE, white), 0, 0, 1, 2);
    auto* modes = Combo(IDC_WHITE_MODE, white);
    AddStatic(modes, IDD, kFirstWhiteMode, settings::kWhiteModeItems);
    wg->addWidget(modes, 0, 2, 1, 4);
    wg->addWidget(Label(IDD, IDC_WHITE_LABEL, white), 1, 0);
    int column = 1;
    for (int id : {IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4})
        wg->addWidget(Box(IDD, id, white), 1, column++);
    // The loop has moved the column from 1 to 5, which puts the colour box directly after the four
    // white boxes.
    wg->addWidget(Box(IDD, IDC_COLOUR, white), 1, column);
    top->addWidget(white);

    auto* scheme = new QHBoxLayout;
    auto* schemes = Combo(IDC_SCHEME, this);
    schemes->setMinimumWidth(120);
    scheme->addWidget(schemes, 1);
    scheme->addWidget(Button(IDD, IDC_SCHEME_SETUP, this));
    top->addLayout(scheme);

    auto* carriage = new QGroupBox(ui::StaticText(IDD, kCarriageGroup), this);
    auto* cg = new QGridLayout(carriage);
    cg->addWidget(HoldButton(IDC_UP, carriage, ui::StaticText(IDD, kTipUp), holds_), 0, 0);
    cg->addWidget(HoldButton(IDC_DOWN, carriage, ui::StaticText(IDD, kTipDown), holds_), 0, 1);
    auto* autoHeight = HoldButton(IDC_AUTO_HEIGHT, carriage, ui::StaticText(IDD, kTipAutoHeight), holds_);
    cg->addWidget(autoHeight, 0, 2);
    Find<QPushButton>(this, IDC_UP)->setText(QString::fromUtf8("▲"));
    Find<QPushButton>(this, IDC_DOWN)->setText(QString::fromUtf8("▼"));
    autoHeight->setText(QString::fromUtf8("⇕"));
    cg->addWidget(Label(IDD, IDC_HEIGHT_LABEL, carriage), 1, 0);
    cg->addWidget(Edit(IDC_SET_HEIGHT, carriage), 1, 1);
    cg->addWidget(Button(IDD, IDC_SET_POS, carriage), 1, 2);
    cg->addWidget(Label(IDD, IDC_CURRENT_LABEL, carriage), 2, 0);
    cg->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel(carriage), IDC_CURRENT_HEIGHT)), 2, 1);
    cg->addWidget(Button(IDD, IDC_REFRESH, carriage), 2, 2);
    top->addWidget(carriage);

    auto* links = new QHBoxLayout;
    for (int id : {IDC_WHITE_LINK, IDC_ORIGIN_LINK, IDC_FEATHER_LINK, IDC_CARRIAGE_LINK}) {
        auto* link = ui::MakeLinkLabel(ui::DialogText(IDD, id), id, this);
        // The links stay hidden and disabled, but their handlers are connected below.
        link->setVisible(false);
        link->setEnabled(false);
        links->addWidget(link);
    }
    top->addLayout(links);
    auto* stepBase = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel(ui::StaticText(IDD, kStepBaseLabel), this),
                                                      ui::SetControlId(new QSpinBox(this), IDC_STEP_BASE),
                                                      Button(IDD, IDC_SAVE_SETUP, this)}) {
        w->setVisible(false);
        stepBase->addWidget(w);
    }
    top->addLayout(stepBase);
    // An empty widget that reserves the room; the picture itself is painted by the panel's
    // paintEvent into this rectangle.
    auto* logo = ui::SetControlId(new QWidget(this), IDC_LOGO);
    logo->setMinimumHeight(40);
    top->addWidget(logo, 1);

    // Enter applies through the hidden default button; the cancel button stays hidden and disabled
    auto* apply = Button(IDD, ui::IDOK, this);
    apply->setVisible(false);
    // keyPressEvent asks whether the button is enabled, not whether it is visible, so Enter works
    // although it is hidden.
    SetDefaultButton(apply);
    auto* cancel = Button(IDD, ui::IDCANCEL, this);
    cancel->setVisible(false);
    cancel->setEnabled(false);
    connect(apply, &QPushButton::clicked, this, [this] { ApplySettings(false); });

    // every change applies at once: an edit when the focus leaves it changed
    for (int id : {IDC_ORIGIN_X, IDC_ORIGIN_Y, IDC_SET_HEIGHT}) {
        auto* edit = Find<QLineEdit>(this, id);
        // Enter in an edit emits returnPressed and then editingFinished. The flag makes the second
        // signal do nothing, as the same key press goes on to keyPressEvent and applies through
        // the default button; without it one Enter would apply twice.
        connect(edit, &QLineEdit::returnPressed, this, [this] { returnPressed_ = true; });
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (!std::exchange(returnPressed_, false))
                ApplySettings(false);
        });
    }
    for (int id : {IDC_ORIGIN_X_ON, IDC_ORIGIN_Y_ON})
        connect(Find<QCheckBox>(this, id), &QCheckBox::clicked, this, [this] { ApplySettings(false); });
    // These boxes pass true, which makes ApplySettings store the white group as well; the origin
    // boxes above leave that group untouched.
    for (int id : {IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4, IDC_COLOUR})
        connect(Find<QCheckBox>(this, id), &QCheckBox::clicked, this, [this] { ApplySettings(true); });
    connect(Find<QCheckBox>(this, IDC_PRINT_WHITE), &QCheckBox::clicked, this, &P::OnPrintWhite);
    connect(Find<QCheckBox>(this, IDC_DUAL_ORIGIN), &QCheckBox::clicked, this, &P::OnDualOrigin);
    // QComboBox::activated comes from a choice of the operator and not from setCurrentIndex;
    // filling_ also shuts the handlers off while LoadFromParam runs.
    auto onSelect = [this](int id, auto handler) {
        connect(Find<QComboBox>(this, id), &QComboBox::activated, this, [this, handler] {
            if (!filling_)
                (this->*handler)();
        });
    };
    onSelect(IDC_WHITE_MODE, &P::OnWhiteOptionChanged);
    onSelect(IDC_FEATHER_MODE, &P::OnFeatherModeChanged);
    onSelect(IDC_FEATHER_BOOST, &P::OnFeatherModeChanged);
    onSelect(IDC_MASK, &P::OnMaskChanged);
    onSelect(IDC_SCHEME, &P::OnSchemeChanged);
    // The wave index is stored by every successful ApplySettings, so the origin handler, which
    // calls it without the white group, serves here too.
    onSelect(IDC_WAVE, &P::OnOriginChanged);
    connect(autoHeight, &QPushButton::clicked, this, &P::OnAutoHeight);
    connect(Find<QPushButton>(this, IDC_SET_POS), &QPushButton::clicked, this, &P::OnSetCarriagePos);
    connect(Find<QPushButton>(this, IDC_REFRESH), &QPushButton::clicked, this, &P::RefreshCarriageHeight);
    connect(Find<QPushButton>(this, IDC_SCHEME_SETUP), &QPushButton::clicked, this, &P::OnSchemeSetup);
    connect(Find<QLabel>(this, IDC_WHITE_LINK), &QLabel::linkActivated, this, &P::OnWhiteSetupLink);
    connect(Find<QLabel>(this, IDC_ORIGIN_LINK), &QLabel::linkActivated, this, &P::OnOriginSetupLink);
    connect(Find<QLabel>(this, IDC_FEATHER_LINK), &QLabel::linkActivated, this, &P::OnFeatherSetupLink);
    connect(Find<QPushButton>(this, IDC_SAVE_SETUP), &QPushButton::clicked, this, &P::OnSaveSetup);
    connect(Find<QLabel>(this, IDC_CARRIAGE_LINK), &QLabel::linkActivated, this, &P::OnCarriageSetupLink);
}

void CPrintSetupPro::OnPrintWhite() {
    // Comes before the apply because it can clear the mode selection, and ApplySettings stores the
    // selection as it then stands.
    UpdateWhiteControls();
    ApplySettings(true);
}

void CPrintSetupPro::OnWhiteOptionChanged() {
    ApplySettings(true);
}

void CPrintSetupPro::OnOriginChanged() {
    ApplySettings(false);
}

// Brings the controls in line with the settings without storing anything; filling_ is set from
// start to end so that the combo handlers stay quiet. The result is 1 in every case.
int CPrintSetupPro::LoadFromParam() {
    filling_ = true;
    const auto& m = param_->MachineSettings;
    const auto& h = m.HeadArrangement;
    FillMaskCombo();
    const auto origin = settings::OriginForDisplay(*param_);
    SetNumber(this, IDC_ORIGIN_X, origin.x);
    SetNumber(this, IDC_ORIGIN_Y, origin.y);
    // With PrintVer 5 each axis has its own origin; otherwise the single Origin applies and the Y
    // controls are disabled.
    const bool twoAxes = m.PrintVer == 5;
    Enable(this, {IDC_ORIGIN_Y, IDC_ORIGIN_Y_ON}, twoAxes);
    // An origin box is ticked when its stored value is not 0. With PrintVer 5, OriginX = 0 and
    // OriginY = 10 tick the Y box alone.
    SetChecked(this, IDC_ORIGIN_X_ON, twoAxes ? m.OriginX != 0 : m.Origin != 0);
    if (twoAxes)
        SetChecked(this, IDC_ORIGIN_Y_ON, m.OriginY != 0);

    const std::initializer_list<int> carriage = {IDC_UP,         IDC_DOWN,    IDC_AUTO_HEIGHT,
                                                 IDC_SET_HEIGHT, IDC_SET_POS, IDC_HEIGHT_LABEL};
    const std::initializer_list<int> height = {IDC_CURRENT_HEIGHT, IDC_REFRESH, IDC_CURRENT_LABEL};
    // There are three cases: not installed disables both groups, installed but not usable disables
    // the moving controls and leaves the height display as it stands, and otherwise both groups
    // are enabled.
    if (m.CarriageIfInstall != 1) {
        Enable(this, carriage, false);
        Enable(this, height, false);
    } else if (!settings::CarriageButtonsUsable(*param_)) {
        Enable(this, carriage, false);
    } else {
        Enable(this, carriage, true);
        Enable(this, height, true);
    }

    SetChecked(this, IDC_PRINT_WHITE, h.IfPrintWhite != 0);
    const auto rows = settings::LoadWhiteRows(*param_);
    const int boxes[] = {IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4};
    // The wcv128 layout sets the four boxes whatever the white count; otherwise a WhiteColorNo of
    // 2 sets the first two and leaves the others as they are.
    for (int w = 0; w < 4; ++w)
        if (settings::WhiteLayoutOf(*param_).wcv128 || w < h.WhiteColorNo)
            SetChecked(this, boxes[w], rows.rows[static_cast<std::size_t>(w)]);
    SetChecked(this, IDC_COLOUR, rows.colour);
    // A first, coarse setting from the white count; UpdateWhiteControls further down refines it by
    // the print-white box, so that call has to come later.
    Enable(this, {IDC_PRINT_WHITE, IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4, IDC_COLOUR},
           h.WhiteColorNo >= 1);

    auto* modes = Find<QComboBox>(this, IDC_WHITE_MODE);
    // The captions are changed in a copy and written back by position. The two calls have to keep
    // the number and order of the entries, because the item index stands for the mode.
    std::vector<std::string> items;
    for (int i = 0; i < modes->count(); ++i)
        items.push_back(modes->itemText(i).toStdString());
    settings::ApplyWcvCaption(*param_, items);
    settings::MarkUnavailableWhiteModes(*param_, items);
    for (int i = 0; i < modes->count(); ++i)
        modes->setItemText(i, ui::ToQString(items[static_cast<std::size_t>(i)]));
    modes->setCurrentIndex(settings::PrintModeSelection(*param_, settings::WhiteLayoutOf(*param_)));

    // Runs after the box and the mode are set: it reads the print-white box, and it clears the
    // mode selection when WhiteHeadVerPos is negative.
    UpdateWhiteControls();
    SetNumber(this, IDC_SET_HEIGHT, m.CarriageSetPos);

    auto* dual = Find<QCheckBox>(this, IDC_DUAL_ORIGIN);
    // The box needs all three conditions; while it is hidden its tick is not refreshed.
    const bool dualShown = m.MultiOriginIfSupport == 1 && h.WhiteColorNo > 0 && h.WhiteHeadVerPos != 0;
    dual->setVisible(dualShown);
    if (dualShown)
        SetChecked(this, IDC_DUAL_ORIGIN, m.MultioriginIfInUse != 0);
    if (h.WhiteHeadVerPos < 0)
        modes->setEnabled(false);
    Find<QComboBox>(this, IDC_WAVE)->setCurrentIndex(m.WaveSetIndex);
    Find<QSpinBox>(this, IDC_STEP_BASE)->setValue(stepBase_);
    filling_ = false;
    return 1;
}

// Enables the white group by what the print-white box shows now, not by the stored setting, so
// OnPrintWhite can call it before anything is saved.
void CPrintSetupPro::UpdateWhiteControls() {
    const auto& h = param_->MachineSettings.HeadArrangement;
    auto* modes = Find<QComboBox>(this, IDC_WHITE_MODE);
    if (Checked(this, IDC_PRINT_WHITE)) {
        Enable(this, {IDC_COLOUR, IDC_WHITE_LABEL}, true);
        const int boxes[] = {IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4};
        // Eight white channels share the four boxes, so 8 counts as 4. A count of 2 enables the
        // first two boxes; a count that is still outside 1 to 4 leaves the boxes as they stand.
        const int n = h.WhiteColorNo == 8 ? 4 : h.WhiteColorNo;
        if (n >= 1 && n <= 4)
            for (int w = 0; w < 4; ++w)
                Enable(this, {boxes[w]}, w < n);
        modes->setEnabled(true);
    } else {
        Enable(this, {IDC_WHITE_LABEL, IDC_COLOUR, IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4},
               false);
        modes->setEnabled(false);
    }
    // Comes after both branches so that it overrides them: with a negative position no mode can be
    // chosen and none is shown.
    if (h.WhiteHeadVerPos < 0) {
        modes->setEnabled(false);
        modes->setCurrentIndex(-1);
    }
}

// Writes the rounded numbers back into the edits, so the operator sees the same values that
// ApplySettings reads next.
void CPrintSetupPro::RoundOriginValues() {
    for (int id : {IDC_ORIGIN_X, IDC_ORIGIN_Y})
        SetNumber(this, id, settings::RoundOriginValue(static_cast<float>(Number(this, id))));
}

// Stores the panel's controls and saves the settings. The white group is included on request only,
// so a change of the origin does not touch it.
void CPrintSetupPro::ApplySettings(bool white) {
    RoundOriginValues();
    const auto x = static_cast<float>(Number(this, IDC_ORIGIN_X));
    const auto y = static_cast<float>(Number(this, IDC_ORIGIN_Y));
    // The origin is settled first: when it is refused, the operator gets a message and the method
    // ends before the white group, the set height and the save.
    if (!settings::ApplyOrigin(*param_, x, y, Checked(this, IDC_ORIGIN_X_ON),
                               Checked(this, IDC_ORIGIN_Y_ON))) {
        ui::MessageBox(res::LoadString(209));
        return;
    }
    if (white) {
        auto& h = param_->MachineSettings.HeadArrangement;
        h.IfPrintWhite = Checked(this, IDC_PRINT_WHITE) ? 1 : 0;
        // The list index itself is stored as the print style, and the same number goes to
        // StorePrintMode; it is -1 when no mode is selected.
        const int selection = Find<QComboBox>(this, IDC_WHITE_MODE)->currentIndex();
        h.WhiteHeadPrintStyle = selection;
        settings::WhiteRowBoxes boxes;
        const int ids[] = {IDC_WHITE_1, IDC_WHITE_2, IDC_WHITE_3, IDC_WHITE_4};
        for (int w = 0; w < 4; ++w)
            boxes.rows[static_cast<std::size_t>(w)] = Checked(this, ids[w]);
        boxes.colour = Checked(this, IDC_COLOUR);
        settings::SaveWhiteRows(*param_, boxes);
        settings::StorePrintMode(*param_, settings::WhiteLayoutOf(*param_), selection);
    }
    param_->MachineSettings.CarriageSetPos = Number(this, IDC_SET_HEIGHT);
    // A list without a selection gives -1, which is stored as 0.
    param_->MachineSettings.WaveSetIndex = std::max(0, Find<QComboBox>(this, IDC_WAVE)->currentIndex());
    SavePrintSetupParam();
}

// Rebuilds the mask list from the store and shows the feather values of the default mask, so a
// caller that wants another mask shown has to make it the default first.
void CPrintSetupPro::FillMaskCombo() {
    auto* list = GetMaskConfigList();
    // mask names are the operator's (or the built-in list's) data, not the program's words
    auto* masks = ui::MarkDataText(Find<QComboBox>(this, IDC_MASK));
    // Clearing and refilling moves the current index, which should not look like a choice.
    const QSignalBlocker block(masks);
    masks->clear();
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string name;
        list->GetMaskName(i, name);
        masks->addItem(ui::ToQString(name));
    }
    const int d = list->GetDefaultMaskIndex();
    masks->setCurrentIndex(d);
    const auto mask = list->GetMask(d);
    Find<QComboBox>(this, IDC_FEATHER_MODE)->setCurrentIndex(mask.nFeatherMode);
    Find<QComboBox>(this, IDC_FEATHER_BOOST)->setCurrentIndex(mask.nFeatherBoost);
    // The feather mode and boost can be edited for the mask at index 0; for the others they are
    // shown but disabled.
    Enable(this, {IDC_FEATHER_MODE, IDC_FEATHER_BOOST}, d == 0);
}

void CPrintSetupPro::OnFeatherModeChanged() {
    auto* list = GetMaskConfigList();
    const int i = Find<QComboBox>(this, IDC_MASK)->currentIndex();
    // The mask is changed as a local value, so SetMask has to put it back before ApplyMask and
    // Save can work with the new mode and boost.
    auto mask = list->GetMask(i);
    mask.nFeatherMode = Find<QComboBox>(this, IDC_FEATHER_MODE)->currentIndex();
    mask.nFeatherBoost = Find<QComboBox>(this, IDC_FEATHER_BOOST)->currentIndex();
    list->SetMask(i, mask);
    list->ApplyMask(i);
    list->Save();
}

void CPrintSetupPro::OnMaskChanged() {
    auto* list = GetMaskConfigList();
    const int i = Find<QComboBox>(this, IDC_MASK)->currentIndex();
    // Set before FillMaskCombo runs, since that method selects the default mask and would
    // otherwise jump back to the old one.
    list->SetDefaultMaskIndex(i);
    list->ApplyMask(i);
    FillMaskCombo();
}

// Movement lasts from press to release. The auto-height button is registered with the same holds
// but acts on its click, so it is filtered out here.
void CPrintSetupPro::OnLButtonDown(int id) {
    if (id != IDC_UP && id != IDC_DOWN)
        return;
    Lift(frame_, id == IDC_UP ? kLiftUp : kLiftDown);
}

void CPrintSetupPro::OnLButtonUp(int id) {
    if (id != IDC_UP && id != IDC_DOWN)
        return;
    // The stop is sent without asking for the ready state, so letting go of the button stops the
    // lift whatever state the machine reports.
    Lift(frame_, kLiftStop);
}

// Without a frame link the machine counts as not ready, so callers that passed this test may rely
// on frame_.
bool CPrintSetupPro::Ready() const {
    return frame_ && frame_->Gate().MachineState() == machine::state::kReady;
}

void CPrintSetupPro::OnAutoHeight() {
    if (!Ready()) {
        Message(IDD, kInvalidOperation);
        return;
    }
    auto* button = Find<QPushButton>(this, IDC_AUTO_HEIGHT);
    DetectHeight(frame_, waits, button);
    PauseMs(200);
    // The shown height is refreshed after a failed detection too, as the carriage may have moved
    // by then.
    RefreshCarriageHeight();
}

void CPrintSetupPro::OnSetCarriagePos() {
    if (!Ready()) {
        Message(IDD, kInvalidOperation);
        return;
    }
    // Waits for the end of the motion; if nothing was sent or the wait timed out, the shown height
    // stays as it was.
    if (!MoveCarriageTo(frame_, waits, *param_, Number(this, IDC_SET_HEIGHT), true))
        return;
    PauseMs(200);
    RefreshCarriageHeight();
}

// Asks for the travel and then for the position, since the height is worked out from both. If
// either answer is missing, the label keeps its old text instead of showing a half-known value.
void CPrintSetupPro::RefreshCarriageHeight() {
    const auto travel = CarriageTravel(frame_, waits);
    if (!travel)
        return;
    const auto position = CarriagePosition(frame_, waits);
    if (!position)
        return;
    const double height =
        settings::CarriageHeight(*travel, *position, param_->MachineSettings.CarriageMmPerPulse);
    Find<QLabel>(this, IDC_CURRENT_HEIGHT)->setText(ui::ToQString(settings::FormatCarriageHeight(height)));
}

void CPrintSetupPro::OnDualOrigin() {
    const bool on = Checked(this, IDC_DUAL_ORIGIN);
    param_->MachineSettings.MultioriginIfInUse = on ? 1 : 0;
    // The boards get 2 for on and 1 for off, while the setting holds 1 and 0. Without a device the
    // setting is still changed.
    if (auto* device = DeviceOf(frame_))
        device->SendCommand(kDualOriginCommand, on ? 2 : 1, -1, -1, -1, 0);
    // Saves the flag set above together with the other settings; the white group is not stored
    // again.
    ApplySettings(false);
}

// Fills the rows in store order, because OnSchemeChanged passes the row number to the store as the
// scheme index.
void CPrintSetupPro::FillSchemeCombo() {
    auto* store = settings::GetPrintSetProjects();
    auto* schemes = ui::MarkDataText(Find<QComboBox>(this, IDC_SCHEME));
    const QSignalBlocker block(schemes);
    schemes->clear();
    for (int i = 0; i < store->GetCount(); ++i) {
        std::string name;
        store->GetProjectName(i, name);
        schemes->addItem(ui::ToQString(name));
    }
    schemes->setCurrentIndex(store->GetDefaultProjectIndex());
}

void CPrintSetupPro::OnSchemeChanged() {
    auto* store = settings::GetPrintSetProjects();
    const int i = Find<QComboBox>(this, IDC_SCHEME)->currentIndex();
    store->SetDefaultProjectIndex(i);
    store->ApplyProject(i);
    // Comes last, so that the controls show the settings as the applied scheme has left them.
    LoadFromParam();
}

void CPrintSetupPro::OnSchemeSetup() {
    {
        // The result of exec is not needed, because the dialog changes the store while it is open.
        // The inner block destroys the dialog before the list is refilled.
        CDiaologSetProject dialog(nullptr);
        dialog.exec();
    }
    FillSchemeCombo();
    auto* store = settings::GetPrintSetProjects();
    // An empty store has no scheme to make the default or to apply, so the settings stay as they
    // are.
    if (store->GetCount() < 1)
        return;
    // FillSchemeCombo has just selected the default scheme, so this applies the default as the
    // dialog left it, even after a plain cancel.
    const int i = Find<QComboBox>(this, IDC_SCHEME)->currentIndex();
    store->SetDefaultProjectIndex(i);
    store->ApplyProject(i);
    LoadFromParam();
}

void CPrintSetupPro::OpenSetupPage(int page) {
    // Without an opener the request is dropped silently; the tab host supplies one after it has
    // made the panel.
    if (openSetupPage_)
        openSetupPage_(page);
}

void CPrintSetupPro::OnOriginSetupLink() {
    OpenSetupPage(3);
}

void CPrintSetupPro::OnFeatherSetupLink() {
    OpenSetupPage(0);
}

// The step base is kept in no setting; the button stores what the panel owns as it stands.
void CPrintSetupPro::OnSaveSetup() {
    stepBase_ = Find<QSpinBox>(this, IDC_STEP_BASE)->value();
    SavePrintSetupParam();
}

void CPrintSetupPro::OnWhiteSetupLink() {
    // Without white channels there is nothing to set up, so a message takes the place of the page.
    if (param_->MachineSettings.HeadArrangement.WhiteColorNo != 0)
        OpenSetupPage(5);
    else
        Message(IDD, kNoWhite);
}

void CPrintSetupPro::OnCarriageSetupLink() {
    if (frame_)
        frame_->RunCommand(maintenancewin::kCarriageLiftCommand);
}

void CPrintSetupPro::paintEvent(QPaintEvent* event) {
    // The base class paints first so that the logo ends up on top. The file is read at each
    // repaint, and a missing or unreadable one leaves the area empty.
    QDialog::paintEvent(event);
    const QImage logo(QDir(programFolder_).filePath("Logo.png"));
    auto* area = findChild<QWidget*>(ui::ControlName(IDC_LOGO));
    if (logo.isNull() || !area)
        return;
    QRect box = area->geometry();
    // The top is worked out from the old bottom, so it has to be set before the bottom is moved.
    // The picture is stretched to the width of the area and keeps to its lower edge; one taller
    // than the area reaches above it.
    box.setTop(box.bottom() - logo.height() - 1);
    box.setBottom(box.bottom() - 1);
    QPainter painter(this);
    painter.drawImage(box, logo);
}

// ---- the carriage and media control panel ----

CPrintSetupControl::CPrintSetupControl(QWidget* parent, machine::FrameLink* frame)
    : DockedPanel(parent), frame_(frame), param_(GetPrintParam()) {
    setObjectName(ui::ControlName(IDD));
    setWindowFlags(Qt::Widget);
    Build();
    new ui::FrameKeys(this, {});
    LoadFromParam();
}

CPrintSetupControl::~CPrintSetupControl() {
    // The edits of this panel have no editingFinished handler, so unlike in the print-parameter
    // panel there is nothing to disconnect.
    holds_->Close();
}

void CPrintSetupControl::Build() {
    holds_ = new ui::HoldButtons(
        this, [this](int id) { OnLButtonDown(id); }, [this](int id) { OnLButtonUp(id); });
    auto* top = new QVBoxLayout(this);

    auto* carriage = new QGroupBox(ui::StaticText(P::IDD, kCarriageGroup), this);
    auto* cg = new QGridLayout(carriage);
    auto* up = HoldButton(IDC_UP, carriage, ui::StaticText(IDD, kTipHoldUp), holds_);
    auto* down = HoldButton(IDC_DOWN, carriage, ui::StaticText(IDD, kTipHoldDown), holds_);
    auto* autoHeight = HoldButton(IDC_AUTO_HEIGHT, carriage, ui::StaticText(P::IDD, kTipAutoHeight), holds_);
    up->setText(QString::fromUtf8("▲"));
    down->setText(QString::fromUtf8("▼"));
    autoHeight->setText(QString::fromUtf8("⇕"));
    cg->addWidget(up, 0, 0);
    cg->addWidget(down, 0, 1);
    cg->addWidget(autoHeight, 0, 2);
    cg->addWidget(ui::MakeLinkLabel(ui::DialogText(IDD, IDC_CARRIAGE_LINK), IDC_CARRIAGE_LINK, carriage), 0,
                  3);
    cg->addWidget(Label(IDD, IDC_SET_HEIGHT, carriage), 1, 0);
    auto* height = Edit(IDC_SET_HEIGHT, carriage);
    height->setToolTip(ui::StaticText(IDD, kTipCarriageHeight));
    cg->addWidget(height, 1, 1);
    cg->addWidget(Button(IDD, IDC_SET_POS, carriage), 1, 2);
    top->addWidget(carriage);

    auto* rv = new QGroupBox(ui::StaticText(IDD, kRvGroup), this);
    auto* rg = new QGridLayout(rv);
    const int rowTexts[] = {kLocatingBar, kFrontRoller, kRearRoller};
    for (int row = 0; row < 3; ++row) {
        rg->addWidget(new QLabel(ui::StaticText(IDD, rowTexts[row]), rv), row, 0);
        // The ids run in pairs: row 0 has 1854 and 1855, row 1 has 1856 and 1857, row 2 has 1858
        // and 1859, the even one pointing up.
        auto* a = HoldButton(1854 + 2 * row, rv, QString(), holds_);
        auto* b = HoldButton(1855 + 2 * row, rv, QString(), holds_);
        a->setText(QString::fromUtf8("▲"));
        b->setText(QString::fromUtf8("▼"));
        rg->addWidget(a, row, 1);
        rg->addWidget(b, row, 2);
    }
    rg->addWidget(Label(IDD, IDC_REAR, rv), 3, 0);
    rg->addWidget(Edit(IDC_REAR, rv), 3, 1, 1, 2);
    rg->addWidget(Label(IDD, IDC_FRONT, rv), 4, 0);
    rg->addWidget(Edit(IDC_FRONT, rv), 4, 1, 1, 2);
    rg->addWidget(ui::MakeLinkLabel(ui::DialogText(IDD, IDC_RV_LINK), IDC_RV_LINK, rv), 5, 0);
    top->addWidget(rv);

    auto* tension = new QGroupBox(ui::StaticText(IDD, kTensionGroup), this);
    auto* tg = new QGridLayout(tension);
    auto* length = ui::SetControlId(new QSpinBox(tension), IDC_TENSION);
    // The range keeps negative lengths away from the pulse conversion in OnTighten and OnLoosen.
    length->setRange(0, 999);
    tg->addWidget(length, 0, 0);
    tg->addWidget(Button(IDD, IDC_TIGHTEN, tension), 0, 1);
    tg->addWidget(Button(IDD, IDC_LOOSEN, tension), 0, 2);
    tg->addWidget(ui::MakeLinkLabel(ui::DialogText(IDD, IDC_TENSION_LINK), IDC_TENSION_LINK, tension), 1, 0);
    top->addWidget(tension);

    auto* apply = Button(IDD, ui::IDOK, this);
    apply->setDefault(true);
    // Enter is handled in DockedPanel::keyPressEvent, which uses this button and not the one
    // marked by setDefault.
    SetDefaultButton(apply);
    top->addWidget(apply);
    top->addStretch(1);

    connect(autoHeight, &QPushButton::clicked, this, &C::OnAutoHeight);
    connect(Find<QPushButton>(this, IDC_SET_POS), &QPushButton::clicked, this, &C::OnSetCarriagePos);
    connect(Find<QPushButton>(this, IDC_TIGHTEN), &QPushButton::clicked, this, &C::OnTighten);
    connect(Find<QPushButton>(this, IDC_LOOSEN), &QPushButton::clicked, this, &C::OnLoosen);
    connect(apply, &QPushButton::clicked, this, &C::ApplySettings);
    connect(Find<QLabel>(this, IDC_CARRIAGE_LINK), &QLabel::linkActivated, this, &C::OnCarriageLink);
    connect(Find<QLabel>(this, IDC_RV_LINK), &QLabel::linkActivated, this, &C::OnRvLink);
    connect(Find<QLabel>(this, IDC_TENSION_LINK), &QLabel::linkActivated, this, &C::OnTensionLink);
    for (int id : {kTightenTimer, kLoosenTimer}) {
        auto* timer = new QTimer(this);
        // The id serves as the object name by which StartTimer finds the timer; that lookup has no
        // null check, so the two have to agree.
        timer->setObjectName(QString::number(id));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
}

void CPrintSetupControl::OnCarriageLink() {
    RunFrameCommand(maintenancewin::kCarriageLiftCommand);
}

void CPrintSetupControl::OnRvLink() {
    RunFrameCommand(maintenancewin::kRvSetupCommand);
}

void CPrintSetupControl::OnTensionLink() {
    RunFrameCommand(maintenancewin::kTightenUpCommand);
}

void CPrintSetupControl::StartTimer(int id) {
    findChild<QTimer*>(QString::number(id))->start(kButtonBackMs);
}

void CPrintSetupControl::OnTimer(int id) {
    if (id == kTightenTimer)
        Find<QPushButton>(this, IDC_TIGHTEN)->setEnabled(true);
    else if (id == kLoosenTimer)
        Find<QPushButton>(this, IDC_LOOSEN)->setEnabled(true);
}

void CPrintSetupControl::RunFrameCommand(int command) {
    if (frame_)
        frame_->RunCommand(command);
}

int CPrintSetupControl::LoadFromParam() {
    const auto& m = param_->MachineSettings;
    SetNumber(this, IDC_SET_HEIGHT, m.CarriageSetPos);
    // The two lengths are shown through RvExtraShown and stored through RvExtraStored; both
    // directions have to use the same default for a length to survive loading and applying.
    SetNumber(this, IDC_REAR, settings::RvExtraShown(m.RVBeforePrintLength, m.RVBeforePrintLengthDefault));
    SetNumber(this, IDC_FRONT,
              settings::RvExtraShown(m.RVBeforePrintLengthRev, m.RVBeforePrintLengthRevDefault));
    // The spin box holds its value within 0 to 999, so a larger stored length shows as 999.
    Find<QSpinBox>(this, IDC_TENSION)->setValue(m.TightenPaperLength);
    return 1;
}

// Runs on the apply button or on Enter; leaving an edit of this panel stores nothing by itself.
void CPrintSetupControl::ApplySettings() {
    auto& m = param_->MachineSettings;
    m.CarriageSetPos = Number(this, IDC_SET_HEIGHT);
    m.RVBeforePrintLength = settings::RvExtraStored(Number(this, IDC_REAR), m.RVBeforePrintLengthDefault);
    m.RVBeforePrintLengthRev =
        settings::RvExtraStored(Number(this, IDC_FRONT), m.RVBeforePrintLengthRevDefault);
    m.TightenPaperLength = Find<QSpinBox>(this, IDC_TENSION)->value();
    SavePrintSetupParam();
}

void CPrintSetupControl::OnLButtonDown(int id) {
    // Other buttons share these holds, among them auto-height, so anything but the two carriage
    // buttons is turned away before a lift command goes out.
    if (id != IDC_UP && id != IDC_DOWN)
        return;
    Lift(frame_, id == IDC_UP ? kLiftUp : kLiftDown);
}

void CPrintSetupControl::OnLButtonUp(int id) {
    if (id != IDC_UP && id != IDC_DOWN)
        return;
    Lift(frame_, kLiftStop);
}

void CPrintSetupControl::OnSetCarriagePos() {
    // Not being ready ends the request without a message here, while OnAutoHeight reports it.
    if (!frame_ || frame_->Gate().MachineState() != machine::state::kReady)
        return;
    // The motion is not waited for, as this panel has no display of the current height to refresh.
    MoveCarriageTo(frame_, waits, *param_, Number(this, IDC_SET_HEIGHT), false);
}

// Height detection moves the carriage, so it needs the ready state here as well.
void CPrintSetupControl::OnAutoHeight() {
    if (!frame_ || frame_->Gate().MachineState() != machine::state::kReady) {
        Message(P::IDD, kInvalidOperation);
        return;
    }
    DetectHeight(frame_, waits, Find<QPushButton>(this, IDC_AUTO_HEIGHT));
}

void CPrintSetupControl::OnTighten() {
    const int length = Find<QSpinBox>(this, IDC_TENSION)->value();
    const auto pulses = settings::TensionPulses(length, GetAdjustedMmPerPulseY(*param_));
    // None means that the pulse size cannot be used; the message names it, nothing is sent and the
    // button stays enabled.
    if (!pulses) {
        ui::MessageBox("MmPerPulseY = 0");
        return;
    }
    if (auto* device = DeviceOf(frame_))
        device->SendCommand(kTighten, *pulses, -1, -1, -1, 0);
    // Disabled for kButtonBackMs so that quick repeated clicks do not send the command again;
    // OnTimer enables it afterwards. This happens without a device too.
    Find<QPushButton>(this, IDC_TIGHTEN)->setEnabled(false);
    StartTimer(kTightenTimer);
}

void CPrintSetupControl::OnLoosen() {
    const int length = Find<QSpinBox>(this, IDC_TENSION)->value();
    // Loosening has a length check that tightening does not; a refused length ends the call
    // without a message.
    if (!settings::LoosenLengthAccepted(length))
        return;
    const auto pulses = settings::TensionPulses(length, GetAdjustedMmPerPulseY(*param_));
    if (!pulses) {
        ui::MessageBox("MmPerPulseY = 0");
        return;
    }
    if (auto* device = DeviceOf(frame_))
        device->SendCommand(kLoosen, *pulses, -1, -1, -1, 0);
    // Each button has its own timer, so loosening does not prolong the pause of the tighten
    // button.
    Find<QPushButton>(this, IDC_LOOSEN)->setEnabled(false);
    StartTimer(kLoosenTimer);
}

// ---- the tab host ----

CDlgSetupProTab::CDlgSetupProTab(QWidget* parent, machine::FrameLink* frame, SetupPageOpener opener)
    : DockedPanel(parent), frame_(frame) {
    setObjectName(ui::ControlName(IDD));
    setWindowFlags(Qt::Widget);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    tabs_ = ui::SetControlId(new QTabWidget(this), IDC_TAB);
    // Made without a parent, since addTab hands both panels to the tab widget, which then owns
    // them. They also start without a frame link, so building and first loading send nothing to
    // the boards.
    control_ = new CPrintSetupControl(nullptr, nullptr);
    pro_ = new CPrintSetupPro(nullptr, nullptr);
    tabs_->addTab(pro_, TabIcon(false), ui::StaticText(IDD, 0));
    tabs_->addTab(control_, TabIcon(true), ui::StaticText(IDD, 1));
    // From here on the buttons of the panel can reach the boards; until then Lift and DeviceOf
    // find no device.
    pro_->SetMainFrame(frame_);
    pro_->SetSetupPageOpener(std::move(opener));
    control_->SetMainFrame(frame_);
    tabs_->setCurrentIndex(0);
    top->addWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, &CDlgSetupProTab::OnTabSelChange);
}

// Loads both panels, the hidden one included, because switching tabs does not reload anything.
int CDlgSetupProTab::LoadFromParam() {
    pro_->LoadFromParam();
    control_->LoadFromParam();
    return 1;
}

void CDlgSetupProTab::OnTabSelChange() {
    // the tab widget shows the chosen panel and hides the other; nothing is reloaded
}

} // namespace settingswin
