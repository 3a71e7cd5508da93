// Which feather masks a colour uses and for which nozzle positions of its head stack: the bands depend
// on how white, colour and oil rows share the heads.

#include "headdata/datatransfer.h"
#include "headdata/feathermask.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <limits>

namespace {

// Band bounds are nozzle positions; sums past the int32 range (damaged line counts) are held at its ends.
std::int32_t Sum(std::int64_t a, std::int64_t b, std::int64_t c = 0) {
    // The sum is made in 64 bits, so three int32 values cannot wrap before the result is clamped.
    return platform::Saturate32(a + b + c);
}

// An empty table comes out as null just like a missing one, so a single pointer test covers both.
const MaskRowTable* TableOrNull(const MaskRowTable* table) {
    return table && !table->empty() ? table : nullptr;
}

} // namespace

// Returns 0 without a mask builder, leaving every mask pointer as it was; otherwise sets them all
// and returns 1. The pointers refer to tables held elsewhere, so those tables must outlive their
// use here.
int CDataTransfer::SelectMasks(std::int32_t perChannel) {
    const CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    if (!builder)
        return 0;
    // With perChannel at 0, every colour takes this pair.
    int pair = kFeatherK;
    if (perChannel != 0) {
        const auto& h = Param->MachineSettings.HeadArrangement;
        // White has to be tested first: with ColorNo 6 and WhiteColorNo 2, colours 4 and 5 are
        // white rows and would otherwise match the C and M cases below.
        if (Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo)
            pair = kFeatherW;
        else if (Colour == 0)
            pair = kFeatherK;
        else if (Colour == 1 || Colour == 4)
            pair = kFeatherC;
        else if (Colour == 2 || Colour == 5)
            pair = kFeatherM;
        else
            pair = kFeatherY;
    }
    MaskA = &builder->FirstMask(pair);
    MaskB = &builder->SecondMask(pair);
    // In mode 2 the job's own pair replaces the builder's, though a builder must still exist to
    // get this far.
    if (JobFeatherMode == 2) {
        MaskA = JobMasks.MaskA;
        MaskB = JobMasks.MaskB;
    }
    JobMask1 = TableOrNull(JobMasks.CwcMask[0]);
    JobMask2 = TableOrNull(JobMasks.CwcMask[1]);
    JobMask3 = TableOrNull(JobMasks.CwcMask[2]);
    JobMask4 = TableOrNull(JobMasks.CwcMask[3]);
    JobMask5 = TableOrNull(JobMasks.HalfMaskA);
    JobMask6 = TableOrNull(JobMasks.HalfMaskB);
    return 1;
}

// The oil list holds indexes counted from the first white row: with ColorNo 6 and WhiteColorNo 2,
// channel 5 is looked up as 1.
int CDataTransfer::IsOilRow(std::int32_t channel) const {
    const auto& h = Param->MachineSettings.HeadArrangement;
    const std::int64_t whiteRow = std::int64_t{channel} - (std::int64_t{h.ColorNo} - h.WhiteColorNo);
    return std::find(h.OilHeadIndexList.begin(), h.OilHeadIndexList.end(), whiteRow) !=
                   h.OilHeadIndexList.end()
               ? 1
               : 0;
}

// The four lists run in parallel, one entry each per band, so they must grow together. With s 100,
// a 40 and MaskShift 200, band A is 100 to 140 and band B 300 to 340.
void CDataTransfer::AddFeatherBand(std::int32_t s, std::int32_t a) {
    BandAStart.push_back(s);
    BandAEnd.push_back(Sum(s, a));
    BandBStart.push_back(Sum(s, MaskShift));
    BandBEnd.push_back(Sum(s, MaskShift, a));
}

// Each term is halved on its own and rounds down: MaskShift 25 and a 5 add 12 + 2 = 14, not 15.
void CDataTransfer::AddHalfFeatherBand(std::int32_t half, std::int32_t a) {
    HalfBandAStart.push_back(half);
    HalfBandAEnd.push_back(Sum(half, a / 2));
    HalfBandBStart.push_back(Sum(half, MaskShift / 2));
    HalfBandBEnd.push_back(Sum(half, MaskShift / 2, a / 2));
}

void CDataTransfer::BuildFeatherBands(std::int32_t a) {
    const auto& h = Param->MachineSettings.HeadArrangement;
    std::int32_t n = h.GroupNo * h.HeadHoleNo;
    // Dividing first rounds down to whole thirds: 1000 positions give 666.
    if (h.PrintHead2RowCW1RowVXMode == 1)
        n = (n / 3) * 2;
    const std::int32_t half = n / 2;
    // These are the shifts that bring the end of the last third or fifth to n: with n 1000 and
    // Third3 960, r3 is 40.
    const std::int32_t r3 = n - Third3;
    const std::int32_t r5 = n - Fifth5;
    const bool white = Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo;
    const bool enhance = h.WhiteHalfEnhance == 1;
    const bool reverse = ReverseImage(*Param) != 0;
    auto band = [&](std::int32_t s) { AddFeatherBand(s, a); };
    // A second band that only strengthens the half the white shares.
    auto enhanced = [&](std::int32_t s) {
        if (enhance)
            band(s);
    };

    BandAStart.clear();
    BandAEnd.clear();
    BandBStart.clear();
    BandBEnd.clear();

    if (h.IfPrintWhite != 1) {
        if (h.PrintHeadRowCWCMode == 1) {
            // Colour-white-colour rows: mask B closes each colour region instead of following MaskShift.
            BandAStart.insert(BandAStart.end(), {0, Third2});
            BandAEnd.insert(BandAEnd.end(), {a, Sum(Third2, a)});
            // With Third1 400 and a 50, the first B band is 350 to 400, ending exactly where the
            // region does.
            BandBStart.insert(BandBStart.end(),
                              {Sum(Third1, -std::int64_t{a}), Sum(Third3, -std::int64_t{a})});
            BandBEnd.insert(BandBEnd.end(), {Third1, Third3});
        } else {
            band(0);
        }
        AddHalfFeatherBand(half, a);
        return;
    }

    const bool oil = white && IsOilRow(Colour) != 0;
    switch (h.WhiteHeadPrintStyle) {
    case 0:
    case 1:
        band(0);
        AddHalfFeatherBand(half, a);
        break;
    case 2:
    case 3:
        // Style 3 is style 2 with the order of the heads turned round.
        if (reverse == (h.WhiteHeadPrintStyle == 2)) {
            if (white) {
                band(0);
            } else {
                band(half);
                enhanced(0);
            }
        } else {
            if (white) {
                band(half);
            } else {
                band(0);
                enhanced(half);
            }
        }
        break;
    case 4: {
        // With TwoWhiteRow8 set, the quarter bounds apply and reversing shifts nothing.
        const std::int32_t q = TwoWhiteRow8 ? 0 : (reverse ? r3 : 0);
        const std::int32_t second = TwoWhiteRow8 ? Quarter2 : Third2;
        const std::int32_t first = TwoWhiteRow8 ? Quarter1 : Third1;
        if (white) {
            band(q + first);
        } else {
            band(q);
            band(q + second);
            enhanced(q + first);
        }
        break;
    }
    case 5: {
        const std::int32_t q = reverse ? r5 : 0;
        if (white) {
            band(q + Fifth1);
            band(q + Fifth3);
        } else {
            band(q);
            band(q + Fifth4);
            // Colour 0 gets a third band, between the two white ones.
            if (Colour == 0)
                band(q + Fifth2);
        }
        break;
    }
    // Reversing makes no difference in this style.
    case 6:
        if (white)
            band(oil ? Third2 : 0);
        else
            band(Third1);
        break;
    // Reversing mirrors the quarters: the order colour, white, colour, oil becomes oil, colour,
    // white, colour.
    case 7:
        if (!reverse) {
            if (white) {
                band(oil ? Quarter3 : Quarter1);
            } else {
                band(0);
                band(Quarter2);
            }
        } else {
            if (white) {
                band(oil ? 0 : Quarter2);
            } else {
                band(Quarter1);
                band(Quarter3);
            }
        }
        break;
    // An unknown style leaves the four full band lists empty.
    default:
        break;
    }
}
