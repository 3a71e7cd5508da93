// The lamp segment and automatic loading keys.

#include "params/keytable.h"
#include "params/settingslog.h"

#include <string>

namespace params {

namespace {

// A short list of partition switches or positioning points is not trusted at all: it is replaced by
// zeros rather than completed.
template <typename List> void ReplaceShortList(List& list, size_t size, const char* key) {
    if (list.size() >= size)
        return;
    if (!list.empty())
        LogSettingsFault(std::string(key) + ": fewer than " + std::to_string(size) +
                         " entries, replaced by zeros");
    list.assign(size, 0);
}

void ReadPartitionSwitch(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& list = p.MachineSettings.AutoFeeding.AFPartitionSwitch;
    SplitSettingsList(list, file.GetString(sections.list, "AFPartitionSwitch"), ",&", "AFPartitionSwitch");
    ReplaceShortList(list, 8, "AFPartitionSwitch");
}

void ReadPrintOriginPos(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& list = p.MachineSettings.AutoFeeding.AFPrintOriginPos;
    SplitSettingsList(list, file.GetString(sections.list, "AFPrintOriginPos"), ",&", "AFPrintOriginPos");
    ReplaceShortList(list, 4, "AFPrintOriginPos");
}

} // namespace

std::span<const KeyDescriptor> LampSegmentLoadingKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("SegUVAutoCtrl", P, FIELD(MachineSettings.LampSegments.SegUVAutoCtrl), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        RealKey("SegUVLength", P, FIELD(MachineSettings.LampSegments.SegUVLength), 0, 0, 1000, 300)
            .SavedBy(kSaveDaily),
        RealKey("SegUVOneSegLength", P, FIELD(MachineSettings.LampSegments.SegUVOneSegLength), 0, 0, 100, 15)
            .SavedBy(kSaveDaily),
        RealKey("SegUVExcessLength", P, FIELD(MachineSettings.LampSegments.SegUVExcessLength), 0, 0, 300, 0)
            .SavedBy(kSaveDaily),
        IntListKey("SegUVSwitchList_L", L, FIELD(MachineSettings.LampSegments.SegUVSwitchList_L), ",&")
            .SavedBy(kSaveDaily),
        IntListKey("SegUVSwitchList_R", L, FIELD(MachineSettings.LampSegments.SegUVSwitchList_R), ",&")
            .SavedBy(kSaveDaily),
        IntListKey("SegUVPowerList_L", L, FIELD(MachineSettings.LampSegments.SegUVPowerList_L), ",&")
            .SavedBy(kSaveDaily),
        IntListKey("SegUVPowerList_R", L, FIELD(MachineSettings.LampSegments.SegUVPowerList_R), ",&")
            .SavedBy(kSaveDaily),
        IntKey("SpecialEightColor", P, FIELD(MachineSettings.SpecialEightColor), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("AFIfHave", P, FIELD(MachineSettings.AutoFeeding.AFIfHave), 0, 0, 99, 0).SavedBy(kSaveDaily),
        IntKey("AFIfUse", P, FIELD(MachineSettings.AutoFeeding.AFIfUse), 0, 0, 99, 0).SavedBy(kSaveDaily),
        RealKey("AFLoadFlatHeight", P, FIELD(MachineSettings.AutoFeeding.AFLoadFlatHeight), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("AFLoadAlignPos", P, FIELD(MachineSettings.AutoFeeding.AFLoadAlignPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("AFLoadFeedPos", P, FIELD(MachineSettings.AutoFeeding.AFLoadFeedPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("AFUnloadFlatHeight", P, FIELD(MachineSettings.AutoFeeding.AFUnloadFlatHeight), 0, 0,
                99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("AFUnloadAlignPos", P, FIELD(MachineSettings.AutoFeeding.AFUnloadAlignPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        RealKey("AFUnloadFeedPos", P, FIELD(MachineSettings.AutoFeeding.AFUnloadFeedPos), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("AFWorkSpeedY", P, FIELD(MachineSettings.AutoFeeding.AFWorkSpeedY), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("AFHighSpeedY", P, FIELD(MachineSettings.AutoFeeding.AFHighSpeedY), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("AFWorkSpeedU", P, FIELD(MachineSettings.AutoFeeding.AFWorkSpeedU), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("AFHighSpeedU", P, FIELD(MachineSettings.AutoFeeding.AFHighSpeedU), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntKey("AFShakeSwitch", P, FIELD(MachineSettings.AutoFeeding.AFShakeSwitch), 0, 0, 99, 0)
            .SavedBy(kSaveDaily),
        IntListKey("AFPartitionSwitch", L, FIELD(MachineSettings.AutoFeeding.AFPartitionSwitch), ",&")
            .Custom(ReadPartitionSwitch, nullptr)
            .SavedBy(kSaveDaily),
        RealListKey("AFPrintOriginPos", L, FIELD(MachineSettings.AutoFeeding.AFPrintOriginPos), ",&")
            .Custom(ReadPrintOriginPos, nullptr)
            .SavedBy(kSaveDaily),
        IntKey("WaveSetIndex", P, FIELD(MachineSettings.WaveSetIndex), 0, 0, 99, 0)
            .SavedBy(kSaveDaily | kSavePrintSetup),
    };
    return keys;
}

} // namespace params
