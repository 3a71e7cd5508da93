// The head arrangement keys.

#include "params/keytable.h"

#include <algorithm>
#include <cstdint>

namespace params {

namespace {
// Supplies the upper limit for PreBlankHoleNo and PostBlankHoleNo, which depends on the machine
// and can't be a constant. With HeadHoleNo 256 each may reach 256. The limit applies to each key
// alone, not to their sum.
int HeadHoles(const PrintParam& p) {
    return p.MachineSettings.HeadArrangement.HeadHoleNo;
}
// Supplies the upper limit for AdjustHoleNo, counted over all groups: 256 holes in 2 groups give
// 512.
int HeadHolesAllGroups(const PrintParam& p) {
    const auto& h = p.MachineSettings.HeadArrangement;
    // HeadHoleNo and GroupNo may each be as large as 99999999, and a plain int product of such
    // values would overflow, so the multiplication goes through SaturatingProduct.
    return SaturatingProduct(h.HeadHoleNo, h.GroupNo);
}
} // namespace

// Describes the head layout: colour, group and hole counts, per-head lists, white and oil ink
// settings, temperatures and calibration line widths. The counts here feed other limits and sizes:
// HeadHoleNo and GroupNo bound the blank and adjust hole keys, and ColorNo times GroupNo sizes the
// voltage lists. Most per-head lists belong to kSaveList, the basic counts to kSaveMachine and
// most other rows to kSaveDaily. IsPrinted and several white ink choices also go with a print
// setup.
std::span<const KeyDescriptor> HeadArrangementKeys() {
    // Keep HeadHoleNo and GroupNo ahead of the rows with MaxFrom, whose limits are computed from
    // the record; their literal upper limit of 0 is only a placeholder. The key "MergeBit " ends
    // in a space, and WriteAs gives the name without it for writing, so don't trim the string.
    // OilHeadsParam splits at "|" and not at "," or "&". IfHasOil (0, 0, 1, 1) and OilInkThickness
    // (0, 0, 99, 8) have differing outer numbers, so the order counts. WhiteHeadVerPos allows
    // values down to -9999.
    static const KeyDescriptor keys[] = {
        IntKey("ColorNo", P, FIELD(MachineSettings.HeadArrangement.ColorNo), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("WhiteColorNo", P, FIELD(MachineSettings.HeadArrangement.WhiteColorNo), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("GroupNo", P, FIELD(MachineSettings.HeadArrangement.GroupNo), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("HeadHoleNo", P, FIELD(MachineSettings.HeadArrangement.HeadHoleNo), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("PreBlankHoleNo", P, FIELD(MachineSettings.HeadArrangement.PreBlankHoleNo), 0, 0, 0, 0)
            .MaxFrom(HeadHoles)
            .SavedBy(kSaveMachine),
        IntKey("PostBlankHoleNo", P, FIELD(MachineSettings.HeadArrangement.PostBlankHoleNo), 0, 0, 0, 0)
            .MaxFrom(HeadHoles)
            .SavedBy(kSaveMachine),
        TextListKey("HeadArrayOrder", L, FIELD(MachineSettings.HeadArrangement.HeadArrayOrder), "&")
            .SavedBy(kSaveList),
        IntListKey("HeadPrintInkOrder", L, FIELD(MachineSettings.HeadArrangement.HeadPrintInkOrder), ",&")
            .SavedBy(kSaveList),
        RealListKey("HeadHoriPosList", L, FIELD(MachineSettings.HeadArrangement.HeadHoriPosList), ",&")
            .SavedBy(kSaveList),
        RealListKey("HeadVerPosList", L, FIELD(MachineSettings.HeadArrangement.HeadVerPosList), ",&")
            .SavedBy(kSaveList),
        IntListKey("MergeBit ", L, FIELD(MachineSettings.HeadArrangement.MergeBit), ",&")
            .WriteAs("MergeBit")
            .SavedBy(kSaveList),
        IntListKey("IsPrinted", L, FIELD(MachineSettings.HeadArrangement.IsPrinted), ",&")
            .SavedBy(kSaveList | kSavePrintSetup),
        IntListKey("JetTemp", L, FIELD(MachineSettings.HeadArrangement.JetTemp), ",&").SavedBy(kSaveList),
        IntListKey("HeadLevelList", L, FIELD(MachineSettings.HeadArrangement.HeadLevelList), ",&")
            .SavedBy(kSaveList),
        IntKey("IfPrintWhite", P, FIELD(MachineSettings.HeadArrangement.IfPrintWhite), 0, 0, 1, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("WhiteInkThickness", P, FIELD(MachineSettings.HeadArrangement.WhiteInkThickness), 0, 0,
               99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("WhiteHeadVerPos", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadVerPos), 0, -9999,
               99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("WhiteHeadNoDummy", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadNoDummy), 0, 0, 9, 0)
            .SavedBy(kSaveDaily),
        IntKey("WhiteHeadPrintStyle", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadPrintStyle), 0, 0,
               99999999, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("WhiteHeadDataSource", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadDataSource), 0, 0,
               99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("ForbidHolesNum", P, FIELD(MachineSettings.HeadArrangement.ForbidHolesNum), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("NumOfWhiteInUse", P, FIELD(MachineSettings.HeadArrangement.NumOfWhiteInUse), 0, 0, 99999999,
               0)
            .SavedBy(kSaveDaily),
        IntKey("WhiteSuperColor", P, FIELD(MachineSettings.HeadArrangement.WhiteSuperColor), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        RealKey("WhiteShrinkLeft", P, FIELD(MachineSettings.HeadArrangement.WhiteShrinkLeft), 0.0, 0.0,
                99999999.0, 0.0)
            .Fixed(2)
            .SavedBy(kSaveDaily),
        RealKey("WhiteShrinkRight", P, FIELD(MachineSettings.HeadArrangement.WhiteShrinkRight), 0.0, 0.0,
                99999999.0, 0.0)
            .Fixed(2)
            .SavedBy(kSaveDaily),
        IntKey("WhiteRevPrintStytle", P, FIELD(MachineSettings.HeadArrangement.WhiteRevPrintStytle), 0, 0, 1,
               0)
            .SavedBy(kSaveDaily),
        IntKey("WhiteHalfEnhance", P, FIELD(MachineSettings.HeadArrangement.WhiteHalfEnhance), 0, 0, 9, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("AdjustHoleNo", P, FIELD(MachineSettings.HeadArrangement.AdjustHoleNo), 0, 0, 0, 0)
            .MaxFrom(HeadHolesAllGroups)
            .SavedBy(kSaveDaily),
        IntKey("AdjustHoleMode", P, FIELD(MachineSettings.HeadArrangement.AdjustHoleMode), 0, 0, 3, 0)
            .SavedBy(kSaveDaily),
        IntKey("IfHasOil", P, FIELD(MachineSettings.HeadArrangement.IfHasOil), 0, 0, 1, 1)
            .SavedBy(kSaveDaily),
        IntKey("OilColorNo", P, FIELD(MachineSettings.HeadArrangement.OilColorNo), 0, 0, 9, 0)
            .SavedBy(kSaveDaily),
        IntKey("IfPrintOil", P, FIELD(MachineSettings.HeadArrangement.IfPrintOil), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        TextListKey("OilHeadsParam", L, FIELD(MachineSettings.HeadArrangement.OilHeadsParam), "|"),
        IntKey("OilPrintMode", P, FIELD(MachineSettings.HeadArrangement.OilPrintMode), 0, 0, 9, 0)
            .SavedBy(kSaveDaily),
        IntKey("OilHeadHoleNo", P, FIELD(MachineSettings.HeadArrangement.OilHeadHoleNo), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("OilInkThickness", P, FIELD(MachineSettings.HeadArrangement.OilInkThickness), 0, 0, 99, 8)
            .SavedBy(kSaveDaily),
        IntKey("OilInkPrintMode", P, FIELD(MachineSettings.HeadArrangement.OilInkPrintMode), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntListKey("OilHeadIndexList", L, FIELD(MachineSettings.HeadArrangement.OilHeadIndexList), ",&")
            .SavedBy(kSaveList),
        IntKey("OilGroupNo", P, FIELD(MachineSettings.HeadArrangement.OilGroupNo), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("OilHeadResY", P, FIELD(MachineSettings.HeadArrangement.OilHeadResY), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("IfTempCtrl", P, FIELD(MachineSettings.HeadArrangement.IfTempCtrl), 0, 0, 9, 0)
            .SavedBy(kSaveDaily),
        IntKey("PrintHeadRowCWCMode", P, FIELD(MachineSettings.HeadArrangement.PrintHeadRowCWCMode), 0, 0, 2,
               0)
            .SavedBy(kSaveDaily),
        IntKey("CWCModeStyle", P, FIELD(MachineSettings.HeadArrangement.CWCModeStyle), 0, 0, 9, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("PrintHeadRowWCVMode", P, FIELD(MachineSettings.HeadArrangement.PrintHeadRowWCVMode), 0, 0, 2,
               0)
            .SavedBy(kSaveDaily),
        IntKey("PrintHead2RowCW1RowVXMode", P,
               FIELD(MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode), 0, 0, 2, 0)
            .SavedBy(kSaveDaily),
        IntListKey("Temperature", L, FIELD(MachineSettings.Temperature), ",&").SavedBy(kSaveDaily),
        IntKey("CaliLineWidthVer", P, FIELD(MachineSettings.Calibration.CaliLineWidthVer), 0, 1, 99, 1)
            .SavedBy(kSaveDaily),
        IntKey("CaliLineWidthHori", P, FIELD(MachineSettings.Calibration.CaliLineWidthHori), 0, 1, 99, 1)
            .SavedBy(kSaveDaily),
    };
    // The rows hold pointers to HeadHoles and HeadHolesAllGroups and not computed limits, so this
    // one shared table serves any record: the limit comes from whichever PrintParam is passed in.
    // The span points into static storage and stays valid after the return.
    return keys;
}

} // namespace params
