#include "ui/exchange.h"

#include "ui/messagebox.h"

#include <QLineEdit>

namespace ui {

StoreValues& StoreValues::Int(QLineEdit* edit, int& value, int low, int high) {
    if (!ok_)
        return *this;
    bool isNumber = false;
    int number = edit->text().trimmed().toInt(&isNumber, 10);
    if (!isNumber && low == INT_MIN && high == INT_MAX)
        Fail(edit, "Please enter an integer.");
    else if (!isNumber || number < low || number > high)
        Fail(edit, QString("Please enter an integer between %1 and %2.").arg(low).arg(high));
    else
        value = number;
    return *this;
}

void StoreValues::Fail(QLineEdit* edit, const QString& message) {
    ok_ = false;
    ui::MessageBox(message.toStdString());
    edit->setFocus();
}

} // namespace ui
