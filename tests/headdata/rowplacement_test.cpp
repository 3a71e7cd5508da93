// Placement of buffered lines into nozzle rows: planes by channel, mirror bytes, cut windows, copies
// across the row, white and varnish channels, padding bits, and rows too narrow for the image.

#include "tests/headdata/loader_fixture.h"

#include <algorithm>
#include <set>

using loadertest::LoaderTest;

namespace {

// Rows of `width` bytes, pre-filled with 0x5a so that untouched bytes show.
struct Rows {
    Rows(int count, int width)
        : bytes(static_cast<size_t>(count), std::vector<uint8_t>(static_cast<size_t>(width), 0x5a)) {}
    std::vector<std::vector<uint8_t>> bytes;
    PassRows set{bytes};
};

constexpr uint8_t kUntouched = 0x5a;

} // namespace

class PlacementTest : public LoaderTest {
protected:
    // A loaded job of `lines` lines whose plane p of line l holds `content(l, p, i)` at byte i; the lines
    // are read and a second read makes them the current buffer's.
    std::unique_ptr<CLoadFromDefault> Loaded(RipRasterGeometry g, RipPlaneFiller fill, int lines = 8) {
        auto loader = Open(Raster(g, std::move(fill)), 16);
        EXPECT_TRUE(loader->IsOpen());
        EXPECT_EQ(loader->ReadPassLines(lines, 0), std::min(lines, g.Lines));
        loader->ReadPassLines(lines, 0);
        return loader;
    }
    void Colours(int colorNo, int whiteNo) {
        param.MachineSettings.HeadArrangement.ColorNo = colorNo;
        param.MachineSettings.HeadArrangement.WhiteColorNo = whiteNo;
    }
};

TEST_F(PlacementTest, ColourChannelsTakeTheirPlanesAndMissingPlanesAreBlank) {
    Colours(8, 0);
    auto loader = Loaded({.Colours = 4, .Width = 32, .Lines = 2},
                         [](int32_t line, int32_t plane, std::span<uint8_t> b) {
                             std::fill(b.begin(), b.end(), static_cast<uint8_t>(0x10 * (plane + 1) + line));
                         });
    Rows rows(4, 10);
    // Channel 0 (K) comes from plane 3, channel 3 (Y) from plane 0; channel 4 wants a plane the file lacks.
    loader->FillPassRows(rows.set, 1, 2, 3, 0, 2, 0, 0, 0);
    EXPECT_EQ(rows.bytes[1],
              (std::vector<uint8_t>{0x5a, 0x5a, 0x5a, 0x40, 0x40, 0x40, 0x40, 0x5a, 0x5a, 0x5a}));
    EXPECT_EQ(rows.bytes[2][3], 0x41);
    EXPECT_EQ(rows.bytes[0][3], kUntouched);
    loader->FillPassRows(rows.set, 0, 1, 0, 3, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0][0], 0x10);
    loader->FillPassRows(rows.set, 3, 1, 0, 4, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[3], (std::vector<uint8_t>{0, 0, 0, 0, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a}));
}

TEST_F(PlacementTest, MirroredRowsReverseBytesAndPixels) {
    Colours(4, 0);
    struct Case {
        int bits;
        std::vector<uint8_t> line, mirrored;
    };
    for (const Case& c : {Case{1, {0x01, 0x00}, {0x00, 0x80}}, Case{2, {0x1b}, {0xe4}}}) {
        SCOPED_TRACE(c.bits);
        RipRasterGeometry g{.Colours = 1, .Width = c.bits == 1 ? 16 : 4, .Lines = 1, .BitsPerPixel = c.bits};
        auto loader = Loaded(
            g,
            [&](int32_t, int32_t, std::span<uint8_t> b) {
                std::copy(c.line.begin(), c.line.end(), b.begin());
            },
            1);
        Rows rows(1, static_cast<int>(c.line.size()));
        // Channel 3 reads plane 0; side 1 mirrors without the reversed line order.
        loader->FillPassRows(rows.set, 0, 1, 0, 3, 1, 1, 0, 0);
        EXPECT_EQ(rows.bytes[0], c.mirrored);
        loader->FillPassRows(rows.set, 0, 1, 0, 3, 1, 0, 0, 0);
        EXPECT_EQ(rows.bytes[0], c.line);
        loader.reset();
    }
}

TEST_F(PlacementTest, CutWindowFollowsTheMirror) {
    Colours(4, 0);
    task.CutEnabled = true;
    task.CutFirstLine = 0;
    task.CutLastLine = 0;
    task.CutFirstByte = 2;
    task.CutLastByte = 5;
    auto loader = Loaded(
        {.Colours = 1, .Width = 80, .Lines = 1},
        [](int32_t, int32_t, std::span<uint8_t> b) {
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = static_cast<uint8_t>(i + 1);
        },
        1);
    Rows rows(1, 4);
    loader->FillPassRows(rows.set, 0, 1, 0, 3, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0], (std::vector<uint8_t>{0x03, 0x04, 0x05, 0x06}));
    // Mirrored: bytes 4 to 7 of the mirrored line, which are bytes 5 down to 2 with their bits reversed.
    loader->FillPassRows(rows.set, 0, 1, 0, 3, 1, 1, 0, 0);
    EXPECT_EQ(rows.bytes[0], (std::vector<uint8_t>{0x60, 0xa0, 0x20, 0xc0}));
}

TEST_F(PlacementTest, TypesetCopiesLandAtTheirGapsAndOnlyWhenEnabled) {
    Colours(4, 0);
    auto loader = Loaded(
        {.Colours = 1, .Width = 160, .Lines = 1},
        [](int32_t, int32_t, std::span<uint8_t> b) { std::fill(b.begin(), b.end(), 0xee); }, 1);
    Rows rows(1, 100);
    const int32_t gaps[] = {10, 4, 4};
    const int32_t enabled[] = {1, 0, 1};
    loader->FillPassRowsTypeset(rows.set, 0, 1, 2, 3, 3, gaps, enabled, 1, 0, 0, 0);
    const auto& r = rows.bytes[0];
    for (int i = 0; i < 100; ++i) {
        bool inCopy = (i >= 12 && i < 32) || (i >= 60 && i < 80);
        EXPECT_EQ(r[static_cast<size_t>(i)], inCopy ? 0xee : kUntouched) << i;
    }
    // More copies than gaps: the copies without a gap are left out, nothing is written past the table.
    Rows narrow(1, 100);
    loader->FillPassRowsTypeset(narrow.set, 0, 1, 2, 3, 9, gaps, enabled, 1, 0, 0, 0);
    EXPECT_EQ(narrow.bytes[0], rows.bytes[0]);
    // Copies beyond the row are cut at its end.
    Rows shortRow(1, 70);
    loader->FillPassRowsTypeset(shortRow.set, 0, 1, 2, 3, 3, gaps, enabled, 1, 0, 0, 0);
    EXPECT_EQ(shortRow.bytes[0][69], 0xee);
}

TEST_F(PlacementTest, SolidWhiteUnderDeliveredLinesAndClearedBelow) {
    Colours(6, 2);
    param.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    param.MachineSettings.HeadArrangement.WhiteInkThickness = 3;
    auto loader = Loaded({.Colours = 4, .Width = 80, .Lines = 8}, loadertest::NumberedLines());
    Rows rows(8, 10);
    loader->FillPassRows(rows.set, 0, 8, 0, 4, 3, 0, 0, 0);
    const std::set<uint8_t> level3{0xc0, 0xc3, 0x0c, 0x3c, 0x30, 0xf0, 0x03, 0x0f};
    for (int t = 0; t < 8; ++t)
        for (uint8_t b : rows.bytes[static_cast<size_t>(t)])
            if (t < 3)
                EXPECT_TRUE(level3.count(b)) << t;
            else
                EXPECT_EQ(b, 0) << t;

    // Levels outside 1 to 7 ink everything; a varnish channel takes the varnish level.
    param.MachineSettings.HeadArrangement.WhiteInkThickness = 8;
    param.MachineSettings.HeadArrangement.OilHeadIndexList = {1};
    param.MachineSettings.HeadArrangement.OilInkThickness = 0;
    loader->FillPassRows(rows.set, 0, 1, 0, 4, 1, 0, 0, 0);
    loader->FillPassRows(rows.set, 1, 1, 0, 5, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0], std::vector<uint8_t>(10, 0xff));
    EXPECT_EQ(rows.bytes[1], std::vector<uint8_t>(10, 0xff));

    // Without white printing the white channels get nothing.
    param.MachineSettings.HeadArrangement.IfPrintWhite = 0;
    Rows untouched(2, 10);
    loader->FillPassRows(untouched.set, 0, 2, 0, 5, 2, 0, 0, 0);
    EXPECT_EQ(untouched.bytes[1], std::vector<uint8_t>(10, kUntouched));
}

TEST_F(PlacementTest, SolidWhiteCopiesClearTheirPaddingBits) {
    Colours(6, 2);
    param.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    param.MachineSettings.HeadArrangement.WhiteInkThickness = 0;
    // 10 bytes hold 75 pixels: 5 padding bits.
    auto loader =
        Loaded({.Colours = 4, .Width = 75, .Lines = 1, .BytesPerLine = 10}, loadertest::NumberedLines(), 1);
    Rows rows(1, 30);
    const int32_t gaps[] = {0, 5};
    const int32_t enabled[] = {1, 1};
    loader->FillPassRowsTypeset(rows.set, 0, 1, 0, 4, 2, gaps, enabled, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0][9], 0xe0);
    EXPECT_EQ(rows.bytes[0][24], 0xe0);
    EXPECT_EQ(rows.bytes[0][8], 0xff);
    EXPECT_EQ(rows.bytes[0][12], kUntouched);
    // A single copy keeps every bit of its last byte.
    loader->FillPassRows(rows.set, 0, 1, 0, 4, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0][9], 0xff);
}

TEST_F(PlacementTest, WhiteFromAPlaneIsMaskedByTheDensityLevel) {
    Colours(6, 2);
    param.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    param.MachineSettings.HeadArrangement.WhiteHeadDataSource = 1;
    param.MachineSettings.HeadArrangement.WhiteInkThickness = 0;
    auto loader = Loaded(
        {.Colours = 6, .Width = 32, .Lines = 1},
        [](int32_t, int32_t plane, std::span<uint8_t> b) {
            std::fill(b.begin(), b.end(), static_cast<uint8_t>(plane == 5 ? 0xff : 0x11 * plane));
        },
        1);
    Rows rows(1, 4);
    // Six colours in six planes: white channels 4 and 5 take planes 4 and 5, unmasked at level 0.
    loader->FillPassRows(rows.set, 0, 1, 0, 4, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0], std::vector<uint8_t>(4, 0x44));
    param.MachineSettings.HeadArrangement.WhiteInkThickness = 1;
    loader->FillPassRows(rows.set, 0, 1, 0, 5, 1, 0, 0, 0);
    const std::set<uint8_t> level1{0xc0, 0x00, 0x0c, 0x30, 0x03};
    for (uint8_t b : rows.bytes[0])
        EXPECT_TRUE(level1.count(b));
}

TEST_F(PlacementTest, WhiteUnionOfColourPlanesLeavesTheSettingsAlone) {
    Colours(6, 2); // four colours: no light inks
    param.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    param.MachineSettings.bCheckC = 1;
    param.MachineSettings.bCheckY = 1;
    param.MachineSettings.bCheckLC = 1;
    auto loader = Loaded(
        {.Colours = 6, .Width = 8, .Lines = 1},
        [](int32_t, int32_t plane, std::span<uint8_t> b) { b[0] = static_cast<uint8_t>(1 << plane); }, 1);
    Rows rows(1, 1);
    loader->FillPassRows(rows.set, 0, 1, 0, 4, 1, 0, 0, 0);
    // C is plane 2, Y plane 0; LC (plane 4) is not part of a four-colour union.
    EXPECT_EQ(rows.bytes[0][0], 0x05);
    EXPECT_EQ(param.MachineSettings.bCheckLC, 1);
    EXPECT_FALSE(loader->WhiteUnion().lc);
}

TEST_F(PlacementTest, RefusedArgumentsPlaceNothing) {
    Colours(4, 0);
    auto loader = Loaded({.Colours = 4, .Width = 32, .Lines = 1}, loadertest::NumberedLines(), 1);
    Rows rows(2, 4);
    loader->FillPassRows(rows.set, 0, loader->BufferLines + 1, 0, 0, 1, 0, 0, 0);
    loader->FillPassRows(rows.set, 0, 1, 0, 4 + 9, 1, 0, 0, 0);
    // Rows outside the set and a byte column past the row are skipped.
    loader->FillPassRows(rows.set, 1, 4, 0, 0, 1, 0, 0, 0);
    loader->FillPassRows(rows.set, 0, 1, 100, 0, 1, 0, 0, 0);
    EXPECT_EQ(rows.bytes[0], std::vector<uint8_t>(4, kUntouched));
}

TEST_F(PlacementTest, FileSetPlacesFromTheChosenFileAndWhiteRowsOfColourChannels) {
    Colours(6, 2);
    param.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    param.MachineSettings.HeadArrangement.WhiteInkThickness = 0;
    auto fill = [](uint8_t v) {
        return [v](int32_t, int32_t, std::span<uint8_t> b) { std::fill(b.begin(), b.end(), v); };
    };
    auto a = Raster({.Colours = 4, .Width = 16, .Lines = 2}, fill(0x11), "a.prn");
    auto b = Raster({.Colours = 4, .Width = 16, .Lines = 2}, fill(0x22), "b.prn");
    auto set = CLoadFromDefault::CreateForFileSet({a, b}, 16, 0, 0, task, param);
    ASSERT_EQ(set->ReadPassLines(2, 0), 2);
    set->ReadPassLines(2, 0);
    Rows rows(2, 2);
    set->FillPassRows(rows.set, 0, 1, 0, 0, 1, 0, 1, 0);
    EXPECT_EQ(rows.bytes[0], (std::vector<uint8_t>{0x22, 0x22}));
    // The third row set of white style 5: a colour channel filled as white.
    set->FillPassRows(rows.set, 1, 1, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(rows.bytes[1], (std::vector<uint8_t>{0xff, 0xff}));
    // A file the set does not have places nothing.
    Rows untouched(1, 2);
    set->FillPassRows(untouched.set, 0, 1, 0, 0, 1, 0, 2, 0);
    EXPECT_EQ(untouched.bytes[0], std::vector<uint8_t>(2, kUntouched));
}
