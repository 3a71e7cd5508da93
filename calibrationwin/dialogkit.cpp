/*
 * Shared building blocks for dialogs: icon buttons and combos tagged with control ids, finished
 * rows of test and closing buttons, a test for the Enter key, and the hook that passes commands
 * and keys on to the frame. Captions are looked up by dialog and control id, so callers of the row
 * builders pass only numbers. FrameTestPrints forwards its test-print calls straight to the frame.
 */
#include "calibrationwin/dialogkit.h"

#include "machine/framelink.h"
#include "ui/controls.h"
#include "ui/framekeys.h"
#include "ui/text.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

namespace calibrationwin {

namespace {

// Maps an icon number to a stock Qt icon. Unlisted numbers get the info icon: the check button
// passes 939, matches no case and ends in the default.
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

QComboBox* Combo(int id, QWidget* parent) {
    return ui::SetControlId(new QComboBox(parent), id);
}

TestButtonRow MakeTestButtons(int dialogId, int print, int effect, int check, QWidget* parent) {
    // The braces are evaluated left to right, so the buttons are created, and by default tabbed
    // through, in the order print, effect, check. The row has no parent yet; the caller must place
    // it in a layout.
    TestButtonRow r{new QHBoxLayout, IconButton(print, 936, ui::DialogText(dialogId, print), parent),
                    IconButton(effect, 938, ui::DialogText(dialogId, effect), parent),
                    IconButton(check, 939, ui::DialogText(dialogId, check), parent)};
    for (QPushButton* b : {r.print, r.effect, r.check})
        r.row->addWidget(b);
    return r;
}

CloseButtonRow MakeCloseButtons(int dialogId, int apply, QWidget* parent) {
    CloseButtonRow r{new QHBoxLayout, IconButton(1, 932, ui::DialogText(dialogId, 1), parent),
                     IconButton(2, 933, ui::DialogText(dialogId, 2), parent),
                     IconButton(apply, 934, ui::DialogText(dialogId, apply), parent)};
    // The stretch comes first and takes the spare width, which pushes the buttons to the far end.
    r.row->addStretch(1);
    for (QPushButton* b : {r.ok, r.cancel, r.apply})
        r.row->addWidget(b);
    return r;
}

bool IsEnterForOk(const QKeyEvent* event, const QWidget* dialog) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With a push button focused the result is false, leaving Enter to that button. Without any
    // focused widget the cast yields null, so Enter counts as OK.
    return enter && !qobject_cast<QPushButton*>(dialog->focusWidget());
}

void SetUpFrameDialog(QWidget* dialog, int dialogId, machine::FrameLink& frame, bool& ctrlFlag) {
    ui::SetControlId(dialog, dialogId);
    dialog->setWindowTitle(ui::DialogText(dialogId, 0));
    // The callbacks hold references to frame and ctrlFlag, so both must outlive the key handler.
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
    // The job is handed over for good: the caller no longer owns it, even when the result is
    // false.
    return frame_.StartTestPrint(std::move(job));
}

} // namespace calibrationwin
