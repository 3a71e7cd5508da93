/*
 * Builds the filter lists and grid rows from the printer entries and changes the current printer.
 * FilterText supplies both the filter lists and the comparison in PrinterRows, so a text picked
 * from a list matches the entries it came from. Switching or restoring sets the printer keys,
 * saves the system section and reloads the settings, in that order. CurrentPrinterAtStart has to
 * be called before the first switch for RestorePrinterAtStart to have something to return to.
 */
#include "settings/printercatalog.h"

#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/paramsave.h"

#include <cstdio>
#include <string_view>

namespace settings {

namespace {

constexpr std::string_view kTwoRowHeads[] = {"KM512",   "KM512-2C",  "KM1024",    "Polaris512", "KM512i",
                                             "KM1024i", "SG1024-2C", "SG1024-1C", "KM1024a"};
constexpr std::string_view kFourRowHeads[] = {"Ricoh Gen5", "Ricoh Gen6"};

// Compares whole names, case included; a head type in neither table is counted as having one row.
template <std::size_t N> bool Listed(const std::string_view (&names)[N], std::string_view name) {
    for (auto listed : names)
        if (listed == name)
            return true;
    return false;
}

// A parameter file name from the printer files may name nothing outside cfg.
bool PlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Read as unsigned, so that UTF-8 bytes from 0x80 up are not negative and do not count as
    // control characters.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20)
            return false;
    return true;
}

// The lists are emptied before loading, so the new load does not add to the old printer's entries.
void Reload() {
    ClearParamLists();
    LoadParam();
}

} // namespace

std::string FilterText(const PrinterListEntry& entry, PrinterFilter filter) {
    switch (filter) {
    case PrinterFilter::Series:
        return entry.PrinterSeries;
    case PrinterFilter::HeadType:
        return entry.HeadManufacturer;
    case PrinterFilter::DropVolume:
        return entry.OneDropVol;
    case PrinterFilter::ColorCount:
        return FormatInt(entry.ColorNum);
    }
    return {};
}

PrinterFilterSets BuildFilterSets(const std::vector<PrinterListEntry>& entries) {
    PrinterFilterSets sets;
    // The loop number is cast to PrinterFilter, so the enum's order fixes which set belongs to
    // which filter.
    for (const auto& entry : entries)
        for (int f = 0; f < 4; ++f)
            sets[f].insert(FilterText(entry, static_cast<PrinterFilter>(f)));
    return sets;
}

std::string HeadCountText(const PrinterListEntry& entry) {
    // 8 positions give "KM1024 x4" for a two-row head and "Ricoh Gen5 x2" for a four-row head. The
    // division drops a remainder, so 7 over 2 gives 3.
    int heads = entry.HeadNum;
    if (Listed(kTwoRowHeads, entry.HeadManufacturer))
        heads /= 2;
    else if (Listed(kFourRowHeads, entry.HeadManufacturer))
        heads /= 4;
    char text[256];
    std::snprintf(text, sizeof text, "%s x%d", entry.HeadManufacturer.c_str(), heads);
    return text;
}

std::vector<PrinterRow> PrinterRows(const std::vector<PrinterListEntry>& entries,
                                    const PrinterFilterChoice& choice, bool showAll) {
    std::vector<PrinterRow> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        bool shown = true;
        // An entry must match every filter that has a choice; one without a choice lets it pass.
        for (int f = 0; f < 4 && !showAll; ++f)
            if (choice[f] && *choice[f] != FilterText(entry, static_cast<PrinterFilter>(f)))
                shown = false;
        if (!shown)
            continue;
        // The row keeps the index into the unfiltered list, so a selected row still leads to its
        // entry when filters hide others.
        rows.push_back({static_cast<int>(i),
                        {entry.Name, entry.PrinterSeries, entry.HeadManufacturer, FormatInt(entry.ColorNum),
                         HeadCountText(entry), entry.OneDropVol}});
    }
    return rows;
}

int FindPrinterEntry(const std::vector<PrinterListEntry>& entries, const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

bool SwitchCurrentPrinter(PrintParam& record, const PrinterListEntry& entry) {
    // Tested before the record is touched, so a refusal leaves the current printer in place.
    if (entry.File != "0" && !PlainFileName(entry.File)) {
        params::WriteLog("command.log", "printer switch refused: the parameter file is not a plain name");
        return false;
    }
    record.SystemSettings.PrinterIni = entry.File;
    record.SystemSettings.Printer = entry.Index;
    // Saved before the reload, so that the load finds the new printer in the system section.
    SaveSystemParam();
    Reload();
    return true;
}

PrinterAtStart CurrentPrinterAtStart(const PrintParam& record) {
    return {record.SystemSettings.PrinterIni, record.SystemSettings.Printer};
}

bool RestorePrinterAtStart(PrintParam& record, const PrinterAtStart& start) {
    auto& system = record.SystemSettings;
    // With both keys unchanged, the save and the reload are skipped.
    if (system.PrinterIni == start.file && system.Printer == start.index)
        return false;
    system.PrinterIni = start.file;
    system.Printer = start.index;
    SaveSystemParam();
    Reload();
    return true;
}

} // namespace settings
