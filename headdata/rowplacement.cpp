// Placement of the buffered lines into the nozzle rows of a colour: planes by channel, mirrored and cut
// rows, copies across the row, and the white and varnish channels.

#include "headdata/loaddata.h"

#include "headdata/maskrandom.h"
#include "params/headlayout.h"
#include "params/printparam.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>

namespace {

// Indexed by density level minus one, then by a random draw for the byte. Levels outside 1 to 7
// have no entry, so both users test the level before indexing.
constexpr uint8_t kWhiteLevels[7][8] = {
    {0xc0, 0x00, 0x0c, 0x00, 0x30, 0x00, 0x03, 0x00}, {0xc0, 0x0c, 0x30, 0x03, 0xf0, 0x00, 0x0f, 0x00},
    {0xc0, 0xc3, 0x0c, 0x3c, 0x30, 0xf0, 0x03, 0x0f}, {0xc3, 0x3c, 0xcc, 0x33, 0xf0, 0x0f, 0xf3, 0x0c},
    {0xfc, 0xc3, 0xcf, 0x3c, 0xf3, 0xf0, 0x3f, 0x0f}, {0xfc, 0xf3, 0xcf, 0x3f, 0xff, 0xf0, 0xff, 0x0f},
    {0xff, 0xcf, 0xff, 0xfc, 0xff, 0x3f, 0xff, 0xf3},
};

// Last byte of a copy, by its padding bits modulo 8.
constexpr uint8_t kPaddingMask[8] = {0xff, 0xfe, 0xfc, 0xf8, 0xf0, 0xe0, 0xc0, 0x80};

// Lookup tables that turn a byte end for end, by single bits or by two-bit pixels whose inner bit
// order is kept. 0x01 becomes 0x80 in bits but 0x40 in pairs, and 0x1b becomes 0xe4 in pairs.
struct ReverseTables {
    uint8_t bits[256];
    uint8_t pairs[256];
    ReverseTables() {
        for (int v = 0; v < 256; ++v) {
            int b = 0;
            for (int i = 0; i < 8; ++i)
                if (v & (1 << i))
                    b |= 0x80 >> i;
            bits[v] = static_cast<uint8_t>(b);
            pairs[v] = static_cast<uint8_t>(((v & 0x03) << 6) | ((v & 0x0c) << 2) | ((v & 0x30) >> 2) |
                                            ((v & 0xc0) >> 6));
        }
    }
};

const ReverseTables& Reverse() {
    static const ReverseTables tables;
    return tables;
}

// A channel that is not listed yields 0, which is also a real plane number, so the caller cannot
// tell a miss from a match.
int32_t Pick(int32_t channel, std::initializer_list<std::pair<int32_t, int32_t>> map) {
    for (auto [from, plane] : map)
        if (from == channel)
            return plane;
    return 0;
}

// The part [at, at + count) of a row that lies within its `rowBytes`.
struct Span {
    int64_t begin = 0, end = 0;
};
// Both ends are clamped separately, so a copy may hang over either edge. In a row of 100 bytes, 10
// bytes at -3 leave [0, 7) and 10 at 98 leave [98, 100). A negative count gives an empty span.
Span Clip(int64_t at, int64_t count, int64_t rowBytes) {
    return {std::clamp<int64_t>(at, 0, rowBytes),
            std::clamp<int64_t>(at + std::max<int64_t>(count, 0), 0, rowBytes)};
}

} // namespace

// Where the copies of a line go: the bytes of the line that are placed and the starts of the copies,
// relative to the byte column.
struct CLoadFromDefault::Placement {
    bool wholeLine = false;
    int64_t width = 0;
    std::vector<int64_t> starts;
    int64_t clearSpan = 0;
    bool clearPadding = false;
};

// Side 1 is mirrored by default and other sides are not. Reversing the image while the
// multi-origin option is both supported and in use swaps the two.
bool CLoadFromDefault::IsRowMirrored(int32_t side) const {
    const bool m = reverseImage_ && settings_.MachineSettings.MultiOriginIfSupport == 1 &&
                   settings_.MachineSettings.MultioriginIfInUse == 1;
    return side == 1 ? !m : m;
}

void CLoadFromDefault::CopyLineMaybeMirrored(const uint8_t* source, uint8_t* destination, int64_t byteCount,
                                             int32_t side) const {
    if (!IsRowMirrored(side)) {
        std::memcpy(destination, source, static_cast<size_t>(byteCount));
        return;
    }
    MirrorLine(source, destination, byteCount, PixelBits);
}

// Source and destination must be different buffers, since the bytes are read from the far end
// while the near end is written. One-bit bytes 0x01 0x02 become 0x40 0x80. A pixelBits other than
// 1 is treated as two bits per pixel.
void MirrorLine(const uint8_t* source, uint8_t* destination, int64_t byteCount, int32_t pixelBits) {
    const uint8_t* table = pixelBits == 1 ? Reverse().bits : Reverse().pairs;
    for (int64_t i = 0; i < byteCount; ++i)
        destination[i] = table[source[byteCount - 1 - i]];
}

void CLoadFromDefault::OrLineInto(uint8_t* destination, const uint8_t* source, int64_t byteCount) {
    for (int64_t i = 0; i < byteCount; ++i)
        destination[i] |= source[i];
}

// The head arrangement is tested in a fixed order and the first matching mode decides, so moving a
// block changes the plane when several modes are set. Where channels outnumber planes, neighbours
// share one: in the first mode with w 4 and c 8, channels 4 and 5 read plane 4, and 6 and 7 read
// plane 5.
int32_t CLoadFromDefault::WhitePlaneForChannel(int32_t a) const {
    const PrintParam& p = settings_;
    const int32_t w = p.MachineSettings.HeadArrangement.WhiteColorNo,
                  c = p.MachineSettings.HeadArrangement.ColorNo, planes = Colours;
    if (p.MachineSettings.HeadArrangement.PrintHeadRowWCVMode == 1) {
        if (w == 2 && c == 6)
            return Pick(a, {{4, 4}, {5, 5}});
        if (w == 2 && c == 8)
            return Pick(a, {{6, 6}, {7, 7}});
        if (w == 4 && c == 8)
            return Pick(a, {{4, 4}, {5, 4}, {6, 5}, {7, 5}});
        if (w == 4 && c == 10)
            return Pick(a, {{6, 6}, {7, 6}, {8, 7}, {9, 7}});
        return 0;
    }
    // Here the number of planes in the file also matters. With w 2 and c 6, channel 5 reads plane
    // 4 of a five-plane file but plane 5 of a six-plane file; with another plane count the channel
    // number itself is used.
    if (p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode == 1) {
        if (w == 2 && c == 6)
            return planes == 5 ? Pick(a, {{4, 4}, {5, 4}}) : planes == 6 ? Pick(a, {{4, 4}, {5, 5}}) : a;
        if (w == 2 && c == 8)
            return planes == 7 ? Pick(a, {{6, 6}, {7, 6}}) : planes == 8 ? Pick(a, {{6, 6}, {7, 7}}) : a;
        if (w == 4 && c == 8)
            return planes == 5   ? Pick(a, {{4, 4}, {5, 4}, {6, 4}, {7, 4}})
                   : planes == 6 ? Pick(a, {{4, 4}, {5, 4}, {6, 5}, {7, 5}})
                                 : a;
        if (w == 4 && c == 10)
            return planes == 7   ? Pick(a, {{6, 6}, {7, 6}, {8, 6}, {9, 6}})
                   : planes == 8 ? Pick(a, {{6, 6}, {7, 6}, {8, 7}, {9, 7}})
                                 : 0;
        return 0;
    }
    if (GetMaxVerOffset(p) > 0) {
        if (c == 6)
            return Pick(a, {{4, 4}, {5, 5}});
        if (c == 8)
            return Pick(a, {{6, 6}, {7, 7}});
        return 0;
    }
    if (c - w == 4) {
        if (c == 6 && planes == 6)
            return Pick(a, {{4, 4}, {5, 5}});
        if (p.MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode == 1) {
            if (planes == 5)
                return Pick(a, {{4, 4}, {5, 4}, {6, 4}, {7, 4}});
            if (planes == 6)
                return Pick(a, {{4, 4}, {5, 4}, {6, 5}, {7, 5}});
            return 0;
        }
        return 4;
    }
    if (c - w == 6 && c == 8 && planes == 8)
        return Pick(a, {{6, 6}, {7, 7}});
    // The fallback is the first plane after the colours, whatever the channel. With c 8, w 2 and
    // seven planes that is plane 6, the file's last. If the file has no such plane, Place treats
    // it as blank.
    return c - w;
}

// OilHeadIndexList counts from the first channel after the colours, not from channel 0. With
// ColorNo 8 and WhiteColorNo 2, channel 7 is looked up as 1. An empty list leaves the white
// thickness for every channel.
int32_t CLoadFromDefault::WhiteDensityLevel(int32_t channel) const {
    const int32_t k = channel - (settings_.MachineSettings.HeadArrangement.ColorNo -
                                 settings_.MachineSettings.HeadArrangement.WhiteColorNo);
    const IntList& varnish = settings_.MachineSettings.HeadArrangement.OilHeadIndexList;
    if (!varnish.empty() && std::find(varnish.begin(), varnish.end(), k) != varnish.end())
        return settings_.MachineSettings.HeadArrangement.OilInkThickness;
    return settings_.MachineSettings.HeadArrangement.WhiteInkThickness;
}

// The caller must clip start and count to the row, as nothing is checked here. A level without a
// pattern gives full coverage.
void CLoadFromDefault::FillWhitePattern(uint8_t* row, int32_t channel, int64_t start, int64_t count) const {
    const int32_t level = WhiteDensityLevel(channel);
    if (level < 1 || level > 7) {
        std::memset(row + start, 0xff, static_cast<size_t>(std::max<int64_t>(count, 0)));
        return;
    }
    headdata::MaskRandom& random = headdata::ProcessMaskRandom();
    for (int64_t i = 0; i < count; ++i)
        row[start + i] = kWhiteLevels[level - 1][random.Scaled(8)];
}

// Works on the whole line before it is copied out, so all copies of a line share one pattern,
// whereas FillWhitePattern draws anew for each copy. A level without a pattern leaves the line as
// it is.
void CLoadFromDefault::MaskWhitePattern(uint8_t* line, int32_t channel) const {
    const int32_t level = WhiteDensityLevel(channel);
    if (level < 1 || level > 7)
        return;
    headdata::MaskRandom& random = headdata::ProcessMaskRandom();
    for (int32_t i = 0; i < LineBytes; ++i)
        line[i] &= kWhiteLevels[level - 1][random.Scaled(8)];
}

int32_t CLoadFromDefault::FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                       int32_t channel, int32_t whiteLines, int32_t side, int32_t sourceFile,
                                       int32_t whiteFlag) {
    Placement layout;
    // CutLeft and CutRight are both inclusive byte positions, hence the + 1: a cut from 10 to 19
    // is 10 bytes wide.
    layout.width = Cut ? int64_t{CutRight} - CutLeft + 1 : LineBytes;
    layout.starts = {0};
    layout.clearSpan = layout.width;
    return Place(rows, firstRow, lineCount, byteColumn, channel, whiteLines, side, sourceFile, whiteFlag,
                 layout);
}

int32_t CLoadFromDefault::FillPassRowsTypeset(PassRows rows, int32_t firstRow, int32_t lineCount,
                                              int64_t byteColumn, int32_t channel, int32_t copies,
                                              std::span<const int32_t> gaps, std::span<const int32_t> enabled,
                                              int32_t whiteLines, int32_t side, int32_t sourceFile,
                                              int32_t whiteFlag) {
    Placement layout;
    layout.width = Cut ? int64_t{CutRight} - CutLeft + 1 : LineBytes;
    layout.clearPadding = !Cut;
    // Copies beyond the gap table or the enabled flags have no place: they are left out.
    const int64_t count =
        std::clamp<int64_t>(copies, 0, static_cast<int64_t>(std::min(gaps.size(), enabled.size())));
    int64_t gapSum = 0;
    for (int64_t j = 0; j < count; ++j) {
        // The gap stands before its copy and is added even when that copy is disabled, so the
        // later ones keep their places. With width 10, gaps 2, 3, 4 and the middle copy disabled,
        // the starts are 2 and 29 and clearSpan is 39.
        gapSum += gaps[static_cast<size_t>(j)];
        if (enabled[static_cast<size_t>(j)] != 0)
            layout.starts.push_back(gapSum + j * layout.width);
    }
    layout.clearSpan = gapSum + count * layout.width;
    return Place(rows, firstRow, lineCount, byteColumn, channel, whiteLines, side, sourceFile, whiteFlag,
                 layout);
}

int32_t CLoadFromDefault::FillPassRowsAlt(PassRows rows, int32_t firstRow, int32_t lineCount,
                                          int64_t byteColumn, int32_t channel, int32_t copies, int32_t gap,
                                          int32_t whiteLines, int32_t side, int32_t sourceFile,
                                          int32_t whiteFlag) {
    Placement layout;
    layout.wholeLine = true;
    layout.width = LineBytes;
    layout.clearPadding = true;
    const int64_t pitch = int64_t{gap} + LineBytes;
    int64_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, static_cast<int64_t>(row.size()));
    // A gap that cancels the line width would put the copies on top of one another or move them
    // backwards, so only the first is kept then. Copies starting past the widest row are dropped.
    // With gap 2 and 10-byte lines, three copies start at 0, 12 and 24, and clearSpan is 34.
    for (int64_t j = 0; j < copies && (pitch > 0 || j == 0) && j * pitch < widest; ++j)
        layout.starts.push_back(j * pitch);
    layout.clearSpan = int64_t{gap} * (std::max(copies, 1) - 1) + int64_t{std::max(copies, 0)} * LineBytes;
    return Place(rows, firstRow, lineCount, byteColumn, channel, whiteLines, side, sourceFile, whiteFlag,
                 layout);
}

// The source of a row is chosen in order: a colour plane, a white plane from the file, a union of
// colour planes, or solid white. The result is 0 on every path, so it does not tell whether rows
// were written.
int32_t CLoadFromDefault::Place(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                int32_t channel, int32_t whiteLines, int32_t side, int32_t sourceFile,
                                int32_t whiteFlag, const Placement& layout) {
    const int source = FileCount != 0 ? sourceFile : 0;
    if (!IsOpen() || channel < 0 || channel > Colours + 8 || lineCount < 0 || lineCount > BufferLines ||
        source < 0 || source >= SourceCount() || BufferLine(0, source) == nullptr)
        return 0;
    // Seeding must come before the white patterns are drawn. Adding the channel gives channels
    // filled within the same second different seeds.
    headdata::ProcessMaskRandom().Seed(static_cast<uint32_t>(std::time(nullptr)) +
                                       static_cast<uint32_t>(channel));

    const PrintParam& p = settings_;
    const bool mirrored = IsRowMirrored(side);
    const int64_t b = LineBytes;
    // Mirroring puts byte i at b - 1 - i, so the cut window moves as well. With 100-byte lines and
    // a cut from 10 to 19, the mirrored window starts at 80, where byte 19 has landed.
    const int64_t windowStart = layout.wholeLine || !Cut ? 0 : mirrored ? b - CutRight - 1 : CutLeft;
    const int64_t w = layout.width;

    bool white =
        channel >= p.MachineSettings.HeadArrangement.ColorNo - p.MachineSettings.HeadArrangement.WhiteColorNo;
    if (FileCount != 0 && p.MachineSettings.HeadArrangement.IfPrintWhite == 1 && whiteFlag != 0)
        white = true;
    // With white printing off, a white channel leaves its rows untouched; they are not cleared.
    if (white && p.MachineSettings.HeadArrangement.IfPrintWhite != 1)
        return 0;

    // Two lines of work space: the union is gathered in one and mirrored into the other, because
    // mirroring cannot be done in place.
    std::vector<uint8_t> work(static_cast<size_t>(b) * 2, 0);
    uint8_t* scratch = work.data();
    uint8_t* unionLine = work.data() + b;
    auto rowAt = [&](int32_t t) -> std::vector<uint8_t>* {
        int64_t r = int64_t{firstRow} + t;
        return r >= 0 && r < static_cast<int64_t>(rows.size()) ? &rows[static_cast<size_t>(r)] : nullptr;
    };
    auto planeLine = [&](int32_t t, int32_t plane) -> const uint8_t* {
        // A plane the file lacks is blank.
        if (plane < 0 || plane >= Colours)
            return nullptr;
        // The planes of a buffered line lie one after another, b bytes each.
        return BufferLine(t, FileCount != 0 ? source : -1) + plane * b;
    };
    auto putCopies = [&](std::vector<uint8_t>& row, const uint8_t* line) {
        for (int64_t start : layout.starts) {
            // When the left edge is clipped, the source moves on by the same amount: a copy at -3
            // starts with the fourth byte of its window. Bytes between copies are left alone.
            Span s = Clip(byteColumn + start, w, static_cast<int64_t>(row.size()));
            if (s.end > s.begin)
                std::memcpy(row.data() + s.begin, line + windowStart + (s.begin - byteColumn - start),
                            static_cast<size_t>(s.end - s.begin));
        }
    };
    // Each line t of a plane (or of the union) becomes row firstRow + t.
    auto placeLines = [&](auto&& makeLine) {
        // The line is made and copied out before the next one is asked for, which is why a single
        // scratch line serves them all. Lines whose row does not exist are skipped without being
        // made.
        for (int32_t t = 0; t < lineCount; ++t) {
            if (std::vector<uint8_t>* row = rowAt(t))
                putCopies(*row, makeLine(t));
        }
    };

    if (!white) {
        const int32_t plane = channel < 8 ? PlaneTable()[static_cast<size_t>(channel)] : -1;
        placeLines([&](int32_t t) -> const uint8_t* {
            const uint8_t* line = planeLine(t, plane);
            if (line == nullptr) {
                // A blank line is still copied out, so a missing plane wipes what the row held
                // there. Channels from 8 up take this path too, as the plane table is read only
                // below 8.
                std::memset(scratch, 0, static_cast<size_t>(b));
                return scratch;
            }
            if (!mirrored)
                return line;
            CopyLineMaybeMirrored(line, scratch, b, side);
            return scratch;
        });
        return 0;
    }

    if (p.MachineSettings.HeadArrangement.WhiteHeadDataSource != 0) {
        const int32_t plane = WhitePlaneForChannel(channel);
        placeLines([&](int32_t t) -> const uint8_t* {
            // The line goes through scratch even when it is not mirrored, because the mask changes
            // it and the buffered line must stay intact for other channels.
            const uint8_t* line = planeLine(t, plane);
            if (line == nullptr)
                std::memset(scratch, 0, static_cast<size_t>(b));
            else
                CopyLineMaybeMirrored(line, scratch, b, side);
            MaskWhitePattern(scratch, channel);
            return scratch;
        });
        return 0;
    }

    if (whiteUnion_.Any()) {
        // The all flag takes in planes 4 and 5 only with more than four colours before the white
        // channels: ColorNo 6 with WhiteColorNo 2 stays at planes 0 to 3, ColorNo 8 adds both.
        // Their own flags add them regardless.
        const bool lightInks =
            p.MachineSettings.HeadArrangement.ColorNo - p.MachineSettings.HeadArrangement.WhiteColorNo > 4;
        const WhiteUnionFlags& f = whiteUnion_;
        std::vector<int32_t> planes;
        for (auto [on, plane] :
             {std::pair{f.all || f.k, 3}, std::pair{f.all || f.c, 2}, std::pair{f.all || f.m, 1},
              std::pair{f.all || f.y, 0}, std::pair{(f.all && lightInks) || f.lc, 4},
              std::pair{(f.all && lightInks) || f.lm, 5}})
            if (on)
                planes.push_back(plane);
        placeLines([&](int32_t t) -> const uint8_t* {
            std::memset(unionLine, 0, static_cast<size_t>(b));
            for (int32_t plane : planes)
                if (const uint8_t* line = planeLine(t, plane))
                    OrLineInto(unionLine, line, b);
            CopyLineMaybeMirrored(unionLine, scratch, b, side);
            return scratch;
        });
        return 0;
    }

    // Solid white under the lines that were delivered; the rows after them are cleared.
    const int32_t inked = std::clamp(whiteLines, 0, lineCount);
    // Bits of the line beyond the last pixel. At one bit per pixel, 100 bytes and a width of 789
    // leave 11: one whole byte is zeroed below and the byte before it is masked with 0xf8.
    const int64_t padding = b * 8 - int64_t{PixelBits} * Width;
    for (int32_t t = 0; t < lineCount; ++t) {
        std::vector<uint8_t>* rowVector = rowAt(t);
        if (rowVector == nullptr)
            continue;
        uint8_t* row = rowVector->data();
        const int64_t size = static_cast<int64_t>(rowVector->size());
        if (t >= inked) {
            // Clears one unbroken stretch, gaps and disabled copies included, while the inked rows
            // above are written only where a copy lies.
            Span s = Clip(byteColumn, layout.clearSpan, size);
            if (s.end > s.begin)
                std::memset(row + s.begin, 0, static_cast<size_t>(s.end - s.begin));
            continue;
        }
        for (int64_t start : layout.starts) {
            Span s = Clip(byteColumn + start, w, size);
            if (s.end > s.begin)
                FillWhitePattern(row, channel, s.begin, s.end - s.begin);
            if (!layout.clearPadding || padding <= 0)
                continue;
            // The padding bits at the end of the copy carry no pixel.
            const int64_t zeroBytes = std::min(padding / 8, w);
            // Taken from the unclipped copy, so a copy cut off by the row's edge loses only the
            // padding that really falls inside the row.
            const int64_t end = byteColumn + start + w;
            Span z = Clip(end - zeroBytes, zeroBytes, size);
            if (z.end > z.begin)
                std::memset(row + z.begin, 0, static_cast<size_t>(z.end - z.begin));
            const int64_t last = end - zeroBytes - 1;
            // If the whole copy is padding, the byte before it belongs to a gap or a neighbour and
            // must not be masked.
            if (zeroBytes < w && last >= 0 && last < size)
                row[last] &= kPaddingMask[padding % 8];
        }
    }
    return 0;
}
