#pragma once

// Moving values from a dialog's controls into its members, with checks: the first bad value stops the
// transfer, its message is shown and the control gets the focus, so the dialog stays open on it.
//
//   ui::StoreValues store;
//   store.Int(sizeEdit, blockSizeKb, 1, 65536).Int(countEdit, blockCount, 0, 100000);
//   if (!store.Ok()) return;

#include <QString>

#include <climits>

class QLineEdit;

namespace ui {

class StoreValues {
public:
    // A whole decimal number (blanks around it allowed) within [low, high]. A bad text leaves `value` as
    // it was and shows "Please enter an integer." or, for a number out of range, "Please enter an integer
    // between low and high."; once a value failed, later calls do nothing.
    StoreValues& Int(QLineEdit* edit, int& value, int low = INT_MIN, int high = INT_MAX);

    bool Ok() const { return ok_; }

private:
    void Fail(QLineEdit* edit, const QString& message);

    bool ok_ = true;
};

} // namespace ui
