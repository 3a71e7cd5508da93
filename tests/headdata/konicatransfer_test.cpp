/*
 * Exercises CKonicaTransfer through two steps that share the channel table of a Card. A PackPass
 * call with a pass number of 0 or more copies nozzle rows into the table, and a call with -1 turns
 * the table into head words in the output buffer, for which SetOutputBufferBytes must have been
 * called. Tests change param and task first, build the packer with MakeKonica, size a Card with
 * CardOf, then draw dots or fill the table directly and inspect the table or the words. Further
 * tests call the helpers for nozzle order, row addresses and start columns on their own.
 */
#include "headdata/konicatransfer.h"
#include "tests/headdata/channeltable_fixture.h"
#include "tests/headdata/packer_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::PackerTest;

namespace {

using Card = testsupport::ChannelTableCard;

// Adds packer and table helpers to the shared fixture. Settings have to be changed before
// MakeKonica is called, as its Init call receives the job and the task.
class KonicaTest : public PackerTest {
protected:
    KonicaTest() { param.MachineSettings.OutputBitWidth = 16; }

    // A packer of `colour` whose pass starts at the image's first column and is `width` columns wide.
    std::unique_ptr<CKonicaTransfer> MakeKonica(int colour = 0, int width = 16) {
        auto packer = std::make_unique<CKonicaTransfer>();
        EXPECT_TRUE(packer->Init(Job(), &task, nullptr, colour, 0, 0));
        // The start is a bit column, so the byte offset is multiplied by 8. It matches the offset
        // in DrawNozzle, so that x = 0 there is the first column of the pass.
        for (auto& head : packer->Heads)
            head.CurFwdLow = 8 * packer->ImageStartByte;
        packer->PassWidth = width;
        return packer;
    }
    // Makes a table with one slot for each nozzle and each blank place before and after the
    // nozzles. Its rows are as long as the packer's image rows, so t must be initialised and
    // bitWidth must match the PackPass call that uses the card.
    Card CardOf(const CKonicaTransfer& t, int bitWidth) const {
        const auto& h = param.MachineSettings.HeadArrangement;
        const std::int64_t slots = h.PreBlankHoleNo + h.HeadHoleNo + h.PostBlankHoleNo;
        // The row width is in bits, and Card takes bytes.
        return Card(slots, bitWidth, t.RowWidthBits / 8, 0);
    }
    // Sets image column x of the pass row that nozzle k of group g copies.
    static void DrawNozzle(CKonicaTransfer& t, int g, int k, int x) {
        // GetNozzleRow resolves the head's nozzle order, so a test names the nozzle by its place
        // in the table and the dot goes to whichever image row feeds it. A failed ASSERT leaves
        // this helper but not the calling test.
        int kHead = 0;
        const int row = t.GetNozzleRow(g, k, t.HeadIndexOfGroup[static_cast<std::size_t>(g)], kHead);
        ASSERT_GE(row, 0);
        const int column = 8 * t.ImageStartByte + x;
        t.Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (column % 8));
    }
    std::int64_t RowBytes(const CKonicaTransfer& t) const { return t.RowWidthBits / 8; }
};

// A missing table is refused both when filling and when packing. A blank pass instead succeeds
// without touching table or output, even when the second card has no table.
TEST_F(KonicaTest, SlotsRefuseANullTableAndLeaveABlankPassAlone) {
    auto t = MakeKonica();
    std::vector<std::uint8_t> out(64, 0x5A);
    EXPECT_FALSE(t->PackPass16(out.data(), 0, nullptr, 0));
    EXPECT_FALSE(t->PackPass64Dual(out.data(), out.data(), -1, nullptr, nullptr, 0));
    Card card = CardOf(*t, 16);
    // The dot is drawn before the pass is marked blank, so a fill that ran anyway would leave ink
    // in the table.
    DrawNozzle(*t, 0, 0, 0);
    t->BlankPass = 1;
    EXPECT_TRUE(t->PackPass16(out.data(), 0, &card.view, 0));
    EXPECT_TRUE(t->PackPass16(out.data(), -1, &card.view, 0));
    EXPECT_TRUE(t->PackPass32Dual(out.data(), out.data(), 0, &card.view, nullptr, 0));
    EXPECT_EQ(card.InkedBits(), 0);
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0x5A));
}

TEST_F(KonicaTest, AFilledNozzleReachesItsHeadWord) {
    auto t = MakeKonica();
    Card card = CardOf(*t, 16);
    // KM512i reverses the nozzle order of even heads; group 2 sits on channel 2.
    DrawNozzle(*t, 2, 5, 3);
    // Pass 0 fills the table and needs no output buffer. The slot follows the nozzle's place, 5,
    // and not the reversed position on the head.
    ASSERT_TRUE(t->PackPass16(nullptr, 0, &card.view, 0));
    EXPECT_EQ(card.InkedBits(), 1);
    EXPECT_TRUE(card.Dot(5, 2, 3, 16, RowBytes(*t)));

    const auto layout = t->WordLayout(16, false);
    ASSERT_EQ(layout.packedSlots, 8);
    card.out.assign(static_cast<std::size_t>(headdata::OutputBytesNeeded(layout)), 0);
    // Packing is refused until the packer knows the size of the output buffer; the same call
    // succeeds once the size is set.
    EXPECT_FALSE(t->PackPass16(card.out.data(), -1, &card.view, 0)); // no buffer size given
    t->SetOutputBufferBytes(static_cast<std::int64_t>(card.out.size()));
    ASSERT_TRUE(t->PackPass16(card.out.data(), -1, &card.view, 0));
    // Column 3, slot 5: word 3 x 8 + 5, channel 2.
    const std::size_t word = 3 * 8 + 5;
    // Words are two bytes wide with the low byte first, so channel 2 of word 29 is bit 2 of byte
    // 58.
    EXPECT_EQ(card.out[2 * word], 1u << 2);
    int set = 0;
    for (auto b : card.out)
        set += __builtin_popcount(b);
    // Counting the bits of the whole output shows that the dot was not copied into a second word.
    EXPECT_EQ(set, 1);
}

TEST_F(KonicaTest, TwoCardsSplitTheChannelsAtTheWordWidth) {
    struct Case {
        int bitWidth, cards, card, channel, expected;
    };
    // With two cards at 32 or 64 bits, a card takes one word width of channels and counts them
    // from 0: channel 40 at 32 bits is 40 - 32 = 8 on card 1 and -1, not present, on card 0. At 16
    // bits or with one card the channel passes unchanged.
    const Case cases[] = {
        {32, 2, 0, 31, 31}, {32, 2, 1, 31, -1}, {32, 2, 1, 40, 8}, {32, 2, 0, 40, -1},
        {64, 2, 1, 64, 0},  {64, 2, 0, 63, 63}, {16, 2, 1, 5, 5},  {32, 1, 1, 40, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headdata::CardChannel(c.bitWidth, c.cards, c.card, c.channel), c.expected)
            << c.bitWidth << " bits, card " << c.card << ", channel " << c.channel;

    param.MachineSettings.OutputBitWidth = 32;
    param.MachineSettings.OutputCardNum = 2;
    auto& merge = param.MachineSettings.HeadArrangement.MergeBit;
    merge[2 * 1 + 1] = 40; // head 1 of colour 0
    auto t = MakeKonica();
    Card first = CardOf(*t, 32), second = CardOf(*t, 32);
    const int g = 1;
    ASSERT_EQ(t->HeadIndexOfGroup[g], 1);
    // Channel 40 belongs to the second card, so the fill must leave the first table empty and set
    // channel 8 of slot 0 in the second.
    DrawNozzle(*t, g, 0, 0);
    ASSERT_TRUE(t->PackPass32Dual(nullptr, nullptr, 0, &first.view, &second.view, 0));
    EXPECT_EQ(first.InkedBits(), 0);
    EXPECT_EQ(second.InkedBits(), 1);
    EXPECT_TRUE(second.Dot(0, 8, 0, 32, RowBytes(*t)));
}

TEST_F(KonicaTest, DualSlotsPackEachCardAndKeepColumnsAt32Bits) {
    task.GreyBits = 2;
    param.MachineSettings.OutputCardNum = 2;
    for (const int bitWidth : {32, 64}) {
        param.MachineSettings.OutputBitWidth = bitWidth;
        auto t = MakeKonica();
        ASSERT_EQ(t->BitsPerPixel, 2);
        Card first = CardOf(*t, bitWidth), second = CardOf(*t, bitWidth);
        const auto rowBytes = RowBytes(*t);
        // Slot 1, channel 3 of each card: the second bit column of pixel 0 on card 0, of pixel 1 on card 1.
        first.table[static_cast<std::size_t>((1 * bitWidth + 3) * rowBytes)] = 0x40;
        second.table[static_cast<std::size_t>((1 * bitWidth + 3) * rowBytes)] = 0x10;
        const bool pairs = bitWidth == 64;
        const auto layout = t->WordLayout(bitWidth, pairs);
        const auto bytes = headdata::OutputBytesNeeded(layout);
        first.out.assign(static_cast<std::size_t>(bytes), 0);
        second.out.assign(static_cast<std::size_t>(bytes), 0);
        // One size stands for both cards, so the two buffers must be equally large.
        t->SetOutputBufferBytes(bytes);
        const bool packed =
            bitWidth == 32
                ? t->PackPass32Dual(first.out.data(), second.out.data(), -1, &first.view, &second.view, 0)
                : t->PackPass64Dual(first.out.data(), second.out.data(), -1, &first.view, &second.view, 0);
        ASSERT_TRUE(packed);
        const std::int64_t s = layout.packedSlots;
        // Column layout: column 1 / column 3, slot 1; pixel pairs: word 2s of pixel 0 / pixel 1.
        const std::int64_t firstWord = pairs ? 2 : 1 * s + 1;
        const std::int64_t secondWord = pairs ? 2 * s + 2 : 3 * s + 1;
        const int wordBytes = bitWidth / 8;
        // Channel 3 lies in the lowest byte of the word at both widths, so checking the word's
        // first byte is enough.
        EXPECT_EQ(first.out[static_cast<std::size_t>(firstWord * wordBytes)], 1u << 3) << bitWidth;
        EXPECT_EQ(second.out[static_cast<std::size_t>(secondWord * wordBytes)], 1u << 3) << bitWidth;
    }
}

TEST_F(KonicaTest, NozzlesOutsideTheTableAreSkipped) {
    auto& h = param.MachineSettings.HeadArrangement;
    struct Case {
        const char* head;
        int channel; // of group 0's head
        int inked;   // nozzles of the head that land in the table
    };
    // SG1024-2C reverses places within groups of four, so its eight nozzles stay inside the eight
    // slots. KM1024a keeps its even nozzles, which go to slots 0 to 3.
    const Case cases[] = {
        {"KM1024a", 0, 4}, // odd nozzles go to slot 256 and up: outside 8 slots
        {"KM512i", 16, 0}, // a channel past the word from the settings
        {"SG1024-2C", 0, 8},
    };
    for (const Case& c : cases) {
        param.MachineSettings.CurrentPrinter.HeadManufacturer = c.head;
        h.MergeBit[1] = c.channel;
        auto t = MakeKonica();
        Card card = CardOf(*t, 16);
        for (int k = 0; k < h.HeadHoleNo; ++k)
            DrawNozzle(*t, 0, k, 0);
        // Skipped nozzles are not an error; the pass still succeeds with the dots that fit.
        ASSERT_TRUE(t->PackPass16(nullptr, 0, &card.view, 0));
        EXPECT_EQ(card.InkedBits(), c.inked) << c.head;
    }
    param.MachineSettings.CurrentPrinter.HeadManufacturer = "Kyocera-KJ4A";
    // Nozzle 0 then sits at place 664, which folds back to slot 0 with a channel offset of 1.
    h.PreBlankHoleNo = 664; // every nozzle folds one channel up
    h.MergeBit[1] = 15;
    auto t = MakeKonica();
    Card card(664 + 8, 16, RowBytes(*t), 0);
    DrawNozzle(*t, 0, 0, 0);
    // Channel 15 + 1 = 16 lies past a 16-bit word and has no row. Channel 14 + 1 = 15 is the last
    // row of slot 0.
    EXPECT_EQ(t->GetSlotRowAddress(0, card.view, 16, 15), nullptr);
    EXPECT_EQ(t->GetSlotRowAddress(0, card.view, 16, 14), card.view.Data + (0 * 16 + 15) * RowBytes(*t));
}

TEST_F(KonicaTest, TheColumnPatternOfPassMaskModeTwo) {
    task.FeatherFlag = 2;
    struct Case {
        int greyBits, passes, pass;
        std::uint8_t kept; // of a row byte 0xFF
    };
    // A pixel is kept when its index matches the pass number modulo the pass count. Pass 6 of 4
    // keeps pixel 2, which at two bits is columns 4 and 5, or 0x0C; pass 10 of 8 keeps column 2,
    // or 0x20. With 3 passes the row stays whole.
    const Case cases[] = {{2, 4, 6, 0x0C}, {1, 2, 3, 0x55}, {1, 8, 10, 0x20}, {1, 3, 1, 0xFF}};
    for (const Case& c : cases) {
        task.GreyBits = c.greyBits;
        task.PassCount = c.passes;
        auto t = MakeKonica(0, 8);
        ASSERT_EQ(t->Passes, c.passes);
        Card card = CardOf(*t, 16);
        // Drawing all eight columns makes the row byte 0xFF, so what remains in the table is the
        // pattern itself.
        for (int x = 0; x < 8; ++x)
            DrawNozzle(*t, 0, 0, x);
        ASSERT_TRUE(t->PackPass16(nullptr, c.pass, &card.view, 0));
        EXPECT_EQ(card.table[0], c.kept) // slot 0, channel 0
            << c.passes << " passes, pass " << c.pass;
    }
}

TEST_F(KonicaTest, FoldedHeadsStartTheirSubRowsFurtherLeft) {
    param.MachineSettings.CurrentPrinter.HeadManufacturer = "Kyocera-KJ4A";
    auto t = MakeKonica();
    t->BitsPerPixel = 1;
    // The start moves left by an amount that depends on the other arguments: 1000 - 264 = 736 for
    // the first case and no shift for the second.
    EXPECT_EQ(t->ShiftKj4aStart(1000, 0, 0, 600), 1000 - 264);
    EXPECT_EQ(t->ShiftKj4aStart(1000, 0, 7, 600), 1000);
    EXPECT_EQ(t->ShiftKj4aStart(1000, 1, 3, 600), 1000 - 244);
    // A shift larger than the start stops at 0 instead of going negative: 100 - 264 would be -164.
    EXPECT_EQ(t->ShiftKj4aStart(100, 0, 0, 600), 0);
    t->BitsPerPixel = 2;
    // The shift counts pixels, so at two bits a pixel it covers twice as many columns: 2 * 216 =
    // 432, leaving 568.
    EXPECT_EQ(t->ShiftKj4aStart(1000, 0, 1, 1200), 1000 - 2 * 216);
}

TEST_F(KonicaTest, OnlyTheWhiteChannelsInUseArePlaced) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.WhiteColorNo = 2;
    h.NumOfWhiteInUse = 1;
    // One of the two white channels is in use, so colour 2 is placed and colour 3 is not. The call
    // succeeds for both, and the difference shows in the table alone.
    for (const int colour : {2, 3}) {
        auto t = MakeKonica(colour);
        Card card = CardOf(*t, 16);
        DrawNozzle(*t, 0, 0, 0);
        ASSERT_TRUE(t->PackPass16(nullptr, 0, &card.view, 0));
        EXPECT_EQ(card.InkedBits(), colour == 2 ? 1 : 0) << colour;
    }
}

TEST_F(KonicaTest, NozzleOrderPerHeadModel) {
    struct Case {
        const char* head;
        int g, k, kHead; // colour 0: head h is group g
    };
    // A head of eight nozzles read from its other end turns k into 7 - k. KM512i does this for
    // head 0 and not for head 1, while KM1024a leaves head 0 and turns head 3, where nozzle 1
    // becomes 6.
    const Case cases[] = {
        {"KM512i", 0, 1, 6}, {"KM512i", 1, 1, 1},     {"KM1024a", 0, 1, 1},   {"KM1024a", 3, 1, 6},
        {"KM512", 1, 0, 7},  {"KM512", 2, 0, 0},      {"SG1024-2C", 2, 2, 5}, {"Polaris512", 0, 2, 2},
        {"N/A", 1, 3, 4},    {"Ricoh Gen6", 1, 0, 7},
    };
    for (const Case& c : cases) {
        param.MachineSettings.CurrentPrinter.HeadManufacturer = c.head;
        auto t = MakeKonica();
        ASSERT_EQ(t->HeadIndexOfGroup[static_cast<std::size_t>(c.g)], c.g);
        // The start value is impossible as a nozzle index, so the check also proves that
        // GetNozzleRow set it.
        int kHead = -1;
        const int row = t->GetNozzleRow(c.g, c.k, c.g, kHead);
        EXPECT_EQ(kHead, c.kHead) << c.head << " group " << c.g;
        EXPECT_EQ(row, t->Heads[static_cast<std::size_t>(c.g)].NozzleRow[static_cast<std::size_t>(c.kHead)])
            << c.head;
    }
    // The reversed image reads the head from its other end.
    param.MachineSettings.WhiteForwardFlag = 1;
    param.MachineSettings.CurrentPrinter.HeadManufacturer = "KM512i";
    auto t = MakeKonica();
    int kHead = -1;
    // The row comes from nozzle 7 - 2 = 5, yet kHead stays 2: the mirrored image changes which row
    // is read and not the reported head position.
    EXPECT_EQ(t->GetNozzleRow(1, 2, 1, kHead), t->Heads[1].NozzleRow[5]);
    EXPECT_EQ(kHead, 2);
}

TEST_F(KonicaTest, ColourHeadsOfAWhiteLevelPrintNothing) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.IfPrintWhite = 1;
    h.WhiteColorNo = 1;
    struct Case {
        int cwcMode, style, level;
        bool cleared;
    };
    // With the mode on, style 1 clears the head at level 2 and keeps it at level 1, while style 2
    // clears it at level 0 and keeps it at level 1. With the mode off, level 3 still prints.
    const Case cases[] = {
        {1, 1, 2, true}, {1, 1, 1, false}, {1, 2, 0, true}, {1, 2, 1, false}, {0, 1, 3, false}};
    for (const Case& c : cases) {
        h.PrintHeadRowCWCMode = c.cwcMode;
        h.CWCModeStyle = c.style;
        h.HeadLevelList[0] = c.level;
        auto t = MakeKonica();
        Card card = CardOf(*t, 16);
        DrawNozzle(*t, 0, 0, 0);
        // A cleared head is still a successful pass; what tells the cases apart is the ink in the
        // table.
        ASSERT_TRUE(t->PackPass16(nullptr, 0, &card.view, 0));
        EXPECT_EQ(card.InkedBits(), c.cleared ? 0 : 1) << c.cwcMode << "/" << c.style << " level " << c.level;
    }
}

// Fills a table with the same pseudo-random bytes every run.
void Scramble(std::vector<std::uint8_t>& bytes, std::uint32_t seed) {
    // The sequence depends on the seed alone, and the unsigned arithmetic wraps at 32 bits on
    // every platform.
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
}

// Packs through the slot of the width, for one card or two.
bool PackThroughSlot(CKonicaTransfer& t, int bitWidth, int cards, Card& first, Card& second) {
    if (cards == 2)
        return bitWidth == 32
                   ? t.PackPass32Dual(first.out.data(), second.out.data(), -1, &first.view, &second.view, 0)
                   : t.PackPass64Dual(first.out.data(), second.out.data(), -1, &first.view, &second.view, 0);
    std::uint8_t* out = first.out.data();
    switch (bitWidth) {
    case 16:
        return t.PackPass16(out, -1, &first.view, 0);
    case 24:
        return t.PackPass24(out, -1, &first.view, 0);
    case 32:
        return t.PackPass32(out, -1, &first.view, 0);
    case 48:
        return t.PackPass48(out, -1, &first.view, 0);
    default:
        return t.PackPass64(out, -1, &first.view, 0);
    }
}

TEST_F(KonicaTest, WorkersPackTheSameWordsAsOnePlainPassOverTheTable) {
    // Nine slots do not divide evenly among the four workers set below, so the uneven share is
    // covered as well.
    param.MachineSettings.HeadArrangement.PreBlankHoleNo = 1; // an odd slot count
    struct Case {
        int bitWidth, cards;
    };
    const Case cases[] = {{16, 1}, {24, 1}, {32, 1}, {48, 1}, {64, 1}, {32, 2}, {64, 2}};
    for (const Case& c : cases)
        for (const int greyBits : {1, 2})
            for (const bool forward : {true, false}) {
                const std::string what = std::to_string(c.bitWidth) + " bits, " + std::to_string(c.cards) +
                                         " cards, b " + std::to_string(greyBits) +
                                         (forward ? " fwd" : " rev");
                task.GreyBits = greyBits;
                param.MachineSettings.OutputCardNum = c.cards;
                auto t = MakeKonica(0, 40);
                t->Forward = forward ? 1 : 0;
                t->WorkerCount = 4;
                t->SetPacing(false);
                Card first = CardOf(*t, c.bitWidth), second = CardOf(*t, c.bitWidth);
                // The two cards get different seeds, so output packed from the wrong card's table
                // would not match.
                Scramble(first.table, 99u + static_cast<std::uint32_t>(c.bitWidth));
                Scramble(second.table, 7u + static_cast<std::uint32_t>(c.bitWidth));
                // Two cards at 32 bits keep the column layout; everywhere else two bits a dot pair pixels.
                const bool pairs =
                    greyBits == 2 && c.bitWidth % 32 == 0 && !(c.cards == 2 && c.bitWidth == 32);
                const auto layout = t->WordLayout(c.bitWidth, pairs);
                ASSERT_EQ(layout.packedSlots, 9);
                const auto bytes = headdata::OutputBytesNeeded(layout);
                t->SetOutputBufferBytes(bytes);
                first.out.assign(static_cast<std::size_t>(bytes), 0);
                second.out.assign(static_cast<std::size_t>(bytes), 0);
                ASSERT_TRUE(PackThroughSlot(*t, c.bitWidth, c.cards, first, second)) << what;
                for (Card* card : {&first, &second}) {
                    // With one card the second output is not packed, so there is nothing to
                    // compare it with.
                    if (card == &second && c.cards == 1)
                        break;
                    std::vector<std::uint8_t> plain(card->out.size());
                    // The reference packs the nine slots in a single call on this thread, from the
                    // same table and layout as the workers.
                    ASSERT_TRUE(headdata::PackHeadWords(layout, card->view, 0, 9, plain.data(), bytes));
                    EXPECT_EQ(card->out, plain) << what << ", card " << (card == &first ? 0 : 1);
                }
                EXPECT_EQ(t->GetLastPackTiming().pacingMs, 0.0) << what;
            }
}

TEST_F(KonicaTest, PoolPacingIsReportedApartAndCanBeSwitchedOff) {
    param.MachineSettings.OutputBitWidth = 32;
    auto t = MakeKonica(0, 16);
    // More workers than slots: the first ones pack nothing, the last packs everything.
    t->WorkerCount = 16;
    Card card = CardOf(*t, 32);
    Scramble(card.table, 5);
    const auto layout = t->WordLayout(32, false);
    const auto bytes = headdata::OutputBytesNeeded(layout);
    t->SetOutputBufferBytes(bytes);
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(bytes));
    ASSERT_TRUE(headdata::PackHeadWords(layout, card.view, 0, layout.packedSlots, plain.data(), bytes));
    for (const bool pacing : {true, false}) {
        for (const int workers : {4, 16}) {
            t->WorkerCount = workers;
            t->SetPacing(pacing);
            card.out.assign(static_cast<std::size_t>(bytes), 0);
            ASSERT_TRUE(t->PackPass32(card.out.data(), -1, &card.view, 0));
            EXPECT_EQ(card.out, plain) << workers << " workers";
            const auto timing = t->GetLastPackTiming();
            // Three 20 ms pauses between the starts of four workers, and sleeps of 20, 40 and 60 ms.
            if (pacing && workers == 4) {
                // The pauses add up to 3 * 20 = 60 ms and the sleeps to 20 + 40 + 60 = 120 ms,
                // together 180. The workers overlap, so packMs has a smaller bound. Both are lower
                // bounds because a sleep may last longer than asked.
                EXPECT_GE(timing.pacingMs, 180.0);
                EXPECT_GE(timing.packMs, 120.0);
            }
            if (!pacing) {
                // Pacing changes the timing but not the words: the output is compared in all four
                // combinations, and with pacing off the reported time is exactly 0.
                EXPECT_EQ(timing.pacingMs, 0.0);
            }
        }
    }
}

TEST_F(KonicaTest, AnEmptyPassWidthWritesNothing) {
    for (const int bitWidth : {16, 64}) {
        auto t = MakeKonica(0, 0);
        t->SetPacing(false);
        Card card = CardOf(*t, bitWidth);
        // The table is full of dots although the pass has no columns, so the untouched output
        // shows that the width decides and not the table's content.
        Scramble(card.table, 3);
        std::vector<std::uint8_t> out(64, 0x5A);
        t->SetOutputBufferBytes(static_cast<std::int64_t>(out.size()));
        ASSERT_TRUE(bitWidth == 16 ? t->PackPass16(out.data(), -1, &card.view, 0)
                                   : t->PackPass64(out.data(), -1, &card.view, 0));
        EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0x5A)) << bitWidth;
    }
}

} // namespace
