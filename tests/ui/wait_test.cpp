/*
 * Tests waiting and posting while Qt events have to keep flowing. WaitPumping holds its caller
 * until an event is set or the limit passes, but handles Qt events meanwhile; PostToGui queues a
 * call for the user interface thread, tied to the life of a context object.
 */
#include "ui/wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

TEST(WaitPumping, ReturnsWhenSignalledAndKeepsTimersRunning) {
    platform::AutoResetEvent event;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // The 80 ms leave room for several 5 ms ticks, which can fire only if the wait itself handles
    // events.
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        event.Set();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(ui::WaitPumping(event, 5000));
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_GT(ticks, 0);
    signaller.join();
}

TEST(WaitPumping, TimesOutWithinItsBound) {
    platform::ManualResetEvent event;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ui::WaitPumping(event, 60));
    EXPECT_GE(clock.elapsed(), 55);
    EXPECT_LT(clock.elapsed(), 2000);
    // With a limit of 0 the condition is still tested.
    EXPECT_TRUE(ui::WaitPumpingUntil([] { return true; }, 0));
}

TEST(PostToGui, RunsLaterOnTheUserInterfaceThreadAndNotForAGoneContext) {
    auto context = std::make_unique<QObject>();
    bool ran = false, ranForGone = false;
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        ui::PostToGui(context.get(), [&] {
            ran = true;
            ranOn = QThread::currentThread();
        });
    });
    worker.join();
    EXPECT_FALSE(ran);
    auto gone = std::make_unique<QObject>();
    ui::PostToGui(gone.get(), [&] { ranForGone = true; });
    // Destroyed before the queue is handled, so the call pending for it is dropped.
    gone.reset();
    QApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, qApp->thread());
    EXPECT_FALSE(ranForGone);
}
