/*
 * Checks the waits that are cut into short slices so that other conditions can be looked at
 * between them. WaitForEvent waits for an event and WaitUntil for a condition; both report through
 * WaitEnd why they ended. One table runs through the four endings, and the second test fixes which
 * ending wins when several apply.
 */
#include "machine/slicedwait.h"

#include "machine/machinestate.h"
#include "platform/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using machine::WaitEnd;
namespace st = machine::state;

// Whatever ends the wait, it ends within a slice of it: the event, the stop flag, the machine going away
// or the deadline.
TEST(SlicedWait, EndsAtTheEventTheStopFlagALostMachineOrTheDeadline) {
    struct Case {
        const char* what;
        WaitEnd expected;
    };
    const Case cases[] = {{"event", WaitEnd::Done},
                          {"stop", WaitEnd::Stopped},
                          {"lost", WaitEnd::MachineLost},
                          {"nothing", WaitEnd::TimedOut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::AutoResetEvent event;
        std::atomic<bool> stop{false};
        machine::MachineGate gate;
        // Starts in a connected state, so that the later change to kConnecting counts as losing
        // the machine.
        gate.SetMachineState(st::kPrinting);
        int betweens = 0;
        // Acts after 150 ms, when several 20 ms slices have passed. In the "nothing" case it does
        // nothing and the limit decides.
        std::thread trigger([&] {
            std::this_thread::sleep_for(150ms);
            const std::string what = c.what;
            if (what == "event")
                event.Set();
            else if (what == "stop")
                stop = true;
            else if (what == "lost")
                gate.SetMachineState(st::kConnecting);
        });
        const auto start = std::chrono::steady_clock::now();
        const WaitEnd end = machine::WaitForEvent(event, {.limit = 600ms,
                                                          .slice = 20ms,
                                                          .stop = [&] { return stop.load(); },
                                                          .gate = &gate,
                                                          .between = [&] { ++betweens; }});
        const auto took = std::chrono::steady_clock::now() - start;
        // The thread uses locals of this round by reference and must end before they do.
        trigger.join();
        EXPECT_EQ(end, c.expected) << machine::WaitEndText(end);
        // Shows that the callback between slices ran while the wait was going on.
        EXPECT_GT(betweens, 0);
        if (c.expected == WaitEnd::TimedOut) {
            EXPECT_GE(took, 600ms);
            EXPECT_LT(took, 900ms);
        } else {
            EXPECT_LT(took, 500ms);
        }
    }
}

// The event counts before a stop raised meanwhile: what came is not thrown away.
TEST(SlicedWait, WhatCameWinsOverAStopRaisedMeanwhile) {
    platform::AutoResetEvent event;
    event.Set();
    EXPECT_EQ(machine::WaitForEvent(event, {.limit = 100ms, .stop = [] { return true; }}), WaitEnd::Done);
    bool ready = false;
    // The exchange returns the old value: false at the first look, true at the second. So Done
    // needs at least one slice.
    EXPECT_EQ(machine::WaitUntil([&] { return std::exchange(ready, true); }, {.limit = 1s, .slice = 5ms}),
              WaitEnd::Done);
    // A limit of zero with a false condition has to return, not wait.
    EXPECT_EQ(machine::WaitUntil([] { return false; }, {.limit = 0ms}), WaitEnd::TimedOut);
}

} // namespace
