// The sliced wait's counted mode: a wait whose slices a hook answers at once still ends at its limit.

#include "platform/slicedwait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(SlicedWait, CountedSlicesEndAtTheLimitWhateverTheClockSays) {
    struct Case {
        std::chrono::milliseconds limit;
        int slices;
        int askedMs;
    };
    const Case cases[] = {{250ms, 3, 250}, {200ms, 2, 200}, {0ms, 1, 0}};
    for (const Case& c : cases) {
        int slices = 0;
        int asked = 0;
        const auto end = platform::WaitSliced(
            [&](int ms) {
                ++slices;
                asked += ms;
                return false;
            },
            {.limit = c.limit, .slice = 100ms, .countSlices = true});
        EXPECT_EQ(end, platform::WaitEnd::TimedOut);
        EXPECT_EQ(slices, c.slices) << c.limit.count();
        EXPECT_EQ(asked, c.askedMs) << c.limit.count();
    }
    // a held slice does not count; the stop still ends the wait
    int held = 2;
    int slices = 0;
    EXPECT_EQ(platform::WaitSliced(
                  [&](int) { return ++slices, false; },
                  {.limit = 100ms, .slice = 100ms, .held = [&] { return held-- > 0; }, .countSlices = true}),
              platform::WaitEnd::TimedOut);
    EXPECT_EQ(slices, 3);
    EXPECT_EQ(platform::WaitSliced(
                  [](int) { return false; },
                  {.limit = platform::kNoWaitLimit, .stop = [] { return true; }, .countSlices = true}),
              platform::WaitEnd::Stopped);
}

} // namespace
