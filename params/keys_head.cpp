// The head arrangement keys.

#include "params/keytable.h"

#include <algorithm>
#include <cstdint>

namespace params {

namespace {
int HeadHoles(const PrintParam& p) {
    return p.MachineSettings.HeadArrangement.HeadHoleNo;
}
int HeadHolesAllGroups(const PrintParam& p) {
    const auto& h = p.MachineSettings.HeadArrangement;
    return SaturatingProduct(h.HeadHoleNo, h.GroupNo);
}
} // namespace

std::span<const KeyDescriptor> HeadArrangementKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("ColorNo", P, FIELD(MachineSettings.HeadArrangement.ColorNo), 0, 0, 99999999, 0),
        IntKey("WhiteColorNo", P, FIELD(MachineSettings.HeadArrangement.WhiteColorNo), 0, 0, 99999999, 0),
        IntKey("GroupNo", P, FIELD(MachineSettings.HeadArrangement.GroupNo), 0, 0, 99999999, 0),
        IntKey("HeadHoleNo", P, FIELD(MachineSettings.HeadArrangement.HeadHoleNo), 0, 0, 99999999, 0),
        IntKey("PreBlankHoleNo", P, FIELD(MachineSettings.HeadArrangement.PreBlankHoleNo), 0, 0, 0, 0)
            .MaxFrom(HeadHoles),
        IntKey("PostBlankHoleNo", P, FIELD(MachineSettings.HeadArrangement.PostBlankHoleNo), 0, 0, 0, 0)
            .MaxFrom(HeadHoles),
        TextListKey("HeadArrayOrder", L, FIELD(MachineSettings.HeadArrangement.HeadArrayOrder), "&"),
        IntListKey("HeadPrintInkOrder", L, FIELD(MachineSettings.HeadArrangement.HeadPrintInkOrder), ",&"),
        RealListKey("HeadHoriPosList", L, FIELD(MachineSettings.HeadArrangement.HeadHoriPosList), ",&"),
        RealListKey("HeadVerPosList", L, FIELD(MachineSettings.HeadArrangement.HeadVerPosList), ",&"),
        IntListKey("MergeBit ", L, FIELD(MachineSettings.HeadArrangement.MergeBit), ",&").WriteAs("MergeBit"),
        IntListKey("IsPrinted", L, FIELD(MachineSettings.HeadArrangement.IsPrinted), ",&"),
        IntListKey("JetTemp", L, FIELD(MachineSettings.HeadArrangement.JetTemp), ",&"),
        IntListKey("HeadLevelList", L, FIELD(MachineSettings.HeadArrangement.HeadLevelList), ",&"),
        IntKey("IfPrintWhite", P, FIELD(MachineSettings.HeadArrangement.IfPrintWhite), 0, 0, 1, 0),
        IntKey("WhiteInkThickness", P, FIELD(MachineSettings.HeadArrangement.WhiteInkThickness), 0, 0,
               99999999, 0),
        IntKey("WhiteHeadVerPos", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadVerPos), 0, -9999,
               99999999, 0),
        IntKey("WhiteHeadNoDummy", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadNoDummy), 0, 0, 9, 0),
        IntKey("WhiteHeadPrintStyle", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadPrintStyle), 0, 0,
               99999999, 0),
        IntKey("WhiteHeadDataSource", P, FIELD(MachineSettings.HeadArrangement.WhiteHeadDataSource), 0, 0,
               99999999, 0),
        IntKey("ForbidHolesNum", P, FIELD(MachineSettings.HeadArrangement.ForbidHolesNum), 0, 0, 99999999, 0),
        IntKey("NumOfWhiteInUse", P, FIELD(MachineSettings.HeadArrangement.NumOfWhiteInUse), 0, 0, 99999999,
               0),
        IntKey("WhiteSuperColor", P, FIELD(MachineSettings.HeadArrangement.WhiteSuperColor), 0, 0, 1, 0),
        RealKey("WhiteShrinkLeft", P, FIELD(MachineSettings.HeadArrangement.WhiteShrinkLeft), 0.0, 0.0,
                99999999.0, 0.0)
            .Fixed(2),
        RealKey("WhiteShrinkRight", P, FIELD(MachineSettings.HeadArrangement.WhiteShrinkRight), 0.0, 0.0,
                99999999.0, 0.0)
            .Fixed(2),
        IntKey("WhiteRevPrintStytle", P, FIELD(MachineSettings.HeadArrangement.WhiteRevPrintStytle), 0, 0, 1,
               0),
        IntKey("WhiteHalfEnhance", P, FIELD(MachineSettings.HeadArrangement.WhiteHalfEnhance), 0, 0, 9, 0),
        IntKey("AdjustHoleNo", P, FIELD(MachineSettings.HeadArrangement.AdjustHoleNo), 0, 0, 0, 0)
            .MaxFrom(HeadHolesAllGroups),
        IntKey("AdjustHoleMode", P, FIELD(MachineSettings.HeadArrangement.AdjustHoleMode), 0, 0, 3, 0),
        IntKey("IfHasOil", P, FIELD(MachineSettings.HeadArrangement.IfHasOil), 0, 0, 1, 1),
        IntKey("OilColorNo", P, FIELD(MachineSettings.HeadArrangement.OilColorNo), 0, 0, 9, 0),
        IntKey("IfPrintOil", P, FIELD(MachineSettings.HeadArrangement.IfPrintOil), 0, 0, 1, 0),
        TextListKey("OilHeadsParam", L, FIELD(MachineSettings.HeadArrangement.OilHeadsParam), "|"),
        IntKey("OilPrintMode", P, FIELD(MachineSettings.HeadArrangement.OilPrintMode), 0, 0, 9, 0),
        IntKey("OilHeadHoleNo", P, FIELD(MachineSettings.HeadArrangement.OilHeadHoleNo), 0, 0, 99999999, 0),
        IntKey("OilInkThickness", P, FIELD(MachineSettings.HeadArrangement.OilInkThickness), 0, 0, 99, 8),
        IntKey("OilInkPrintMode", P, FIELD(MachineSettings.HeadArrangement.OilInkPrintMode), 0, 0, 99, 0),
        IntListKey("OilHeadIndexList", L, FIELD(MachineSettings.HeadArrangement.OilHeadIndexList), ",&"),
        IntKey("OilGroupNo", P, FIELD(MachineSettings.HeadArrangement.OilGroupNo), 0, 0, 99999999, 0),
        IntKey("OilHeadResY", P, FIELD(MachineSettings.HeadArrangement.OilHeadResY), 0, 0, 99999999, 0),
        IntKey("IfTempCtrl", P, FIELD(MachineSettings.HeadArrangement.IfTempCtrl), 0, 0, 9, 0),
        IntKey("PrintHeadRowCWCMode", P, FIELD(MachineSettings.HeadArrangement.PrintHeadRowCWCMode), 0, 0, 2,
               0),
        IntKey("CWCModeStyle", P, FIELD(MachineSettings.HeadArrangement.CWCModeStyle), 0, 0, 9, 0),
        IntKey("PrintHeadRowWCVMode", P, FIELD(MachineSettings.HeadArrangement.PrintHeadRowWCVMode), 0, 0, 2,
               0),
        IntKey("PrintHead2RowCW1RowVXMode", P,
               FIELD(MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode), 0, 0, 2, 0),
        IntListKey("Temperature", L, FIELD(MachineSettings.Temperature), ",&"),
        IntKey("CaliLineWidthVer", P, FIELD(MachineSettings.Calibration.CaliLineWidthVer), 0, 1, 99, 1),
        IntKey("CaliLineWidthHori", P, FIELD(MachineSettings.Calibration.CaliLineWidthHori), 0, 1, 99, 1),
    };
    return keys;
}

} // namespace params
