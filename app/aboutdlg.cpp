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
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

namespace app {

namespace {
constexpr const char* kVersionText = "Version 1.0";
}

CAboutDlg::CAboutDlg(CMainFrame* frame) : QDialog(frame), frame_(frame) {
    ui::SetControlId(this, 100);
    setWindowTitle(ui::ToQString(AboutMenuText()));
    auto* layout = new QVBoxLayout(this);
    auto* icon = ui::SetControlId(new QLabel(this), 2038);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(ui::SetControlId(new QLabel(this), 1735));
    layout->addWidget(ui::SetControlId(new QLabel(kVersionText, this), 1207));
    layout->addWidget(ui::SetControlId(new QLabel(this), 1664));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    OnInitDialog();
}

void CAboutDlg::OnInitDialog() {
    char name[64];
    std::snprintf(name, sizeof name, "%s %s", kProductName, " application");
    ui::FindControl<QLabel>(this, 1735)->setText(name);
    auto* version = ui::FindControl<QLabel>(this, 1207);
    version->setText(version->text() + "_x64");
    QString boards;
    if (frame_ && frame_->Params() && frame_->commandReplyEvent && frame_->boardVersion) {
        boards = ui::ToQString(ComposeBoardVersions(*frame_->Params(), frame_->Device(),
                                                    *frame_->commandReplyEvent, frame_->boardVersion));
    }
    ui::FindControl<QLabel>(this, 1664)->setText(boards);
}

} // namespace app
