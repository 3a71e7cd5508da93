/*
 * Packs single passes and compares the 16-bit output words with expected positions and bits. A
 * test lays out a machine in param, builds a packer, sets bits in that packer's nozzle rows, packs
 * and reads the words back. The order counts: layout and feather settings must be in place before
 * MakeLumenta, which hands them to Init, and ink comes after it, because the rows belong to the
 * new packer. The packers of one test share the output buffer, which MakeLumenta resizes and
 * clears, so results must be read before the next packer is made.
 */
#include "headdata/feathermask.h"
#include "headdata/lumentatransfer.h"
#include "tests/headdata/packer_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::PackerTest;

namespace {

// Owns what the packer is given by address (feather settings, masks, row stores and output), so
// all of it outlives the pack calls.
class LumentaTest : public PackerTest {
protected:
    LumentaTest() { param.MachineSettings.OutputBitWidth = 16; }

    // A machine of `colours` x `groups` heads of `holes` nozzles, head h of row r and group g on bit g
    // (single-channel), or on bits 2g + 1 and 2g with `twoChannel`.
    void Layout(int colours, int groups, int holes, bool twoChannel = false) {
        auto& h = param.MachineSettings.HeadArrangement;
        h.ColorNo = colours;
        h.GroupNo = groups;
        h.HeadHoleNo = holes;
        // The loop below only appends, so the lists are emptied first. Without this a second
        // Layout call in one test would keep the heads of the earlier machine in front.
        h.HeadArrayOrder.clear();
        h.HeadPrintInkOrder.clear();
        h.HeadHoriPosList.clear();
        h.HeadLevelList.clear();
        h.MergeBit.clear();
        h.IsPrinted.clear();
        for (int row = 0; row < colours; ++row)
            for (int group = 0; group < groups; ++group) {
                h.HeadArrayOrder.push_back(std::to_string(row) + "," + std::to_string(group));
                h.HeadPrintInkOrder.push_back(group);
                h.HeadHoriPosList.push_back(0);
                h.HeadLevelList.push_back(0);
                // Two entries per head, first mask and then second. Group 1 gets -1 and 1 with a
                // single channel, 3 and 2 with two.
                h.MergeBit.push_back(twoChannel ? 2 * group + 1 : -1);
                h.MergeBit.push_back(twoChannel ? 2 * group : group);
                h.IsPrinted.push_back(1);
            }
    }
    std::unique_ptr<CLumentaTransfer> MakeLumenta(int colour = 0, int width = 1, bool loader = false) {
        auto t = std::make_unique<CLumentaTransfer>();
        EXPECT_TRUE(t->Init(job(), &task, loader ? FakeLoader() : nullptr, colour, 0, 0));
        // Starts each head at the first image column, so that column 0 of the pass is the column
        // Ink sets for x = 0.
        for (auto& head : t->Heads)
            head.CurFwdLow = 8 * t->ImageStartByte;
        // The width must be set before the size is asked for, because the bytes needed grow with
        // the columns.
        t->PassWidth = width;
        out.assign(static_cast<std::size_t>(t->OutputBytesNeeded()), 0);
        t->SetOutputBufferBytes(static_cast<std::int64_t>(out.size()));
        return t;
    }
    PackerJob job() {
        PackerJob j = Job();
        j.Feather = &feather;
        j.Masks.MaskA = maskA.get();
        j.Masks.MaskB = maskB.get();
        // The masks are null unless a test made them, while the store list is passed by address
        // even when it is empty.
        j.Masks.RowStores = {&stores, nullptr, nullptr};
        j.Masks.RowBytes = &maskRowBytes;
        return j;
    }
    // Sets image column x of nozzle k of group g.
    static void Ink(CLumentaTransfer& t, int g, int k, int x = 0) {
        // The row comes from the packer's own nozzle map, so the helper works for different
        // layouts. Bits count from the high end of a byte: x = 3 sets 0x10 in the first image
        // byte.
        const int row = t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(k)];
        const int column = 8 * t.ImageStartByte + x;
        t.Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (column % 8));
    }
    std::uint16_t Word(std::size_t i) const {
        // The low byte comes first in the output, so the bytes 0x0C, 0x00 give 0x000C on any host.
        return static_cast<std::uint16_t>(out[2 * i] | (out[2 * i + 1] << 8));
    }
    // The words of the output that carry bits: index and value.
    std::vector<std::pair<std::size_t, std::uint16_t>> Inked() const {
        // Words are listed by rising index, so one comparison with the whole list also catches a
        // bit in an unexpected word.
        std::vector<std::pair<std::size_t, std::uint16_t>> words;
        for (std::size_t i = 0; i < out.size() / 2; ++i)
            if (Word(i) != 0)
                words.emplace_back(i, Word(i));
        return words;
    }

    FeatherSetting feather;
    std::unique_ptr<FeatherMaskPlane> maskA, maskB;
    std::vector<MaskRowTable> stores;
    std::int32_t maskRowBytes = 0;
    std::vector<std::uint8_t> out;
};

// Inks one nozzle at a time on a new packer, so the only word that carries a bit tells the slot of
// that nozzle.
TEST_F(LumentaTest, NozzlesGoToTheSlotsOfTheirLayout) {
    auto& h = param.MachineSettings.HeadArrangement;
    struct Case {
        int colours, groups, holes, printVer, whiteStyle, g;
        std::vector<int> slots; // of nozzles 0, 1, 2, ...; -1 packs nothing
        int wordsPerColumn;
    };
    // In the first row 2 groups of 128 nozzles take 256 words a column, and nozzles 0 to 3 land in
    // words 1, 0, 5 and 4. With 8 nozzles, in the third row, slots follow the nozzle order.
    const Case cases[] = {
        {4, 2, 128, 2, -1, 0, {1, 0, 5, 4}, 256},
        {4, 2, 256, 1, -1, 0, {1, 3, 0, 2, 5, 7, 4, 6}, 256},
        {4, 2, 8, 2, -1, 1, {0, 1, 2, 3}, 8},
        {4, 1, 8, 5, -1, 0, {0, 1, 2}, 8}, // one head a colour: whatever PrintVer
        {6, 2, 128, 2, -1, 1, {3, 2, 7, 6}, 256},
        {6, 2, 8, 2, -1, 1, {1, 3, 0, 2}, 8},
        {4, 3, 128, 2, -1, 1, {3, 2}, 256},
        {4, 3, 128, 2, -1, 2, {1, 0}, 256},
        {4, 3, 128, 1, -1, 2, {1, 0, 3, 2}, 128},
        {5, 2, 8, 2, 0, 0, {1, 3, 0, 2, 5, 7, -1, -1}, 8}, // two nozzles forbidden
        {5, 2, 8, 2, 1, 0, {1, 3, 0, 2, 5, 7, 4, 6}, 8},   // slot of nozzle k from nozzle 7 - k
        {5, 2, 8, 2, 2, 0, {-1, -1}, 8},
        {4, 2, 8, 3, -1, 0, {-1, -1}, 8}, // newer boards: not this packer's layout
        {3, 2, 8, 2, -1, 0, {-1, -1}, 8},
    };
    for (const Case& c : cases) {
        Layout(c.colours, c.groups, c.holes);
        param.MachineSettings.PrintVer = c.printVer;
        // A whiteStyle of -1 turns white printing off. Both fields are written each time, so
        // nothing stays from the case before.
        h.IfPrintWhite = c.whiteStyle >= 0 ? 1 : 0;
        h.WhiteHeadPrintStyle = c.whiteStyle < 0 ? 0 : c.whiteStyle;
        // Set for all cases, but only white style 0 is expected to lose nozzles 6 and 7 of its 8.
        h.ForbidHolesNum = 2;
        for (std::size_t k = 0; k < c.slots.size(); ++k) {
            auto t = MakeLumenta();
            ASSERT_EQ(t->OutputBytesNeeded(), 2 * c.wordsPerColumn);
            // The reversed order reads the nozzle from the other end of the head.
            Ink(*t, c.g, c.whiteStyle == 1 ? c.holes - 1 - static_cast<int>(k) : static_cast<int>(k));
            ASSERT_TRUE(t->PackPass16(out.data(), 0, nullptr, 0));
            const auto words = Inked();
            SCOPED_TRACE(testing::Message()
                         << c.colours << "x" << c.groups << ", " << c.holes << " nozzles, PrintVer "
                         << c.printVer << ", group " << c.g << ", nozzle " << k);
            if (c.slots[k] < 0) {
                // PackPass16 has already returned true: a nozzle without a slot is no error, it
                // leaves the buffer at zero.
                EXPECT_TRUE(words.empty());
                continue;
            }
            ASSERT_EQ(words.size(), 1u);
            EXPECT_EQ(words[0].first, static_cast<std::size_t>(c.slots[k]));
            // The nozzle chooses the word and the group chooses the bit, so group 2 gives the
            // value 4.
            EXPECT_EQ(words[0].second, 1u << c.g);
        }
    }
    // The reversed order also turns the columns round: column 0 of the pass is stored last.
    Layout(5, 2, 8);
    h.IfPrintWhite = 1;
    h.WhiteHeadPrintStyle = 1;
    auto t = MakeLumenta(0, 3);
    Ink(*t, 0, 7);
    ASSERT_TRUE(t->PackPass16(out.data(), 0, nullptr, 0));
    using Words = std::vector<std::pair<std::size_t, std::uint16_t>>;
    // Nozzle 7 is read as position 0, which has slot 1. Column 0 goes to the third block of eight
    // words, so the index is 17.
    EXPECT_EQ(Inked(), (Words{{2 * 8 + 1, 1}}));
}

TEST_F(LumentaTest, TwoChannelHeadsShareASlotWithBothMasks) {
    Layout(4, 2, 8, true);
    param.MachineSettings.PrintVer = 1;
    auto t = MakeLumenta(0, 2);
    // Two columns of four 2-byte words make 16 bytes: with two channels, 8 nozzles need only 4
    // slots.
    ASSERT_EQ(t->OutputBytesNeeded(), 2 * 2 * 4);
    Ink(*t, 1, 0);    // slot 1, second mask (bit 2)
    Ink(*t, 1, 1);    // slot 1, first mask (bit 3)
    Ink(*t, 1, 3, 1); // column 1, slot 0, first mask
    ASSERT_TRUE(t->PackPass16(out.data(), 0, nullptr, 0));
    using Words = std::vector<std::pair<std::size_t, std::uint16_t>>;
    // Bits 2 and 3 join in word 1 as 4 + 8 = 0x000C. Column 1 starts at word 4, so its slot 0 is
    // word 4 with bit 3.
    EXPECT_EQ(Inked(), (Words{{1, 0x000C}, {4, 0x0008}}));
}

TEST_F(LumentaTest, ColumnPatternPrintsTheColumnsOfThePass) {
    Layout(4, 2, 8);
    task.PassCount = 4;
    task.FeatherFlag = 2;
    for (const int pass : {5, -1}) {
        auto t = MakeLumenta(0, 16);
        for (int x = 0; x < 16; ++x)
            Ink(*t, 0, 0, x);
        ASSERT_TRUE(t->PackPass16(out.data(), pass, nullptr, 0));
        std::vector<std::size_t> columns;
        for (const auto& word : Inked())
            columns.push_back(word.first / 8);
        // Pass 5 with a PassCount of 4 keeps the columns whose remainder is 5 % 4 = 1. A negative
        // pass keeps none and still succeeds.
        EXPECT_EQ(columns, pass < 0 ? std::vector<std::size_t>{} : (std::vector<std::size_t>{1, 5, 9, 13}))
            << pass;
    }
}

TEST_F(LumentaTest, OtherWidthsAndBlankPassesWriteNothing) {
    Layout(4, 2, 8);
    auto t = MakeLumenta(0, 4);
    Ink(*t, 0, 0);
    std::vector<std::uint8_t> buffer(64, 0);
    EXPECT_TRUE(t->PackPass32(buffer.data(), 0, nullptr, 0));
    EXPECT_TRUE(t->PackPass64Dual(buffer.data(), buffer.data(), 0, nullptr, nullptr, 0));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, 0));
    t->BlankPass = 1;
    EXPECT_TRUE(t->PackPass16(out.data(), 0, nullptr, 0));
    EXPECT_TRUE(Inked().empty());
    t->BlankPass = 0;
    // BlankPass is back at 0 and the nozzle is still inked, so only the missing byte can make the
    // pack fail.
    t->SetOutputBufferBytes(t->OutputBytesNeeded() - 1); // a buffer too small for the pass
    EXPECT_FALSE(t->PackPass16(out.data(), 0, nullptr, 0));
    EXPECT_TRUE(Inked().empty());
}

TEST_F(LumentaTest, FeatherBandsAreMaskedWhilePackingAndTheirTopRowsPutBack) {
    Layout(4, 2, 16);
    auto& m = param.MachineSettings;
    m.FeatherSetting.FeatherMode = 2;
    feather.FeatherMode = 2;
    // With 10 feather lines and featherlessLines at 12, mask A covers stack positions 0 to 9 and
    // mask B 12 to 21. Positions 10 and 11 stay unmasked.
    feather.FeatherLinesList = {0, 0, 10, 0};
    featherlessLines = 12;
    maskRowBytes = 100;
    maskA = std::make_unique<FeatherMaskPlane>(10, 100 + kFeatherRowSlack);
    maskB = std::make_unique<FeatherMaskPlane>(10, 100 + kFeatherRowSlack);
    for (int i = 0; i < 10; ++i) {
        std::fill_n(maskA->Row(i), maskA->RowBytes(), static_cast<std::uint8_t>(0x0F));
        std::fill_n(maskB->Row(i), maskB->RowBytes(), static_cast<std::uint8_t>(0x3C));
    }
    stores.assign(10, MaskRowTable(10, std::vector<std::uint8_t>(100)));
    auto t = MakeLumenta(0, 8, true);
    // With all image bits set, a masked row shows exactly the mask byte.
    for (auto& row : t->Rows)
        std::fill(row.begin(), row.end(), std::uint8_t{0xFF});
    ASSERT_TRUE(t->PackPass16(out.data(), 0, nullptr, 0));
    // Stack position p is nozzle p / 2 of group p % 2. During the pack position 0 printed 0x0F, position
    // 12 (the first row of mask B) 0x3C and position 10 all columns.
    auto columns = [&](int g, int k) {
        // Gathers one nozzle's eight columns into a byte, column 0 in the high bit, so it compares
        // directly with a mask byte.
        std::uint8_t bits = 0;
        for (int l = 0; l < 8; ++l)
            if (Word(static_cast<std::size_t>(l * 16 + k)) & (1u << g))
                bits |= static_cast<std::uint8_t>(0x80 >> l);
        return bits;
    };
    EXPECT_EQ(columns(0, 0), 0x0F);
    EXPECT_EQ(columns(0, 6), 0x3C);
    EXPECT_EQ(columns(0, 5), 0xFF);
    const auto image = static_cast<std::size_t>(t->ImageStartByte);
    auto rowOf = [&](int g, int k) {
        return t->Rows[static_cast<std::size_t>(
            t->Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(k)])];
    };
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(rowOf(p % 2, p / 2)[image + 50], 0xFF) << "position " << p;
    // Byte 50 lies outside the eight packed columns, so this also shows that the mask reaches
    // along the row. The second band keeps its masked bits after the pack.
    for (int p = 12; p < 22; ++p)
        EXPECT_EQ(rowOf(p % 2, p / 2)[image + 50], 0x3C) << "position " << p;

    // Without row stores the band is left alone rather than losing its rows.
    stores.clear();
    auto bare = MakeLumenta(0, 8, true);
    for (auto& row : bare->Rows)
        std::fill(row.begin(), row.end(), std::uint8_t{0xFF});
    ASSERT_TRUE(bare->PackPass16(out.data(), 0, nullptr, 0));
    // Nozzle 6 of group 0 is position 12, which held 0x3C in the first run.
    EXPECT_EQ(bare->Rows[static_cast<std::size_t>(bare->Heads[0].NozzleRow[6])][image], 0xFF);
}

} // namespace
