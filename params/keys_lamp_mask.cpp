// The UV lamp, pass mask and axis compensation keys.

#include "params/keytable.h"

namespace params {

namespace {

// A job without white prints its colours with the colour cover passes, so that count is what is saved.
bool WritePassCoverNum(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    const auto& m = p.MachineSettings;
    int passes = m.HeadArrangement.IfPrintWhite == 1 ? m.PassCoverNum : m.PassCoverNumForColor;
    return file.WriteInt(s.printer, "PassCoverNum", passes);
}

} // namespace

std::span<const KeyDescriptor> LampMaskAxisKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("UVTimeSet", P, FIELD(MachineSettings.UVTimeSet), 0, 0, 128, 0).SavedBy(kSaveDaily),
        IntKey("UvLampType", P, FIELD(MachineSettings.UvLampType), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("UVLampCtrl", P, FIELD(MachineSettings.UVLampCtrl), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("UVVersion", P, FIELD(MachineSettings.UVVersion), 0, 0, 1, 0).SavedBy(kSaveMachine),
        IntKey("UvLampAutoClose", P, FIELD(MachineSettings.UvLampAutoClose), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("UVLampDelayTime", P, FIELD(MachineSettings.UVLampDelayTime), 0, 0, 5, 0).SavedBy(kSaveDaily),
        IntKey("UVLeftPower", P, FIELD(MachineSettings.UVLeftPower), 0, 0, 999, 0).SavedBy(kSaveDaily),
        IntKey("UVRightPower", P, FIELD(MachineSettings.UVRightPower), 0, 0, 999, 0).SavedBy(kSaveDaily),
        IntKey("UVLedCtrlType", P, FIELD(MachineSettings.UVLedCtrlType), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("UVLeftPower2", P, FIELD(MachineSettings.UVLeftPower2), 0, 0, 999, 0).SavedBy(kSaveDaily),
        IntKey("UVRightPower2", P, FIELD(MachineSettings.UVRightPower2), 0, 0, 999, 0).SavedBy(kSaveDaily),
        IntKey("UvLightDoor", P, FIELD(MachineSettings.UvLightDoor), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("UvLightDoor2", P, FIELD(MachineSettings.UvLightDoor2), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("UVLightDoorIntervalPass", P, FIELD(MachineSettings.UVLightDoorIntervalPass), 0, 1, 10, 1)
            .SavedBy(kSaveDaily),
        RealKey("UVlampWidth", P, FIELD(MachineSettings.UVlampWidth), 0, 0, 10000, 0).SavedBy(kSaveDaily),
        RealKey("UVPlateWidth", P, FIELD(MachineSettings.UVPlateWidth), 0, 0, 10000, 0).SavedBy(kSaveDaily),
        RealKey("UVMarginLeft", P, FIELD(MachineSettings.UVMarginLeft), 0, 0, 10000, 0).SavedBy(kSaveDaily),
        RealKey("UVMarginRight", P, FIELD(MachineSettings.UVMarginRight), 0, 0, 10000, 0).SavedBy(kSaveDaily),
        IntKey("UVLampExtendDis", P, FIELD(MachineSettings.UVLampExtendDis), 0, 0, 1000, 0)
            .SavedBy(kSaveDaily),
        IntKey("IfUseOldLightPara", P, FIELD(MachineSettings.IfUseOldLightPara), 1, 0, 1000, 1)
            .SavedBy(kSaveDaily),
        IntKey("LeftFrontOpenDelay", P, FIELD(MachineSettings.LeftFrontOpenDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("LeftFrontCloseDelay", P, FIELD(MachineSettings.LeftFrontCloseDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("LeftRearOpenDelay", P, FIELD(MachineSettings.LeftRearOpenDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("LeftRearCloseDelay", P, FIELD(MachineSettings.LeftRearCloseDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("RightFrontOpenDelay", P, FIELD(MachineSettings.RightFrontOpenDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("RightFrontCloseDelay", P, FIELD(MachineSettings.RightFrontCloseDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("RightRearOpenDelay", P, FIELD(MachineSettings.RightRearOpenDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("RightRearCloseDelay", P, FIELD(MachineSettings.RightRearCloseDelay), 0, -2000, 2000, 0)
            .SavedBy(kSaveDaily),
        IntKey("UVIfShowWarning", P, FIELD(MachineSettings.UVIfShowWarning), 1, 0, 1, 1).SavedBy(kSaveDaily),
        RealKey("XMotorMoveLength", P, FIELD(MachineSettings.XMotorMoveLength), 0, 0, 10000, 1000)
            .SavedBy(kSaveDaily),
        RealKey("YMotorMoveLength", P, FIELD(MachineSettings.YMotorMoveLength), 0, 0, 10000, 500)
            .SavedBy(kSaveDaily),
        IntKey("XMotorMoveDir", P, FIELD(MachineSettings.XMotorMoveDir), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("Mask2TimesThickness", P, FIELD(MachineSettings.Mask2TimesThickness), 0, 100, 200, 100)
            .SavedBy(kSaveDaily),
        IntKey("Mask4TimesThickness", P, FIELD(MachineSettings.Mask4TimesThickness), 0, 100, 400, 100)
            .SavedBy(kSaveDaily),
        IntKey("Mask2WValue", P, FIELD(MachineSettings.Mask2WValue), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("Mask2WTimesThickness", P, FIELD(MachineSettings.Mask2WTimesThickness), 0, 100, 200, 100)
            .SavedBy(kSaveDaily),
        IntKey("Mask4WValue", P, FIELD(MachineSettings.Mask4WValue), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("Mask4WTimesThickness", P, FIELD(MachineSettings.Mask4WTimesThickness), 0, 100, 400, 100)
            .SavedBy(kSaveDaily),
        // read by the reading rules only when white is printed
        IntKey("PassCoverNum", P, FIELD(MachineSettings.PassCoverNum), 0, 1, 99, 1)
            .ByRule()
            .Custom(nullptr, WritePassCoverNum)
            .SavedBy(kSaveDaily),
        RealKey("XCompensationLeft", P, FIELD(MachineSettings.XCompensationLeft), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("XCompensationRight", P, FIELD(MachineSettings.XCompensationRight), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("YCompensationFront", P, FIELD(MachineSettings.YCompensationFront), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("YCompensationBehind", P, FIELD(MachineSettings.YCompensationBehind), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("ZBeamCompensationUp", P, FIELD(MachineSettings.ZBeamCompensationUp), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("ZBeamCompensationDown", P, FIELD(MachineSettings.ZBeamCompensationDown), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("ZCarrCompensationUp", P, FIELD(MachineSettings.ZCarrCompensationUp), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        RealKey("ZCarrCompensationDown", P, FIELD(MachineSettings.ZCarrCompensationDown), 0, 0, 100, 0)
            .SavedBy(kSaveDaily),
        // an empty table is the machine's sixteen (X) and four (Y) speed steps of 25 mm/s
        IntListKey("XSpeed", L, FIELD(MachineSettings.XSpeed), ",&",
                   "25&25&25&25&25&25&25&25&25&25&25&25&25&25&25&25")
            .SavedBy(kSaveList),
        IntListKey("YSpeed", L, FIELD(MachineSettings.YSpeed), ",&", "25&25&25&25").SavedBy(kSaveList),
    };
    return keys;
}

} // namespace params
