// The rows a nozzle copies and the masks laid over them before they are placed or packed: the second
// and third row sets of the white styles, the feather mask rows and the engine's pass-mask planes.

#include "headdata/featherrows.h"

#include "headdata/datatransfer.h"
#include "headdata/feathermask.h"
#include "params/headlayout.h"
#include "params/printparam.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace headdata {

// Combines by AND, so repeated calls on one row can only remove dots. Bytes of the row that the
// mask does not reach are cleared, not left as they were, and a null mask clears the whole length.
// The offset must not be negative, since it is added to the mask index unchecked.
void AndMaskRow(const std::uint8_t* mask, std::int64_t maskBytes, std::uint8_t* row, std::int64_t len,
                std::int64_t offset) {
    if (!row || len <= 0)
        return;
    if (!mask) {
        std::memset(row, 0, static_cast<std::size_t>(len));
        return;
    }
    // With a mask of 600 bytes, offset 200 and len 500, 400 bytes are ANDed and the last 100
    // cleared. An offset past the mask's end gives 0 and clears everything.
    const std::int64_t available = std::clamp<std::int64_t>(maskBytes - offset, 0, len);
    for (std::int64_t x = 0; x < available; ++x)
        row[x] &= mask[x + offset];
    if (available < len)
        std::memset(row + available, 0, static_cast<std::size_t>(len - available));
}

} // namespace headdata

namespace {

// The remainder of a negative value is negative in C++, so -1 with n = 8 gives -1 and is lifted to
// 7. n must be above zero.
std::int64_t Wrap(std::int64_t v, std::int64_t n) {
    const std::int64_t r = v % n;
    return r < 0 ? r + n : r;
}

// A mask row of a feather table: its bytes and their count; null bytes when the table has no such row.
struct MaskRow {
    // Null makes AndMaskRow blank the row, so a nozzle inside a band whose table lacks the row
    // prints nothing there.
    const std::uint8_t* bytes = nullptr;
    std::int64_t count = 0;
};

// Asking the plane for a row may first lay out the whole mask, as its rows are built on first
// read.
MaskRow RowOf(const FeatherMaskPlane* plane, std::int64_t j) {
    if (!plane || j < 0 || j >= plane->Rows())
        return {};
    return {plane->Row(static_cast<int>(j)), plane->RowBytes()};
}

MaskRow RowOf(const MaskRowTable* table, std::int64_t j) {
    if (!table || j < 0 || j >= static_cast<std::int64_t>(table->size()))
        return {};
    const auto& row = (*table)[static_cast<std::size_t>(j)];
    return {row.data(), static_cast<std::int64_t>(row.size())};
}

// Half-open: a band whose end is not above its start holds no position.
bool Within(std::int64_t p, std::int32_t start, std::int32_t end) {
    return p >= start && p < end;
}

} // namespace

// PlaneRow dereferences the index and offset without further checks, so they count as part of
// being built.
bool PassMaskPlanes::IsBuilt() const {
    return Built && *Built != 0 && Colour && White && PlaneIndex && RowOffset;
}

const std::uint8_t* PassMaskPlanes::PlaneRow(std::int64_t row, int kind) const {
    if (!IsBuilt())
        return nullptr;
    const auto& planes = kind == 1 ? *White : *Colour;
    if (planes.empty())
        return nullptr;
    // The pass loops keep the index below the plane count; a stray one still names a plane.
    const auto& plane =
        planes[static_cast<std::size_t>(Wrap(*PlaneIndex, static_cast<std::int64_t>(planes.size())))];
    const std::int64_t r = Wrap(row + *RowOffset, kRows);
    // Row r needs (r + 1) * kRowBytes bytes; a shorter plane yields null instead of a partial row.
    if (static_cast<std::int64_t>(plane.size()) < (r + 1) * kRowBytes)
        return nullptr;
    return plane.data() + r * kRowBytes;
}

// The column wraps, so a plane repeats across the image. Without a plane row the result is 0xFF,
// which keeps every dot when ANDed.
std::uint8_t PassMaskPlanes::GetPassMaskByte(std::int64_t row, std::int64_t column, int kind) const {
    const std::uint8_t* bytes = PlaneRow(row, kind);
    return bytes ? bytes[Wrap(column, kRowBytes)] : std::uint8_t{0xFF};
}

// Flattens level, head and ink into one index, the scale the band and section limits are compared
// on. With 8 groups and 32 nozzles per level, level 1, head 1, ink 2 gives 2 + 8 + 32 = 42.
std::int64_t CDataTransfer::NozzlePosition(int kHead, int level, int ink) const {
    return std::int64_t{ink} + std::int64_t{kHead} * GroupsPerLevel + std::int64_t{level} * NozzlesPerLevel;
}

// Null comes back only for a row outside Rows; any other argument out of range falls back to the
// plain row. The pointer refers into the row sets, so it lasts only while they are not resized.
const std::vector<std::uint8_t>* CDataTransfer::SelectSourceRow(std::int32_t row, int kHead, int g,
                                                                bool white, int h) const {
    if (row < 0 || row >= static_cast<std::int64_t>(Rows.size()))
        return nullptr;
    const std::vector<std::uint8_t>* plain = &Rows[static_cast<std::size_t>(row)];
    if (white || !Param || g < 0 || g >= static_cast<int>(Heads.size()) || h < 0 || h >= kTableEntries)
        return plain;
    const auto& a = Param->MachineSettings.HeadArrangement;
    if (a.IfPrintWhite != 1)
        return plain;
    // A second or third set shorter than Rows falls back to the plain row.
    auto from = [&](const RowSet& set) {
        return row < static_cast<std::int64_t>(set.size()) ? &set[static_cast<std::size_t>(row)] : plain;
    };
    const std::int64_t p = NozzlePosition(kHead, Heads[static_cast<std::size_t>(g)].Level,
                                          InkOrderTable[static_cast<std::size_t>(h)]);
    const bool reverse = ReverseImage(*Param) == 1;
    const int style = a.WhiteHeadPrintStyle;
    if (style == 4 && !TwoWhiteRow8) {
        // Reversal moves the limit up by the nozzles left above Third3: with 24 nozzles, Third3 18
        // and a larger limit of 10, the second rows start at 16.
        const std::int64_t raise = reverse ? std::int64_t{TotalNozzles} - Third3 : 0;
        return p >= std::max(Third1, Third2) + raise ? from(SecondRows) : plain;
    }
    // Style 4 gets here only with TwoWhiteRow8 set. These limits are not shifted for a reversed
    // image.
    if (style == 4 || style == 7)
        return p >= std::max(Quarter1, Quarter2) ? from(SecondRows) : plain;
    if (style == 5) {
        const std::int64_t raise = reverse ? std::int64_t{TotalNozzles} - Fifth5 : 0;
        if (p < std::max(Fifth1, Fifth2) + raise)
            return plain;
        // Tested before Fifth4, so for colour 0 the third rows win where both conditions hold.
        if (Colour == 0 && p < Fifth3 + raise)
            return from(ThirdRows);
        if (p >= Fifth4 + raise)
            return from(SecondRows);
    }
    return plain;
}

std::vector<std::uint8_t>* CDataTransfer::SelectSourceRow(std::int32_t row, int kHead, int g, bool white,
                                                          int h) {
    // The rows are the packer's own; the const lookup only picks one of them.
    return const_cast<std::vector<std::uint8_t>*>(
        std::as_const(*this).SelectSourceRow(row, kHead, g, white, h));
}

// ANDs into bytes lo up to but not including hi of the row, for each band holding this nozzle; a
// nozzle in several bands gets all their masks.
void CDataTransfer::ApplyFeatherRows(int kHead, int level, int ink, std::vector<std::uint8_t>* row, int pass,
                                     std::int64_t lo, std::int64_t hi) const {
    const std::int64_t maskBytes = JobMasks.RowBytes ? *JobMasks.RowBytes : 0;
    if (!row || maskBytes <= 0 || BandAStart.empty() || !Param)
        return;
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    std::int64_t t = 0;
    if (m.SolidColorMode == 1 || m.SolidColorMode == 3) {
        // Shifts the mask sideways per colour, and in mode 3 per pass too: colour 3, pass 5 and
        // YMultiple 4 give 60 + 1 * 56 = 116 bytes.
        std::int64_t u = 20 * std::int64_t{Colour};
        if (m.SolidColorMode == 3 && h.PrintHeadRowCWCMode != 1 && YMultiple > 0)
            u += Wrap(pass, YMultiple) * 56;
        // A shift over 500 is dropped, because reading further along would run off the mask and
        // blank the row's end.
        t = u <= 500 ? u : 0;
    }
    const std::int64_t p = NozzlePosition(kHead, level, ink);
    const std::int64_t first =
        std::clamp<std::int64_t>(ImageStartByte, 0, static_cast<std::int64_t>(row->size()));
    const std::int64_t end =
        first + std::min<std::int64_t>(maskBytes, static_cast<std::int64_t>(row->size()) - first);
    // Within the bytes asked for, the mask is read from the same place as for the whole row.
    const std::int64_t from = std::max(first, lo);
    // If the image starts at byte 10 and lo is 40, work starts at 40 and the mask is read 30 bytes
    // in, so a row done in pieces matches one done whole.
    const std::int64_t len = std::min(end, hi) - from;
    if (len <= 0)
        return;
    std::uint8_t* part = row->data() + from;
    auto andRow = [&](MaskRow mask) {
        headdata::AndMaskRow(mask.bytes, mask.count, part, len, t + (from - first));
    };

    // White channels are the last ones: with 6 colours, 2 of them white, these are 4 and 5.
    const bool whiteChannel = Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo;
    const std::size_t bands = BandAStart.size();
    auto entry = [](const std::vector<std::int32_t>& v, std::size_t i) {
        return i < v.size() ? v[i] : std::int32_t{0};
    };
    for (std::size_t i = 0; i < bands; ++i) {
        if (WhiteOverlap && whiteChannel) {
            if (i >= HalfBandAStart.size())
                break;
            const std::int32_t startA = HalfBandAStart[i], startB = entry(HalfBandBStart, i);
            if (Within(p, startA, entry(HalfBandAEnd, i)))
                andRow(RowOf(JobMask5, p - startA));
            if (Within(p, startB, entry(HalfBandBEnd, i)))
                andRow(RowOf(JobMask6, p - startB));
            // White under overlap uses the half bands alone and skips the ordinary ones.
            continue;
        }
        const std::int32_t startA = BandAStart[i], startB = entry(BandBStart, i);
        const bool inA = Within(p, startA, entry(BandAEnd, i));
        const bool inB = Within(p, startB, entry(BandBEnd, i));
        // JobMask1 alone decides between the job's masks and MaskA/MaskB; the first band takes
        // pair 1 and 2, later bands 3 and 4.
        if (JobMask1) {
            if (inA)
                andRow(RowOf(i == 0 ? JobMask1 : JobMask3, p - startA));
            if (inB)
                andRow(RowOf(i == 0 ? JobMask2 : JobMask4, p - startB));
        } else {
            if (inA)
                andRow(RowOf(MaskA, p - startA));
            if (inB)
                andRow(RowOf(MaskB, p - startB));
        }
    }
}
