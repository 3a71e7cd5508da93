#pragma once

// The task list behind the list window: the owned tasks, the selected and the printing task, the saved
// list "Tasks.dat" in the works folder and the group files in its "Groups" folder.
//
// The list belongs to the user-interface thread, with one exception: the pass monitor of a running job
// saves the resume point from its own thread. Whoever changes the tasks, their fields or the members
// below while a job may run holds LockRecords() meanwhile; the resume save copies the records under that
// lock and writes the copy.

#include "tasks/taskrecord.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

struct PrintParam;

namespace tasks {

// Shown when the saved list cannot be loaded.
inline constexpr int kLoadTasksErrorTextId = 164;
inline constexpr std::string_view kLoadTasksErrorText = "装载打印任务错误";

// Shown by the save command when the list cannot be written.
inline constexpr int kSaveTasksErrorTextId = 10;
inline constexpr std::string_view kSaveTasksErrorText = "任务保存出错！";

inline constexpr std::string_view kTasksFileName = "Tasks.dat";

// What the list window does with the rows of the list. Its calls come from the list's operations with
// the records lock held: they must not take it again.
class TaskRowServices {
public:
    virtual ~TaskRowServices() = default;
    // Reads the row's edited cells into its task; `index` -1 is the selected row. False when the index is
    // outside the list.
    virtual bool ReadRowIntoTask(int index) = 0;
    // Appends a row for the task and fills it (its indexes were checked to fit the settings).
    virtual void AddTaskRow(TaskRecord& task) = 0;
    // Removes every task row; the header row stays.
    virtual void RemoveTaskRows() = 0;
    // Writes the row numbers 1, 2, ... into the first column.
    virtual void NumberRows() = 0;
    // Re-checks every task against the settings and refills its row.
    virtual void RefreshAllTasks() = 0;
};

// A group file name as merging makes them: "Group", four digits, "_", digits, ".prtm", nothing else.
bool IsGroupFileName(std::string_view name);
// The group number of such a name: its four digits.
int GroupNumberOf(std::string_view name);

// True when the task's speed, direction, total-pass, mirror and interpolation indexes lie inside the
// settings' lists (mirror and interpolation have two options each), so that its row can be filled.
bool TaskIndexesFit(const TaskRecord& task, const PrintParam& settings);

// Deletes everything inside `folder`, recursively; the folder itself stays. Read-only entries are made
// writable first; links are removed, never followed. An empty path does nothing.
void DeleteFolderContents(const std::filesystem::path& folder);

// Deletes the preview pictures (".jpg" files directly in `folder`) that none of `tasks` names as its
// preview or as the white or original picture beside it. Sub-folders and other files stay.
void DeleteUnnamedPreviews(const std::filesystem::path& folder, const std::vector<const TaskRecord*>& tasks);

// Reads the group file of `group`: each sub-task is a group member, saved, has no group file of its own
// and takes the print resolution of the group. False when the file name is not a group file name, or the
// file cannot be read or is short or damaged; `subTasks` is then empty.
bool ReadGroupFile(const TaskRecord& group, std::vector<std::unique_ptr<TaskRecord>>& subTasks);
// Writes a new group file of `members` at `path`; a file that cannot be written whole is not left behind.
bool WriteGroupFile(const std::filesystem::path& path, const std::vector<TaskRecord>& members);

// What TaskList::LoadGroupMembers found.
enum class GroupMembers {
    Loaded,  // GroupSubTasks holds the members
    Held,    // a running group job holds them: nothing was reloaded
    Damaged, // the group file could not be read
    Missing, // the group has no group file
};

class TaskList {
public:
    // Takes the folders from the program folder and creates them when missing. `settings` must outlive
    // the list; `rows` may be null (no window).
    explicit TaskList(const PrintParam& settings, TaskRowServices* rows = nullptr);

    std::vector<std::unique_ptr<TaskRecord>> Tasks;
    int32_t SelectedRow = -1; // 1-based row of the selected task
    TaskRecord* CurrentTask = nullptr;
    TaskRecord* PrintingTask = nullptr;
    std::filesystem::path WorksFolder;
    std::filesystem::path GroupsFolder;
    int32_t SavedTaskCount = 0;
    std::vector<std::unique_ptr<TaskRecord>> GroupSubTasks;
    // The members a group job prints: copies taken when it starts, so that the list may reload its
    // members meanwhile.
    std::vector<std::unique_ptr<TaskRecord>> GroupPrintCopies;
    int32_t HighestGroupNumber = 0;

    std::unique_lock<std::mutex> LockRecords() { return std::unique_lock(recordsLock_); }

    // Adds the selected task to the saved set and writes every saved task to "Tasks.dat". The file is
    // replaced whole: a failed save leaves the old list.
    bool SaveTasks();
    // Marks every task saved, reads every row back and saves.
    bool SaveAllTasks();
    // Stores the resume point in the printing task and saves every task; false when no task prints.
    // Callable from the pass monitor's thread: it reads no row.
    bool SaveResumePoint(int32_t start, int32_t pass);
    // Reads "Tasks.dat" into an empty list. A missing or empty list removes the previews left in the
    // works folder. A file that cannot be read, or holds a task whose row cannot be filled, loads
    // nothing, shows the load error and returns false; nothing is deleted then. A task the file cannot
    // hold (TaskRecordFits) is left out alone, logged, with the load error shown once.
    bool LoadTasks();
    // Writes the group file of `task` (the current task when null) from GroupSubTasks; the file is
    // replaced whole. False for a task that is not a group with a group file name, or a failed write.
    bool SaveGroupFile(TaskRecord* task = nullptr);
    // Loads the members of group `task` from its group file into GroupSubTasks, emptied first, and
    // empties the print copies while no task prints. Unless a job runs, a damaged group file is deleted,
    // and a missing one's group number given back when it was the highest. Takes the records' lock.
    GroupMembers LoadGroupMembers(TaskRecord& task, bool jobRunning);
    // Takes the print copies of the current members; takes the records' lock.
    void PrepareGroupPrint();

    std::filesystem::path TasksFile() const { return WorksFolder / kTasksFileName; }

    // What a running job reaches through the task view (any thread; each takes the records' lock). A
    // record the list no longer holds is left alone.
    TaskRecord* GroupSubTask(int index);
    // Copies the record `task` names; false when the list holds it no longer.
    bool CopyTask(const TaskRecord* task, TaskRecord& copy);
    // Counts a printed copy of the record `task` names; false when the list holds it no longer.
    bool CountPrintedCopies(const TaskRecord* task);
    void EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart);
    // The record `task` names among the tasks and the current group's sub-tasks, or null; under the
    // records' lock.
    TaskRecord* HeldRecord(const TaskRecord* task) const;
    // Removes the group file of a group whose file has a group file name, and gives its number back when
    // it was the highest; under the records' lock.
    void DeleteGroupFile(TaskRecord& task);
    // Takes `task` out of the list with its files: its previews, and for a group the previews of the
    // members in GroupSubTasks (the caller loads them) and its group file; with `withFile` also the print
    // file of a task that is neither a group nor a stream. The printing and the current task are
    // cleared when they named it and the saved count goes down for a saved one; the rows and the saved
    // list are the caller's. False when the list does not hold the task.
    bool DeleteTask(const TaskRecord* task, bool withFile);

private:
    // The saved tasks in list order, counted into SavedTaskCount; under the records lock.
    std::string SnapshotSavedTasks();
    bool WriteList(const std::string& bytes);
    bool AdoptLoadedTask(TaskRecord& task);
    void FailLoad();

    const PrintParam& settings_;
    TaskRowServices* rows_;
    std::set<const TaskRecord*> reportedUnsaved_; // logged once as not saved; under the records lock
    std::mutex recordsLock_;
    std::mutex fileLock_; // keeps concurrent saves in the order they took their snapshots
};

} // namespace tasks
