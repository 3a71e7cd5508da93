/*
 * Draws dots, lines, bitmaps and strips into packed row buffers and checks which bits end up set.
 * A test first adjusts the fixture's task and param, then calls Make(), because the object is
 * expected to reflect the settings in force at that moment; a changed setting therefore gets a
 * fresh object. InkedBits gives the total over the buffer, so it also exposes ink in unexpected
 * places, while DotsInRow lists the columns of one row. Figures are addressed either by head group
 * and nozzle, which NozzleRow turns into a row, or directly by row index. The later tests cover
 * the strips beside the image and the calls that measure or prepare a whole pass.
 */
#include "tests/headdata/packer_fixture.h"

#include <set>

using testsupport::PackerTest;

namespace {

// Columns set in row r, counted from the image start.
std::vector<int> DotsInRow(const CDataTransfer& t, int r) {
    std::vector<int> dots;
    // The scan runs to the end of the row buffer, not of the image, so ink in a strip to the right
    // shows up as columns beyond the last image column. Ink to the left of the image is not seen
    // here.
    const int bits = 8 * (t.RowBufferBytes - t.ImageStartByte);
    for (int x = 0; x < bits; ++x) {
        // With ImageStartByte 1, x = 5 becomes column 13: byte 1 of the row, mask 5.
        const int column = x + 8 * t.ImageStartByte;
        if (t.Rows[r][column / 8] & t.BitMask[column % 8])
            dots.push_back(x);
    }
    return dots;
}

} // namespace

TEST_F(PackerTest, NozzleAndRowDots) {
    auto t = Make();
    const int row0 = t->Heads[1].NozzleRow[2];
    // A reversed nozzle range draws nothing; the ends are not swapped.
    t->SetNozzleDots(1, 5, 3, 2); // a > b
    EXPECT_EQ(InkedBits(*t), 0);
    t->SetNozzleDots(1, 5, 2, 3);
    EXPECT_EQ(DotsInRow(*t, row0), std::vector{5});
    EXPECT_EQ(DotsInRow(*t, t->Heads[1].NozzleRow[3]), std::vector{5});
    EXPECT_EQ(InkedBits(*t), 2);
    // Both ends of the range are included, and rows are plain buffer indices here, without a
    // lookup through NozzleRow.
    t->SetRowDots(9, 0, 1);
    EXPECT_EQ(DotsInRow(*t, 0), std::vector{9});
    EXPECT_EQ(DotsInRow(*t, 1), std::vector{9});

    task.GreyBits = 2; // a pixel is two adjacent bit columns
    auto two = Make();
    // The position counts bit columns, not pixels: 4 inks columns 4 and 5, where a pixel index
    // would give 8 and 9.
    two->SetNozzleDots(0, 4, 0, 0);
    EXPECT_EQ(DotsInRow(*two, two->Heads[0].NozzleRow[0]), (std::vector{4, 5}));
    two->SetRowDots(8, 3, 3);
    EXPECT_EQ(DotsInRow(*two, 3), (std::vector{8, 9}));
}

TEST_F(PackerTest, DotsByLevel) {
    struct Case {
        int bits, level;
        std::vector<int> dots;
    } cases[] = {
        {1, 1, {6}}, {1, 2, {6}}, {1, 0, {}}, {2, 1, {6}}, {2, 2, {6, 7}}, {2, 0, {7}}, {2, 3, {}},
    };
    // With one bit per pixel, levels 1 and 2 both set the dot and 0 leaves it blank. With two
    // bits, level 0 is not blank: it sets the second column of the pair, level 1 the first, level
    // 2 both, and level 3 neither.
    for (const auto& c : cases) {
        task.GreyBits = c.bits;
        auto t = Make();
        t->SetNozzleDotsLevel(2, 6, 1, 1, c.level);
        EXPECT_EQ(DotsInRow(*t, t->Heads[2].NozzleRow[1]), c.dots) << c.bits << "/" << c.level;
    }
}

TEST_F(PackerTest, LinesAndTheirRangeChecks) {
    auto t = Make();
    // Groups run from 0 to 3 and nozzles from 0 to 7, so these calls sit just outside the limits
    // and must leave the buffer untouched.
    t->DrawNozzleLine(0, 8, 0, 5); // nozzle = NozzleRowCount
    t->DrawNozzleLine(4, 0, 0, 5); // group = Groups
    t->DrawNozzleLine(-1, 0, 0, 5);
    t->DrawRowLine(-1, 0, 5);
    EXPECT_EQ(InkedBits(*t), 0);
    t->DrawNozzleLine(3, 7, 2, 4);
    EXPECT_EQ(DotsInRow(*t, t->Heads[3].NozzleRow[7]), (std::vector{2, 3, 4}));
    t->DrawRowLine(10, 7, 9);
    EXPECT_EQ(DotsInRow(*t, 10), (std::vector{7, 8, 9}));

    struct Case {
        int m, phase;
        std::vector<int> dots;
    } dashes[] = {
        {3, 0, {1, 2, 4, 5, 7, 8}},
        {3, 1, {0, 2, 3, 5, 6, 8, 9}},
        {3, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, 0, {}},
    };
    // Columns where x % m equals the phase stay blank: for 3 and 1 those are 1, 4 and 7. Phase 2
    // of 3 is expected to give a line without gaps, and m = 0 no line at all.
    for (const auto& c : dashes) {
        auto d = Make();
        d->DrawNozzleDashedLine(1, 0, 0, 9, c.m, c.phase);
        EXPECT_EQ(DotsInRow(*d, d->Heads[1].NozzleRow[0]), c.dots) << c.m << "/" << c.phase;
    }
}

TEST_F(PackerTest, BitmapCopies) {
    const std::uint8_t bitmap[] = {0xAA, 0x55, 0x0F, 0xF0, 0x11, 0x22};
    auto t = Make();
    // A copy is dropped whole, not clipped, once nozzle plus line count reaches 8: 0 + 8 here and
    // 7 + 1 in the next call. The copy further down with 2 + 3 goes through.
    t->CopyBitmapToNozzles(0, 0, 0, bitmap, 2, 8, 1); // would reach the last nozzle
    t->CopyBitmapToNozzles(0, 0, 7, bitmap, 2, 1, 1);
    t->CopyBitmapToNozzles(4, 0, 0, bitmap, 2, 1, 1);
    t->CopyBitmapToNozzles(0, 0, 0, nullptr, 2, 1, 1);
    t->CopyBitmapToNozzles(0, 0, 0, bitmap, 2, 0, 1);
    EXPECT_EQ(InkedBits(*t), 0);

    // Column 13 lies in the byte of columns 8 to 15: the bitmap is byte aligned.
    t->CopyBitmapToNozzles(1, 13, 2, bitmap, 2, 3, 1);
    const int at = t->ImageStartByte + 1;
    for (int i = 0; i < 3; ++i) {
        const auto& row = t->Rows[t->Heads[1].NozzleRow[2 + i]];
        EXPECT_EQ(row[at], bitmap[2 * i]) << i;
        EXPECT_EQ(row[at + 1], bitmap[2 * i + 1]) << i;
    }
    // OR keeps what is there; copy overwrites it.
    const std::uint8_t ones[] = {0x01};
    auto& row = t->Rows[t->Heads[1].NozzleRow[2]];
    t->CopyBitmapToNozzles(1, 8, 2, ones, 1, 1, 1);
    // 0xAA | 0x01 = 0xAB; the last argument 1 selects OR, 0 selects overwriting.
    EXPECT_EQ(row[at], 0xAB);
    t->CopyBitmapToNozzles(1, 8, 2, ones, 1, 1, 0);
    EXPECT_EQ(row[at], 0x01);

    // Row groups: bottom line first, one block of Groups rows per line.
    auto g = Make();
    g->CopyBitmapToRowGroups(0, 10, bitmap, 1, 2, 0);
    const int start = g->ImageStartByte;
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(g->Rows[4 + 10 + j][start], 0xAA) << j; // line 0 into the higher block
        EXPECT_EQ(g->Rows[10 + j][start], 0x55) << j;
    }
    // Two lines spread over four rows each make 8 inked bytes, and 0xAA and 0x55 have four set
    // bits apiece.
    EXPECT_EQ(InkedBits(*g), 4 * 8);

    g->ClearRows();
    EXPECT_EQ(InkedBits(*g), 0);
}

TEST_F(PackerTest, FiguresStayInsideTheImagePart) {
    auto& m = param.MachineSettings;
    m.Strip = 1;
    m.StripPos = 2; // strips on both sides of the image
    m.StripTrueWidth = 10;
    m.StripWidth = 1;
    auto t = Make();
    // The checks on the left side mean something only if the row has strip bytes there for a stray
    // figure to hit.
    ASSERT_GT(t->LeftStripBytes, 0);
    const int last = 8 * t->ImageBytes - 1;
    const int nozzle = 2;
    const int row = t->Heads[1].NozzleRow[nozzle];
    // Dots, lines and bitmap bytes beside the image are dropped, those inside kept.
    t->SetNozzleDots(1, -1, nozzle, nozzle);
    t->SetNozzleDots(1, last + 1, nozzle, nozzle);
    t->SetRowDots(-3, row, row);
    // Clipping keeps the part inside: columns 0 to 3 here, and the last four image columns in the
    // next call.
    t->DrawNozzleLine(1, nozzle, -20, 3);
    t->DrawRowLine(row, last - 3, last + 40);
    t->DrawNozzleDashedLine(1, nozzle, last - 2, last + 40, 5, 2);
    const std::uint8_t bitmap[] = {0xFF, 0xFF, 0xFF};
    // Bytes land at -2, -1 and 0 relative to the image, so only the third is kept.
    t->CopyBitmapToNozzles(1, -16, nozzle, bitmap, 3, 1, 1);      // two bytes left of the image
    t->CopyBitmapToNozzles(1, last - 7, nozzle, bitmap, 3, 1, 1); // two bytes past it
    t->CopyBitmapToRowGroups(last - 7, 0, bitmap, 3, 1, 1);
    const auto& bytes = t->Rows[row];
    // DotsInRow starts at the image, so ink left of it can only be found by going over the raw
    // bytes.
    for (int b = 0; b < static_cast<int>(bytes.size()); ++b) {
        const bool image = b >= t->ImageStartByte && b < t->ImageStartByte + t->ImageBytes;
        if (!image) {
            EXPECT_EQ(bytes[b], 0) << "byte " << b;
        }
    }
    EXPECT_EQ(DotsInRow(*t, row).front(), 0);
    EXPECT_EQ(DotsInRow(*t, row).back(), last);
    EXPECT_EQ(bytes[t->ImageStartByte + t->ImageBytes - 1], 0xFF);
}

TEST_F(PackerTest, StripPatternsAndRows) {
    auto& m = param.MachineSettings;
    m.Strip = 1;
    m.StripPos = 0;
    m.StripTrueWidth = 10; // 35 bytes of ink: 8 per colour, 7 of them drawn
    m.StripWidth = 1;
    struct Case {
        int thickness;
        std::set<std::uint8_t> bytes;
    } cases[] = {
        {0, {0xFF}},   {1, {0xC3, 0x3C, 0xCC, 0x33}}, {2, {0x40, 0x10, 0x04, 0x01}},
        {3, {0xFF}}, // thicknesses without a pattern of their own strip solid
        {100, {0xFF}},
    };
    for (const auto& c : cases) {
        m.StripThickness = c.thickness;
        auto t = Make(2);
        ASSERT_EQ(t->StripInkBytes, 35);
        t->DrawStrip(4, 1, 0, nullptr);
        // The left strip starts after the one-byte margin; colour 2's share begins 2 x 7 bytes in.
        const int part = 1 + 2 * 7;
        // A blank byte would put 0 into the set, and no case lists 0, so the comparisons below
        // also require every byte of the share to be inked in every row.
        std::set<std::uint8_t> seen;
        for (int r = 0; r < t->BufferRowCount; ++r)
            for (int b = 0; b < t->RowBufferBytes; ++b) {
                const std::uint8_t v = t->Rows[r][b];
                if (b >= part && b < part + 7)
                    seen.insert(v);
                else
                    EXPECT_EQ(v, 0) << r << "," << b;
            }
        // The patterned cases only require that no unlisted byte occurs. std::includes needs
        // sorted ranges, which std::set provides.
        if (c.thickness == 2 || c.thickness == 1)
            EXPECT_TRUE(std::includes(c.bytes.begin(), c.bytes.end(), seen.begin(), seen.end()))
                << c.thickness;
        else
            EXPECT_EQ(seen, c.bytes) << c.thickness;
    }

    // Thickness 0 strips solid, so the bit counts below are simply rows x 7 bytes x 8.
    m.StripThickness = 0;
    auto t = Make();
    t->DrawStrip(4, 1, 1, nullptr); // only head group 0 draws
    EXPECT_EQ(InkedBits(*t), 0);
    struct Rows {
        int height, lamp;
        int inked;
    } heights[] = {{0, 0, 64}, {0, 1, 4}, {1, 1, 64}, {2, 0, 4}};
    // At height 0 the lamp setting decides: 64 rows without it, 4 with it. Height 1 gives all 64
    // even with the lamp, height 2 only 4 even without it.
    for (auto h : heights) {
        m.StripHeight = h.height;
        m.UVLampCtrl = h.lamp;
        auto s = Make();
        s->DrawStrip(4, 1, 0, nullptr);
        EXPECT_EQ(InkedBits(*s), h.inked * 7 * 8) << h.height << "/" << h.lamp;
        if (h.inked == 4) {
            EXPECT_EQ(s->Rows[60][1], 0xFF);
        }
        // A second argument of 0 takes the strip just drawn away again.
        s->DrawStrip(4, 0, 0, nullptr);
        EXPECT_EQ(InkedBits(*s), 0);
    }
}

TEST_F(PackerTest, StripAltDrawsOnlyInsideTheStripRows) {
    auto& m = param.MachineSettings;
    m.Strip = 1;
    m.StripPos = 1;
    m.StripTrueWidth = 10;
    m.StripWidth = 1;
    m.PrintVer = 4;
    auto t = Make();
    t->DrawStripAlt(8, 1, 0); // unset range
    EXPECT_EQ(InkedBits(*t), 0);
    // Both ends count: rows 58, 59 and 60, hence the factor 3 below.
    t->SetStripRowRange(58, 60);
    t->DrawStripAlt(8, 1, 0);
    EXPECT_EQ(InkedBits(*t), 3 * 7 * 8);
    EXPECT_EQ(t->Rows[59][t->RightStripStartBit / 8], 0xFF);
    // The range is widened to all 64 rows so that the erasing call covers the three drawn before.
    t->SetStripRowRange(0, 63);
    t->DrawStripAlt(8, 0, 0);
    EXPECT_EQ(InkedBits(*t), 0);

    m.PrintVer = 3; // the row range is not used
    auto all = Make();
    all->SetStripRowRange(58, 60);
    all->DrawStripAlt(8, 1, 0);
    EXPECT_EQ(InkedBits(*all), 64 * 7 * 8);
}

TEST_F(PackerTest, InkedRowsLeaveTheStripOut) {
    auto& m = param.MachineSettings;
    auto off = Make();
    std::int32_t first = 0, last = 0;
    off->FindInkedRowRange(first, last);
    // With no ink the results come back crossed, first above last. They are the two ends of the
    // searched rows, 32 to 63.
    EXPECT_EQ(first, 63);
    EXPECT_EQ(last, 32);

    m.Strip = 1;
    m.StripPos = 2;
    m.StripTrueWidth = 10;
    m.StripWidth = 1;
    auto t = Make();
    t->DrawStrip(64, 1, 0, nullptr);
    t->FindInkedRowRange(first, last);
    EXPECT_EQ(first, 63); // nothing but strip: no inked row
    EXPECT_EQ(last, 32);
    // The search changes the buffer: it removes the strip from rows 32 to 63, while rows 0 to 31
    // keep 7 bytes on both sides.
    EXPECT_EQ(InkedBits(*t), 32 * 2 * 7 * 8); // only the rows of the last nozzle stack lose their strip
    t->DrawRowLine(40, 0, 0);
    t->DrawRowLine(50, 3, 3);
    t->DrawRowLine(10, 0, 0); // above the last stack of nozzles
    t->FindInkedRowRange(first, last);
    EXPECT_EQ(first, 40);
    EXPECT_EQ(last, 50);
}

TEST_F(PackerTest, TestPassTakesTheFixedWindowsAndStrips) {
    auto& m = param.MachineSettings;
    m.Strip = 1;
    m.StripTrueWidth = 10;
    m.StripWidth = 1;
    m.StripHeight = 1;
    auto t = Make();
    // Set beforehand so that the 0 checked below can only come from the call.
    t->ExtraColumnsPending = 1;
    t->PrepareTestPass();
    EXPECT_EQ(t->ExtraColumnsPending, 0);
    EXPECT_EQ(InkedBits(*t), 64 * 7 * 8); // one strip per colour, from group 0 only
    for (const HeadChannel& h : t->Heads) {
        EXPECT_EQ(h.CurFwdLow, h.FwdLow);
        EXPECT_EQ(h.CurFwdHigh, h.FwdHigh);
        EXPECT_EQ(h.CurRevLow, h.RevLow);
        EXPECT_EQ(h.CurRevHigh, h.RevHigh);
    }
    EXPECT_EQ(t->GetPassWidth(), t->RowWidthBits);
    t->Forward = 0;
    // The windows in use are copies made by PrepareTestPass, so it has to run again after this
    // change. Moving the reverse start of one head up by 8 narrows the reverse pass by 8.
    t->Heads[0].RevLow += 8;
    t->PrepareTestPass();
    EXPECT_EQ(t->GetPassWidth(), t->RowWidthBits - 8);
}
