/*
 * Generates raster lines that can be told apart by their dots and checks that simulated passes
 * printed them. The head words of each pass are split into nozzle rows, and each inked row is
 * looked up among the dots the job should contain. Mismatches are reported as test failures, while
 * the set of lines found lets the caller check that none is missing.
 */
#include "tests/support/rasterjob.h"

#include "sim/headwords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace testsupport {

void FillRasterLine(std::int32_t line, std::int32_t plane, std::span<std::uint8_t> bytes) {
    bytes[0] = static_cast<std::uint8_t>(line & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(0x08 | (line >> 8) << 5 | plane);
    for (std::size_t x = 2; x < bytes.size(); ++x)
        bytes[x] = static_cast<std::uint8_t>(line * 7 + plane * 13 + x * 3);
}

void NarrowLines::Apply(std::int32_t line, std::span<std::uint8_t> lineBytes) const {
    // The line range excludes `to`. A negative byte count, or one that covers the whole line,
    // changes nothing.
    if (line >= from && line < to && bytes >= 0 && static_cast<std::size_t>(bytes) < lineBytes.size())
        std::fill(lineBytes.begin() + bytes, lineBytes.end(), std::uint8_t{0});
}

std::vector<std::uint8_t> RasterLineDots(std::int32_t line, std::int32_t plane, int widthPixels) {
    // The byte count rounds down, so the width must be a multiple of 8, and at least 16 for the
    // two identifying bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(widthPixels) / 8);
    FillRasterLine(line, plane, bytes);
    std::vector<std::uint8_t> dots(static_cast<std::size_t>(widthPixels));
    // The high bit is the first pixel: x = 9 is byte 1 shifted down by 6.
    for (int x = 0; x < widthPixels; ++x)
        dots[static_cast<std::size_t>(x)] = (bytes[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    return dots;
}

namespace {

// The dots of line `line` of plane `plane` of the heads' job, narrowed where the job narrows it.
std::vector<std::uint8_t> LineDots(std::int32_t line, std::int32_t plane, const RasterHeads& heads) {
    std::vector<std::uint8_t> dots = RasterLineDots(line, plane, heads.widthPixels);
    // A probe line of non-zero bytes goes through Apply; the bytes that come back zero mark the
    // dots to blank.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(heads.widthPixels + 7) / 8, 1);
    heads.narrow.Apply(line, bytes);
    for (std::size_t x = 0; x < dots.size(); ++x)
        if (bytes[x / 8] == 0)
            dots[x] = 0;
    return dots;
}

struct PrintedRow {
    int pass;
    int head;
    int nozzle;
    std::vector<std::uint8_t> dots;
};

// Every inked nozzle row the heads printed, per colour, with its pass.
std::map<int, std::vector<PrintedRow>> PrintedRows(const std::vector<sim::HeadPassData>& passes,
                                                   const RasterHeads& heads) {
    std::map<int, std::vector<PrintedRow>> rows;
    const sim::OlderHeadLayout older{heads.colours, heads.groups, heads.nozzles, heads.printVer,
                                     heads.twoBits};
    // Versions 1 and 2 use the older word layout; other values take the current one.
    const bool current = heads.printVer < 1 || heads.printVer > 2;
    for (std::size_t p = 0; p < passes.size(); ++p) {
        const sim::HeadWordsView pass =
            sim::ViewHeadWords(current ? sim::HeadWordFormat{heads.wordBits, heads.nozzles, true}
                                       : sim::OlderWordFormat(older, true),
                               passes[p].bytes);
        EXPECT_EQ(pass.Columns(), passes[p].columns);
        for (int c = 0; c < heads.colours; ++c)
            for (int g = 0; g < heads.groups; ++g) {
                const int head = c * heads.groups + g;
                // In the older layout a two-bit head takes a pair of numbers, so head 3 has 6 and
                // 7; a one-bit head passes -1 and its own number.
                const auto nozzles =
                    current ? sim::HeadNozzleDots(pass, {head, 0, heads.nozzles})
                            : sim::HeadNozzleDots(pass,
                                                  sim::OlderHeadWires(older, g, heads.twoBits ? 2 * head : -1,
                                                                      heads.twoBits ? 2 * head + 1 : head));
                // Blank rows are left out because they match no file line. The rest are stored by
                // pass, head and nozzle, the order that the direction check in PrintedRasterLines
                // relies on.
                for (std::size_t k = 0; k < nozzles.size(); ++k)
                    if (std::count(nozzles[k].begin(), nozzles[k].end(), 1) > 0)
                        rows[c].push_back({static_cast<int>(p), head, static_cast<int>(k), nozzles[k]});
            }
    }
    return rows;
}

} // namespace

std::set<int> PrintedRasterLines(const std::vector<sim::HeadPassData>& passes, const RasterHeads& heads,
                                 int c, int lines, int blankFrom, int blankTo) {
    std::set<int> seen;
    // Maps dots back to their line number. This works only while lines differ: of two lines with
    // equal dots, the later one would replace the earlier.
    std::map<std::vector<std::uint8_t>, int> wanted;
    // The loaders' plane order: Y, M, C, K first, then the further planes as they come.
    const int plane = c < 4 ? 3 - c : c;
    // Lines in the blank range are not entered, so printing one of them fails as a row that is no
    // line of the file.
    for (int line = 0; line < lines; ++line)
        if (line < blankFrom || line >= blankTo)
            wanted[LineDots(line, plane, heads)] = line;
    const auto printed = PrintedRows(passes, heads);
    auto it = printed.find(c);
    if (it == printed.end())
        return seen;
    const auto width = static_cast<std::size_t>(heads.widthPixels);
    std::map<int, std::size_t> offsets; // by pass
    // The nozzles of a head lie in order along the feed: in one pass they print lines in their order, one
    // way or the other (a layered job leaves a blank line between its layers).
    struct LastRow {
        int nozzle, line, direction;
    };
    std::map<std::pair<int, int>, LastRow> byHead; // by pass and head
    for (auto row : it->second) {
        // A pass of narrowed lines ends where their ink ends: what it leaves out is blank.
        if (row.dots.size() < width)
            row.dots.resize(row.dots.size() + width, 0);
        auto at = [&](std::size_t o) {
            return std::vector<std::uint8_t>(row.dots.begin() + static_cast<long>(o),
                                             row.dots.begin() + static_cast<long>(o + width));
        };
        // The pass's first row fixes where the image starts, at the first offset whose window is a
        // wanted line. The pass's other rows reuse it, so a head shifted sideways fails to match.
        if (!offsets.count(row.pass))
            for (std::size_t o = 0; o + width <= row.dots.size(); ++o)
                if (wanted.count(at(o))) {
                    offsets[row.pass] = o;
                    break;
                }
        if (!offsets.count(row.pass)) {
            ADD_FAILURE() << "pass " << row.pass << " printed no line of the file";
            return seen;
        }
        const std::vector<std::uint8_t> dots = at(offsets[row.pass]);
        // Nothing is printed beside the image.
        EXPECT_EQ(std::count(row.dots.begin(), row.dots.end(), 1), std::count(dots.begin(), dots.end(), 1));
        auto line = wanted.find(dots);
        if (line == wanted.end()) {
            ADD_FAILURE() << "pass " << row.pass << " printed a row that is no line of the file";
            return seen;
        }
        // The insert fails for a line already seen, whichever pass or head printed it.
        EXPECT_TRUE(seen.insert(line->second).second) << "line " << line->second << " printed twice";
        auto [last, fresh] = byHead.try_emplace({row.pass, row.head}, LastRow{row.nozzle, line->second, 0});
        if (fresh)
            continue;
        const int direction = line->second > last->second.line ? 1 : -1;
        EXPECT_TRUE(last->second.direction == 0 || direction == last->second.direction)
            << "pass " << row.pass << " head " << row.head << ": nozzle " << row.nozzle << " printed line "
            << line->second << ", nozzle " << last->second.nozzle << " line " << last->second.line;
        last->second = {row.nozzle, line->second, direction};
    }
    return seen;
}

// The returned lines are distinct and all wanted, so the count alone proves completeness: 100
// lines with 40 to 50 blank must give 90.
void ExpectHeadDotsEqualRaster(const std::vector<sim::HeadPassData>& passes, const RasterHeads& heads,
                               int lines, int blankFrom, int blankTo) {
    for (int c = 0; c < heads.colours; ++c)
        EXPECT_EQ(static_cast<int>(PrintedRasterLines(passes, heads, c, lines, blankFrom, blankTo).size()),
                  lines - (blankTo - blankFrom))
            << "colour " << c;
}

} // namespace testsupport
