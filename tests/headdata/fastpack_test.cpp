#include "headdata/fastpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using headdata::HeadWordLayout;
using headdata::OutputBytesNeeded;
using headdata::PackHeadWords;
using headdata::PackHeadWordsFast;

namespace {

struct Shape {
    std::int64_t slots, packedSlots, rowBytes, passWidth;
};

std::string Describe(const HeadWordLayout& l) {
    return std::to_string(l.bitWidth) + " bits, b " + std::to_string(l.bitsPerPixel) +
           (l.forward ? ", fwd" : ", rev") + (l.pixelPairs ? ", pairs" : "") +
           (l.interleave ? ", phase " + std::to_string(l.phase) : "") + ", S " +
           std::to_string(l.tableSlots) + "/" + std::to_string(l.packedSlots) + ", R " +
           std::to_string(l.rowBytes) + ", w " + std::to_string(l.passWidth);
}

// Tables whose sizes cross the 16-, 32- and 64-byte steps of the fast path: byte columns past the pass
// width, rows shorter than a step, odd slot counts, and blocks of 512 rows and more with rows left over.
const std::vector<Shape> kShapes = {
    {3, 3, 3, 17}, {5, 4, 20, 153}, {9, 9, 81, 640}, {2, 1, 130, 1033}, {41, 39, 40, 313}};
// Columns of whole lines at every width, so that whole 512-row blocks go to an aligned output past the
// caches.
const std::vector<Shape> kLineShapes = {{64, 64, 70, 555}};

// Every layout the packer can be asked for, on tables of the given shapes.
std::vector<HeadWordLayout> AllLayouts(const std::vector<Shape>& shapes = kShapes) {
    std::vector<HeadWordLayout> layouts;
    for (const Shape& shape : shapes)
        for (const int bitWidth : {16, 24, 32, 48, 64})
            for (const int bits : {1, 2})
                for (const bool pairs : {false, true})
                    for (const bool forward : {true, false})
                        for (const int interleave : {-1, 0, 1}) { // off, phase 0, phase 1
                            if (pairs && (bits != 2 || (bitWidth != 32 && bitWidth != 64)))
                                continue;
                            HeadWordLayout l;
                            l.bitWidth = bitWidth;
                            l.tableSlots = shape.slots;
                            l.packedSlots = shape.packedSlots;
                            l.rowBytes = shape.rowBytes;
                            l.passWidth = shape.passWidth;
                            l.bitsPerPixel = bits;
                            l.forward = forward;
                            l.pixelPairs = pairs;
                            l.interleave = interleave >= 0;
                            l.phase = interleave > 0 ? 1 : 0;
                            layouts.push_back(l);
                        }
    return layouts;
}

// A channel table of the layout's size filled with random bytes.
std::vector<std::uint8_t> RandomTable(const HeadWordLayout& l, std::mt19937& random) {
    std::vector<std::uint8_t> table(static_cast<std::size_t>(l.tableSlots * l.bitWidth * l.rowBytes));
    for (auto& b : table)
        b = static_cast<std::uint8_t>(random());
    return table;
}

} // namespace

TEST(FastPack, WritesTheSameBytesAsThePlainTransposeOnRandomTables) {
    std::mt19937 random(20261217);
    std::vector<HeadWordLayout> layouts = AllLayouts(), lines = AllLayouts(kLineShapes);
    layouts.insert(layouts.end(), lines.begin(), lines.end());
    for (const auto unit : headdata::FastPackUnitsHere())
        for (const HeadWordLayout& l : layouts) {
            std::vector<std::uint8_t> table = RandomTable(l, random);
            const PassChannelTable view{table.data(), static_cast<std::int64_t>(table.size())};
            const std::int64_t bytes = OutputBytesNeeded(l);
            ASSERT_GT(bytes, 0) << Describe(l);
            // Whole tables and one worker's part; bytes neither writes must stay as they were. The fast
            // output starts on a line, as the engine's buffers do.
            const std::int64_t first = l.packedSlots / 2;
            for (const std::int64_t from : {std::int64_t{0}, first}) {
                std::vector<std::uint8_t> plain(static_cast<std::size_t>(bytes), 0xA5);
                std::vector<std::uint8_t> memory(static_cast<std::size_t>(bytes + 64), 0xA5);
                std::uint8_t* fast =
                    memory.data() + (64 - reinterpret_cast<std::uintptr_t>(memory.data()) % 64) % 64;
                const std::int64_t count = l.packedSlots - from;
                ASSERT_TRUE(PackHeadWords(l, view, from, count, plain.data(), bytes)) << Describe(l);
                ASSERT_TRUE(PackHeadWordsFast(l, view, from, count, fast, bytes, unit)) << Describe(l);
                ASSERT_TRUE(std::equal(plain.begin(), plain.end(), fast))
                    << Describe(l) << ", slots from " << from << ", unit "
                    << headdata::FastPackUnitName(unit);
            }
        }
}

TEST(FastPack, RefusesWhatThePlainTransposeRefuses) {
    HeadWordLayout l;
    l.bitWidth = 32;
    l.tableSlots = 4;
    l.packedSlots = 4;
    l.rowBytes = 16;
    l.passWidth = 128;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(4 * 32 * 16), 0xFF);
    const PassChannelTable view{table.data(), static_cast<std::int64_t>(table.size())};
    const PassChannelTable shortTable{table.data(), static_cast<std::int64_t>(table.size()) - 1};
    const std::int64_t bytes = OutputBytesNeeded(l);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes), 0);
    EXPECT_FALSE(PackHeadWordsFast(l, shortTable, 0, 4, out.data(), bytes));
    EXPECT_FALSE(PackHeadWordsFast(l, view, 0, 4, out.data(), bytes - 1));
    EXPECT_FALSE(PackHeadWordsFast(l, view, 3, 2, out.data(), bytes));
    // Rows that lie apart: a missing row, too few rows, columns past the pass.
    std::vector<const std::uint8_t*> rows(4 * 32, table.data());
    headdata::FastPackScratch scratch;
    EXPECT_TRUE(
        PackHeadWordsFast(l, TableRows{rows.data(), 4 * 32, 0, 4, 0, 16}, out.data(), bytes, scratch));
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    EXPECT_FALSE(
        PackHeadWordsFast(l, TableRows{rows.data(), 4 * 32 - 1, 0, 4, 0, 16}, out.data(), bytes, scratch));
    EXPECT_FALSE(
        PackHeadWordsFast(l, TableRows{rows.data(), 4 * 32, 0, 4, 0, 17}, out.data(), bytes, scratch));
    rows[77] = nullptr;
    EXPECT_FALSE(
        PackHeadWordsFast(l, TableRows{rows.data(), 4 * 32, 0, 4, 0, 16}, out.data(), bytes, scratch));
    l.bitWidth = 40;
    EXPECT_FALSE(PackHeadWordsFast(l, view, 0, 4, out.data(), bytes));
    EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 0));
}

// A pass packed window by window gives the words of the whole table, with every unit and the plain
// packer: each window copied out of the table into memory of its own with a stride wider than its rows,
// and each row of a window in memory of its own, exactly as long as the window's bytes; windows of all
// slots or of a few, of every byte column or of steps that end inside the pass.
TEST(FastPack, WindowsOfTheTableWriteTheWordsOfTheWholeTable) {
    std::mt19937 random(20261218);
    for (const HeadWordLayout& l : AllLayouts()) {
        std::vector<std::uint8_t> table = RandomTable(l, random);
        const PassChannelTable view{table.data(), static_cast<std::int64_t>(table.size())};
        const std::int64_t bytes = OutputBytesNeeded(l);
        const std::int64_t sourceBytes = (l.passWidth + 7) / 8;
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(bytes));
        ASSERT_TRUE(PackHeadWords(l, view, 0, l.packedSlots, whole.data(), bytes)) << Describe(l);
        struct Windows {
            std::int64_t slots, bytes;
        };
        for (const Windows w :
             {Windows{l.packedSlots, sourceBytes}, Windows{16, 48}, Windows{5, 16}, Windows{3, 7}}) {
            const std::int64_t stride = w.bytes + 5;
            std::vector<std::uint8_t> memory(static_cast<std::size_t>(w.slots * l.bitWidth * stride));
            // the window's memory first, then rows that lie apart
            std::vector<std::vector<std::uint8_t>> outs(
                2 * (headdata::FastPackUnitsHere().size() + 1),
                std::vector<std::uint8_t>(static_cast<std::size_t>(bytes)));
            for (std::int64_t s = 0; s < l.packedSlots; s += w.slots)
                for (std::int64_t j = 0; j < sourceBytes; j += w.bytes) {
                    const std::int64_t n = std::min(w.slots, l.packedSlots - s);
                    const std::int64_t end = std::min(j + w.bytes, sourceBytes);
                    for (std::int64_t r = 0; r < n * l.bitWidth; ++r)
                        std::copy_n(table.begin() + (s * l.bitWidth + r) * l.rowBytes + j, end - j,
                                    memory.begin() + r * stride);
                    const TableWindow window{
                        memory.data(), stride, s, n, j, end, static_cast<std::int64_t>(memory.size())};
                    ASSERT_TRUE(PackHeadWords(l, window, outs[0].data(), bytes)) << Describe(l);
                    std::size_t k = 1;
                    for (const auto unit : headdata::FastPackUnitsHere())
                        ASSERT_TRUE(PackHeadWordsFast(l, window, outs[k++].data(), bytes, unit))
                            << Describe(l);
                    // Each row of its own, made last row first so that they lie in memory out of order.
                    std::vector<std::vector<std::uint8_t>> apart(static_cast<std::size_t>(n * l.bitWidth));
                    std::vector<const std::uint8_t*> rows(apart.size());
                    for (std::size_t r = apart.size(); r-- > 0;) {
                        const auto from =
                            table.begin() + (s * l.bitWidth + static_cast<std::int64_t>(r)) * l.rowBytes + j;
                        apart[r].assign(from, from + (end - j));
                        rows[r] = apart[r].data();
                    }
                    const TableRows pointed{rows.data(), static_cast<std::int64_t>(rows.size()), s, n, j,
                                            end};
                    ASSERT_TRUE(PackHeadWords(l, pointed, outs[k++].data(), bytes)) << Describe(l);
                    headdata::FastPackScratch scratch;
                    for (const auto unit : headdata::FastPackUnitsHere())
                        ASSERT_TRUE(PackHeadWordsFast(l, pointed, outs[k++].data(), bytes, unit, scratch))
                            << Describe(l);
                }
            for (std::size_t k = 0; k < outs.size(); ++k)
                ASSERT_EQ(outs[k], whole) << Describe(l) << ", windows of " << w.slots << " slots, "
                                          << w.bytes << " bytes, packer " << k;
        }
    }
}
