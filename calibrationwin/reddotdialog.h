#pragma once

// "红点校准" (`CReddotCalibration`, 990): the two red-dot offsets, whole millimetres. OK stores and
// saves them; closing the window stores nothing (the template has no Cancel button).

#include <QDialog>

class QLineEdit;

namespace calibrationwin {

class CReddotCalibration : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 990;
    explicit CReddotCalibration(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOkButton();

private:
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    int xValue_ = 0;
    int yValue_ = 0;
};

} // namespace calibrationwin
