// The task list window offscreen: loaded tasks in the grid, the menu, deleting, adding tasks from files
// and streams, groups, the setters of other threads and the name entry dialog.

#include "imaging/image.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskarchive.h"
#include "taskswin/taskview.h"
#include "tests/support/installed_language.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/taskswin/taskview_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace taskswin;
namespace fs = std::filesystem;

namespace {

// Sends the key straight to the widget and returns once it is handled. sendEvent does not take
// ownership, so the event can live on the stack.
void PressDelete(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST_F(TaskViewTest, ShowsLoadedTasksWithTheirSizesAndWidths) {
    WriteList({Task("/jobs/cup.prn"), Task("/jobs/mug.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    // The grid carries its control number as object name.
    QTableWidget* grid = view->findChild<QTableWidget*>("1022");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 17);
    // CellText counts rows from 1 and columns from 0, so row 2 is the second task.
    EXPECT_EQ(view->CellText(1, 0), "1");
    EXPECT_EQ(view->CellText(2, 1), "mug.prn");
    // Chinese is the language of the built-in texts, shown as long as no other language is
    // installed.
    EXPECT_EQ(view->CellText(1, 2), "就绪");
    EXPECT_EQ(view->CellText(1, 4), "253 * 254");
    EXPECT_EQ(view->CellText(1, 5), "725 * 600");
    // Index 0 picks the first entry of each settings list; column 9 shows the total passes (8),
    // not the 4 of the print type.
    EXPECT_EQ(view->CellText(1, 6), "725*600(4pass)");
    EXPECT_EQ(view->CellText(1, 7), "Fast");
    EXPECT_EQ(view->CellText(1, 9), "8");
    EXPECT_EQ(view->CellText(1, 13), "无镜像");
    EXPECT_EQ(view->CellText(1, 14), "NO");

    // A width set by hand is not kept: SetupColWidth works the columns out again from the width it
    // is given.
    grid->setColumnWidth(0, 40);
    ASSERT_TRUE(view->SetupColWidth(600));
    EXPECT_EQ(grid->columnWidth(0), 16);
    EXPECT_EQ(grid->columnWidth(1), 72);
}

TEST_F(TaskViewTest, EditedCellsAreReadBackAndBadCopiesRefused) {
    WriteList({Task("/jobs/cup.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    // A cell can be edited after a click on it, so the click comes before the typing.
    view->OnGridClick(1, 11);
    auto* grid = view->Grid();
    EXPECT_TRUE(grid->item(0, 11)->flags() & Qt::ItemIsEditable);
    for (const char* typed : {"0", "abc"}) {
        grid->item(0, 11)->setText(typed);
        // OnNotify reads the cells back into the task. A refused count is also replaced in the
        // grid, so that the cell does not go on showing text the task does not hold.
        view->OnNotify(1, 11);
        EXPECT_EQ(view->List().Tasks[0]->VerticalCopies, 1) << typed;
        EXPECT_EQ(view->CellText(1, 11), "1");
    }
    grid->item(0, 12)->setText("2");
    // Two cells are changed but just column 12 is notified; the speed arrives too, since the whole
    // row is read.
    grid->item(0, 7)->setText("Slow");
    view->OnNotify(1, 12);
    EXPECT_EQ(view->List().Tasks[0]->HorizontalCopies, 2);
    EXPECT_EQ(view->List().Tasks[0]->SpeedIndex, 1);
    // Two copies side by side double the width, 2 * 253 = 506, and leave the height at 254.
    EXPECT_EQ(view->CellText(1, 4), "506 * 254");

    // 725 dpi may interpolate only on machines of the 6350 raster
    view->OnGridClick(1, 14);
    EXPECT_FALSE(grid->item(0, 14)->flags() & Qt::ItemIsEditable);
    settings->MachineSettings.RasterRes = 6350;
    // Whether the cell may be edited is decided at the click, so the new raster takes effect with
    // this one.
    view->OnGridClick(1, 14);
    EXPECT_TRUE(grid->item(0, 14)->flags() & Qt::ItemIsEditable);

    // The text is looked up in the print type list; entry 1 brings its 8 passes along, and the
    // total shown changes from 8 to 16.
    view->OnPrintTypeChosen(1, 6, "720*600(8pass)");
    EXPECT_EQ(view->List().Tasks[0]->PrintTypeIndex, 1);
    EXPECT_EQ(view->List().Tasks[0]->PassCount, 8);
    EXPECT_EQ(view->CellText(1, 9), "16");

    // In Turkish the speeds the program knows show in Turkish and are read back by their place; a
    // direction named by the machine's own word stays as the settings write it.
    testsupport::InstalledLanguage turkish(testsupport::kTurkishLibraryPath);
    // The rows are filled again in the installed language; the task still has speed index 1 from
    // the edit above.
    ASSERT_TRUE(view->SetupColumns());
    EXPECT_EQ(view->CellText(1, 7), "Yavas");
    EXPECT_EQ(view->CellText(1, 8), "Both");
    EXPECT_EQ(view->OptionsOfColumn(7), (std::vector<std::string>{"Hizli", "Yavas"}));
    // The first option is typed by its Turkish name and has to come back as index 0.
    grid->item(0, 7)->setText("Hizli");
    view->OnNotify(1, 7);
    EXPECT_EQ(view->List().Tasks[0]->SpeedIndex, 0);
}

TEST_F(TaskViewTest, MenuOnlyForTheSelectedRow) {
    WriteList({Task("/jobs/cup_rear.prn"), Task("/jobs/mug.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    view->OnGridClick(1, 1);
    view->SelectRow(1);
    // The menu belongs to the selected row 1, so a click on row 2 gets none.
    EXPECT_EQ(view->MakeTaskMenu(2, 1), nullptr);
    auto menu = view->MakeTaskMenu(1, 1);
    ASSERT_NE(menu, nullptr);
    // Actions are found by their command number, which is their object name.
    auto* adjust = menu->findChild<QAction*>("32942");
    ASSERT_NE(adjust, nullptr);
    EXPECT_TRUE(adjust->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>("32858")->isEnabled()); // saved already

    // Triggering the action marks the row's task as the printing one and calls the host's print
    // once.
    menu->findChild<QAction*>("32855")->trigger();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(view->List().PrintingTask, view->List().Tasks[0].get());
}

TEST_F(TaskViewTest, DeleteRules) {
    WriteList({Task("/jobs/a.prn"), Task("/jobs/b.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    // The added task is selected and not yet saved, so it is the one OnDelete works on in the next
    // steps.
    view->AddTaskFromFile({4, 100, 100, 13, 720, 600, 1, "/jobs/new.prn", "", ""}, false);
    ASSERT_EQ(view->TaskCount(), 3);
    // The file time is kept because equal contents would not show whether the file was written
    // again.
    const auto before = fs::last_write_time(folder / "Works/Tasks.dat");

    // printing refuses
    state = 10;
    view->OnDelete();
    EXPECT_EQ(view->TaskCount(), 3);
    // The refusal is a prompt text and not a message box, so it turns up in prompts.
    EXPECT_EQ(prompts, std::vector<int>{200});
    state = 1;

    // an unsaved task goes without a save
    view->OnDelete();
    EXPECT_EQ(view->TaskCount(), 2);
    EXPECT_EQ(fs::last_write_time(folder / "Works/Tasks.dat"), before);
    // With the last row gone, the selection moves to the new last row.
    EXPECT_EQ(view->List().SelectedRow, 2);

    // a saved one rewrites the list
    view->DeleteTaskAt(1, false);
    std::vector<TaskRecord> left;
    ASSERT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Tasks.dat"), left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].FilePath, "/jobs/b.prn");

    // the last one leaves no selection and an empty preview
    view->DeleteTaskAt(-1, false);
    EXPECT_EQ(view->TaskCount(), 0);
    EXPECT_EQ(view->List().SelectedRow, -1);
    EXPECT_EQ(view->List().CurrentTask, nullptr);
    // The preview is cleared through the same callback that opens pictures, with this word in
    // place of a path.
    EXPECT_EQ(previews.back().first, "EraseBkgnd");
}

TEST_F(TaskViewTest, HotFolderDeleteTakesOnlyFilesDirectlyInIt) {
    const fs::path hot = folder / "hot";
    fs::create_directories(hot / "sub");
    folder.Write("hot/a.prn", "x");
    folder.Write("hot/sub/b.prn", "x");
    // The hot folder takes effect through two settings, the switch and the path.
    settings->MachineSettings.AutoDetectFilePrintIfUse = 1;
    settings->MachineSettings.AutoDetectFilePrintPath = hot.string();
    WriteList({Task((hot / "a.prn").string()), Task((hot / "sub/b.prn").string())});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    // Row 2 goes first, so that a.prn is still row 1 afterwards. The file in the subfolder leaves
    // the list but stays on disk.
    view->SelectTask(2);
    view->OnDelete();
    EXPECT_TRUE(fs::exists(hot / "sub/b.prn"));
    view->SelectTask(1);
    view->OnDelete();
    // This file lies directly in the hot folder, so it is deleted from disk together with its
    // task.
    EXPECT_FALSE(fs::exists(hot / "a.prn"));

    WriteList({Task("/jobs/c.prn")});
    auto other = MakeView();
    ASSERT_TRUE(other->LoadTasks());
    // Paths are compared with regard to case, so C.prn does not match c.prn.
    other->DeleteTaskByFile("/jobs/C.prn", false);
    EXPECT_EQ(other->TaskCount(), 1);
    other->DeleteTaskByFile("/jobs/c.prn", false);
    EXPECT_EQ(other->TaskCount(), 0);
}

TEST_F(TaskViewTest, DeleteKeyOnlyWithTheListFocused) {
    WriteList({Task("/jobs/a.prn")});
    QWidget window;
    auto* edit = new QLineEdit(&window);
    // The window owns the edit field and the view as their parent, so neither is deleted by hand.
    auto* view = new CTaskView(*settings, host, &window);
    ASSERT_TRUE(view->LoadTasks());
    view->SelectTask(1);
    // Focus needs a shown, active window, and processEvents lets the focus change arrive before it
    // is checked.
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    // False tells the caller that the key was not used, so Delete keeps its normal meaning in the
    // edit field.
    EXPECT_FALSE(view->OnDeleteKey());
    PressDelete(edit);
    EXPECT_EQ(view->TaskCount(), 1);
    view->Grid()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(view->OnDeleteKey());
    EXPECT_EQ(view->TaskCount(), 0);
}

TEST_F(TaskViewTest, FilesAndStreamsBecomeTasks) {
    auto view = MakeView();
    // 720 x 600 matches print type 1; hint 1446 always takes PrintTypeID
    OpenedFileInfo info{4, 7252, 6000, 907, 720, 600, 1, "/jobs/x.prn", "/w/x_1.jpg", ""};
    // Hint 1427 looks the resolution up in the print types: 720 x 600 finds entry 1, and 725 x 600
    // below finds entry 0.
    view->OnUpdate(1427, &info);
    EXPECT_EQ(view->List().Tasks[0]->PrintTypeIndex, 1);
    info.XResolution = 725;
    view->OnUpdate(1427, &info);
    EXPECT_EQ(view->List().Tasks[1]->PrintTypeIndex, 0);
    // PrintTypeID is set to 0 while the file's 720 dpi would match entry 1, so the 0 below can
    // just come from the setting.
    settings->MachineSettings.PrintTypeID = 0;
    info.XResolution = 720;
    view->OnUpdate(1446, &info);
    EXPECT_EQ(view->List().Tasks[2]->PrintTypeIndex, 0);
    // The newest task is selected, and it stays unsaved until something writes the list.
    EXPECT_EQ(view->List().SelectedRow, 3);
    EXPECT_FALSE(view->List().Tasks[2]->SavedInList);
    EXPECT_EQ(view->CellText(3, 1), "x.prn");

    // A fresh view starts with no tasks, since none of the ones above were saved.
    view = MakeView();
    view->AddTaskFromFile(info, false);
    view->AddTaskFromFile(info, false);
    RipFileHeader header;
    header.XResolution = 725;
    header.YResolution = 600;
    header.Width = 7252;
    header.Lines = 6000;
    header.Colours = 4;
    EXPECT_TRUE(view->AddRipStreamTask(header));
    // A stream has no file to be named after; as the third task it is called RIP3.
    EXPECT_EQ(view->CellText(3, 1), "RIP3");
    EXPECT_EQ(view->CellText(3, 4), "253 * 254");
    EXPECT_EQ(view->CellText(3, 15), "");
    EXPECT_EQ(view->CellText(3, 16), "");
    // A stream task becomes the printing task as it is added, without OnPrintTask, and takes its
    // resolution from the header.
    EXPECT_EQ(view->List().PrintingTask, view->List().Tasks[2].get());
    EXPECT_EQ(view->List().PrintingTask->FileXResolution, 725);
}

TEST_F(TaskViewTest, GroupWithoutItsFileIsRemoved) {
    TaskRecord group = Task("Group0003_12.prtm");
    WriteList({Task("/jobs/a.prn"), group});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    // The number is taken from the file name Group0003.
    EXPECT_EQ(view->List().HighestGroupNumber, 3);
    // The click tries to load the members, finds no group file and drops the task. The list is
    // saved without it, and the highest number goes from 3 to 2.
    view->OnGridClick(2, 1);
    EXPECT_EQ(view->TaskCount(), 1);
    EXPECT_EQ(view->List().HighestGroupNumber, 2);
    std::vector<TaskRecord> left;
    ASSERT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Tasks.dat"), left));
    EXPECT_EQ(left.size(), 1u);

    // while printing nothing is removed
    WriteList({group});
    auto printing = MakeView();
    ASSERT_TRUE(printing->LoadTasks());
    state = 10;
    // In state 10 the same missing file leaves the group in the list, and the call still returns
    // true.
    EXPECT_TRUE(printing->LoadGroupSubTasks(printing->List().Tasks[0].get(), true));
    EXPECT_EQ(printing->TaskCount(), 1);
}

// A running job keeps the records it prints from whatever state it passes through (cleaning, scraping,
// blank skipping...): its task is not deleted, and a group job's sub-tasks are neither reloaded by a
// click on a group nor cleared by deleting one. Other tasks go as usual; the job's end frees them all.
TEST_F(TaskViewTest, ARunningJobKeepsItsTaskAndItsGroupsSubTasks) {
    TaskRecord group = Task("Group0001_12.prtm");
    TaskRecord other = Task("Group0002_12.prtm");
    WriteList({Task("/jobs/a.prn"), group, other, Task("/jobs/b.prn")});
    std::vector<TaskRecord> subs = {Task("/jobs/s1.prn"), Task("/jobs/s2.prn")};
    std::vector<const TaskRecord*> pointers = {&subs[0], &subs[1]};
    folder.Write("Works/Groups/Group0001_12.prtm", tasks::WriteTaskFile(pointers));
    // The second group has one sub-task against the two of the first, so a wrong reload would show
    // in the count.
    folder.Write("Works/Groups/Group0002_12.prtm", tasks::WriteTaskFile({&subs[0]}));
    bool running = false;
    // Set before MakeView takes the host. The flag is declared ahead of the view, so it outlives
    // it.
    host.printJobRunning = [&] { return running; };
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());

    view->SelectTask(1);
    view->OnPrintTask();
    running = true;
    // The task is refused in each of these states because the job is running, not because of one
    // particular state number.
    for (int inPrint : {12, 16, 19, 28, 32}) {
        SCOPED_TRACE(inPrint);
        state = inPrint;
        // Prompts pile up over the passes, and each pass expects exactly one.
        prompts.clear();
        view->SelectTask(1);
        view->OnDelete();
        EXPECT_EQ(view->TaskCount(), 4);
        EXPECT_EQ(prompts, std::vector<int>{200});
    }

    // a group job: its sub-tasks stay the ones it started with
    running = false;
    state = 2;
    view->SelectTask(2);
    ASSERT_EQ(view->List().GroupSubTasks.size(), 2u);
    view->OnPrintTask();
    running = true;
    state = 16;
    // The address is compared later, because a reload could give records with equal contents while
    // the job still pointed at freed ones.
    const TaskRecord* first = view->List().GroupSubTasks[0].get();
    view->OnGridClick(3, 1);
    EXPECT_EQ(view->List().GroupSubTasks.size(), 2u) << "not reloaded from the other group";
    EXPECT_EQ(view->List().GroupSubTasks[0].get(), first);
    prompts.clear();
    // The other group is not the one being printed, yet it is refused too: deleting a group would
    // clear the sub-tasks in use.
    view->SelectTask(3);
    view->OnDelete();
    EXPECT_EQ(view->TaskCount(), 4);
    EXPECT_EQ(prompts, std::vector<int>{200});
    EXPECT_EQ(view->List().GroupSubTasks[0].get(), first);
    view->SelectTask(4);
    view->OnDelete();
    EXPECT_EQ(view->TaskCount(), 3) << "a plain task the job does not use goes";

    running = false;
    state = 2;
    // The plain task is gone, so row 3 is still the second group, which can be deleted now that
    // the job has ended.
    view->SelectTask(3);
    view->OnDelete();
    EXPECT_EQ(view->TaskCount(), 2);
}

TEST_F(TaskViewTest, GroupPrintCopiesAndLoopCredit) {
    TaskRecord group = Task("Group0001_12.prtm");
    WriteList({group});
    std::vector<TaskRecord> subs = {Task("/jobs/a.prn"), Task("/jobs/b.prn")};
    std::vector<const TaskRecord*> pointers = {&subs[0], &subs[1]};
    folder.Write("Works/Groups/Group0001_12.prtm", tasks::WriteTaskFile(pointers));
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    view->SelectTask(1);
    ASSERT_EQ(view->List().GroupSubTasks.size(), 2u);
    // The job prints from copies of the sub-tasks, made here in the same order.
    view->List().PrepareGroupPrint();
    ASSERT_EQ(view->List().GroupPrintCopies.size(), 2u);
    EXPECT_EQ(view->List().GroupPrintCopies[1]->FilePath, "/jobs/b.prn");

    // Sub-task 1 is reported done with 3 copies and nothing is credited yet. The first timer call
    // adds them, and the second finds that sub-task already credited, so the count is 3 and not 6.
    LoopCreditedSubTaskIndex = -1;
    LoopDoneSubTaskCopies = 3;
    LoopDoneSubTaskIndex = 1;
    view->OnTimer();
    view->OnTimer();
    EXPECT_EQ(view->List().GroupSubTasks[1]->PrintedCount, 3);
    std::vector<TaskRecord> saved;
    // The credit is also written to the group file, so it outlasts the session.
    ASSERT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Groups/Group0001_12.prtm"), saved));
    EXPECT_EQ(saved[1].PrintedCount, 3);
    // Set back to -1, so that a later timer call finds no finished sub-task to credit.
    LoopDoneSubTaskIndex = -1;
}

TEST_F(TaskViewTest, SettersFromAnotherThreadReachTheGridQueued) {
    WriteList({Task("/jobs/a.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    view->SelectTask(1);
    view->OnPrintTask();
    // The link changes the list through its own calls and reaches the grid through the view's
    // hooks, which may be called from the job's thread.
    control::PrintTaskLink link(view->List(), view->GridHooks());
    std::thread worker([&] {
        link.SetTaskStateText("printing");
        link.SetRemainingTimeText("00:10");
        link.SetTaskCopiesText(link.PrintingTask(), "1(2)");
        EXPECT_TRUE(link.SaveResumePoint(5, 2));
    });
    // The worker has ended, yet the grid still shows the old text: widgets may be touched just in
    // their own thread, so the changes wait in its event queue until processEvents.
    worker.join();
    EXPECT_EQ(view->CellText(1, 2), "就绪");
    QApplication::processEvents();
    EXPECT_EQ(view->CellText(1, 2), "printing");
    EXPECT_EQ(view->CellText(1, 10), "00:10");
    EXPECT_EQ(view->CellText(1, 11), "1(2)");
    std::vector<TaskRecord> saved;
    // The resume point is already in the task file, so an interrupted job can be taken up from
    // there.
    ASSERT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Tasks.dat"), saved));
    EXPECT_EQ(saved[0].ResumeStart, 5);

    // A language switch fills the rows again: what the job reported stays, in the new language.
    link.SetTaskStateText(res::LoadString(res::kStatePaused));
    QApplication::processEvents();
    testsupport::InstalledLanguage english(testsupport::kEnglishLibraryPath);
    ASSERT_TRUE(view->SetupColumns());
    EXPECT_EQ(view->CellText(1, 2), res::LoadString(res::kStatePaused));
    // Differing from the built-in text shows that the state was translated and not merely kept.
    EXPECT_NE(view->CellText(1, 2), res::LoadBaseString(res::kStatePaused));
    EXPECT_EQ(view->CellText(1, 10), "00:10");
}

} // namespace

namespace {

TEST_F(TaskViewTest, GroupPreviewStacksTheSubTaskPictures) {
    auto view = MakeView();
    const fs::path works = view->List().WorksFolder;
    imaging::Image small;
    ASSERT_TRUE(small.Create(200, 100));
    small.Fill({10, 20, 30});
    ASSERT_TRUE(small.SaveJpeg(works / "a_1.jpg"));
    ASSERT_TRUE(small.SaveJpeg(works / "b_1.jpg"));

    // The records are put into the list by hand and not by LoadTasks, so the group flag and the
    // current task have to be set here too.
    TaskRecord group = Task("Group0001_12.prtm");
    group.IsGroup = true;
    group.PixelWidth = 1000;
    group.LineCount = 3000;
    group.PreviewPath = (works / "Group0001_12.jpg").string();
    auto& list = view->List();
    list.Tasks.push_back(std::make_unique<TaskRecord>(group));
    list.CurrentTask = list.Tasks.back().get();

    // one sub-task: no picture, and the next build may start
    TaskRecord a = Task("/jobs/a.prn");
    a.PixelWidth = 2000;
    a.LineCount = 1000;
    a.PreviewPath = (works / "a_1.jpg").string();
    list.GroupSubTasks.push_back(std::make_unique<TaskRecord>(a));
    view->StartGroupPreview();
    // The picture is built in the background; the wait gives up after 5000 ms and then returns
    // false.
    ASSERT_TRUE(view->WaitGroupPreview(5000));
    EXPECT_FALSE(fs::exists(group.PreviewPath));

    // The second sub-task is half as wide at the same length, so its picture becomes 100 x 100
    // below the 200 x 100 one. With the 12 pixel frame that makes 212 x 212.
    TaskRecord b = a;
    b.PixelWidth = 1000;
    b.PreviewPath = (works / "b_1.jpg").string();
    list.GroupSubTasks.push_back(std::make_unique<TaskRecord>(b));
    view->StartGroupPreview();
    ASSERT_TRUE(view->WaitGroupPreview(5000));
    imaging::Image made;
    ASSERT_TRUE(made.Load(group.PreviewPath));
    EXPECT_EQ(made.Width(), 212);
    EXPECT_EQ(made.Height(), 212);
}

} // namespace

namespace {

TEST_F(TaskViewTest, PausedJobKeepsItsTaskAndGroupPicturesStayInTheWorksFolder) {
    WriteList({Task("/jobs/a.prn"), Task("/jobs/b.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    view->SelectTask(1);
    view->OnPrintTask();
    // State 22 is a paused job: its task is still needed to go on, so deleting it by file name is
    // refused just like OnDelete.
    state = 22;
    view->DeleteTaskByFile("/jobs/a.prn", false);
    EXPECT_EQ(view->TaskCount(), 2);
    EXPECT_EQ(prompts, std::vector<int>{200});
    view->DeleteTaskByFile("/jobs/b.prn", false);
    EXPECT_EQ(view->TaskCount(), 1);
    // Removing another row leaves the printing task's record where it was, so the pointer still
    // holds.
    EXPECT_EQ(view->PrintingTask(), view->List().Tasks[0].get());

    // a group whose picture path leads out of the works folder gets none
    imaging::Image small;
    ASSERT_TRUE(small.Create(20, 10));
    ASSERT_TRUE(small.SaveJpeg(view->List().WorksFolder / "s.jpg"));
    TaskRecord group = Task("Group0001_12.prtm");
    group.IsGroup = true;
    group.PixelWidth = 10;
    group.LineCount = 10;
    // The path lies one level above the works folder.
    group.PreviewPath = (folder / "outside.jpg").string();
    auto& list = view->List();
    list.Tasks.push_back(std::make_unique<TaskRecord>(group));
    list.CurrentTask = list.Tasks.back().get();
    TaskRecord sub = Task("/jobs/s.prn");
    sub.PreviewPath = (list.WorksFolder / "s.jpg").string();
    // Two sub-tasks are needed here: with one, no picture would be made anyway, and the check
    // below would prove nothing about the path.
    list.GroupSubTasks.push_back(std::make_unique<TaskRecord>(sub));
    list.GroupSubTasks.push_back(std::make_unique<TaskRecord>(sub));
    view->StartGroupPreview();
    ASSERT_TRUE(view->WaitGroupPreview(5000));
    EXPECT_FALSE(fs::exists(folder / "outside.jpg"));
}

} // namespace
