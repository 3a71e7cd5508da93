/*
 * Checks the correction that is added to a media feed step, given a table with one value in
 * millimetres for each 10 mm of the bed. SetStart places the step, and Apply adds the share of
 * each cell the step covers, changes the pulse count in place and moves the start on for the next
 * step. Bed builds the parameters for this from a table and a pulse size.
 */
#include "control/feedcorrection.h"

#include "params/printparam.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

std::unique_ptr<PrintParam> Bed(DoubleList table, double mmPerPulse = 0.01) {
    auto p = std::make_unique<PrintParam>();
    p->MachineSettings.MmPerPulseY = mmPerPulse;
    p->MachineSettings.Calibration.StepForWholeFlat = std::move(table);
    return p;
}

TEST(FeedCorrection, AddsTheCorrectionOfTheStretchEachStepCovers) {
    struct Case {
        const char* name;
        DoubleList table;
        double start;
        int reverse;
        std::int32_t pulses; // 0.01 mm each
        std::int32_t corrected;
    };
    // The fourth row runs from 5 to 35 mm: half of 0.1, all of 0.2 and 0.3 and half of 0.4 make
    // 0.75 mm, or 75 pulses. The reverse row runs from 30 down to 15 mm: 0.3 and half of 0.2 make
    // 40 pulses.
    const Case cases[] = {
        // 15 mm from 0: all of cell 0 and half of cell 1: 0.1 + 0.5 x 0.2 = 0.2 mm
        {"across two cells", {0.1, 0.2}, 0, 0, 1500, 1520},
        {"within one cell", {0.1, 0.2}, 12, 0, 500, 510},
        {"beyond the table takes its last entry", {0.1, 0.2}, 40, 0, 1000, 1020},
        {"full cells between add whole", {0.1, 0.2, 0.3, 0.4}, 5, 0, 3000, 3075},
        {"reverse covers the stretch below the start", {0.1, 0.2, 0.3, 0.4}, 30, 1, 1500, 1540},
        {"a negative correction stops at 0", {-50}, 0, 0, 100, 0},
        {"no table changes nothing", {}, 0, 0, 1500, 1500},
    };
    for (const Case& c : cases) {
        auto p = Bed(c.table);
        p->ReversePrintFlag = c.reverse;
        control::FeedCorrection correction;
        correction.Reset();
        correction.SetStart(c.start);
        std::int32_t pulses = c.pulses;
        correction.Apply(pulses, *p);
        EXPECT_EQ(pulses, c.corrected) << c.name;
    }
}

TEST(FeedCorrection, StepsFollowOneAnotherFromTheStart) {
    auto p = Bed({0.1, 0.2, 0.3});
    control::FeedCorrection correction;
    correction.SetStart(0);
    std::int32_t first = 1000;
    std::int32_t second = 1000;
    correction.Apply(first, *p);  // cell 0
    correction.Apply(second, *p); // cell 1
    EXPECT_EQ(first, 1010);
    EXPECT_EQ(second, 1020);
    // Applied holds the pulses of the latest step, 20, and not the 30 of both together.
    EXPECT_DOUBLE_EQ(correction.Applied(), 20);
    correction.Reset();
    EXPECT_EQ(correction.Applied(), 0);
    EXPECT_EQ(correction.Start(), 0);
}

TEST(FeedCorrection, UnusablePulseSizeChangesNothing) {
    for (double size : {0.0, -0.01}) {
        auto p = Bed({0.1}, size);
        control::FeedCorrection correction;
        std::int32_t pulses = 1000;
        correction.Apply(pulses, *p);
        EXPECT_EQ(pulses, 1000);
    }
    // 1e12 mm at 0.01 mm each is 1e14 pulses, far beyond 32 bits; the result stops at the largest
    // value and does not wrap.
    auto p = Bed({1e12});
    control::FeedCorrection correction;
    std::int32_t pulses = 1000;
    correction.Apply(pulses, *p);
    EXPECT_EQ(pulses, std::numeric_limits<std::int32_t>::max());
}

} // namespace
