// The channel, origin, loop print, hot folder and tension keys.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> ChannelLoopTensionKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("bCheckALL", P, FIELD(MachineSettings.bCheckALL), 0, 0, 1, 0),
        IntKey("bCheckK", P, FIELD(MachineSettings.bCheckK), 0, 0, 1, 0),
        IntKey("bCheckC", P, FIELD(MachineSettings.bCheckC), 0, 0, 1, 0),
        IntKey("bCheckM", P, FIELD(MachineSettings.bCheckM), 0, 0, 1, 0),
        IntKey("bCheckY", P, FIELD(MachineSettings.bCheckY), 0, 0, 1, 0),
        IntKey("bCheckLC", P, FIELD(MachineSettings.bCheckLC), 0, 0, 1, 0),
        IntKey("bCheckLM", P, FIELD(MachineSettings.bCheckLM), 0, 0, 1, 0),
        IntKey("IfQueryMainTankInkLevel", P, FIELD(MachineSettings.IfQueryMainTankInkLevel), 0, 0, 1, 0),
        IntKey("YMotorAutoMoveDir", P, FIELD(MachineSettings.YMotorAutoMoveDir), 0, 0, 2, 0),
        IntKey("YMotorHandMoveDir", P, FIELD(MachineSettings.YMotorHandMoveDir), 0, 0, 2, 0),
        IntKey("UMotorHandMoveDir", P, FIELD(MachineSettings.UMotorHandMoveDir), 0, 0, 2, 0),
        IntKey("ExtraPassAfterPrint", P, FIELD(MachineSettings.ExtraPassAfterPrint), 0, 0, 99, 0),
        IntKey("ExtraPassForColor", P, FIELD(MachineSettings.ExtraPassForColor), 0, 0, 99, 0),
        IntKey("GlassSixColor", P, FIELD(MachineSettings.GlassSixColor), 0, 0, 1, 0),
        IntKey("StayPosition", P, FIELD(MachineSettings.StayPosition), 0, 0, 9, 0),
        IntKey("AutoMoisturize", P, FIELD(MachineSettings.AutoMoisturize), 0, 0, 1, 0),
        IntKey("IfUsePassCoverForWhite", P, FIELD(MachineSettings.IfUsePassCoverForWhite), 0, 0, 1, 0),
        IntKey("PassCoverNumForColor", P, FIELD(MachineSettings.PassCoverNumForColor), 0, 1, 99, 1),
        IntKey("PassCoverNumForWhite", P, FIELD(MachineSettings.PassCoverNumForWhite), 0, 1, 99, 1),
        IntKey("DelayXBeforePrint", P, FIELD(MachineSettings.DelayXBeforePrint), 0, 0, 99999, 0),
        IntKey("MultiOriginIfSupport", P, FIELD(MachineSettings.MultiOriginIfSupport), 0, 0, 1, 0),
        IntKey("MultioriginIfInUse", P, FIELD(MachineSettings.MultioriginIfInUse), 0, 0, 1, 0),
        IntKey("MultiOriginIndex", P, FIELD(MachineSettings.MultiOriginIndex), 0, 0, 9, 0),
        IntKey("OriginZ", P, FIELD(MachineSettings.OriginZ), 0, 0, 1, 0),
        RealKey("OriginPosZ", P, FIELD(MachineSettings.OriginPosZ), 0, 0, 99999999, 0),
        IntKey("OriginPosX02", P, FIELD(MachineSettings.OriginPosX02), 0, 0, 99999999, 0),
        IntKey("OriginPosY02", P, FIELD(MachineSettings.OriginPosY02), 0, 0, 99999999, 0),
        RealKey("OriginPosZ02", P, FIELD(MachineSettings.OriginPosZ02), 0, 0, 99999999, 0),
        IntKey("MultiOriginYStayPos", P, FIELD(MachineSettings.MultiOriginYStayPos), 0, 0, 99999999, 0),
        IntKey("MultiOriginBackPrintStyle", P, FIELD(MachineSettings.MultiOriginBackPrintStyle), 0, 0, 9, 0),
        IntKey("TaskLoopIfInUse", P, FIELD(MachineSettings.TaskLoopIfInUse), 0, 0, 1, 0),
        IntKey("TaskLoopMode", P, FIELD(MachineSettings.TaskLoopMode), 0, 0, 9, 0),
        IntKey("TaskLoopCopiesNo", P, FIELD(MachineSettings.TaskLoopCopiesNo), 0, 1, 99999999, 1),
        IntKey("TaskLoopAutoFlash", P, FIELD(MachineSettings.TaskLoopAutoFlash), 0, 0, 1, 0),
        IntKey("TaskLoopAutoFeedingTakeoff", P, FIELD(MachineSettings.TaskLoopAutoFeedingTakeoff), 0, 0, 1,
               0),
        IntKey("ForcePrintYDir", P, FIELD(MachineSettings.ForcePrintYDir), 0, 0, 2, 0),
        IntKey("AutoDetectFilePrintIfUse", P, FIELD(MachineSettings.AutoDetectFilePrintIfUse), 0, 0, 1, 0),
        IntKey("AutoDetectFileOrderByTime", P, FIELD(MachineSettings.AutoDetectFileOrderByTime), 0, 0, 1, 0),
        IntKey("AutoDetectKeepFileWhenCancel", P, FIELD(MachineSettings.AutoDetectKeepFileWhenCancel), 0, 0,
               1, 0),
        // an empty path is replaced by the reading rules with the program folder's HotFolder
        TextKey("AutoDetectFilePrintPath", P, FIELD(MachineSettings.AutoDetectFilePrintPath)),
        IntKey("AutoDetectFileJustOpen", P, FIELD(MachineSettings.AutoDetectFileJustOpen), 0, 0, 1, 0),
        IntKey("TightenPaperIndex", P, FIELD(MachineSettings.TightenPaperIndex), 0, 0, 9999, 0),
        IntKey("TightenPaperCustomIndex", P, FIELD(MachineSettings.TightenPaperCustomIndex), 0, 0, 9999, 0),
        IntKey("TightenPaperLength", P, FIELD(MachineSettings.TightenPaperLength), 0, 0, 999, 0),
        IntKey("TightenPaperTorqueRear", P, FIELD(MachineSettings.TightenPaperTorqueRear), 0, 0, 999, 0),
        IntKey("TightenPaperTurnOnFansBfPrint", P, FIELD(MachineSettings.TightenPaperTurnOnFansBfPrint), 0, 0,
               1, 0),
    };
    return keys;
}

} // namespace params
