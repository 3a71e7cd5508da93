// The board, motion and job keys.

#include "params/headlayout.h"
#include "params/keytable.h"

namespace params {

namespace {

// The motor pulse sizes, which every distance is divided by: the files have them without a range, but
// a value that is no number, infinite, 0 or below, or beyond any motor (1e308) would divide; it becomes
// 0, the value of a missing key, which every move that needs it refuses.
KeyDescriptor PulseSizeKey(const char* name, RealRef field) {
    // The limits are 0.0 to kMaxMmPerPulse, and a plain range would let its lower end through, so
    // AboveMin takes 0 itself out of the valid values. A size of 0.005 is kept, while -0.01 gives
    // 0, the same as a missing key, and code that divides by the size has to test for 0 first. Ten
    // decimals are needed because a rounding error is multiplied by the pulses of a move: with
    // four, 0.005 could be off by 0.00005, which is one per cent, or 10 mm on a travel of one
    // metre. The four axes share these limits through this helper.
    return RealKey(name, P, field, 0.0, 0.0, kMaxMmPerPulse, 0.0)
        .AboveMin("; 0 is no pulse size: what needs one is refused")
        .Fixed(10)
        .SavedBy(kSaveMachine);
}

} // namespace

// Describes the keys as data: a row ties a key name to its field, its limits and the save groups
// that write it. The groups are flags, so Origin and OriginPos join two with | and are written by
// the daily save and by the print setup save. Rows marked ByRule are not covered by their own
// limits: Resolution is compared with ResolutionList and OriginPos depends on the origin style, so
// both need other values of the record first. A new setting needs a row here with a group, since a
// row without SavedBy names no save that would write it.
std::span<const KeyDescriptor> BoardMotionJobKeys() {
    // The four numbers of a row are the value for a missing key, the lowest and highest valid
    // value, and the value that replaces one outside them. The first and last can differ:
    // FlashFrequency is 0 when missing, but -5 becomes 40; SpeedY uses 4 for both, so 20 becomes
    // 4. The limits check a range only, so OutputBitWidth accepts 24 as well as 16, 32 and 64.
    // List keys give separators and a default text instead: ",&" splits at either character, and
    // the six zeros of the paper lists match the upper limit of 6 for NumOfPaper.
    static const KeyDescriptor keys[] = {
        IntKey("OutputBitWidth", P, FIELD(MachineSettings.OutputBitWidth), 0, 16, 64, 32)
            .SavedBy(kSaveMachine),
        IntKey("OutputCardNum", P, FIELD(MachineSettings.OutputCardNum), 0, 1, 4, 1).SavedBy(kSaveMachine),
        IntKey("UsbChannelsMode", P, FIELD(MachineSettings.UsbChannelsMode), 1, 0, 9, 1)
            .SavedBy(kSaveMachine),
        IntKey("PrintTypeID", P, FIELD(MachineSettings.PrintTypeID), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("PrintVer", P, FIELD(MachineSettings.PrintVer), 0, 0, 99, 3).SavedBy(kSaveMachine),
        IntKey("Intercommunication", P, FIELD(MachineSettings.Intercommunication), 0, 0, 1, 1)
            .SavedBy(kSaveMachine),
        IntKey("Resolution", P, FIELD(MachineSettings.Resolution), 0)
            .ByRule()
            .SavedBy(kSaveDaily), // checked against ResolutionList
        IntKey("MoveCardNum", P, FIELD(MachineSettings.MoveCardNum), 0, 1, 4, 1).SavedBy(kSaveMachine),
        RealKey("RealPrinterResolution", P, FIELD(MachineSettings.RealPrinterResolution), 0.0, 0.0,
                99999999.0, 0.0)
            .Fixed(4)
            .SavedBy(kSaveMachine),
        IntKey("PrinterResolution", P, FIELD(MachineSettings.PrinterResolution), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("CaliResolutionX", P, FIELD(MachineSettings.CaliResolutionX), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("CaliResolutionY", P, FIELD(MachineSettings.CaliResolutionY), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("Speed", P, FIELD(MachineSettings.Speed), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("SpeedY", P, FIELD(MachineSettings.SpeedY), 4, 0, 15, 4).SavedBy(kSaveDaily),
        IntKey("SpeedS", P, FIELD(MachineSettings.SpeedS), 4, 0, 15, 4).SavedBy(kSaveDaily),
        IntKey("HandSpeedX", P, FIELD(MachineSettings.HandSpeedX), 6, 0, 99, 6).SavedBy(kSaveDaily),
        IntKey("FastSpeedX", P, FIELD(MachineSettings.FastSpeedX), 10, 0, 99, 10).SavedBy(kSaveDaily),
        IntKey("HandSpeedY", P, FIELD(MachineSettings.HandSpeedY), 6, 0, 99, 6).SavedBy(kSaveDaily),
        IntKey("FastSpeedY", P, FIELD(MachineSettings.FastSpeedY), 8, 0, 99, 8).SavedBy(kSaveDaily),
        IntKey("PassID", P, FIELD(MachineSettings.PassID), 0, 0, 999, 0).SavedBy(kSaveDaily),
        IntKey("Direction", P, FIELD(MachineSettings.Direction), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("FlashFrequency", P, FIELD(MachineSettings.FlashFrequency), 0, 0, 99999999, 40)
            .SavedBy(kSaveDaily),
        IntKey("FlashAlternation", P, FIELD(MachineSettings.FlashAlternation), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("FlashIntensity", P, FIELD(MachineSettings.FlashIntensity), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("PurgeFrequency", P, FIELD(MachineSettings.PurgeFrequency), 0, 1, 99, 1).SavedBy(kSaveDaily),
        // written by the savers, never read: every load leaves it 0
        IntKey("PurgeAlternation", P, FIELD(MachineSettings.PurgeAlternation), 0)
            .ByRule()
            .SavedBy(kSaveDaily),
        IntKey("Origin", P, FIELD(MachineSettings.Origin), 0, 0, 1, 0).SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("Strip", P, FIELD(MachineSettings.Strip), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("AutoFlash", P, FIELD(MachineSettings.AutoFlash), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("PowerOnFlash", P, FIELD(MachineSettings.PowerOnFlash), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("IgnoreBlank", P, FIELD(MachineSettings.IgnoreBlank), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("TaskGap", P, FIELD(MachineSettings.TaskGap), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("TaskGapHori", P, FIELD(MachineSettings.TaskGapHori), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntListKey("TaskGapHoriList", L, FIELD(MachineSettings.TaskGapHoriList), ",", "0")
            .JoinWith(",")
            .SavedBy(kSaveDaily),
        IntKey("MaxScanLines", P, FIELD(MachineSettings.MaxScanLines), 0, 0, 999999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("StripPos", P, FIELD(MachineSettings.StripPos), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("StripTrueWidth", P, FIELD(MachineSettings.StripTrueWidth), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("StripWidth", P, FIELD(MachineSettings.StripWidth), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("StripHeight", P, FIELD(MachineSettings.StripHeight), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("MaxAccDist", P, FIELD(MachineSettings.MaxAccDist), 0, 0, 99999999, 0).SavedBy(kSaveMachine),
        IntKey("LongPressTime", P, FIELD(MachineSettings.LongPressTime), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("ShortPressTime", P, FIELD(MachineSettings.ShortPressTime), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("PurgePosition", P, FIELD(MachineSettings.PurgePosition), 0, 0, 99999999, 0),
        IntKey("CommandTimeout", P, FIELD(MachineSettings.CommandTimeout), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("DataTimeoutUnbidi", P, FIELD(MachineSettings.DataTimeoutUnbidi), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("DataTimeoutBidi", P, FIELD(MachineSettings.DataTimeoutBidi), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("OriginPrintStyle", P, FIELD(MachineSettings.OriginPrintStyle), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("MediaWidth", P, FIELD(MachineSettings.MediaWidth), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("MediaPos", P, FIELD(MachineSettings.MediaPos), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntListKey("PaperWidthList", L, FIELD(MachineSettings.PaperWidthList), ",&", "0&0&0&0&0&0")
            .SavedBy(kSaveList),
        IntListKey("PaperPosList", L, FIELD(MachineSettings.PaperPosList), ",&", "0&0&0&0&0&0")
            .SavedBy(kSaveList),
        IntKey("NumOfPaper", P, FIELD(MachineSettings.NumOfPaper), 0, 0, 6, 0).SavedBy(kSaveDaily),
        IntListKey("MultiTaskGapHoriList", L, FIELD(MachineSettings.MultiTaskGapHoriList), ",&",
                   "0&0&0&0&0&0")
            .SavedBy(kSaveList),
        IntKey("MediaLimit", P, FIELD(MachineSettings.MediaLimit), 0, 0, 1, 0).SavedBy(kSaveDaily),
        // read by the origin rule, from OriginPos or MediaPos as the origin style says
        RealKey("OriginPos", P, FIELD(MachineSettings.OriginPos), 0.0, 0.0, 99999999.0, 0.0)
            .ByRule()
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("RasterRes", P, FIELD(MachineSettings.RasterRes), 0, 0, 99999999, 0).SavedBy(kSaveMachine),
        IntKey("HeadToSensorDist", P, FIELD(MachineSettings.HeadToSensorDist), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("SensorToUvDist", P, FIELD(MachineSettings.SensorToUvDist), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("MediaSensorToUvDist", P, FIELD(MachineSettings.MediaSensorToUvDist), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("MaxPrintWidth", P, FIELD(MachineSettings.MaxPrintWidth), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("MaxOrigin", P, FIELD(MachineSettings.MaxOrigin), 0, 0, 99999999, 0).SavedBy(kSaveMachine),
        PulseSizeKey("MmPerPulseX", FIELD(MachineSettings.MmPerPulseX)),
        PulseSizeKey("MmPerPulseY", FIELD(MachineSettings.MmPerPulseY)),
        PulseSizeKey("MmPerPulseZ", FIELD(MachineSettings.MmPerPulseZ)),
        PulseSizeKey("MmPerPulseS", FIELD(MachineSettings.MmPerPulseS)),
        TextKey("OutputInterface", P, FIELD(MachineSettings.OutputInterface)).SavedBy(kSaveMachine),
    };
    // The array is static, so the returned span stays valid after the call; with a local array it
    // would point to destroyed descriptors. The rows are built once, on the first call, and C++
    // makes that initialisation safe when several threads arrive together. Later calls return a
    // view of the same rows without copying them. The span takes its length from the array, so
    // adding or removing a row needs no count to be changed. The rows are const because every
    // caller shares them: a limit that differs for one caller cannot be set here at run time.
    return keys;
}

} // namespace params
