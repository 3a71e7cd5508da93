#pragma once

// Moving values between a dialog's controls and its members. A dialog names each binding once, in one
// exchange function, and runs it in either direction:
//
//   void CMyDlg::DoDataExchange(ui::DataExchange& dx) {
//       dx.Int(sizeEdit_, blockSizeKb_, 1, 65536).Real(lengthEdit_, lengthMm_).Text(nameEdit_, name_, 32);
//   }
//   bool CMyDlg::UpdateData(bool store) {   // true: controls to members, checked; false: members to controls
//       return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
//   }
//
// Storing stops at the first bad value: its message is shown (the framework's texts 61712, 61713, 61714
// and 61716 of the string table), the control gets the focus and the members after it keep their values,
// so the dialog stays open on it. Showing never fails.

#include <QString>

#include <climits>
#include <functional>
#include <string>

class QLineEdit;

namespace ui {

// The messages of a failed store, by string id.
inline constexpr int kEnterInteger = 61712;        // "请输入一个整数。"
inline constexpr int kEnterNumber = 61713;         // "请输入一个数字。"
inline constexpr int kEnterIntegerBetween = 61714; // "请输入一个在 %1 和 %2 之间的整数。"
inline constexpr int kEnterAtMostChars = 61716;    // "请输入不超过 %1 个字符。"

class DataExchange {
public:
    enum class Direction { ToControls, ToMembers };
    explicit DataExchange(Direction direction) : direction_(direction) {}

    bool Storing() const { return direction_ == Direction::ToMembers; }
    // False once a stored value failed its check; later bindings then do nothing.
    bool Ok() const { return ok_; }

    // A whole decimal number, blanks around it allowed. Stored only when it lies within [low, high]:
    // text that is no integer shows 61712, an integer out of range 61714 with the two bounds.
    DataExchange& Int(QLineEdit* edit, int& value, int low = INT_MIN, int high = INT_MAX);
    // A decimal number (point, exponent); anything else shows 61713. Shown with the digits the type
    // keeps (6 for a single-precision member, 15 for a double).
    DataExchange& Real(QLineEdit* edit, double& value);
    DataExchange& Real(QLineEdit* edit, float& value);
    // Text as typed (UTF-8). With `maxChars` >= 0 a longer text shows 61716 and is not stored.
    DataExchange& Text(QLineEdit* edit, std::string& value, int maxChars = -1);
    // A value its caller reads by a rule of its own and found bad: the same stop as above, with the
    // message of string `messageId`.
    DataExchange& Refuse(QLineEdit* edit, int messageId);

private:
    template <typename Number> DataExchange& RealValue(QLineEdit* edit, Number& value);
    void Fail(QLineEdit* edit, const QString& message);

    Direction direction_;
    bool ok_ = true;
};

// Controls to members, checked.
class StoreValues : public DataExchange {
public:
    StoreValues() : DataExchange(Direction::ToMembers) {}
};

// Members to controls.
class ShowValues : public DataExchange {
public:
    ShowValues() : DataExchange(Direction::ToControls) {}
};

// Runs a dialog's exchange function: with `store` controls to members (false when a value was refused),
// else members to controls (true).
bool UpdateData(bool store, const std::function<void(DataExchange&)>& exchange);

} // namespace ui
