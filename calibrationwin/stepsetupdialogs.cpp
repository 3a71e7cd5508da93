/*
 * Lets the operator edit two short lists in the shared print parameters: feather-line counts in
 * line edits and whole-table step values in a grid. Each dialog fills its controls from
 * GetPrintParam in OnInitDialog and gathers the texts again on OK, leaving parsing and storing to
 * the calibration functions. The first stores in memory only, while the second also calls
 * SaveParam and can start a test print from the table it has just stored.
 */
#include "calibrationwin/stepsetupdialogs.h"

#include "calibration/stepsetup.h"
#include "calibration/testlaunch.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/gridctrl.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace calibrationwin {

namespace cal = calibration;

namespace {

// One id serves both as the key of the caption in the dialog's texts and as the control id of the
// button.
QPushButton* DialogButton(int dialog, int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(ui::DialogText(dialog, id), parent), id);
}

// OK and Cancel of a template, OK wired to `ok`.
template <typename Dialog> QHBoxLayout* OkCancel(Dialog* dialog, void (Dialog::*ok)()) {
    // Dialog must offer an IDD and derive from QDialog. Only OK takes the caller's handler, which
    // decides itself whether to accept; Cancel goes straight to reject.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* okButton = DialogButton(Dialog::IDD, 1, dialog);
    auto* cancel = DialogButton(Dialog::IDD, 2, dialog);
    okButton->setDefault(true);
    row->addWidget(okButton);
    row->addWidget(cancel);
    QObject::connect(okButton, &QPushButton::clicked, dialog, ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

} // namespace

CDlgStepFeatherLineSetup::CDlgStepFeatherLineSetup(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        // The edits have consecutive ids in list order, 1816 for the first up to 1820 for the
        // fifth, and each id also finds the row's label text.
        const int id = IDC_FIRST_LINES + static_cast<int>(i);
        edits_[i] = ui::SetControlId(new QLineEdit(this), id);
        form->addRow(ui::DialogText(IDD, id), edits_[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancel(this, &CDlgStepFeatherLineSetup::OnOK));
    OnInitDialog();
}

void CDlgStepFeatherLineSetup::OnInitDialog() {
    const PrintParam& param = *GetPrintParam();
    // the template caption and the range the counts may take, "%s(%d--%d)"
    const QByteArray format = ui::DialogText(IDD, res::kStaticTexts).toUtf8();
    // The format comes from the dialog texts, so a translation must keep one %s followed by two
    // %d. Caption and format are passed as UTF-8, which asprintf expects for both.
    setWindowTitle(QString::asprintf(format.constData(), ui::DialogText(IDD, 0).toUtf8().constData(), 0,
                                     cal::FeatherLineLimit(param)));
    const auto shown = cal::ShownFeatherLines(param);
    for (std::size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(QString::number(shown[i]));
}

void CDlgStepFeatherLineSetup::OnOK() {
    std::array<std::string, cal::kFeatherLineEdits> texts;
    for (std::size_t i = 0; i < edits_.size(); ++i)
        texts[i] = edits_[i]->text().toStdString();
    PrintParam& param = *GetPrintParam();
    // A negative result means that the counts were stored; otherwise it is the index of the
    // refused edit, which gets the focus for correction.
    if (const int refused = cal::StoreFeatherLines(param, texts); refused >= 0) {
        ui::MessageBox(cal::FeatherLinesRefusal(param));
        edits_[static_cast<std::size_t>(refused)]->setFocus();
        return;
    }
    accept();
}

CDlgStepForWholeFlat::CDlgStepForWholeFlat(calibration::TestPrintStarter& tests, QWidget* parent)
    : QDialog(parent), tests_(tests) {
    ui::SetControlId(this, IDD);
    setWindowTitle(ui::DialogText(IDD, 0));
    auto* group = ui::SetControlId(new QGroupBox(ui::DialogText(IDD, IDC_STEP_GROUP), this), IDC_STEP_GROUP);
    auto* groupLayout = new QVBoxLayout(group);
    grid_ = ui::SetControlId(new ui::GridCtrl(group), IDC_GRID);
    groupLayout->addWidget(grid_);
    auto* test = DialogButton(IDD, IDC_TEST, this);
    connect(test, &QPushButton::clicked, this, &CDlgStepForWholeFlat::OnTest);
    auto* buttons = OkCancel(this, &CDlgStepForWholeFlat::OnOK);
    // Position 0 lies before the stretch, so the test button sits at the left end and OK and
    // Cancel stay at the right.
    buttons->insertWidget(0, test);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(300, 520);
    OnInitDialog();
}

void CDlgStepForWholeFlat::OnInitDialog() {
    grid_->SetCellBackground(QColor(255, 255, 224));
    // Row 0 is the heading, so the grid has one row more than there are steps, and step r is found
    // in row r + 1: step 0 in row 1.
    grid_->SetShape(cal::kWholeFlatSteps + 1, 2, 1, 1);
    grid_->SetEditable(true);
    grid_->setColumnWidth(0, 40);
    grid_->setColumnWidth(1, 150);
    grid_->SetItemText(0, 0, "Step");
    grid_->SetItemText(0, 1, "Value(mm)");
    const DoubleList& values = GetPrintParam()->MachineSettings.Calibration.StepForWholeFlat;
    for (int r = 0; r < cal::kWholeFlatSteps; ++r) {
        grid_->SetItemText(r + 1, 0, QString::number(r));
        const auto i = static_cast<std::size_t>(r);
        // The stored list may be shorter than the table; steps past its end show an empty cell.
        grid_->SetItemText(r + 1, 1,
                           i < values.size() ? ui::ToQString(cal::WholeFlatText(values[i])) : QString());
    }
}

void CDlgStepForWholeFlat::SaveGrid() {
    std::vector<std::string> texts;
    texts.reserve(cal::kWholeFlatSteps);
    // Blank cells are passed on as empty texts so that the position in the list stays the step
    // number.
    for (int r = 0; r < cal::kWholeFlatSteps; ++r)
        texts.push_back(grid_->GetItemText(r + 1, 1).toStdString());
    cal::StoreWholeFlat(*GetPrintParam(), texts);
    SaveParam();
}

void CDlgStepForWholeFlat::OnOK() {
    SaveGrid();
    accept();
}

void CDlgStepForWholeFlat::OnTest() {
    // The launch is given no step values, so the grid is stored beforehand. Cancel afterwards does
    // not take back what was saved here.
    SaveGrid();
    cal::LaunchDialogTest(tests_, cal::DialogTest::WholeTable, {});
}

} // namespace calibrationwin
