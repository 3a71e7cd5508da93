/*
 * Turns several tasks into one group task, from the record itself down to its names and its
 * stacked preview picture. MergedTask takes the settings of the first task and adds up the lines;
 * MergedMember prepares the records of the members. DrawMergeNumbers must run before the name
 * functions, since the drawn numbers tie the group's names and its members' preview names
 * together. StackPreviews scales the pictures by the widest task, through StackedSize, and joins
 * them from top to bottom.
 */
#include "taskswin/taskmerge.h"

#include "platform/saturate.h"
#include "taskswin/taskviewrules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace fs = std::filesystem;

namespace taskswin {

namespace {

// Saturates first and then floors at 0: 5000000000 becomes the largest int, -3 becomes 0.
int ClampInt(int64_t value) {
    return std::max(0, platform::SaturateCast<int>(value));
}

// The merge's names: a group number, the two drawn numbers and an extension.
std::string GroupName(int group, int r1, int r2, const char* extension) {
    // The group number has a minimum width: 7 gives 0007, while 12345 keeps its five digits. The
    // two draws follow each other without a separator.
    char text[96];
    std::snprintf(text, sizeof text, "Group%04d_%d%d.%s", group, r1, r2, extension);
    return text;
}

std::string DrawnName(int r1, int r2, const char* extension) {
    char text[64];
    std::snprintf(text, sizeof text, "_%d%d.%s", r1, r2, extension);
    return text;
}

struct Picture {
    imaging::Image colour;
    imaging::Image white;
};

// Scales in place; a zero size leaves an empty picture.
void Scale(imaging::Image& image, StackSize size) {
    if (!image.IsValid())
        return;
    if (size.width <= 0 || size.height <= 0 || !image.Resample(size.width, size.height))
        image.Clear();
}

// `part` below `stack`, both at the left edge; what neither covers is white.
void Append(imaging::Image& stack, const imaging::Image& part) {
    // An empty stack takes the first picture as it is. Otherwise 100 x 40 with an 80 x 30 part
    // below gives 100 x 70, with 20 white columns beside the part. When the summed height does not
    // fit an int or the canvas cannot be created, the stack stays unchanged.
    if (!part.IsValid())
        return;
    if (!stack.IsValid()) {
        stack = part;
        return;
    }
    imaging::Image joined;
    const int64_t height = int64_t{stack.Height()} + part.Height();
    if (height > std::numeric_limits<int>::max() ||
        !joined.Create(std::max(stack.Width(), part.Width()), static_cast<int>(height)))
        return;
    joined.Fill({255, 255, 255});
    joined.Paste(part, 0, stack.Height());
    joined.Paste(stack, 0, 0);
    stack = std::move(joined);
}

} // namespace

int PreviewAspectFactor(int lines, int width) {
    // The division truncates, so 499 lines on 100 pixels still count as 4 and give 2.
    const int q = width > 0 ? lines / width : 0;
    if (q < 0)
        return 6;
    return q <= 4 ? 2 : q <= 7 ? 3 : q <= 10 ? 4 : q <= 12 ? 5 : 6;
}

std::optional<TaskRecord> MergedTask(const std::vector<const TaskRecord*>& tasks) {
    if (tasks.empty())
        return std::nullopt;
    const TaskRecord& first = *tasks.front();
    TaskRecord merged;
    merged.ColorCount = first.ColorCount;
    merged.ResolutionIndex = first.ResolutionIndex;
    merged.PrintXResolution = first.PrintXResolution;
    merged.PrintYResolution = first.PrintYResolution;
    merged.FileXResolution = first.FileXResolution;
    merged.FileYResolution = first.FileYResolution;
    merged.PrintTypeIndex = first.PrintTypeIndex;
    merged.PassCount = first.PassCount;
    merged.FeatherFlag = first.FeatherFlag;
    merged.SpeedIndex = first.SpeedIndex;
    merged.DirectionIndex = first.DirectionIndex;
    merged.TotalPassIndex = first.TotalPassIndex;
    merged.GreyBits = first.GreyBits;
    merged.Reserved1 = first.Reserved1;
    merged.RemainingTimeText = first.RemainingTimeText;
    merged.VerticalCopies = merged.HorizontalCopies = merged.GroupCopies = 1;
    merged.MirrorIndex = merged.InterpolationIndex = 0;
    merged.LineCount = 0;
    int64_t lines = 0;
    // Checks and sums in one pass. The lines add up while the width is the largest, so 1000 x 500
    // and 800 x 700 merge into 1000 x 1200; the 64-bit sum is clamped only after the loop.
    for (const TaskRecord* task : tasks) {
        if (task->IsGroup || task->ColorCount != merged.ColorCount)
            return std::nullopt;
        merged.PixelWidth = std::max(merged.PixelWidth, task->PixelWidth);
        lines += task->LineCount;
        merged.BytesPerLine = std::max(merged.BytesPerLine, task->BytesPerLine);
    }
    merged.LineCount = ClampInt(lines);
    merged.StateTextId = kTaskReadyTextId;
    merged.SavedInList = false;
    merged.IsGroup = true;
    return merged;
}

std::string MergeNames::FileName() const {
    return GroupName(group, r1, r2, "prtm");
}

std::string MergeNames::PreviewName() const {
    return "Group" + DrawnName(r1, r2, "jpg");
}

std::string MergeNames::MemberPreviewName(const TaskRecord& member) const {
    // the file title: the name without folder (either separator) and without extension
    std::string title = FileNameOf(member.FilePath);
    // Cuts only the last extension, so a.b.prt becomes a.b; a name whose sole dot comes first
    // stays whole.
    if (const auto dot = title.rfind('.'); dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title + "_" + GroupName(group, r1, r2, "jpg");
}

void DrawMergeNumbers(MergeNames& names) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    names.r1 = std::rand();
    names.r2 = std::rand();
}

TaskRecord MergedMember(const TaskRecord& task, const fs::path& previewPath) {
    TaskRecord member = CopyTaskRecord(task);
    member.IsGroup = true;
    member.GroupCopies = task.VerticalCopies;
    member.VerticalCopies = 1;
    member.HorizontalCopies = 1;
    member.PreviewPath = previewPath.string();
    return member;
}

void CopyMemberPreviews(const TaskRecord& task, const std::string& memberPreview) {
    auto copy = [](const std::string& from, const std::string& to) {
        std::error_code ec;
        // File errors land in ec, so a missing source does not throw.
        if (from.empty() || to.empty() || fs::exists(to, ec))
            return;
        fs::copy_file(from, to, fs::copy_options::none, ec);
    };
    copy(task.PreviewPath, memberPreview);
    copy(PreviewSibling(task.PreviewPath, "_White.jpg"), PreviewSibling(memberPreview, "_White.jpg"));
}

// Scales by the reference, then by factor / count. With a reference of 2000 pixels shown 400 wide,
// a task of 1000 pixels gets 200; factor 2 with 4 tasks makes it 100. A count of 0 or less gives a
// zero size, which Scale turns into an empty picture.
StackSize StackedSize(const TaskRecord& task, int pictureWidth, int pictureHeight,
                      const TaskRecord& reference, int refWidth, int refHeight, int factor, int count) {
    if (count <= 0)
        return {};
    const int64_t m = std::clamp(factor, 0, 6), n = count;
    // a reference without width or lines has no scale: the task's own picture stands for it
    const int64_t width =
        reference.PixelWidth > 0 ? int64_t{task.PixelWidth} * refWidth / reference.PixelWidth : pictureWidth;
    const int64_t height =
        reference.LineCount > 0 ? int64_t{task.LineCount} * refHeight / reference.LineCount : pictureHeight;
    // damaged sizes: negative ones count as 0, products saturate; the factor is at most 6
    constexpr int64_t kMaxScaled = std::numeric_limits<int64_t>::max() / 8;
    return {ClampInt(m * std::clamp<int64_t>(width, 0, kMaxScaled) / n),
            ClampInt(m * std::clamp<int64_t>(height, 0, kMaxScaled) / n)};
}

StackedPreviews StackPreviews(const std::vector<const TaskRecord*>& tasks, const TaskRecord& merged) {
    StackedPreviews stacked;
    if (tasks.empty())
        return stacked;
    std::vector<Picture> pictures(tasks.size());
    std::size_t ref = 0;
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        pictures[k].colour.Load(tasks[k]->PreviewPath);
        pictures[k].white.Load(PreviewSibling(tasks[k]->PreviewPath, "_White.jpg"));
        // A strict comparison: of equally wide tasks, the first stays the reference.
        if (tasks[k]->PixelWidth > tasks[ref]->PixelWidth)
            ref = k;
    }
    const int count = static_cast<int>(tasks.size());
    // Capped at the number of tasks, so factor / count is at most 1 and does not enlarge the
    // pictures: two tasks with factor 5 use 2 / 2.
    const int factor = std::min(PreviewAspectFactor(merged.LineCount, merged.PixelWidth), count);
    // Read before the loop, which scales the reference picture in place too. The white pictures
    // are scaled by this colour reference as well.
    const int refWidth = pictures[ref].colour.Width(), refHeight = pictures[ref].colour.Height();
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        for (imaging::Image* image : {&pictures[k].colour, &pictures[k].white})
            Scale(*image, StackedSize(*tasks[k], image->Width(), image->Height(), *tasks[ref], refWidth,
                                      refHeight, factor, count));
        Append(stacked.colour, pictures[k].colour);
        Append(stacked.white, pictures[k].white);
    }
    return stacked;
}

} // namespace taskswin
