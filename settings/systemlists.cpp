/*
 * Writes the printer's lists out as text lines tagged with control numbers, and reads five of
 * those lines back into the record. ListLines leaves the record alone; StoreListLines changes it
 * in memory. Both must use the same control number for the same list, or edited text would end up
 * in another list.
 */
#include "settings/systemlists.h"

namespace settings {

std::vector<ListLine> ListLines(const PrintParam& record) {
    const auto& modes = record.PrintModeLists;
    const auto& heads = record.MachineSettings.HeadArrangement;
    return {
        {1080, JoinStringList(modes.PrintTypeDisplayList, "&")},
        {1083, JoinStringList(modes.PrintTypeParamList, "&")},
        {1078, JoinStringList(modes.ResolutionList, "&")},
        {1091, JoinStringList(modes.HoriPrintResolutionList, "&")},
        {1081, JoinStringList(modes.TotalSpeedList, "&")},
        {1758, JoinStringList(modes.TotalSpeedListFor2Bits, "&")},
        {1087, JoinStringList(modes.ToTalPassList, "&")},
        {1084, JoinStringList(modes.PassList, "&")},
        {1088, JoinIntList(modes.StripWidthList, "&")},
        {1098, JoinStringList(heads.HeadArrayOrder, "&")},
        {1092, JoinDoubleList(heads.HeadHoriPosList, "&", 1)},
        {554, JoinIntList(heads.HeadLevelList, "&")},
        {1104, JoinIntList(heads.HeadPrintInkOrder, "&")},
        {1106, JoinIntList(heads.IsPrinted, "&")},
        {1100, JoinIntList(heads.MergeBit, "&")},
        {1102, JoinIntList(heads.JetTemp, "&")},
        {355, JoinIntList(record.MachineSettings.VoltageAndInk.VoltBit, "&")},
        {1096, JoinDoubleList(heads.HeadVerPosList, "&", 4)},
    };
}

void StoreListLines(PrintParam& record, const std::map<int, std::string>& texts) {
    auto& modes = record.PrintModeLists;
    auto text = [&texts](int control) -> const std::string* {
        // The pointer tells a missing box from an empty one: null leaves the list alone, while
        // empty text is still split and so empties it.
        auto found = texts.find(control);
        return found == texts.end() ? nullptr : &found->second;
    };
    if (auto* line = text(1081))
        SplitToStringList(modes.TotalSpeedList, *line, "&");
    if (auto* line = text(1758))
        SplitToStringList(modes.TotalSpeedListFor2Bits, *line, "&");
    if (auto* line = text(1084))
        SplitToStringList(modes.PassList, *line, "&");
    // Both separators count for these integers: "10,20&30" gives 10, 20 and 30, which ListLines
    // then joins as "10&20&30".
    if (auto* line = text(1088))
        SplitToIntList(modes.StripWidthList, *line, ",&");
    if (auto* line = text(1087))
        SplitToStringList(modes.ToTalPassList, *line, "&");
}

} // namespace settings
