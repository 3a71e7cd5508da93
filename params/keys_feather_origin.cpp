// The feather, origin, red-dot, locating-pin and printer descriptor keys.

#include "params/keytable.h"

namespace params {

namespace {

// Every level's line count, however many levels there are; the first is 0 by definition.
bool WriteFeatherLines(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    // Works on a copy, so saving leaves the list in the record as it was even when its first entry
    // isn't 0.
    IntList lines = p.MachineSettings.FeatherSetting.FeatherLinesList;
    // An empty list has no first entry to set. Otherwise 5, 10, 20 is written as "0,10,20", with
    // the number of levels unchanged.
    if (!lines.empty())
        lines[0] = 0;
    // The row for this key accepts "," as a separator, so the text can be read back. The write's
    // result goes to the caller unchanged.
    return file.WriteString(s.list, "FeatherLinesList", JoinIntList(lines, ","));
}

} // namespace

// Describes the feather, spacing, origin, red-dot and locating-pin keys and the texts that
// identify the printer. Most rows are plain conversions with limits; the feather line list
// replaces only its writing step, through WriteFeatherLines, and leaves its custom reader null.
// The save groups differ by row: MaxVerticalLength belongs to kSaveMachine, and the feather mode,
// OriginX, OriginY and OriginPosY also go with a print setup. The printer texts name no save
// group.
std::span<const KeyDescriptor> FeatherOriginPinKeys() {
    // FeatherWaveLength gives a single number and no limits, unlike the other number rows that are
    // read. FeatherModeCount is bound to the field LineCount, so a search for the key name won't
    // find the field. OriginX and OriginY are switches from 0 to 1, while OriginPosY is a
    // real-number position. Only YRedDotPosForW may be negative, down to -1000. HeadManufacturer
    // and OneDropVol supply "N/A" as their text, which PrinterSeries does not.
    static const KeyDescriptor keys[] = {
        IntKey("FeatherMode", P, FIELD(MachineSettings.FeatherSetting.FeatherMode), 0, 0, 2, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("FeatherWaveLength", P, FIELD(MachineSettings.FeatherSetting.FeatherWaveLength), 0)
            .SavedBy(kSaveDaily),
        // written for older tools, never read: every load sets the count to 4
        IntKey("FeatherModeCount", P, FIELD(MachineSettings.FeatherSetting.LineCount), 0)
            .ByRule()
            .SavedBy(kSaveDaily),
        // completed by the reading rules (four levels at least, the first 0)
        IntListKey("FeatherLinesList", L, FIELD(MachineSettings.FeatherSetting.FeatherLinesList), ",&")
            .Custom(nullptr, WriteFeatherLines)
            .SavedBy(kSaveDaily),
        IntKey("IfSpacePrint", P, FIELD(MachineSettings.IfSpacePrint), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("SpaceBeforePic", P, FIELD(MachineSettings.SpaceBeforePic), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("SpaceAfterPic", P, FIELD(MachineSettings.SpaceAfterPic), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("MaxVerticalLength", P, FIELD(MachineSettings.MaxVerticalLength), 0, 0, 99999999, 0)
            .SavedBy(kSaveMachine),
        IntKey("MediaLength", P, FIELD(MachineSettings.MediaLength), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("OriginX", P, FIELD(MachineSettings.OriginX), 0, 0, 1, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        IntKey("OriginY", P, FIELD(MachineSettings.OriginY), 0, 0, 1, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        RealKey("OriginPosY", P, FIELD(MachineSettings.OriginPosY), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
        RealKey("OriginPosShiftX", P, FIELD(MachineSettings.OriginPosShiftX), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("OriginPosShiftY", P, FIELD(MachineSettings.OriginPosShiftY), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("StepBfPrint", P, FIELD(MachineSettings.StepBfPrint), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("IfUseRedDot", P, FIELD(MachineSettings.IfUseRedDot), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("XRedDotPos", P, FIELD(MachineSettings.XRedDotPos), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("YRedDotPos", P, FIELD(MachineSettings.YRedDotPos), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("YRedDotPosForW", P, FIELD(MachineSettings.YRedDotPosForW), 0, -1000, 1000, 0)
            .SavedBy(kSaveDaily),
        IntKey("IfUseLocatPins", P, FIELD(MachineSettings.IfUseLocatPins), 0, 0, 1, 0).SavedBy(kSaveDaily),
        RealKey("XLocatPins", P, FIELD(MachineSettings.XLocatPins), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        RealKey("YLocatPins", P, FIELD(MachineSettings.YLocatPins), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        TextKey("PrinterSeries", P, FIELD(MachineSettings.CurrentPrinter.PrinterSeries)),
        TextKey("HeadManufacturer", P, FIELD(MachineSettings.CurrentPrinter.HeadManufacturer), "N/A"),
        TextKey("OneDropVol", P, FIELD(MachineSettings.CurrentPrinter.OneDropVol), "N/A"),
    };
    return keys;
}

} // namespace params
