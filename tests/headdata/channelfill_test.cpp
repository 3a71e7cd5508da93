#include "headdata/feathermask.h"
#include "headdata/featherrows.h"
#include "headdata/konicatransfer.h"
#include "headdata/whitestyles.h"
#include "tests/headdata/channeltable_fixture.h"
#include "tests/headdata/packer_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using testsupport::PackerTest;

namespace {

// The fixture's layout: four heads of eight nozzles per colour, ink order = group, one level, so the
// nozzle kHead (head order) of group g sits at stack position g + 4 x kHead. KM512i places nozzle k in
// slot k on the head's channel (its group) and reverses the nozzle order of even heads.
class FillTest : public PackerTest {
protected:
    static constexpr int kWidth = 800; // the whole image, from the first image column

    FillTest() { param.MachineSettings.OutputBitWidth = 16; }

    std::unique_ptr<CKonicaTransfer> MakeFill(int colour = 0, bool loader = false) {
        auto t = std::make_unique<CKonicaTransfer>();
        initResult = t->Init(job(), &task, loader ? FakeLoader() : nullptr, colour, 0, 0);
        EXPECT_TRUE(initResult);
        for (auto& head : t->Heads)
            head.CurFwdLow = 8 * t->ImageStartByte;
        t->PassWidth = kWidth;
        const auto& h = param.MachineSettings.HeadArrangement;
        rowBytes = t->RowWidthBits / 8;
        bitWidth = param.MachineSettings.OutputBitWidth;
        card = std::make_unique<testsupport::ChannelTableCard>(
            h.PreBlankHoleNo + h.HeadHoleNo + h.PostBlankHoleNo, bitWidth, rowBytes, 0);
        return t;
    }
    PackerJob job() {
        PackerJob j = Job();
        j.Feather = &feather;
        j.PassMasks = planes;
        j.Masks.RowBytes = &maskRowBytes;
        return j;
    }
    // The slot and pass row of nozzle kHead of group g.
    static std::pair<int, int> Nozzle(const CKonicaTransfer& t, int g, int kHead) {
        for (int k = 0; k < 8; ++k) {
            int kh = -1;
            const int row = t.GetNozzleRow(g, k, t.HeadIndexOfGroup[static_cast<std::size_t>(g)], kh);
            if (kh == kHead)
                return {k, row};
        }
        ADD_FAILURE() << "no nozzle " << kHead << " in group " << g;
        return {0, 0};
    }
    static void Ink(CKonicaTransfer& t, int g, int kHead, std::uint8_t byte = 0xFF) {
        auto& row = t.Rows[static_cast<std::size_t>(Nozzle(t, g, kHead).second)];
        std::fill(row.begin(), row.end(), byte);
    }
    // Byte j of the table row that nozzle kHead of group g fills.
    std::uint8_t Placed(const CKonicaTransfer& t, int g, int kHead, int j, int channel = -1) const {
        const int slot = Nozzle(t, g, kHead).first;
        return card
            ->table[static_cast<std::size_t>((slot * bitWidth + (channel < 0 ? g : channel)) * rowBytes + j)];
    }
    bool Dot(int slot, int channel, int column) const {
        return card->Dot(slot, channel, column, bitWidth, rowBytes);
    }
    int InkedBits() const { return card->InkedBits(); }

    FeatherSetting feather;
    PassMaskPlanes planes;
    std::int32_t maskRowBytes = 0;
    std::int64_t rowBytes = 0;
    int bitWidth = 16;
    std::unique_ptr<testsupport::ChannelTableCard> card;
};

// Mask rows of distinct bytes: A's byte x of row r is r * 31 + x * aStep + a0, B's r * 17 + x * 3 + b0.
void FillMasks(FeatherMaskPlane& maskA, FeatherMaskPlane& maskB, int aStep, int a0, int b0) {
    for (int r = 0; r < maskA.Rows(); ++r)
        for (int x = 0; x < maskA.RowBytes(); ++x) {
            maskA.Row(r)[x] = static_cast<std::uint8_t>(r * 31 + x * aStep + a0);
            maskB.Row(r)[x] = static_cast<std::uint8_t>(r * 17 + x * 3 + b0);
        }
}

TEST_F(FillTest, RandomPassMasksComeFromThePlaneOfThePassAndChannel) {
    std::vector<std::vector<std::uint8_t>> colourPlanes(
        2, std::vector<std::uint8_t>(PassMaskPlanes::kRows * 240));
    std::vector<std::vector<std::uint8_t>> whitePlanes = colourPlanes;
    for (std::size_t i = 0; i < colourPlanes[1].size(); ++i) {
        colourPlanes[1][i] = static_cast<std::uint8_t>(i * 7 + 1);
        whitePlanes[1][i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    std::int32_t planeIndex = 1, rowOffset = 3190;
    std::uint8_t built = 1;
    planes = {&colourPlanes, &whitePlanes, &planeIndex, &rowOffset, &built};
    task.FeatherFlag = 1;
    task.PassCount = 2;
    auto& m = param.MachineSettings;
    m.HeadArrangement.WhiteColorNo = 1;
    m.HeadArrangement.NumOfWhiteInUse = 1;

    struct Case {
        int colour, solid, mask2w, superColour;
        bool built;
        int plane;         // 0 colour, 1 white, -1 none
        std::int64_t skew; // plane columns read further on
    };
    const Case cases[] = {
        {0, 0, 0, 0, true, 0, 0},  {1, 1, 0, 0, true, 0, 20}, {3, 0, 1, 0, true, 1, 0},
        {3, 3, 0, 0, true, 0, 60}, {3, 0, 0, 1, true, -1, 0}, {0, 0, 0, 0, false, -1, 0},
    };
    for (const Case& c : cases) {
        m.SolidColorMode = c.solid;
        m.Mask2WValue = c.mask2w;
        m.HeadArrangement.WhiteSuperColor = c.superColour;
        built = c.built ? 1 : 0;
        auto t = MakeFill(c.colour);
        Ink(*t, 1, 2);
        t->FillChannelTable(&card->view, 0, 0);
        const std::int64_t row = Nozzle(*t, 1, 2).second;
        const auto& plane = c.plane == 1 ? whitePlanes[1] : colourPlanes[1];
        // The planes are read from the strip's start; the fixture has no strip, so from the image.
        const std::size_t planeRow =
            static_cast<std::size_t>((row + rowOffset) % PassMaskPlanes::kRows) * 240;
        for (int j = 0; j < kWidth / 8; ++j) {
            const std::uint8_t expected =
                c.plane < 0 ? 0xFF : plane[planeRow + static_cast<std::size_t>((j + c.skew) % 240)];
            ASSERT_EQ(Placed(*t, 1, 2, j), expected) << "colour " << c.colour << ", byte " << j;
        }
    }
}

TEST(FeatherRows, AndMaskRowReadsFromTheOffsetAndClearsWithoutAMask) {
    const std::uint8_t mask[] = {0xF0, 0x0F, 0x3C};
    std::vector<std::uint8_t> row(4, 0xFF);
    headdata::AndMaskRow(mask, 3, row.data(), 3, 1);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0x0F, 0x3C, 0x00, 0xFF})); // past the mask counts as 0
    headdata::AndMaskRow(nullptr, 0, row.data(), 2, 0);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0xFF}));
}

TEST_F(FillTest, FeatherBandsMaskTheirNozzlesWithTheirMaskRows) {
    // One band of four lines: positions 0-3 take mask A, 8-11 (after the featherless lines) mask B.
    feather.FeatherMode = 1;
    feather.FeatherLinesList = {0, 4, 0, 0};
    featherlessLines = 8;
    maskRowBytes = 50;
    FeatherMaskPlane maskA(4, 50 + kFeatherRowSlack), maskB(4, 50 + kFeatherRowSlack);
    FillMasks(maskA, maskB, 1, 0, 0);
    MaskRowTable cwc(4, std::vector<std::uint8_t>(50 + kFeatherRowSlack, 0x81));

    param.MachineSettings.SolidColorMode = 1; // colour 1 reads its masks 20 bytes on
    for (const bool cwcMasks : {false, true}) {
        auto t = MakeFill(1);
        t->MaskA = &maskA;
        t->MaskB = &maskB;
        t->JobMask1 = cwcMasks ? &cwc : nullptr;
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 8; ++k)
                Ink(*t, g, k);
        t->FillChannelTable(&card->view, 0, 0);
        for (int j = 0; j < kWidth / 8; ++j) {
            SCOPED_TRACE(testing::Message() << (cwcMasks ? "CWC masks" : "feather masks") << ", byte " << j);
            const bool masked = j < 50;
            // Position 1: group 1, nozzle 0 (band A, row 1); position 9: group 1, nozzle 2 (band B, row 1).
            const std::uint8_t a = cwcMasks ? 0x81 : maskA.Row(1)[j + 20];
            ASSERT_EQ(Placed(*t, 1, 0, j), masked ? a : 0xFF);
            // Band B has no second CWC table: its rows are cleared.
            const std::uint8_t b = cwcMasks ? 0x00 : maskB.Row(1)[j + 20];
            ASSERT_EQ(Placed(*t, 1, 2, j), masked ? b : 0xFF);
            ASSERT_EQ(Placed(*t, 1, 1, j), 0xFF); // position 5 lies in no band
        }
    }
}

TEST_F(FillTest, OverlappingWhiteTakesTheHalfMasks) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.IfPrintWhite = 1;
    h.WhiteColorNo = 1;
    h.NumOfWhiteInUse = 1;
    feather.FeatherMode = 1;
    feather.FeatherLinesList = {0, 4, 0, 0};
    featherlessLines = 8;
    maskRowBytes = 100;
    MaskRowTable halfA(2, std::vector<std::uint8_t>(600, 0x0F)),
        halfB(2, std::vector<std::uint8_t>(600, 0x3C));
    auto t = MakeFill(3);
    t->WhiteOverlap = 1;
    t->JobMask5 = &halfA;
    t->JobMask6 = &halfB;
    for (int k = 0; k < 8; ++k)
        Ink(*t, 1, k);
    t->FillChannelTable(&card->view, 0, 0);
    // The half band of two lines starts half-way down the stack (position 16), its B part two lines on.
    EXPECT_EQ(Placed(*t, 1, 4, 10), 0x0F); // position 17
    EXPECT_EQ(Placed(*t, 1, 5, 10), 0x3C); // position 21
    EXPECT_EQ(Placed(*t, 1, 0, 10), 0xFF); // position 1: the full bands are not used
}

TEST(WhiteStyles, EachStyleKeepsItsPartOfTheStack) {
    headdata::WhiteStylePoints s;
    s.R = s.R2 = 32;
    const std::int64_t thirds[] = {10, 20, 30}, fifths[] = {6, 12, 18, 24, 30}, quarters[] = {8, 16, 24, 32};
    std::copy(std::begin(thirds), std::end(thirds), s.third);
    std::copy(std::begin(fifths), std::end(fifths), s.fifth);
    std::copy(std::begin(quarters), std::end(quarters), s.quarter);
    struct Case {
        int style;
        bool white, first;
        int oil, oilRow, enhance;
        bool vx, reverse, eight;
        std::int64_t p;
        int keep;
    };
    const Case cases[] = {
        // styles 0 and 1: only the two colour-and-white rows of a varnish layout
        {0, false, false, 0, 0, 0, true, false, false, 19, 1},
        {1, true, false, 0, 0, 0, true, false, false, 21, 0},
        {0, false, false, 0, 0, 0, false, false, false, 31, 1},
        // style 2: colour in the upper half, white in the lower; style 3 the other way round
        {2, false, false, 0, 0, 0, false, false, false, 15, 1},
        {2, false, false, 0, 0, 0, false, false, false, 16, 0},
        {2, false, false, 0, 0, 1, false, false, false, 16, 1},
        {2, true, false, 0, 0, 1, false, false, false, 15, 0},
        {2, true, false, 0, 0, 0, false, false, false, 16, 1},
        {2, true, false, 1, 1, 0, false, false, false, 3, 1},
        {3, false, false, 0, 0, 0, false, false, false, 3, 0},
        {3, true, false, 0, 0, 0, false, false, false, 3, 1},
        {2, false, false, 0, 0, 0, false, true, false, 3, 0},
        {2, false, false, 0, 0, 0, false, true, false, 20, 1},
        // style 4: colour, white, colour thirds; the stack end clears
        {4, false, false, 0, 0, 0, false, false, false, 5, 1},
        {4, false, false, 0, 0, 0, false, false, false, 15, 0},
        {4, false, false, 0, 0, 1, false, false, false, 15, 1},
        {4, false, false, 0, 0, 1, false, false, false, 30, 0},
        {4, true, false, 0, 0, 0, false, false, false, 15, 1},
        {4, true, false, 0, 0, 0, false, false, false, 25, 0},
        {4, true, false, 1, 1, 0, false, false, false, 5, 1},
        {4, true, false, 0, 0, 0, false, true, false, 11, 0}, // reversed: the thirds start at 2
        {4, true, false, 0, 0, 0, false, true, false, 12, 1},
        {4, false, false, 0, 0, 0, false, true, false, 1, 0},
        {4, true, false, 0, 0, 0, false, false, true, 8, 1}, // two white rows of eight: quarters
        {4, true, false, 0, 0, 0, false, false, true, 16, 0},
        {4, false, false, 0, 0, 0, false, false, true, 24, 0},
        // style 5: colour, white, colour 0, white, colour fifths
        {5, false, true, 0, 0, 0, false, false, false, 13, 1},
        {5, false, false, 0, 0, 0, false, false, false, 13, 0},
        {5, false, false, 0, 0, 0, false, false, false, 7, 0},
        {5, true, false, 0, 0, 0, false, false, false, 7, 1},
        {5, true, false, 0, 0, 0, false, false, false, 20, 1},
        {5, false, false, 0, 0, 0, false, false, false, 25, 1},
        {5, true, false, 1, 1, 0, false, false, false, 30, 0},
        {5, true, false, 0, 0, 0, false, true, false, 8, 1}, // reversed: the fifths start at 2
        // style 6: white, colour, oil thirds
        {6, false, false, 0, 0, 0, false, false, false, 15, 1},
        {6, false, false, 0, 0, 0, false, false, false, 5, 0},
        {6, true, false, 0, 0, 0, false, false, false, 5, 1},
        {6, true, false, 0, 1, 0, false, false, false, 25, 1},
        {6, true, false, 0, 1, 0, false, false, false, 5, 0},
        {6, true, false, 1, 1, 0, false, false, false, 5, 1},
        // style 7: colour, white, colour, oil quarters
        {7, false, false, 0, 0, 0, false, false, false, 20, 1},
        {7, false, false, 0, 0, 0, false, false, false, 10, 0},
        {7, true, false, 0, 0, 0, false, false, false, 10, 1},
        {7, true, false, 0, 1, 0, false, false, false, 20, 0},
        {7, true, false, 1, 1, 0, false, false, false, 20, 1},
        {7, true, false, 1, 1, 0, false, false, false, 32, 0},
        {9, false, false, 0, 0, 0, false, false, false, 40, 1},
    };
    for (const Case& c : cases) {
        s.R2 = c.vx ? 20 : 32;
        s.reverse = c.reverse;
        s.twoWhiteRow8 = c.eight;
        headdata::WhiteStyleRow row;
        row.style = c.style;
        row.white = c.white;
        row.firstColour = c.first;
        row.oil = c.oil;
        row.oilRow = c.oilRow;
        row.enhance = c.enhance;
        row.vxMode = c.vx;
        row.p = row.p0 = c.p;
        EXPECT_EQ(headdata::KeepRowForStyle(s, row), c.keep)
            << "style " << c.style << (c.white ? " white" : " colour") << " at " << c.p;
    }
}

TEST_F(FillTest, WhiteStylesClearAndFeedRowsByStackPosition) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.IfPrintWhite = 1;
    h.WhiteColorNo = 1;
    h.NumOfWhiteInUse = 1;
    struct Case {
        int style, colour, g, kHead;
        std::uint8_t placed; // Rows 0xFF, SecondRows 0x0F, ThirdRows 0x3C
    };
    const Case cases[] = {
        {2, 0, 0, 3, 0xFF},                     // position 12: the colour half
        {2, 0, 0, 4, 0x00},                     // position 16: the white half
        {2, 3, 0, 4, 0xFF}, {4, 0, 1, 3, 0x00}, // position 13: the white third
        {4, 0, 1, 5, 0x0F},                     // position 21: the last colour third takes the second rows
        {5, 0, 1, 3, 0x3C}, // position 13: colour 0 between the whites takes the third rows
        {5, 1, 1, 3, 0x00}, {5, 1, 1, 6, 0x0F}, // position 25
    };
    for (const Case& c : cases) {
        h.WhiteHeadPrintStyle = c.style;
        auto t = MakeFill(c.colour);
        Ink(*t, c.g, c.kHead);
        const auto row = static_cast<std::size_t>(Nozzle(*t, c.g, c.kHead).second);
        if (!t->SecondRows.empty())
            t->SecondRows[row].assign(t->SecondRows[row].size(), 0x0F);
        if (!t->ThirdRows.empty())
            t->ThirdRows[row].assign(t->ThirdRows[row].size(), 0x3C);
        t->FillChannelTable(&card->view, 0, 0);
        EXPECT_EQ(Placed(*t, c.g, c.kHead, 40), c.placed)
            << "style " << c.style << ", colour " << c.colour << ", group " << c.g << ", nozzle " << c.kHead;
    }
}

TEST_F(FillTest, WhiteShrinkClearsTheImageEdges) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.WhiteColorNo = 1;
    h.NumOfWhiteInUse = 1;
    h.WhiteShrinkLeft = 1.0;  // 28 columns at 720 dpi
    h.WhiteShrinkRight = 0.5; // 14 columns
    struct Case {
        int colour, style, pixels, mirror;
        bool cut;
        int width;
        int fromStart, atEnd; // columns cleared; -1: nothing placed
    };
    const Case cases[] = {
        {3, 0, 0, 0, false, 800, 14, 28},
        {3, 0, 790, 0, false, 800, 14, 38}, // the ten columns the line has past its image
        {3, 0, 790, 1, false, 800, 24, 28}, // mirrored: on the other side
        {3, 0, 0, 0, true, 800, 0, 0},      // cut jobs keep their edges
        {0, 0, 0, 0, false, 800, 0, 0},     // colour only shrinks with style 5 on channel 0
        {0, 5, 0, 0, false, 800, 14, 28},
        {1, 5, 0, 0, false, 800, 0, 0},
        {3, 0, 0, 0, false, 40, -1, -1}, // a pass narrower than both edges places nothing
    };
    for (const Case& c : cases) {
        h.WhiteHeadPrintStyle = c.style;
        task.PixelWidth = c.pixels;
        task.MirrorIndex = c.mirror;
        task.CutEnabled = c.cut;
        task.CutLastByte = 99; // the whole line
        auto t = MakeFill(c.colour, c.pixels > 0);
        t->PassWidth = c.width;
        Ink(*t, 2, 1);
        Ink(*t, 3, 0);
        t->FillChannelTable(&card->view, 0, 0);
        const int slot = Nozzle(*t, 2, 1).first;
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << ", style " << c.style << ", pixels "
                                        << c.pixels << ", mirror " << c.mirror << ", cut " << c.cut);
        if (c.fromStart < 0) {
            EXPECT_EQ(InkedBits(), 0);
            continue;
        }
        EXPECT_EQ(InkedBits(), 2 * (c.width - c.fromStart - c.atEnd));
        for (int x : {0, c.fromStart - 1, c.fromStart, kWidth - c.atEnd - 1, kWidth - c.atEnd, kWidth - 1}) {
            if (x >= 0 && x < kWidth) {
                EXPECT_EQ(Dot(slot, 2, x), x >= c.fromStart && x < kWidth - c.atEnd) << "column " << x;
            }
        }
    }
}

TEST_F(FillTest, StartColumnAndStaggerOfANozzle) {
    auto& m = param.MachineSettings;
    struct Case {
        const char* head;
        int offline, makeLog, forward;
        int column; // where image column 5 of nozzle 0 lands; -1: its column in the row
    };
    const Case cases[] = {
        {"Polaris512", 0, 0, 1, 5 + 28}, // even nozzles of the Polaris row sit 1/25 inch further
        {"Polaris512", 1, 0, 1, 5},      // offline there is no stagger
        {"Polaris512", 1, 1, 1, -1},     // and with logging the pass starts at the row's start
        {"KM512i", 0, 0, 0, 5},          // reverse passes end at their window's high column
    };
    for (const Case& c : cases) {
        m.CurrentPrinter.HeadManufacturer = c.head;
        param.SystemSettings.OfflineDebugMode = c.offline;
        param.SystemSettings.IsMakeLog = c.makeLog;
        auto t = MakeFill();
        t->Forward = static_cast<std::uint8_t>(c.forward);
        for (auto& head : t->Heads)
            head.CurRevHigh = 8 * t->ImageStartByte + kWidth - 1;
        int kHead = -1;
        const int row = t->GetNozzleRow(0, 0, t->HeadIndexOfGroup[0], kHead);
        t->Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(t->ImageStartByte)] =
            0x04; // column 5
        t->FillChannelTable(&card->view, 0, 0);
        EXPECT_EQ(InkedBits(), 1) << c.head;
        EXPECT_TRUE(Dot(0, 0, c.column < 0 ? 8 * t->ImageStartByte + 5 : c.column))
            << c.head << " offline " << c.offline << " log " << c.makeLog;
    }
}

TEST_F(FillTest, EveryNozzleOfEveryHeadModelReachesAHeadWord) {
    struct Model {
        const char* head;
        int nozzles;
    };
    const Model models[] = {{"N/A", 128},          {"KM512", 512},      {"KM512i", 512},
                            {"KM512-2C", 512},     {"KM1024", 512},     {"KM1024i", 512},
                            {"KM1024a", 512},      {"Xaar382", 384},    {"Polaris512", 256},
                            {"SG1024-2C", 1024},   {"Ricoh Gen5", 320}, {"Ricoh Gen6", 320},
                            {"Kyocera-KJ4A", 1328}};
    auto& m = param.MachineSettings;
    auto& h = m.HeadArrangement;
    param.SystemSettings.OfflineDebugMode = 1; // no stagger: the few columns packed hold every nozzle's dots
    // Heads on channels 0, 2, 4 and 6, so that the second row of a folded head (one channel up) is its own.
    for (int head = 0; head < 4; ++head)
        h.MergeBit[static_cast<std::size_t>(2 * head + 1)] = 2 * head;
    for (const Model& model : models)
        for (const int width : {16, 24, 32, 48, 64})
            for (const int usb : {0, 1}) {
                SCOPED_TRACE(testing::Message() << model.head << " at " << width << " bits, usb " << usb);
                m.CurrentPrinter.HeadManufacturer = model.head;
                h.HeadHoleNo = model.nozzles;
                m.OutputBitWidth = width;
                m.UsbChannelsMode = usb;
                auto t = MakeFill();
                t->SetPacing(false); // the pool's pauses only cost time here (KonicaTest covers them)
                t->PassWidth = 8;
                for (auto& row : t->Rows)
                    row.assign(row.size(), 0xFF);
                t->FillChannelTable(&card->view, 0, 0);
                const auto layout = t->WordLayout(width, false);
                std::vector<std::uint8_t> out(static_cast<std::size_t>(headdata::OutputBytesNeeded(layout)));
                t->SetOutputBufferBytes(static_cast<std::int64_t>(out.size()));
                const bool packed = width == 16   ? t->PackPass16(out.data(), -1, &card->view, 0)
                                    : width == 24 ? t->PackPass24(out.data(), -1, &card->view, 0)
                                    : width == 32 ? t->PackPass32(out.data(), -1, &card->view, 0)
                                    : width == 48 ? t->PackPass48(out.data(), -1, &card->view, 0)
                                                  : t->PackPass64(out.data(), -1, &card->view, 0);
                ASSERT_TRUE(packed);
                // Every nozzle has its own slot and channel: count the pairs that carry a dot.
                std::set<std::pair<std::int64_t, int>> reached;
                const int wordBytes = width / 8;
                for (std::size_t word = 0; word < out.size() / static_cast<std::size_t>(wordBytes); ++word)
                    for (int c = 0; c < width; ++c)
                        if (out[word * static_cast<std::size_t>(wordBytes) +
                                static_cast<std::size_t>(c / 8)] &
                            (1u << (c % 8)))
                            reached.insert({static_cast<std::int64_t>(word) % layout.packedSlots, c});
                EXPECT_EQ(reached.size(), static_cast<std::size_t>(4 * model.nozzles));
            }
}

// The plan works the head model's part of each nozzle out once a head and keeps the nozzles' slot places
// from pass to pass: a plan made in the memory of one for another layout is the fresh plan, and each copy
// has the row, start and stagger the per-nozzle lookups give.
TEST_F(FillTest, APlanKeptFromAnotherLayoutIsTheFreshOne) {
    struct Layout {
        const char* head;
        int width, usb, preBlank, nozzles;
    };
    // Nozzle counts of each model's own, so that every nozzle has a slot.
    const Layout layouts[] = {
        {"KM512i", 16, 0, 0, 8},       {"KM512i", 16, 0, 1, 8},          {"Polaris512", 16, 1, 0, 256},
        {"Polaris512", 32, 1, 0, 256}, {"SG1024-2C", 32, 0, 0, 1024},    {"KM1024i", 48, 0, 0, 512},
        {"KM1024a", 48, 0, 0, 512},    {"Kyocera-KJ4A", 64, 0, 1, 1328}, {"Kyocera-KJ4A", 64, 1, 1, 1328},
    };
    auto& m = param.MachineSettings;
    headdata::ChannelFill kept;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.head << " at " << l.width << " bits, usb " << l.usb << ", "
                                        << l.preBlank << " blank, " << l.nozzles << " nozzles");
        m.CurrentPrinter.HeadManufacturer = l.head;
        m.OutputBitWidth = l.width;
        m.UsbChannelsMode = l.usb;
        m.HeadArrangement.PreBlankHoleNo = l.preBlank;
        m.HeadArrangement.HeadHoleNo = l.nozzles;
        auto t = MakeFill();
        for (auto& head : t->Heads)
            head.CurFwdLow = 8 * t->ImageStartByte + 40; // room for the start shifts of the folded head
        t->PlanChannelFill(0, 0, kept);
        const headdata::ChannelFill fresh = t->PlanChannelFill(0, 0);
        using Copy =
            std::tuple<std::int64_t, const void*, std::int64_t, std::int64_t, std::int64_t, bool, bool>;
        const auto fields = [](const headdata::ChannelFill& f) {
            std::vector<Copy> v;
            for (const auto& c : f.copies)
                v.emplace_back(c.tableRow, c.source, c.start, c.shift, c.count, c.straight, c.clear);
            return v;
        };
        ASSERT_EQ(fields(kept), fields(fresh));
        ASSERT_EQ(fresh.copies.size(), static_cast<std::size_t>(4 * l.nozzles));
        std::multiset<std::tuple<std::int32_t, std::int32_t, std::int64_t, std::int64_t>> expected, planned;
        for (int g = 0; g < 4; ++g) {
            const int head = t->HeadIndexOfGroup[static_cast<std::size_t>(g)];
            for (int k = 0; k < l.nozzles; ++k) {
                int kHead = -1;
                const std::int32_t row = t->GetNozzleRow(g, k, head, kHead);
                const std::int64_t start =
                    t->ShiftKj4aStart(t->Heads[static_cast<std::size_t>(g)].CurFwdLow, head, k, t->XDpi);
                expected.insert({row, kHead, start, t->StaggerShift(g, k)});
            }
        }
        for (const auto& c : fresh.copies)
            planned.insert({c.row, c.kHead, c.start, c.shift});
        EXPECT_EQ(planned, expected);
    }
}

// A width the settings never hold (they keep 16 to 64) plans nothing, instead of a table of no rows.
TEST_F(FillTest, AWidthOfNoBitsPlansNothing) {
    auto t = MakeFill();
    for (const int width : {0, -16}) {
        param.MachineSettings.OutputBitWidth = width;
        EXPECT_TRUE(t->PlanChannelFill(0, 0).copies.empty()) << width;
    }
}

std::vector<std::uint8_t> Scrambled(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// The fused fill and pack, a window of the table at a time, against every colour's fill of the whole
// table followed by the plain pack: windows of one slot and a few bytes, windows ending inside the pass,
// parts of the slots as the workers take them, and the packer's own call. Passes that start on bytes
// and nothing masks have rows the pack reads from the pass rows, and rows nothing writes (the blank
// slot) that it reads as zeros, beside rows made in the window.
TEST_F(FillTest, FillAndPackByWindowsGivesTheWordsOfTheWholeTable) {
    param.MachineSettings.HeadArrangement.PreBlankHoleNo = 1; // nine slots
    feather.FeatherMode = 1;
    feather.FeatherLinesList = {0, 2, 0, 0};
    featherlessLines = 4;
    maskRowBytes = 60;
    FeatherMaskPlane maskA(2, 60 + kFeatherRowSlack), maskB(2, 60 + kFeatherRowSlack);
    FillMasks(maskA, maskB, 5, 1, 2);
    struct Case {
        int bitWidth, cards, greyBits;
        bool forward, feathered, columnPattern, interleave;
        int nozzles = 8;      // more: the packer's call splits the slots over its workers
        bool onBytes = false; // every head's part starts on a byte, and the pass is whole bytes
    };
    const Case cases[] = {
        {16, 1, 1, true, false, false, false},
        {24, 1, 2, false, true, false, false},
        {32, 1, 2, true, true, true, false},
        {48, 1, 1, false, false, true, true},
        {64, 1, 2, false, true, false, true},
        {32, 2, 2, false, true, false, false},
        {64, 2, 1, true, false, true, false},
        {48, 1, 2, true, true, false, false},
        {16, 1, 2, false, true, true, false, 70},
        {64, 2, 2, true, true, false, false, 40},
        {48, 1, 1, false, false, false, false, 70}, // windows of one unit of 32 slots
        {32, 1, 1, true, false, false, false, 70, true},
        {24, 1, 2, false, false, false, true, 70, true},
        {64, 2, 2, false, false, false, false, 40, true},
        {32, 1, 2, true, true, false, false, 70, true},
    };
    std::atomic<std::int32_t> interleavePass{1};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.bitWidth) + " bits, " + std::to_string(c.cards) +
                                 " cards, b " + std::to_string(c.greyBits) + (c.forward ? " fwd" : " rev") +
                                 (c.feathered ? ", feathered" : "") +
                                 (c.columnPattern ? ", column pattern" : "") +
                                 (c.interleave ? ", interleaved" : "") + (c.onBytes ? ", on bytes" : "");
        SCOPED_TRACE(what);
        param.MachineSettings.OutputBitWidth = c.bitWidth;
        param.MachineSettings.OutputCardNum = c.cards;
        task.GreyBits = c.greyBits;
        task.FeatherFlag = c.columnPattern ? 2 : 0;
        task.InterpolationIndex = c.interleave ? 1 : 0;
        feather.FeatherMode = c.feathered ? 1 : 0;
        param.MachineSettings.HeadArrangement.HeadHoleNo = c.nozzles;
        const std::int64_t slots = c.nozzles + 1;
        std::vector<std::unique_ptr<CKonicaTransfer>> packers;
        std::vector<CKonicaTransfer*> colours;
        for (int colour = 0; colour < 4; ++colour) {
            auto t = MakeFill(colour);
            t->Forward = c.forward ? 1 : 0;
            t->InterleavePass = &interleavePass;
            t->MaskA = &maskA;
            t->MaskB = &maskB;
            t->WorkerCount = 3;
            t->SetPacing(false);
            // Each head on a channel of its own, as on a machine, so that a row has one copy.
            if (c.onBytes)
                for (int g = 0; g < 4; ++g) {
                    const int head = t->HeadIndexOfGroup[static_cast<std::size_t>(g)];
                    t->MergeBitTable[static_cast<std::size_t>(2 * head + 1)] =
                        c.cards == 2 ? (colour % 2) * c.bitWidth + (colour / 2) * 4 + g : colour * 4 + g;
                }
            // Starts off the byte boundaries, and a pass that ends inside a byte; or both on bytes.
            t->PassWidth = c.onBytes ? kWidth - 16 : kWidth - 3;
            for (int g = 0; g < 4; ++g) {
                auto& head = t->Heads[static_cast<std::size_t>(g)];
                head.CurFwdLow = 8 * t->ImageStartByte + (c.onBytes ? 8 * (g % 2) : 3 * g + colour);
                head.CurRevHigh = head.CurFwdLow + t->PassWidth - 1;
            }
            for (std::size_t r = 0; r < t->Rows.size(); ++r)
                t->Rows[r] =
                    Scrambled(t->Rows[r].size(), static_cast<std::uint32_t>(r * 7 + colour * 1000 + 1));
            colours.push_back(t.get());
            packers.push_back(std::move(t));
        }
        CKonicaTransfer& first = *packers.front();
        const bool pairs = c.greyBits == 2 && c.bitWidth % 32 == 0 && !(c.cards == 2 && c.bitWidth == 32);
        const auto layout = first.WordLayout(c.bitWidth, pairs);
        ASSERT_EQ(layout.packedSlots, slots);
        const auto outBytes = headdata::OutputBytesNeeded(layout);
        first.SetOutputBufferBytes(outBytes);
        const std::int64_t tableBytes = layout.tableSlots * c.bitWidth * rowBytes;

        for (int cardIndex = 0; cardIndex < c.cards; ++cardIndex) {
            SCOPED_TRACE(testing::Message() << "card " << cardIndex);
            std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
            PassChannelTable view{table.data(), tableBytes};
            for (auto* t : colours)
                t->FillChannelTable(&view, 1, cardIndex);
            std::vector<std::uint8_t> expected(static_cast<std::size_t>(outBytes));
            ASSERT_TRUE(headdata::PackHeadWords(layout, view, 0, slots, expected.data(), outBytes));

            std::vector<headdata::ChannelFill> fills;
            std::vector<headdata::ColourFill> colourFills;
            for (auto* t : colours)
                fills.push_back(t->PlanChannelFill(1, cardIndex));
            for (std::size_t i = 0; i < colours.size(); ++i)
                colourFills.push_back({colours[i], &fills[i]});
            const std::int64_t W = c.bitWidth;
            // one slot of 5 bytes, one slot of 16, all slots of 64 (the pass's end inside the second),
            // everything at once
            for (const std::int64_t scratchBytes : {W * 5, W * 16, slots * W * 64, std::int64_t{1} << 20}) {
                for (const std::int64_t split : {slots, std::int64_t{4}}) {
                    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(scratchBytes), 0xA5);
                    // Zero, as the plain pack's: in reverse order the columns past the pass's end are not
                    // written.
                    std::vector<std::uint8_t> out(static_cast<std::size_t>(outBytes));
                    ASSERT_TRUE(headdata::FillAndPackSlots(layout, colourFills, scratch.data(), scratchBytes,
                                                           0, split, out.data(), outBytes));
                    ASSERT_TRUE(headdata::FillAndPackSlots(layout, colourFills, scratch.data(), scratchBytes,
                                                           split, slots - split, out.data(), outBytes));
                    EXPECT_EQ(out, expected) << "scratch " << scratchBytes << ", parts from slot " << split;
                }
            }
        }

        // The packer's own call: both cards, the workers' parts, windows in the tables' memory (tables as
        // large as a pass of the reference machine's hold a window for each worker) or in memory of its own.
        for (const std::int64_t engineTable : {tableBytes, 3 * headdata::kWindowBytes}) {
            std::vector<std::uint8_t> table0(static_cast<std::size_t>(engineTable), 0xA5), table1 = table0;
            PassChannelTable view0{table0.data(), engineTable}, view1{table1.data(), engineTable};
            std::vector<std::uint8_t> out0(static_cast<std::size_t>(outBytes)), out1 = out0;
            ASSERT_TRUE(first.FillAndPackPass(c.bitWidth, colours, 1, out0.data(), &view0,
                                              c.cards == 2 ? out1.data() : nullptr,
                                              c.cards == 2 ? &view1 : nullptr));
            for (int cardIndex = 0; cardIndex < c.cards; ++cardIndex) {
                std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
                PassChannelTable view{table.data(), tableBytes};
                for (auto* t : colours)
                    t->FillChannelTable(&view, 1, cardIndex);
                std::vector<std::uint8_t> expected(static_cast<std::size_t>(outBytes));
                ASSERT_TRUE(headdata::PackHeadWords(layout, view, 0, slots, expected.data(), outBytes));
                EXPECT_EQ(cardIndex == 0 ? out0 : out1, expected) << "card " << cardIndex;
            }
        }
    }
}

} // namespace
