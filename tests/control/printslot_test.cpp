// The print-thread slot: one thread at a time, and a join that stops a job which does not end.

#include "control/printslot.h"
#include "platform/events.h"
#include "platform/slicedwait.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintSlot, OneThreadAtATimeAndAJoinStopsAJobThatDoesNotEnd) {
    control::PrintSlot slot;
    const auto waitEnded = [&slot](int ms) {
        return platform::SleepUnless(ms, 1, [&] { return !slot.Running(); });
    };
    platform::ManualResetEvent release;
    ASSERT_TRUE(slot.Run([&] { release.Wait(10000); }));
    EXPECT_TRUE(slot.Running());
    EXPECT_FALSE(slot.Run([] {})) << "refused while the last one runs";
    int stops = 0;
    int reports = 0;
    slot.Join(
        waitEnded, 50, [&] { ++stops, release.Set(); }, [&] { ++reports; });
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(slot.Running());

    // After the join the slot takes the next job, and one that ends in time is not stopped.
    bool ran = false;
    ASSERT_TRUE(slot.Run([&] { ran = true; }));
    slot.Join(
        waitEnded, 10000, [&] { ++stops; }, [&] { ++reports; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(reports, 0);
}

} // namespace
