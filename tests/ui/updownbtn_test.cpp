/*
 * Sends raw mouse events to a CUpDownBtn and collects what its Notify signal reports. Presses and
 * releases of the left and right button arrive as pairs of message and identifier through the
 * event loop, so the notices are compared only after processEvents.
 */
#include "ui/updownbtn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(2, 2);
    // The second button argument is the state after the event: the pressed button for a press,
    // none for a release.
    QMouseEvent event(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(UpDownBtnTest, PostsPressAndReleaseOfEitherButtonWithItsIdentifier) {
    QWidget parent;
    auto* button = new ui::CUpDownBtn(1043, "Up", &parent);
    // Puts the point (2, 2) of the mouse events inside the button; a release outside it would not
    // count as a click.
    button->resize(40, 20);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    std::vector<std::pair<int, int>> notices;
    QObject::connect(button, &ui::CUpDownBtn::Notify, [&](int message, int id, int argument) {
        EXPECT_EQ(argument, 0);
        notices.emplace_back(message, id);
    });
    Mouse(button, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(notices.empty()) << "posted, not sent from inside the handler";
    QApplication::processEvents();
    Mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonPress, Qt::RightButton);
    Mouse(button, QEvent::MouseButtonRelease, Qt::RightButton);
    QApplication::processEvents();
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{ui::CUpDownBtn::kLeftDown, 1043},
                                                         {ui::CUpDownBtn::kLeftUp, 1043},
                                                         {ui::CUpDownBtn::kRightDown, 1043},
                                                         {ui::CUpDownBtn::kRightUp, 1043}}));
    // Only the left pair clicks; a QPushButton ignores the right button.
    EXPECT_EQ(clicks, 1) << "the button still behaves as a push button";
}

} // namespace
