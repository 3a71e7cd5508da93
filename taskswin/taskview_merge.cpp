// Merging the selected tasks into one group task: the merged record and its row, the stacked preview,
// the members' previews and the group file.

#include "tasks/ripread.h"
#include "tasks/tasklist.h"
#include "taskswin/multipletaskdlg.h"
#include "taskswin/taskmerge.h"
#include "taskswin/taskview.h"

#include "platform/messagebox.h"

#include <QItemSelectionModel>
#include <QTableWidget>

#include <filesystem>

namespace fs = std::filesystem;

namespace taskswin {

// Turns the selected rows into one new group task. No task is added when no selected row holds a
// task or when MergedTask yields nothing.
void CTaskView::OnMergeTasks() {
    std::error_code ec;
    fs::create_directories(list_.GroupsFolder, ec);
    std::vector<int> rows;
    // The selection model counts rows from 0 and TaskAtRow from 1, hence the + 1. ReadRowIntoTask
    // below takes the 0-based list index again.
    for (const auto& index : grid_->selectionModel()->selectedRows())
        if (TaskAtRow(index.row() + 1))
            rows.push_back(index.row() + 1);
    if (rows.empty())
        return;
    std::vector<const TaskRecord*> selected;
    {
        // The cells are read back into the records before the merge uses them, so what the
        // operator changed in the grid counts.
        auto lock = list_.LockRecords();
        for (int row : rows) {
            ReadRowIntoTask(row - 1);
            selected.push_back(TaskAtRow(row));
        }
    }
    std::optional<TaskRecord> merged = MergedTask(selected);
    if (!merged) {
        platform::ShowMessageBox("", kMergeNotSupportedText);
        return;
    }

    StackedPreviews stacked = StackPreviews(selected, *merged);
    AddDropShadow(stacked.colour, {255, 255, 255});
    AddDropShadow(stacked.white, {255, 255, 255});
    MergeNames names;
    DrawMergeNumbers(names);
    const fs::path preview = list_.WorksFolder / names.PreviewName();
    // pictures that cannot be saved are not reported: the merge needs no preview
    if (stacked.colour.IsValid())
        stacked.colour.SaveJpeg(preview);
    if (stacked.white.IsValid())
        stacked.white.SaveJpeg(PreviewSibling(preview.string(), "_White.jpg"));
    merged->PreviewPath = preview.string();
    if (host_.openPreview)
        host_.openPreview(merged->PreviewPath, host_.previewLayer ? host_.previewLayer() : 0);

    // Counted up only here, so a refused merge uses up no group number. The preview has already
    // taken its name from the first draw.
    names.group = ++list_.HighestGroupNumber;
    DrawMergeNumbers(names);
    merged->FilePath = names.FileName();
    merged->GroupFilePath = (list_.GroupsFolder / merged->FilePath).string();

    std::vector<TaskRecord> members;
    // Each member draws into its own copy of the names, which leaves those of the group unchanged.
    // Its record gets the path of the copied preview.
    for (const TaskRecord* task : selected) {
        MergeNames memberNames = names;
        DrawMergeNumbers(memberNames);
        const fs::path memberPreview = list_.GroupsFolder / memberNames.MemberPreviewName(*task);
        CopyMemberPreviews(*task, memberPreview.string());
        members.push_back(MergedMember(*task, memberPreview));
    }

    TaskRecord* added = nullptr;
    {
        // The list holds its records by unique_ptr, so the added pointer stays valid when the
        // vector grows. The merged record is moved from here and must not be read afterwards.
        auto lock = list_.LockRecords();
        list_.Tasks.push_back(std::make_unique<TaskRecord>(std::move(*merged)));
        added = list_.Tasks.back().get();
        AddTaskRow(*added);
    }
    NumberRows();
    // The group file has to be written before LoadGroupSubTasks, which reads the members back from
    // it. When that call returns false the new task may have left the list, so the added pointer
    // must not be used.
    tasks::WriteGroupFile(added->GroupFilePath, members);
    SaveAllTasks();
    // a group file that could not be written takes the merged task with it
    if (!LoadGroupSubTasks(added, true))
        return;
    if (TaskListDialog)
        TaskListDialog->ShowGroupTasks(added);
    // The task was appended, so its 1-based row equals the task count.
    const int row = TaskCount();
    SelectRow(row);
    MakeRowCurrent(row);
    grid_->scrollToBottom();
}

} // namespace taskswin
