#pragma once

// The printer grid of the SYSTEM sheet's basic page: every printer of the printer files, four filters
// over them, and the switch of the current printer.

#include "params/printparam.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace settings {

// The filter boxes and the entry field each one compares.
enum class PrinterFilter { Series, HeadType, DropVolume, ColorCount };
inline constexpr int kFilterControls[] = {571, 805, 847, 1170}; // in PrinterFilter order
inline constexpr int kFilterTitleStrings[] = {4097, 4100, 4101, 4098};

// The distinct texts of each filter, ordered byte-wise.
using PrinterFilterSets = std::array<std::set<std::string>, 4>;
PrinterFilterSets BuildFilterSets(const std::vector<PrinterListEntry>& entries);

// The text of an entry that a filter compares.
std::string FilterText(const PrinterListEntry& entry, PrinterFilter filter);

// The chosen text of each filter; none while its title item is selected.
using PrinterFilterChoice = std::array<std::optional<std::string>, 4>;

// "%s x%d": the head type and the number of heads (the head positions over the heads' rows per head:
// 2 for the two-row heads, 4 for the Ricoh heads, else 1).
std::string HeadCountText(const PrinterListEntry& entry);

// One row of the grid: the entry's position and the texts of columns 1 to 6.
struct PrinterRow {
    int entry;
    std::array<std::string, 6> cells;
};
// The rows shown, in entry order; with `showAll` the filters are not asked.
std::vector<PrinterRow> PrinterRows(const std::vector<PrinterListEntry>& entries,
                                    const PrinterFilterChoice& choice, bool showAll);

// The first entry named exactly `name`, or -1.
int FindPrinterEntry(const std::vector<PrinterListEntry>& entries, const std::string& name);

// Makes `entry` the current printer: PrinterIni and Printer, the system section saved, the settings
// reloaded. False (and nothing changed) when the entry names a file that is not a plain name.
bool SwitchCurrentPrinter(PrintParam& record, const PrinterListEntry& entry);

// Where the sheet started: the printer file and the printer in it.
struct PrinterAtStart {
    std::string file = "0";
    int index = 0;
};
PrinterAtStart CurrentPrinterAtStart(const PrintParam& record);

// Cancel: puts both keys back when either changed, saves the system section and reloads; false when
// nothing had changed.
bool RestorePrinterAtStart(PrintParam& record, const PrinterAtStart& start);

} // namespace settings
