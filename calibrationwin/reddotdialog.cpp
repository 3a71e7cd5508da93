/*
 * Shows the two red-dot offsets of the machine settings in line edits and writes them back on OK.
 * The members xValue_ and yValue_ stand between the edits and the settings, so typed values reach
 * the settings only through OnOkButton.
 */
#include "calibrationwin/reddotdialog.h"

#include "params/paramsave.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace calibrationwin {

CReddotCalibration::CReddotCalibration(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(ui::DialogText(IDD, 0));
    x_ = ui::SetControlId(new QLineEdit(this), 1605);
    y_ = ui::SetControlId(new QLineEdit(this), 1076);
    auto* ok = ui::SetControlId(new QPushButton(ui::DialogText(IDD, ui::IDOK), this), ui::IDOK);
    ok->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1605), this), 0, 0);
    grid->addWidget(x_, 0, 1);
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1076), this), 1, 0);
    grid->addWidget(y_, 1, 1);
    grid->addWidget(ok, 2, 1, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    OnInitDialog();
}

void CReddotCalibration::OnInitDialog() {
    const auto& m = GetPrintParam()->MachineSettings;
    xValue_ = m.XRedDotPos;
    yValue_ = m.YRedDotPos;
    ui::ShowValues().Int(x_, xValue_).Int(y_, yValue_);
}

void CReddotCalibration::OnOkButton() {
    // Both edits are read into the members before the settings are touched. If either is refused,
    // the dialog stays open and the stored pair remains as it was, never half updated.
    if (!ui::StoreValues().Int(x_, xValue_).Int(y_, yValue_).Ok())
        return;
    auto& m = GetPrintParam()->MachineSettings;
    m.XRedDotPos = xValue_;
    m.YRedDotPos = yValue_;
    SaveParam();
    accept();
}

} // namespace calibrationwin
