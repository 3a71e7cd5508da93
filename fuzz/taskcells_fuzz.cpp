// The task list's readers of operator and file values: typed copies, print type names of the settings,
// task paths of the saved list and the stream, sizes from any resolution and line count, ink levels of
// the boards' report and the group preview's scaling.

#include "app/previewrules.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"
#include "taskswin/taskviewrules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using fuzzing::Take;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PrintParam p;
    auto& m = p.MachineSettings;
    m.PrinterResolution = Take(data, size);
    m.RealPrinterResolution = Take(data, size) / 7.0;
    m.TaskGap = Take(data, size);
    m.TaskGapHoriList = {Take(data, size), Take(data, size)};
    m.PrintVer = Take(data, size);
    m.AutoDetectFilePrintIfUse = Take(data, size) & 1;
    m.IfQueryMainTankInkLevel = 1;
    p.PrintModeLists.ResolutionList = {"720*600", "x*"};
    p.PrintModeLists.InkLevelValidList = {"C", "M", "Y", "K"};
    p.PrintModeLists.InkLevelBitList = {Take(data, size), Take(data, size), 3, -1};

    TaskRecord task;
    task.PixelWidth = Take(data, size);
    task.LineCount = Take(data, size);
    task.ResolutionIndex = Take(data, size);
    task.HorizontalCopies = Take(data, size);
    task.VerticalCopies = Take(data, size);
    task.IsGroup = Take(data, size) & 1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    task.FilePath = std::string(text);
    m.AutoDetectFilePrintPath = std::string(text.substr(0, text.size() / 2));

    taskswin::TotalSizeMm(task, p);
    taskswin::OneImageSizeMm(task.PixelWidth, task.LineCount, task.ResolutionIndex, task.HorizontalCopies, p);
    taskswin::TaskDisplayName(task);
    taskswin::TaskMenuItems(task, task.VerticalCopies, p);
    taskswin::HotFolderOwnsFile(task.FilePath, p);
    taskswin::ParseCopies(text, 1);
    taskswin::PrintTypeNumbers(text);
    taskswin::PlanGroupPreview(
        task.PixelWidth, task.LineCount,
        {{task.HorizontalCopies, task.VerticalCopies}, {task.LineCount, task.PixelWidth}},
        task.ResolutionIndex, task.HorizontalCopies);

    std::array<std::uint8_t, app::kInkSlots> levels{};
    for (std::size_t i = 0; i < levels.size() && i < size; ++i)
        levels[i] = app::StoredInkLevel(data[i]);
    const auto bars = app::InkBars(p, levels);
    app::InkBlinkStep({}, bars);
    app::DecideInkPause(bars, true);
    return 0;
}
