// The print-thread slot: one thread at a time, and a join that stops a job which does not end; the print
// service that starts its jobs there.

#include "control/printservice.h"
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

// A start refused while the slot is busy reads no task (its horizontal errors are not loaded); a task
// print ends a stream that never printed even then.
TEST(PrintService, AStartRefusedWhileAJobRunsReadsNoTask) {
    int streamsEnded = 0;
    int tasksRead = 0;
    control::PrintService service({}, {.printingTask = [&]() -> TaskRecord* { return ++tasksRead, nullptr; },
                                       .endRipStream = [&] { ++streamsEnded; }});
    platform::ManualResetEvent release;
    ASSERT_TRUE(service.RunInPrintSlot([&] { release.Wait(10000); }));
    auto record = std::make_unique<control::PrintStartRecord>();
    EXPECT_FALSE(service.StartPrintThread(std::move(record), control::PrintThreadKind::Task));
    EXPECT_FALSE(service.StartRipStreamPrintThread(std::make_unique<control::PrintStartRecord>()));
    EXPECT_EQ(streamsEnded, 1);
    EXPECT_EQ(tasksRead, 0);
    EXPECT_EQ(service.RipStreamJob(), nullptr);
    release.Set();
    service.Slot().Join(
        [&](int ms) { return platform::SleepUnless(ms, 1, [&] { return !service.Slot().Running(); }); },
        10000, {}, {});
}

} // namespace
