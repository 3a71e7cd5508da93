// Values derived from several settings for a job: print type lookups, task gaps, the UV lamp travel
// check, the feather set-up, the arc tables, the step-row exchange and the ink colours.

#include "params/jobvalues.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using testsupport::ParamTest;

namespace {

class JobValuesTest : public ParamTest {
protected:
    // A loaded basic printer, for the test to shape in memory.
    PrintParam& Record() {
        // The functions called without a PrintParam read the loaded record, so a change made
        // through the returned reference takes effect at the next call.
        WriteSystemFile({BasicPrinter("P1")});
        return Load();
    }
};

TEST_F(JobValuesTest, ResolutionAndPrintTypeLookups) {
    PrintParam& p = Record();
    auto& lists = p.PrintModeLists;
    lists.HoriPrintResolutionList = {"360", "720"};
    EXPECT_EQ(FindHoriResolutionIndex(720), 1);
    // A resolution that is not listed gives 0, the same answer as the first entry.
    EXPECT_EQ(FindHoriResolutionIndex(1440), 0);

    lists.ResolutionList = {"360*600", "720*600", "1440"};
    // Entry 1 is "720*600"; its X part, 720, is entry 1 of the horizontal list as well.
    p.MachineSettings.Resolution = 1;
    EXPECT_EQ(GetCurHoriResolutionIndex(), 1);
    p.MachineSettings.Resolution = 2; // no "*": the X part is empty and matches no entry
    EXPECT_EQ(GetCurHoriResolutionIndex(), -1);

    lists.PrintTypeParamList = {"1,2,3", "4,5", "7"};
    int res = -1, pass = -1, third = -1;
    EXPECT_TRUE(GetPrintTypeParam(0, res, pass, third));
    EXPECT_EQ((std::array{res, pass, third}), (std::array{1, 2, 3}));
    // "4,5" lacks its third number, so the call fails, but the two numbers it did read are already
    // stored. The third keeps the 3 of the call before.
    EXPECT_FALSE(GetPrintTypeParam(1, res, pass, third));
    EXPECT_EQ((std::array{res, pass, third}), (std::array{4, 5, 3}));
    EXPECT_FALSE(GetPrintTypeParam(3, res, pass, third));
    EXPECT_FALSE(GetPrintTypeParam(-1, res, pass, third));
}

TEST_F(JobValuesTest, TotalPassIndexOfAPrintType) {
    PrintParam& p = Record();
    auto& lists = p.PrintModeLists;
    lists.ResolutionList = {"720*600"};
    lists.PassList = {"4"};
    lists.PrintTypeParamList = {"0,0,0", "0,3,0", "2,0,0"};
    p.MachineSettings.PrinterResolution = 300;
    lists.ToTalPassList = {"4", "8"};
    // The Y resolution 600 over the printer's 300 gives 2, times 4 passes makes 8, which is entry
    // 1 of the list.
    EXPECT_EQ(FindTotalPassIndex(0), 1);
    // The product 8 is no longer listed, and the answer falls back to 0.
    lists.ToTalPassList = {"4"};
    EXPECT_EQ(FindTotalPassIndex(0), 0);
    // Brings 8 back, so the zeros that follow come from the bad indices and not from a missing
    // total.
    lists.ToTalPassList = {"4", "8"};
    EXPECT_EQ(FindTotalPassIndex(1), 0); // pass index outside PassList
    EXPECT_EQ(FindTotalPassIndex(2), 0); // resolution index outside ResolutionList
    EXPECT_EQ(FindTotalPassIndex(9), 0);
    // The printer resolution is the divisor, so zero has to be caught first.
    p.MachineSettings.PrinterResolution = 0;
    EXPECT_EQ(FindTotalPassIndex(0), 0);
}

TEST_F(JobValuesTest, TaskGaps) {
    PrintParam& p = Record();
    std::array<int32_t, 5> gaps{}, bytes{};
    // The -1 marks the slots that a call leaves alone: slot 4 keeps it, because four tasks fill
    // only slots 0 to 3.
    gaps.fill(-1);
    bytes.fill(-1);
    p.MachineSettings.TaskGapHoriList = {10, 20};
    // Task 0 has no gap, and task 3, past the end of the list, takes the last entry, 20. Bytes are
    // gap / 25.4 * resolution / 8 rounded down: 10 / 25.4 * 720 / 8 = 35.4 gives 35.
    GetTaskGapOffsets(gaps, bytes, 4, 1, 720);
    EXPECT_EQ(gaps, (std::array<int32_t, 5>{0, 10, 20, 20, -1}));
    EXPECT_EQ(bytes, (std::array<int32_t, 5>{0, 35, 70, 70, -1}));

    // The factor 2 doubles the gaps while half the resolution keeps the bytes the same. Slot 3
    // still holds the 20 and 70 of the previous call, since only three tasks are filled.
    GetTaskGapOffsets(gaps, bytes, 3, 2, 360);
    EXPECT_EQ(gaps, (std::array<int32_t, 5>{0, 20, 40, 20, -1}));
    EXPECT_EQ(bytes, (std::array<int32_t, 5>{0, 35, 70, 70, -1}));

    p.MachineSettings.TaskGapHoriList.clear();
    GetTaskGapOffsets(gaps, bytes, 9, 1, 720); // more tasks than room: only the room is filled
    EXPECT_EQ(gaps, (std::array<int32_t, 5>{}));
    EXPECT_EQ(bytes, (std::array<int32_t, 5>{}));

    p.MachineSettings.TaskGapHoriList = {2000000000};
    // 2000000000 * 2 = 4000000000 is above the int32_t limit of 2147483647.
    GetTaskGapOffsets(gaps, bytes, 2, 2, 720); // a gap no int holds: no gap
    EXPECT_EQ(gaps[1], 0);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(JobValuesTest, UvLampTravelCheck) {
    PrintParam& p = Record();
    auto& m = p.MachineSettings;
    m.HeadArrangement.HeadHoriPosList = {10, 150, 40};
    m.MaxAccDist = 100;
    // travel 150 + 200 + 50 = 400; each side needs 2 x 100 + 50 + its margin + 10
    m.UVlampWidth = 100;
    m.UVPlateWidth = 50;
    m.UVLampExtendDis = 10;
    struct Case {
        int warning, lampCtrl, oldPara;
        double marginLeft, marginRight;
        int leftRearClose, rightFrontClose;
        bool covered;
    } cases[] = {
        {1, 1, 1, 140, 140, 0, 0, true},
        {1, 1, 1, 141, 0, 0, 0, false},
        {1, 1, 1, 0, 141, 0, 0, false},
        {0, 1, 1, 500, 500, 0, 0, true},
        {1, 0, 1, 500, 500, 0, 0, true},
        {1, 1, 0, 140, 130, 11, 0, false}, // the right side also waits for the left rear lamp to close
        {1, 1, 0, 130, 140, 0, 11, false},
        {1, 1, 0, 130, 130, 10, 10, true},
        {1, 1, 1, 130, 130, 11, 11, true}, // the old lamp parameters leave the delays out
    };
    // A margin of 140 needs 250 + 140 + 10 = 400, exactly the travel, and 141 needs one more. A
    // delay adds to the margin: 130 with a delay of 11 makes 250 + 130 + 10 + 11 = 401, while a
    // delay of 10 still fits. With the warning or the lamp control off, the range counts as
    // covered whatever the margins are.
    for (const auto& c : cases) {
        m.UVIfShowWarning = c.warning;
        m.UVLampCtrl = c.lampCtrl;
        m.IfUseOldLightPara = c.oldPara;
        m.UVMarginLeft = c.marginLeft;
        m.UVMarginRight = c.marginRight;
        m.LeftRearCloseDelay = c.leftRearClose;
        m.RightFrontCloseDelay = c.rightFrontClose;
        EXPECT_EQ(IsUvLampRangeCovered(), c.covered) << c.marginLeft << "/" << c.marginRight;
    }
}

// Heads of `rows` x `groups`, head h at row h / groups, group h % groups, none merged.
void HeadGrid(HeadArrangementRecord& h, int rows, int groups) {
    h.ColorNo = rows;
    h.GroupNo = groups;
    // The feather table calls this for one shape after another on the same record, so the old
    // coordinates must go before new ones are added.
    h.HeadArrayOrder.clear();
    for (int r = 0; r < rows; ++r)
        for (int g = 0; g < groups; ++g)
            h.HeadArrayOrder.push_back(std::to_string(r) + "," + std::to_string(g));
    // Two entries per head, the second being the one the tests set to merge a head. This also
    // wipes the merges of an earlier case, so merges have to be set after the call.
    h.MergeBit.assign(2 * static_cast<size_t>(rows) * static_cast<size_t>(groups), -1);
    h.IsPrinted.assign(static_cast<size_t>(rows) * static_cast<size_t>(groups), 1);
}

TEST_F(JobValuesTest, FeatherSetupOfAJob) {
    PrintParam& p = Record();
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    struct Case {
        const char* what;
        int holes, rows, groups;
        int white, style, cwc, vx, oil, boost;
        bool layered;
        int passes;
        IntList expected;
    } cases[] = {
        {"plain", 1024, 4, 1, 0, 0, 0, 0, 0, 0, false, 4, {0, 40, 80, 120}},
        {"boost 4", 1024, 4, 1, 0, 0, 0, 0, 0, 4, false, 4, {0, 60, 120, 180}},
        {"boost 2", 1024, 4, 1, 0, 0, 0, 0, 0, 2, false, 4, {0, 48, 96, 144}},
        {"boost 3", 1024, 4, 1, 0, 0, 0, 0, 0, 3, false, 4, {0, 52, 104, 156}},
        {"boost 9 as low", 1024, 4, 1, 0, 0, 0, 0, 0, 9, false, 4, {0, 44, 88, 132}},
        {"pass count not feathered", 1024, 4, 1, 0, 0, 0, 0, 0, 0, false, 7, {0, 35, 77, 119}},
        {"pass count 0 counts as 1", 1024, 4, 1, 0, 0, 0, 0, 0, 0, false, 0, {0, 40, 80, 120}},
        // 1023 rows in two layers: 511 each, remainder 3 per four passes
        {"white style 2", 1023, 4, 1, 1, 2, 0, 0, 0, 0, true, 4, {0, 19, 39, 59}},
        {"white style 2, not layered", 1023, 4, 1, 1, 2, 0, 0, 0, 0, false, 4, {0, 39, 79, 119}},
        // two thirds of 1024 rows (682) over 1.5
        {"VX head rows", 1024, 4, 1, 0, 0, 0, 1, 0, 0, true, 4, {0, 26, 50, 78}},
        // half the rows on every level; boost 1 counts as 3 (0.33): (168 + 512) / 3 = 226 -> 225
        {"colour-white-colour without white", 1024, 4, 1, 0, 0, 1, 0, 0, 1, true, 4, {0, 225, 225, 225}},
        {"colour-white-colour, not layered", 1024, 4, 1, 0, 0, 1, 0, 0, 1, false, 2, {0, 576, 576, 576}},
        // eight groups with two free white rows: four layers of 256 rows
        {"white style 4, two white rows", 128, 8, 8, 1, 4, 0, 0, 0, 0, true, 4, {0, 8, 20, 28}},
        // varnish row with two merged groups of four: the white layer is split in two
        {"white style 0 with varnish", 256, 5, 4, 1, 0, 0, 0, 1, 0, true, 3, {0, 20, 38, 59}},
        {"white style 0 without varnish", 256, 5, 4, 1, 0, 0, 0, 0, 0, true, 3, {0, 40, 79, 118}},
    };
    // Each line value is first divided by the number of layers. It is then lowered until it leaves
    // the same remainder by the pass count as the rows of one layer, so that rows minus overlap
    // divide evenly. White style 2 has 511 rows, remainder 3 by 4 passes: 40 / 2 = 20 becomes 19,
    // and 511 - 19 = 492 is 4 * 123. With varnish, 512 rows leave 2 by 3 passes, so 80 / 2 = 40
    // becomes 38. Seven passes are the exception: 40 goes down to 35, a plain multiple of 7,
    // though 1024 leaves 2.
    for (const auto& c : cases) {
        HeadGrid(h, c.rows, c.groups);
        h.HeadHoleNo = c.holes;
        // Only the eight-row case has white rows of its own, which the two-white-row layout needs.
        h.WhiteColorNo = c.rows == 8 ? 2 : 0;
        h.IfPrintWhite = c.white;
        h.WhiteHeadPrintStyle = c.style;
        h.PrintHeadRowCWCMode = c.cwc;
        h.PrintHead2RowCW1RowVXMode = c.vx;
        h.IfHasOil = c.oil;
        // Heads 17 and 19 are 4 * 4 + 1 and 4 * 4 + 3. This has to follow HeadGrid, which resets
        // MergeBit.
        if (c.rows == 5) { // on the varnish row, groups 1 and 3 merge into bits of their data word
            h.MergeBit[2 * 17 + 1] = 1;
            h.MergeBit[2 * 19 + 1] = 3;
        }
        // The boost stretches the lines before they are rounded: 40 becomes 48 with 2, 52 with 3,
        // 60 with 4 and 44 with the unknown 9.
        m.FeatherBoostMode = c.boost;
        m.FeatherSetting.FeatherLinesList = {0, 40, 80, 120};
        FeatherSetting out;
        EXPECT_EQ(BuildFeatherSetting(out, c.passes, c.layered), 0) << c.what;
        EXPECT_EQ(out.FeatherLinesList, c.expected) << c.what;
        // The count follows the four lines and not the passes; it is also 4 for 7, 2 and 0 passes.
        EXPECT_EQ(out.LineCount, 4) << c.what;
    }
}

TEST_F(JobValuesTest, FeatherSetupTakesTheRecordsModeAndWaveAndLevelZeroIsZero) {
    PrintParam& p = Record();
    auto& f = p.MachineSettings.FeatherSetting;
    // The 9 at level zero must come out as 0 in the result and remain 9 in the record.
    f.FeatherLinesList = {9, 40, 80, 120};
    f.FeatherWaveLength = 33;
    struct Case {
        int mode, expected;
    } cases[] = {{5, 0}, {-1, 0}, {3, 3}, {2, 2}};
    // Modes 5 and -1 are out of range and become 0. The call returns the same mode that it stores
    // in the result.
    for (const auto& c : cases) {
        f.FeatherMode = c.mode;
        FeatherSetting out;
        EXPECT_EQ(BuildFeatherSetting(out, 1, false), c.expected);
        EXPECT_EQ(out.FeatherMode, c.expected);
        EXPECT_EQ(out.FeatherWaveLength, 33);
        EXPECT_EQ(out.FeatherLinesList, (IntList{0, 40, 80, 120}));
        ReleaseFeatherSetting(out);
        EXPECT_TRUE(out.FeatherLinesList.empty());
    }
    EXPECT_EQ(f.FeatherLinesList, (IntList{9, 40, 80, 120})); // the record is not touched
}

TEST_F(JobValuesTest, TwoWhiteRowLayoutNeedsItsWhiteHeadsFree) {
    PrintParam& p = Record();
    auto& h = p.MachineSettings.HeadArrangement;
    HeadGrid(h, 8, 8);
    h.HeadHoleNo = 128;
    h.WhiteColorNo = 2;
    h.IfPrintWhite = 1;
    h.WhiteHeadPrintStyle = 4;
    p.MachineSettings.FeatherSetting.FeatherLinesList = {0, 40, 80, 120};
    FeatherSetting out;
    BuildFeatherSetting(out, 4, true);
    // 128 holes * 8 groups = 1024 rows in four layers of 256: 40 / 4 = 10 is lowered to 8, a
    // multiple of 4 like 256.
    EXPECT_EQ(out.FeatherLinesList, (IntList{0, 8, 20, 28}));

    // Index 7 * 8 + 4 = 60 is a white head. 341 rows leave 1 by 4 passes, so 80 / 3 = 26.7 becomes
    // 25.
    h.MergeBit[2 * (7 * 8 + 4) + 1] = 0; // head (7, 4) merged: three layers of 341 rows
    BuildFeatherSetting(out, 4, true);
    EXPECT_EQ(out.FeatherLinesList, (IntList{0, 13, 25, 37}));

    // Frees the head again, so that the uneven offset of head 1 alone rules the layout out.
    h.MergeBit[2 * (7 * 8 + 4) + 1] = -1;
    p.MachineSettings.Calibration.VerOffset = {0, 2};
    BuildFeatherSetting(out, 4, true);
    EXPECT_EQ(out.FeatherLinesList, (IntList{0, 13, 25, 37}));
}

// The arc tables computed another way: each pass turns the point (b, C) by theta on the cylinder,
// which is a multiplication by e^(i theta) of b + iC.
struct ArcReference {
    std::array<double, 100> y{}, z{};
    // Stays -1 until a pass reaches the target; the excess is set together with it.
    int firstPass = -1;
    double excess = -1;
};

// Works in the units of s, the feed per pass, and r, the radius. Needs s no larger than r, since
// the square root below would otherwise be NaN.
ArcReference ReferenceArc(double s, double r, double k, double arcLength, double startY, int passes) {
    ArcReference out;
    // The angle whose chord is s: 2 * r * sin(theta / 2) = s.
    const double theta = 2 * std::asin(s / (2 * r));
    const double h = r - std::sqrt(r * r - s * s);
    const double v = r * std::sin((arcLength - 2 * startY) / (2 * r));
    std::complex<double> point(k, 0.0); // real part b, imaginary part C
    for (int p = 1; p <= 100; ++p) {
        std::complex<double> turned = point * std::polar(1.0, theta);
        // Both offsets compare the turned point with the point before the turn, so they must be
        // taken before point is overwritten.
        out.y[static_cast<size_t>(p - 1)] = turned.imag() - point.imag();
        out.z[static_cast<size_t>(p - 1)] = turned.real() - h - point.real();
        // The next pass starts lower by h and further on by s.
        point = {turned.real() - h, s + turned.imag()};
        double target = k * std::sin(p * theta) + v * std::cos(p * theta) + (0.5 * passes - 1) * s;
        // Later passes may reach their target as well; only the first one is kept, with the
        // distance by which it overshoots.
        if (out.firstPass < 0 && point.imag() >= target) {
            out.firstPass = p;
            out.excess = point.imag() - target;
        }
    }
    return out;
}

// Lever angle of the arc drive by circle intersection: the lever of 38.25 from the origin meets the
// coupler of 142 from the crank point, on the branch the drive uses. NaN where they cannot meet.
double ReferenceLever(double phi) {
    // 62824 is 250 * 250 + 18 * 18, and the test starts from atan(0.072) = atan(18 / 250), so at
    // the starting angle the crank ends at (250, 18).
    const double crank = std::sqrt(62824.0);
    const double x = crank * std::cos(phi) - 225, y = crank * std::sin(phi) + 122.5;
    const double distance = std::hypot(x, y);
    // By the cosine rule this is the crank point's distance times the cosine of its angle to the
    // lever. At the start it is about 21.8 of 142.7, which puts the lever near -1.3 degrees.
    const double along = (distance * distance + 38.25 * 38.25 - 142.0 * 142.0) / (2 * 38.25);
    // A quotient beyond 1 makes acos return NaN, which the caller takes as out of reach.
    return std::atan2(y, x) - std::acos(along / distance);
}

TEST_F(JobValuesTest, ArcTablesAreSymmetricAndFollowTheGeometry) {
    PrintParam& p = Record();
    auto& m = p.MachineSettings;
    m.HeadArrangement.HeadHoleNo = 1280;
    m.HeadArrangement.GroupNo = 1;
    m.FeatherSetting.FeatherMode = 1;
    m.FeatherSetting.FeatherLinesList = {0, 80, 0, 0};
    m.RealPrinterResolution = 300;
    m.ArcBedToGlassK = 50;
    m.ArcLength = 300;
    m.ArcStartPosY = 20;
    m.ArcAnglePerPulse = 0.01;
    // 1280 rows less the 80 feather lines of mode 1 are 1200 rows, 4 inches at 300 per inch. That
    // is 101.6 mm, or 25.4 mm for each of the 4 passes.
    const double feed = (1280.0 - 80) / 300 * 25.4 / 4;

    for (double radius : {20000.0, 500.0}) { // the small radius takes the drive beyond its reach
        m.ArcRadius = radius;
        ArcOffsetTable y, z;
        ArcPulseTable pulses;
        // Filled with 7 so that the zero checks at the end prove the tables were written over
        // their whole length.
        y.fill(7);
        z.fill(7);
        pulses.fill(7);
        int firstPass = -1;
        double excess = -1;
        ASSERT_TRUE(GetArcPassOffsets(y, z, pulses, 4, firstPass, excess)) << radius;

        ArcReference ref = ReferenceArc(feed, radius, 50, 300, 20, 4);
        EXPECT_EQ(firstPass, ref.firstPass) << radius;
        EXPECT_NEAR(excess, ref.excess, 1e-9) << radius;
        const double theta = 2 * std::asin(feed / (2 * radius));
        const double phi0 = std::atan(0.072);
        int reachable = 0;
        for (size_t i = 0; i < 100; ++i) {
            // Passes count outwards from the middle, forward from slot 100 and mirrored from slot
            // 99 down. The Y offsets are equal on both sides, and the Z offsets change sign.
            EXPECT_EQ(y[100 + i], y[99 - i]);
            EXPECT_EQ(z[100 + i], -z[99 - i]);
            EXPECT_NEAR(y[100 + i], ref.y[i], 1e-9);
            EXPECT_NEAR(z[100 + i], ref.z[i], 1e-9);

            // Pulses lie the other way round from the offsets: the positive side runs down from
            // slot 99, the negative one up from 100.
            for (int side : {1, -1}) {
                const double n = static_cast<double>(i) + 1;
                // A pass costs the change of lever angle between its start and its end, so NaN at
                // either end makes the whole pass unreachable.
                double degrees = std::fabs(ReferenceLever(phi0 + side * n * theta) -
                                           ReferenceLever(phi0 + side * (n - 1) * theta)) *
                                 180 / 3.1415927410125732;
                const int32_t got = pulses[side > 0 ? 99 - i : 100 + i];
                if (std::isnan(degrees)) {
                    EXPECT_EQ(got, 0);
                } else {
                    ++reachable;
                    // The table holds whole pulses, so up to half a pulse of rounding is allowed.
                    EXPECT_NEAR(got, degrees * 18.9 / 0.01, 0.5 + 1e-6) << radius << " pass " << n * side;
                }
            }
        }
        // Guards against a reference that is NaN throughout, with which zero pulses everywhere
        // would pass.
        EXPECT_GT(reachable, 0);
        EXPECT_GT(pulses[99], 0);
        for (size_t i = 200; i < kArcTableSize; ++i)
            EXPECT_TRUE(y[i] == 0 && z[i] == 0 && pulses[i] == 0);
    }
}

TEST_F(JobValuesTest, ArcSettingsThatGiveNoArc) {
    PrintParam& p = Record();
    auto& m = p.MachineSettings;
    struct Case {
        const char* what;
        int passes;
        double realResolution, radius, anglePerPulse;
        bool offsets; // the offsets are still computed
    } cases[] = {
        {"pass count 0", 0, 300, 1000, 0.01, false},
        {"RealPrinterResolution 0", 4, 0, 1000, 0.01, false},
        {"ArcRadius 0", 4, 300, 0, 0.01, false},
        {"feed over twice the radius", 4, 300, 10, 0.01, false},
        {"feed over the radius", 4, 300, 20, 0.01, false},
        {"ArcAnglePerPulse 0", 4, 300, 1000, 0, true},
    };
    m.HeadArrangement.HeadHoleNo = 1280;
    m.HeadArrangement.GroupNo = 1;
    m.ArcBedToGlassK = 50;
    // Before any feather lines come off, the feed is 1280 / 300 * 25.4 / 4, about 27.1. That is
    // more than twice the radius 10, where no chord fits, and lies between the radius 20 and its
    // double, where the angle exists but the square root of the drop does not.
    for (const auto& c : cases) {
        m.RealPrinterResolution = c.realResolution;
        m.ArcRadius = c.radius;
        m.ArcAnglePerPulse = c.anglePerPulse;
        ArcOffsetTable y, z;
        ArcPulseTable pulses;
        y.fill(7);
        pulses.fill(7);
        // Values that no result would give here, to show that a refused arc leaves both outputs
        // untouched.
        int firstPass = -3;
        double excess = -3;
        EXPECT_FALSE(GetArcPassOffsets(y, z, pulses, c.passes, firstPass, excess)) << c.what;
        // The pulses are zeroed on failure too, even where the offsets were computed and only the
        // angle per pulse is missing.
        EXPECT_EQ(pulses, ArcPulseTable{}) << c.what;
        // Slot 100 is the first forward pass: 0 instead of the 7 filled in when there is no arc.
        EXPECT_EQ(y[100] != 0, c.offsets) << c.what;
        if (!c.offsets) {
            EXPECT_EQ(firstPass, -3) << c.what;
            EXPECT_EQ(excess, -3) << c.what;
        }
    }
}

TEST_F(JobValuesTest, SwappingStepRowsTwiceRestoresTheTables) {
    PrintParam& p = Record();
    // The number of total passes is the width of a step row, here 3, so twelve entries make rows 0
    // to 3.
    p.PrintModeLists.ToTalPassList = {"2", "4", "8"};
    auto tables = StepTables(p.MachineSettings.Calibration);
    for (size_t t = 0; t < tables.size(); ++t) {
        tables[t]->clear();
        // The table number times 100 makes every value unique, so an exchange between different
        // tables would show.
        for (int i = 0; i < 12; ++i) // four rows of three
            tables[t]->push_back(static_cast<int32_t>(t * 100) + i);
    }
    // Eight entries end inside row 2. With row 3 missing, the table has to stay whole and not lose
    // half of the exchange.
    tables[5]->resize(8); // this table has no row 3
    std::vector<IntList> before;
    before.reserve(tables.size());
    for (auto* t : tables)
        before.push_back(*t);

    SwapStepRows(0, 3);
    IntList swapped = {9, 10, 11, 3, 4, 5, 6, 7, 8, 0, 1, 2};
    EXPECT_EQ(*tables[0], swapped);
    // Table 15 starts with the first value of its old row 3: 1500 + 9.
    EXPECT_EQ(tables[15]->at(0), 1509);
    EXPECT_EQ(*tables[5], before[5]);
    SwapStepRows(0, 3);
    for (size_t t = 0; t < tables.size(); ++t)
        EXPECT_EQ(*tables[t], before[t]) << t;

    // None of these may move anything: a row swapped with itself, a negative row, and rows of
    // width 0 once the pass list is empty.
    SwapStepRows(1, 1);
    SwapStepRows(-1, 0);
    p.PrintModeLists.ToTalPassList.clear();
    SwapStepRows(0, 1);
    for (size_t t = 0; t < tables.size(); ++t)
        EXPECT_EQ(*tables[t], before[t]) << t;
}

TEST(InkColours, NamesCompareExactly) {
    struct Case {
        const char* ink;
        uint32_t colour;
    } cases[] = {
        {"K", 0x151822},  {"C", 0xE9A000},  {"M", 0x7F00E4}, {"Y", 0x00F1FF},  {"LC", 0xF4CE7E},
        {"LM", 0xC29EF1}, {"W", 0xE0E0E6},  {"V", 0xD4D4D4}, {"B", 0xFF0000},  {"G", 0x808080},
        {"R", 0x0000CC},  {"O", 0x0099FF},  {"F", 0xF0D4D4}, {"Gr", 0x00FF00}, {"Br", 0x2D52A0},
        {"k", 0xFFFFFF},  {"GR", 0xFFFFFF}, {"", 0xFFFFFF},  {"W1", 0xFFFFFF}, {"K ", 0xFFFFFF},
    };
    // A name outside the table gives white, 0xFFFFFF. Unlike the channel labels, case counts here:
    // "Gr" has its own colour and "GR" has none. Numbered whites such as "W1" and names with a
    // trailing blank are not matched either.
    for (const auto& c : cases)
        EXPECT_EQ(GetInkDisplayColor(c.ink), c.colour) << c.ink;
}

} // namespace
