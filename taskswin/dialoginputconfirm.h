#pragma once

// The small dialog that asks the operator for one name. The caller reads the text from
// InputConfirmText after the dialog closes, and uses it only after OK.

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

namespace taskswin {

// The edit's text as the dialog last closed, OK or Cancel; taken as typed.
inline std::string InputConfirmText;

class CDialogInputConfirm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1043;

    CDialogInputConfirm(std::string prompt, std::string initialText, QWidget* owner = nullptr);

    void done(int result) override;

private:
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

} // namespace taskswin
