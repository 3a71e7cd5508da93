// The pressure roller, print mode and alarm switch keys.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> RollerModeAlarmKeys() {
    static const KeyDescriptor keys[] = {
        RealKey("RVPosBarWidth", P, FIELD(MachineSettings.RVPosBarWidth), 0, 0, 9999, 0).SavedBy(kSaveDaily),
        RealKey("RVBeforePrintLength", P, FIELD(MachineSettings.RVBeforePrintLength), 0, 0, 9990, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        RealKey("RVBeforePrintLengthRev", P, FIELD(MachineSettings.RVBeforePrintLengthRev), 0, 0, 9990, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        RealKey("RVBeforePrintLengthDefault", P, FIELD(MachineSettings.RVBeforePrintLengthDefault), 0, 0,
                9990, 0)
            .SavedBy(kSaveDaily),
        RealKey("RVBeforePrintLengthRevDefault", P, FIELD(MachineSettings.RVBeforePrintLengthRevDefault), 0,
                0, 9990, 0)
            .SavedBy(kSaveDaily),
        RealKey("RVFrontBeamDis", P, FIELD(MachineSettings.RVFrontBeamDis), 0, 0, 9999, 0)
            .SavedBy(kSaveDaily),
        RealKey("RVMediaLength", P, FIELD(MachineSettings.RVMediaLength), 0, 0, 9999, 0).SavedBy(kSaveDaily),
        IntKey("RVFrontBeamIfUse", P, FIELD(MachineSettings.RVFrontBeamIfUse), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RVMediaDir", P, FIELD(MachineSettings.RVMediaDir), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("RVMoveBeforePrintIfUse", P, FIELD(MachineSettings.RVMoveBeforePrintIfUse), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RVTaskLoopWaitSignal", P, FIELD(MachineSettings.RVTaskLoopWaitSignal), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RVTaskLoopDelayBetweenJobs", P, FIELD(MachineSettings.RVTaskLoopDelayBetweenJobs), 0, 0,
               99999, 0)
            .SavedBy(kSaveDaily),
        IntKey("RVAutoFrontBarBfPrint", P, FIELD(MachineSettings.RVAutoFrontBarBfPrint), 1, 0, 1, 1)
            .SavedBy(kSaveDaily),
        IntKey("RVIfUsePositionBar", P, FIELD(MachineSettings.RVIfUsePositionBar), 1, 0, 1, 1)
            .SavedBy(kSaveDaily),
        IntKey("RVAutoDownRearBarBfPrint", P, FIELD(MachineSettings.RVAutoDownRearBarBfPrint), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RVAutoFrontBarAfterPrint", P, FIELD(MachineSettings.RVAutoFrontBarAfterPrint), 1, 0, 1, 1)
            .SavedBy(kSaveDaily),
        IntKey("RVIfUseMargin", P, FIELD(MachineSettings.RVIfUseMargin), 1, 0, 1, 0).SavedBy(kSaveDaily),
        RealKey("RVMarginX", P, FIELD(MachineSettings.RVMarginX), 0, 0, 99999, 0).SavedBy(kSaveDaily),
        RealKey("RVMarginY", P, FIELD(MachineSettings.RVMarginY), 0, 0, 99999, 0).SavedBy(kSaveDaily),
        IntKey("CaliFileCurIndex", P, FIELD(MachineSettings.CaliFileCurIndex), 0, 0, 9999, 0)
            .SavedBy(kSaveDaily),
        RealKey("ReverseYOffset", P, FIELD(MachineSettings.ReverseYOffset), 0, -9999, 9999, 0)
            .SavedBy(kSaveDaily),
        IntKey("FeatherBoostMode", P, FIELD(MachineSettings.FeatherBoostMode), 0, 0, 9, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("AjustForMmPerPulseY", P, FIELD(MachineSettings.AjustForMmPerPulseY), 0, -99999, 99999, 0)
            .SavedBy(kSaveDaily),
        IntKey("SolidColorMode", P, FIELD(MachineSettings.SolidColorMode), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("lackInkStopPrint", P, FIELD(MachineSettings.lackInkStopPrint), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("RicohInternalShift", P, FIELD(MachineSettings.RicohInternalShift), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("CombineJobType", P, FIELD(MachineSettings.CombineJobType), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("StripThickness", P, FIELD(MachineSettings.StripThickness), 0, 0, 100, 0).SavedBy(kSaveDaily),
        IntKey("AlarmFeedingMediaSW", P, FIELD(MachineSettings.AlarmFeedingMediaSW), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("AlarmWasteTankSensorSW", P, FIELD(MachineSettings.AlarmWasteTankSensorSW), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("AlarmDoorSW", P, FIELD(MachineSettings.AlarmDoorSW), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("AlarmXSafetyGratingGSW", P, FIELD(MachineSettings.AlarmXSafetyGratingGSW), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("BlankJumpMode", P, FIELD(MachineSettings.BlankJumpMode), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("BlankJumpPause", P, FIELD(MachineSettings.BlankJumpPause), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("XbdFeatherMode", P, FIELD(MachineSettings.XbdFeatherMode), 0, 0, 99, 0).SavedBy(kSaveDaily),
    };
    return keys;
}

} // namespace params
