/*
 * Moves one settings page's values between the working record and its controls. They go from the
 * record into values_, from there into the controls, and come back through ReadValues when the
 * page is applied or saved. The density sliders with their white boxes and edits do not wait for
 * that: their handlers write values_ at once, and ReadValues leaves those members alone. Controls
 * are looked up by number in maps that Build fills, so Build has to run before loading, showing or
 * reading.
 */
#include "settingswin/printsettingadvanced.h"

#include "params/printparam.h"
#include "res/strings.h"
#include "settingswin/pagekit.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <array>

namespace settingswin {

namespace st = settings;

namespace {

// Static texts of the page: the lists' items, the groups and the white-density tips.
enum AdvancedText {
    // The values are indexes of static texts, and a list takes one index per item: kHeights + 2 is
    // 5, the last height, and kJumps follows at 6. The item loops in Build rely on these counts.
    kThickness = 0, // 3 items
    kHeights = 3,   // 3 items
    kJumps = 6,     // 2 items
    kMask2Group = 8,
    kMask4Group = 9,
    kWhiteLabel = 10,
    kMask2Tip = 11,
    kMask4Tip = 12,
    kStripGroup = 13,
    kOtherGroup = 14,
};

} // namespace

CPrintSettingAdvanced::CPrintSettingAdvanced(machine::FrameLink& frame) : ControlsPage(frame, IDD) {}

bool CPrintSettingAdvanced::OnInitDialog() {
    Build();
    LoadFromParam();
    ForwardKeysToFrame();
    return true;
}

// Combo 1067 stays empty here because its items depend on the settings; LoadFromParam fills it.
// The other lists have fixed texts and get them once.
void CPrintSettingAdvanced::Build() {
    auto* layout = new QGridLayout(this);

    auto* strip = new QGroupBox(StaticText(kStripGroup), this);
    auto* sg = new QGridLayout(strip);
    Combo(sg, 1067, 0);
    Edit(sg, 1499, 1);
    Edit(sg, 557, 2);
    QComboBox* thickness = Combo(sg, 1170, 3);
    for (int i = 0; i < 3; ++i)
        thickness->addItem(StaticText(kThickness + i));
    QComboBox* height = Combo(sg, 1171, 4);
    for (int i = 0; i < 3; ++i)
        height->addItem(StaticText(kHeights + i));
    layout->addWidget(strip, 0, 0);

    auto* other = new QGroupBox(StaticText(kOtherGroup), this);
    auto* og = new QGridLayout(other);
    QComboBox* jump = Combo(og, 1337, 0);
    for (int i = 0; i < 2; ++i)
        jump->addItem(StaticText(kJumps + i));
    og->addWidget(Check(853, other), 1, 0, 1, 2);
    Edit(og, 1016, 2);
    Edit(og, 1969, 3)->setToolTip(ui::ToQString(res::LoadString(st::kGapTipText)));
    Edit(og, 1017, 4);
    og->addWidget(Check(1512, other), 5, 0);
    og->addWidget(Check(1513, other), 5, 1);
    og->addWidget(Check(1333, other), 6, 0, 1, 2);
    Edit(og, 1334, 7);
    Edit(og, 802, 8);
    layout->addWidget(other, 0, 1, 2, 1);

    // Makes one density group and returns its slider, which the caller keeps in a member. The
    // readout and the edit go into the maps under their ids, where ShowValues and the handlers
    // find them.
    const auto density = [&](int group, int sliderId, int readoutId, int checkId, int editId, int low,
                             int high, int step, int tip, int row) {
        auto* box = new QGroupBox(StaticText(group), this);
        auto* g = new QGridLayout(box);
        auto* slider = ui::SetControlId(new QSlider(Qt::Horizontal, box), sliderId);
        slider->setRange(low, high);
        slider->setTickInterval(step);
        slider->setPageStep(step);
        slider->setTickPosition(QSlider::TicksBelow);
        g->addWidget(slider, 0, 0, 1, 3);
        readouts_[readoutId] = ui::SetControlId(new QLabel(box), readoutId);
        g->addWidget(readouts_[readoutId], 0, 3);
        g->addWidget(new QLabel(StaticText(kWhiteLabel), box), 1, 0);
        g->addWidget(Check(checkId, box), 1, 1);
        edits_[editId] = ui::SetControlId(new QLineEdit(box), editId);
        edits_[editId]->setToolTip(StaticText(tip));
        g->addWidget(edits_[editId], 1, 2, 1, 2);
        layout->addWidget(box, row, 0);
        // valueChanged also fires when ShowValues sets the slider, so its handler does not mark
        // the page as modified; that hangs on the operator letting go of the handle.
        connect(slider, &QSlider::valueChanged, this, &CPrintSettingAdvanced::OnSliderMoved);
        connect(slider, &QSlider::sliderReleased, this, [this] { SetModified(); });
        return slider;
    };
    mask2_ = density(kMask2Group, 1574, 1575, 1583, 1584, st::kMask2Min, st::kMask2Max, st::kMask2Step,
                     kMask2Tip, 1);
    mask4_ = density(kMask4Group, 1576, 1577, 1585, 1586, st::kMask4Min, st::kMask4Max, st::kMask4Step,
                     kMask4Tip, 2);
    layout->setRowStretch(3, 1);

    ModifiedOnChange(std::array{1067}, std::array{1016, 1017, 557, 1334, 802, 1499});
    // clicked, unlike toggled, is not sent by setChecked, so loading values into the boxes neither
    // marks the page nor flips the white flags.
    connect(checks_[1333], &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(checks_[1583], &QCheckBox::clicked, this, [this] { OnWhiteToggle(false); });
    connect(checks_[1585], &QCheckBox::clicked, this, [this] { OnWhiteToggle(true); });
    // ReadValues does not read the two white edits, so these handlers are what carries typed text
    // into values_. Text that is no number counts as 0. setText does not send textEdited, so
    // ShowValues does not come through here.
    connect(edits_[1584], &QLineEdit::textEdited, this, [this](const QString& text) {
        values_.mask2WhiteValue = text.trimmed().toInt();
        SetModified();
    });
    connect(edits_[1586], &QLineEdit::textEdited, this, [this](const QString& text) {
        values_.mask4WhiteValue = text.trimmed().toInt();
        SetModified();
    });
}

void CPrintSettingAdvanced::ClearChoiceLists() {
    combos_[1067]->clear();
}

void CPrintSettingAdvanced::LoadFromParam() {
    const PrintParam& p = Param();
    values_ = st::LoadAdvancedPage(p);
    // The list is rebuilt on each load, since another printer may bring other strip positions. It
    // has to be filled before ShowValues, which selects one of its items.
    combos_[1067]->clear();
    for (const std::string& item : st::StripPositionItems(p.PrintModeLists.StripPosList))
        combos_[1067]->addItem(ui::ToQString(res::ListEntryText(item)));
    ShowValues();
}

void CPrintSettingAdvanced::ShowValues() {
    const auto& v = values_;
    SelectIndex(combos_[1067], v.stripPos);
    SelectIndex(combos_[1170], v.stripThickness);
    SelectIndex(combos_[1171], v.stripHeight);
    SelectIndex(combos_[1337], v.blankJumpMode);
    checks_[853]->setChecked(v.blankJumpPause);
    checks_[1513]->setChecked(v.powerOnFlash);
    checks_[1512]->setChecked(v.stepBeforePrint);
    checks_[1333]->setChecked(v.spacePrint);
    edits_[1499]->setText(QString::number(v.stripTrueWidth));
    edits_[557]->setText(QString::number(v.stripWidth));
    edits_[1016]->setText(QString::number(v.taskGap));
    edits_[1969]->setText(ui::ToQString(v.horizontalGaps));
    edits_[1017]->setText(QString::number(v.maxScanLines));
    edits_[1334]->setText(QString::number(v.spaceBefore));
    edits_[802]->setText(QString::number(v.spaceAfter));
    // v refers to values_ itself, and moving either slider runs OnSliderMoved, which writes both
    // densities. With 5 and 7 loaded, setting the first slider would replace the 7 by the second
    // slider's old position, so both numbers are copied first.
    const int mask2 = v.mask2, mask4 = v.mask4;
    mask2_->setValue(mask2);
    mask4_->setValue(mask4);
    // the members keep the settings' values even where the sliders' ranges hold them in
    values_.mask2 = mask2;
    values_.mask4 = mask4;
    // The readouts are written here as well because a slider that already stands at the value
    // sends no signal, and one held in by its range would have shown its own position.
    readouts_[1575]->setText(QString::number(mask2));
    readouts_[1577]->setText(QString::number(mask4));
    checks_[1583]->setChecked(v.mask2White);
    edits_[1584]->setText(QString::number(v.mask2WhiteValue));
    edits_[1584]->setEnabled(v.mask2White);
    checks_[1585]->setChecked(v.mask4White);
    edits_[1586]->setText(QString::number(v.mask4WhiteValue));
    edits_[1586]->setEnabled(v.mask4White);
}

// Reads both sliders whichever of them moved, so one handler serves the two.
void CPrintSettingAdvanced::OnSliderMoved() {
    values_.mask2 = mask2_->value();
    values_.mask4 = mask4_->value();
    readouts_[1575]->setText(QString::number(values_.mask2));
    readouts_[1577]->setText(QString::number(values_.mask4));
}

// The flag in values_ decides, not the box: it is flipped and the box is then set to match. With
// quadrupled true this concerns box 1585 and edit 1586, otherwise 1583 and 1584. setChecked sends
// no clicked, so the handler does not call itself.
void CPrintSettingAdvanced::OnWhiteToggle(bool quadrupled) {
    bool& flag = quadrupled ? values_.mask4White : values_.mask2White;
    flag = !flag;
    checks_[quadrupled ? 1585 : 1583]->setChecked(flag);
    edits_[quadrupled ? 1586 : 1584]->setEnabled(flag);
    SetModified();
}

// The lists, boxes and gap text are already in values_ when an integer edit fails, so false means
// partly updated members, not untouched ones.
bool CPrintSettingAdvanced::ReadValues() {
    auto& v = values_;
    v.stripPos = combos_[1067]->currentIndex();
    v.stripThickness = combos_[1170]->currentIndex();
    v.stripHeight = combos_[1171]->currentIndex();
    v.blankJumpMode = combos_[1337]->currentIndex();
    v.blankJumpPause = checks_[853]->isChecked();
    v.powerOnFlash = checks_[1513]->isChecked();
    v.stepBeforePrint = checks_[1512]->isChecked();
    v.spacePrint = checks_[1333]->isChecked();
    v.horizontalGaps = edits_[1969]->text().toStdString();
    // the integer edits in their exchange order: the first that holds no number keeps it and the rest
    return ReadIntEdits(std::array{1016, 1017, 557, 1334, 802, 1499},
                        std::array{&v.taskGap, &v.maxScanLines, &v.stripWidth, &v.spaceBefore, &v.spaceAfter,
                                   &v.stripTrueWidth});
}

// A failed read returns before anything reaches the working record.
bool CPrintSettingAdvanced::OnApply() {
    if (!ReadValues())
        return false;
    OnOK();
    return true;
}

// Reads the controls again because this can be called without OnApply before it. An edit that
// holds no number leaves its member at the previous value, and that value is what gets stored.
bool CPrintSettingAdvanced::SaveToParam() {
    ReadValues();
    st::SaveAdvancedPage(Param(), values_);
    return true;
}

} // namespace settingswin
