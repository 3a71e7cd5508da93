/*
 * Checks the two event types and the interruptible sleep, first on one thread and then with a
 * helper thread that signals after 20 ms. Zero timeouts probe the state without blocking, and
 * elapsed times are compared with generous limits so that a slow machine does not fail them.
 */
#include "platform/events.h"
#include "platform/slicedwait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(Events, AutoResetEventWakesOnceAndStartsUnsignalled) {
    platform::AutoResetEvent e;
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    // The successful wait before this one used up the signal.
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait(10));
}

TEST(Events, ManualResetEventStaysSignalledUntilReset) {
    platform::ManualResetEvent e;
    EXPECT_FALSE(e.IsSet());
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(5));
}

TEST(Events, WaitEndsWhenAnotherThreadSignals) {
    platform::AutoResetEvent e;
    auto start = std::chrono::steady_clock::now();
    std::thread t([&] {
        std::this_thread::sleep_for(20ms);
        e.Set();
    });
    EXPECT_TRUE(e.Wait(5000));
    // Ending far below the 5000 ms timeout shows that the signal woke the waiter.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    t.join();
}

TEST(Events, TimedWaitRespectsItsBound) {
    platform::ManualResetEvent e;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(50));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 45ms);
    EXPECT_LT(elapsed, 2s);
}

TEST(Events, SleepUnlessStopsEarly) {
    std::atomic<bool> stop{false};
    std::thread t([&] {
        std::this_thread::sleep_for(20ms);
        stop = true;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::SleepUnless(5000, 5, [&] { return stop.load(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    t.join();
    // False means the full time passed without the condition coming true.
    EXPECT_FALSE(platform::SleepUnless(10, 5, [] { return false; }));
}
