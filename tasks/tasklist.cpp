/*
 * Keeps the print tasks and the members of the loaded group, in memory and on disk. LoadTasks
 * fills the list from the task file; the saves build their bytes under `recordsLock_` and write
 * them after releasing it, with `fileLock_` held throughout and taken first. A group is a task
 * whose file name passes IsGroupFileName; its members live in a file of their own, read by
 * LoadGroupMembers and written by SaveGroupFile. Several methods take a record pointer that may be
 * out of date and look it up by address before using it.
 */
#include "tasks/tasklist.h"

#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/programfolder.h"
#include "tasks/history.h"
#include "tasks/taskarchive.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tasks {

namespace {

namespace fs = std::filesystem;

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool InList(int32_t index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// A task that a task file cannot hold (TaskRecordFits), and what became of it there.
void LogUnfitTask(std::string_view file, const TaskRecord& task, std::string_view what) {
    params::WriteLog(params::kCommandLog, std::string(file) + ": " + task.FilePath + " " + std::string(what) +
                                              ": its pass count " + std::to_string(task.PassCount) +
                                              " is not one a print mode has");
}

bool IsJpegName(const fs::path& file) {
    auto ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg";
}

} // namespace

// The shortest name that passes has 5 + 4 + 1 + 1 + 5 = 16 characters, such as "Group0012_7.prtm".
// The fixed form leaves no room for a folder separator or "..", so joining such a name to a folder
// cannot lead out of it.
bool IsGroupFileName(std::string_view name) {
    constexpr std::string_view kStart = "Group", kEnd = ".prtm";
    if (name.size() < kStart.size() + 4 + 1 + 1 + kEnd.size() || name.substr(0, kStart.size()) != kStart ||
        !EndsWith(name, kEnd))
        return false;
    auto number = name.substr(kStart.size(), 4);
    auto separator = name[kStart.size() + 4];
    auto randoms = name.substr(kStart.size() + 5, name.size() - kStart.size() - 5 - kEnd.size());
    return AllDigits(number) && separator == '_' && AllDigits(randoms);
}

// "Group0012_7.prtm" gives 12. Reading stops at the first character that is not a digit, and the
// text before the number is not checked here.
int GroupNumberOf(std::string_view name) {
    if (name.size() < 9)
        return 0;
    int number = 0;
    for (char c : name.substr(5, 4)) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The saved numbers index lists of the present settings, which may differ from those the task was
// saved under. In AdoptLoadedTask one index out of range fails the whole load.
bool TaskIndexesFit(const TaskRecord& task, const PrintParam& settings) {
    const auto& lists = settings.PrintModeLists;
    constexpr std::size_t kOptionCount = 2; // no mirror / horizontal mirror; "NO" / "YES"
    return InList(task.SpeedIndex, lists.SpeedDisplayList.size()) &&
           InList(task.DirectionIndex, lists.DirectionList.size()) &&
           InList(task.TotalPassIndex, lists.ToTalPassList.size()) &&
           InList(task.MirrorIndex, kOptionCount) && InList(task.InterpolationIndex, kOptionCount);
}

void DeleteFolderContents(const fs::path& folder) {
    if (folder.empty())
        return;
    std::error_code ec;
    std::vector<fs::path> entries;
    // The entries are gathered first because it is unspecified whether an iterator still returns
    // entries removed while it runs.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const auto& entry : entries) {
        // Looks at a link itself, not at its target: a link to a folder is removed without
        // emptying the folder behind it. Links get no permission change either, since that would
        // reach the target.
        auto status = fs::symlink_status(entry, ec);
        if (ec)
            continue;
        if (fs::is_directory(status)) {
            fs::permissions(entry, fs::perms::owner_all, fs::perm_options::add, ec);
            DeleteFolderContents(entry);
        } else if (!fs::is_symlink(status)) {
            fs::permissions(entry, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        }
        fs::remove(entry, ec);
    }
}

// Deletes the .jpg files directly in `folder` that belong to no task's preview; an empty `tasks`
// deletes all of them. Paths are compared as normalized text without asking the disk, so `folder`
// and the preview paths must be spelled from the same root.
void DeleteUnnamedPreviews(const fs::path& folder, const std::vector<const TaskRecord*>& tasks) {
    std::set<fs::path> named;
    for (const TaskRecord* task : tasks) {
        if (task->PreviewPath.empty())
            continue;
        named.insert(fs::path(task->PreviewPath).lexically_normal());
        for (const char* suffix : {"_White.jpg", "_Original.jpg"})
            named.insert(fs::path(PreviewSibling(task->PreviewPath, suffix)).lexically_normal());
    }
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& file = it->path();
        if (it->is_regular_file(ec) && IsJpegName(file) && !named.count(file.lexically_normal()))
            doomed.push_back(file);
    }
    for (const auto& file : doomed)
        fs::remove(file, ec);
}

bool ReadGroupFile(const TaskRecord& group, std::vector<std::unique_ptr<TaskRecord>>& subTasks) {
    subTasks.clear();
    fs::path file(group.GroupFilePath);
    std::string bytes;
    std::vector<TaskRecord> records;
    // ReadTaskFile gets no list for unfit tasks here, so one member that does not fit makes the
    // whole group unreadable, and LoadGroupMembers reports it as damaged.
    if (!IsGroupFileName(file.filename().string()) || !ReadWholeFile(file, bytes) ||
        !ReadTaskFile(bytes, records))
        return false;
    for (auto& record : records) {
        auto task = std::make_unique<TaskRecord>(std::move(record));
        task->IsGroup = true;
        task->SavedInList = true;
        // With an empty path, SaveGroupFile and DeleteGroupFile turn a member away although its
        // group flag is set. The print resolution is not part of a task block, so it comes from
        // the group.
        task->GroupFilePath.clear();
        task->PrintXResolution = group.PrintXResolution;
        task->PrintYResolution = group.PrintYResolution;
        subTasks.push_back(std::move(task));
    }
    return true;
}

void LogMembersLeftOut(const fs::path& path, const std::vector<const TaskRecord*>& leftOut) {
    for (const TaskRecord* member : leftOut)
        LogUnfitTask(path.filename().string(), *member, "is not saved");
}

bool WriteGroupFile(const fs::path& path, const std::vector<TaskRecord>& members) {
    std::vector<const TaskRecord*> pointers;
    for (const auto& member : members)
        pointers.push_back(&member);
    std::vector<const TaskRecord*> leftOut;
    const std::string bytes = WriteTaskFile(pointers, &leftOut);
    LogMembersLeftOut(path, leftOut);
    if (platform::profile::WriteFileAtomically(path, bytes))
        return true;
    // After a failed write nothing is meant to stay under this name, not even an older file,
    // whereas SaveGroupFile keeps the old one. Members left out do not count as a failure.
    std::error_code ec;
    fs::remove(path, ec);
    return false;
}

TaskList::TaskList(const PrintParam& settings, TaskRowServices* rows) : settings_(settings), rows_(rows) {
    WorksFolder = platform::ProgramFolder() / "Works";
    GroupsFolder = WorksFolder / "Groups";
    std::error_code ec;
    fs::create_directories(GroupsFolder, ec);
}

// The caller must hold `recordsLock_`. Building the bytes also changes the list: a task that does
// not fit loses its saved mark, and the count is set anew. Of 5 marked tasks, one streamed and one
// unfit, 3 are written and counted.
std::string TaskList::SnapshotSavedTasks() {
    std::vector<const TaskRecord*> saved;
    // A streamed task has no file: its data ended with the stream, so it is not kept for a later start.
    for (const auto& task : Tasks) {
        if (!task->SavedInList || IsStreamTask(*task))
            continue;
        if (TaskRecordFits(*task)) {
            saved.push_back(task.get());
            continue;
        }
        // A task the next start would not load stays in the list unsaved rather than in the file.
        task->SavedInList = false;
        // SaveResumePoint marks every task again, so without this set an unfit task would be
        // logged at each of its saves.
        if (reportedUnsaved_.insert(task.get()).second)
            LogUnfitTask(kTasksFileName, *task, "is not saved");
    }
    // the count always matches the blocks that follow it
    SavedTaskCount = static_cast<int32_t>(saved.size());
    return WriteTaskFile(saved);
}

bool TaskList::WriteList(const std::string& bytes) {
    if (platform::profile::WriteFileAtomically(TasksFile(), bytes))
        return true;
    params::WriteLog(params::kCommandLog, "Tasks.dat could not be written; the saved list was kept");
    return false;
}

bool TaskList::SaveTasks() {
    // Held from the snapshot to the end of the write, so that an older list from another thread
    // cannot overwrite a newer one. `recordsLock_` is let go before the write, so slow disk work
    // does not block users of the records.
    std::lock_guard file(fileLock_);
    std::string bytes;
    {
        std::lock_guard records(recordsLock_);
        if (SelectedRow > 0 && CurrentTask) {
            if (!CurrentTask->SavedInList) {
                CurrentTask->SavedInList = true;
                ++SavedTaskCount;
            }
            if (rows_ && !rows_->ReadRowIntoTask(-1))
                return false;
        }
        bytes = SnapshotSavedTasks();
    }
    return WriteList(bytes);
}

bool TaskList::SaveAllTasks() {
    {
        // This block must end before SaveTasks, which takes `fileLock_` first: holding
        // `recordsLock_` across the call would reverse the lock order and could deadlock with
        // another save.
        std::lock_guard records(recordsLock_);
        for (std::size_t i = 0; i < Tasks.size(); ++i) {
            Tasks[i]->SavedInList = true;
            if (rows_)
                rows_->ReadRowIntoTask(static_cast<int>(i));
        }
        SavedTaskCount = static_cast<int32_t>(Tasks.size());
    }
    return SaveTasks();
}

bool TaskList::SaveResumePoint(int32_t start, int32_t pass) {
    std::lock_guard file(fileLock_);
    std::string bytes;
    {
        std::lock_guard records(recordsLock_);
        if (!PrintingTask)
            return false;
        PrintingTask->ResumeStart = start;
        PrintingTask->ResumePass = pass;
        // The file written here holds the whole list apart from streamed and unfit tasks,
        // including tasks that were not marked as saved before. Unlike SaveTasks, this does not
        // read the table rows.
        for (auto& task : Tasks)
            task->SavedInList = true;
        bytes = SnapshotSavedTasks();
    }
    return WriteList(bytes);
}

// Restores what the block does not hold: the group flag and path follow from FilePath, which for a
// group is a bare name. "Group0012_7.prtm" also raises HighestGroupNumber to at least 12. A false
// result makes LoadTasks give up the whole list.
bool TaskList::AdoptLoadedTask(TaskRecord& task) {
    task.SavedInList = true;
    task.IsGroup = false;
    task.GroupFilePath.clear();
    if (EndsWith(task.FilePath, "prtm")) {
        // the name is opened, rewritten and deleted later: only names that merging makes are taken
        if (!IsGroupFileName(task.FilePath))
            return false;
        task.GroupFilePath = (GroupsFolder / task.FilePath).string();
        task.IsGroup = true;
        HighestGroupNumber = std::max(HighestGroupNumber, GroupNumberOf(task.FilePath));
    }
    return TaskIndexesFit(task, settings_);
}

void TaskList::FailLoad() {
    Tasks.clear();
    if (rows_)
        rows_->RemoveTaskRows();
    CurrentTask = nullptr;
    SelectedRow = -1;
    SavedTaskCount = 0;
    HighestGroupNumber = 0;
}

bool TaskList::LoadTasks() {
    std::unique_lock guard(recordsLock_);
    HighestGroupNumber = 0;
    std::error_code ec;
    // Only a clear "not there" counts as missing, which is a normal empty start. If the check
    // itself fails, the file is read anyway, and a failed read ends in FailLoad.
    bool missing = !fs::exists(TasksFile(), ec) && !ec;
    std::vector<TaskRecord> records, leftOut;
    std::string bytes;
    bool ok = missing || (ReadWholeFile(TasksFile(), bytes) && ReadTaskFile(bytes, records, &leftOut));
    if (std::erase_if(records, [](const TaskRecord& task) { return IsStreamTask(task); }) > 0)
        params::WriteLog(params::kCommandLog,
                         "Tasks.dat: a streamed task kept by an earlier run was left out");
    // Streamed tasks are gone by now, so their indexes cannot fail the load. All records are
    // adopted before the first one enters Tasks, so a bad one is found before a row is added.
    for (auto& record : records)
        ok = ok && AdoptLoadedTask(record);
    if (!ok) {
        FailLoad();
        guard.unlock(); // the box waits for the operator
        params::WriteLog(params::kCommandLog, "Tasks.dat could not be loaded; it was left as it is");
        platform::ShowMessageBox("", kLoadTasksErrorText);
        return false;
    }
    // A damaged task costs itself only: the others load, and the next save leaves it out.
    for (const auto& task : leftOut)
        LogUnfitTask(kTasksFileName, task, "was left out");
    for (auto& record : records) {
        Tasks.push_back(std::make_unique<TaskRecord>(std::move(record)));
        if (rows_)
            rows_->AddTaskRow(*Tasks.back());
    }
    SavedTaskCount = static_cast<int32_t>(Tasks.size());
    // When tasks were left out the previews stay, because Tasks.dat still holds those tasks until
    // the next save.
    if (Tasks.empty() && leftOut.empty())
        DeleteUnnamedPreviews(WorksFolder, {});
    if (missing)
        return true;
    if (rows_) {
        rows_->NumberRows();
        rows_->RefreshAllTasks();
    }
    if (!leftOut.empty()) {
        guard.unlock();
        platform::ShowMessageBox("", kLoadTasksErrorText);
    }
    return true;
}

// The bytes come from GroupSubTasks whatever `task` is, so the loaded members must be those of
// this group. The path is copied under the lock because the record may be deleted once it is
// released.
bool TaskList::SaveGroupFile(TaskRecord* task) {
    std::lock_guard file(fileLock_);
    fs::path path;
    std::string bytes;
    {
        std::lock_guard records(recordsLock_);
        if (!task)
            task = CurrentTask;
        if (!task || !task->IsGroup || task->GroupFilePath.empty())
            return false;
        path = task->GroupFilePath;
        if (!IsGroupFileName(path.filename().string()))
            return false;
        std::vector<const TaskRecord*> members, leftOut;
        for (const auto& member : GroupSubTasks)
            members.push_back(member.get());
        bytes = WriteTaskFile(members, &leftOut);
        LogMembersLeftOut(path, leftOut);
    }
    if (platform::profile::WriteFileAtomically(path, bytes))
        return true;
    params::WriteLog(params::kCommandLog, "A group file could not be written; the old one was kept");
    return false;
}

TaskRecord* TaskList::GroupSubTask(int index) {
    auto lock = LockRecords();
    if (index < 0 || static_cast<std::size_t>(index) >= GroupSubTasks.size())
        return nullptr;
    return GroupSubTasks[index].get();
}

// Compares addresses without reading through `task`, so a pointer to a deleted record is not
// followed. The caller must hold the records lock, and records in GroupPrintCopies are not found.
TaskRecord* TaskList::HeldRecord(const TaskRecord* task) const {
    if (!task)
        return nullptr;
    for (const auto* records : {&Tasks, &GroupSubTasks})
        for (const auto& record : *records)
            if (record.get() == task)
                return record.get();
    return nullptr;
}

bool TaskList::CopyTask(const TaskRecord* task, TaskRecord& copy) {
    auto lock = LockRecords();
    const TaskRecord* held = HeldRecord(task);
    if (held)
        copy = *held;
    return held != nullptr;
}

bool TaskList::CountPrintedCopies(const TaskRecord* task) {
    auto lock = LockRecords();
    TaskRecord* held = HeldRecord(task);
    // The prefix is needed: the plain name would find this method instead of the function that
    // takes a record.
    if (held)
        tasks::CountPrintedCopies(*held);
    return held != nullptr;
}

void TaskList::EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart) {
    auto lock = LockRecords();
    if (TaskRecord* held = HeldRecord(task)) {
        held->ResumeRequested = false;
        if (resumeStart)
            held->ResumeStart = *resumeStart;
    }
}

// The record is moved out of Tasks under the lock and destroyed only on return, so the previews
// and the task's own file are deleted without blocking other threads. CurrentTask is cleared
// whichever task goes. Tasks.dat keeps the task until the next save.
bool TaskList::DeleteTask(const TaskRecord* task, bool withFile) {
    std::unique_ptr<TaskRecord> gone;
    std::vector<std::unique_ptr<TaskRecord>> members;
    {
        auto lock = LockRecords();
        const auto it =
            std::find_if(Tasks.begin(), Tasks.end(), [task](const auto& t) { return t.get() == task; });
        if (it == Tasks.end())
            return false;
        gone = std::move(*it);
        Tasks.erase(it);
        if (PrintingTask == task)
            PrintingTask = nullptr;
        CurrentTask = nullptr;
        if (gone->SavedInList)
            --SavedTaskCount;
        if (gone->IsGroup) {
            members = std::move(GroupSubTasks);
            GroupSubTasks.clear();
            DeleteGroupFile(*gone);
        }
    }
    for (const auto& member : members)
        member->DeletePreviews();
    gone->DeletePreviews();
    // A group's FilePath is a bare name that would be resolved against the working folder; its
    // real file was handled by DeleteGroupFile above.
    if (withFile && !IsStreamTask(*gone) && !gone->IsGroup) {
        std::error_code ec;
        fs::remove(gone->FilePath, ec);
    }
    return true;
}

GroupMembers TaskList::LoadGroupMembers(TaskRecord& task, bool jobRunning) {
    auto lock = LockRecords();
    // While a group prints, its loaded members stay as they are, and the caller learns that from
    // Held.
    if (jobRunning && PrintingTask && PrintingTask->IsGroup)
        return GroupMembers::Held;
    GroupSubTasks.clear();
    if (!PrintingTask)
        GroupPrintCopies.clear();
    std::error_code ec;
    const bool exists = !task.GroupFilePath.empty() && fs::exists(task.GroupFilePath, ec);
    std::vector<std::unique_ptr<TaskRecord>> members;
    if (exists && ReadGroupFile(task, members)) {
        GroupSubTasks = std::move(members);
        return GroupMembers::Loaded;
    }
    // A running job may still need the file or the number.
    if (!jobRunning) {
        // Only the highest number can be given back: with 12 as the highest, losing group 12 gives
        // 11, and losing group 7 changes nothing.
        if (exists)
            DeleteGroupFile(task);
        else if (GroupNumberOf(task.FilePath) == HighestGroupNumber)
            --HighestGroupNumber;
    }
    return exists ? GroupMembers::Damaged : GroupMembers::Missing;
}

// Call it after the members are loaded: the copies of an earlier job are dropped first, and
// without members the list stays empty.
void TaskList::PrepareGroupPrint() {
    auto lock = LockRecords();
    GroupPrintCopies.clear();
    for (const auto& member : GroupSubTasks)
        GroupPrintCopies.push_back(std::make_unique<TaskRecord>(CopyTaskRecord(*member)));
}

// Cuts at either kind of slash and checks the bare name, so a path whose name does not have the
// group form is not deleted. The number steps down by one, not to the highest group left: after
// group 11 and then 12 are deleted it is 11.
void TaskList::DeleteGroupFile(TaskRecord& task) {
    const std::string& path = task.GroupFilePath;
    const std::size_t cut = path.find_last_of("\\/");
    if (!task.IsGroup || !IsGroupFileName(cut == std::string::npos ? path : path.substr(cut + 1)))
        return;
    std::error_code ec;
    std::filesystem::remove(task.GroupFilePath, ec);
    if (GroupNumberOf(task.FilePath) == HighestGroupNumber)
        --HighestGroupNumber;
}

} // namespace tasks
