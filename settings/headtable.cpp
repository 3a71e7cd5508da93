/*
 * Converts the per-head lists of a PrintParam to the nine text rows of the head table and back,
 * and picks the colours of its header cells. Both directions use the same row order and the same
 * position index, so a change to one has to be made in the other. The caller passes the number of
 * positions, which HeadPositionCount derives from the record. Lists may be shorter than that:
 * reading fills the gap with zeros, storing lengthens the list.
 */
#include "settings/headtable.h"

#include "params/headlayout.h"
#include "params/logwriter.h"

#include <cstdio>

namespace settings {

namespace {

// Returns by value, so an index past the end yields a fresh 0 and never touches the list.
template <typename T> T At(const std::vector<T>& list, std::size_t i) {
    return i < list.size() ? list[i] : T{};
}

// Grows the list just far enough for index i. Entries created on the way are 0, and existing ones
// keep their values.
template <typename T> void Put(std::vector<T>& list, std::size_t i, T value) {
    if (list.size() <= i)
        list.resize(i + 1);
    list[i] = value;
}

} // namespace

int HeadPositionCount(const PrintParam& record) {
    const auto& heads = record.MachineSettings.HeadArrangement;
    const int32_t n = SaturatingProduct(heads.ColorNo, heads.GroupNo);
    return n > 0 ? n : 0;
}

bool HeadListsShort(const PrintParam& record, int positions) {
    const auto& heads = record.MachineSettings.HeadArrangement;
    const auto n = static_cast<std::size_t>(positions);
    // One short list is enough for true. MergeBit is measured against 2 * n because each position
    // owns a pair of entries.
    return heads.HeadArrayOrder.size() < n || heads.MergeBit.size() < 2 * n ||
           heads.HeadPrintInkOrder.size() < n || heads.IsPrinted.size() < n ||
           heads.HeadLevelList.size() < n || heads.JetTemp.size() < n ||
           record.MachineSettings.VoltageAndInk.VoltBit.size() < n || heads.HeadHoriPosList.size() < n ||
           record.MachineSettings.Calibration.VerOffset.size() < n;
}

HeadTableTexts HeadTableFromParams(const PrintParam& record, int positions) {
    const auto& heads = record.MachineSettings.HeadArrangement;
    const auto& voltBit = record.MachineSettings.VoltageAndInk.VoltBit;
    const auto& verOffset = record.MachineSettings.Calibration.VerOffset;
    // Only logs; the table is still built, since At covers the missing entries.
    if (HeadListsShort(record, positions))
        params::WriteLog("command.log",
                         "head table: head lists shorter than ColorNo x GroupNo; missing entries read 0");
    HeadTableTexts texts;
    for (int i = 0; i < positions; ++i) {
        const auto p = static_cast<std::size_t>(i);
        texts[0].push_back(ConvertCoordToColorLabel(record, At(heads.HeadArrayOrder, p)));
        // The table shows the second entry of each MergeBit pair: position 2 reads index 5.
        texts[1].push_back(FormatInt(At(heads.MergeBit, 2 * p + 1)));
        texts[2].push_back(FormatInt(At(heads.HeadPrintInkOrder, p)));
        texts[3].push_back(FormatInt(At(heads.IsPrinted, p)));
        texts[4].push_back(FormatInt(At(heads.HeadLevelList, p)));
        texts[5].push_back(FormatInt(At(heads.JetTemp, p)));
        texts[6].push_back(FormatInt(At(voltBit, p)));
        texts[7].push_back(FormatFixedDouble(At(heads.HeadHoriPosList, p), 3));
        texts[8].push_back(FormatInt(At(verOffset, p)));
    }
    return texts;
}

void StoreHeadTable(PrintParam& record, const HeadTableTexts& texts, int positions) {
    auto& heads = record.MachineSettings.HeadArrangement;
    // Gives an empty text for a position its row lacks, so rows of uneven length can be stored.
    // The empty string is static because the lambda returns a reference.
    auto cell = [&texts](int row, int i) -> const std::string& {
        static const std::string empty;
        const auto& line = texts[row];
        return static_cast<std::size_t>(i) < line.size() ? line[i] : empty;
    };
    for (int i = 0; i < positions; ++i)
        Put(heads.HeadArrayOrder, i, ConvertColorLabelToCoord(record, cell(0, i)));
    // Writes only the odd entry of the pair. The even one keeps its value, or becomes 0 when Put
    // has to create it.
    for (int i = 0; i < positions; ++i)
        Put<int32_t>(heads.MergeBit, 2 * static_cast<std::size_t>(i) + 1, TextToInt(cell(1, i)));
    // The order must follow rows 2 to 6 of HeadTableFromParams, because row - 2 is the index into
    // this array.
    IntList* integerRows[] = {&heads.HeadPrintInkOrder, &heads.IsPrinted, &heads.HeadLevelList,
                              &heads.JetTemp, &record.MachineSettings.VoltageAndInk.VoltBit};
    for (int row = 2; row <= 6; ++row)
        for (int i = 0; i < positions; ++i)
            Put<int32_t>(*integerRows[row - 2], i, TextToInt(cell(row, i)));
    for (int i = 0; i < positions; ++i)
        Put(heads.HeadHoriPosList, i, TextToDouble(cell(7, i)));
    for (int i = 0; i < positions; ++i)
        Put<int32_t>(record.MachineSettings.Calibration.VerOffset, i, TextToInt(cell(8, i)));
}

CellColours ColorHeadCell(std::string_view label, int specialEightColor) {
    // Without a comma, find gives npos and substr keeps the whole label.
    const std::string_view name = label.substr(0, label.find(','));
    struct Named {
        std::string_view name;
        CellColours colours;
    };
    static constexpr Named kColours[] = {
        {"K", {34, 24, 21, true}},   {"C", {0, 160, 233, false}},    {"M", {228, 0, 127, true}},
        {"Y", {255, 241, 0, false}}, {"LC", {126, 206, 244, false}}, {"LM", {241, 158, 194, false}},
        {"B", {0, 0, 255, true}},    {"R", {204, 0, 0, true}},       {"O", {255, 153, 0, false}},
        {"Gr", {0, 255, 0, false}},  {"Br", {160, 82, 45, true}},
    };
    for (const auto& named : kColours)
        if (named.name == name)
            return named.colours;
    // Matches "W" and "W1" to "W9"; "W0" or "W10" fall through to grey.
    const bool white =
        name == "W" || (name.size() == 2 && name[0] == 'W' && name[1] >= '1' && name[1] <= '9');
    if (white)
        return {255, 255, 255, false};
    // "G" is green only with the special eight colours; otherwise it gets the same grey as an
    // unknown label.
    if (name == "G")
        return specialEightColor != 0 ? CellColours{0, 255, 0, false} : CellColours{128, 128, 128, false};
    return {128, 128, 128, false};
}

} // namespace settings
