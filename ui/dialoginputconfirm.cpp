/*
 * Asks for one name, through an installed handler if there is one and otherwise through a modal
 * dialog built here. The dialog ends in done, which copies the edit's text to the shared
 * InputConfirmText before exec returns, and AskName reads the answer from there. The handler path
 * fills the same variable, so it is current after either one.
 */
#include "ui/dialoginputconfirm.h"

#include "ui/controls.h"
#include "ui/text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

NameEntryHandler installedNameEntryHandler;

QString Text(int control) {
    return DialogText(CDialogInputConfirm::kDialogId, control);
}

} // namespace

CDialogInputConfirm::CDialogInputConfirm(std::string prompt, std::string initialText, QWidget* owner)
    : QDialog(owner) {
    SetControlId(this, kDialogId);
    setWindowTitle(Text(0));
    prompt_ = SetControlId(new QLabel(ToQString(prompt), this), IDC_PROMPT);
    prompt_->setAlignment(Qt::AlignCenter);
    edit_ = SetControlId(new QLineEdit(ToQString(initialText), this), IDC_NAME);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = SetControlId(buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole), IDOK);
    // Enter in the edit then presses OK.
    ok->setDefault(true);
    SetControlId(buttons->addButton(Text(IDCANCEL), QDialogButtonBox::RejectRole), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
}

// accept and reject both end in done, so this one override covers the two buttons as well as
// Escape.
void CDialogInputConfirm::done(int result) {
    // Cancel keeps what was typed too; the caller looks at it only after OK
    InputConfirmText = edit_->text().toStdString();
    QDialog::done(result);
}

std::optional<std::string> AskName(const std::string& prompt, const std::string& initialText,
                                   QWidget* owner) {
    if (installedNameEntryHandler) {
        auto name = installedNameEntryHandler(prompt, initialText);
        // A handler that answers Cancel leaves the initial text here, just as a dialog cancelled
        // without typing would.
        InputConfirmText = name.value_or(initialText);
        return name;
    }
    CDialogInputConfirm dialog(prompt, initialText, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return InputConfirmText;
}

void SetNameEntryHandler(NameEntryHandler handler) {
    installedNameEntryHandler = std::move(handler);
}

} // namespace ui
