/*
 * Checks the packing that turns a table of bit rows, one row per slot and channel, into head
 * words, one word per slot and output column, where bit c comes from channel c. A typical test
 * builds a Table from a Layout, sets dots, calls Pack, which runs the plain and the fast packer
 * and compares them, and reads the result through Word or SetWords. Refusals and split slot ranges
 * call PackHeadWords directly, because Pack expects success over the full slot range. The last
 * tests cover the arithmetic around it: nozzle places to slots, slots per column and slots per
 * worker.
 */
#include "headdata/fastpack.h"
#include "headdata/headwords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using headdata::HeadWordLayout;
using headdata::OutputBytesNeeded;
using headdata::PackHeadWords;

namespace {

// A channel table of the layout's slots with dots set one by one, and the words packed from it.
struct Table {
    // May be changed between two Pack calls as long as the table's dimensions stay the same, since
    // bytes is sized once; tests flip forward this way.
    HeadWordLayout layout;
    // Rows of rowBytes, ordered by slot and then by channel: at 16 bits, slot 2 with channel 5 is
    // row 2 * 16 + 5 = 37.
    std::vector<std::uint8_t> bytes;

    // The vector starts zeroed, so a new table holds no dots.
    explicit Table(const HeadWordLayout& l)
        : layout(l), bytes(static_cast<std::size_t>(l.tableSlots * l.bitWidth * l.rowBytes)) {}

    // Column 0 is the top bit of its byte: column 11 is bit 0x80 >> 3 = 0x10 of byte 1. The OR
    // keeps dots set earlier. The indices are not checked and must lie inside the layout.
    void Dot(std::int64_t slot, int channel, std::int64_t column) {
        bytes[(slot * layout.bitWidth + channel) * layout.rowBytes + column / 8] |=
            static_cast<std::uint8_t>(0x80 >> (column % 8));
    }
    // Sets eight columns at once and, unlike Dot, replaces what the byte held.
    void SetByte(std::int64_t slot, int channel, std::int64_t byteColumn, std::uint8_t v) {
        bytes[(slot * layout.bitWidth + channel) * layout.rowBytes + byteColumn] = v;
    }
    // The view points into bytes, so it must not outlive the table or a resize of that vector.
    PassChannelTable View() { return {bytes.data(), static_cast<std::int64_t>(bytes.size())}; }

    // The plain transpose's words; the fast one must write the same.
    std::vector<std::uint8_t> Pack() {
        // The buffer has exactly the size that OutputBytesNeeded reports, so these calls also show
        // that this size is enough. A failed expectation does not stop the function; the caller
        // still gets a vector back.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(OutputBytesNeeded(layout)));
        EXPECT_TRUE(PackHeadWords(layout, View(), 0, layout.packedSlots, out.data(),
                                  static_cast<std::int64_t>(out.size())));
        std::vector<std::uint8_t> fast(out.size());
        EXPECT_TRUE(headdata::PackHeadWordsFast(layout, View(), 0, layout.packedSlots, fast.data(),
                                                static_cast<std::int64_t>(fast.size())));
        EXPECT_EQ(fast, out);
        return out;
    }
};

// Word i of a packed output, low byte first.
std::uint64_t Word(const std::vector<std::uint8_t>& out, int bitWidth, std::int64_t i) {
    const int n = bitWidth / 8;
    std::uint64_t v = 0;
    // The byte is widened to 64 bits before the shift, because the eighth byte of a 64-bit word
    // moves up by 56, more than an int can hold.
    for (int k = 0; k < n; ++k)
        v |= std::uint64_t{out[static_cast<std::size_t>(i * n + k)]} << (8 * k);
    return v;
}

// Fields not set here keep the defaults of HeadWordLayout; tests set bitsPerPixel, interleave,
// phase and pixelPairs afterwards. The row size rounds up to whole bytes: a pass of 5 columns
// takes 1 byte, a pass of 0 takes none.
HeadWordLayout Layout(int bitWidth, std::int64_t slots, std::int64_t passWidth, bool forward = true) {
    HeadWordLayout l;
    l.bitWidth = bitWidth;
    l.tableSlots = slots;
    l.packedSlots = slots;
    l.rowBytes = (passWidth + 7) / 8;
    l.passWidth = passWidth;
    l.forward = forward;
    return l;
}

// Lists the indices of the nonzero words in ascending order. Comparing the whole list therefore
// also proves that the remaining words are zero.
std::vector<std::int64_t> SetWords(const std::vector<std::uint8_t>& out, int bitWidth) {
    std::vector<std::int64_t> set;
    const std::int64_t n = static_cast<std::int64_t>(out.size()) / (bitWidth / 8);
    for (std::int64_t i = 0; i < n; ++i)
        if (Word(out, bitWidth, i) != 0)
            set.push_back(i);
    return set;
}

} // namespace

TEST(HeadWords, ColumnsAndSlotsLandInTheirWordsBothWays) {
    // 16 bits, S = 4, w = 8: each slot and column carries its own channel.
    for (const bool forward : {true, false}) {
        Table t(Layout(16, 4, 8, forward));
        // Along a slot the channel steps by 3 and along a column by 1, so a word that lands in a
        // neighbour's place shows a different bit. Slot 2, column 5 gets channel 17 % 16 = 1.
        for (int s = 0; s < 4; ++s)
            for (int x = 0; x < 8; ++x)
                t.Dot(s, (s + 3 * x) % 16, x);
        const auto out = t.Pack();
        ASSERT_EQ(out.size(), 32u * 2);
        for (int s = 0; s < 4; ++s)
            for (int x = 0; x < 8; ++x) {
                // Words run slot by slot within an output column. Slot 2, column 5 is word 4 * 5 +
                // 2 = 22 forward and word 4 * 2 + 2 = 10 in reverse.
                const int column = forward ? x : 7 - x;
                EXPECT_EQ(Word(out, 16, 4 * column + s), std::uint64_t{1} << ((s + 3 * x) % 16))
                    << "forward " << forward << " slot " << s << " column " << x;
            }
    }
}

TEST(HeadWords, OneDotSetsOneBitOfOneWord) {
    struct Case {
        bool forward;
        std::int64_t word;
    };
    // Channel 5 at slot 2, column 3: word 14 forward; reverse puts column 3 at output column 4.
    for (const Case c : {Case{true, 14}, Case{false, 18}}) {
        Table t(Layout(16, 4, 8, c.forward));
        t.Dot(2, 5, 3);
        const auto out = t.Pack();
        EXPECT_EQ(SetWords(out, 16), std::vector<std::int64_t>{c.word});
        EXPECT_EQ(Word(out, 16, c.word), 1u << 5);
    }
}

TEST(HeadWords, WordsAreStoredLowByteFirstInEveryWidth) {
    struct Case {
        int bitWidth;
        int channel;
        std::vector<std::uint8_t> bytes;
    };
    // The channel selects byte channel / 8 and bit channel % 8: channel 9 gives byte 1 with 0x02,
    // channel 40 gives byte 5 with 0x01.
    const Case cases[] = {
        {16, 9, {0x00, 0x02}},
        {24, 16, {0x00, 0x00, 0x01}},
        {32, 31, {0x00, 0x00, 0x00, 0x80}},
        {48, 40, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {64, 63, {0, 0, 0, 0, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        Table t(Layout(c.bitWidth, 1, 8));
        t.Dot(0, c.channel, 0);
        const auto out = t.Pack();
        // One slot and eight columns make eight words; the dot in column 0 belongs to the first of
        // them, whose bytes are compared raw instead of through Word.
        ASSERT_EQ(out.size(), static_cast<std::size_t>(8 * c.bitWidth / 8));
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.bitWidth / 8), c.bytes)
            << c.bitWidth;
    }
}

TEST(HeadWords, InterleaveKeepsTheColumnsOfThePhase) {
    struct Case {
        int bitsPerPixel;
        int phase;
        std::uint8_t byte;
        int columnsWithDot; // of the four the byte yields
    };
    // The phase picks alternate pixels. At one bit a pixel, phase 1 keeps columns 1, 3, 5 and 7,
    // which are the set bits of 0x55. At two bits, phase 0 keeps pixels 0 and 2, which are the set
    // bits of 0xCC, and 0x20 is one column of pixel 1.
    const Case cases[] = {
        {1, 1, 0x55, 4}, {1, 1, 0xAA, 0}, {1, 0, 0xAA, 4}, {1, 0, 0x80, 1},
        {2, 0, 0xCC, 4}, {2, 0, 0x33, 0}, {2, 1, 0x33, 4}, {2, 1, 0x20, 1},
    };
    for (const Case& c : cases) {
        HeadWordLayout l = Layout(32, 2, 8);
        l.bitsPerPixel = c.bitsPerPixel;
        l.interleave = true;
        l.phase = c.phase;
        Table t(l);
        t.SetByte(1, 7, 0, c.byte);
        const auto out = t.Pack();
        ASSERT_EQ(out.size(), 4u * 2 * 4); // four columns of two slots
        int withDot = 0;
        for (int column = 0; column < 4; ++column) {
            // The byte was set in slot 1, so the words of slot 0, at the even indices, must stay
            // empty.
            EXPECT_EQ(Word(out, 32, 2 * column), 0u);
            const std::uint64_t w = Word(out, 32, 2 * column + 1);
            EXPECT_TRUE(w == 0 || w == 1u << 7);
            withDot += w != 0;
        }
        EXPECT_EQ(withDot, c.columnsWithDot)
            << "b " << c.bitsPerPixel << " phase " << c.phase << " byte " << int{c.byte};
    }
}

TEST(HeadWords, InterleavedColumnsKeepTheirOrderAndReverseFromHalfTheWidth) {
    HeadWordLayout l = Layout(16, 1, 16);
    l.interleave = true;
    l.phase = 1;
    Table t(l);
    t.Dot(0, 0, 3);  // second kept column of byte 0
    t.Dot(0, 1, 13); // third kept column of byte 1
    // Phase 1 keeps columns 1, 3, 5 and 7 of each byte, so column 3 becomes output column 1 and
    // column 13 becomes 4 + 2 = 6.
    EXPECT_EQ(SetWords(t.Pack(), 16), (std::vector<std::int64_t>{1, 6}));
    t.layout.forward = false; // counted down from column w/2 - 1 = 7
    EXPECT_EQ(SetWords(t.Pack(), 16), (std::vector<std::int64_t>{1, 6}));
    // Reversing maps 1 to 7 - 1 = 6 and 6 to 1, so the set of words is the same as forward. Only
    // the channels inside the words show that the two dots changed places.
    const auto out = t.Pack();
    EXPECT_EQ(Word(out, 16, 6), 1u << 0);
    EXPECT_EQ(Word(out, 16, 1), 1u << 1);
}

TEST(HeadWords, PixelPairsGiveEachSlotTwoWordsSecondColumnFirst) {
    struct Case {
        bool forward;
        bool interleave;
        int phase;
        std::int64_t dotColumn;
        std::int64_t word; // S' = 3, slot 1, w = 16: a pixel holds 6 words
    };
    // The word is pixel * 2S' + 2s, plus 1 for the pixel's first column. Column 11 is the second
    // column of pixel 5, hence 5 * 6 + 2 = 32. A word of -1 means that no word may be set.
    const Case cases[] = {
        {true, false, 0, 1, 2}, // pixel 0, its second column: word 2s
        {true, false, 0, 0, 3}, // its first column: word 2s + 1
        {true, false, 0, 11, 5 * 6 + 2}, {false, false, 0, 1, 7 * 6 + 2}, // pixel 0 at pixel w/2 - 1
        {true, true, 1, 3, 0 * 6 + 2},                                    // pixel 1 is the first of phase 1
        {true, true, 1, 15, 3 * 6 + 2},  // pixel 7: second kept pixel of byte 1
        {false, true, 1, 15, 0 * 6 + 2}, // counted down from pixel w/4 - 1
        {true, true, 0, 3, -1},          // pixel 1 is left out in phase 0
    };
    for (const Case& c : cases) {
        for (const int bitWidth : {32, 64}) {
            HeadWordLayout l = Layout(bitWidth, 3, 16, c.forward);
            l.bitsPerPixel = 2;
            l.pixelPairs = true;
            l.interleave = c.interleave;
            l.phase = c.phase;
            Table t(l);
            // The top channel is used, so the dot has to reach the highest bit of the word at both
            // widths.
            t.Dot(1, bitWidth - 1, c.dotColumn);
            const auto out = t.Pack();
            // Sixteen columns are eight pixels, or four when interleaved, and each pixel holds two
            // words for each of the three slots.
            EXPECT_EQ(out.size(), static_cast<std::size_t>((c.interleave ? 4 : 8) * 6 * bitWidth / 8));
            const std::vector<std::int64_t> expected =
                c.word < 0 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{c.word};
            EXPECT_EQ(SetWords(out, bitWidth), expected) << bitWidth << " column " << c.dotColumn;
        }
    }
}

TEST(HeadWords, APartialLastByteYieldsAllItsColumnsForwardAndNoneBeforeColumnZeroInReverse) {
    Table t(Layout(16, 1, 5));
    // All eight bits are set although the pass is five columns wide, so the three padding columns
    // carry dots too.
    t.SetByte(0, 2, 0, 0xFF);
    auto out = t.Pack();
    EXPECT_EQ(SetWords(out, 16), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Reversed, column x goes to 4 - x. Columns 5 to 7 would land at -1 to -3, before the output
    // starts, and must be dropped.
    t.layout.forward = false;
    out = t.Pack();
    EXPECT_EQ(SetWords(out, 16), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

TEST(HeadWords, PackingSlotsInPartsGivesTheSameWords) {
    HeadWordLayout l = Layout(24, 7, 24, false);
    Table t(l);
    std::uint32_t seed = 12345;
    for (auto& b : t.bytes) {
        // A fixed seed repeats the same table in every run. The byte comes from the upper half of
        // the state, since the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    const auto whole = t.Pack();
    std::vector<std::uint8_t> parts(whole.size());
    const auto view = t.View();
    const auto size = static_cast<std::int64_t>(parts.size());
    // The three parts cover slots 0 to 2, none, and 3 to 6 of one shared buffer. A part with a
    // count of zero succeeds, and no part may disturb the words of another.
    EXPECT_TRUE(PackHeadWords(l, view, 0, 3, parts.data(), size));
    EXPECT_TRUE(PackHeadWords(l, view, 3, 0, parts.data(), size));
    EXPECT_TRUE(PackHeadWords(l, view, 3, 4, parts.data(), size));
    EXPECT_EQ(parts, whole);
}

TEST(HeadWords, ARefusedPackWritesNothing) {
    const HeadWordLayout good = Layout(32, 4, 16);
    // With every table bit set, words that were packed despite a refusal would differ from the
    // 0x5A fill of the output.
    std::vector<std::uint8_t> table(static_cast<std::size_t>(4 * 32 * 2), 0xFF);
    const PassChannelTable view{table.data(), static_cast<std::int64_t>(table.size())};
    const auto needed = OutputBytesNeeded(good);
    ASSERT_EQ(needed, 16 * 4 * 4);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(needed) + 8, 0x5A);
    const auto outBytes = static_cast<std::int64_t>(out.size());

    // Copies the good layout and changes one thing, so each refusal has a single cause.
    auto with = [&](auto change) {
        HeadWordLayout l = good;
        change(l);
        return l;
    };
    struct Case {
        const char* what;
        HeadWordLayout layout;
        PassChannelTable table;
        std::int64_t first, count, outBytes;
    };
    // Several cases sit just past a limit: 17 columns in a row of 2 bytes, slots 2 + 3 = 5 out of
    // 4, a table or an output one byte short.
    const Case cases[] = {
        {"width 40", with([](auto& l) { l.bitWidth = 40; }), view, 0, 4, outBytes},
        {"3 bits a pixel", with([](auto& l) { l.bitsPerPixel = 3; }), view, 0, 4, outBytes},
        {"pixel pairs at b 1", with([](auto& l) { l.pixelPairs = true; }), view, 0, 4, outBytes},
        {"S' above S", with([](auto& l) { l.packedSlots = 5; }), view, 0, 4, outBytes},
        {"pass past the row", with([](auto& l) { l.passWidth = 17; }), view, 0, 4, outBytes},
        {"negative width", with([](auto& l) { l.passWidth = -8; }), view, 0, 4, outBytes},
        {"slots past S'", good, view, 2, 3, outBytes},
        {"negative first slot", good, view, -1, 2, outBytes},
        {"short table", good, {table.data(), view.Bytes - 1}, 0, 4, outBytes},
        {"no table", good, {nullptr, view.Bytes}, 0, 4, outBytes},
        {"short output", good, view, 0, 4, needed - 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(PackHeadWords(c.layout, c.table, c.first, c.count, out.data(), c.outBytes)) << c.what;
        EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 0x5A)) << c.what;
    }
    EXPECT_FALSE(PackHeadWords(good, view, 0, 4, nullptr, outBytes));
    // An output of exactly the needed size is accepted, which fixes the limit that the "short
    // output" case misses by one byte.
    EXPECT_TRUE(PackHeadWords(good, view, 0, 4, out.data(), needed));
}

TEST(HeadWords, AnEmptyPassWritesNothing) {
    // Nothing needs writing, so a null output of size 0 is accepted here, while a null output for
    // a pass with columns is refused.
    Table t(Layout(16, 4, 0));
    EXPECT_EQ(OutputBytesNeeded(t.layout), 0);
    EXPECT_TRUE(PackHeadWords(t.layout, t.View(), 0, 4, nullptr, 0));
}

TEST(HeadWordSlots, NozzlePlacesOfTheHeadModels) {
    struct Case {
        std::string head;
        int bitWidth;
        int usb;
        std::vector<std::int64_t> places;
        std::vector<std::int64_t> slots;
        std::vector<int> channelOffsets; // empty: all 0
    };
    // KM1024a puts even places at k / 2 and odd ones at 256 + k / 2. Polaris512 spreads pairs four
    // slots apart: place 127 goes to 63 * 4 + 1 = 253, and place 128 starts the gaps at slot 2.
    // SG1024-2C reverses each group of four. In the rows with usb 1 at 16 bits, Polaris512, KM1024
    // and Xaar382 swap neighbours, while KM512i does not.
    const Case cases[] = {
        {"KM1024a", 32, 0, {0, 1, 2, 511}, {0, 256, 1, 511}, {}},
        {"Polaris512", 16, 0, {0, 1, 2, 127, 128, 129}, {0, 1, 4, 253, 2, 3}, {}},
        {"Polaris512", 16, 1, {0, 1, 2, 127, 128, 129}, {1, 0, 5, 252, 3, 2}, {}},
        {"Polaris512", 32, 1, {0, 1, 2}, {0, 1, 4}, {}},
        {"SG1024-2C", 16, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {3, 2, 1, 0, 7, 6, 5, 4}, {}},
        {"Kyocera-KJ4A", 64, 0, {0, 663, 664, 1327}, {0, 663, 0, 663}, {0, 0, 1, 1}},
        {"KM1024", 16, 1, {0, 1, 2}, {1, 0, 3}, {}},
        {"Xaar382", 16, 1, {4, 5}, {5, 4}, {}},
        {"KM1024", 24, 1, {0, 1}, {0, 1}, {}},
        {"KM512i", 16, 1, {0, 1}, {0, 1}, {}},
    };
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            const auto place = headdata::SlotOfNozzlePlace(c.head, c.places[i], c.bitWidth, c.usb);
            EXPECT_EQ(place.slot, c.slots[i]) << c.head << " place " << c.places[i];
            EXPECT_EQ(place.channelOffset, c.channelOffsets.empty() ? 0 : c.channelOffsets[i])
                << c.head << " place " << c.places[i];
        }
}

TEST(HeadWordSlots, EveryNozzleAHeadModelPlacesIsPackedAtEveryWidth) {
    struct Head {
        std::string type;
        std::int64_t nozzles;
    };
    const Head heads[] = {{"KM512", 512},         {"KM512i", 512},       {"KM512-2C", 512},
                          {"KM1024", 512},        {"KM1024i", 512},      {"KM1024a", 512},
                          {"Xaar382", 384},       {"SG1024-1C", 1024},   {"SG1024-2C", 1024},
                          {"Polaris512", 256},    {"Ricoh Gen5", 320},   {"Ricoh Gen6", 320},
                          {"Kyocera-KJ4A", 1328}, {"Kyocera-KJ4A", 512}, {"N/A", 128}};
    for (const Head& h : heads)
        for (const int bitWidth : {16, 24, 32, 48, 64})
            for (const int usb : {0, 1}) {
                const std::int64_t packed = headdata::PackedSlotsPerColumn(h.type, bitWidth, 0, h.nozzles, 0);
                // Counts the places outside the packed slots, so a failure gives one message per
                // head, width and usb value instead of one per nozzle.
                std::int64_t lost = 0;
                for (std::int64_t k = 0; k < h.nozzles; ++k) {
                    const auto place = headdata::SlotOfNozzlePlace(h.type, k, bitWidth, usb);
                    lost += place.slot < 0 || place.slot >= packed;
                }
                EXPECT_EQ(lost, 0) << h.type << " " << h.nozzles << " nozzles at " << bitWidth
                                   << " bits, usb " << usb;
            }
    // The folded head needs only the slots of its first row.
    EXPECT_EQ(headdata::PackedSlotsPerColumn("Kyocera-KJ4A", 32, 0, 1328, 0), 664);
    EXPECT_EQ(headdata::PackedSlotsPerColumn("Kyocera-KJ4A", 16, 0, 1328, 0), 1328);
    EXPECT_EQ(headdata::PackedSlotsPerColumn("Kyocera-KJ4A", 64, 4, 1328, 2), 668);
    EXPECT_EQ(headdata::PackedSlotsPerColumn("KM1024a", 64, 0, 512, 0), 512);
}

TEST(HeadWords, WorkersSplitTheSlotsOnSlotBoundaries) {
    using headdata::SlotRange;
    // Turns the ranges into pairs of first slot and count, which compare and print without further
    // operators.
    auto ranges = [](std::int64_t slots, int workers) {
        std::vector<std::pair<std::int64_t, std::int64_t>> r;
        for (const SlotRange& s : headdata::SplitSlots(slots, workers))
            r.emplace_back(s.first, s.count);
        return r;
    };
    using R = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(ranges(8, 2), (R{{0, 4}, {4, 4}}));
    EXPECT_EQ(ranges(7, 2), (R{{0, 3}, {3, 4}}));
    // Each worker gets slots / workers, rounded down, and the last one also takes the remainder:
    // 10 / 4 = 2, so the last packs 2 + 2 = 4.
    EXPECT_EQ(ranges(10, 4), (R{{0, 2}, {2, 2}, {4, 2}, {6, 4}}));
    // More workers than slots: all but the last pack nothing.
    EXPECT_EQ(ranges(3, 4), (R{{0, 0}, {0, 0}, {0, 0}, {0, 3}}));
    EXPECT_EQ(ranges(0, 2), (R{{0, 0}, {0, 0}}));
}
