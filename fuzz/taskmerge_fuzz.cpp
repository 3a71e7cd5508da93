// Merging tasks whose records come from the saved list: any sizes, colour counts and group flags. The
// merged record's sums saturate, the stack sizes never divide by zero or overflow, and stacking two
// small previews by those sizes stays within the picture limits.

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "imaging/image.h"
#include "taskswin/taskmerge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<std::string>& Previews() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        for (int k = 0; k < 2; ++k) {
            imaging::Image picture;
            picture.Create(4 + k * 3, 3 + k);
            picture.Fill({static_cast<uint8_t>(40 * k), 20, 30});
            const auto path = fuzzsupport::ProgramFolder() / ("merge" + std::to_string(k) + ".jpg");
            picture.SaveJpeg(path);
            made.push_back(path.string());
        }
        return made;
    }();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    const int factor = in.Small();
    const int count = in.Small();
    taskswin::PreviewAspectFactor(in.Int(), in.Int());

    TaskRecord reference, task;
    reference.PixelWidth = in.Int();
    reference.LineCount = in.Int();
    task.PixelWidth = in.Int();
    task.LineCount = in.Int();
    const taskswin::StackSize scaled =
        taskswin::StackedSize(task, in.Int(), in.Int(), reference, in.Int(), in.Int(), factor, count);
    if (scaled.width < 0 || scaled.height < 0)
        std::abort();

    // small records, so that the stacked pictures stay small
    std::vector<TaskRecord> records(1 + (in.Int() & 3));
    for (std::size_t k = 0; k < records.size(); ++k) {
        records[k].PixelWidth = in.Small();
        records[k].LineCount = in.Small();
        records[k].ColorCount = in.Int() & 1 ? 4 : in.Small();
        records[k].IsGroup = (in.Int() & 7) == 0;
        records[k].PreviewPath = in.Int() & 1 ? Previews()[k % 2] : std::string();
    }
    std::vector<const TaskRecord*> pointers;
    for (const auto& r : records)
        pointers.push_back(&r);
    const auto merged = taskswin::MergedTask(pointers);
    if (!merged)
        return 0;
    if (merged->LineCount < 0 || !merged->IsGroup)
        std::abort();
    const taskswin::StackedPreviews stacked = taskswin::StackPreviews(pointers, *merged);
    if (stacked.colour.IsValid() &&
        !imaging::Image::SizeAllowed(stacked.colour.Width(), stacked.colour.Height()))
        std::abort();
    return 0;
}
