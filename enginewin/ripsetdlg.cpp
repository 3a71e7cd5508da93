/*
 * Builds the dialog's widgets, fills in the stream size and the three choice lists, and hands the
 * operator's answer back through the global RipSet variables. The constructor does all the
 * building and then calls OnInitDialog, so the dialog is ready before it is first shown. OK copies
 * the selections into the globals and sets the result to 1, while Cancel sets only the result.
 */
#include "enginewin/ripsetdlg.h"

#include "enginewin/ripsetrules.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace enginewin {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent, int id) {
    auto* edit = ui::SetControlId(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    return edit;
}

// Replaces the old entries. Qt selects the first item added to an empty box, so entry 0 is current
// afterwards, or index -1 when the list is empty.
void Fill(QComboBox* box, const std::vector<std::string>& entries) {
    box->clear();
    for (const std::string& entry : entries)
        box->addItem(ui::ToQString(entry));
}

// The two notes above and below the fields.
constexpr int kCarriageNote = 1, kSkipWhiteNote = 2;

} // namespace

CRipSetDlg::CRipSetDlg(const PrintParam& param, const RipFileHeader& headerCopy, QWidget* parent)
    : QDialog(parent), param_(param), header_(headerCopy) {
    setObjectName(ui::ControlName(IDD));
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    setModal(false);

    m_edSize = ReadOnlyEdit(this, IDC_SIZE);
    m_edResolution = ReadOnlyEdit(this, IDC_RESOLUTION);
    m_edColors = ReadOnlyEdit(this, IDC_COLORS);
    // the lists hold the print modes, speeds and directions of the settings; the print modes are the
    // settings' own names
    m_cbPrintMode = ui::MarkDataText(ui::SetControlId(new QComboBox(this), IDC_PRINT_MODE));
    m_cbSpeed = ui::SetControlId(new QComboBox(this), IDC_SPEED);
    m_cbDirection = ui::SetControlId(new QComboBox(this), IDC_DIRECTION);
    auto* ok = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDOK), this), IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDCANCEL), this), IDCANCEL);
    // Enter confirms the dialog as a click on OK does.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CRipSetDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRipSetDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ui::StaticText(IDD, kCarriageNote), this), 0, Qt::AlignCenter);
    auto* grid = new QGridLayout;
    // Captions and fields are paired by position: entry i of both arrays shares grid column i, so
    // a new field needs its place in both arrays and a higher loop bound.
    const int captions[] = {IDC_SIZE, IDC_RESOLUTION, IDC_COLORS, IDC_PRINT_MODE, IDC_SPEED, IDC_DIRECTION};
    QWidget* fields[] = {m_edSize, m_edResolution, m_edColors, m_cbPrintMode, m_cbSpeed, m_cbDirection};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(ui::DialogText(IDD, captions[i]), this), 0, i);
        grid->addWidget(fields[i], 1, i);
    }
    layout->addLayout(grid);
    layout->addWidget(new QLabel(ui::StaticText(IDD, kSkipWhiteNote), this), 0, Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Comes last because it writes to the edits and boxes created above, which are null until
    // then.
    OnInitDialog();
}

// Resolution and colours stay blank here. The size is worked out from the header as it stands at
// this call, so a later change to the header shows only after the text is set again.
bool CRipSetDlg::OnInitDialog() {
    m_strSize = ui::ToQString(RipStreamSizeText(header_, param_));
    m_edSize->setText(m_strSize);
    const auto& lists = param_.PrintModeLists;
    Fill(m_cbPrintMode, lists.PrintTypeDisplayList);
    Fill(m_cbSpeed, res::ListEntryTexts(lists.SpeedDisplayList));
    Fill(m_cbDirection, res::ListEntryTexts(lists.DirectionList));
    return true;
}

void CRipSetDlg::accept() {
    // An index is -1 when its list is empty, so a confirmed answer can still carry no choice.
    RipSetPrintMode = m_cbPrintMode->currentIndex();
    RipSetSpeed = m_cbSpeed->currentIndex();
    RipSetDirection = m_cbDirection->currentIndex();
    RipSetResult = 1;
    m_strPrintMode = m_cbPrintMode->currentText();
    m_strSize = m_edSize->text();
    QDialog::accept(); // hides the modeless dialog
}

void CRipSetDlg::reject() {
    // The three indexes keep their values from an earlier confirmation, so they mean something
    // only while the result is 1.
    RipSetResult = 0;
    QDialog::reject();
}

} // namespace enginewin
