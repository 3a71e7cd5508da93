#pragma once

// Merging tasks into one group task: the merged record, the names it and its members get, the members'
// records in the group file and the members' previews stacked top to bottom.

#include "imaging/image.h"
#include "tasks/taskrecord.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace taskswin {

inline constexpr const char* kMergeNotSupportedText = "Not support";

// The preview's aspect factor for a merged job of `lines` lines and `width` pixels: from the quotient
// lines / width, 0-4 gives 2, 5-7 gives 3, 8-10 gives 4, 11-12 gives 5, anything else 6. A width of 0 has
// no quotient and counts as 0.
int PreviewAspectFactor(int lines, int width);

// The merged group record of the tasks, in selection order; none when one of them is a group or has
// another colour count than the first, or there are none.
std::optional<TaskRecord> MergedTask(const std::vector<const TaskRecord*>& tasks);

// The names of one merge: group number and the two drawn numbers.
struct MergeNames {
    int group = 0;
    int r1 = 0;
    int r2 = 0;
    // "Group0007_123456.prtm"
    std::string FileName() const;
    // "Group_123456.jpg", in the works folder
    std::string PreviewName() const;
    // The member's preview in the groups folder: its file title and "_Group0007_123456.jpg".
    std::string MemberPreviewName(const TaskRecord& member) const;
};

// Draws r1 and r2 from the C library generator seeded with the current time: merges within one second
// draw the same numbers.
void DrawMergeNumbers(MergeNames& names);

// The member record that the group file stores for `task`: a group member printing its vertical copies
// as GroupCopies, once across, with its preview in the groups folder.
TaskRecord MergedMember(const TaskRecord& task, const std::filesystem::path& previewPath);

// Copies the member's preview and white preview to their group names, each only when the target does not
// exist yet. Failures are not reported.
void CopyMemberPreviews(const TaskRecord& task, const std::string& memberPreview);

// The tasks' previews stacked top to bottom: the colour pictures and the white pictures ("_White.jpg").
// A preview that cannot be loaded counts with a zero size.
struct StackedPreviews {
    imaging::Image colour;
    imaging::Image white;
};
StackedPreviews StackPreviews(const std::vector<const TaskRecord*>& tasks, const TaskRecord& merged);

// The size one task's picture is scaled to in the stack.
struct StackSize {
    int width = 0;
    int height = 0;
};
// `pictureWidth`/`pictureHeight`: the task's own loaded picture, used where the reference task has no
// width or no lines to scale by.
StackSize StackedSize(const TaskRecord& task, int pictureWidth, int pictureHeight,
                      const TaskRecord& reference, int refWidth, int refHeight, int factor, int count);

} // namespace taskswin
