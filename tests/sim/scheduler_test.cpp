// The boards' scheduler: order, cancelling, and a clean stop.

#include "platform/events.h"
#include "sim/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Scheduler, RunsByDueTimeThenByPostingOrder) {
    sim::Scheduler scheduler;
    std::vector<int> order; // touched only by the scheduler thread until WaitIdle returns
    auto now = sim::Scheduler::Clock::now();
    scheduler.At(now + 30ms, [&] { order.push_back(3); });
    scheduler.At(now + 10ms, [&] { order.push_back(1); });
    scheduler.At(now + 10ms, [&] { order.push_back(2); });
    ASSERT_TRUE(scheduler.WaitIdle(2000ms));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Scheduler, CancelledTasksNeverRun) {
    sim::Scheduler scheduler;
    std::atomic<int> ran = 0;
    auto id = scheduler.After(20ms, [&] { ran += 1; });
    scheduler.After(20ms, [&] { ran += 10; });
    EXPECT_TRUE(scheduler.Cancel(id));
    EXPECT_FALSE(scheduler.Cancel(id));
    ASSERT_TRUE(scheduler.WaitIdle(2000ms));
    EXPECT_EQ(ran, 10);
}

TEST(Scheduler, StopDropsWhatIsPendingAndRefusesMore) {
    std::atomic<int> ran = 0;
    sim::Scheduler scheduler;
    scheduler.After(10min, [&] { ++ran; });
    EXPECT_FALSE(scheduler.WaitIdle(10ms));
    scheduler.Stop();
    EXPECT_EQ(scheduler.After(0ms, [&] { ++ran; }), 0u);
    EXPECT_EQ(ran, 0);
}

// A task that ends the scheduler running it (a simulated machine shut down by one of its own replies)
// must not end the process; what was still pending is dropped.
TEST(Scheduler, ATaskMayDestroyItsOwnScheduler) {
    auto scheduler = std::make_unique<sim::Scheduler>();
    auto destroyed = std::make_shared<platform::ManualResetEvent>(); // outlives the task's Set
    std::atomic<int> later = 0;
    scheduler->After(10min, [&] { ++later; });
    scheduler->After(0ms, [&, destroyed] {
        scheduler.reset();
        destroyed->Set();
    });
    ASSERT_TRUE(destroyed->Wait(2000));
    EXPECT_EQ(scheduler, nullptr);
    EXPECT_EQ(later, 0);
}

} // namespace
