/*
 * Moves values between line edits and variables, in the direction the DataExchange was made with.
 * Int, Real and Text do nothing once an earlier binding has failed; otherwise they show the value
 * or read the edit, assigning only what passed its check. A bad value goes through Fail, which
 * clears ok_, so the rest of the chain is skipped and UpdateData returns false. Values stored
 * before the bad one are not rolled back.
 */
#include "ui/exchange.h"

#include "res/strings.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QLineEdit>

#include <cmath>
#include <limits>
#include <optional>

namespace ui {

namespace {

void SetTextIfChanged(QLineEdit* edit, const QString& text) {
    // an unchanged text raises no change notice, as the edit controls of the templates behave
    if (edit->text() != text)
        edit->setText(text);
}

// A real in the text of an edit: finite and within the member type's range, else none.
template <typename Number> std::optional<Number> ParseReal(const QLineEdit* edit) {
    bool isNumber = false;
    const double number = edit->text().trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(number) || std::fabs(number) > std::numeric_limits<Number>::max())
        return std::nullopt;
    return static_cast<Number>(number);
}

} // namespace

DataExchange& DataExchange::Int(QLineEdit* edit, int& value, int low, int high) {
    if (!ok_)
        return *this;
    if (!Storing()) {
        SetTextIfChanged(edit, QString::number(value));
        return *this;
    }
    bool isNumber = false;
    // toInt also fails on a number too large for an int, so 3000000000 gets the message for text
    // that is no integer, not the one with the bounds.
    const int number = edit->text().trimmed().toInt(&isNumber, 10);
    if (!isNumber)
        Fail(edit, StringText(kEnterInteger));
    else if (number < low || number > high)
        Fail(edit, StringText(kEnterIntegerBetween).arg(low).arg(high));
    else
        value = number;
    return *this;
}

template <typename Number> DataExchange& DataExchange::RealValue(QLineEdit* edit, Number& value) {
    if (!ok_)
        return *this;
    if (!Storing()) {
        // digits10 hides the rounding noise of the binary value: a float of 0.1 shows as 0.1,
        // where nine digits would give 0.100000001.
        SetTextIfChanged(edit, QString::number(value, 'g', std::numeric_limits<Number>::digits10));
        return *this;
    }
    if (auto number = ParseReal<Number>(edit))
        value = *number;
    else
        Fail(edit, StringText(kEnterNumber));
    return *this;
}

DataExchange& DataExchange::Real(QLineEdit* edit, double& value) {
    return RealValue(edit, value);
}

DataExchange& DataExchange::Real(QLineEdit* edit, float& value) {
    return RealValue(edit, value);
}

DataExchange& DataExchange::Text(QLineEdit* edit, std::string& value, int maxChars) {
    if (!ok_)
        return *this;
    if (!Storing()) {
        SetTextIfChanged(edit, ToQString(value));
        return *this;
    }
    const QString text = edit->text();
    // The limit counts the UTF-16 units of the edit's text, not the UTF-8 bytes stored: three
    // Chinese characters count as 3 and take 9 bytes.
    if (maxChars >= 0 && text.size() > maxChars)
        Fail(edit, StringText(kEnterAtMostChars).arg(maxChars));
    else
        value = text.toStdString();
    return *this;
}

DataExchange& DataExchange::Refuse(QLineEdit* edit, int messageId) {
    if (ok_)
        Fail(edit, StringText(messageId));
    return *this;
}

void DataExchange::Fail(QLineEdit* edit, const QString& message) {
    ok_ = false;
    ui::MessageBox(message.toStdString());
    edit->setFocus();
    // With the text selected, the next key typed replaces the bad value.
    edit->selectAll();
}

bool UpdateData(bool store, const std::function<void(DataExchange&)>& exchange) {
    if (!store) {
        ShowValues show;
        exchange(show);
        return true;
    }
    StoreValues values;
    exchange(values);
    return values.Ok();
}

} // namespace ui
