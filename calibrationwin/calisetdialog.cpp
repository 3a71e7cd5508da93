/*
 * Manages the operator's named calibration sets. The widgets only supply a list row or a typed
 * name; choice_, built on the current settings record, carries out every operation on the sets.
 * The button handlers for an existing set first hand the list's current row to choice_, then call
 * the operation, and the list is refilled from choice_ after applying, adding or deleting. OK and
 * the two links all end in OnOK, and a link then also sends its notice to the frame.
 */
#include "calibrationwin/calisetdialog.h"

#include "machine/framelink.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace calibrationwin {

namespace {

constexpr int kExplanationLines = 4;

QString CaliFileText(int control) {
    return ui::DialogText(CDlgCaliFile::IDD, control);
}

QPushButton* CaliFileButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(CaliFileText(id), parent), id);
}

} // namespace

// GetPrintParam() is dereferenced in the initialiser list, so the settings record must exist
// before the dialog is built.
CDlgCaliFile::CDlgCaliFile(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), frame_(frame), choice_(*GetPrintParam()) {
    ui::SetControlId(this, IDD);
    setWindowTitle(CaliFileText(0));
    media_ = ui::MarkDataText(ui::SetControlId(new QComboBox(this), IDC_MEDIA_LIST));
    media_->setMinimumWidth(200);
    name_ = ui::MarkDataText(ui::SetControlId(new QLineEdit(this), IDC_NEW_MEDIA));
    auto* apply = CaliFileButton(IDC_APPLY, this);
    auto* add = CaliFileButton(IDC_ADD_MEDIA, this);
    auto* save = CaliFileButton(IDC_SAVE, this);
    auto* remove = CaliFileButton(IDC_DELETE, this);
    auto* horizontal = ui::MakeLinkLabel(CaliFileText(IDC_HORIZONTAL_LINK), IDC_HORIZONTAL_LINK, this);
    auto* step = ui::MakeLinkLabel(CaliFileText(IDC_STEP_LINK), IDC_STEP_LINK, this);
    auto* ok = ui::SetControlId(new QPushButton(CaliFileText(ui::IDOK), this), ui::IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(CaliFileText(ui::IDCANCEL), this), ui::IDCANCEL);
    ok->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(media_, 0, 0);
    grid->addWidget(apply, 0, 1);
    grid->addWidget(save, 0, 2);
    grid->addWidget(remove, 0, 3);
    grid->addWidget(name_, 1, 0);
    grid->addWidget(add, 1, 1);
    auto* lines = new QVBoxLayout;
    for (int i = 0; i < kExplanationLines; ++i)
        lines->addWidget(new QLabel(ui::StaticText(IDD, i), this));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(horizontal);
    bottom->addWidget(step);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(lines);
    layout->addLayout(bottom);

    // QComboBox emits activated only for a choice made by the user, so setting the index from code
    // never reaches OnSelChange.
    connect(media_, &QComboBox::activated, this, &CDlgCaliFile::OnSelChange);
    connect(apply, &QPushButton::clicked, this, &CDlgCaliFile::OnApply);
    connect(add, &QPushButton::clicked, this, &CDlgCaliFile::OnAddMedia);
    connect(save, &QPushButton::clicked, this, &CDlgCaliFile::OnSave);
    connect(remove, &QPushButton::clicked, this, &CDlgCaliFile::OnDelete);
    connect(horizontal, &QLabel::linkActivated, this, [this] { OnLink(kShowCalibrationNotice); });
    connect(step, &QLabel::linkActivated, this, [this] { OnLink(kFeedStepNotice); });
    connect(ok, &QPushButton::clicked, this, &CDlgCaliFile::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must stay last: it fills media_ and name_, which have to exist by then.
    OnInitDialog();
}

void CDlgCaliFile::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(name_, NewMediaName);
}

bool CDlgCaliFile::UpdateData(bool store) {
    // One binding serves both directions: true reads the edit into NewMediaName, false writes
    // NewMediaName back to the edit.
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

bool CDlgCaliFile::OnInitDialog() {
    choice_.Init();
    ShowList();
    UpdateData(false);
    return true;
}

void CDlgCaliFile::ShowList() {
    // Clearing, refilling and setting the index would each emit change signals, so the combo is
    // silenced until the function returns.
    QSignalBlocker quiet(media_);
    media_->clear();
    for (const std::string& name : choice_.Names())
        media_->addItem(ui::ToQString(name));
    // An index of -1 leaves the combo with no current row.
    media_->setCurrentIndex(choice_.Selection());
}

void CDlgCaliFile::OnSelChange(int selection) {
    choice_.Select(selection);
    // the name typed and not yet added goes: the controls show the members again
    UpdateData(false);
}

void CDlgCaliFile::OnApply() {
    // The row is taken from the combo again, so the operation acts on what is displayed; it is -1
    // when the list is empty.
    choice_.Select(media_->currentIndex());
    choice_.Apply();
    ShowList();
}

void CDlgCaliFile::OnAddMedia() {
    if (!UpdateData(true))
        return;
    // A refused name stays in the edit for the operator to correct.
    if (!choice_.Add(NewMediaName))
        return;
    ShowList();
    // Cleared before the write-back, otherwise the name just added would reappear in the edit.
    NewMediaName.clear();
    UpdateData(false);
}

void CDlgCaliFile::OnSave() {
    choice_.Select(media_->currentIndex());
    choice_.Save();
}

void CDlgCaliFile::OnDelete() {
    choice_.Select(media_->currentIndex());
    if (choice_.Delete())
        ShowList();
}

void CDlgCaliFile::OnOK() {
    choice_.Select(media_->currentIndex());
    choice_.Ok();
    // The qualified call is essential: a plain accept() would run the override below, which calls
    // OnOK again without end.
    QDialog::accept();
}

void CDlgCaliFile::OnLink(int notice) {
    // The choice is committed and the dialog accepted before the frame gets the notice.
    OnOK();
    frame_.PostFrameNotify(notice, 0);
}

void CDlgCaliFile::accept() {
    OnOK();
}

int RunCalibrationSetDialog(machine::FrameLink& frame, QWidget* parent) {
    CDlgCaliFile dialog(frame, parent);
    return dialog.exec();
}

} // namespace calibrationwin
