/*
 * Three settings dialogs built in code, each copying values between its widgets and the machine
 * parameters. A constructor creates and wires the controls, then loads a values struct through a
 * maintenance Open function and shows it. OK reads the widgets back into the same struct; if a
 * number is refused the dialog stays open, otherwise the struct goes to the matching Store
 * function and the dialog accepts. Leaving any other way calls no Store function. The widgets must
 * exist before the load step, because loading writes straight into them.
 */
#include "maintenancewin/origindialogs.h"

#include "machine/framelink.h"
#include "maintenancewin/dialogkit.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"
#include "ui/framekeys.h"
#include "ui/text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace maintenancewin {

namespace {

// The id is the number that callers also hand to Label() when the field has its own caption, so
// the two calls have to agree.
QLineEdit* Edit(int id, QWidget* parent) {
    auto* edit = ui::SetControlId(new QLineEdit(parent), id);
    edit->setMaximumWidth(110);
    return edit;
}

// OK (1) and, where the template has one, Cancel (2), at the foot of `layout`.
void AddOriginButtons(QDialog* dialog, int idd, QBoxLayout* layout, bool cancel,
                      const std::function<void()>& ok) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* okButton = ui::DialogControls(idd).Button(ui::IDOK, dialog);
    okButton->setDefault(true);
    // OK runs the dialog's own handler instead of accept(), so the handler can keep the window
    // open when a number is refused.
    QObject::connect(okButton, &QPushButton::clicked, dialog, ok);
    row->addWidget(okButton);
    // The locating-pin dialog passes false; it is then left without storing only through Escape or
    // the window's close box.
    if (cancel) {
        auto* cancelButton = ui::DialogControls(idd).Button(ui::IDCANCEL, dialog);
        QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(cancelButton);
    }
    layout->addLayout(row);
}

} // namespace

// ---- dual origin ----

CDlgMultiOriginSetup::CDlgMultiOriginSetup(machine::FrameLink& frame, bool pinMode, float pageX, float pageY,
                                           QWidget* parent)
    : QDialog(parent), frame_(frame), pinMode_(pinMode) {
    ui::SetControlId(this, IDD);
    const ui::DialogControls c(IDD);
    setWindowTitle(c.Text(res::kCaption));
    auto text = [&c](int n) { return c.StaticText(n); };
    // Positions among the template's static texts, so the order is fixed by the template. A name
    // inserted in the middle would shift each text after it.
    enum { kOrigin1, kOrigin2, kX, kY, kZ, kMm };
    inUse_ = c.Check(1778, this);
    zInUse_ = c.Check(1779, this);
    x1_ = Edit(1780, this);
    y1_ = Edit(1169, this);
    z1_ = Edit(1170, this);
    x2_ = Edit(1171, this);
    y2_ = Edit(1172, this);
    z2_ = Edit(1173, this);
    park_ = Edit(1785, this);
    auto* grid = new QGridLayout;
    grid->addWidget(inUse_, 0, 0, 1, 7);
    // One entry per origin: its caption, its three fields and the ids of its two buttons. The
    // button ids do not run in step between the origins (1782 and 1783, then 1781 and 1784), so
    // they are spelled out rather than computed.
    const struct {
        int label;
        QLineEdit *x, *y, *z;
        int height, get;
    } rows[] = {{kOrigin1, x1_, y1_, z1_, 1782, 1783}, {kOrigin2, x2_, y2_, z2_, 1781, 1784}};
    // Row 0 holds the in-use box. The origins take rows 1 and 2, which leaves row at 3 for the
    // park field below the loop.
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(text(r.label), this), row, 0);
        grid->addWidget(new QLabel(text(kX), this), row, 1);
        grid->addWidget(r.x, row, 2);
        grid->addWidget(new QLabel(text(kY), this), row, 3);
        grid->addWidget(r.y, row, 4);
        // the Z origin: loaded and stored, never shown
        auto* zLabel = new QLabel(text(kZ), this);
        // These widgets join no layout but are children of the dialog, so Qt would show them along
        // with it unless they are hidden explicitly. The Z fields have to exist all the same,
        // because Show() and Read() carry the Z values through them.
        for (QWidget* hidden :
             std::initializer_list<QWidget*>{zLabel, r.z, c.Button(r.height, this), c.Button(r.get, this)}) {
            hidden->setVisible(false);
            hidden->setEnabled(false);
        }
        ++row;
    }
    // Hidden like the Z fields, yet its checked state still carries zInUse from load to store.
    zInUse_->setVisible(false);
    zInUse_->setEnabled(false);
    grid->addWidget(c.Label(1785, this), row, 0, 1, 2);
    grid->addWidget(park_, row, 2, 1, 2);
    grid->addWidget(new QLabel(text(kMm), this), row, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    AddOriginButtons(this, IDD, layout, true, [this] { OnOkButton(); });
    connect(inUse_, &QCheckBox::clicked, this, [this] { OnCheckInUse(); });
    // Both the press and the release are passed on, so a key that starts something in the frame
    // can also end it while this dialog has the keyboard.
    new ui::FrameKeys(this, {.frameKey = [this](int key, bool down) {
                          if (down)
                              frame_.OnKeyDown(key, 1, 0);
                          else
                              frame_.OnKeyUp(key, 1, 0);
                      }});
    // The page's coordinates are used only here and not kept; from now on values_ is the dialog's
    // working copy.
    values_ = maintenance::DualOriginOpen(Param(), pinMode_, pageX, pageY);
    OnInitDialog();
}

// Show() has to come first, since OnCheckInUse() reads the box that Show() sets. The explicit call
// is needed because setChecked() does not emit clicked, the signal the handler is connected to.
void CDlgMultiOriginSetup::OnInitDialog() {
    Show();
    OnCheckInUse();
}

void CDlgMultiOriginSetup::Show() {
    ui::ShowValues dx;
    dx.Real(x1_, values_.x1).Real(y1_, values_.y1).Real(z1_, values_.z1);
    dx.Real(x2_, values_.x2).Real(y2_, values_.y2).Real(z2_, values_.z2).Int(park_, values_.park);
    inUse_->setChecked(values_.inUse);
    zInUse_->setChecked(values_.zInUse);
}

// The two check boxes are copied even when a number is refused, so values_ can be partly updated
// after a false result. The next OK reads everything again; a caller should take Origin1X() and
// Origin1Y() only after the dialog was accepted.
bool CDlgMultiOriginSetup::Read() {
    ui::StoreValues dx;
    dx.Real(x1_, values_.x1).Real(y1_, values_.y1).Real(z1_, values_.z1);
    dx.Real(x2_, values_.x2).Real(y2_, values_.y2).Real(z2_, values_.z2).Int(park_, values_.park);
    values_.inUse = inUse_->isChecked();
    values_.zInUse = zInUse_->isChecked();
    return dx.Ok();
}

// Switching the origins off only greys the fields. Their contents stay, and Read() still collects
// them on OK.
void CDlgMultiOriginSetup::OnCheckInUse() {
    for (QWidget* w : std::initializer_list<QWidget*>{x1_, y1_, x2_, y2_, park_})
        w->setEnabled(inUse_->isChecked());
}

void CDlgMultiOriginSetup::OnOkButton() {
    if (!Read())
        return;
    // The device is asked for at the moment of OK and not remembered from construction, so the
    // store step gets the one the frame has now.
    maintenance::DualOriginStore(Param(), pinMode_, values_, frame_.Device());
    accept();
}

// ---- locating-pin origin ----

CLocatPinsOrigin::CLocatPinsOrigin(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    const ui::DialogControls c(IDD);
    setWindowTitle(c.Text(res::kCaption));
    x_ = Edit(1694, this);
    y_ = Edit(1076, this);
    auto* grid = new QGridLayout;
    grid->addWidget(c.Label(1694, this), 0, 0);
    grid->addWidget(x_, 0, 1);
    grid->addWidget(c.Label(1076, this), 1, 0);
    grid->addWidget(y_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    AddOriginButtons(this, IDD, layout, false, [this] { OnOkButton(); });
    OnInitDialog();
}

void CLocatPinsOrigin::OnInitDialog() {
    values_ = maintenance::LocatPinsOpen(Param());
    // A greyed Y field still shows its value and is still read back on OK.
    y_->setEnabled(values_.yEnabled);
    ui::ShowValues().Real(x_, values_.x).Real(y_, values_.y);
}

void CLocatPinsOrigin::OnOkButton() {
    ui::StoreValues dx;
    // Both fields go through one chain, and a single Ok() answers for the pair: one refused number
    // stops the store for both.
    if (!dx.Real(x_, values_.x).Real(y_, values_.y).Ok())
        return;
    maintenance::LocatPinsStore(Param(), values_);
    accept();
}

// ---- media width ----

CEdgeSetting::CEdgeSetting(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    const ui::DialogControls c(IDD);
    setWindowTitle(c.Text(res::kCaption));
    auto text = [&c](int n) { return c.StaticText(n); };
    auto label = [this, &text](int n) { return new QLabel(text(n), this); };
    auto check = [this, &c](int id) { return c.Check(id, this); };
    // Positions among the template's static texts. The Before and After pairs are the words on
    // either side of an input field, laid out in columns 0 and 2 with the field in column 1.
    enum {
        kOverWidthGroup,
        kRefuseBefore,
        kRefuseAfter,
        kStyleBefore,
        kStyleAfter,
        kLeft,
        kCentre,
        kRight,
        kSkewGroup,
        kSkewBefore,
        kSkewAfter,
        kSpanBefore,
        kSpanAfter,
        kLayoutGroup,
        kLayoutNote,
        kMarginAfter
    };
    mediaLimit_ = check(1184);
    autoEdge_ = check(1194);
    slope_ = check(1185);
    typeset_ = check(1186);
    edgeRefuse_ = Edit(564, this);
    slopeRefuse_ = Edit(366, this);
    slopeLength_ = Edit(1191, this);
    margin_ = Edit(1187, this);
    overWidth_ = ui::SetControlId(new QComboBox(this), 581);
    alignment_ = ui::SetControlId(new QComboBox(this), 1188);
    // Both boxes get the same three entries, and the index itself is the value loaded and stored:
    // 0 left, 1 centre, 2 right. Reordering the entries would change the meaning of saved
    // settings.
    for (QComboBox* box : {overWidth_, alignment_})
        box->addItems({text(kLeft), text(kCentre), text(kRight)});
    standard_ = c.Make<QRadioButton>(1189, this);
    custom_ = c.Make<QRadioButton>(1190, this);
    // The group keeps the two radio buttons exclusive whatever widget ends up as their parent;
    // adding them to the group box's grid below moves them out of the dialog itself.
    auto* radios = new QButtonGroup(this);
    radios->addButton(standard_);
    radios->addButton(custom_);

    auto* over = new QGroupBox(text(kOverWidthGroup), this);
    auto* overGrid = new QGridLayout(over);
    overGrid->addWidget(mediaLimit_, 0, 0, 1, 3);
    overGrid->addWidget(label(kRefuseBefore), 1, 0);
    overGrid->addWidget(edgeRefuse_, 1, 1);
    overGrid->addWidget(label(kRefuseAfter), 1, 2);
    overGrid->addWidget(label(kStyleBefore), 2, 0);
    overGrid->addWidget(overWidth_, 2, 1);
    overGrid->addWidget(label(kStyleAfter), 2, 2);
    overGrid->addWidget(autoEdge_, 3, 0, 1, 3);

    auto* skew = new QGroupBox(text(kSkewGroup), this);
    auto* skewGrid = new QGridLayout(skew);
    skewGrid->addWidget(slope_, 0, 0, 1, 3);
    skewGrid->addWidget(label(kSkewBefore), 1, 0);
    skewGrid->addWidget(slopeRefuse_, 1, 1);
    skewGrid->addWidget(label(kSkewAfter), 1, 2);
    skewGrid->addWidget(label(kSpanBefore), 2, 0);
    skewGrid->addWidget(slopeLength_, 2, 1);
    skewGrid->addWidget(label(kSpanAfter), 2, 2);

    auto* layoutGroup = new QGroupBox(text(kLayoutGroup), this);
    auto* layoutGrid = new QGridLayout(layoutGroup);
    layoutGrid->addWidget(typeset_, 0, 0, 1, 3);
    layoutGrid->addWidget(label(kLayoutNote), 1, 0, 1, 3);
    layoutGrid->addWidget(standard_, 2, 0);
    layoutGrid->addWidget(alignment_, 2, 1);
    layoutGrid->addWidget(custom_, 3, 0);
    layoutGrid->addWidget(c.Label(1187, this), 4, 0);
    layoutGrid->addWidget(margin_, 4, 1);
    layoutGrid->addWidget(label(kMarginAfter), 4, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(over);
    layout->addWidget(skew);
    layout->addWidget(layoutGroup);
    AddOriginButtons(this, IDD, layout, true, [this] { OnOkButton(); });
    // clicked fires for the user's clicks and not for setChecked(). With toggled, loading a
    // standard layout could run OnStandard() and put the alignment back to the first entry.
    connect(standard_, &QRadioButton::clicked, this, [this] { OnStandard(); });
    connect(custom_, &QRadioButton::clicked, this, [this] { OnCustom(); });
    OnInitDialog();
}

void CEdgeSetting::OnInitDialog() {
    values_ = maintenance::EdgeOpen(Param());
    mediaLimit_->setChecked(values_.mediaLimit);
    slope_->setChecked(values_.slope);
    typeset_->setChecked(values_.typeset);
    autoEdge_->setChecked(values_.autoEdge);
    (values_.custom ? custom_ : standard_)->setChecked(true);
    // Alignment and margin exclude each other: the standard layout uses the alignment box, the
    // custom one the margin field.
    alignment_->setEnabled(!values_.custom);
    margin_->setEnabled(values_.custom);
    // A saved alignment beyond the list leaves the box blank: with three entries, 2 selects the
    // right, while 5 fails 5 < 3 and becomes -1. In custom mode the box keeps the first entry,
    // which Qt selected when the list was filled.
    if (!values_.custom)
        alignment_->setCurrentIndex(values_.alignment < alignment_->count() ? values_.alignment : -1);
    // Checked at both ends, so a saved style of -1 or 3 shows a blank box instead of a wrong
    // entry.
    overWidth_->setCurrentIndex(values_.overWidthStyle >= 0 && values_.overWidthStyle < overWidth_->count()
                                    ? values_.overWidthStyle
                                    : -1);
    ui::ShowValues()
        .Int(edgeRefuse_, values_.edgeRefuseWidth)
        .Int(slopeRefuse_, values_.slopeRefuseWidth)
        .Int(slopeLength_, values_.slopeLength)
        .Int(margin_, values_.rightMargin);
    mediaLimit_->setFocus();
}

// Each click starts again from the left alignment, even when standard was already chosen: with the
// right (2) selected, another click on the radio button gives 0.
void CEdgeSetting::OnStandard() {
    alignment_->setEnabled(true);
    margin_->setEnabled(false);
    alignment_->setCurrentIndex(0);
}

// The alignment box is greyed but keeps its index, which OnOkButton() still copies.
void CEdgeSetting::OnCustom() {
    alignment_->setEnabled(false);
    margin_->setEnabled(true);
}

void CEdgeSetting::OnOkButton() {
    ui::StoreValues dx;
    dx.Int(edgeRefuse_, values_.edgeRefuseWidth)
        .Int(slopeRefuse_, values_.slopeRefuseWidth)
        .Int(slopeLength_, values_.slopeLength)
        .Int(margin_, values_.rightMargin);
    // The check comes before the boxes and lists are read, so a refused number leaves those
    // members of values_ as they were loaded.
    if (!dx.Ok())
        return;
    values_.mediaLimit = mediaLimit_->isChecked();
    values_.slope = slope_->isChecked();
    values_.typeset = typeset_->isChecked();
    values_.autoEdge = autoEdge_->isChecked();
    values_.overWidthStyle = overWidth_->currentIndex();
    // OnInitDialog() checks one of the two radio buttons and the group keeps exactly one checked,
    // so not standard means custom.
    values_.custom = !standard_->isChecked();
    values_.alignment = alignment_->currentIndex();
    maintenance::EdgeStore(Param(), values_);
    accept();
}

} // namespace maintenancewin
