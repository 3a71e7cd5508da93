/*
 * Edits the two layer paths of one task through local copies. The paths are loaded from the task
 * at construction, refreshed from the edit fields before each use, and written back only when OK
 * accepts them, so cancelling or a refused pair leaves the task as it was.
 */
#include "taskswin/setupcwkwc.h"

#include "res/strings.h"
#include "tasks/taskrecord.h"
#include "taskswin/compositerules.h"
#include "taskswin/ripfilefilter.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace taskswin {

namespace {
constexpr int kLayersUnusable = 4165;
} // namespace

// The task is not owned; it must not be null, as OnInitDialog reads it here, and must outlive the
// dialog.
CSetupCWKWC::CSetupCWKWC(TaskRecord* task, QWidget* parent) : QDialog(parent), task_(task) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    auto* grid = new QGridLayout(this);
    bottom_ = ui::SetControlId(new QLineEdit(this), IDC_BOTTOM);
    bottom_->setReadOnly(true);
    top_ = ui::SetControlId(new QLineEdit(this), IDC_TOP);
    auto* browse = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_BROWSE), this), IDC_BROWSE);
    auto* ok = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDOK), this), IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDCANCEL), this), IDCANCEL);
    auto* group = ui::SetControlId(new QGroupBox(this), IDC_GROUP);
    group->setVisible(false);
    group->setEnabled(false);
    grid->addWidget(new QLabel(ui::DialogText(IDD, IDC_BOTTOM), this), 0, 0);
    grid->addWidget(bottom_, 0, 1);
    grid->addWidget(new QLabel(ui::DialogText(IDD, IDC_TOP), this), 1, 0);
    grid->addWidget(top_, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(ok, 2, 1, Qt::AlignRight);
    grid->addWidget(cancel, 2, 2);
    ok->setDefault(true);
    connect(browse, &QPushButton::clicked, this, &CSetupCWKWC::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &CSetupCWKWC::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

void CSetupCWKWC::OnInitDialog() {
    bottomPath_ = task_->FilePath;
    if (!task_->SecondFilePath.empty())
        topPath_ = task_->SecondFilePath;
    bottom_->setText(ui::ToQString(bottomPath_));
    top_->setText(ui::ToQString(topPath_));
}

// The top path can be typed as well as browsed for, so the fields, not the members, hold the
// latest text.
void CSetupCWKWC::TakeEdits() {
    bottomPath_ = bottom_->text().toStdString();
    topPath_ = top_->text().toStdString();
}

void CSetupCWKWC::OnBrowse() {
    TakeEdits();
    // Browsing starts from the top path, or from the bottom one while no top is set. Without a
    // choice the top path stays unchanged.
    if (auto chosen = ui::GetOpenFileName(this, kRipFilesFilter, topPath_.empty() ? bottomPath_ : topPath_)) {
        topPath_ = *chosen;
        top_->setText(ui::ToQString(topPath_));
    }
}

void CSetupCWKWC::OnOK() {
    TakeEdits();
    // The layers are compared only when both are given. An empty top path is accepted and clears
    // the task's second file.
    if (!bottomPath_.empty() && !topPath_.empty()) {
        switch (CheckCompositeLayers(bottomPath_, topPath_)) {
        case CompositeCheck::FileError:
            ui::MessageBox("File error!");
            return;
        case CompositeCheck::Mismatch:
            ui::MessageBox(res::LoadString(kLayersUnusable));
            return;
        case CompositeCheck::Usable:
            break;
        }
    }
    // Both refusals return before this point, so the task never receives a pair that failed the
    // check.
    task_->FilePath = bottomPath_;
    task_->SecondFilePath = topPath_;
    accept();
}

} // namespace taskswin
