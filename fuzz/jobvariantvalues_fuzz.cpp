// The values the cut and double-sided dialogs take from the operator and from saved tasks: the
// calibration region's texts, a task's cut fields and resolutions. Whatever they hold, the selection
// stays a rectangle the dialog can crop, the request's fractions stay within 0 and 1, and nothing
// divides by zero or overflows.

#include "params/printparam.h"
#include "tasks/cutregion.h"
#include "tasks/taskrecord.h"
#include "taskswin/cutimagerules.h"
#include "taskswin/dbsiderules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

int32_t Word(const std::uint8_t* data, std::size_t size, std::size_t index) {
    int32_t value = 0;
    if ((index + 1) * 4 <= size)
        std::memcpy(&value, data + index * 4, 4);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    taskswin::ParseMarkSetting(std::string_view(reinterpret_cast<const char*>(data), size));

    TaskRecord task;
    task.BytesPerLine = Word(data, size, 0);
    task.LineCount = Word(data, size, 1);
    task.CutFirstByte = Word(data, size, 2);
    task.CutLastByte = Word(data, size, 3);
    task.CutFirstLine = Word(data, size, 4);
    task.CutLastLine = Word(data, size, 5);
    task.PixelWidth = Word(data, size, 6);
    task.PrintXResolution = Word(data, size, 7);
    task.PrintYResolution = Word(data, size, 8);
    const int32_t width = 1 + (Word(data, size, 9) & 0x3FF), height = 1 + (Word(data, size, 10) & 0x3FF);
    const int32_t previewDir = Word(data, size, 11) & 1;

    PrintParam settings;
    settings.MachineSettings.PrinterResolution = Word(data, size, 12);
    settings.MachineSettings.RealPrinterResolution = Word(data, size, 13);
    auto sizeMm = taskswin::CutTaskSizeOf(task, settings);

    tasks::CutSelectionRecord s = tasks::SelectionOfTaskCut(task, width, height, previewDir);
    if (!s.CutSet && (s.X != 0 || s.Y != 0 || s.Width != width || s.Height != height))
        __builtin_trap();
    taskswin::CutInfoText(s, sizeMm, width, height, Word(data, size, 14), Word(data, size, 15));

    auto drag =
        taskswin::SelectionFromDrag(Word(data, size, 16) % 4096, Word(data, size, 17) % 4096,
                                    Word(data, size, 18) % 4096, Word(data, size, 19) % 4096, width, height);
    if (taskswin::CutSelectionValid(drag, width, height)) {
        auto request = tasks::MakeCutRegionRequest(drag, width, height, previewDir);
        for (float f : {request.Left, request.Right, request.Top, request.Bottom})
            if (!(f >= 0 && f <= 1))
                __builtin_trap();
        tasks::TakeCutRegionRequest(request, task);
    }
    return 0;
}
