/*
 * Decides for one nozzle row whether its image data stays (1) or is cleared (0) under the chosen
 * white print style. WhiteStylePoints::Of first copies a colour's split points and switches out of
 * the packer, then KeepRowForStyle picks the filter of the style and hands it the row's position.
 * The filters only compare that position with half-open ranges, so a split point belongs to the
 * range above it and rows can be asked for in any order.
 */
#include "headdata/whitestyles.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"

namespace headdata {

WhiteStylePoints WhiteStylePoints::Of(const CDataTransfer& t) {
    WhiteStylePoints s;
    s.R = t.TotalNozzles;
    // The division comes first and drops the remainder: R = 1000 gives 333 * 2 = 666. Without a
    // Param, R2 equals R and reverse stays false.
    s.R2 = t.Param && t.Param->MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode == 1 ? s.R / 3 * 2
                                                                                              : s.R;
    s.reverse = t.Param && ReverseImage(*t.Param) == 1;
    s.twoWhiteRow8 = t.TwoWhiteRow8 != 0;
    const std::int32_t thirds[3] = {t.Third1, t.Third2, t.Third3};
    const std::int32_t fifths[5] = {t.Fifth1, t.Fifth2, t.Fifth3, t.Fifth4, t.Fifth5};
    const std::int32_t quarters[4] = {t.Quarter1, t.Quarter2, t.Quarter3, t.Quarter4};
    for (int i = 0; i < 3; ++i)
        s.third[i] = thirds[i];
    for (int i = 0; i < 5; ++i)
        s.fifth[i] = fifths[i];
    for (int i = 0; i < 4; ++i)
        s.quarter[i] = quarters[i];
    return s;
}

int KeepRowStyle01(const WhiteStylePoints& s, std::int64_t p0) {
    return p0 < s.R2 ? 1 : 0;
}

// The split is at R2 / 2. With R2 = 600, side 1 keeps positions 0 to 299 and side 0 keeps 300 to
// 599; a reversed stack exchanges the two.
int KeepRowHalves(const WhiteStylePoints& s, std::int64_t p0, int side, int enhance) {
    if (enhance > 0)
        return 1;
    const bool upper = p0 < s.R2 / 2;
    if (s.reverse)
        return upper == (side == 0) ? 1 : 0;
    if (upper)
        return side == 1 ? 1 : 0;
    return p0 < s.R2 && side == 0 ? 1 : 0;
}

int KeepRowThirds(const WhiteStylePoints& s, std::int64_t p, int white, int oil, int enhance) {
    // This layout is cut by quarters, and neither reverse nor oil is read for it.
    if (s.twoWhiteRow8) {
        if (p >= s.quarter[2])
            return 0;
        if (white)
            return p >= s.quarter[0] && p < s.quarter[1] ? 1 : 0;
        return p < s.quarter[0] || p >= s.quarter[1] || enhance > 0 ? 1 : 0;
    }
    std::int64_t a = s.third[0];
    std::int64_t b = s.third[1];
    if (s.reverse) {
        // The stack is read from its other end: the printed thirds sit at its bottom.
        const std::int64_t raise = s.R - s.third[2];
        if (p >= s.R || p < raise)
            return 0;
        // With thirds 100, 200, 300 and R = 320 the raise is 20: white keeps 120 to 219, colour
        // keeps 20 to 119 and 220 to 319.
        a += raise;
        b += raise;
    } else if (p >= s.third[2]) {
        return 0;
    }
    if (oil)
        return 1;
    if (white)
        return p >= a && p < b ? 1 : 0;
    return p < a || p >= b || enhance > 0 ? 1 : 0;
}

int KeepRowFifths(const WhiteStylePoints& s, std::int64_t p, int white, int oil, bool firstColour) {
    // With fifths 100 to 500, not reversed and without oil, white keeps 100 to 199 and 300 to 399,
    // colour keeps 0 to 99 and 400 to 499, and only the first colour adds 200 to 299.
    std::int64_t f[4] = {s.fifth[0], s.fifth[1], s.fifth[2], s.fifth[3]};
    if (s.reverse) {
        const std::int64_t raise = s.R - s.fifth[4];
        if (p >= s.R || p < raise)
            return 0;
        for (auto& point : f)
            point += raise;
    } else if (p >= s.fifth[4]) {
        return 0;
    }
    if (oil)
        return 1;
    if (white)
        return (p >= f[0] && p < f[1]) || (p >= f[2] && p < f[3]) ? 1 : 0;
    return p < f[0] || p >= f[3] || (firstColour && p >= f[1] && p < f[2]) ? 1 : 0;
}

// Kind 1 takes the first third, kind 2 the last and any other kind the middle one; oil overrides
// the kind up to third[2].
int KeepRowThirdsOil(const WhiteStylePoints& s, std::int64_t p, int kind, int oil) {
    if (p >= s.third[2])
        return 0;
    if (oil)
        return 1;
    if (kind == 1)
        return p < s.third[0] ? 1 : 0;
    if (kind == 2)
        return p >= s.third[1] ? 1 : 0;
    return p >= s.third[0] && p < s.third[1] ? 1 : 0;
}

int KeepRowQuarters(const WhiteStylePoints& s, std::int64_t p, int kind, int oil) {
    if (p >= s.quarter[3])
        return 0;
    if (kind == 2)
        return oil || p >= s.quarter[2] ? 1 : 0;
    if (kind == 1)
        return p >= s.quarter[0] && p < s.quarter[1] ? 1 : 0;
    return p < s.quarter[0] || (p >= s.quarter[1] && p < s.quarter[2]) ? 1 : 0;
}

int KeepRowForStyle(const WhiteStylePoints& s, const WhiteStyleRow& r) {
    switch (r.style) {
    case 0:
    case 1:
        return r.vxMode ? KeepRowStyle01(s, r.p0) : 1;
    case 2:
    case 3: {
        // Style 3 gives colour and white the other halves than style 2.
        const int colourSide = r.style == 2 ? 1 : 0;
        if (!r.white)
            return KeepRowHalves(s, r.p0, colourSide, r.enhance);
        // White never passes on the enhance value, which would keep its whole stack; only colour
        // is widened by it.
        return r.oil == 0 ? KeepRowHalves(s, r.p0, 1 - colourSide, 0) : 1;
    }
    case 4:
        return r.white ? KeepRowThirds(s, r.p, 1, r.oil, r.enhance) : KeepRowThirds(s, r.p, 0, 0, r.enhance);
    case 5:
        return r.white ? KeepRowFifths(s, r.p, 1, r.oil, false) : KeepRowFifths(s, r.p, 0, 0, r.firstColour);
    case 6:
        if (!r.white)
            return KeepRowThirdsOil(s, r.p, 0, 0);
        // An oil row on which oil is not printing still gets kind 2, so it keeps the last third
        // only.
        return r.oilRow == 0 ? KeepRowThirdsOil(s, r.p, 1, 0) : KeepRowThirdsOil(s, r.p, 2, r.oil);
    case 7:
        if (!r.white)
            return KeepRowQuarters(s, r.p, 0, 0);
        return r.oilRow == 0 ? KeepRowQuarters(s, r.p, 1, 0) : KeepRowQuarters(s, r.p, 2, r.oil);
    default:
        return 1;
    }
}

} // namespace headdata
