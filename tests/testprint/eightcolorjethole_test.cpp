// The eight-colour nozzle check: the figure's columns at one and two bits a dot, the placement of heads
// by level (with the header's own column or not, and the colour-white-colour rows), the header's lines
// and texts, the crosshairs shared with the reference head, the width and the feed.

#include "tests/testprint/eightcolor_fixture.h"

#include "testprint/eightcolorjethole.h"
#include "tests/testprint/headsprinted.h"
#include "tests/testprint/station_fixture.h"

#include <ctime>

namespace {

using testprint::CEightColorJetHoleTest;
using testsupport::EightColorFamilyTest;

class EightColorJetHoleTest : public testsupport::StationTest<EightColorFamilyTest> {
protected:
    EightColorJetHoleTest() {
        param->MachineSettings.CurrentPrinter.OneDropVol = "6pl";
        clock = [] {
            std::tm t{};
            t.tm_year = 2026 - 1900;
            t.tm_mon = 11;
            t.tm_mday = 18;
            t.tm_hour = 8;
            t.tm_min = 30;
            t.tm_sec = 5;
            t.tm_isdst = -1;
            return std::chrono::system_clock::from_time_t(std::mktime(&t));
        };
    }
    CEightColorJetHoleTest& Check(std::unique_ptr<testprint::CTestPrintBase>& p) {
        return dynamic_cast<CEightColorJetHoleTest&>(*p);
    }
    // The byte under column x of nozzle n of channel c, group g.
    static int ByteAt(const testprint::CTestPrintBase& p, int c, int g, int n, int x) {
        const CDataTransfer& t = *p.Transfer(c);
        const auto r = t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(n)];
        return t.Rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(t.ImageStartByte + x / 8)];
    }
    static std::vector<int> From(std::vector<int> columns, int first) {
        columns.erase(columns.begin(), std::lower_bound(columns.begin(), columns.end(), first));
        return columns;
    }
};

TEST_F(EightColorJetHoleTest, PlainFigureStairsThenLabel) {
    Layout(4, 2, 510);
    auto p = Drawn(testprint::code::kNozzleCheck);
    ASSERT_TRUE(prepared);
    p->DrawPass(0);
    const std::int64_t x = Check(p).HeaderWidth();
    // Steps 80 wide, 2 apart, step 0 the rightmost; 510 nozzles leave 508 and 509 on steps 0 and 1.
    EXPECT_EQ(NozzleColumns(*p, 0, 0, 0), Span(x + 246, x + 325));
    EXPECT_EQ(NozzleColumns(*p, 0, 0, 3), Span(x, x + 79));
    EXPECT_EQ(NozzleColumns(*p, 0, 0, 508), Span(x + 246, x + 325));
    EXPECT_EQ(NozzleColumns(*p, 0, 0, 509), Span(x + 164, x + 243));
    // The label right after the staircase, its middle on the head's middle: (K, 0) of the test font.
    const int middle = 255 - 16;
    EXPECT_EQ(ByteAt(*p, 0, 0, middle, static_cast<int>(x) + 326), 101);
    EXPECT_EQ(From(NozzleColumns(*p, 0, 0, middle - 1), static_cast<int>(x) + 326), std::vector<int>{});
    // Figures of a head level side by side: head (1, 1) in slot 3.
    EXPECT_EQ(NozzleColumns(*p, 1, 1, 0).front(), x + 3 * Check(p).SlotWidth() + 246);
}

TEST_F(EightColorJetHoleTest, DropLevelFigureAtTwoBits) {
    Layout(4, 2, 256);
    param->SystemSettings.IsDebug = 1;
    for (const char* type : {"Ricoh Gen5", "KM512i"}) {
        SCOPED_TRACE(type);
        param->MachineSettings.CurrentPrinter.HeadManufacturer = type;
        auto p = Drawn(testprint::code::kNozzleCheck, 720, -1, 2);
        ASSERT_TRUE(prepared);
        p->DrawPass(0);
        const int x = Check(p).HeaderWidth();
        const int s0 = x + 3 * 4 + 4 * 120;
        // Nozzle 2 (step 2), below the crosshairs and away from the label: the staircase, the drop-level
        // blocks and the level lines.
        std::vector<int> expected = Span(x + 124, x + 243);
        auto add = [&expected](int first, int last, int keep) {
            for (int c = first; c <= last; ++c)
                if (keep < 0 || c % 2 == keep)
                    expected.push_back(c);
        };
        if (std::string(type) == "Ricoh Gen5") {
            add(s0, s0 + 159, -1);      // both bits
            add(s0 + 160, s0 + 319, 0); // the first bit of each dot
            add(s0 + 320, s0 + 479, 1); // the second bit
        } else {
            add(s0, s0 + 239, -1);
            add(s0 + 240, s0 + 479, 1);
        }
        for (const int c : {s0 + 497, s0 + 512, s0 + 528, s0 + 529})
            expected.push_back(c);
        EXPECT_EQ(NozzleColumns(*p, 0, 0, 2), expected);
        // The crosshairs start 48 + 4 columns after the blocks, 100 columns wide; the first is centred on
        // nozzle 30 (the other heads' crosshairs in this reference head stand a slot further each).
        auto crosshair = From(NozzleColumns(*p, 0, 0, 30), s0 + 530);
        crosshair.erase(std::lower_bound(crosshair.begin(), crosshair.end(), s0 + 700), crosshair.end());
        EXPECT_EQ(crosshair, Span(s0 + 532, s0 + 631));
        // Its vertical line on the dot at or after its middle column (s0 + 581).
        crosshair = From(NozzleColumns(*p, 0, 0, 10), s0 + 530);
        crosshair.erase(std::lower_bound(crosshair.begin(), crosshair.end(), s0 + 700), crosshair.end());
        EXPECT_EQ(crosshair, Span(s0 + 582, s0 + 583));
    }
}

TEST_F(EightColorJetHoleTest, CrosshairsInTheHeadAndItsReference) {
    Layout(4, 2, 256);
    param->SystemSettings.IsDebug = 1;
    auto p = Drawn(testprint::code::kNozzleCheck);
    ASSERT_TRUE(prepared);
    auto& check = Check(p);
    const auto at = check.PlaceFigure(1, 1);
    ASSERT_EQ(at.x, check.HeaderWidth() + 3 * check.SlotWidth());
    EXPECT_EQ(at.referenceChannel, 0);
    EXPECT_EQ(at.referenceGroup, 0);
    // After the pass (channel 0 was cleared first) the crosshairs stand in both heads alike.
    const auto pass = Passes(*p)[0];
    const std::int64_t x0 = at.x + 3 * 2 + 4 * 60 + 240 - 1 + 4, x1 = x0 + 49;
    for (const int n : {30, 79, 226}) {
        int dots = 0;
        for (std::int64_t x = x0; x <= x1; ++x) {
            EXPECT_EQ(pass.Dot(1, 1, n, x), pass.Dot(0, 0, n, x)) << n << " " << x;
            dots += pass.Dot(0, 0, n, x) ? 1 : 0;
        }
        EXPECT_EQ(dots, 50) << n;
    }
    // A head that does not print shows no crosshairs.
    param->MachineSettings.HeadArrangement.IsPrinted[3] = 0;
    p = Drawn(testprint::code::kNozzleCheck);
    const auto quiet = Passes(*p)[0];
    for (std::int64_t x = x0; x <= x1; ++x)
        EXPECT_FALSE(quiet.Dot(0, 0, 30, x) || quiet.Dot(1, 1, 30, x)) << x;
}

TEST_F(EightColorJetHoleTest, PlacementByLevel) {
    struct Case {
        const char* what;
        int groups, levels, cwc;
        int headerGroup;
        bool headerColumn;
        // channel, group -> slot (-1: not drawn), reference group
        std::vector<std::array<int, 4>> figures;
    } cases[] = {
        {"one level", 2, 1, 0, 0, true, {{0, 0, 0, 0}, {0, 1, 1, 0}, {3, 1, 7, 0}}},
        // The odd level one level's groups to the right; the header on the first group of level 1.
        {"two levels", 4, 2, 0, 2, false, {{0, 0, 0, 0}, {0, 2, 2, 2}, {1, 3, 5, 2}, {3, 1, 7, 0}}},
        {"three levels", 3, 3, 0, 1, false, {{2, 0, 2, 0}, {2, 1, 3, 1}, {2, 2, 2, 2}}},
        // Colour, white, colour: no fourth level.
        {"cwc four levels", 4, 4, 1, 0, true, {{0, 0, 0, 0}, {0, 1, -1, 0}, {2, 2, 2, 4}, {1, 3, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(4, c.groups, 256, c.levels);
        param->MachineSettings.HeadArrangement.PrintHeadRowCWCMode = c.cwc;
        auto p = Drawn(testprint::code::kNozzleCheck);
        ASSERT_TRUE(prepared);
        auto& check = Check(p);
        EXPECT_EQ(check.HeaderGroup(), c.headerGroup);
        EXPECT_EQ(check.HeaderWidth() > 0, c.headerColumn);
        for (const auto& [channel, group, slot, reference] : c.figures) {
            SCOPED_TRACE(testing::Message() << channel << "," << group);
            const auto at = check.PlaceFigure(channel, group);
            EXPECT_EQ(at.x, slot < 0 ? -1 : check.HeaderWidth() + std::int64_t{slot} * check.SlotWidth());
            if (slot >= 0) {
                EXPECT_EQ(at.referenceGroup, reference);
            }
        }
        // The header's first line, backwards: "n" of "Quillon" (0x4F in the test font) at column 0 of the
        // header's group.
        const auto pass = Passes(*p)[0];
        EXPECT_TRUE(pass.Dot(0, c.headerGroup, 20, 1));
        if (c.cwc == 1) {
            EXPECT_EQ(Dots(pass, 0, 3) + Dots(pass, 2, 3), 0);
        }
    }
}

TEST_F(EightColorJetHoleTest, HeaderLinesAndTexts) {
    Layout(4, 2, 256);
    param->MachineSettings.CurrentPrinter.HeadManufacturer = "K\x01\xff";
    auto p = Drawn(testprint::code::kNozzleCheck);
    ASSERT_TRUE(prepared);
    p->DrawPass(0);
    auto& check = Check(p);
    EXPECT_EQ(check.ResolutionText(), "720x360dpi");
    EXPECT_EQ(check.HeadText(), "K\x01\xff 6pl");
    // Each line's last character at column 0 (the text reads backwards), on its own first nozzle; the
    // date and time from the pattern's clock.
    const std::pair<int, char> lines[] = {{20, 'n'},  {48, 't'},  {68, 'i'}, {88, 'l'},
                                          {108, '1'}, {128, '8'}, {148, '5'}};
    for (const auto& [nozzle, last] : lines) {
        EXPECT_EQ(ByteAt(*p, 0, 0, nozzle, 0), last - 31) << nozzle;
        EXPECT_NE(ByteAt(*p, 0, 0, nozzle - 1, 0), last - 31) << nozzle;
    }
    // "2026-12-18 08:30:05": the first digit of the date 9 cells of 32 columns right of its last.
    EXPECT_EQ(ByteAt(*p, 0, 0, 128, 9 * 32), '2' - 31);
    EXPECT_EQ(ByteAt(*p, 0, 0, 148, 7 * 32), '0' - 31);
    // Bytes the text font has no glyph for print blank: "K", 0x01, 0xFF, " ", "6", "p", "l".
    EXPECT_EQ(ByteAt(*p, 0, 0, 88, 4 * 32), 0);
    EXPECT_EQ(ByteAt(*p, 0, 0, 88, 5 * 32), 0);
    EXPECT_EQ(ByteAt(*p, 0, 0, 88, 6 * 32), 'K' - 31);
    // The header column: 8 more than its widest line ("Nozzle test", 11 x 32), or the head text.
    EXPECT_EQ(check.HeaderWidth(), 360);
    param->MachineSettings.CurrentPrinter.HeadManufacturer = "Kyocera-KJ4A";
    param->MachineSettings.CurrentPrinter.OneDropVol = "7pl printhead";
    EXPECT_EQ(Check(p = Pattern(testprint::code::kNozzleCheck)).HeaderWidth(), 26 * 32 + 8);
    // Two bits a dot: the wider text font.
    param->MachineSettings.CurrentPrinter.OneDropVol = "";
    EXPECT_EQ(Check(p = Pattern(testprint::code::kNozzleCheck, 720, -1, 2)).HeaderWidth(), 13 * 64 + 8);
}

TEST_F(EightColorJetHoleTest, WidthAndFeed) {
    struct Case {
        const char* what;
        int debug, bits, whiteOffset, printVer;
        std::int32_t bytes, feed;
    } cases[] = {
        // 8 figures of 326 + 7 x 288 + 50 + 360 + 2 x 614 + 360 (the label room).
        {"plain", 0, 1, 0, 3, 837, 0},
        // 8 x 486 + 7 x 80 + 50 + 360 + 2 x 566.
        {"debug", 1, 1, 0, 3, 758, 0},
        // Two white channels of six offset: 12 figures less 2 x 2, no header and no crosshairs.
        {"white offset", 0, 1, 200, 3, 786, 0},
        {"board version 5", 0, 1, 0, 5, 837, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.whiteOffset ? 6 : 4, 2, 256);
        param->MachineSettings.HeadArrangement.WhiteColorNo = c.whiteOffset ? 2 : 0;
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = c.whiteOffset;
        param->MachineSettings.PrintVer = c.printVer;
        param->SystemSettings.IsDebug = c.debug;
        auto p = Pattern(testprint::code::kNozzleCheck, 720, -1, c.bits);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Task().BytesPerLine, c.bytes);
        EXPECT_EQ(p->m_nPassCount, 1);
        EXPECT_EQ(p->GetPassFeed(0), c.feed);
        EXPECT_EQ(p->GetPassFeed(1), 0);
    }
}

// On the current boards and on both versions of the older ones, which pack their own words.
TEST_F(EightColorJetHoleTest, PrintsOnTheSimulatedMachineAsDrawn) {
    for (const int printVer : {3, 2, 1}) {
        SCOPED_TRACE(printVer);
        Layout(4, 2, 256);
        param->MachineSettings.PrintVer = printVer;
        param->SystemSettings.IsDebug = 1;
        testprint::CEightColorTestFactrory f(param);
        f.m_Options.clock = clock;
        const auto passes = RunOnStation(
            f, [&] { EXPECT_TRUE(f.RunTestPrint(hooks, testprint::code::kNozzleCheck, -1, -1, 720, 1)); });
        ASSERT_EQ(passes.drawn.size(), 1u);
        ASSERT_EQ(passes.printed.size(), 1u) << folder.LogText();
        EXPECT_GT(passes.drawn[0].DotCount(), 0);
        if (printVer > 2)
            testsupport::ExpectHeadsPrinted(passes.printed[0], passes.drawn[0]);
        else
            testsupport::ExpectOlderHeadsPrinted(passes.printed[0], passes.drawn[0], {4, 2, 256, printVer});
    }
}

} // namespace
