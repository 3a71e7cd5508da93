// Drawing into the pass rows: the dots, lines and bitmaps of the test prints, and the colour strip
// beside the image. Drawing ORs bits in; only ClearRows, the strip clearing and the copy mode of the
// bitmap copies overwrite. Dots and bitmap bytes that fall outside the image part of the rows are left
// out: the margins and the strip beside the image never take a figure's dots.

#include "headdata/datatransfer.h"
#include "params/printparam.h"

#include <algorithm>
#include <ctime>
#include <random>

namespace {

using Pattern = std::array<std::uint8_t, 4>;

// The strip's bytes by StripThickness. The settings accept thicknesses up to 100, but only 1 and 2 have
// a pattern of their own; every other value strips solid.
Pattern StripPattern(int thickness) {
    if (thickness == 1)
        return {0xC3, 0x3C, 0xCC, 0x33};
    if (thickness == 2)
        return {0x40, 0x10, 0x04, 0x01};
    return {0xFF, 0xFF, 0xFF, 0xFF};
}

// Copies `len` bytes of `src` to byte `at` of `row`, keeping to the bytes [first, end) (the image part):
// bytes beside it are left out.
void CopyLine(std::vector<std::uint8_t>& row, std::int64_t at, const std::uint8_t* src, int len, int orBits,
              std::int64_t first, std::int64_t end) {
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(row.size()));
    // Starting no earlier than `at` keeps the index b - at from going negative. With at = 10,
    // first = 12, len = 5 and a distant end, bytes 12 to 14 are written from src[2] to src[4].
    const std::int64_t from = std::max<std::int64_t>(at, std::max<std::int64_t>(first, 0));
    const std::int64_t to = std::min<std::int64_t>(at + std::max(len, 0), end);
    for (std::int64_t b = from; b < to; ++b) {
        const std::uint8_t v = src[b - at];
        row[static_cast<std::size_t>(b)] =
            orBits ? static_cast<std::uint8_t>(row[static_cast<std::size_t>(b)] | v) : v;
    }
}

} // namespace

// x counts bits from the image's first byte, not pixels. With ImageStartByte 3, x = 10 becomes
// column 34, which is byte 4 and mask entry 2. Columns outside the image or the row are dropped
// silently, so callers may pass them.
void CDataTransfer::SetBit(std::vector<std::uint8_t>& row, std::int64_t x) const {
    const std::int64_t column = x + 8 * std::int64_t{ImageStartByte};
    if (x < 0 || x >= 8 * std::int64_t{ImageBytes} || column / 8 >= static_cast<std::int64_t>(row.size()))
        return;
    row[static_cast<std::size_t>(column / 8)] |= BitMask[static_cast<std::size_t>(column % 8)];
}

// Finds the row a nozzle prints in through the head's NozzleRow map. Null stands for an unknown
// group, a nozzle outside the map or a row outside Rows. HeadChannel::Setup leaves the map empty
// for a group that has no head, so such a group draws nothing.
std::vector<std::uint8_t>* CDataTransfer::NozzleRowOf(int g, int n) {
    if (g < 0 || g >= static_cast<int>(Heads.size()))
        return nullptr;
    const HeadChannel& head = Heads[static_cast<std::size_t>(g)];
    if (n < 0 || n >= static_cast<int>(head.NozzleRow.size()))
        return nullptr;
    const std::int32_t r = head.NozzleRow[static_cast<std::size_t>(n)];
    return r >= 0 && r < static_cast<std::int32_t>(Rows.size()) ? &Rows[static_cast<std::size_t>(r)]
                                                                : nullptr;
}

// Draws a vertical stroke at bit column x over nozzles a to b, both included. The caller passes
// the first bit of the pixel: above one bit per pixel the next column is set too.
void CDataTransfer::SetNozzleDots(int g, int x, int a, int b) {
    for (std::int64_t n = std::max(a, 0); n <= b; ++n) {
        auto* row = NozzleRowOf(g, static_cast<int>(n));
        if (!row)
            break; // every later nozzle lies past the head too
        SetBit(*row, x);
        if (BitsPerPixel > 1)
            SetBit(*row, std::int64_t{x} + 1);
    }
}

void CDataTransfer::SetRowDots(int x, int a, int b) {
    const std::int64_t last = std::min<std::int64_t>(b, static_cast<std::int64_t>(Rows.size()) - 1);
    for (std::int64_t r = std::max(a, 0); r <= last; ++r) {
        SetBit(Rows[static_cast<std::size_t>(r)], x);
        if (BitsPerPixel > 1)
            SetBit(Rows[static_cast<std::size_t>(r)], std::int64_t{x} + 1);
    }
}

// Picks the bits of the pixel by level. At two bits per pixel, level 1 sets the first bit, level 2
// both and level 0 the second alone. At one bit, levels 1 and 2 set the single bit. Other cases
// draw nothing.
void CDataTransfer::SetNozzleDotsLevel(int g, int x, int a, int b, int level) {
    const bool first = level == 1 || level == 2;
    const bool second = (level == 2 && BitsPerPixel >= 2) || (level == 0 && BitsPerPixel > 1);
    for (std::int64_t n = std::max(a, 0); n <= b; ++n) {
        auto* row = NozzleRowOf(g, static_cast<int>(n));
        if (!row)
            break;
        if (first)
            SetBit(*row, x);
        if (second)
            SetBit(*row, std::int64_t{x} + 1);
    }
}

void CDataTransfer::DrawNozzleLine(int g, int n, int a, int b) {
    auto* row = NozzleRowOf(g, n);
    if (!row)
        return;
    // Stopping at the image's last bit column saves a walk through columns that SetBit would drop.
    const std::int64_t last = std::min<std::int64_t>(b, 8 * std::int64_t{ImageBytes} - 1);
    for (std::int64_t x = std::max(a, 0); x <= last; ++x)
        SetBit(*row, x);
}

void CDataTransfer::DrawRowLine(int r, int a, int b) {
    if (r < 0 || r >= static_cast<int>(Rows.size()))
        return;
    auto& row = Rows[static_cast<std::size_t>(r)];
    const std::int64_t last = std::min<std::int64_t>(b, 8 * std::int64_t{ImageBytes} - 1);
    for (std::int64_t x = std::max(a, 0); x <= last; ++x)
        SetBit(row, x);
}

void CDataTransfer::DrawNozzleDashedLine(int g, int n, int a, int b, int m, int phase) {
    auto* row = NozzleRowOf(g, n);
    if (!row || m == 0)
        return;
    const std::int64_t last = std::min<std::int64_t>(b, 8 * std::int64_t{ImageBytes} - 1);
    for (std::int64_t x = std::max(a, 0); x <= last; ++x) {
        // Gaps are counted from the image's left edge, not from a, so lines with different starts
        // share their gap columns. With m = 4, phase 0 leaves out columns 0, 4 and 8, phase 1
        // leaves out 1, 5 and 9; other phases draw a solid line.
        const std::int64_t rest = x % m;
        if ((phase == 0 && rest == 0) || (phase == 1 && rest == 1))
            continue;
        SetBit(*row, x);
    }
}

void CDataTransfer::CopyBitmapToNozzles(int g, int x, int f, const std::uint8_t* src, int len, int count,
                                        int orBits) {
    if (g < 0 || g >= Groups || g >= static_cast<int>(Heads.size()))
        return;
    // The copy is refused as a whole rather than cut: with 512 nozzles and f = 0, a count of 511
    // passes and 512 does not.
    const std::int64_t nozzles = Heads[static_cast<std::size_t>(g)].NozzleRowCount;
    // The copy never reaches the head's last nozzle.
    if (f < 0 || f >= nozzles || std::int64_t{f} + count < 0 || std::int64_t{f} + count >= nozzles || !src ||
        count <= 0)
        return;
    // The target is a whole byte and the bitmap is not shifted, so x is rounded to bytes: with
    // ImageStartByte 3, x = 13 gives (13 + 24) / 8 = byte 4, the image's bit column 8.
    const std::int64_t at = (std::int64_t{x} + 8 * std::int64_t{ImageStartByte}) / 8;
    const std::int64_t end = std::int64_t{ImageStartByte} + ImageBytes;
    for (int i = 0; i < count; ++i)
        if (auto* row = NozzleRowOf(g, f + i))
            CopyLine(*row, at, src + static_cast<std::ptrdiff_t>(i) * len, len, orBits, ImageStartByte, end);
}

void CDataTransfer::CopyBitmapToRowGroups(int x, int base, const std::uint8_t* src, int len, int count,
                                          int orBits) {
    if (!src)
        return;
    const std::int64_t at = (std::int64_t{x} + 8 * std::int64_t{ImageStartByte}) / 8;
    const std::int64_t end = std::int64_t{ImageStartByte} + ImageBytes;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < Groups; ++j) {
            // Bitmaps are stored bottom line first.
            const std::int64_t r = std::int64_t{Groups} * (count - 1 - i) + base + j;
            if (r >= 0 && r < static_cast<std::int64_t>(Rows.size()))
                CopyLine(Rows[static_cast<std::size_t>(r)], at, src + static_cast<std::ptrdiff_t>(i) * len,
                         len, orBits, ImageStartByte, end);
        }
}

void CDataTransfer::ClearRows() {
    for (auto& row : Rows) {
        const std::int64_t first =
            std::clamp<std::int64_t>(ImageStartByte, 0, static_cast<std::int64_t>(row.size()));
        const std::int64_t end =
            std::clamp<std::int64_t>(first + ImageBytes, first, static_cast<std::int64_t>(row.size()));
        std::fill(row.begin() + first, row.begin() + end, 0);
    }
}

void CDataTransfer::SetStripRowRange(std::int32_t first, std::int32_t last) {
    StripRowFirst = first;
    StripRowLast = last;
}

std::array<CDataTransfer::StripPart, 2> CDataTransfer::StripParts(int side) const {
    const int colours = Param->MachineSettings.HeadArrangement.ColorNo;
    // Each colour takes its share of the strip, side by side, one byte narrower than the share.
    const std::int64_t w = std::max<std::int64_t>(colours > 0 ? StripInkBytes / colours - 1 : 0, 0);
    const std::int64_t size = RowBufferBytes;
    auto part = [&](std::int32_t startBit) {
        StripPart p;
        if (startBit < 0)
            return p;
        p.first = std::clamp<std::int64_t>(std::int64_t{Colour} * w + startBit / 8, 0, size);
        p.count = std::clamp<std::int64_t>(w, 0, size - p.first);
        return p;
    };
    std::array<StripPart, 2> parts{};
    if (side == 0 || side == 2)
        parts[0] = part(LeftStripStartBit);
    if (side == 1 || side == 2)
        parts[1] = part(RightStripStartBit);
    return parts;
}

void CDataTransfer::ClearStripParts(std::vector<std::uint8_t>& row, int side) const {
    // A part that does not fit whole into the row is left alone here, whereas DrawStripRows writes
    // as much of it as fits.
    for (const StripPart& p : StripParts(side))
        if (p.first + p.count <= static_cast<std::int64_t>(row.size()))
            std::fill_n(row.begin() + p.first, p.count, 0);
}

void CDataTransfer::DrawStripRows(RowSet& rows, std::int64_t first, std::int64_t last, bool draw,
                                  bool inStripRange) {
    const Pattern pattern = StripPattern(Param->MachineSettings.StripThickness);
    std::minstd_rand random(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(rows.size()) - 1);
    for (std::int64_t i = first; i <= last; ++i) {
        auto& row = rows[static_cast<std::size_t>(i)];
        if (!draw) {
            ClearStripParts(row, StripSide);
            continue;
        }
        // Rows outside the strip range keep what they hold. The clearing branch above does not
        // look at this range.
        if (inStripRange && (i < StripRowFirst || i > StripRowLast))
            continue;
        for (const StripPart& p : StripParts(StripSide))
            for (std::int64_t b = p.first; b < p.first + p.count && b < static_cast<std::int64_t>(row.size());
                 ++b)
                row[static_cast<std::size_t>(b)] = pattern[random() % 4];
    }
}

void CDataTransfer::DrawStrip(int lines, int draw, int g, RowSet* rowSet) {
    if (g != 0)
        return; // drawn once per colour
    RowSet& rows = rowSet ? *rowSet : Rows;
    const auto& m = Param->MachineSettings;
    const std::int64_t count = static_cast<std::int64_t>(rows.size());
    // StripHeight 1 takes every row, 0 does so unless UVLampCtrl is 1, and the remaining cases
    // take the last `lines` rows: 1200 rows and 1000 lines give rows 200 to 1199. More lines than
    // rows give a negative start, which DrawStripRows raises to 0.
    const bool allRows = m.StripHeight == 1 || (m.StripHeight == 0 && m.UVLampCtrl != 1);
    DrawStripRows(rows, allRows ? 0 : count - lines, count - 1, draw != 0, false);
}

// An empty strip range, last below first, suppresses the strip whatever the version, so
// SetStripRowRange has to run before. Versions 4 and 5 then limit drawing to that range; the
// others fill all rows.
void CDataTransfer::DrawStripAlt(int lines, int draw, int g) {
    if (StripRowLast < StripRowFirst || g != 0)
        return;
    const int version = Param->MachineSettings.PrintVer;
    const std::int64_t count = static_cast<std::int64_t>(Rows.size());
    if (version == 4 || version == 5)
        DrawStripRows(Rows, count - lines, count - 1, draw != 0, true);
    else
        DrawStripRows(Rows, 0, count - 1, draw != 0, false);
}

void CDataTransfer::FindInkedRowRange(std::int32_t& first, std::int32_t& last) {
    const auto& h = Param->MachineSettings.HeadArrangement;
    const std::int32_t rows = BufferRowCount;
    const std::int32_t nozzles = h.HeadHoleNo * h.GroupNo;
    // The result starts as an empty range, first above last when there is more than one nozzle,
    // and stays so if no row has ink or the strip is off. Passed on through SetStripRowRange, such
    // a range makes DrawStripAlt draw nothing.
    first = rows - 1;
    last = rows - nozzles;
    if (StripOn == 0)
        return;
    bool found = false;
    for (std::int32_t i = std::max(rows - nozzles, 0); i < rows && i < static_cast<std::int32_t>(Rows.size());
         ++i) {
        auto& row = Rows[static_cast<std::size_t>(i)];
        // Old strip bytes would count as ink, so they go first. The search therefore changes Rows,
        // and a strip has to be drawn after it, not before.
        ClearStripParts(row, StripSide);
        if (std::any_of(row.begin(), row.end(), [](std::uint8_t b) { return b != 0; })) {
            if (!found)
                first = i;
            found = true;
            last = i;
        }
    }
}

void CDataTransfer::PrepareTestPass() {
    const auto& m = Param->MachineSettings;
    if (StripOn) {
        const int lines = m.HeadArrangement.HeadHoleNo * m.HeadArrangement.GroupNo;
        for (int g = 0; g < Groups; ++g) {
            if (m.PrintVer == 4 || m.PrintVer == 5)
                DrawStripAlt(lines, 1, g);
            else
                DrawStrip(lines, 1, g, nullptr);
        }
    }
    // The pass starts from the full windows, which LayOutRowWindows must have set.
    for (HeadChannel& head : Heads) {
        head.CurFwdLow = head.FwdLow;
        head.CurFwdHigh = head.FwdHigh;
        head.CurRevHigh = head.RevHigh;
        head.CurRevLow = head.RevLow;
    }
    if (!Heads.empty()) {
        const HeadChannel& head = Heads.front();
        // Both window ends are included, hence the + 1. LayOutRowWindows gives the heads one
        // common width, so the first head speaks for the others.
        PassWidth = Forward ? head.CurFwdHigh - head.CurFwdLow + 1 : head.CurRevHigh - head.CurRevLow + 1;
    }
    ExtraColumnsPending = 0;
}
