/*
 * Computes what the task list shows and permits, from column widths and size texts to typed
 * copies, menu items and preview sizes. The functions keep no state and touch no widget; their
 * results depend on the arguments alone, mainly a task record and the settings. A print size goes
 * from the resolution index through PrintResolutionOf and OneImageSizeMm to TotalSizeMm, which
 * adds copies and gaps. Both menus start as the list from FullMenu and are then narrowed by
 * removing or disabling entries.
 */
#include "taskswin/taskviewrules.h"

#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace taskswin {

namespace {

constexpr std::array<double, kTaskColumns> kColumnFractions = {
    0.03, 0.13, 0.04, 0.04, 0.06, 0.08, 0.12, 0.05, 0.05, 0.04, 0.08, 0.05, 0.05, 0.06, 0.05, 0.05, 0.04};

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

// Leading decimal digits of `text` (an optional sign first); 0 when there are none.
int LeadingNumber(std::string_view text) {
    // from_chars leaves the value untouched on failure, so a number too large for an int also
    // gives 0, as does text that starts with a blank or a plus sign. Text after the digits is
    // ignored: "4pass)" gives 4.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The exact resolutions that the heads of 362 and 725 dpi stand for.
double ExactXResolution(int x) {
    if (x == 362)
        return 362.8571;
    if (x == 725)
        return 725.7143;
    // The small surplus puts the quotient a hair below the plain one, which shows once
    // OneImageSizeMm truncates: 3600 pixels at 720 dpi come to 126 mm.
    return x + 0.0000001;
}

// Commands that are not in the menu are passed over, so callers may name entries that were removed
// before. A later call overrides an earlier one for the same command.
void SetEnabled(std::vector<MenuItemState>& items, std::initializer_list<int> commands, bool enabled) {
    for (auto& item : items)
        if (std::find(commands.begin(), commands.end(), item.command) != commands.end())
            item.enabled = enabled;
}

void Remove(std::vector<MenuItemState>& items, int command) {
    std::erase_if(items, [command](const MenuItemState& item) { return item.command == command; });
}

std::vector<MenuItemState> FullMenu(const PrintParam& settings) {
    std::vector<MenuItemState> items;
    // The separator goes in as an ordinary entry with command 0.
    for (int command : kTaskMenuOrder)
        items.push_back({command, true});
    if (settings.MachineSettings.PrintVer != 5)
        Remove(items, kCmdLayeredPrint);
    return items;
}

bool IsSeriesRv(const PrintParam& settings) {
    return settings.MachineSettings.CurrentPrinter.PrinterSeries == "RV";
}

// Series RV depends on the automatic feeding, other machines on the multiple origins; either must
// be both present and switched on.
bool LoopPrintPossible(const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    if (IsSeriesRv(settings))
        return m.AutoFeeding.AFIfHave == 1 && m.AutoFeeding.AFIfUse == 1;
    return m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1;
}

} // namespace

std::array<int, kTaskColumns> ColumnWidths(int base) {
    std::array<int, kTaskColumns> widths{};
    // Truncated to whole pixels: with a base of 510 the second column gets 66 of 66.3.
    for (int i = 0; i < kTaskColumns; ++i)
        widths[i] = static_cast<int>(base * kColumnFractions[i]);
    return widths;
}

int ColumnWidthBase(int cx, int fixedColumnWidth, int windowWidth) {
    const int base = cx != 0 ? cx - fixedColumnWidth - 4 : windowWidth - fixedColumnWidth;
    // A cx of 300 with a fixed column of 40 leaves 256, which is raised to 500, so the columns can
    // be wider than the window.
    return std::max(base, 500);
}

SizeMm OneImageSizeMm(int64_t pixelWidth, int64_t lines, int x, int y, const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    SizeMm size;
    // A side without a usable resolution stays 0, so nothing is divided by zero.
    if (x > 0)
        size.width = platform::Saturate32(static_cast<int64_t>(pixelWidth / ExactXResolution(x) * 25.4));
    if (m.PrinterResolution > 0) {
        // the Y resolution as a whole multiple of the heads' own, halves up
        const double k = std::floor(static_cast<double>(y) / m.PrinterResolution + 0.5);
        // The nominal resolution only picks the multiple; the real one gives the lines per inch.
        // With a nominal 360, a y of 720 gives k = 2 and a y of 900 gives k = 3. A y below half
        // the nominal value gives k = 0, and the height stays 0.
        const double perInch = k * m.RealPrinterResolution;
        if (perInch > 0)
            size.height = platform::Saturate32(static_cast<int64_t>(lines / perInch * 25.4));
    }
    return size;
}

void PrintResolutionOf(int index, const PrintParam& settings, int& x, int& y) {
    const auto& list = settings.PrintModeLists.ResolutionList;
    // With an empty list both stay 0, for which OneImageSizeMm returns 0 by 0.
    x = y = 0;
    if (list.empty())
        return;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        index = 0;
    SplitResolution(list[index], x, y);
}

SizeMm TotalSizeMm(const TaskRecord& task, const PrintParam& settings) {
    int x = 0, y = 0;
    PrintResolutionOf(task.ResolutionIndex, settings, x, y);
    const SizeMm one = OneImageSizeMm(task.PixelWidth, task.LineCount, x, y, settings);
    const auto& m = settings.MachineSettings;
    // Copy counts below 1 are taken as 1, so there is no negative number of gaps.
    const int64_t across = std::max(task.HorizontalCopies, 1);
    const int64_t down = std::max(task.VerticalCopies, 1);
    // the gap before copy i is entry i - 1 of the list, its last entry standing for the rest
    int64_t gaps = 0;
    const auto& list = m.TaskGapHoriList;
    // With gaps {5, 7} and 5 copies, i = 1 adds 5, i = 2 adds 7, and i = 3 finds the list used up
    // and adds (5 - 3) * 7 = 14, 26 in all. Leaving the loop there bounds its steps by the length
    // of the list, however many copies are set.
    for (int64_t i = 1; i < across && !list.empty(); ++i) {
        if (static_cast<std::size_t>(i - 1) >= list.size()) {
            gaps += (across - i) * static_cast<int64_t>(list.back());
            break;
        }
        gaps += list[i - 1];
    }
    // The sums are made in 64 bits and brought into int range only at the end. Downwards a single
    // gap value serves between all copies.
    return {platform::Saturate32(across * one.width + gaps),
            platform::Saturate32((down - 1) * m.TaskGap + down * one.height)};
}

std::string SizeText(SizeMm size) {
    return std::to_string(size.width) + " * " + std::to_string(size.height);
}

std::string FileNameOf(std::string_view path) {
    // A path without a separator comes back whole; one that ends in a separator gives an empty
    // name.
    const std::size_t cut = LastSeparator(path);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string TaskDisplayName(const TaskRecord& task) {
    std::string name = FileNameOf(task.FilePath);
    if (task.IsGroup && name.size() > 9)
        name.resize(9);
    return name;
}

int ParseCopies(std::string_view text, int current) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only the start of the text has to be a number, so "12x" gives 12. Empty text, "0", "-3" and
    // numbers beyond int keep the current copies.
    if (ec != std::errc() || end == text.data() || value <= 0)
        return current;
    return value;
}

bool InterpolationAllowed(int rasterRes, int fileXResolution) {
    if (rasterRes == 6350 || rasterRes == 12700)
        return fileXResolution == 508 || fileXResolution == 635 || fileXResolution == 725;
    return fileXResolution == 720 || fileXResolution == 1440;
}

std::vector<int> PrintTypeNumbers(std::string_view displayName) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= displayName.size()) {
        const std::size_t cut = displayName.find_first_of("*(", start);
        const std::string_view piece =
            displayName.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        // An empty piece ends the scan, so "720**4" gives 720 alone. A piece without leading
        // digits still adds a 0, which keeps the later numbers in their places.
        if (piece.empty())
            break;
        numbers.push_back(LeadingNumber(piece));
        if (cut == std::string_view::npos)
            break;
        start = cut + 1;
    }
    return numbers;
}

bool HotFolderOwnsFile(std::string_view filePath, const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    const std::size_t cut = LastSeparator(filePath);
    if (m.AutoDetectFilePrintIfUse != 1 || cut == std::string_view::npos)
        return false;
    // The folder is compared as plain text, so the setting must use the same separators and have
    // none at its end. Files in subfolders do not match, and a bare file name was already refused
    // above.
    return filePath.substr(0, cut) == m.AutoDetectFilePrintPath;
}

bool IsRearSideFile(std::string_view filePath) {
    std::string name = FileNameOf(filePath);
    // Only the last extension is dropped: "a_rear.prn" counts as a rear side, "a_rear.x.prn" does
    // not.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name.ends_with("_rear");
}

std::vector<MenuItemState> TaskMenuItems(const TaskRecord& task, int machineState,
                                         const PrintParam& settings) {
    std::vector<MenuItemState> items = FullMenu(settings);
    const int printVer = settings.MachineSettings.PrintVer;
    // Merging and properties stay only under the condition by which MultiRowSelection allows
    // several rows; the two must change together.
    if (!IsSeriesRv(settings) && printVer != 4) {
        Remove(items, kCmdMergeTasks);
        Remove(items, kCmdTaskProperties);
    }
    if (task.IsGroup) {
        SetEnabled(items,
                   {kCmdCutPrint, kCmdResumeTask, kCmdCompositeSetup, kCmdDuplexFineAdjust, kCmdDoubleSided,
                    kCmdMergeTasks},
                   false);
        // For a group the parity of PrintVer alone decides on the loop print; LoopPrintPossible is
        // asked only for single tasks.
        if (printVer % 2 != 0)
            SetEnabled(items, {kCmdLoopPrintSetup}, false);
    } else {
        SetEnabled(items, {kCmdTaskProperties}, false);
        if (!LoopPrintPossible(settings))
            SetEnabled(items, {kCmdLoopPrintSetup}, false);
    }
    if (task.SavedInList)
        SetEnabled(items, {kCmdSaveTask}, false);
    // This only disables further entries, so it never gives back one that the steps above switched
    // off.
    if (machineState == 10 || machineState == 11 || machineState == 22)
        SetEnabled(items, {kCmdPrintTask, kCmdResumeTask, kCmdCompositeSetup, kCmdDeleteTask, kCmdSaveTask},
                   false);
    // Sets the entry either way and therefore comes last: for a path with a separator it replaces
    // the choice made for groups above. A bare file name keeps that earlier choice.
    if (LastSeparator(task.FilePath) != std::string::npos)
        SetEnabled(items, {kCmdDuplexFineAdjust}, IsRearSideFile(task.FilePath));
    return items;
}

std::vector<MenuItemState> MultiSelectMenuItems(const PrintParam& settings) {
    std::vector<MenuItemState> items = FullMenu(settings);
    for (auto& item : items)
        item.enabled = item.command == kCmdMergeTasks || item.command == kCmdLayeredPrint;
    // Relies on cut print being second in kTaskMenuOrder and on FullMenu removing nothing before
    // it. A new menu order needs a new index here.
    items.erase(items.begin() + 1); // cut print
    return items;
}

bool MultiRowSelection(const PrintParam& settings) {
    return IsSeriesRv(settings) || settings.MachineSettings.PrintVer == 4;
}

GroupPreviewPlan PlanGroupPreview(int groupWidth, int groupLines,
                                  const std::vector<GroupPreviewMember>& members, int previewWidth,
                                  int previewHeight) {
    GroupPreviewPlan plan;
    // Callers have to expect an empty plan, with no sizes and a width and height of 0.
    if (members.size() < 2 || groupWidth <= 0)
        return plan;
    auto widest = std::max_element(members.begin(), members.end(),
                                   [](const auto& a, const auto& b) { return a.pixelWidth < b.pixelWidth; });
    // max_element gives the first of equal widths
    const int64_t wmax = widest->pixelWidth;
    const int64_t lw = widest->lines;
    if (wmax <= 0 || lw <= 0)
        return plan;
    // Whole-number division: a group 1000 wide with 7900 lines gives q = 7 and so f = 3. The
    // taller the group, the larger f.
    const int q = groupLines / groupWidth;
    const int f = q <= 4 ? 2 : q <= 7 ? 3 : q <= 10 ? 4 : q <= 12 ? 5 : 6;
    const int64_t n = static_cast<int64_t>(members.size());
    // The pictures shrink by m / n only when there are more members than f. Two members always
    // keep the full scale, since f is at least 2; four members with f = 3 are scaled by 3/4.
    const int64_t m = std::min<int64_t>(n, f);
    for (std::size_t k = 0; k < members.size(); ++k) {
        // Both sides are measured against the widest member, the height against its lines. Each is
        // truncated twice: with a preview 200 wide, a member of 500 against a widest of 1000 gives
        // 100, then 100 * 3 / 4 = 75.
        const int64_t w = members[k].pixelWidth;
        const int64_t l = members[k].lines;
        SizeMm size;
        if (k == 0) {
            size.width = platform::Saturate32((previewWidth * w / wmax) * m / n);
            size.height = platform::Saturate32((previewHeight * l / lw) * m / n);
        } else {
            size.width = platform::Saturate32(m * (w * previewWidth / wmax) / n);
            size.height = platform::Saturate32(m * (l * previewHeight / lw) / n);
        }
        // The pictures are stacked, so the widest one sets the width while the heights add up.
        plan.width = std::max(plan.width, size.width);
        plan.height =
            platform::Saturate32(static_cast<int64_t>(plan.height) + size.height); // damaged sizes saturate
        plan.sizes.push_back(size);
    }
    return plan;
}

} // namespace taskswin
