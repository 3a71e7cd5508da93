/*
 * Sends synthetic key and wheel events to controls in a dialog watched by ui::FrameKeys. By
 * default arrows leave the controls' values alone while characters reach the edits; the options
 * add eating the wheel, passing keys to the frame and running commands for Ctrl letters. The Ctrl
 * state lives in a flag owned by the caller, which FrameKeys raises and lowers.
 */
#include "ui/framekeys.h"

#include "ui/spinedit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// sendEvent delivers the event before it returns, so a test can check the effect on its next line
// without running an event loop.
bool Key(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

void Click(QWidget* target, int key, const QString& text = {}) {
    Key(target, QEvent::KeyPress, key, Qt::NoModifier, text);
    Key(target, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

// An angle of 120 is one notch away from the user: a list would step to the previous entry, and a
// scrolled view would move towards its top.
void Wheel(QWidget* target) {
    QWheelEvent event(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// A dialog with the controls arrows and the wheel would change.
struct Dialog {
    // The values start away from their limits, 7 within -100 to 100 and the middle of three
    // entries, so a step in either direction would show.
    Dialog() {
        spin->SetRange(-100, 100);
        spin->Edit()->setText("7");
        list->addItems({"a", "b", "c"});
        list->setCurrentIndex(1);
        dialog.show();
    }
    // The dialog is declared first because the controls below take it as their parent while they
    // are being initialised.
    QDialog dialog;
    ui::SpinEdit* spin = new ui::SpinEdit(558, 481, &dialog);
    QComboBox* list = new QComboBox(&dialog);
    QLineEdit* edit = new QLineEdit(&dialog);
};

TEST(FrameKeys, ArrowsAndTheWheelChangeNothingCharactersReachTheEdits) {
    Dialog d;
    new ui::FrameKeys(&d.dialog, {.eatWheel = true});
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
        d.spin->Edit()->setFocus();
        Click(d.spin->Edit(), key);
        d.list->setFocus();
        Click(d.list, key);
    }
    Wheel(d.list);
    Wheel(d.spin->Edit());
    EXPECT_EQ(d.spin->Edit()->text(), "7");
    EXPECT_EQ(d.list->currentIndex(), 1);

    // "%", "&", "'" and "(" share their codes with the arrows in the system's key messages
    d.edit->setFocus();
    for (auto [key, text] : {std::pair{Qt::Key_Percent, "%"},
                             {Qt::Key_Ampersand, "&"},
                             {Qt::Key_Apostrophe, "'"},
                             {Qt::Key_ParenLeft, "("}})
        Click(d.edit, key, text);
    EXPECT_EQ(d.edit->text(), "%&'(");
}

TEST(FrameKeys, OnRequestTheFrameGetsTheKeysAndCtrlLettersRunItsCommands) {
    Dialog d;
    bool ctrlDown = false; // the dialog class's flag
    std::vector<std::string> frame;
    new ui::FrameKeys(
        &d.dialog,
        {.runCommand = [&](int command) { frame.push_back("run " + std::to_string(command)); },
         .ctrlFlag = &ctrlDown,
         .frameKey = [&](int key,
                         bool down) { frame.push_back((down ? "down " : "up ") + std::to_string(key)); }});
    d.edit->setFocus();
    // Left gives "down 37" and "up 37", and Control gives "down 17" and raises the flag. P then
    // runs 32778 before its own "down 80" and lowers the flag, so B, though sent with the Control
    // modifier, yields only "down 66".
    Click(d.edit, Qt::Key_Left);
    Key(d.edit, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(ctrlDown);
    Key(d.edit, QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(ctrlDown) << "a command takes the flag down";
    Key(d.edit, QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    Key(d.edit, QEvent::KeyRelease, Qt::Key_Control);
    // The last argument marks the release as an auto-repeat, which must not reach the frame: no
    // "up 38" is expected below.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, {}, true);
    QApplication::sendEvent(d.edit, &repeatedRelease);
    EXPECT_EQ(frame, (std::vector<std::string>{"down 37", "up 37", "down 17", "run 32778", "down 80",
                                               "down 66", "up 17"}));
    for (auto [letter, command] : ui::kCtrlCommands) {
        frame.clear();
        // The flag is raised by hand for each letter, since the command before has taken it down.
        ctrlDown = true;
        Key(d.edit, QEvent::KeyPress, letter, Qt::ControlModifier);
        EXPECT_EQ(frame.front(), "run " + std::to_string(command));
    }

    // Control released while another window had the keys: the flag stays up, the letter is typed as such
    frame.clear();
    ctrlDown = true;
    Key(d.edit, QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
    EXPECT_FALSE(ctrlDown);
    EXPECT_EQ(frame, (std::vector<std::string>{"down 82"}));

    // the wheel is the controls' own unless asked for
    d.list->setFocus();
    Wheel(d.list);
    EXPECT_NE(d.list->currentIndex(), 1);
}

// Docked in another window's scrolled view, as a set-up panel sits in its bar: its controls are still
// its own, and the wheel it eats scrolls the view.
TEST(FrameKeys, DockedInAnotherWindowArrowsAndTheWheelStillChangeNothing) {
    QWidget window;
    auto* view = new QScrollArea(&window);
    view->resize(200, 100);
    auto* dialog = new QDialog;
    // As a plain widget the dialog is no window of its own, so its window() is the outer one.
    // FrameKeys must still recognise the list as belonging to the dialog.
    dialog->setWindowFlags(Qt::Widget);
    // A height of 600 in a view 100 high guarantees a range to scroll.
    dialog->setMinimumHeight(600);
    auto* list = new QComboBox(dialog);
    list->addItems({"a", "b", "c"});
    list->setCurrentIndex(1);
    view->setWidgetResizable(true);
    view->setWidget(dialog);
    new ui::FrameKeys(dialog, {.eatWheel = true});
    window.show();
    QScrollBar* scroll = view->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // The wheel turns upwards, so the view has to start at the bottom for its movement to be
    // visible.
    scroll->setValue(scroll->maximum());

    list->setFocus();
    // The counts of Up and Down differ on purpose: unfiltered, they would take the list from 1 to
    // 0, 1 and then 2, whereas one of each would end on 1 again and prove nothing.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Down})
        Click(list, key);
    Wheel(list);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_LT(scroll->value(), scroll->maximum());
}

} // namespace
