#pragma once

// The service password gate in front of the head voltage dialogs (and of whatever else only service staff
// may open): dialog 1006 asks for the password of "quillon.apw" with a masked edit; a machine's delivered
// default password opens it only once a new one has been typed twice and stored.
//
//   if (!headdrivewin::RunServicePasswordGate(this))
//       return; // wrong password, no usable file, or Cancel: nothing opens
//
// A wrong password is told and the dialog stays for another try; a password file that admits nobody
// is told and the dialog closes. What is typed is compared and wiped at once; it is never logged or
// shown.

#include "headdrive/servicepassword.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QLineEdit;

namespace ui {
class DataExchange;
}

namespace headdrivewin {

class CDlgPasswordInput : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1006;
    static constexpr int IDC_PASSWORD = 1719;

    // Reads the password file now.
    explicit CDlgPasswordInput(QWidget* parent = nullptr,
                               std::filesystem::path file = headdrive::ServicePasswordPath());
    ~CDlgPasswordInput() override;

    // Set only by a right entry; read after the modal loop.
    bool Allowed() const { return allowed_; }
    // The entry was the delivered default, which must be replaced before anything opens.
    bool MustChange() const { return mustChange_; }
    bool FileOpened() const { return file_.Opened(); }
    headdrive::ServicePasswordFile& File() { return file_; }

    // What an entry met.
    enum class Entry { Allowed, Wrong, FileUnusable };
    // Checks an entry as OK does, tells the operator a refusal, and wipes the entry.
    Entry CheckEntry(std::string& typed);

    void accept() override; // OK

private:
    void DoDataExchange(ui::DataExchange& dx);

    headdrive::ServicePasswordFile file_;
    QLineEdit* edit_ = nullptr;
    std::string typedText_;
    bool allowed_ = false;
    bool mustChange_ = false;
};

// Asks for a new service password twice and stores its hash; its texts are those of dialog 1006.
class CDlgNewPassword : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_NEW_PASSWORD = 1720;
    static constexpr int IDC_REPEAT_PASSWORD = 1721;

    CDlgNewPassword(headdrive::ServicePasswordFile& file, QWidget* parent = nullptr);

    bool Stored() const { return stored_; }
    // Stores `password` when it passes (a message says why it does not); both texts are wiped.
    bool TryStore(std::string& password, std::string& repeated);

    void accept() override; // OK

private:
    headdrive::ServicePasswordFile& file_;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeated_ = nullptr;
    bool stored_ = false;
};

// The whole gate: the password dialog, then the change of a default password. True when the operator may
// go on.
bool RunServicePasswordGate(QWidget* parent);

// Test seam: answers the gate's dialogs in their place. `entry` gives the text typed, or none for Cancel
// (a wrong text is told, and the gate then ends as the operator's Cancel would);
// `newPassword` the two entries of a new password, or none for Cancel. Empty answers bring the dialogs
// back.
struct PasswordAnswers {
    std::function<std::optional<std::string>()> entry;
    std::function<std::optional<std::pair<std::string, std::string>>()> newPassword;
};
void SetPasswordAnswers(PasswordAnswers answers);

} // namespace headdrivewin
