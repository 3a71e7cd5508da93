/*
 * Asks for the service password and, when the entry was the delivered default, makes the operator
 * replace it before anything opens. RunServicePasswordGate drives both dialogs: CDlgPasswordInput
 * checks an entry and records the outcome, and CDlgNewPassword then works on the same password
 * file object. The dialogs' flags carry the decision, not their result codes. Installed answers
 * can stand in for either dialog and go through the same CheckEntry and TryStore.
 */
#include "headdrivewin/dlgpasswordinput.h"

#include "res/stringids.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace headdrivewin {

namespace {

// Texts of the new-password dialog and its refusals, kept with dialog 1006's.
enum NewPasswordText {
    // Starts at 1 because static text 0 is the prompt of the password dialog; TryStore also relies
    // on 0 meaning no refusal.
    kNewCaption = 1,
    kNewPrompt,
    kNewLabel,
    kRepeatLabel,
    kEmptyRefused,
    kMismatchRefused,
    kUnchangedRefused,
    kNotStored,
};

// Shared by the whole process and kept until SetPasswordAnswers replaces it. An empty member means
// that the real dialog runs.
PasswordAnswers installedAnswers;

QString PasswordText(int control) {
    return ui::DialogText(CDlgPasswordInput::IDD, control);
}

QString PasswordStaticText(int index) {
    return ui::DialogText(CDlgPasswordInput::IDD, res::kStaticTexts + index);
}

QLineEdit* MaskedEdit(int id, QWidget* parent) {
    auto* edit = ui::SetControlId(new QLineEdit(parent), id);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(220);
    return edit;
}

// OK and Cancel as the template has them, wired to the dialog.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    auto* ok =
        ui::SetControlId(buttons->addButton(PasswordText(ui::IDOK), QDialogButtonBox::AcceptRole), ui::IDOK);
    // Lets Enter in an edit act as OK.
    ok->setDefault(true);
    ui::SetControlId(buttons->addButton(PasswordText(ui::IDCANCEL), QDialogButtonBox::RejectRole),
                     ui::IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The edit's text, taken out of the edit.
std::string TakeText(QLineEdit* edit) {
    std::string text = edit->text().toStdString();
    edit->clear();
    return text;
}

} // namespace

CDlgPasswordInput::CDlgPasswordInput(QWidget* parent, std::filesystem::path file)
    : QDialog(parent), file_(std::move(file)) {
    ui::SetControlId(this, IDD);
    setWindowTitle(PasswordText(0));
    edit_ = MaskedEdit(IDC_PASSWORD, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(PasswordStaticText(0), this));
    layout->addWidget(edit_);
    layout->addStretch(1);
    layout->addWidget(OkCancel(this));
}

CDlgPasswordInput::~CDlgPasswordInput() {
    // CheckEntry wipes the entry it is given; this covers text still held when the dialog goes
    // away.
    headdrive::WipeSecret(typedText_);
}

void CDlgPasswordInput::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(edit_, typedText_);
}

CDlgPasswordInput::Entry CDlgPasswordInput::CheckEntry(std::string& typed) {
    const auto result = file_.Check(typed);
    // Wiped before the message box below opens, so the entry is not kept while the operator reads
    // it.
    headdrive::WipeSecret(typed);
    // A default password counts as allowed as well, so a caller has to ask MustChange before it
    // opens anything.
    allowed_ = result != headdrive::PasswordCheck::Refused;
    mustChange_ = result == headdrive::PasswordCheck::AllowedMustChange;
    if (allowed_)
        return Entry::Allowed;
    // The kind of the stored line tells a wrong entry, which can be retried, from a file that no
    // entry can satisfy.
    const auto kind = file_.Line().kind;
    const bool usable =
        kind == headdrive::PasswordLine::Kind::Hashed || kind == headdrive::PasswordLine::Kind::Clear;
    ui::MessageBox(res::LoadString(usable ? res::kServicePasswordWrong : res::kServicePasswordUnusable));
    return usable ? Entry::Wrong : Entry::FileUnusable;
}

void CDlgPasswordInput::accept() {
    // Fetches the entry into typedText_, so it has to run before the edit is cleared.
    ui::UpdateData(true, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
    // the entry leaves the edit before any answer; after a wrong one the operator may try again
    edit_->clear();
    const Entry entry = CheckEntry(typedText_);
    if (entry == Entry::Wrong) {
        edit_->setFocus();
        return;
    }
    // An unusable file gets here too, so an accepted dialog does not mean access; the gate reads
    // Allowed() instead.
    QDialog::accept();
}

// Keeps a reference to the file, whose owner must outlive this dialog. In the gate the password
// dialog owns it and is declared first, so it is destroyed last.
CDlgNewPassword::CDlgNewPassword(headdrive::ServicePasswordFile& file, QWidget* parent)
    : QDialog(parent), file_(file) {
    ui::SetControlId(this, CDlgPasswordInput::IDD);
    setWindowTitle(PasswordStaticText(kNewCaption));
    password_ = MaskedEdit(IDC_NEW_PASSWORD, this);
    repeated_ = MaskedEdit(IDC_REPEAT_PASSWORD, this);
    auto* prompt = new QLabel(PasswordStaticText(kNewPrompt), this);
    prompt->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(PasswordStaticText(kNewLabel), password_);
    form->addRow(PasswordStaticText(kRepeatLabel), repeated_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// The order is check, write, wipe, then message: the write needs the text, and the message box
// should not find it still there. stored_ changes only when the check finds no fault.
bool CDlgNewPassword::TryStore(std::string& password, std::string& repeated) {
    const auto fault = headdrive::CheckNewPassword(file_.Line(), password, repeated);
    if (fault == headdrive::NewPasswordFault::None)
        stored_ = headdrive::WriteServicePassword(file_.Path(), password);
    headdrive::WipeSecret(password);
    headdrive::WipeSecret(repeated);
    // Picks the text to show, with 0 for success. A fault not named here leaves stored_ false and
    // is told as not stored.
    const int refusal = fault == headdrive::NewPasswordFault::Empty       ? kEmptyRefused
                        : fault == headdrive::NewPasswordFault::Mismatch  ? kMismatchRefused
                        : fault == headdrive::NewPasswordFault::Unchanged ? kUnchangedRefused
                        : stored_                                         ? 0
                                                                          : kNotStored;
    if (refusal != 0)
        ui::MessageBox(PasswordStaticText(refusal).toStdString());
    return stored_;
}

void CDlgNewPassword::accept() {
    // Both edits are emptied before the check, so after a refusal both entries have to be typed
    // again.
    std::string password = TakeText(password_);
    std::string repeated = TakeText(repeated_);
    if (TryStore(password, repeated))
        QDialog::accept();
    else
        password_->setFocus();
}

bool RunServicePasswordGate(QWidget* parent) {
    CDlgPasswordInput gate(nullptr);
    if (installedAnswers.entry) {
        if (auto typed = installedAnswers.entry())
            gate.CheckEntry(*typed);
    } else {
        gate.exec();
    }
    // Covers Cancel, a wrong entry and an unusable file alike.
    if (!gate.Allowed())
        return false;
    if (!gate.MustChange())
        return true;
    CDlgNewPassword change(gate.File(), parent);
    if (!installedAnswers.newPassword) {
        // Cancel leaves Stored() false, so a default password that was not replaced opens nothing.
        change.exec();
        return change.Stored();
    }
    auto entries = installedAnswers.newPassword();
    // Without entries, as for Cancel, TryStore is not called and the gate stays closed.
    return entries && change.TryStore(entries->first, entries->second);
}

void SetPasswordAnswers(PasswordAnswers answers) {
    installedAnswers = std::move(answers);
}

} // namespace headdrivewin
