/*
 * Builds the dialog's widgets in the constructor, then has OnInitDialog find the labels again by
 * control id and fill in their texts. The board list is composed during construction, so the
 * dialog cannot appear until each board asked has answered or run into its time-out.
 */
#include "app/aboutdlg.h"

#include "app/boardversions.h"
#include "app/mainframe.h"
#include "app/menumodel.h"
#include "params/printparam.h"
#include "platform/events.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr int kDialog = 100;
}

CAboutDlg::CAboutDlg(CMainFrame* frame) : QDialog(frame), frame_(frame) {
    ui::SetControlId(this, 100);
    setWindowTitle(ui::DialogText(kDialog, res::kCaption));
    auto* layout = new QVBoxLayout(this);
    auto* icon = ui::SetControlId(new QLabel(this), 2038);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(ui::SetControlId(new QLabel(this), 1735));
    // the version and the boards' answers are data, not words of the program
    layout->addWidget(
        ui::MarkDataText(ui::SetControlId(new QLabel(ui::DialogText(kDialog, 1207), this), 1207)));
    layout->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel(this), 1664)));
    auto* buttons = new QDialogButtonBox(this);
    ui::SetControlId(buttons->addButton(ui::DialogText(kDialog, 1), QDialogButtonBox::AcceptRole), 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    OnInitDialog();
}

// Runs as the constructor's last step, because the labels must already exist and carry their ids.
void CAboutDlg::OnInitDialog() {
    ui::FindControl<QLabel>(this, 1735)->setText(ui::Format(res::DialogTextId(kDialog, 1735), kProductName));
    auto* version = ui::FindControl<QLabel>(this, 1207);
    // The suffix goes onto the text the label already holds, so a second call would append it
    // twice.
    version->setText(version->text() + "_x64");
    QString boards;
    // The parameters and the reply event are dereferenced below and the version reader is called,
    // so if one of them is missing the label stays blank. The device is not tested here because
    // ComposeBoardVersions accepts a null one.
    if (frame_ && frame_->Params() && frame_->commandReplyEvent && frame_->boardVersion) {
        boards = ui::ToQString(ComposeBoardVersions(*frame_->Params(), frame_->Device(),
                                                    *frame_->commandReplyEvent, frame_->boardVersion));
    }
    ui::FindControl<QLabel>(this, 1664)->setText(boards);
}

} // namespace app
