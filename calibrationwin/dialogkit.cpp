#include "calibrationwin/dialogkit.h"

#include "machine/framelink.h"
#include "ui/controls.h"
#include "ui/framekeys.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

namespace calibrationwin {

namespace {

QStyle::StandardPixmap IconOf(int icon) {
    switch (icon) {
    case 932:
        return QStyle::SP_DialogOkButton;
    case 933:
        return QStyle::SP_DialogCancelButton;
    case 934:
        return QStyle::SP_DialogApplyButton;
    case 936:
        return QStyle::SP_FileDialogContentsView;
    case 938:
        return QStyle::SP_FileDialogDetailedView;
    default:
        return QStyle::SP_FileDialogInfoView;
    }
}

} // namespace

QPushButton* IconButton(int id, int icon, const QString& text, QWidget* parent) {
    auto* button = ui::SetControlId(new QPushButton(text, parent), id);
    button->setIcon(QApplication::style()->standardIcon(IconOf(icon)));
    button->setIconSize(QSize(32, 32));
    button->setStyleSheet("QPushButton:hover { color: rgb(0, 128, 0); }");
    return button;
}

void PassKeysToFrame(QWidget* dialog, machine::FrameLink& frame, bool& ctrlFlag) {
    new ui::FrameKeys(dialog, {.runCommand = [&frame](int command) { frame.RunCommand(command); },
                               .ctrlFlag = &ctrlFlag,
                               .frameKey =
                                   [&frame](int key, bool down) {
                                       if (down)
                                           frame.OnKeyDown(key, 1, 0);
                                       else
                                           frame.OnKeyUp(key, 1, 0);
                                   }});
}

bool FrameTestPrints::OnCleanFlashReturn(int operation) {
    return frame_.OnCleanFlashReturn(operation);
}

bool FrameTestPrints::StartTestPrint(std::unique_ptr<testprint::TestPrintJob> job) {
    return frame_.StartTestPrint(std::move(job));
}

} // namespace calibrationwin
