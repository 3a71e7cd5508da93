/*
 * Clicks the buttons of the text-entry dialog and reads back the global ui::InputConfirmText,
 * which takes the typed text on Cancel as well as on OK. It then has ui::AskName answered by an
 * installed handler in place of an operator.
 */
#include "ui/dialoginputconfirm.h"

#include "ui/controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(DialogInputConfirmTest, TextIsKeptOnOkAndOnCancel) {
    {
        ui::CDialogInputConfirm dialog("prompt", "old");
        auto* edit = ui::FindControl<QLineEdit>(&dialog, ui::CDialogInputConfirm::IDC_NAME);
        ASSERT_NE(edit, nullptr);
        edit->setText("abc");
        ui::FindControl<QPushButton>(&dialog, ui::IDCANCEL)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(ui::InputConfirmText, "abc");
    }
    // The empty text here also shows that "abc" from the first dialog does not linger in the
    // global.
    ui::CDialogInputConfirm dialog("prompt", "");
    ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui::InputConfirmText, "");
}

TEST(DialogInputConfirmTest, AskNameIsAnsweredByTheInstalledHandler) {
    std::string asked;
    ui::SetNameEntryHandler(
        [&](const std::string& prompt, const std::string& initial) -> std::optional<std::string> {
            asked = prompt + "|" + initial;
            if (initial == "cancel")
                return std::nullopt;
            return "Vinyl";
        });
    // The second argument arrives as the handler's initial text, which is how "cancel" below
    // steers it to no answer.
    EXPECT_EQ(ui::AskName("介质管理", "名称", nullptr), "Vinyl");
    EXPECT_EQ(asked, "介质管理|名称");
    EXPECT_EQ(ui::InputConfirmText, "Vinyl");
    EXPECT_EQ(ui::AskName("介质管理", "cancel", nullptr), std::nullopt);
    // The handler is global, so it is taken out before other tests run.
    ui::SetNameEntryHandler(nullptr);
}

} // namespace
