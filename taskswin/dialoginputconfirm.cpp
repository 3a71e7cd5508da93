/*
 * Asks for one line of text and leaves the answer in the shared InputConfirmText. The buttons lead
 * through accept and reject to done, where the text is copied out. Each closing overwrites the
 * previous answer, so a caller should read it before another such dialog closes.
 */
#include "taskswin/dialoginputconfirm.h"

#include "ui/text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace taskswin {

CDialogInputConfirm::CDialogInputConfirm(std::string prompt, std::string initialText, QWidget* owner)
    : QDialog(owner) {
    // The object names carry the numeric control ids, so the widgets can be found by number.
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ui::DialogText(kDialogId, res::kCaption));
    prompt_ = new QLabel(ui::ToQString(prompt), this);
    prompt_->setObjectName("1923");
    prompt_->setAlignment(Qt::AlignCenter);
    edit_ = new QLineEdit(ui::ToQString(initialText), this);
    edit_->setObjectName("1924");
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(ui::DialogText(kDialogId, 1), QDialogButtonBox::AcceptRole);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = buttons->addButton(ui::DialogText(kDialogId, 2), QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
}

void CDialogInputConfirm::done(int result) {
    // Cancel keeps what was typed too; the caller looks at it only after OK
    InputConfirmText = edit_->text().toStdString();
    QDialog::done(result);
}

} // namespace taskswin
