#pragma once

// The small dialog that asks the operator for one name (dialog 1043). Callers go through AskName, which
// tests answer instead of the operator:
//
//   if (auto name = ui::AskName(res::LoadString(62022), res::LoadString(62023), this))
//       AddMedia(*name); // as typed: the caller refuses empty and repeated names itself

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace ui {

// The edit's text as the dialog last closed, OK or Cancel; taken as typed.
inline std::string InputConfirmText;

class CDialogInputConfirm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1043;
    static constexpr int IDC_PROMPT = 1923;
    static constexpr int IDC_NAME = 1924;

    CDialogInputConfirm(std::string prompt, std::string initialText, QWidget* owner = nullptr);

    void done(int result) override;

private:
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

// Runs the dialog modally: the text after OK, none after Cancel; InputConfirmText holds the text either
// way.
std::optional<std::string> AskName(const std::string& prompt, const std::string& initialText, QWidget* owner);

// Answers AskName in place of the dialog (tests): the prompt and initial text in, the text typed out, or
// none for Cancel. An empty handler brings the dialog back.
using NameEntryHandler =
    std::function<std::optional<std::string>(const std::string& prompt, const std::string& initialText)>;
void SetNameEntryHandler(NameEntryHandler handler);

} // namespace ui
