/*
 * Tests how typed calibration values turn into the integer tables of a printer record and back:
 * step values with a fine part in millimetres, the layering and feather selections, and the
 * vertical offsets of the head rows. The tests build a record in memory with CalibratedPrinter,
 * change the settings that steer a conversion, call it and compare the record with literal
 * numbers. The step tests rest on the two pulse lengths set there, 0.01 mm for the flat feed and
 * 0.02 mm for the roller. The vertical tests first pin which value drives which head row, then
 * check that loading and storing follow those links.
 */
#include "calibration/calvalues.h"

#include "params/printparam.h"
#include "tests/calibration/horigrid_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace cal = calibration;
using testsupport::Arrangement;

// The two pulse lengths differ, so a conversion that took the other feed's length would be off by
// a factor of two. The caller owns the record, and the references the tests take into it hold as
// long as the returned pointer lives.
std::unique_ptr<PrintParam> CalibratedPrinter(const Arrangement& a = {}) {
    auto p = std::make_unique<PrintParam>();
    testsupport::ApplyArrangement(*p, a);
    auto& m = p->MachineSettings;
    m.MmPerPulseY = 0.01;
    m.MmPerPulseS = 0.02;
    // Six zero entries per table make index 6 the first one past the end, and a zero left in place
    // shows that a store did not touch the entry.
    for (IntList* table : StepTables(m.Calibration))
        table->assign(6, 0);
    return p;
}

// Both settings go to 1 together. After this call the tests expect the roller tables to be used,
// with MmPerPulseS as the pulse length.
void UseRoller(PrintParam& p) {
    p.MachineSettings.RollerFlatIfInstall = 1;
    p.MachineSettings.RollerFlatMode = 1;
}

TEST(StepValuesTest, FineValuesConvertByThePulseLengthOfTheFeedInForce) {
    struct Case {
        bool roller;
        std::string typed;
        int stored;
    };
    // A stored fine value counts twentieths of a pulse. Flat feed: 0.0125 / 0.01 x 20 = 25, while
    // -24.5 and 24.48 are rounded to -25 and 24. Roller: 0.0319 / 0.02 x 20 = 31.9 is cut to 31,
    // and its negative to -31, so towards zero. The last case has blanks around the number, which
    // are accepted.
    const Case cases[] = {{false, "0.0125", 25},  {false, "-0.01225", -25}, {false, "0.01224", 24},
                          {true, "0.031", 31},    {true, "0.0319", 31},     {true, "-0.0319", -31},
                          {false, " 0.0100 ", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto p = CalibratedPrinter();
        if (c.roller)
            UseRoller(*p);
        ASSERT_EQ(cal::StoreStep(*p, 1, 0, 7, c.typed, 0), cal::StepStore::Stored);
        const auto& k = p->MachineSettings.Calibration;
        EXPECT_EQ((c.roller ? k.StepPassMicroRoller : k.StepPassMicro)[1], c.stored);
        EXPECT_EQ((c.roller ? k.StepPassRoller : k.StepPass)[1], 7);
        EXPECT_EQ((c.roller ? k.StepPassMicro : k.StepPassMicroRoller)[1], 0) << "the other feed's table";
    }
    auto p = CalibratedPrinter();
    UseRoller(*p);
    // The way back on the roller: 31 x 0.02 / 20 = 0.031, shown with four decimals.
    p->MachineSettings.Calibration.StepPassMicroRoller[1] = 31;
    EXPECT_EQ(cal::LoadStep(*p, 1, 0).fineText, "0.0310");
}

TEST(StepValuesTest, ShownFineValuesStayWithinTheirRangeAndNeedAPulseLength) {
    // 25 x 0.01 / 20 = 0.0125. A million units would be 500 mm, so the text stops at 120 on either
    // side. A zero, negative, infinite or NaN pulse length gives a plain zero; 0 x infinity, for
    // one, would otherwise put a NaN into the text.
    EXPECT_EQ(cal::FineText(25, 0.01), "0.0125");
    EXPECT_EQ(cal::FineText(1000000, 0.01), "120.0000");
    EXPECT_EQ(cal::FineText(-1000000, 0.01), "-120.0000");
    EXPECT_EQ(cal::FineText(25, 0), "0.0000");
    EXPECT_EQ(cal::FineText(25, -0.01), "0.0000");
    EXPECT_EQ(cal::FineText(0, std::numeric_limits<double>::infinity()), "0.0000");
    EXPECT_EQ(cal::FineText(3, std::numeric_limits<double>::quiet_NaN()), "0.0000");
    // Dividing by an infinite length would give 0, which looks like a valid fine value, so the
    // result has to be empty instead.
    EXPECT_FALSE(cal::FineFromMm(0.01, std::numeric_limits<double>::infinity(), false));
    // 1.2x shows that the text must be a number to its end, and 1e400 is well formed but beyond
    // the range of a double.
    for (const char* bad : {"", "abc", "1.2x", "--1", "nan", "1e400"})
        EXPECT_FALSE(cal::ParseMm(bad)) << bad;

    // no pulse length: the step value is stored, the fine value is refused
    auto p = CalibratedPrinter();
    p->MachineSettings.MmPerPulseY = 0;
    // A mark other than zero, so that a refused fine value can be told from one stored as 0.
    p->MachineSettings.Calibration.StepPassMicro[0] = 9;
    EXPECT_EQ(cal::StoreStep(*p, 0, 0, 5, "0.0125", 0), cal::StepStore::NoPulseLength);
    EXPECT_EQ(p->MachineSettings.Calibration.StepPass[0], 5);
    EXPECT_EQ(p->MachineSettings.Calibration.StepPassMicro[0], 9);
    EXPECT_EQ(cal::LoadStep(*p, 0, 0).fineText, "0.0000");
    // a text that is no number changes nothing at all
    EXPECT_EQ(cal::StoreStep(*p, 0, 2, 6, "x", 40), cal::StepStore::BadFineText);
    // The call above got BadFineText while there was no pulse length either, so the text is judged
    // first. With the length back, 1e9 mm would be 2e12 units, more than a 32-bit int holds, and
    // is refused in the same way.
    p->MachineSettings.MmPerPulseY = 0.01;
    EXPECT_EQ(cal::StoreStep(*p, 0, 2, 6, "1e9", 40), cal::StepStore::BadFineText);
    // 5 is still the value of the first store. The refused calls asked for mode 2 and reference
    // 40, and neither was recorded.
    EXPECT_EQ(p->MachineSettings.Calibration.StepPass[0], 5);
    EXPECT_EQ(p->MachineSettings.Calibration.WhiteStepCheckType, 0);
    EXPECT_EQ(p->MachineSettings.AjustForMmPerPulseY, 0);
}

TEST(StepValuesTest, TheLayerModePicksTheTableFamilyAndIsStored) {
    // With either flag off, the selection of 2 is ignored and the mode is 0. With both on it
    // becomes 3, one higher.
    EXPECT_EQ(cal::StepLayerMode(true, false, 2), 0);
    EXPECT_EQ(cal::StepLayerMode(false, true, 2), 0);
    EXPECT_EQ(cal::StepLayerMode(true, true, 2), 3);
    // 1 + 2 x 3 = 7. The first two arguments cannot be swapped: 2 + 1 x 3 would give entry 5.
    EXPECT_EQ(cal::StepTableIndex(1, 2, 3), 7);
    // Pointers to members let the same loop body check a different pair of tables for each mode.
    struct Case {
        int mode;
        IntList CalibrationRecord::*value;
        IntList CalibrationRecord::*fine;
    };
    // Modes 0 and 1 share a pair of tables, so the stored mode is what tells them apart
    // afterwards.
    const Case cases[] = {{0, &CalibrationRecord::StepPass, &CalibrationRecord::StepPassMicro},
                          {1, &CalibrationRecord::StepPass, &CalibrationRecord::StepPassMicro},
                          {2, &CalibrationRecord::StepPass_CW, &CalibrationRecord::StepPassMicro_CW},
                          {3, &CalibrationRecord::StepPass_CWC, &CalibrationRecord::StepPassMicro_CWC},
                          {4, &CalibrationRecord::StepPass_CWKWC, &CalibrationRecord::StepPassMicro_CWKWC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new record per mode, so that tables, mode and reference left by an earlier case cannot
        // satisfy the checks.
        auto p = CalibratedPrinter();
        // 0.0050 / 0.01 x 20 = 10 for the fine table; -3 goes into the step table as it is.
        ASSERT_EQ(cal::StoreStep(*p, 4, c.mode, -3, "0.0050", 12), cal::StepStore::Stored);
        auto& k = p->MachineSettings.Calibration;
        EXPECT_EQ((k.*c.value)[4], -3);
        EXPECT_EQ((k.*c.fine)[4], 10);
        EXPECT_EQ(k.WhiteStepCheckType, c.mode);
        EXPECT_EQ(p->MachineSettings.AjustForMmPerPulseY, 12);
        const cal::StepView shown = cal::LoadStep(*p, 4, c.mode);
        EXPECT_TRUE(shown.loaded);
        EXPECT_EQ(shown.value, -3);
    }
    // modes past 4 and entries past short tables change nothing and show nothing
    auto p = CalibratedPrinter();
    // The fine text is valid in both calls, so NoEntry comes from the position alone: mode 5 has
    // no tables, and entry 6 is one past the six in each.
    EXPECT_EQ(cal::StoreStep(*p, 0, 5, 9, "0.0100", 0), cal::StepStore::NoEntry);
    EXPECT_EQ(cal::StoreStep(*p, 6, 0, 9, "0.0100", 0), cal::StepStore::NoEntry);
    for (IntList* table : StepTables(p->MachineSettings.Calibration))
        EXPECT_EQ(*table, IntList(6, 0));
    EXPECT_FALSE(cal::LoadStep(*p, 0, 5).loaded);
    EXPECT_FALSE(cal::LoadStep(*p, 6, 0).loaded);
}

TEST(StepValuesTest, TheReferenceIsStoredInFlatModeOnlyAfterTheFineValueUsedTheOldOne) {
    auto p = CalibratedPrinter();
    // 2000/4000 halves the pulse; the fine value still counts pulses of 0.01 mm
    ASSERT_EQ(cal::StoreStep(*p, 0, 0, 0, "0.0100", 2000), cal::StepStore::Stored);
    // Had the reference of 2000 been in force already, the pulse would be 0.005 mm and the same
    // text would give 40. The 20 shows that the conversion runs before the reference is written.
    EXPECT_EQ(p->MachineSettings.Calibration.StepPassMicro[0], 20);
    EXPECT_EQ(p->MachineSettings.AjustForMmPerPulseY, 2000);
    UseRoller(*p);
    // On the roller the store still succeeds, but the -50 passed in is dropped and the flat feed's
    // 2000 stays.
    ASSERT_EQ(cal::StoreStep(*p, 0, 0, 0, "0.0100", -50), cal::StepStore::Stored);
    EXPECT_EQ(p->MachineSettings.AjustForMmPerPulseY, 2000);
}

TEST(StepValuesTest, LayeringAndFeatherSelectionsFollowTheSettings) {
    auto p = CalibratedPrinter({.colours = 5, .whites = 1, .groups = 1});
    auto& h = p->MachineSettings.HeadArrangement;
    // A white row alone does not offer layering; IfPrintWhite has to be on as well.
    EXPECT_FALSE(cal::OffersLayering(*p));
    h.IfPrintWhite = 1;
    EXPECT_TRUE(cal::OffersLayering(*p));
    // Several styles share an entry, so a style cannot be recovered from it: 2 and 3 give 1, while
    // 4, 6 and 7 give 2. Styles 8 and -1 fall back to entry 0.
    const std::pair<int, int> styles[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2},
                                          {5, 3}, {6, 2}, {7, 2}, {8, 0}, {-1, 0}};
    for (auto [style, entry] : styles) {
        h.WhiteHeadPrintStyle = style;
        EXPECT_EQ(cal::LayeringEntry(*p), entry) << style;
    }
    auto& f = p->MachineSettings.FeatherSetting;
    // The mode picks a line count from the first list, and that count is looked up in the second.
    // Mode 2 means 16 lines, which is entry 1 there. Mode 1 means 8 lines, which the second list
    // lacks, so it gives 0, as do modes 4 and -2 outside the first list.
    f.FeatherLinesList = {0, 8, 16, 32};
    p->MachineSettings.Calibration.StepPass_FeatherLinesList = {0, 16, 32};
    const std::pair<int, int> modes[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {-2, 0}};
    for (auto [mode, entry] : modes) {
        f.FeatherMode = mode;
        EXPECT_EQ(cal::FeatherLinesEntry(*p), entry) << mode;
    }
}

// The vertical rows: for each arrangement, which V drives which head row ("row:V", rows in order).
std::string Links(const PrintParam& p) {
    // Keeps the links in the order they are returned, so a comparison covers the order too. No
    // links give an empty string.
    std::string out;
    for (const auto& link : cal::VerticalLinks(p))
        out += (out.empty() ? "" : " ") + std::to_string(link.row) + ":" + std::to_string(link.value);
    return out;
}

TEST(VerticalValuesTest, EveryArrangementDrivesItsRows) {
    const std::string base = "0:0 1:1 2:2 3:3";
    struct Case {
        Arrangement a;
        std::string links;
    };
    // Past the base rows, value and row numbers can part: 4:6 has V6 drive row 4, 8:7 leaves row 7
    // without a value, and 6:6 7:6 8:6 9:6 has V6 drive four white rows at once. Neighbouring
    // cases that differ in verPos or maxVerOffset alone show which links that setting removes or
    // redirects.
    const Case cases[] = {
        {{.colours = 8, .whites = 0, .groups = 3}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 6, .whites = 2, .groups = 3, .cw1RowVx = 1}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 4, .groups = 4}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 4, .groups = 4, .maxVerOffset = 3}, base},
        {{.colours = 4, .groups = 1}, base},
        {{.colours = 6, .whites = 2, .groups = 1}, base + " 4:4 5:5"},
        {{.colours = 7, .whites = 1, .groups = 1}, base + " 4:4 5:5 6:6"},
        {{.colours = 7, .whites = 1, .groups = 1, .verPos = 1}, base + " 4:4 5:5"},
        {{.colours = 8, .whites = 2, .groups = 1}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 2, .groups = 1, .verPos = 1}, base + " 4:4 5:5"},
        {{.colours = 5, .whites = 1, .groups = 2}, base + " 4:6"},
        {{.colours = 5, .whites = 1, .groups = 2, .verPos = 1}, base},
        {{.colours = 6, .groups = 2}, base + " 4:4 5:5"},
        {{.colours = 7, .whites = 1, .groups = 2}, base + " 4:4 5:5 6:6"},
        {{.colours = 8, .whites = 2, .groups = 2, .verPos = 1}, base + " 4:4 5:5"},
        {{.colours = 10, .whites = 4, .groups = 2}, base + " 4:4 5:5 6:6"},
        {{.colours = 8, .whites = 4, .groups = 2}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 4, .groups = 2, .verPos = 1}, base},
        {{.colours = 6, .groups = 4}, base + " 4:4 5:5"},
        {{.colours = 7, .whites = 1, .groups = 4}, base + " 4:4 5:5 6:6"},
        {{.colours = 8, .whites = 2, .groups = 4}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 10, .whites = 4, .groups = 4}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 10, .whites = 4, .groups = 4, .verPos = 1}, base + " 4:4 5:5 6:6 7:6 8:6 9:6"},
        {{.colours = 5, .whites = 1, .groups = 6}, base + " 4:6"},
        {{.colours = 6, .groups = 6}, base + " 4:4 5:5"},
        {{.colours = 7, .groups = 6}, base},
        {{.colours = 6, .groups = 8}, base + " 4:4 5:5"},
        {{.colours = 8, .whites = 2, .groups = 12}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 10, .whites = 2, .groups = 8}, base + " 4:4 5:5 6:6 8:7"},
        {{.colours = 7, .whites = 1, .groups = 12}, base},
        {{.colours = 4, .groups = 3}, ""},
        {{.colours = 6, .groups = 5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.colours << " colours, " << c.a.whites << " white, "
                                        << c.a.groups << " groups, verPos " << c.a.verPos);
        EXPECT_EQ(Links(*CalibratedPrinter(c.a)), c.links);
    }
}

TEST(VerticalValuesTest, LoadAndStoreDriveTheSameHeadsAndKeepTheOthers) {
    // 2 groups of 5, level white: V6 shows and sets row 4 of both groups
    auto p = CalibratedPrinter({.colours = 5, .whites = 1, .groups = 2});
    auto& verErr = p->MachineSettings.Calibration.VerErr;
    // Offsets lie row by row, one per group, so an entry is row x groups + group. The two groups
    // differ by one here, which shows which of them is read.
    verErr = {0, 1, 10, 11, 20, 21, 30, 31, 40, 41};
    std::vector<int> work(128, 0);
    const auto shown = cal::LoadVerticalValues(*p, work, {});
    // The first group's offsets are shown. V6 holds the 40 of row 4, while V4, V5 and V7 drive no
    // row in this arrangement and stay 0.
    EXPECT_EQ(shown, (std::array<int, 8>{0, 10, 20, 30, 0, 0, 40, 0}));
    auto edited = shown;
    edited[6] = -7;
    edited[1] = 3;
    cal::StoreVerticalValues(*p, work, edited);
    // A store writes each driven row to both groups, so rows that were not edited lose their
    // second offset as well: 21 becomes 20.
    EXPECT_EQ(verErr, (IntList{0, 0, 3, 3, 20, 20, 30, 30, -7, -7}));

    // heads no value drives keep their offsets through a load and a store
    auto q = CalibratedPrinter({.colours = 7, .groups = 6});
    auto& qErr = q->MachineSettings.Calibration.VerErr;
    qErr.assign(42, 0);
    qErr[4 * 6 + 2] = 15; // row 4, group 2
    std::vector<int> qWork(128, 0);
    // The inner load has finished before the store begins, and both use qWork. V0 to V3 drive rows
    // 0 to 3 here, so the 15 in row 4 passes through no shown value and must still survive.
    cal::StoreVerticalValues(*q, qWork, cal::LoadVerticalValues(*q, qWork, {}));
    EXPECT_EQ(qErr.size(), 42u);
    EXPECT_EQ(qErr[4 * 6 + 2], 15);

    // one group of seven: V4 and V5 go to rows 4 and 5; a short VerErr is brought to the heads
    auto r = CalibratedPrinter({.colours = 7, .whites = 1, .groups = 1, .verPos = 1});
    std::vector<int> rWork(128, 0);
    // Each value equals its index, which shows where it lands. V6 and V7 drive nothing here, so
    // row 6 ends as 0.
    cal::StoreVerticalValues(*r, rWork, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(r->MachineSettings.Calibration.VerErr, (IntList{0, 1, 2, 3, 4, 5, 0}));

    // 8 groups of 10: V7 shows row 8 and is stored back there, row 7 keeps its offset
    auto s = CalibratedPrinter({.colours = 10, .whites = 2, .groups = 8});
    auto& sErr = s->MachineSettings.Calibration.VerErr;
    sErr.assign(80, 0);
    // Entry 64 is row 8, group 0, the one V7 shows. Entry 56 below is row 7, group 0, which has no
    // value.
    sErr[8 * 8] = 9;
    sErr[7 * 8] = 4;
    std::vector<int> sWork(128, 0);
    auto sShown = cal::LoadVerticalValues(*s, sWork, {});
    EXPECT_EQ(sShown[7], 9);
    sShown[7] = 2;
    cal::StoreVerticalValues(*s, sWork, sShown);
    // Entry 69 is group 5 of row 8: the edit of V7 reaches groups past the one that was shown.
    EXPECT_EQ(sErr[8 * 8 + 5], 2);
    EXPECT_EQ(sErr[7 * 8], 4);
}

} // namespace
