#pragma once

// The rules of the task list window, apart from the window: column widths, the size texts, what the
// operator may type or pick in a cell, the task menu's items and the files a delete takes with it.

#include "tasks/taskrecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

namespace taskswin {

inline constexpr int kTaskColumns = 17;
inline constexpr int kFixedColumnWidth = 40;

// Width of each column for the width `base` that the seventeen share.
std::array<int, kTaskColumns> ColumnWidths(int base);
// The base the columns share: cx less the fixed column and the border, or the window's width less the
// fixed column when cx is 0; never below 500.
int ColumnWidthBase(int cx, int fixedColumnWidth, int windowWidth);

struct SizeMm {
    int width = 0;
    int height = 0;
};

// Size in millimetres of one image of `pixelWidth` by `lines` printed at x by y dpi.
SizeMm OneImageSizeMm(int64_t pixelWidth, int64_t lines, int x, int y, const PrintParam& settings);
// The ResolutionList entry at `index` split into X and Y; entry 0 when the index is outside the list.
void PrintResolutionOf(int index, const PrintParam& settings, int& x, int& y);
// Size of all the task's copies with the gaps between them.
SizeMm TotalSizeMm(const TaskRecord& task, const PrintParam& settings);
std::string SizeText(SizeMm size);

// The name shown for a task: the path after its last separator, cut to 9 characters for a group.
std::string TaskDisplayName(const TaskRecord& task);
// The path after its last separator ("\" or "/").
std::string FileNameOf(std::string_view path);
// The copies the operator typed: a decimal number above 0, otherwise `current`.
int ParseCopies(std::string_view text, int current);
// Whether a task of this file X resolution may be printed with interpolation.
bool InterpolationAllowed(int rasterRes, int fileXResolution);
// The numbers of a print type's display name split at "*" and "(": 720*600(4pass) gives 720, 600, 4.
std::vector<int> PrintTypeNumbers(std::string_view displayName);

// Whether a delete also removes the raster file: the hot folder is in use and the file lies directly in it.
bool HotFolderOwnsFile(std::string_view filePath, const PrintParam& settings);
// Whether the task is the rear side of a double-sided job (its name without extension ends in "_rear").
bool IsRearSideFile(std::string_view filePath);

// Commands of the task menu, in menu order (0 is the separator).
enum TaskCommand : int {
    kCmdPrintTask = 32855,
    kCmdCutPrint = 32912,
    kCmdResumeTask = 32856,
    kCmdCompositeSetup = 32934,
    kCmdLayeredPrint = 32970,
    kCmdDeleteTask = 32861,
    kCmdSaveTask = 32858,
    kCmdDoubleSided = 32940,
    kCmdDuplexFineAdjust = 32942,
    kCmdLoopPrintSetup = 32959,
    kCmdMergeTasks = 32961,
    kCmdTaskProperties = 32963,
};
inline constexpr std::array<int, 13> kTaskMenuOrder = {
    kCmdPrintTask,        kCmdCutPrint,       kCmdResumeTask,
    kCmdCompositeSetup,   kCmdLayeredPrint,   0,
    kCmdDeleteTask,       kCmdSaveTask,       kCmdDoubleSided,
    kCmdDuplexFineAdjust, kCmdLoopPrintSetup, kCmdMergeTasks,
    kCmdTaskProperties};

struct MenuItemState {
    int command = 0; // 0: separator
    bool enabled = true;
};

// The items of the task menu for the selected task in the given machine state.
std::vector<MenuItemState> TaskMenuItems(const TaskRecord& task, int machineState,
                                         const PrintParam& settings);
// The items of the menu over several selected rows: merge (and layered printing) only.
std::vector<MenuItemState> MultiSelectMenuItems(const PrintParam& settings);
// Whether several rows may be selected at once (series "RV" or PrintVer 4: for merging).
bool MultiRowSelection(const PrintParam& settings);

// Sizes of the pictures of a group preview: each sub-task's preview resampled, stacked top to bottom.
struct GroupPreviewMember {
    int pixelWidth = 0;
    int lines = 0;
};
struct GroupPreviewPlan {
    std::vector<SizeMm> sizes; // width and height in pixels of each resampled preview
    int width = 0;             // the stacked picture before its frame
    int height = 0;
};
// `groupWidth`/`groupLines` are the group task's; `previewWidth`/`previewHeight` those of the widest
// sub-task's preview. Empty sizes when there are fewer than two members or nothing to scale by.
GroupPreviewPlan PlanGroupPreview(int groupWidth, int groupLines,
                                  const std::vector<GroupPreviewMember>& members, int previewWidth,
                                  int previewHeight);

} // namespace taskswin
