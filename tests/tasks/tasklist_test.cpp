// The saved task list and the group files: what is saved, what a load accepts, and what is never lost.

#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tasks/taskarchive.h"
#include "tasks/tasklist.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace tasks;
namespace fs = std::filesystem;

namespace {

// The list window's rows, recorded.
class RowRecorder : public TaskRowServices {
public:
    // Reports success without touching the task and notes the index, so tests can tell whether a
    // save read the window's row at all.
    bool ReadRowIntoTask(int index) override {
        reads.push_back(index);
        return true;
    }
    // Keeps the path as text, not the record, so the list stays usable after the records are gone.
    void AddTaskRow(TaskRecord& task) override { added.push_back(task.FilePath); }
    void RemoveTaskRows() override { ++removals; }
    void NumberRows() override { ++numberings; }
    void RefreshAllTasks() override { ++refreshes; }

    std::vector<int> reads;
    std::vector<std::string> added;
    int removals = 0, numberings = 0, refreshes = 0;
};

class TaskListTest : public testsupport::ProgramFolderTest {
protected:
    // Two entries in each list make 0 and 1 the valid indexes and 2 the first one out of range.
    // The damaged lists below depend on these lengths.
    TaskListTest() {
        auto& lists = settings.PrintModeLists;
        lists.SpeedDisplayList = {"Low", "High"};
        lists.DirectionList = {"Bidi", "Uni"};
        lists.ToTalPassList = {"4", "8"};
    }

    static std::unique_ptr<TaskRecord> Task(std::string file, bool saved = false) {
        auto task = std::make_unique<TaskRecord>();
        task->FilePath = std::move(file);
        task->SavedInList = saved;
        return task;
    }

    std::string TasksFile() const { return folder.Read("Works/Tasks.dat"); }
    // Goes through the real writer, which drops tasks with an impossible pass count. A test that
    // needs one on disk has to patch the bytes afterwards.
    void WriteTasksFile(const std::vector<TaskRecord>& records) const {
        std::vector<const TaskRecord*> pointers;
        for (const auto& r : records)
            pointers.push_back(&r);
        folder.Write("Works/Tasks.dat", WriteTaskFile(pointers));
    }
    // Reads without a list for left-out tasks, so it also fails the test if a save let an
    // impossible pass count into the file.
    std::vector<TaskRecord> SavedTasks() const {
        std::vector<TaskRecord> read;
        EXPECT_TRUE(ReadTaskFile(TasksFile(), read));
        return read;
    }

    PrintParam settings;
    RowRecorder rows;
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(TaskListTest, CreatesTheWorksAndGroupsFolders) {
    TaskList list(settings, &rows);
    EXPECT_TRUE(fs::is_directory(folder / "Works/Groups"));
    EXPECT_EQ(list.TasksFile(), folder / "Works/Tasks.dat");
}

TEST_F(TaskListTest, SaveWritesTheSavedTasksAndTheSelectedOne) {
    TaskList list(settings, &rows);
    list.Tasks.push_back(Task("/j/1.prn"));
    list.Tasks.push_back(Task("/j/2.prn", true));
    list.Tasks.push_back(Task("/j/3.prn"));
    // The tasks are pushed in directly, past the list's own bookkeeping, so the count is set by
    // hand to match the one saved task.
    list.SavedTaskCount = 1;

    ASSERT_TRUE(list.SaveTasks());
    EXPECT_EQ(TasksFile().size(), 4 + kTaskBlockSize);
    EXPECT_EQ(SavedTasks()[0].FilePath, "/j/2.prn");
    // With no row selected there is nothing in the window to take over, so a save must not read a
    // row.
    EXPECT_TRUE(rows.reads.empty());

    // The selected row and the current task are set together: the save then reads the row into the
    // task, here with index -1, marks the task as saved and writes it.
    list.SelectedRow = 1;
    list.CurrentTask = list.Tasks[0].get();
    ASSERT_TRUE(list.SaveTasks());
    EXPECT_EQ(TasksFile().size(), 4 + 2 * kTaskBlockSize);
    EXPECT_EQ(rows.reads, std::vector<int>{-1});
    EXPECT_TRUE(list.Tasks[0]->SavedInList);
    EXPECT_EQ(list.SavedTaskCount, 2);
    auto saved = SavedTasks();
    EXPECT_EQ(saved[0].FilePath, "/j/1.prn"); // list order
    EXPECT_EQ(saved[1].FilePath, "/j/2.prn");

    ASSERT_TRUE(list.SaveAllTasks());
    EXPECT_EQ(SavedTasks().size(), 3u);
    EXPECT_EQ(list.SavedTaskCount, 3);

    // a streamed task's data ended with its stream: it is never kept, not even while it prints
    list.Tasks.push_back(Task(kStreamTaskPath));
    list.PrintingTask = list.Tasks.back().get();
    // Reports success although the printing task is left out, so a streamed job does not look like
    // a failing save.
    ASSERT_TRUE(list.SaveResumePoint(100, 1));
    EXPECT_EQ(SavedTasks().size(), 3u);
    ASSERT_TRUE(list.SaveAllTasks());
    EXPECT_EQ(SavedTasks().size(), 3u);
    EXPECT_EQ(list.SavedTaskCount, 3);
}

TEST_F(TaskListTest, AFailedSaveKeepsTheOldList) {
    TaskList list(settings, &rows);
    list.Tasks.push_back(Task("/j/1.prn", true));
    ASSERT_TRUE(list.SaveTasks());
    auto before = TasksFile();

    list.Tasks.push_back(Task("/j/2.prn", true));
    // Without a printing task SaveResumePoint returns false anyway, and its check below would
    // prove nothing about the failed write.
    list.PrintingTask = list.Tasks[0].get();
    // The switch is not tied to this list, so it must be turned off again or later writes would
    // fail as well.
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(list.SaveTasks());
    EXPECT_FALSE(list.SaveAllTasks());
    EXPECT_FALSE(list.SaveResumePoint(10, 2));
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(TasksFile(), before);
    for (const auto& entry : fs::directory_iterator(folder / "Works")) // no temporary file left behind
        EXPECT_TRUE(entry.path().filename() == "Groups" || entry.path().filename() == "Tasks.dat");
}

TEST_F(TaskListTest, ResumePointIsSavedFromTheMonitorThreadWithoutReadingRows) {
    TaskList list(settings, &rows);
    EXPECT_FALSE(list.SaveResumePoint(1, 1)); // nothing prints

    list.Tasks.push_back(Task("/j/1.prn"));
    list.Tasks.push_back(Task("/j/2.prn"));
    list.PrintingTask = list.Tasks[1].get();
    // Atomic because the monitor thread sets it while this thread is running too.
    std::atomic<bool> ok = true;
    std::thread monitor([&] {
        // The save stands before "&& ok", so all 50 calls are made even after one has failed.
        for (int pass = 1; pass <= 50; ++pass)
            ok = list.SaveResumePoint(pass * 100, pass) && ok;
    });
    // the window edits the other task meanwhile, under the lock
    for (int i = 0; i < 50; ++i) {
        // The lock is released at the end of each round, which lets the monitor thread in between
        // two edits.
        auto lock = list.LockRecords();
        list.Tasks[0]->VerticalCopies = i;
    }
    // The file, the count and the recorded rows are looked at only after the thread has ended, so
    // these reads need no lock.
    monitor.join();

    EXPECT_TRUE(ok);
    EXPECT_TRUE(rows.reads.empty());
    auto saved = SavedTasks();
    // Neither task was marked as saved. A resume point therefore writes the whole list, not just
    // the printing task.
    ASSERT_EQ(saved.size(), 2u);
    // The last of the 50 calls wins: 50 * 100 = 5000 with pass 50.
    EXPECT_EQ(saved[1].ResumeStart, 5000);
    EXPECT_EQ(saved[1].ResumePass, 50);
    EXPECT_EQ(list.SavedTaskCount, 2);
}

TEST_F(TaskListTest, LoadTakesTasksAndGroups) {
    TaskRecord plain, group;
    plain.FilePath = "/j/1.prn";
    plain.SpeedIndex = 1;
    group.FilePath = "Group0012_4711.prtm";
    TaskRecord older = group;
    older.FilePath = "Group0003_11.prtm";
    TaskRecord streamed; // kept by an earlier run: its stream is gone
    streamed.FilePath = kStreamTaskPath;
    WriteTasksFile({plain, streamed, group, older});

    TaskList list(settings, &rows);
    ASSERT_TRUE(list.LoadTasks());
    ASSERT_EQ(list.Tasks.size(), 3u);
    EXPECT_EQ(list.SavedTaskCount, 3);
    // The highest number, not the last one read: the file holds 12 first and 3 after it. The
    // digits after the underscore play no part.
    EXPECT_EQ(list.HighestGroupNumber, 12);
    EXPECT_TRUE(list.Tasks[0]->SavedInList);
    EXPECT_FALSE(list.Tasks[0]->IsGroup);
    // The block has no group flag, so it is derived from the file name on loading. The full path
    // is built from the groups folder and that name.
    EXPECT_TRUE(list.Tasks[1]->IsGroup);
    EXPECT_EQ(list.Tasks[1]->GroupFilePath, (folder / "Works/Groups/Group0012_4711.prtm").string());
    EXPECT_EQ(rows.added, (std::vector<std::string>{"/j/1.prn", "Group0012_4711.prtm", "Group0003_11.prtm"}));
    EXPECT_EQ(rows.numberings, 1);
    EXPECT_EQ(rows.refreshes, 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TaskListTest, DamagedListsLoadNothingAndDeleteNothing) {
    auto good = [] {
        TaskRecord t;
        t.FilePath = "/j/1.prn";
        t.PreviewPath = "/w/1.jpg";
        return t;
    };
    auto with = [&](auto change) {
        auto t = good();
        change(t);
        return t;
    };
    // The first three names lead out of the groups folder or have too few digits. The index cases
    // go past the two-entry lists or the fixed choices. One case puts a good task first, to show
    // that a single bad index refuses the whole list, unlike a bad pass count.
    std::vector<TaskRecord> damaged[] = {
        {with([](TaskRecord& t) { t.FilePath = "../../Group0001_1.prtm"; })},
        {with([](TaskRecord& t) { t.FilePath = "Group0001_1/../../x.prtm"; })},
        {with([](TaskRecord& t) { t.FilePath = "Group01_1.prtm"; })},
        {with([](TaskRecord& t) { t.SpeedIndex = 2; })},
        {with([](TaskRecord& t) { t.DirectionIndex = -1; })},
        {with([](TaskRecord& t) { t.TotalPassIndex = 2; })},
        {good(), with([](TaskRecord& t) { t.MirrorIndex = 2; })},
        {with([](TaskRecord& t) { t.InterpolationIndex = 5; })},
    };
    std::vector<std::string> files;
    for (const auto& records : damaged) {
        std::vector<const TaskRecord*> pointers;
        for (const auto& r : records)
            pointers.push_back(&r);
        files.push_back(WriteTaskFile(pointers));
    }
    // The count says one task, but 100 bytes are less than a block.
    files.push_back(files[0].substr(0, 100));      // short
    files.push_back(std::string("\x05\0\0\0", 4)); // a count with nothing behind it

    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        folder.Write("Works/Tasks.dat", files[i]);
        // This picture and the group file below belong to no loaded task. A load of an empty list
        // would delete the picture, so its survival shows that a failed load is not treated as an
        // empty one.
        folder.Write("Works/old_1.jpg", "p");
        folder.Write("Works/Groups/Group0002_5.prtm", "g");
        boxes.Clear();
        // Clears the counters in place. The object stays the same, so the list made below records
        // into it.
        rows = RowRecorder();

        TaskList list(settings, &rows);
        // A leftover value, to show that a failed load sets the count to zero and does not just
        // leave it alone.
        list.SavedTaskCount = 4;
        EXPECT_FALSE(list.LoadTasks());
        EXPECT_TRUE(list.Tasks.empty());
        EXPECT_EQ(list.SavedTaskCount, 0);
        EXPECT_EQ(list.CurrentTask, nullptr);
        EXPECT_EQ(rows.removals, 1);
        EXPECT_TRUE(rows.added.empty());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "装载打印任务错误");
        // The bytes must be unchanged, because the damaged file is the last trace of the
        // operator's tasks.
        EXPECT_EQ(TasksFile(), files[i]);
        EXPECT_TRUE(folder.Exists("Works/old_1.jpg"));
        EXPECT_TRUE(folder.Exists("Works/Groups/Group0002_5.prtm"));
    }
}

// A task whose pass count no print mode has costs itself only: at start the others load, the load
// error is shown and the task is logged; the list never saves such a task, so what it writes loads.
TEST_F(TaskListTest, ATaskWithAnImpossiblePassCountCostsOnlyItself) {
    TaskRecord a, b, c;
    a.FilePath = "/j/a.prn";
    b.FilePath = "/j/b.prn";
    c.FilePath = "/j/c.prn";
    WriteTasksFile({a, b, c});
    auto bytes = TasksFile();
    // Overwrites the low byte of the eighth number in the second block: 4 for the count, one
    // block, then 28. It is done on the bytes because WriteTaskFile would have left the task out.
    bytes[4 + kTaskBlockSize + 28] = 65; // b's pass count
    folder.Write("Works/Tasks.dat", bytes);
    {
        TaskList list(settings, &rows);
        ASSERT_TRUE(list.LoadTasks());
        EXPECT_EQ(rows.added, (std::vector<std::string>{"/j/a.prn", "/j/c.prn"}));
        EXPECT_EQ(list.SavedTaskCount, 2);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "装载打印任务错误");
        EXPECT_EQ(TasksFile(), bytes); // until the next save
        // The log has to be flushed before the file is read, or the expected line may not be in it
        // yet.
        ASSERT_TRUE(params::FlushLog());
        EXPECT_NE(folder.LogText().find("/j/b.prn was left out: its pass count 65"), std::string::npos);
    }

    TaskList list(settings, &rows);
    for (auto* file : {"/j/a.prn", "/j/b.prn", "/j/c.prn"})
        list.Tasks.push_back(Task(file, true));
    list.Tasks[1]->PassCount = 100;
    list.PrintingTask = list.Tasks[0].get();
    ASSERT_TRUE(list.SaveAllTasks());
    // A second save with the same bad task, needed for the check at the end that the log line
    // appears once and not once per save.
    ASSERT_TRUE(list.SaveResumePoint(10, 1));
    auto saved = SavedTasks();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].FilePath, "/j/c.prn");
    EXPECT_EQ(list.SavedTaskCount, 2);
    // The task was marked as saved when it was added. The mark is taken away because it is not in
    // the file, and the count of 2 agrees.
    EXPECT_FALSE(list.Tasks[1]->SavedInList);
    ASSERT_TRUE(params::FlushLog());
    const std::string log = folder.LogText();
    const std::string line = "/j/b.prn is not saved: its pass count 100";
    ASSERT_NE(log.find(line), std::string::npos);
    // The search starts one character behind the first hit, so finding nothing means there is
    // exactly one such line.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged once";
}

TEST_F(TaskListTest, AMissingOrEmptyListRemovesOnlyPreviews) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        // Each round starts without a works folder, so the first one really has no task file. The
        // second writes a file whose count is zero.
        fs::remove_all(folder / "Works");
        if (!missing)
            WriteTasksFile({});
        folder.Write("Works/a_12.jpg", "p");
        folder.Write("Works/a_12_White.JPG", "p");
        folder.Write("Works/notes.txt", "n");
        folder.Write("Works/Groups/Group0002_5.prtm", "g");
        folder.Write("Works/Groups/g.jpg", "g");

        TaskList list(settings, &rows);
        ASSERT_TRUE(list.LoadTasks());
        EXPECT_TRUE(list.Tasks.empty());
        // With no tasks, no picture has an owner. The extension matches in either case, and
        // subfolders are not searched, so Groups/g.jpg stays.
        EXPECT_FALSE(folder.Exists("Works/a_12.jpg"));
        EXPECT_FALSE(folder.Exists("Works/a_12_White.JPG"));
        EXPECT_TRUE(folder.Exists("Works/notes.txt"));
        EXPECT_TRUE(folder.Exists("Works/Groups/Group0002_5.prtm"));
        EXPECT_TRUE(folder.Exists("Works/Groups/g.jpg"));
        // Loading does not create a missing file, and it leaves an empty one in place.
        EXPECT_EQ(folder.Exists("Works/Tasks.dat"), !missing);
    }
}

TEST_F(TaskListTest, UnnamedPreviewsAreTheOnesNoTaskNames) {
    for (auto name : {"Works/a.jpg", "Works/a_White.jpg", "Works/a_Original.jpg", "Works/b.jpg"})
        folder.Write(name, "p");
    TaskRecord task;
    task.PreviewPath = (folder / "Works/a.jpg").string();
    // The task names one path, yet its _White and _Original siblings count as named too. Comparing
    // plain paths would delete them.
    DeleteUnnamedPreviews(folder / "Works", {&task});
    EXPECT_TRUE(folder.Exists("Works/a.jpg"));
    EXPECT_TRUE(folder.Exists("Works/a_White.jpg"));
    EXPECT_TRUE(folder.Exists("Works/a_Original.jpg"));
    EXPECT_FALSE(folder.Exists("Works/b.jpg"));
}

TEST_F(TaskListTest, GroupFilesRoundTripWithTheirMembers) {
    TaskList list(settings, &rows);
    list.Tasks.push_back(Task("Group0007_12.prtm", true));
    auto& group = *list.Tasks[0];
    group.IsGroup = true;
    group.GroupFilePath = (list.GroupsFolder / "Group0007_12.prtm").string();
    group.PrintXResolution = 720;
    group.PrintYResolution = 600;
    list.CurrentTask = &group;
    list.GroupSubTasks.push_back(Task("/j/a.prn"));
    list.GroupSubTasks.push_back(Task("/j/b.prn"));
    // A value that must not survive: the block has no place for it, and the members read back have
    // an empty path.
    list.GroupSubTasks[1]->GroupFilePath = "x";

    // Called without an argument, it saves the members of the current task, so CurrentTask and
    // GroupSubTasks have to belong together.
    ASSERT_TRUE(list.SaveGroupFile());
    EXPECT_EQ(folder.Read("Works/Groups/Group0007_12.prtm").size(), 4 + 2 * kTaskBlockSize);
    std::vector<std::unique_ptr<TaskRecord>> members;
    ASSERT_TRUE(ReadGroupFile(group, members));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1]->FilePath, "/j/b.prn");
    // These fields are not in a member's block. The flags are set on reading, and the resolutions
    // 720 and 600 are taken from the group record passed in.
    for (const auto& m : members) {
        EXPECT_TRUE(m->IsGroup);
        EXPECT_TRUE(m->SavedInList);
        EXPECT_EQ(m->GroupFilePath, "");
        EXPECT_EQ(m->PrintXResolution, 720);
        EXPECT_EQ(m->PrintYResolution, 600);
    }

    // a failed write keeps the old file; names merging never makes are neither written nor read
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(list.SaveGroupFile(&group));
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("Works/Groups/Group0007_12.prtm").size(), 4 + 2 * kTaskBlockSize);
    // a merge's new group file holds the members as given; one that cannot be written is not left behind
    group.GroupFilePath = (list.GroupsFolder / "Group0008_34.prtm").string();
    ASSERT_TRUE(WriteGroupFile(group.GroupFilePath, {*members[1]}));
    ASSERT_TRUE(ReadGroupFile(group, members));
    // Two members were in the vector before, so a size of 1 shows that reading replaces them and
    // does not append.
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->FilePath, "/j/b.prn");
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(WriteGroupFile(list.GroupsFolder / "Group0009_56.prtm", {*members[0]}));
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_FALSE(fs::exists(list.GroupsFolder / "Group0009_56.prtm"));
    group.GroupFilePath = (list.GroupsFolder / "evil.prtm").string();
    EXPECT_FALSE(list.SaveGroupFile());
    EXPECT_FALSE(ReadGroupFile(group, members));
    // A refused read also empties the vector, so the caller cannot go on with members of an
    // earlier group.
    EXPECT_TRUE(members.empty());
    EXPECT_FALSE(list.SaveGroupFile(list.GroupSubTasks[0].get())); // not a group
}

// Loading a group's members: a good file fills them and takes no print copies from a job that holds
// them; a damaged file goes and a missing one gives its number back, but only while no job runs, which
// may still need them.
TEST_F(TaskListTest, LoadingAGroupsMembersKeepsWhatARunningJobNeeds) {
    struct Case {
        const char* what;
        const std::string* file; // the group file's bytes, null: no file
        bool jobRunning;
        // Whether the printing task is itself a group. That decides between Loaded and Held: a
        // printing group keeps the old members in place.
        bool groupPrinting;
        GroupMembers found;
        std::size_t members;
        bool fileStays;
        // Starts at 7, the number in the file name. It drops to 6 if the file is damaged or
        // missing and no job runs.
        int highestAfter;
    };
    TaskList writer(settings, &rows);
    std::vector<TaskRecord> two(2);
    two[0].FilePath = "/j/a.prn";
    two[1].FilePath = "/j/b.prn";
    // Writing takes any path, so the good bytes are made under a free name and copied to the real
    // group name for each case.
    ASSERT_TRUE(WriteGroupFile(writer.GroupsFolder / "good.prtm", two));
    const std::string good = folder.Read("Works/Groups/good.prtm"), damaged = "xyz";
    const Case cases[] = {
        {"good file", &good, false, false, GroupMembers::Loaded, 2, true, 7},
        {"good file, a group job prints", &good, true, true, GroupMembers::Held, 1, true, 7},
        {"damaged file", &damaged, false, false, GroupMembers::Damaged, 0, false, 6},
        {"damaged file, a job runs", &damaged, true, false, GroupMembers::Damaged, 0, true, 7},
        {"no file", nullptr, false, false, GroupMembers::Missing, 0, false, 6},
        {"no file, a job runs", nullptr, true, false, GroupMembers::Missing, 0, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskList list(settings, &rows);
        list.HighestGroupNumber = 7;
        auto group = Task("Group0007_12.prtm");
        group->IsGroup = true;
        group->GroupFilePath = (list.GroupsFolder / "Group0007_12.prtm").string();
        // The error code keeps remove from throwing. In some rounds an earlier case has already
        // taken the file away.
        std::error_code ec;
        fs::remove(group->GroupFilePath, ec);
        if (c.file)
            folder.Write("Works/Groups/Group0007_12.prtm", *c.file);
        // The same old path goes into both lists, so the sizes afterwards show which of the two
        // was replaced, emptied or kept.
        list.GroupSubTasks.push_back(Task("/j/old.prn"));
        list.GroupPrintCopies.push_back(Task("/j/old.prn"));
        TaskRecord printing;
        printing.IsGroup = c.groupPrinting;
        if (c.jobRunning)
            list.PrintingTask = &printing;
        EXPECT_EQ(list.LoadGroupMembers(*group, c.jobRunning), c.found);
        EXPECT_EQ(list.GroupSubTasks.size(), c.members);
        // A printing task's copies stay; only a job that holds the members keeps the old ones too.
        EXPECT_EQ(list.GroupPrintCopies.size(), c.jobRunning ? 1u : 0u);
        EXPECT_EQ(fs::exists(group->GroupFilePath), c.fileStays);
        EXPECT_EQ(list.HighestGroupNumber, c.highestAfter);
        // The printing record is local to this round and ends before the list does, so the list
        // must not be left pointing at it.
        list.PrintingTask = nullptr;
    }
    // the print copies are the members as they were when taken
    TaskList list(settings, &rows);
    list.GroupSubTasks.push_back(Task("/j/a.prn"));
    list.PrepareGroupPrint();
    // Dropping the members right after the copies were taken shows that the copies are records of
    // their own.
    list.GroupSubTasks.clear();
    ASSERT_EQ(list.GroupPrintCopies.size(), 1u);
    EXPECT_EQ(list.GroupPrintCopies[0]->FilePath, "/j/a.prn");
}

TEST(GroupFileName, OnlyTheNamesMergingMakes) {
    // An accepted name is "Group", exactly four digits, an underscore, at least one digit and
    // ".prtm", with nothing before or after. The case of the letters counts, and a slash anywhere
    // refuses the name.
    struct Case {
        const char* name;
        bool ok;
        int number;
    } cases[] = {
        {"Group0012_4711.prtm", true, 12}, {"Group0000_00.prtm", true, 0},
        {"Group9999_1.prtm", true, 9999},  {"Group12_4711.prtm", false, 0},
        {"Group0012_.prtm", false, 12},    {"Group0012-47.prtm", false, 12},
        {"Group0012_47.prtm/", false, 12}, {"Group0012_4/7.prtm", false, 12},
        {"/Group0012_47.prtm", false, 0},  {"group0012_47.prtm", false, 12},
        {"Group0012_47.prt", false, 12},   {"", false, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsGroupFileName(c.name), c.ok);
        // The number is checked for accepted names only. The numbers given beside refused names
        // are not tested.
        if (c.ok) {
            EXPECT_EQ(GroupNumberOf(c.name), c.number);
        }
    }
}

class FolderContents : public testsupport::ProgramFolderTest {};

TEST_F(FolderContents, EmptiesTheFolderRecursivelyWithoutFollowingLinks) {
    folder.Write("outside/keep.txt", "k");
    folder.Write("Works/a.jpg", "a");
    folder.Write("Works/Groups/deep/b.prtm", "b");
    fs::permissions(folder / "Works/a.jpg", fs::perms::owner_read);
    // Without write permission on the folder its entries cannot be removed on POSIX systems, so
    // the deletion has to restore the permission first.
    fs::permissions(folder / "Works/Groups/deep", fs::perms::owner_read | fs::perms::owner_exec);
    // The link must go as an entry of the folder, while the directory it names keeps its file.
    fs::create_directory_symlink(folder / "outside", folder / "Works/link");

    DeleteFolderContents(folder / "Works");
    EXPECT_TRUE(fs::is_directory(folder / "Works"));
    EXPECT_TRUE(fs::is_empty(folder / "Works"));
    EXPECT_TRUE(folder.Exists("outside/keep.txt"));
    // An empty path must simply return. Nothing is checked beyond that.
    DeleteFolderContents({});
}

// A running job holds pointers to records; one the operator removed meanwhile is left alone.
TEST_F(TaskListTest, AJobsCallsReachOnlyRecordsTheListStillHolds) {
    TaskList list(settings, &rows);
    list.Tasks.push_back(Task("/j/a.prn"));
    list.GroupSubTasks.push_back(Task("/j/b.prn"));
    TaskRecord* task = list.Tasks[0].get();
    TaskRecord* sub = list.GroupSubTasks[0].get();
    task->HorizontalCopies = 2;
    task->VerticalCopies = 3;
    task->ResumeRequested = true;

    TaskRecord copy;
    // The record is found among the group members, not in Tasks, so both lists are searched.
    EXPECT_TRUE(list.CopyTask(sub, copy));
    EXPECT_EQ(copy.FilePath, "/j/b.prn");
    EXPECT_EQ(list.GroupSubTask(0), sub);
    EXPECT_EQ(list.GroupSubTask(1), nullptr);
    EXPECT_EQ(list.GroupSubTask(-1), nullptr);
    EXPECT_TRUE(list.CountPrintedCopies(task));
    // One finished print counts horizontal times vertical copies: 2 * 3 = 6.
    EXPECT_EQ(task->PrintedCount, 6);
    // Ends the request and stores the new start in one call, so the record does not keep a start
    // without its request being settled.
    list.EndResumeRequest(task, 120);
    EXPECT_FALSE(task->ResumeRequested);
    EXPECT_EQ(task->ResumeStart, 120);

    // Stands for a record that was removed: its address is in neither list. Being const, it also
    // could not take a change.
    const TaskRecord gone;
    EXPECT_FALSE(list.CopyTask(&gone, copy));
    EXPECT_FALSE(list.CountPrintedCopies(&gone));
    list.EndResumeRequest(&gone, 5);
    EXPECT_FALSE(list.CopyTask(nullptr, copy));
}

// Deleting a group's file gives its number back only when it was the highest; other files stay.
TEST_F(TaskListTest, DeletingAGroupFileGivesBackTheHighestNumber) {
    TaskList list(settings, &rows);
    folder.Write("Works/Groups/Group0007_12.prtm", "x");
    folder.Write("Works/Groups/other.prtm", "x");
    auto group = Task("Group0007_12.prtm");
    group->IsGroup = true;
    group->GroupFilePath = (list.GroupsFolder / "Group0007_12.prtm").string();
    list.HighestGroupNumber = 7;
    list.DeleteGroupFile(*group);
    EXPECT_FALSE(fs::exists(group->GroupFilePath));
    // The deleted number 7 was the highest, so the next group may use it again.
    EXPECT_EQ(list.HighestGroupNumber, 6);

    group->GroupFilePath = (list.GroupsFolder / "other.prtm").string();
    list.DeleteGroupFile(*group);
    // A name that merging does not make is left on disk, although the record is a group and points
    // to it.
    EXPECT_TRUE(fs::exists(group->GroupFilePath));
    EXPECT_EQ(list.HighestGroupNumber, 6);
}

// Deleting a task takes its record and its files: its previews, a group's members' previews and group
// file, and the print file only when asked for and only of a task that has one of its own.
TEST_F(TaskListTest, DeletingATaskTakesItsRecordAndItsFiles) {
    TaskList list(settings, &rows);
    const fs::path works = list.WorksFolder;
    // Makes a task together with a real preview file in the works folder, so each deletion can be
    // checked on disk.
    auto withPreview = [&](std::string file, const std::string& preview, bool saved) {
        auto task = Task(std::move(file), saved);
        folder.Write("Works/" + preview, "jpeg");
        task->PreviewPath = (works / preview).string();
        return task;
    };
    folder.Write("jobs/a.prn", "raster");
    folder.Write("jobs/b.prn", "raster");
    list.Tasks.push_back(withPreview((folder / "jobs/a.prn").string(), "a.jpg", true));
    list.Tasks.push_back(withPreview((folder / "jobs/b.prn").string(), "b.jpg", false));
    list.Tasks.push_back(withPreview("RIP", "rip.jpg", false));
    auto group = withPreview("Group0003_12.prtm", "group.jpg", true);
    group->IsGroup = true;
    folder.Write("Works/Groups/Group0003_12.prtm", "members");
    group->GroupFilePath = (list.GroupsFolder / "Group0003_12.prtm").string();
    list.Tasks.push_back(std::move(group));
    // Set by hand because the tasks are pushed in directly: the first task and the group are the
    // two saved ones.
    list.SavedTaskCount = 2;
    list.HighestGroupNumber = 3;
    // These raw pointers outlive the removal of other tasks, because the vector holds owning
    // pointers and only those move when an entry is erased.
    TaskRecord* a = list.Tasks[0].get();
    TaskRecord* groupTask = list.Tasks[3].get();
    // Both pointers are aimed at the task about to go. They must be null afterwards, or the list
    // would point at a freed record.
    list.PrintingTask = a;
    list.CurrentTask = a;

    EXPECT_TRUE(list.DeleteTask(a, true));
    EXPECT_FALSE(fs::exists(folder / "jobs/a.prn"));
    EXPECT_FALSE(fs::exists(works / "a.jpg"));
    EXPECT_EQ(list.PrintingTask, nullptr);
    EXPECT_EQ(list.CurrentTask, nullptr);
    EXPECT_EQ(list.SavedTaskCount, 1);
    // The pointer now names a freed record, so the list may compare its address but must not read
    // through it.
    EXPECT_FALSE(list.DeleteTask(a, true)) << "a record the list no longer holds";

    // The first entry is now the former second one, b.prn. It was not saved, so the count stays at
    // 1 below.
    EXPECT_TRUE(list.DeleteTask(list.Tasks[0].get(), false));
    EXPECT_TRUE(fs::exists(folder / "jobs/b.prn")) << "the print file stays unless asked for";
    EXPECT_FALSE(fs::exists(works / "b.jpg"));
    EXPECT_EQ(list.SavedTaskCount, 1);

    EXPECT_TRUE(list.DeleteTask(list.Tasks[0].get(), true)) << "a stream task has no file to delete";
    EXPECT_FALSE(fs::exists(works / "rip.jpg"));

    auto member = withPreview("m.prn", "member.jpg", true);
    // The group's members are found in GroupSubTasks, so they must be loaded there for their
    // previews to go along with the group.
    list.GroupSubTasks.push_back(std::move(member));
    EXPECT_TRUE(list.DeleteTask(groupTask, true));
    EXPECT_FALSE(fs::exists(list.GroupsFolder / "Group0003_12.prtm"));
    EXPECT_FALSE(fs::exists(works / "member.jpg"));
    EXPECT_FALSE(fs::exists(works / "group.jpg"));
    EXPECT_TRUE(list.GroupSubTasks.empty());
    // The deleted group carried the highest number, 3, so the count goes back to 2 just as with
    // DeleteGroupFile.
    EXPECT_EQ(list.HighestGroupNumber, 2);
    EXPECT_TRUE(list.Tasks.empty());
    EXPECT_EQ(list.SavedTaskCount, 0);
}

} // namespace
