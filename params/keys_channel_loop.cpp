// The channel, origin, loop print, hot folder and tension keys.

#include "params/keytable.h"

namespace params {

// Describes the settings for channel checks, motor directions, extra passes, multiple origins,
// task loops, automatic file printing and paper tension as one table of key descriptors. Each row
// ties a key name to a field of MachineSettings, with number limits where the value is a number,
// and names the save groups the key belongs to. Nothing is read or written here: the caller gets a
// view of the table and works through the rows itself. The table is built on the first call, and
// later calls hand out the same rows.
std::span<const KeyDescriptor> ChannelLoopTensionKeys() {
    // In a number row the two middle numbers are the lower and upper limit. The outer two are
    // separate values and need not agree: PassCoverNumForColor has 0, 1, 99, 1, so its first
    // number lies below the range 1 to 99 while its last lies inside it. PassCoverNumForWhite and
    // TaskLoopCopiesNo follow the same pattern, so don't merge the two when editing. Limits stand
    // alone per row: nothing in the table stops MultioriginIfInUse from being 1 while
    // MultiOriginIfSupport is 0. MultioriginIfInUse and TightenPaperLength also carry
    // kSavePrintSetup, joined by a bitwise or.
    static const KeyDescriptor keys[] = {
        IntKey("bCheckALL", P, FIELD(MachineSettings.bCheckALL), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("bCheckK", P, FIELD(MachineSettings.bCheckK), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("bCheckC", P, FIELD(MachineSettings.bCheckC), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("bCheckM", P, FIELD(MachineSettings.bCheckM), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("bCheckY", P, FIELD(MachineSettings.bCheckY), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("bCheckLC", P, FIELD(MachineSettings.bCheckLC), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("bCheckLM", P, FIELD(MachineSettings.bCheckLM), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("IfQueryMainTankInkLevel", P, FIELD(MachineSettings.IfQueryMainTankInkLevel), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("YMotorAutoMoveDir", P, FIELD(MachineSettings.YMotorAutoMoveDir), 0, 0, 2, 0)
            .SavedBy(kSaveDaily),
        IntKey("YMotorHandMoveDir", P, FIELD(MachineSettings.YMotorHandMoveDir), 0, 0, 2, 0)
            .SavedBy(kSaveDaily),
        IntKey("UMotorHandMoveDir", P, FIELD(MachineSettings.UMotorHandMoveDir), 0, 0, 2, 0)
            .SavedBy(kSaveDaily),
        IntKey("ExtraPassAfterPrint", P, FIELD(MachineSettings.ExtraPassAfterPrint), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("ExtraPassForColor", P, FIELD(MachineSettings.ExtraPassForColor), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("GlassSixColor", P, FIELD(MachineSettings.GlassSixColor), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("StayPosition", P, FIELD(MachineSettings.StayPosition), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("AutoMoisturize", P, FIELD(MachineSettings.AutoMoisturize), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("IfUsePassCoverForWhite", P, FIELD(MachineSettings.IfUsePassCoverForWhite), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("PassCoverNumForColor", P, FIELD(MachineSettings.PassCoverNumForColor), 0, 1, 99, 1)
            .SavedBy(kSaveDaily),
        IntKey("PassCoverNumForWhite", P, FIELD(MachineSettings.PassCoverNumForWhite), 0, 1, 99, 1)
            .SavedBy(kSaveDaily),
        IntKey("DelayXBeforePrint", P, FIELD(MachineSettings.DelayXBeforePrint), 0, 0, 99999, 0)
            .SavedBy(kSaveDaily),
        IntKey("MultiOriginIfSupport", P, FIELD(MachineSettings.MultiOriginIfSupport), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("MultioriginIfInUse", P, FIELD(MachineSettings.MultioriginIfInUse), 0, 0, 1, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("MultiOriginIndex", P, FIELD(MachineSettings.MultiOriginIndex), 0, 0, 9, 0)
            .SavedBy(kSaveDaily),
        IntKey("OriginZ", P, FIELD(MachineSettings.OriginZ), 0, 0, 1, 0).SavedBy(kSaveDaily),
        RealKey("OriginPosZ", P, FIELD(MachineSettings.OriginPosZ), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("OriginPosX02", P, FIELD(MachineSettings.OriginPosX02), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("OriginPosY02", P, FIELD(MachineSettings.OriginPosY02), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        RealKey("OriginPosZ02", P, FIELD(MachineSettings.OriginPosZ02), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("MultiOriginYStayPos", P, FIELD(MachineSettings.MultiOriginYStayPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("MultiOriginBackPrintStyle", P, FIELD(MachineSettings.MultiOriginBackPrintStyle), 0, 0, 9, 0)
            .SavedBy(kSaveDaily),
        IntKey("TaskLoopIfInUse", P, FIELD(MachineSettings.TaskLoopIfInUse), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("TaskLoopMode", P, FIELD(MachineSettings.TaskLoopMode), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("TaskLoopCopiesNo", P, FIELD(MachineSettings.TaskLoopCopiesNo), 0, 1, 99999999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TaskLoopAutoFlash", P, FIELD(MachineSettings.TaskLoopAutoFlash), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TaskLoopAutoFeedingTakeoff", P, FIELD(MachineSettings.TaskLoopAutoFeedingTakeoff), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("ForcePrintYDir", P, FIELD(MachineSettings.ForcePrintYDir), 0, 0, 2, 0).SavedBy(kSaveDaily),
        IntKey("AutoDetectFilePrintIfUse", P, FIELD(MachineSettings.AutoDetectFilePrintIfUse), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("AutoDetectFileOrderByTime", P, FIELD(MachineSettings.AutoDetectFileOrderByTime), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("AutoDetectKeepFileWhenCancel", P, FIELD(MachineSettings.AutoDetectKeepFileWhenCancel), 0, 0,
               1, 0)
            .SavedBy(kSaveDaily),
        // an empty path is replaced by the reading rules with the program folder's HotFolder
        TextKey("AutoDetectFilePrintPath", P, FIELD(MachineSettings.AutoDetectFilePrintPath))
            .SavedBy(kSaveDaily),
        IntKey("AutoDetectFileJustOpen", P, FIELD(MachineSettings.AutoDetectFileJustOpen), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TightenPaperIndex", P, FIELD(MachineSettings.TightenPaperIndex), 0, 0, 9999, 0)
            .SavedBy(kSaveDaily),
        IntKey("TightenPaperCustomIndex", P, FIELD(MachineSettings.TightenPaperCustomIndex), 0, 0, 9999, 0)
            .SavedBy(kSaveDaily),
        IntKey("TightenPaperLength", P, FIELD(MachineSettings.TightenPaperLength), 0, 0, 999, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("TightenPaperTorqueRear", P, FIELD(MachineSettings.TightenPaperTorqueRear), 0, 0, 999, 0)
            .SavedBy(kSaveDaily),
        IntKey("TightenPaperTurnOnFansBfPrint", P, FIELD(MachineSettings.TightenPaperTurnOnFansBfPrint), 0, 0,
               1, 0)
            .SavedBy(kSaveDaily),
    };
    // The array converts to a span that takes its length from the array type, so a new row needs
    // no count changed elsewhere. The span owns nothing and points into the static array; with a
    // plain local array it would dangle as soon as the function returned. The row type must suit
    // the field: OriginPosZ02 is built with RealKey, while OriginPosX02 and OriginPosY02 beside it
    // are built with IntKey.
    return keys;
}

} // namespace params
