// The double-sided, arc, carriage lift and roll-to-flat keys.

#include "params/keytable.h"

namespace params {

// Describes the settings for double-sided printing, arc printing, the carriage lift, roll-to-flat
// operation and ink tests as one table. Whole-number and real-number rows stand side by side, each
// bound to a field of MachineSettings with its own limits. All rows belong to the kSaveDaily
// group, and CarriageSetPos belongs to kSavePrintSetup as well, so its value also goes with a
// print setup. The table only describes the keys; the values are held in the record that the
// caller supplies.
std::span<const KeyDescriptor> DoubleSidedArcLiftKeys() {
    // The shift and rotate rows, with and without _Real in the name, are all IntKey rows from 0 to
    // 1000000, so the suffix does not mean a fractional value, and a negative shift is out of
    // range. In CarriageUp2MM (0, 0, 100, 1) and NewTestPicNotUse (0, 0, 1, 1) the first and last
    // numbers differ though both lie inside the limits, so swapping them changes behaviour without
    // any range looking wrong. InkTestBlankPass and BitsPerPixel start at 1, which keeps zero out.
    // CarriageMmPerPulse is the one row marked Fixed(10); keep the mark when editing it.
    static const KeyDescriptor keys[] = {
        IntKey("DbPrtShiftLR", P, FIELD(MachineSettings.DbPrtShiftLR), 0, 0, 1000000, 0).SavedBy(kSaveDaily),
        IntKey("DbPrtShiftUpDown", P, FIELD(MachineSettings.DbPrtShiftUpDown), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DbPrtRotateLUp", P, FIELD(MachineSettings.DbPrtRotateLUp), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DbPrtRotateRUp", P, FIELD(MachineSettings.DbPrtRotateRUp), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DbPrtShiftLR_Real", P, FIELD(MachineSettings.DbPrtShiftLR_Real), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DbPrtShiftUpDown_Real", P, FIELD(MachineSettings.DbPrtShiftUpDown_Real), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DbPrtRotateLUp_Real", P, FIELD(MachineSettings.DbPrtRotateLUp_Real), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DbPrtRotateRUp_Real", P, FIELD(MachineSettings.DbPrtRotateRUp_Real), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DBPrtLoadAfterCreat", P, FIELD(MachineSettings.DBPrtLoadAfterCreat), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("DBPrtMPHeight", P, FIELD(MachineSettings.DBPrtMPHeight), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DBPrtMPSideExtend", P, FIELD(MachineSettings.DBPrtMPSideExtend), 0, 0, 1000000, 0)
            .SavedBy(kSaveDaily),
        IntKey("DBPrtMPCount", P, FIELD(MachineSettings.DBPrtMPCount), 0, 0, 1000000, 0).SavedBy(kSaveDaily),
        IntKey("ArcSupport", P, FIELD(MachineSettings.ArcSupport), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("ArcIfInArcPrintMode", P, FIELD(MachineSettings.ArcIfInArcPrintMode), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("ArcCopies", P, FIELD(MachineSettings.ArcCopies), 0, 0, 100, 0).SavedBy(kSaveDaily),
        IntKey("ArcSBalancePulse", P, FIELD(MachineSettings.ArcSBalancePulse), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcLength", P, FIELD(MachineSettings.ArcLength), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        RealKey("ArcWidth", P, FIELD(MachineSettings.ArcWidth), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        RealKey("ArcRadius", P, FIELD(MachineSettings.ArcRadius), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        RealKey("ArcOverFlowX", P, FIELD(MachineSettings.ArcOverFlowX), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcOverFlowY", P, FIELD(MachineSettings.ArcOverFlowY), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcStartPosY", P, FIELD(MachineSettings.ArcStartPosY), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcAnglePerPulse", P, FIELD(MachineSettings.ArcAnglePerPulse), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcBeamInitPos", P, FIELD(MachineSettings.ArcBeamInitPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcYBalancePos", P, FIELD(MachineSettings.ArcYBalancePos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ArcBedToGlassK", P, FIELD(MachineSettings.ArcBedToGlassK), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("CarriageIfInstall", P, FIELD(MachineSettings.CarriageIfInstall), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        RealKey("CarriageMmPerPulse", P, FIELD(MachineSettings.CarriageMmPerPulse), 0, 0, 99999999, 0)
            .Fixed(10)
            .SavedBy(kSaveDaily),
        RealKey("CarriageAutoUpDownDis", P, FIELD(MachineSettings.CarriageAutoUpDownDis), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("CarriageRange", P, FIELD(MachineSettings.CarriageRange), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("CarriageSetPos", P, FIELD(MachineSettings.CarriageSetPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        RealKey("CarriageMaintenPos", P, FIELD(MachineSettings.CarriageMaintenPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("CarriageUp2MM", P, FIELD(MachineSettings.CarriageUp2MM), 0, 0, 100, 1).SavedBy(kSaveDaily),
        IntKey("CarriageAutoDetectHeight", P, FIELD(MachineSettings.CarriageAutoDetectHeight), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RollerFlatIfInstall", P, FIELD(MachineSettings.RollerFlatIfInstall), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RollerFlatMode", P, FIELD(MachineSettings.RollerFlatMode), 0, 0, 1, 0).SavedBy(kSaveDaily),
        RealKey("RollerFlat_RollerYPos", P, FIELD(MachineSettings.RollerFlat_RollerYPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("RollerFlat_FlatOriginPosX", P, FIELD(MachineSettings.RollerFlat_FlatOriginPosX), 0, 0,
                99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("RollerFlat_RollerOriginPosX", P, FIELD(MachineSettings.RollerFlat_RollerOriginPosX), 0, 0,
                99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("ImproveMaskRev", P, FIELD(MachineSettings.ImproveMaskRev), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("MoisturizeIfInstall", P, FIELD(MachineSettings.MoisturizeIfInstall), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("InkTestIfUse", P, FIELD(MachineSettings.InkTestIfUse), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("InkTestBlankPass", P, FIELD(MachineSettings.InkTestBlankPass), 1, 1, 999999, 1)
            .SavedBy(kSaveDaily),
        IntKey("InkTestStepLength", P, FIELD(MachineSettings.InkTestStepLength), 0, 0, 999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("BitsPerPixel", P, FIELD(MachineSettings.BitsPerPixel), 1, 1, 99, 1).SavedBy(kSaveDaily),
        IntKey("NewTestPicNotUse", P, FIELD(MachineSettings.NewTestPicNotUse), 0, 0, 1, 1)
            .SavedBy(kSaveDaily),
    };
    // The view covers the whole array, and its length follows from the number of rows. Key names
    // must be kept letter for letter, including the mixed DbPrt and DBPrt beginnings, because the
    // string is what links a row to a settings file: renaming the field is a matter for the
    // compiler, but renaming the string cuts the link to files already saved. The static storage
    // keeps the span valid for later use by the caller.
    return keys;
}

} // namespace params
