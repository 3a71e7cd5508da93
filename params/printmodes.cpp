/*
 * Turns the setting texts of a printer, such as "X*Y" resolutions and comma-separated print type
 * entries, into list indexes and speeds. A print type number leads to a PrintTypeParamList entry,
 * whose numbers index ResolutionList and PassList; the values found there are then matched against
 * other lists. Overloads taking a record work on a snapshot, while the others use the record from
 * CurrentPrintParam and return a neutral result when there is none. SelectSpeedListAt is where
 * SpeedList gets refilled; the remaining functions find what it needs or just look values up.
 */
#include "params/printmodes.h"

#include "params/printparam.h"
#include "params/settingslog.h"
#include "params/textutil.h"

#include <string>

namespace {

// The entry at `index`, or null when the index lies outside the list.
const std::string* At(const StringList& list, int index) {
    // The sign is tested before anything is cast to size_t, and an empty list gives null for every
    // index. The pointer refers into the list, so it must not be kept across a change of that
    // list.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

} // namespace

// Both outputs are assigned on either path: "720*1440" gives 720 and 1440, "600" gives 0 and 600.
void SplitResolution(std::string_view text, int& x, int& y) {
    auto star = text.find('*');
    if (star == std::string_view::npos) {
        x = 0;
        y = TextToInt(text);
    } else {
        x = TextToInt(text.substr(0, star));
        y = TextToInt(text.substr(star + 1));
    }
}

int FindHoriResolutionIndex(const PrintParam& record, int resolution) {
    const auto& list = record.PrintModeLists.HoriPrintResolutionList;
    for (size_t i = 0; i < list.size(); ++i)
        if (TextToInt(list[i]) == resolution)
            return static_cast<int>(i);
    // A result of 0 can mean the first entry or no match; callers that must tell these apart need
    // GetCurHoriResolutionIndex or a search of their own.
    return 0;
}

int FindHoriResolutionIndex(int resolution) {
    const PrintParam* p = CurrentPrintParam();
    return p ? FindHoriResolutionIndex(*p, resolution) : 0;
}

int GetCurHoriResolutionIndex() {
    const PrintParam* p = CurrentPrintParam();
    if (!p)
        return -1;
    const std::string* entry = At(p->PrintModeLists.ResolutionList, p->MachineSettings.Resolution);
    if (!entry)
        return -1;
    int x = 0, y = 0;
    SplitResolution(*entry, x, y);
    const auto& list = p->PrintModeLists.HoriPrintResolutionList;
    // Searched here rather than through FindHoriResolutionIndex, because its 0 for a missing value
    // would pass for the first entry.
    for (size_t i = 0; i < list.size(); ++i)
        if (TextToInt(list[i]) == x)
            return static_cast<int>(i);
    return -1;
}

bool GetPrintTypeParam(const PrintParam& record, int printType, int& resolutionIndex, int& passIndex,
                       int& third) {
    const std::string* entry = At(record.PrintModeLists.PrintTypeParamList, printType);
    if (!entry)
        return false;
    StringList pieces;
    SplitToStringList(pieces, *entry, ",");
    // Numbers are stored one at a time, so an entry "3,1" sets the first two outputs, leaves third
    // untouched and gives false. Pieces after the third are ignored.
    int* outs[] = {&resolutionIndex, &passIndex, &third};
    for (size_t i = 0; i < 3; ++i) {
        if (i >= pieces.size())
            return false;
        *outs[i] = TextToInt(pieces[i]);
    }
    return true;
}

bool GetPrintTypeParam(int printType, int& resolutionIndex, int& passIndex, int& third) {
    const PrintParam* p = CurrentPrintParam();
    return p && GetPrintTypeParam(*p, printType, resolutionIndex, passIndex, third);
}

// Multiplies the pass count by how many times the printer's own resolution fits into Y. With pass
// entry "4", resolution "720*1440" and PrinterResolution 720 the ratio is 2, so the entry equal to
// 8 is looked for.
int FindTotalPassIndex(const PrintParam& record, int printType) {
    const PrintParam* p = &record;
    int res = 0, pass = 0, third = 0;
    if (!GetPrintTypeParam(record, printType, res, pass, third))
        return 0;
    const auto& lists = p->PrintModeLists;
    const std::string* passEntry = At(lists.PassList, pass);
    const std::string* resEntry = At(lists.ResolutionList, res);
    int printerResolution = p->MachineSettings.PrinterResolution;
    if (!passEntry || !resEntry)
        return 0;
    // Must come before the division below: a zero divisor would give a value that cannot be
    // converted to int.
    if (printerResolution <= 0) {
        params::LogSettingsFault("PrinterResolution is " + std::to_string(printerResolution) +
                                 "; no total pass count for print type " + std::to_string(printType));
        return 0;
    }
    int x = 0, y = 0;
    SplitResolution(*resEntry, x, y);
    // in 64 bits: both factors come from the file unchecked; the ratio is rounded as the machines
    // always rounded it (half up, then toward zero, negative ratios included)
    long long total = static_cast<long long>(TextToInt(*passEntry)) *
                      // NOLINTNEXTLINE(bugprone-incorrect-roundings)
                      static_cast<int>(static_cast<double>(y) / printerResolution + 0.5);
    for (size_t i = 0; i < lists.ToTalPassList.size(); ++i)
        if (TextToInt(lists.ToTalPassList[i]) == total)
            return static_cast<int>(i);
    return 0;
}

int FindTotalPassIndex(int printType) {
    const PrintParam* p = CurrentPrintParam();
    return p ? FindTotalPassIndex(*p, printType) : 0;
}

int FindPrintTypeIndex(int x, int y) {
    const PrintParam* p = CurrentPrintParam();
    if (!p)
        return -1;
    const auto& lists = p->PrintModeLists;
    for (size_t i = 0; i < lists.PrintTypeParamList.size(); ++i) {
        int res = 0, pass = 0, third = 0;
        // An entry that is too short or names a missing resolution is passed over, so it does not
        // hide a usable one further down.
        if (!GetPrintTypeParam(static_cast<int>(i), res, pass, third))
            continue;
        const std::string* entry = At(lists.ResolutionList, res);
        if (!entry)
            continue;
        int ex = 0, ey = 0;
        SplitResolution(*entry, ex, ey);
        if (ex == x && ey == y)
            return static_cast<int>(i);
    }
    return -1;
}

bool SelectSpeedList(int x, int mode) {
    // An x missing from HoriPrintResolutionList arrives as index 0, so the speeds of the first
    // horizontal resolution are loaded.
    SelectSpeedListAt(FindHoriResolutionIndex(x), mode);
    return true;
}

bool SelectSpeedListAt(int index, int mode) {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return false;
    auto& lists = p->PrintModeLists;
    // Of the negative indexes just -1 is turned into 0; another one, such as -2, finds no entry
    // and leaves SpeedList empty.
    int i = index == -1 ? 0 : index;
    const StringList* source = &lists.TotalSpeedList;
    // An explicit mode wins over the setting: mode 1 takes TotalSpeedList even when BitsPerPixel
    // is 2. A printer without a two-bit list also stays with TotalSpeedList.
    bool twoBit = (mode == -1 && p->MachineSettings.BitsPerPixel == 2) || mode == 2;
    if (twoBit && !lists.TotalSpeedListFor2Bits.empty())
        source = &lists.TotalSpeedListFor2Bits;
    lists.SpeedList.clear();
    // an index past the list is a configuration fault: the speed list stays empty
    if (const std::string* text = At(*source, i))
        params::SplitSettingsList(lists.SpeedList, *text, ",", "SpeedList");
    // The result tells whether a real index was passed, not whether speeds were found.
    return index != -1;
}

// With PrintTypeID 1, entry "2,0,0" and ResolutionList entry 2 being "720*1440", x is 720; its
// position in HoriPrintResolutionList picks the speed text. On an early return SpeedList keeps its
// former content.
void SelectSpeedListForPrintType() {
    const PrintParam* p = CurrentPrintParam();
    int res = 0, pass = 0, third = 0;
    if (!p || !GetPrintTypeParam(p->MachineSettings.PrintTypeID, res, pass, third))
        return;
    const std::string* entry = At(p->PrintModeLists.ResolutionList, res);
    if (!entry)
        return;
    int x = 0, y = 0;
    SplitResolution(*entry, x, y);
    SelectSpeedList(x, -1);
}
