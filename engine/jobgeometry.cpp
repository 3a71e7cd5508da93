/*
 * Turns a job's settings into the numbers the rest of the engine allocates and loops by. A pass
 * starts from the nozzle rows of its heads, loses the rows that white, varnish and hole adjustment
 * take, and the line count so found is meant to go through the feather step next. Buffer sizing is
 * separate: it widens the row by the head's allowance, then multiplies out words and bytes.
 * Nothing is kept between calls. Row counts are worked in 64 bits and saturated to 32, while
 * buffer products that overflow yield no result.
 */
#include "engine/jobgeometry.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

bool IsRearSideFile(std::string_view path) {
    constexpr std::string_view kRear = "_rear";
    // The platform's own separator stands where the backslash stood.
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos)
        return false;
    std::string_view stem = path.substr(slash + 1);
    // Only the last extension goes: "a_rear.tif" leaves "a_rear" and matches, "a_rear.v2.tif"
    // leaves "a_rear.v2" and does not.
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos)
        stem = stem.substr(0, dot);
    // The length test must come first: for a shorter stem the subtraction would wrap and substr
    // would throw.
    return stem.size() >= kRear.size() && stem.substr(stem.size() - kRear.size()) == kRear;
}

namespace {

// Nozzle rows of varnish heads whose second merge bit is -1, when the varnish row's first head prints.
std::int32_t VarnishRowsOff(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    const int row = h.ColorNo - 1;
    const int first = GetHeadIndex(param, row, 0);
    if (first < 0 || static_cast<std::size_t>(first) >= h.IsPrinted.size() || h.IsPrinted[first] == 0)
        return 0;
    std::int64_t off = 0;
    // A layout holds an entry per head, so no group past the entry count has one.
    const int groups =
        static_cast<int>(std::min<std::size_t>(std::max(h.GroupNo, 0), h.HeadArrayOrder.size()));
    for (int g = 0; g < groups; ++g) {
        const int head = GetHeadIndex(param, row, g);
        // Each head has two neighbouring merge entries, so head 3 has its second at index 7. A
        // negative head wraps here without harm, because the test below rejects it before the
        // index is used.
        const std::size_t secondMerge = static_cast<std::size_t>(head) * 2 + 1;
        if (head >= 0 && secondMerge < h.MergeBit.size() && h.MergeBit[secondMerge] == -1)
            off += h.HeadHoleNo;
    }
    return platform::Saturate32(off);
}

} // namespace

PassNozzleRows ComputePassRows(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    // Settings of any size: worked in 64 bits, the result kept inside 32.
    const std::int64_t all = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    const bool twoRowMode = h.PrintHead2RowCW1RowVXMode == 1;
    PassNozzleRows rows;
    std::int64_t l = all;
    if (h.IfPrintWhite == 1 && h.WhiteHeadPrintStyle == 0)
        l -= std::int64_t{h.ForbidHolesNum} * h.GroupNo;
    // Divides before multiplying, so the result is two whole thirds: 1001 rows give 333 * 2 = 666.
    if (twoRowMode)
        l = (l / 3) * 2;
    if (h.IfPrintWhite == 1) {
        if (h.IfHasOil != 0) {
            rows.varnishRowsOff = VarnishRowsOff(param);
            l -= rows.varnishRowsOff;
        }
        // Styles 2 and 3 halve what is left so far. Styles 4 to 7 start again from all rows, so
        // the forbidden and varnish rows taken off above no longer count in l, though
        // varnishRowsOff still reports them.
        switch (h.WhiteHeadPrintStyle) {
        case 2:
        case 3:
            l = l / 2;
            break;
        case 4:
            l = twoRowMode ? ((all / 3) * 2) / 3 : all / 3;
            // Overrides both results above, two-row mode or not. With 3000 rows in all, style 4
            // gives 1000, 666 in two-row mode, and 750 in this layout.
            if (IsTwoWhiteRowLayout8(param, true))
                l = all / 4;
            break;
        case 5:
            l = twoRowMode ? ((all / 3) * 2) / 5 : all / 5;
            break;
        case 6:
            l = all / 3;
            break;
        case 7:
            l = twoRowMode ? ((all / 3) * 2) / 3 : all / 4;
            break;
        default:
            break;
        }
    }
    switch (h.AdjustHoleMode) {
    case 0:
        break;
    case 1:
        l -= 2 * std::int64_t{h.AdjustHoleNo};
        break;
    case 2:
    case 3:
        l -= h.AdjustHoleNo;
        break;
    default:
        break;
    }
    // An adjustment larger than the pass leaves no rows instead of a negative count: 10 rows in
    // mode 1 with AdjustHoleNo 8 would be -6 and become 0.
    if (h.AdjustHoleMode != 0)
        l = std::max<std::int64_t>(l, 0);
    rows.lines = platform::Saturate32(l);
    return rows;
}

FeatherRows ApplyFeatherLines(const PrintParam& param, std::int32_t lines, std::int32_t featherLines) {
    const auto& h = param.MachineSettings.HeadArrangement;
    auto clamp32 = [](std::int64_t v) { return platform::Saturate32(v); };
    FeatherRows rows{lines, clamp32(std::int64_t{lines} - featherLines)};
    if (h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite != 1) {
        // Multiplies first, in 64 bits, so 1001 lines give 667. The feather then comes off twice,
        // from the reduced pass: 900 lines with 60 feather lines give 600 and 480, against 900 and
        // 840 outside this layout.
        rows.linesPerPass = clamp32(2 * std::int64_t{lines} / 3);
        rows.featherlessLines = clamp32(rows.linesPerPass - 2 * std::int64_t{featherLines});
    }
    return rows;
}

int BytesPerOutputWord(int outputBitWidth) {
    switch (outputBitWidth) {
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    case 48:
        return 6;
    case 64:
        return 8;
    default:
        return 0;
    }
}

// Head names are matched exactly, and an unlisted head gets no allowance.
std::int64_t RowWidthWithAllowance(std::string_view headType, std::int64_t w, int xres, int b) {
    if (headType == "Polaris512")
        return w + xres / 25;
    if (headType == "KM1024i" || headType == "KM1024a")
        return w + (b > 1 ? (xres / 30) * b : xres / 30);
    if (headType == "Kyocera-KJ4A") {
        if (b > 1) {
            w += static_cast<std::int64_t>(xres / 600.0 * 264.0 * b + 0.5);
            // Rounds up to a multiple of 4 bits: 1001 bits at 600 dpi with 2 bits a dot become
            // 1001 + 528 = 1529, then 1532.
            return (w + 3) / 4 * 4;
        }
        return w + static_cast<std::int64_t>(xres / 600.0 * 264.0 + 0.5);
    }
    if (headType == "SG1024-2C")
        return w + static_cast<std::int64_t>(xres * 0.28);
    return w;
}

namespace {

// a x b, or nothing when it leaves the 64-bit range.
std::optional<std::int64_t> Times(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    // The builtin returns true on overflow, when product holds only the wrapped value.
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

} // namespace

std::optional<OutputSizing> SizeOutputBuffers(const PrintParam& param, std::int64_t rowWidthBits,
                                              int xResolution, int bitsPerPixel) {
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    const int bytesPerWord = BytesPerOutputWord(m.OutputBitWidth);
    if (bytesPerWord == 0)
        return std::nullopt;
    const std::string& headType = m.CurrentPrinter.HeadManufacturer;
    // A job has one or two bits a dot; a resolution below 0 adds nothing.
    const int b = std::clamp(bitsPerPixel, 1, 2);
    OutputSizing s;
    s.bytesPerWord = bytesPerWord;
    s.rowWidthBits =
        std::max<std::int64_t>(0, RowWidthWithAllowance(headType, rowWidthBits, std::max(xResolution, 0), b));
    const std::int64_t slots =
        std::max<std::int64_t>(0, std::int64_t{h.HeadHoleNo} + h.PreBlankHoleNo + h.PostBlankHoleNo);

    // The layout's own size: every slot per column unmerged, half of them merged.
    const bool unmerged = !h.MergeBit.empty() && h.MergeBit[0] == -1;
    auto words = Times(s.rowWidthBits, unmerged ? slots : slots / 2);
    if (words && h.HeadHoleNo == 128)
        words = Times(*words, 2);
    // What the packer writes: its slots per column for every column of whole source bytes.
    const bool halfSlots = (m.OutputBitWidth == 32 || m.OutputBitWidth == 64) && headType != "Kyocera-KJ4A";
    // A partial last byte counts as 8 columns, so 1001 bits make 1008. This can lift the packer's
    // count above the layout's, which is why the larger of the two is taken below.
    const std::int64_t packedColumns = (s.rowWidthBits + 7) / 8 * 8;
    const auto packed = Times(packedColumns, halfSlots ? slots / 2 : slots);
    if (!words || !packed)
        return std::nullopt;
    s.outputWords = std::max(*words, *packed);
    const auto bytes = Times(s.outputWords, bytesPerWord);
    const auto rowBytes = Times(slots, (s.rowWidthBits + 7) / 8);
    // A failed first product is passed on as empty, so one test below covers both steps.
    const auto rowBuffer = rowBytes ? Times(*rowBytes, m.OutputBitWidth) : std::nullopt;
    if (!bytes || !rowBuffer)
        return std::nullopt;
    s.outputBytes = *bytes;
    s.rowBufferBytes = *rowBuffer;
    return s;
}

} // namespace engine
