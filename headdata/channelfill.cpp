// Placing one colour's pass rows into the channel table of an output card.

#include "headdata/konicatransfer.h"

#include "headdata/packerlimits.h"
#include "headdata/whitestyles.h"
#include "params/bitcopy.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Dots that survive the column pattern of pass `pass` of `passes` (pass mask mode 2).
std::uint8_t ColumnPattern(int bitsPerPixel, int passes, int pass) {
    const int n = pass < 0 ? 0 : pass;
    if (passes == 2)
        return bitsPerPixel == 2 ? (n % 2 == 0 ? 0xCC : 0x33) : (n % 2 == 0 ? 0xAA : 0x55);
    if (passes == 4) {
        static constexpr std::uint8_t kTwoBit[4] = {0xC0, 0x30, 0x0C, 0x03};
        static constexpr std::uint8_t kOneBit[4] = {0x88, 0x44, 0x22, 0x11};
        return bitsPerPixel == 2 ? kTwoBit[n % 4] : kOneBit[n % 4];
    }
    if (passes == 8)
        return static_cast<std::uint8_t>(0x80 >> (n % 8));
    return 0xFF;
}

std::int64_t Columns(double mm, double dpi) {
    return static_cast<std::int64_t>(mm / 25.4 * dpi);
}

bool HeadOrderReversed(const std::string& type, int g, int h, const PrintParam& p, int maxLevel) {
    if (type == "N/A")
        return g % 2 != 0 && !(p.MachineSettings.HeadArrangement.GroupNo == 2 && maxLevel == 1);
    if (type == "KM512")
        return g % 2 != 0;
    if (type == "KM512i" || type == "KM512-2C" || type == "KM1024" || type == "KM1024i" ||
        type == "Kyocera-KJ4A")
        return h % 2 == 0;
    if (type == "KM1024a" || type == "Ricoh Gen5" || type == "Ricoh Gen6")
        return h % 2 != 0;
    return type == "Xaar382" || type == "SG1024-2C";
}

} // namespace

namespace headdata {

// What a fill decides once per colour and pass.
struct FillPlan {
    int bitWidth = 0;
    bool white = false;
    bool passMask = false;
    int passMaskMode = 0;
    std::uint8_t pattern = 0xFF;
    int planeKind = 0;           // 1: the white planes
    std::int64_t planeShift = 0; // columns the colour planes are read further on
    bool shrink = false;
    std::int64_t shrinkLeft = 0;  // bit columns cleared at the end of the image part
    std::int64_t shrinkRight = 0; // bit columns cleared from its start
    bool whiteStyle = false;
    headdata::WhiteStyleRow styleRow;
    headdata::WhiteStylePoints points;
    bool feather = false;
    bool offlineStart = false;
};

ChannelFill::ChannelFill() = default;
ChannelFill::~ChannelFill() = default;
ChannelFill::ChannelFill(ChannelFill&&) noexcept = default;
ChannelFill& ChannelFill::operator=(ChannelFill&&) noexcept = default;

} // namespace headdata

bool CKonicaTransfer::LevelCleared(int head) const {
    const auto& h = Param->MachineSettings.HeadArrangement;
    const bool colour = Colour < h.ColorNo - h.WhiteColorNo;
    if (!colour || h.IfPrintWhite != 1 || JobFlag != 0)
        return false;
    if (head < 0 || head >= static_cast<int>(h.HeadLevelList.size()))
        return false;
    const int v = h.HeadLevelList[static_cast<std::size_t>(head)];
    const int style = h.CWCModeStyle;
    if (h.PrintHeadRowCWCMode == 1)
        return (style == 1 && v > 1) || (style == 2 && v < 1);
    if (TwoWhiteRow)
        return (style == 1 && v >= (2 * MaxHeadLevel + 2) / 3) || (style == 2 && v < (MaxHeadLevel + 1) / 3);
    if (TwoWhiteRow8)
        return (style == 0 && v > 2) || (style == 1 && v > 1) || (style == 2 && v < 1);
    return false;
}

std::int32_t CKonicaTransfer::GetNozzleRow(int g, int k, int h, int& kHead) const {
    kHead = k;
    if (!Param || g < 0 || g >= static_cast<int>(Heads.size()))
        return -1;
    const int nozzles = Param->MachineSettings.HeadArrangement.HeadHoleNo;
    if (HeadOrderReversed(HeadType, g, h, *Param, MaxHeadLevel))
        kHead = nozzles - 1 - k;
    const int index = ReverseImage(*Param) == 1 ? nozzles - 1 - kHead : kHead;
    const auto& rows = Heads[static_cast<std::size_t>(g)].NozzleRow;
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return -1;
    const std::int32_t row = rows[static_cast<std::size_t>(index)];
    return row >= 0 && row < static_cast<std::int64_t>(Rows.size()) ? row : -1;
}

std::uint8_t* CKonicaTransfer::GetSlotRowAddress(int k, PassChannelTable& table, int bitWidth,
                                                 int channel) const {
    if (!Param || !table.Data)
        return nullptr;
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    // Only the slots the packing takes at this width: a nozzle placed past them would never be sent.
    const std::int64_t slots =
        headdata::PackedSlotsPerColumn(HeadType, bitWidth, h.PreBlankHoleNo, h.HeadHoleNo, h.PostBlankHoleNo);
    const auto place = headdata::SlotOfNozzlePlace(HeadType, std::int64_t{k} + h.PreBlankHoleNo, bitWidth,
                                                   m.UsbChannelsMode);
    const std::int64_t c = std::int64_t{channel} + place.channelOffset;
    if (place.slot < 0 || place.slot >= slots || c < 0 || c >= bitWidth)
        return nullptr;
    const std::int64_t rowBytes = RowWidthBits / 8;
    const std::int64_t offset = (place.slot * bitWidth + c) * rowBytes;
    if (rowBytes <= 0 || offset + rowBytes > table.Bytes)
        return nullptr;
    return table.Data + offset;
}

std::int64_t CKonicaTransfer::ShiftKj4aStart(std::int64_t start, int h, int k, double xDpi) const {
    if (HeadType != "Kyocera-KJ4A")
        return std::max<std::int64_t>(start, 0);
    // Sideways offset of each of the eight nozzle sub-rows, in 1/600 inch, for even and odd heads.
    static constexpr int kEven[8] = {264, 108, 176, 20, 244, 88, 156, 0};
    static constexpr int kOdd[8] = {0, 156, 88, 244, 20, 176, 108, 264};
    const int r = ((k % 8) + 8) % 8;
    const int u = h % 2 == 0 ? kEven[r] : kOdd[r];
    const auto shift = static_cast<std::int64_t>(u * xDpi / 600 + 0.5);
    return std::max<std::int64_t>(start - BitsPerPixel * shift, 0);
}

std::int64_t CKonicaTransfer::StaggerShift(int g, int k) const {
    if (!Param || Param->SystemSettings.OfflineDebugMode == 1)
        return 0;
    std::int64_t e = 0;
    if (HeadType == "Polaris512") {
        e = k % 2 == 0 ? static_cast<std::int64_t>(XDpi / 25) : 0;
    } else if (HeadType == "KM1024i") {
        e = g % 2 == k % 2 ? static_cast<std::int64_t>(XDpi / 30) : 0;
    } else if (HeadType == "KM1024a") {
        e = g % 2 != k % 2 ? static_cast<std::int64_t>(XDpi / 30) : 0;
    } else if (HeadType == "SG1024-2C") {
        static constexpr double kMm[4] = {0, 5.588, 1.524, 7.112};
        e = Columns(kMm[((k % 4) + 4) % 4], XDpi);
    }
    return BitsPerPixel > 1 ? e * BitsPerPixel : e;
}

namespace {

using headdata::FillPlan;

// Shrink widths in bit columns: the settings in mm, plus the bits by which a task line's bytes exceed
// its image on the side the image is printed from.
void PlanShrink(const CKonicaTransfer& t, FillPlan& plan) {
    const PrintParam& p = *t.Param;
    const auto& m = p.MachineSettings;
    const auto& h = m.HeadArrangement;
    const std::int64_t b = t.BitsPerPixel > 1 ? t.BitsPerPixel : 1;
    std::int64_t left = headdata::TruncSat(h.WhiteShrinkLeft / 25.4 * t.XDpi) * b;
    std::int64_t right = headdata::TruncSat(h.WhiteShrinkRight / 25.4 * t.XDpi) * b;
    if (t.ImageWidthPixels > 0) {
        const std::int64_t unused =
            std::int64_t{t.Task->BytesPerLine} * 8 - std::int64_t{t.ImageWidthPixels} * b;
        const bool multiOriginReversed =
            m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1 && ReverseImage(p) == 1;
        if ((t.Task->MirrorIndex == 1) != multiOriginReversed)
            right += unused;
        else
            left += unused;
    }
    plan.shrinkLeft = std::max<std::int64_t>(left, 0);
    plan.shrinkRight = std::max<std::int64_t>(right, 0);
    const bool any = plan.shrinkLeft > 0 || plan.shrinkRight > 0;
    plan.shrink = !t.Task->CutEnabled && any && (plan.white || (h.WhiteHeadPrintStyle == 5 && t.Colour == 0));
}

FillPlan PlanFill(const CKonicaTransfer& t, int pass) {
    const PrintParam& p = *t.Param;
    const auto& m = p.MachineSettings;
    const auto& h = m.HeadArrangement;
    FillPlan plan;
    plan.bitWidth = m.OutputBitWidth;
    const std::int64_t firstWhite = std::int64_t{h.ColorNo} - h.WhiteColorNo;
    plan.white = t.Colour >= firstWhite;
    plan.passMask = !plan.white || h.WhiteSuperColor != 1;
    plan.passMaskMode = t.Task->FeatherFlag;
    plan.pattern = ColumnPattern(t.BitsPerPixel, t.Passes, pass);
    const int whiteMask = t.Passes == 2 ? m.Mask2WValue : t.Passes == 4 ? m.Mask4WValue : 0;
    plan.planeKind = plan.white && whiteMask == 1 ? 1 : 0;
    if (plan.planeKind == 0 && (m.SolidColorMode == 1 || m.SolidColorMode == 3))
        plan.planeShift = 20 * std::int64_t{t.Colour};
    PlanShrink(t, plan);
    plan.whiteStyle = h.IfPrintWhite == 1 && t.JobFlag == 0;
    plan.styleRow.style = h.WhiteHeadPrintStyle;
    plan.styleRow.white = plan.white;
    plan.styleRow.firstColour = t.Colour == 0;
    plan.styleRow.oilRow = plan.white ? t.IsOilRow(t.Colour) : 0;
    plan.styleRow.oil = plan.styleRow.oilRow == 1 && h.OilInkPrintMode == 1 ? 1 : 0;
    plan.styleRow.enhance = h.WhiteHalfEnhance;
    plan.styleRow.vxMode = h.PrintHead2RowCW1RowVXMode == 1;
    plan.points = headdata::WhiteStylePoints::Of(t);
    plan.feather = t.JobFeatherMode != 0 && (h.IfPrintWhite != 0 || !plan.white);
    plan.offlineStart = p.SystemSettings.OfflineDebugMode == 1 && p.SystemSettings.IsMakeLog == 1;
    return plan;
}

// Byte range [lo, hi) of the work row that one nozzle's copy reads; the masks only need to touch it.
struct ByteWindow {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
};

void ClearBytes(std::vector<std::uint8_t>& row, std::int64_t first, std::int64_t last, ByteWindow w) {
    first = std::max(first, w.lo);
    last = std::min(last, w.hi);
    if (first < last)
        std::fill(row.begin() + first, row.begin() + last, std::uint8_t{0});
}

// Clears bit columns [first, last) of the row within the window, keeping the other bits of partial bytes.
void ClearBits(std::vector<std::uint8_t>& row, std::int64_t first, std::int64_t last, ByteWindow w) {
    first = std::max<std::int64_t>(first, w.lo * 8);
    last = std::min<std::int64_t>({last, static_cast<std::int64_t>(row.size()) * 8, w.hi * 8});
    for (std::int64_t x = first; x < last;) {
        if (x % 8 == 0 && last - x >= 8) {
            const std::int64_t bytes = (last - x) / 8;
            std::fill_n(row.begin() + x / 8, bytes, std::uint8_t{0});
            x += bytes * 8;
            continue;
        }
        row[static_cast<std::size_t>(x / 8)] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
        ++x;
    }
}

// to[i] = from[i] & mask[i] for n bytes, eight at a time.
void AndCopy(const std::uint8_t* from, const std::uint8_t* mask, std::uint8_t* to, std::int64_t n) {
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, from + i, 8);
        std::memcpy(&b, mask + i, 8);
        a &= b;
        std::memcpy(to + i, &a, 8);
    }
    for (; i < n; ++i)
        to[i] = from[i] & mask[i];
}

// to[i] = from[i] & byte for n bytes, eight at a time.
void AndCopy(const std::uint8_t* from, std::uint8_t byte, std::uint8_t* to, std::int64_t n) {
    const std::uint64_t mask = 0x0101010101010101ull * byte;
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a = 0;
        std::memcpy(&a, from + i, 8);
        a &= mask;
        std::memcpy(to + i, &a, 8);
    }
    for (; i < n; ++i)
        to[i] = from[i] & byte;
}

// Copies the window of the source row into the work row, ANDed with the pass mask where it applies:
// the column pattern, or the current plane of the engine's random masks read with wrap-around. Bytes
// past the source's end come out 0. (Every step of the fill only clears dots, so the mask may come
// first.)
void CopyMaskedWindow(const CKonicaTransfer& t, const FillPlan& plan, std::int32_t row,
                      const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& work,
                      ByteWindow w) {
    const std::int64_t last = std::clamp<std::int64_t>(static_cast<std::int64_t>(source.size()), w.lo, w.hi);
    const std::uint8_t* from = source.data();
    std::uint8_t* to = work.data();
    if (last < w.hi)
        std::memset(to + last, 0, static_cast<std::size_t>(w.hi - last));
    const std::uint8_t* plane = nullptr;
    if (plan.passMask && plan.passMaskMode == 1)
        plane = t.PassMasks.PlaneRow(row, plan.planeKind);
    if (plan.passMask && plan.passMaskMode == 2) {
        AndCopy(from + w.lo, plan.pattern, to + w.lo, last - w.lo);
        return;
    }
    if (!plane) {
        std::memcpy(to + w.lo, from + w.lo, static_cast<std::size_t>(std::max<std::int64_t>(last - w.lo, 0)));
        return;
    }
    constexpr std::int64_t kBytes = PassMaskPlanes::kRowBytes;
    const std::int64_t l0 = std::int64_t{t.ImageStartByte} - t.LeftStripBytes;
    // The planes start at the strip's first byte; what lies before it is copied as it is.
    const std::int64_t first = std::clamp(l0, w.lo, last);
    std::memcpy(to + w.lo, from + w.lo, static_cast<std::size_t>(first - w.lo));
    std::int64_t column = ((first - l0 + plan.planeShift) % kBytes + kBytes) % kBytes;
    for (std::int64_t l = first; l < last;) {
        const std::int64_t run = std::min(last - l, kBytes - column);
        AndCopy(from + l, plane + column, to + l, run);
        l += run;
        column = 0;
    }
}

// True when the pass mask changes the row: a column pattern, or a mask plane the job has for it.
bool MasksRow(const CKonicaTransfer& t, const FillPlan& plan, std::int32_t row) {
    if (!plan.passMask)
        return false;
    if (plan.passMaskMode == 2)
        return true;
    return plan.passMaskMode == 1 && t.PassMasks.PlaneRow(row, plan.planeKind) != nullptr;
}

} // namespace

namespace {

// Copies ahead whose source bytes a window's fill asks for.
constexpr std::ptrdiff_t kPrefetchCopies = 8;

// Asks for the source lines that `copy` reads for the bit columns [firstBit, endBit) of the table.
void PrefetchSource(const headdata::FillCopy& copy, std::int64_t firstBit, std::int64_t endBit) {
    const std::int64_t d0 = std::max(copy.shift, firstBit);
    const std::int64_t d1 = std::min(copy.shift + copy.count, endBit);
    if (d0 >= d1)
        return;
    const std::int64_t lo = (copy.start + d0 - copy.shift) / 8;
    const std::int64_t hi = std::min<std::int64_t>((copy.start + d1 - copy.shift + 7) / 8,
                                                   static_cast<std::int64_t>(copy.source->size()));
    const std::uint8_t* data = copy.source->data();
    for (std::int64_t at = lo & ~std::int64_t{63}; at < hi; at += 64)
        __builtin_prefetch(data + at);
}

} // namespace

headdata::ChannelFill CKonicaTransfer::PlanChannelFill(int pass, int card) const {
    headdata::ChannelFill fill;
    PlanChannelFill(pass, card, fill);
    return fill;
}

void CKonicaTransfer::PlanChannelFill(int pass, int card, headdata::ChannelFill& fill) const {
    fill.pass = pass;
    fill.bitWidth = 0;
    fill.copies.clear();
    if (!Param || !Task) {
        fill.plan.reset();
        return;
    }
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    if (!fill.plan)
        fill.plan = std::make_unique<FillPlan>();
    *fill.plan = PlanFill(*this, pass);
    const FillPlan& plan = *fill.plan;
    fill.bitWidth = plan.bitWidth;
    if (plan.white && Colour > std::int64_t{h.ColorNo} - h.WhiteColorNo + h.NumOfWhiteInUse - 1)
        return;
    // A pass narrower than the shrink would lose every column: the colour places nothing this pass.
    if (plan.shrink && PassWidth < plan.shrinkLeft + plan.shrinkRight)
        return;
    const std::int64_t rowBytes = RowBufferBytes > 0 ? RowBufferBytes : 0;
    const std::int64_t tableRowBytes = RowWidthBits / 8;
    const std::int64_t tableBits = tableRowBytes * 8;
    // Only the slots the packing takes at this width: a nozzle placed past them would never be sent.
    const std::int64_t slots = headdata::PackedSlotsPerColumn(HeadType, plan.bitWidth, h.PreBlankHoleNo,
                                                              h.HeadHoleNo, h.PostBlankHoleNo);
    // A width the settings would never hold (they keep 16 to 64) places nothing either.
    if (tableRowBytes <= 0 || plan.bitWidth <= 0)
        return;
    // Where each nozzle number lands is the same for every head and every pass of the layout: worked out
    // when the layout changes.
    const int nozzles = std::max(h.HeadHoleNo, 0);
    auto& places = fill.places;
    if (fill.placesHead != HeadType || fill.placesWidth != plan.bitWidth ||
        fill.placesUsb != m.UsbChannelsMode || fill.placesPreBlank != h.PreBlankHoleNo ||
        static_cast<int>(places.size()) != nozzles) {
        places.resize(static_cast<std::size_t>(nozzles));
        for (int k = 0; k < nozzles; ++k)
            places[static_cast<std::size_t>(k)] = headdata::SlotOfNozzlePlace(
                HeadType, std::int64_t{k} + h.PreBlankHoleNo, plan.bitWidth, m.UsbChannelsMode);
        fill.placesHead = HeadType;
        fill.placesWidth = plan.bitWidth;
        fill.placesUsb = m.UsbChannelsMode;
        fill.placesPreBlank = h.PreBlankHoleNo;
    }
    fill.copies.reserve(static_cast<std::size_t>(std::max(Groups, 0)) * places.size());
    const bool reverseImage = ReverseImage(*Param) == 1;
    // What the nozzle loop asks of every nozzle without depending on it.
    const bool straightPlan = !plan.feather && !plan.whiteStyle && !plan.shrink && BlankChannel == 0;

    for (int g = 0; g < Groups && g < static_cast<int>(Heads.size()) && g < kTableEntries; ++g) {
        const int head = HeadIndexOfGroup[static_cast<std::size_t>(g)];
        if (head < 0 || head >= kTableEntries)
            continue;
        const int channel = headdata::CardChannel(plan.bitWidth, m.OutputCardNum, card,
                                                  MergeBitTable[static_cast<std::size_t>(2 * head + 1)]);
        if (channel < 0 || IsPrintedTable[static_cast<std::size_t>(head)] == 0)
            continue;
        const HeadChannel& group = Heads[static_cast<std::size_t>(g)];
        const int ink = InkOrderTable[static_cast<std::size_t>(head)];
        const bool levelCleared = LevelCleared(head);
        // The head model's part of each nozzle, which repeats every eight nozzles (GetNozzleRow,
        // StaggerShift and ShiftKj4aStart spelled for the whole head).
        const bool headReversed = HeadOrderReversed(HeadType, g, head, *Param, MaxHeadLevel);
        std::int64_t groupStart = 0;
        if (!plan.offlineStart)
            groupStart = Forward == 1 ? group.CurFwdLow : std::int64_t{group.CurRevHigh} - PassWidth + 1;
        std::int64_t staggers[8];
        std::int64_t starts[8];
        for (int r = 0; r < 8; ++r) {
            staggers[r] = StaggerShift(g, r);
            starts[r] = ShiftKj4aStart(groupStart, head, r, XDpi);
        }
        const auto& nozzleRows = group.NozzleRow;
        for (int k = 0; k < h.HeadHoleNo; ++k) {
            const int kHead = headReversed ? h.HeadHoleNo - 1 - k : k;
            const int index = reverseImage ? h.HeadHoleNo - 1 - kHead : kHead;
            if (index < 0 || index >= static_cast<int>(nozzleRows.size()))
                continue;
            const std::int32_t row = nozzleRows[static_cast<std::size_t>(index)];
            if (row < 0 || row >= static_cast<std::int64_t>(Rows.size()))
                continue;
            const headdata::SlotPlace& place = places[static_cast<std::size_t>(k)];
            const std::int64_t c = std::int64_t{channel} + place.channelOffset;
            if (place.slot < 0 || place.slot >= slots || c < 0 || c >= plan.bitWidth)
                continue;
            const std::int64_t shift = staggers[k % 8];
            const std::int64_t start = starts[k % 8];
            // Bits past the end of the table row or of the work row are dropped.
            const std::int64_t count =
                std::min({std::int64_t{PassWidth}, tableBits - shift, rowBytes * 8 - start});
            if (count <= 0 || shift < 0)
                continue;
            const std::vector<std::uint8_t>* source = SelectSourceRow(row, kHead, g, plan.white, head);
            if (!source)
                continue;
            headdata::FillCopy copy;
            copy.tableRow = place.slot * plan.bitWidth + c;
            copy.source = source;
            copy.start = start;
            copy.shift = shift;
            copy.count = count;
            copy.row = row;
            copy.kHead = kHead;
            copy.level = group.Level;
            copy.ink = ink;
            copy.order = static_cast<std::int32_t>(fill.copies.size());
            // A row that nothing masks, feathers or clears goes into the table straight from the pass row.
            copy.straight = static_cast<std::int64_t>(source->size()) >= (start + count + 7) / 8 &&
                            straightPlan && !levelCleared && !MasksRow(*this, plan, row);
            bool clear = BlankChannel != 0 || levelCleared;
            if (!copy.straight && !clear && plan.whiteStyle) {
                headdata::WhiteStyleRow styleRow = plan.styleRow;
                styleRow.p = NozzlePosition(kHead, group.Level, ink);
                styleRow.p0 = NozzlePosition(kHead, group.Level, 0);
                clear = headdata::KeepRowForStyle(plan.points, styleRow) == 0;
            }
            copy.clear = clear;
            fill.copies.push_back(copy);
        }
    }
    // By table row, those of a row in the order made: a counting sort, as the rows are few and bounded.
    const std::int64_t tableRows = slots * plan.bitWidth;
    auto& counts = fill.rowCounts;
    counts.assign(static_cast<std::size_t>(tableRows + 1), 0);
    for (const headdata::FillCopy& copy : fill.copies)
        ++counts[static_cast<std::size_t>(copy.tableRow + 1)];
    for (std::size_t r = 1; r < counts.size(); ++r)
        counts[r] += counts[r - 1];
    auto& sorted = fill.sorted;
    sorted.resize(fill.copies.size());
    for (const headdata::FillCopy& copy : fill.copies)
        sorted[static_cast<std::size_t>(counts[static_cast<std::size_t>(copy.tableRow)]++)] = copy;
    fill.copies.swap(sorted);
}

void CKonicaTransfer::FillChannelWindow(const headdata::ChannelFill& fill, const TableWindow& window) const {
    if (!fill.plan || fill.copies.empty() || !window.Data || window.Stride <= 0 || fill.bitWidth <= 0)
        return;
    std::vector<std::uint32_t> order;
    headdata::WindowCopyOrder(fill, window.FirstSlot, window.SlotCount, order);
    FillChannelWindow(fill, window, order);
}

void CKonicaTransfer::FillChannelWindow(const headdata::ChannelFill& fill, const TableWindow& window,
                                        std::span<const std::uint32_t> order) const {
    if (!fill.plan || fill.copies.empty() || !window.Data || window.Stride <= 0)
        return;
    const FillPlan& plan = *fill.plan;
    const std::int64_t W = fill.bitWidth;
    const std::int64_t firstRow = window.FirstSlot * W;
    // Rows whose whole stride lies in the window's memory.
    const std::int64_t endRow = firstRow + std::min(window.SlotCount * W, window.Bytes / window.Stride);
    const std::int64_t firstBit = window.FirstByte * 8;
    const std::int64_t endBit = window.EndByte * 8;
    const std::int64_t rowBytes = RowBufferBytes > 0 ? RowBufferBytes : 0;
    const std::int64_t imageFirst = std::clamp<std::int64_t>(ImageStartByte, 0, rowBytes);
    const std::int64_t imageLast = std::clamp<std::int64_t>(imageFirst + ImageBytes, imageFirst, rowBytes);
    std::vector<std::uint8_t> work;
    const auto& copies = fill.copies;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The source rows lie far apart in memory: the bytes of the copies a few ahead are asked for now.
        if (order.size() - i > static_cast<std::size_t>(kPrefetchCopies))
            PrefetchSource(copies[order[i + static_cast<std::size_t>(kPrefetchCopies)]], firstBit, endBit);
        const std::int64_t tableRow = copies[order[i]].tableRow;
        if (tableRow < firstRow || tableRow >= endRow)
            continue;
        // The copies of one table row in their order: a later one writes over an earlier one.
        for (auto copy = copies.begin() + order[i]; copy != copies.end() && copy->tableRow == tableRow;
             ++copy) {
            // The part of the copy's run that lands in the window's byte columns.
            const std::int64_t d0 = std::max(copy->shift, firstBit);
            const std::int64_t d1 = std::min(copy->shift + copy->count, endBit);
            if (d0 >= d1)
                continue;
            const std::int64_t from = copy->start + (d0 - copy->shift);
            const params::BitTarget dest{
                std::span<std::uint8_t>(window.Data + (copy->tableRow - firstRow) * window.Stride,
                                        static_cast<std::size_t>(window.EndByte - window.FirstByte)),
                0};
            const int destBit = static_cast<int>(d0 - firstBit);
            const auto bits = static_cast<std::uint32_t>(d1 - d0);
            if (copy->straight && from % 8 == 0 && destBit % 8 == 0) {
                // Whole bytes from a byte boundary, the last one maybe in part.
                const std::uint8_t* in = copy->source->data() + from / 8;
                std::uint8_t* to = dest.buffer.data() + destBit / 8;
                const std::uint32_t whole = bits / 8;
                std::memcpy(to, in, whole);
                if (const std::uint32_t rest = bits % 8; rest != 0) {
                    const auto mask = static_cast<std::uint8_t>(0xFF00u >> rest);
                    to[whole] = static_cast<std::uint8_t>((to[whole] & ~mask) | (in[whole] & mask));
                }
                continue;
            }
            if (copy->straight) {
                params::CopyBits({std::span<const std::uint8_t>(*copy->source), 0}, static_cast<int>(from),
                                 dest, destBit, bits);
                continue;
            }
            if (work.empty())
                work.resize(static_cast<std::size_t>(rowBytes));
            const ByteWindow bytes{from / 8, (from + (d1 - d0) + 7) / 8};
            CopyMaskedWindow(*this, plan, copy->row, *copy->source, work, bytes);
            if (plan.feather)
                ApplyFeatherRows(copy->kHead, copy->level, copy->ink, &work, fill.pass, bytes.lo, bytes.hi);
            if (copy->clear)
                ClearBytes(work, imageFirst, imageLast, bytes);
            if (plan.shrink) {
                ClearBits(work, imageFirst * 8, std::min(imageFirst * 8 + plan.shrinkRight, imageLast * 8),
                          bytes);
                ClearBits(work, std::max(imageLast * 8 - plan.shrinkLeft, imageFirst * 8), imageLast * 8,
                          bytes);
            }
            params::CopyBits({std::span<const std::uint8_t>(work), 0}, static_cast<int>(from), dest, destBit,
                             bits);
        }
    }
}

namespace headdata {

void WindowCopyOrder(const ChannelFill& fill, std::int64_t firstSlot, std::int64_t slotCount,
                     std::vector<std::uint32_t>& order) {
    order.clear();
    const std::int64_t W = fill.bitWidth;
    if (W <= 0)
        return;
    const auto below = [](const FillCopy& c, std::int64_t row) { return c.tableRow < row; };
    const auto begin = std::lower_bound(fill.copies.begin(), fill.copies.end(), firstSlot * W, below);
    const auto end = std::lower_bound(begin, fill.copies.end(), (firstSlot + slotCount) * W, below);
    for (auto copy = begin; copy != end; ++copy)
        if (copy == begin || copy[-1].tableRow != copy->tableRow)
            order.push_back(static_cast<std::uint32_t>(copy - fill.copies.begin()));
    // The rows by the address their first copy reads: the pass rows of a colour are read going up through
    // memory instead of a head at a time in turn, which the memory serves faster.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const FillCopy& x = fill.copies[a];
        const FillCopy& y = fill.copies[b];
        const auto ax =
            reinterpret_cast<std::uintptr_t>(x.source->data()) + static_cast<std::uintptr_t>(x.start / 8);
        const auto ay =
            reinterpret_cast<std::uintptr_t>(y.source->data()) + static_cast<std::uintptr_t>(y.start / 8);
        return ax != ay ? ax < ay : a < b;
    });
}

void NoteWindowCopies(const ChannelFill& fill, const TableWindow& window, WindowCopies& noted) {
    const std::int64_t W = fill.bitWidth;
    const std::int64_t firstRow = window.FirstSlot * W;
    const std::int64_t endRow =
        firstRow +
        std::min<std::int64_t>(window.SlotCount * W, static_cast<std::int64_t>(noted.copies.size()));
    const std::int64_t firstBit = window.FirstByte * 8;
    const std::int64_t endBit = window.EndByte * 8;
    auto copy = std::lower_bound(fill.copies.begin(), fill.copies.end(), firstRow,
                                 [](const FillCopy& c, std::int64_t row) { return c.tableRow < row; });
    for (; copy != fill.copies.end() && copy->tableRow < endRow; ++copy) {
        if (std::max(copy->shift, firstBit) >= std::min(copy->shift + copy->count, endBit))
            continue;
        const auto r = static_cast<std::size_t>(copy->tableRow - firstRow);
        noted.copies[r] = static_cast<std::uint8_t>(std::min(noted.copies[r] + 1, 2));
        if (!copy->straight || copy->shift > firstBit || copy->shift + copy->count < endBit)
            continue;
        noted.whole[r] = 1;
        // The straight copy's source bits start on a byte there: the pass row's bytes are the row's.
        const std::int64_t from = copy->start + (firstBit - copy->shift);
        if (from % 8 == 0)
            noted.direct[r] = copy->source->data() + from / 8;
    }
}

} // namespace headdata

void CKonicaTransfer::FillChannelTable(PassChannelTable* table, int pass, int card) {
    if (!table || !table->Data || !Param || !Task)
        return;
    const headdata::ChannelFill fill = PlanChannelFill(pass, card);
    const std::int64_t rowBytes = RowWidthBits / 8;
    if (fill.bitWidth <= 0 || rowBytes <= 0)
        return;
    const std::int64_t rows = table->Bytes / rowBytes;
    const TableWindow whole{table->Data, rowBytes, 0,           (rows + fill.bitWidth - 1) / fill.bitWidth,
                            0,           rowBytes, table->Bytes};
    FillChannelWindow(fill, whole);
}
