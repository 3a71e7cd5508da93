// Merging tasks into a group, and the task list dialog over the group's members, offscreen.

#include "imaging/image.h"
#include "tasks/tasklist.h"
#include "taskswin/multipletaskdlg.h"
#include "taskswin/taskmerge.h"
#include "tests/taskswin/taskview_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace taskswin;
namespace fs = std::filesystem;

namespace {

// Adds to the list fixture what a merge needs: tasks whose preview is a real JPEG on disk, and a
// selection of several rows for OnMergeTasks to act on.
class TaskMergeTest : public TaskViewTest {
protected:
    // A task whose preview is a plain picture of the given size in the works folder.
    TaskRecord WithPreview(const std::string& name, int width, int lines, int pictureW, int pictureH) {
        // The picture is one flat dark colour, so that a test can later tell it from white padding
        // by a single pixel.
        TaskRecord t = Task("/jobs/" + name + ".prn");
        t.PixelWidth = width;
        t.LineCount = lines;
        imaging::Image picture;
        EXPECT_TRUE(picture.Create(pictureW, pictureH));
        picture.Fill({10, 20, 30});
        const fs::path path = folder.Path() / "Works" / (name + "_1.jpg");
        EXPECT_TRUE(picture.SaveJpeg(path));
        t.PreviewPath = path.string();
        return t;
    }
    // Rows are given from 1, as the view counts them, while the model counts from 0, hence row -
    // 1. The selection is cleared first so that a row selected by loading is not merged too. Each
    // select call then adds a whole row without dropping the ones before it.
    void SelectRows(CTaskView& view, std::initializer_list<int> rows) {
        auto* model = view.Grid()->selectionModel();
        model->clearSelection();
        for (int row : rows)
            model->select(view.Grid()->model()->index(row - 1, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Follows one merge through its results: the new record in the list, the group file on disk, the
// copied previews and the stacked picture. The two source tasks stay, so the merged one is the
// third.
TEST_F(TaskMergeTest, MergingTwoTasksWritesTheGroupFileAndAStackedPreview) {
    // WithPreview saves into Works before the list or a view is there, so the folder is made
    // first.
    fs::create_directories(folder.Path() / "Works");
    // Both pictures are a tenth of their job's size (2000 x 1000 to 200 x 100, 1000 x 1000 to 100
    // x 100), which makes the stacked sizes below easy to check.
    TaskRecord wide = WithPreview("wide", 2000, 1000, 200, 100);
    // Copies other than 1 show what becomes of them: the vertical count moves into the member's
    // GroupCopies, and the merged task itself starts at 1.
    wide.VerticalCopies = 3;
    wide.HorizontalCopies = 2;
    TaskRecord narrow = WithPreview("narrow", 1000, 1000, 100, 100);
    WriteList({wide, narrow});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    SelectRows(*view, {1, 2});
    view->OnMergeTasks();

    ASSERT_EQ(view->TaskCount(), 3);
    // Tasks is indexed from 0 and SelectedRow counts from 1, so the record at index 2 is the one
    // selected as row 3.
    const TaskRecord& merged = *view->List().Tasks[2];
    EXPECT_TRUE(merged.IsGroup);
    EXPECT_TRUE(tasks::IsGroupFileName(merged.FilePath)) << merged.FilePath;
    // The jobs lie one below the other: the width is the larger of 2000 and 1000, the length is
    // the sum 1000 + 1000.
    EXPECT_EQ(merged.PixelWidth, 2000);
    EXPECT_EQ(merged.LineCount, 2000);
    EXPECT_EQ(merged.VerticalCopies, 1);
    EXPECT_EQ(view->List().CurrentTask, &merged);
    EXPECT_EQ(view->List().SelectedRow, 3);
    EXPECT_EQ(fs::path(merged.GroupFilePath).parent_path(), view->List().GroupsFolder);

    std::vector<TaskRecord> members;
    // The members are read back from the file and not from the list, which shows that the merge
    // itself saved them.
    ASSERT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Groups/" + merged.FilePath), members));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].FilePath, "/jobs/wide.prn");
    // Three vertical copies of the wide job have become three copies within the group. Its own
    // counts both go back to 1, so the 3 is not applied twice.
    EXPECT_EQ(members[0].GroupCopies, 3);
    EXPECT_EQ(members[0].VerticalCopies, 1);
    EXPECT_EQ(members[0].HorizontalCopies, 1);
    // Each member refers to a picture in the groups folder. The source task still shows its own
    // file, so that one has to remain.
    EXPECT_EQ(fs::path(members[1].PreviewPath).parent_path(), view->List().GroupsFolder);
    EXPECT_TRUE(fs::exists(members[1].PreviewPath));
    EXPECT_TRUE(fs::exists(wide.PreviewPath)); // copied, not moved
    // The merged task is selected, so its sub-tasks are loaded as well. IsGroup is set on them
    // too, so that flag alone does not tell a group from its members.
    ASSERT_EQ(view->List().GroupSubTasks.size(), 2u);
    EXPECT_TRUE(view->List().GroupSubTasks[0]->IsGroup);

    // factor min(2, 2): the wide picture keeps 200 x 100, the narrow one becomes 100 x 100 with white
    // to its right; the drop shadow adds its frame
    imaging::Image stacked;
    // The frame takes 12 pixels each way: 200 + 12 wide and 100 + 100 + 12 high.
    ASSERT_TRUE(stacked.Load(merged.PreviewPath));
    EXPECT_EQ(stacked.Width(), 212);
    EXPECT_EQ(stacked.Height(), 212);
    // Row 160 runs through the lower, narrow picture: x = 160 is in the padding right of it, x =
    // 50 is inside it. JPEG does not keep exact colours, so the checks use wide bounds instead of
    // 255 and the filled red of 10.
    EXPECT_GT(stacked.Pixel(160, 160).r, 240);
    EXPECT_LT(stacked.Pixel(50, 160).r, 60);
}

// A refused merge shows one message and leaves the list and the group numbering as they were.
TEST_F(TaskMergeTest, GroupsAndOtherColourCountsAreNotMerged) {
    // Variant 0 pairs a four-colour task with a six-colour one; variant 1 pairs a plain task with
    // a group.
    for (int variant = 0; variant < 2; ++variant) {
        TaskRecord a = Task("/jobs/a.prn"), b = Task("/jobs/b.prn");
        if (variant == 0)
            b.ColorCount = 6;
        else
            b = Task("Group0002_12.prtm");
        WriteList({a, b});
        // The group gets a real file, since a group without one can be dropped from the list,
        // which would upset the count of two below.
        if (variant == 1) {
            std::vector<const TaskRecord*> subs = {&a};
            folder.Write("Works/Groups/Group0002_12.prtm", tasks::WriteTaskFile(subs));
        }
        auto view = MakeView();
        ASSERT_TRUE(view->LoadTasks());
        SelectRows(*view, {1, 2});
        view->OnMergeTasks();
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << variant;
        EXPECT_EQ(shown[0].text, "Not support");
        // The recorder belongs to the fixture and lives through both passes; without clearing it
        // the second pass would find two messages.
        boxes.Clear();
        EXPECT_EQ(view->TaskCount(), 2);
        // The 2 comes from the name Group0002 already in the list. A refused merge uses up no
        // number.
        EXPECT_EQ(view->List().HighestGroupNumber, variant == 1 ? 2 : 0);
    }
}

TEST(TaskMergeRules, AspectFactorAndStackSizes) {
    // Each pair is the quotient of the two arguments and the factor it gives. The values sit at
    // the edges of the bands: up to 4 gives 2, 5 to 7 gives 3, 8 to 10 gives 4, 11 and 12 give 5,
    // and 13 gives 6.
    const std::pair<int, int> factors[] = {{0, 2},  {4, 2},  {5, 3},  {7, 3}, {8, 4},
                                           {10, 4}, {11, 5}, {12, 5}, {13, 6}};
    for (auto [q, factor] : factors)
        EXPECT_EQ(PreviewAspectFactor(q * 100, 100), factor) << q;
    // A zero divisor is answered with the lowest factor instead of a division.
    EXPECT_EQ(PreviewAspectFactor(500, 0), 2);
    // A negative quotient gets 6, the same as the largest quotient in the table, and not the
    // lowest factor.
    EXPECT_EQ(PreviewAspectFactor(-500, 100), 6);

    TaskRecord ref, task;
    ref.PixelWidth = 2000;
    ref.LineCount = 1000;
    task.PixelWidth = 1000;
    task.LineCount = 3000;
    // tall job of eight: factor 6 scales by 6 / 8
    EXPECT_EQ(StackedSize(task, 0, 0, ref, 200, 100, 6, 8).width, 75);
    EXPECT_EQ(StackedSize(task, 0, 0, ref, 200, 100, 6, 8).height, 225);
    // a reference without width or lines scales the task's own picture
    ref.PixelWidth = 0;
    ref.LineCount = 0;
    // Factor 2 over quotient 2 is a scale of 1, so the 40 x 30 picture comes back unchanged.
    const StackSize own = StackedSize(task, 40, 30, ref, 200, 100, 2, 2);
    EXPECT_EQ(own.width, 40);
    EXPECT_EQ(own.height, 30);
    // A zero quotient or a negative picture width yields width 0 and no division by zero or
    // negative size.
    EXPECT_EQ(StackedSize(task, 40, 30, ref, 200, 100, 2, 0).width, 0);
    EXPECT_EQ(StackedSize(task, -40, 30, ref, 200, 100, 2, 2).width, 0);
}

TEST(TaskMergeRules, NamesOfTheGroupItsPreviewAndItsMembers) {
    MergeNames names;
    names.group = 7;
    names.r1 = 123;
    names.r2 = 45;
    // The group number is padded to four digits, while r1 and r2 are simply written one after the
    // other: 123 and 45 give 12345. The preview name leaves the group number out.
    EXPECT_EQ(names.FileName(), "Group0007_12345.prtm");
    EXPECT_EQ(names.PreviewName(), "Group_12345.jpg");
    // The folder is cut at either kind of slash, and just the last extension goes: mug.v2.prt
    // keeps its inner dot, and a name without an extension is used whole.
    const std::pair<const char*, const char*> members[] = {
        {"/jobs/cup.prn", "cup_Group0007_12345.jpg"},
        {"C:\\jobs\\mug.v2.prt", "mug.v2_Group0007_12345.jpg"},
        {"plain", "plain_Group0007_12345.jpg"},
    };
    for (auto [path, preview] : members) {
        TaskRecord t;
        t.FilePath = path;
        EXPECT_EQ(names.MemberPreviewName(t), preview) << path;
    }
}

// Settings such as the speed come from the first task, while the sizes are worked out over both:
// width 30 is the larger, 5 + 7 lines make 12. The mirror setting is not taken over and goes back
// to 0.
TEST(TaskMergeRules, MergedRecordTakesTheFirstTasksSettings) {
    TaskRecord a, b;
    a.ColorCount = b.ColorCount = 4;
    a.SpeedIndex = 1;
    a.PixelWidth = 10;
    b.PixelWidth = 30;
    a.LineCount = 5;
    b.LineCount = 7;
    b.BytesPerLine = 9;
    a.MirrorIndex = 1;
    const auto merged = MergedTask({&a, &b});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->SpeedIndex, 1);
    EXPECT_EQ(merged->PixelWidth, 30);
    EXPECT_EQ(merged->LineCount, 12);
    EXPECT_EQ(merged->BytesPerLine, 9);
    EXPECT_EQ(merged->MirrorIndex, 0);
    EXPECT_EQ(merged->StateTextId, kTaskReadyTextId);
    // An empty list gives no record, so the result has to be tested before use.
    EXPECT_FALSE(MergedTask({}));
}

// Runs the dialog over a group of three members and records what it passes to its host: commands,
// jog keys and previews to open.
class TaskListDialogTest : public TaskViewTest {
protected:
    void SetUp() override {
        // The base has to run first: it loads the settings that both the view and the dialog are
        // built with.
        TaskViewTest::SetUp();
        dialogHost.runCommand = [this](int command) { commands.push_back(command); };
        dialogHost.jogKey = [this](int key, bool pressed) { jogs.emplace_back(key, pressed); };
        dialogHost.openPreview = [this](const std::string& path, int) { dialogPreviews.push_back(path); };
    }
    // A group of three members a, b, c selected in a loaded view.
    std::unique_ptr<CTaskView> GroupView() {
        // The list holds just the group's name; the members are in the file of that name under
        // Works/Groups.
        WriteList({Task("Group0001_12.prtm")});
        std::vector<TaskRecord> subs = {Task("/jobs/a.prn"), Task("/jobs/b.prn"), Task("/jobs/c.prn")};
        subs[0].GroupCopies = 1;
        subs[1].GroupCopies = 2;
        std::vector<const TaskRecord*> pointers = {&subs[0], &subs[1], &subs[2]};
        folder.Write("Works/Groups/Group0001_12.prtm", tasks::WriteTaskFile(pointers));
        auto view = MakeView();
        EXPECT_TRUE(view->LoadTasks());
        // Selecting the group loads its members into GroupSubTasks, which the dialog then shows
        // and edits.
        view->SelectTask(1);
        return view;
    }
    // Reads the order from disk, so a move that changed just the grid or the list in memory would
    // fail the test.
    std::vector<std::string> SavedOrder() {
        std::vector<TaskRecord> saved;
        EXPECT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Groups/Group0001_12.prtm"), saved));
        std::vector<std::string> names;
        for (const auto& t : saved)
            names.push_back(fs::path(t.FilePath).filename().string());
        return names;
    }
    // The dialog's buttons carry their numeric id as object name.
    QPushButton* Button(CMultipleTaskDlg& d, int id) {
        return d.findChild<QPushButton*>(QString::number(id));
    }

    TaskListDialogHost dialogHost;
    std::vector<int> commands;
    // Key and pressed state, in the order the dialog reported them.
    std::vector<std::pair<int, bool>> jogs;
    std::vector<std::string> dialogPreviews;
};

TEST_F(TaskListDialogTest, MembersAreListedAndMovesAreSavedAtOnce) {
    auto view = GroupView();
    CMultipleTaskDlg dialog(view.get(), *settings, dialogHost);
    dialog.ShowGroupTasks(view->List().CurrentTask);
    QTableWidget* grid = dialog.Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    // Grid items count rows from 0, so row 1 is member b: its file name, its two group copies and
    // its running number.
    EXPECT_EQ(grid->item(1, 1)->text(), "b.prn");
    EXPECT_EQ(grid->item(1, 8)->text(), "2");
    EXPECT_EQ(grid->item(1, 0)->text(), "2");
    EXPECT_TRUE(Button(dialog, CMultipleTaskDlg::IDC_SAVE)->isEnabled());

    // OnGridClick counts rows from 1, unlike grid->item. The first member can go down but not up.
    dialog.OnGridClick(1, 1);
    EXPECT_FALSE(Button(dialog, CMultipleTaskDlg::IDC_MOVE_UP)->isEnabled());
    EXPECT_TRUE(Button(dialog, CMultipleTaskDlg::IDC_MOVE_DOWN)->isEnabled());
    EXPECT_EQ(dialogPreviews.back(), view->List().GroupSubTasks[0]->PreviewPath);
    dialog.OnMoveDown();
    // a, b, c becomes b, a, c without a press of the save button, and the selection follows a to
    // row 2.
    EXPECT_EQ(SavedOrder(), (std::vector<std::string>{"b.prn", "a.prn", "c.prn"}));
    EXPECT_EQ(dialog.SelectedRow(), 2);
    EXPECT_EQ(grid->item(0, 1)->text(), "b.prn");
    // Row 3 is c, the last one, so down is disabled; moving it up swaps it with a.
    dialog.OnGridClick(3, 1);
    EXPECT_FALSE(Button(dialog, CMultipleTaskDlg::IDC_MOVE_DOWN)->isEnabled());
    dialog.OnMoveUp();
    EXPECT_EQ(SavedOrder(), (std::vector<std::string>{"b.prn", "c.prn", "a.prn"}));
}

TEST_F(TaskListDialogTest, EditedCellsGoIntoTheMembersAndTheGroupFile) {
    auto view = GroupView();
    CMultipleTaskDlg dialog(view.get(), *settings, dialogHost);
    dialog.ShowGroupTasks(view->List().CurrentTask);
    QTableWidget* grid = dialog.Grid();
    dialog.OnGridClick(1, 8);
    EXPECT_TRUE(grid->item(0, 8)->flags() & Qt::ItemIsEditable);
    // Typed text is taken over when another cell is clicked. Zero and negative counts are refused,
    // and the member keeps the 1 it was set up with.
    for (const char* typed : {"0", "-3"}) {
        grid->item(0, 8)->setText(typed);
        dialog.OnGridClick(2, 1);
        EXPECT_EQ(view->List().GroupSubTasks[0]->GroupCopies, 1) << typed;
    }
    // The click that commits the 4 lands on column 9, which also prepares the check of that cell
    // below.
    grid->item(0, 8)->setText("4");
    dialog.OnGridClick(1, 9);
    EXPECT_EQ(view->List().GroupSubTasks[0]->GroupCopies, 4);
    // horizontal copies only on the RV series
    EXPECT_FALSE(grid->item(0, 9)->flags() & Qt::ItemIsEditable);

    dialog.OnGridClick(1, 6);
    // A click on the speed column puts a list box named CellList into the grid. The speed is
    // column 6 here but column 7 in the task list window.
    auto* list = grid->findChild<QComboBox*>("CellList");
    ASSERT_NE(list, nullptr);
    // Slow is the second entry of the speed list, so index 1 is stored, and the group file is
    // rewritten at once.
    dialog.OnListCloseUp(1, 6, "Slow");
    EXPECT_EQ(view->List().GroupSubTasks[0]->SpeedIndex, 1);
    std::vector<TaskRecord> saved;
    ASSERT_TRUE(tasks::ReadTaskFile(folder.Read("Works/Groups/Group0001_12.prtm"), saved));
    EXPECT_EQ(saved[0].SpeedIndex, 1);
    EXPECT_EQ(saved[0].GroupCopies, 4);
    // A text that is not in the list leaves the index alone.
    dialog.OnListCloseUp(1, 6, "Unknown");
    EXPECT_EQ(view->List().GroupSubTasks[0]->SpeedIndex, 1);
}

// A task that is no group leaves the grid empty and saving disabled, yet keys still work.
TEST_F(TaskListDialogTest, PlainTaskShowsNothingAndKeysReachTheFrame) {
    WriteList({Task("/jobs/a.prn")});
    auto view = MakeView();
    ASSERT_TRUE(view->LoadTasks());
    view->SelectTask(1);
    CMultipleTaskDlg dialog(view.get(), *settings, dialogHost);
    dialog.ShowGroupTasks(view->List().CurrentTask);
    EXPECT_EQ(dialog.Grid()->rowCount(), 0);
    EXPECT_FALSE(Button(dialog, CMultipleTaskDlg::IDC_SAVE)->isEnabled());

    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent p(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Ctrl and P are passed on (false) although P sends a command to the host; the arrow is
    // consumed (true) and goes to the jog callback as pressed.
    EXPECT_FALSE(dialog.PreTranslateMessage(&ctrl));
    EXPECT_FALSE(dialog.PreTranslateMessage(&p));
    EXPECT_TRUE(dialog.PreTranslateMessage(&left));
    EXPECT_EQ(commands, (std::vector<int>{32778}));
    // The Ctrl state is down again after the shortcut, although no key release was sent.
    EXPECT_FALSE(CtrlKeyHeld);
    EXPECT_EQ(jogs.back(), std::make_pair(int(Qt::Key_Left), true));
}

} // namespace
