// The pressure roller, print mode and alarm switch keys.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> RollerModeAlarmKeys() {
    static const KeyDescriptor keys[] = {
        RealKey("RVPosBarWidth", P, FIELD(MachineSettings.RVPosBarWidth), 0, 0, 9999, 0),
        RealKey("RVBeforePrintLength", P, FIELD(MachineSettings.RVBeforePrintLength), 0, 0, 9990, 0),
        RealKey("RVBeforePrintLengthRev", P, FIELD(MachineSettings.RVBeforePrintLengthRev), 0, 0, 9990, 0),
        RealKey("RVBeforePrintLengthDefault", P, FIELD(MachineSettings.RVBeforePrintLengthDefault), 0, 0,
                9990, 0),
        RealKey("RVBeforePrintLengthRevDefault", P, FIELD(MachineSettings.RVBeforePrintLengthRevDefault), 0,
                0, 9990, 0),
        RealKey("RVFrontBeamDis", P, FIELD(MachineSettings.RVFrontBeamDis), 0, 0, 9999, 0),
        RealKey("RVMediaLength", P, FIELD(MachineSettings.RVMediaLength), 0, 0, 9999, 0),
        IntKey("RVFrontBeamIfUse", P, FIELD(MachineSettings.RVFrontBeamIfUse), 0, 0, 1, 0),
        IntKey("RVMediaDir", P, FIELD(MachineSettings.RVMediaDir), 0, 0, 1, 0),
        IntKey("RVMoveBeforePrintIfUse", P, FIELD(MachineSettings.RVMoveBeforePrintIfUse), 0, 0, 1, 0),
        IntKey("RVTaskLoopWaitSignal", P, FIELD(MachineSettings.RVTaskLoopWaitSignal), 0, 0, 1, 0),
        IntKey("RVTaskLoopDelayBetweenJobs", P, FIELD(MachineSettings.RVTaskLoopDelayBetweenJobs), 0, 0,
               99999, 0),
        IntKey("RVAutoFrontBarBfPrint", P, FIELD(MachineSettings.RVAutoFrontBarBfPrint), 1, 0, 1, 1),
        IntKey("RVIfUsePositionBar", P, FIELD(MachineSettings.RVIfUsePositionBar), 1, 0, 1, 1),
        IntKey("RVAutoDownRearBarBfPrint", P, FIELD(MachineSettings.RVAutoDownRearBarBfPrint), 0, 0, 1, 0),
        IntKey("RVAutoFrontBarAfterPrint", P, FIELD(MachineSettings.RVAutoFrontBarAfterPrint), 1, 0, 1, 1),
        IntKey("RVIfUseMargin", P, FIELD(MachineSettings.RVIfUseMargin), 1, 0, 1, 0),
        RealKey("RVMarginX", P, FIELD(MachineSettings.RVMarginX), 0, 0, 99999, 0),
        RealKey("RVMarginY", P, FIELD(MachineSettings.RVMarginY), 0, 0, 99999, 0),
        IntKey("CaliFileCurIndex", P, FIELD(MachineSettings.CaliFileCurIndex), 0, 0, 9999, 0),
        RealKey("ReverseYOffset", P, FIELD(MachineSettings.ReverseYOffset), 0, -9999, 9999, 0),
        IntKey("FeatherBoostMode", P, FIELD(MachineSettings.FeatherBoostMode), 0, 0, 9, 0),
        IntKey("AjustForMmPerPulseY", P, FIELD(MachineSettings.AjustForMmPerPulseY), 0, -99999, 99999, 0),
        IntKey("SolidColorMode", P, FIELD(MachineSettings.SolidColorMode), 0, 0, 9, 0),
        IntKey("lackInkStopPrint", P, FIELD(MachineSettings.lackInkStopPrint), 0, 0, 1, 0),
        IntKey("RicohInternalShift", P, FIELD(MachineSettings.RicohInternalShift), 0, 0, 1, 0),
        IntKey("CombineJobType", P, FIELD(MachineSettings.CombineJobType), 0, 0, 1, 0),
        IntKey("StripThickness", P, FIELD(MachineSettings.StripThickness), 0, 0, 100, 0),
        IntKey("AlarmFeedingMediaSW", P, FIELD(MachineSettings.AlarmFeedingMediaSW), 0, 0, 1, 0),
        IntKey("AlarmWasteTankSensorSW", P, FIELD(MachineSettings.AlarmWasteTankSensorSW), 0, 0, 1, 0),
        IntKey("AlarmDoorSW", P, FIELD(MachineSettings.AlarmDoorSW), 0, 0, 1, 0),
        IntKey("AlarmXSafetyGratingGSW", P, FIELD(MachineSettings.AlarmXSafetyGratingGSW), 0, 0, 1, 0),
        IntKey("BlankJumpMode", P, FIELD(MachineSettings.BlankJumpMode), 0, 0, 9, 0),
        IntKey("BlankJumpPause", P, FIELD(MachineSettings.BlankJumpPause), 0, 0, 1, 0),
        IntKey("XbdFeatherMode", P, FIELD(MachineSettings.XbdFeatherMode), 0, 0, 99, 0),
    };
    return keys;
}

} // namespace params
