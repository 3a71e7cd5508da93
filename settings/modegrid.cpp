/*
 * Turns the three print-mode lists of a PrintParam into a grid of resolution columns and back, and
 * finds where a new resolution belongs. ModeGridFromParams reads the lists, and StoreModeGrid
 * rewrites them from the grid, taking names from AutoModeName for ticked cells without text. An
 * entry refers to its resolution only by column position, so inserting or removing a column
 * renumbers the entries at the next store.
 */
#include "settings/modegrid.h"

#include "params/logwriter.h"
#include "params/printmodes.h"

#include <cstdio>

namespace settings {

namespace {

void LogPrintModes(const std::string& text) {
    params::WriteLog("command.log", "print modes: " + text);
}

// The numbers before and after the first "*" of a header; without "*" the whole text is both.
void SplitHeader(const std::string& header, int& h, int& v) {
    const auto star = header.find('*');
    // The uncut header goes in here, so h depends on TextToInt stopping at the "*": "600*1200" is
    // to give h 600 and v 1200.
    h = TextToInt(header);
    v = star == std::string::npos ? TextToInt(header) : TextToInt(std::string_view(header).substr(star + 1));
}

} // namespace

int ModeRowFor(int b, int c) {
    if (b == 0)
        return 1;
    // Starts at index 1 because b 0 was settled above, and returns the index plus one: b 2 with c
    // 1 matches index 4 and gives row 5.
    for (int r = 1; r < kModeRows; ++r)
        if (kModeRowTable[r].b == b && kModeRowTable[r].c == c)
            return r + 1;
    return 0;
}

ModeGrid ModeGridFromParams(const PrintParam& record) {
    const auto& lists = record.PrintModeLists;
    ModeGrid grid;
    for (const auto& header : lists.ResolutionList)
        grid.push_back({header, {}});
    for (std::size_t j = 0; j < lists.PrintTypeParamList.size(); ++j) {
        const std::string& entry = lists.PrintTypeParamList[j];
        int a = 0, b = 0, c = 0;
        if (!GetPrintTypeParam(record, static_cast<int>(j), a, b, c)) {
            LogPrintModes("entry \"" + entry + "\" is not three numbers; not shown");
            continue;
        }
        if (a < 0 || static_cast<std::size_t>(a) >= grid.size()) {
            LogPrintModes("entry \"" + entry + "\" names resolution " + FormatInt(a) +
                          ", which has no column; not shown");
            continue;
        }
        // Names pair with entries by the same j, so a skipped entry doesn't shift the names of
        // those after it.
        std::string name =
            j < lists.PrintTypeDisplayList.size() ? lists.PrintTypeDisplayList[j] : std::string();
        const int row = ModeRowFor(b, c);
        if (row == 0) {
            grid[a].kept.push_back({b, c, std::move(name)});
            continue;
        }
        // Rows count from 1 and cells from 0. When two entries fall on one cell, the later name
        // replaces the earlier.
        ModeCell& cell = grid[a].cells[row - 1];
        cell.ticked = true;
        cell.text = std::move(name);
    }
    return grid;
}

std::string AutoModeName(const PrintParam& record, const std::string& header, int b) {
    const auto& passList = record.PrintModeLists.PassList;
    const int base = record.MachineSettings.PrinterResolution;
    if (b < 0 || static_cast<std::size_t>(b) >= passList.size() || base == 0)
        return {};
    int h = 0, v = 0;
    SplitHeader(header, h, v);
    char name[320];
    // The division is between integers: header "600*1200", resolution 600 and a PassList entry of
    // 4 give 4 * (1200 / 600), so "600*1200(8 pass)".
    std::snprintf(name, sizeof name, "%s(%d pass)", header.c_str(), TextToInt(passList[b]) * (v / base));
    return name;
}

void StoreModeGrid(PrintParam& record, const ModeGrid& grid) {
    auto& lists = record.PrintModeLists;
    lists.ResolutionList.clear();
    lists.PrintTypeParamList.clear();
    lists.PrintTypeDisplayList.clear();
    for (std::size_t column = 0; column < grid.size(); ++column) {
        // Pushed even for a column without a ticked cell, since the column numbers written below
        // are positions in this list.
        lists.ResolutionList.push_back(grid[column].header);
        for (int r = 0; r < kModeRows; ++r) {
            const ModeCell& cell = grid[column].cells[r];
            if (!cell.ticked)
                continue;
            const ModeRow& row = kModeRowTable[r];
            std::string name = cell.text;
            if (name.empty())
                name = AutoModeName(record, grid[column].header, row.b);
            if (name.empty()) {
                // no pass count to name it by: the header alone
                LogPrintModes("no pass count for \"" + grid[column].header + "\" row " + FormatInt(r + 1) +
                              " (PassList or PrinterResolution); named without it");
                name = grid[column].header;
            }
            char param[64];
            // Column 1 with table index 4 becomes "1,2,1". The entry and its name are pushed
            // together to keep both lists in step.
            std::snprintf(param, sizeof param, "%d,%d,%d", static_cast<int>(column), row.b, row.c);
            lists.PrintTypeParamList.push_back(param);
            lists.PrintTypeDisplayList.push_back(name);
        }
        for (const KeptMode& mode : grid[column].kept) {
            char param[64];
            std::snprintf(param, sizeof param, "%d,%d,%d", static_cast<int>(column), mode.b, mode.c);
            lists.PrintTypeParamList.push_back(param);
            lists.PrintTypeDisplayList.push_back(mode.name.empty() ? grid[column].header : mode.name);
        }
    }
}

ResolutionPlace PlaceResolution(const ModeGrid& grid, const std::string& h, const std::string& v) {
    const std::string header = h + "*" + v;
    // The whole grid is searched for the same text before any ordering, so an existing header is
    // found wherever it stands.
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (grid[i].header == header)
            return {static_cast<int>(i), true};
    const int newH = TextToInt(h), newV = TextToInt(v);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        int columnH = 0, columnV = 0;
        SplitHeader(grid[i].header, columnH, columnV);
        // With columns 300*300, 600*600 and 600*1200, adding 600*900 passes the first two and
        // returns position 2.
        if (newH < columnH || (newH == columnH && newV < columnV))
            return {static_cast<int>(i), false};
    }
    return {static_cast<int>(grid.size()), false};
}

} // namespace settings
