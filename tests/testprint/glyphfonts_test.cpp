// The glyph fonts of the patterns on synthetic font files whose cells carry their index: which files a
// pattern opens, the cells its reads take, the composition of channel labels and the drawing of texts.

#include "tests/testprint/testprint_fixture.h"

#include "headdata/datatransfer.h"
#include "tests/support/messagebox_recorder.h"

#include <ctime>

namespace {

using testsupport::SetUpTestLayout;

using testprint::GlyphBitmap;
using testsupport::StandInPattern;

class GlyphTest : public testsupport::TestPrintTest {
protected:
    std::unique_ptr<StandInPattern> Pattern(int xres = 720, int bits = 1) {
        testprint::PatternContext context = PatternFor(40, xres, bits);
        context.clock = clock;
        return std::make_unique<StandInPattern>(context);
    }
    // The label's number part and name part of line 0 (one byte each: the synthetic cells are uniform).
    static std::pair<int, int> LabelCells(const StandInPattern& p, const GlyphBitmap& label) {
        return {label[0], label[static_cast<std::size_t>(p.LabelWidth() - 1)]};
    }
    std::function<std::chrono::system_clock::time_point()> clock;
};

TEST_F(GlyphTest, TheXResolutionChoosesTheFontSet) {
    struct Case {
        int xres;
        int labelWidth, numberWidth;
    } cases[] = {{600, 30, 15}, {301, 16, 10}, {300, 11, 7}, {200, 11, 7}, {199, 8, 5}};
    for (const Case& c : cases) {
        auto p = Pattern(c.xres);
        EXPECT_EQ(p->LabelWidth(), c.labelWidth) << c.xres;
        EXPECT_EQ(p->LabelHeight(), 32);
        EXPECT_EQ(p->NumberWidth(), c.numberWidth);
        EXPECT_EQ(p->NumberHeight(), 20);
        EXPECT_EQ(p->ReadNumberGlyph(1, 0).size(), static_cast<std::size_t>(c.numberWidth * 20));
    }
}

TEST_F(GlyphTest, ReadsTakeTheirCellAndBlankOutsideTheFont) {
    auto p = Pattern();
    EXPECT_EQ(p->ReadNumberGlyph(0, 20), GlyphBitmap(15 * 20, 1));  // -20: cell 0
    EXPECT_EQ(p->ReadNumberGlyph(1, 20), GlyphBitmap(15 * 20, 41)); // +20: cell 40
    EXPECT_EQ(p->ReadNumberGlyph(1, 21), GlyphBitmap(15 * 20, 0));  // past the font
    EXPECT_EQ(p->ReadNumberGlyph(0, -3), GlyphBitmap(15 * 20, 24)); // -(-3) = +3
    EXPECT_EQ(p->ReadDigitGlyph(7), GlyphBitmap(24, 8));
    EXPECT_EQ(p->ReadDigitGlyph(10), GlyphBitmap(24, 0));
    // A label number outside the number cells reads blank; a negative group too.
    EXPECT_EQ(LabelCells(*p, p->GetChannelLabelGlyph(1, 99, 2)), std::make_pair(200, 2));
    EXPECT_EQ(LabelCells(*p, p->GetChannelLabelGlyph(1, -1, 2)), std::make_pair(0, 2));
    EXPECT_EQ(LabelCells(*p, p->GetChannelLabelGlyph(1, -2, 2)), std::make_pair(0, 2));
}

TEST_F(GlyphTest, ChannelLabelsByLayout) {
    struct Case {
        const char* what;
        int colours, whites, groups;
        std::function<void(MachineSettingsRecord&)> setUp;
        int channel, group;
        int number, name; // the bytes of the two parts: 101 + number, n + 1 (white font: 201 + cell)
    } cases[] = {
        {"plain", 8, 0, 1, {}, 2, 3, 104, 3},
        {"eight colours, channel 4", 8, 0, 1, {}, 4, 0, 101, 8},
        {"eight colours, channel 6", 8, 0, 1, {}, 6, 1, 102, 10},
        {"special eight colours, channel 7", 8, 0, 1, [](auto& m) { m.SpecialEightColor = 1; }, 7, 0, 101,
         16},
        {"five channels, the white", 5, 1, 1, {}, 4, 0, 101, 7},
        {"eight white channels", 12, 8, 1, [](auto& m) { m.HeadArrangement.EightWhiteFlag = 1; }, 6, 1, 102,
         204},
        {"four whites beside four colours", 8, 4, 4, {}, 5, 2, 103, 203},
        {"six channels, second white numbered on", 6, 2, 1, {}, 5, 1, 103, 7},
        {"six channels, one white row of two", 6, 2, 6, {}, 5, 1, 104, 12}, // cell 11
        {"twelve, WCV: second white set", 12, 8, 1,
         [](auto& m) { m.HeadArrangement.PrintHeadRowWCVMode = 1; }, 9, 0, 101 + 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpTestLayout(*param, c.colours, c.groups, 64);
        param->MachineSettings.HeadArrangement.WhiteColorNo = c.whites;
        param->MachineSettings.SpecialEightColor = 0;
        if (c.setUp)
            c.setUp(param->MachineSettings);
        auto p = Pattern();
        EXPECT_EQ(LabelCells(*p, p->GetChannelLabelGlyph(c.channel, c.group, 2)),
                  std::make_pair(c.number, c.name));
    }
}

TEST_F(GlyphTest, TextsAndNumbersLandWhereTheySay) {
    clock = [] {
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 2;
        t.tm_hour = 3;
        t.tm_min = 4;
        t.tm_sec = 5;
        t.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&t));
    };
    auto p = Pattern();
    ASSERT_TRUE(p->PrepareWithoutDevice());
    CDataTransfer& t = *p->Transfer(1);
    auto byteAt = [&t](int group, int nozzle, int column) {
        return t.Rows[static_cast<std::size_t>(
            t.Heads[static_cast<std::size_t>(group)].NozzleRow[static_cast<std::size_t>(nozzle)])]
                     [static_cast<std::size_t>(t.ImageStartByte + column / 8)];
    };
    // Backwards: "B" at column 100, "A" one 6-byte cell further.
    p->DrawAsciiText(1, 0, "AB", 100, 2, 1, 0);
    EXPECT_EQ(byteAt(0, 2, 100), 'B' - 32 + 1);
    EXPECT_EQ(byteAt(0, 2, 148), 'A' - 32 + 1);
    EXPECT_EQ(byteAt(0, 2 + 27, 148), 'A' - 32 + 1);
    // Forwards, two bytes a digit; a minus sign prints as 0.
    p->DrawDecimalNumber(1, 1, 12, 0, 4);
    EXPECT_EQ(byteAt(1, 4, 0), 2);
    EXPECT_EQ(byteAt(1, 4, 16), 3);
    p->DrawDecimalNumber(1, 1, -5, 64, 4);
    EXPECT_EQ(byteAt(1, 4, 64), 1);
    EXPECT_EQ(byteAt(1, 4, 80), 6);
    // The date, then the time one text line further.
    p->DrawDateTime(1, 0, 8, 10, 0, 0);
    EXPECT_EQ(byteAt(0, 10, 8), '2' - 32 + 1); // "2026-01-02", backwards
    EXPECT_EQ(byteAt(0, 10, 8 + 8 * 32), '0' - 32 + 1);
    EXPECT_EQ(byteAt(0, 10, 8 + 9 * 32), '2' - 32 + 1);
    EXPECT_EQ(byteAt(0, 30, 8), '5' - 32 + 1); // "03:04:05", one 20-line cell higher
    EXPECT_EQ(byteAt(0, 30, 8 + 2 * 32), ':' - 32 + 1);
    // Two bits a dot take the two-bit text files.
    auto two = Pattern(720, 2);
    ASSERT_TRUE(two->PrepareWithoutDevice());
    two->DrawAsciiText(0, 0, "~", 0, 0, 0, 0);
    CDataTransfer& t2 = *two->Transfer(0);
    EXPECT_EQ(t2.Rows[static_cast<std::size_t>(t2.Heads[0].NozzleRow[0])]
                     [static_cast<std::size_t>(t2.ImageStartByte + 7)],
              '~' - 32 + 1);
}

TEST_F(GlyphTest, AMissingFontIsNamedOnceAndLeavesItsLabelsBlank) {
    std::filesystem::remove(folder / "ZiMoCH.bin");
    testsupport::MessageBoxRecorder boxes;
    auto p = Pattern();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Error open file " + (folder / "ZiMoCH.bin").string());
    EXPECT_EQ(p->GetChannelLabelGlyph(1, 1, 2), GlyphBitmap(30 * 32, 0));
    // The text fonts go without a word.
    std::filesystem::remove(folder / "ZimoASC3220.bin");
    Pattern();
    EXPECT_EQ(boxes.Shown().size(), 2u); // the colour label font again, nothing else
    // And the pattern still prints.
    EXPECT_TRUE(Run());
    EXPECT_GT(StandInPattern::drawCalls, 0);
    boxes.Shown();
}

} // namespace
