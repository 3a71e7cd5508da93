// The layered print dialog offscreen: opening on a scheme, adding, deleting and editing layers in place,
// switching and saving schemes, and the refusals while a job runs.

#include "control/laminationjob.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tasks/taskrecord.h"
#include "taskswin/laminationdialog.h"
#include "tests/support/layerprinter.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"
#include "ui/controls.h"
#include "ui/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace taskswin;
using control::OneLayerConfig;

namespace {

// Drives a real dialog against a real job object, a scheme file written to the test folder and
// recorded message boxes, so the tests see what a user would see and what the job ends up holding.
// The dialog edits the job's layers directly, which is why tests change the layers on one side and
// check them on the other. Control ids lead to the widgets, and column numbers to the cells. The
// running flag and the remembered scheme index are globals shared between tests, so the fixture
// sets them before each dialog opens. The last test adds a worker thread whose steps need the
// window's event loop to be pumped.
class LaminationDialogTest : public testsupport::ProgramFolderTest {
protected:
    LaminationDialogTest() {
        testsupport::FillLayerPrinter(param);
        auto& m = param.MachineSettings;
        m.ForcePrintYDir = 1;
        m.FeatherSetting.FeatherMode = 1;
        task.FilePath = "/jobs/tile.prn";
        task.FileXResolution = 720;
        task.FileYResolution = 600;
        task.MirrorIndex = 1;
        task.PrintTypeIndex = 2;
        task.DirectionIndex = 1;
        task.SpeedIndex = 3;
        job.SelectedTask = &task;
        // The job member was built before this file was written, so the layers must be read later,
        // when the dialog opens. Scheme 0 has a name and two layers; scheme 1 has one layer and no
        // name, which gives the tests both kinds of label.
        folder.Write("LamilationLayers.ini",
                     "[SavedLayers0]\nLayersName=Gloss\nTotalLayerNum=2\nUseColor0=1\n"
                     "UVlight1=4\n[SavedLayers1]\nTotalLayerNum=1\n");
        // Beyond the ten schemes that the combo offers, so opening has to fall back to scheme 0.
        LastLayerSchemeIndex = 12;
        machine::LaminationRunningFlag = 0;
    }
    // A test that stops early at a failed assertion could leave the flag raised, and the next
    // dialog would then open locked.
    ~LaminationDialogTest() override { machine::LaminationRunningFlag = 0; }

    // The hooks capture the fixture, so a test can change the answer to the name prompt after the
    // dialog is open. Each prompt is kept as "prompt|initial", which lets one string check both
    // parts.
    std::unique_ptr<CDialogLaminationPrint> Open() {
        LaminationDialogHooks hooks;
        hooks.stateText = [] { return std::string("就绪"); };
        hooks.askName = [this](const std::string& prompt, const std::string& initial) {
            asked.push_back(prompt + "|" + initial);
            return name;
        };
        return std::make_unique<CDialogLaminationPrint>(job, param, hooks);
    }
    // Reads the model's display text, so a check covers the translation from stored number to
    // shown word as well as the stored value.
    QString Cell(CDialogLaminationPrint& d, int row, int column) {
        auto* list = ui::FindControl<QTableView>(&d, CDialogLaminationPrint::IDC_LAYERS);
        return list->model()->index(row, column).data().toString();
    }
    QModelIndex Index(CDialogLaminationPrint& d, int row, int column) {
        return ui::FindControl<QTableView>(&d, CDialogLaminationPrint::IDC_LAYERS)
            ->model()
            ->index(row, column);
    }
    // QAbstractButton::click does nothing on a disabled button, so a refusal message after it also
    // shows that the button was still enabled.
    void Click(CDialogLaminationPrint& d, int id) { ui::FindControl<QAbstractButton>(&d, id)->click(); }
    void SelectRow(CDialogLaminationPrint& d, int row) {
        ui::FindControl<QTableView>(&d, CDialogLaminationPrint::IDC_LAYERS)->selectRow(row);
    }

    PrintParam param;
    TaskRecord task;
    // Holds the address of param, which therefore has to be declared first so that it is built
    // earlier and destroyed later.
    control::LaminationJob job{&param, folder / "LamilationLayers.ini"};
    std::vector<std::string> asked;
    // Without a value the prompt counts as cancelled; an empty string is an accepted but blank
    // name. The save test depends on that difference.
    std::optional<std::string> name;
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::Ok};
};

TEST_F(LaminationDialogTest, OpensOnSchemeZeroWhenTheRememberedIndexIsOutOfRange) {
    auto d = Open();
    auto* schemes = ui::FindControl<QComboBox>(d.get(), CDialogLaminationPrint::IDC_SCHEMES);
    EXPECT_EQ(schemes->currentIndex(), 0);
    EXPECT_EQ(schemes->count(), 10);
    EXPECT_EQ(schemes->itemText(0), " Gloss");
    // Scheme 2 has no section in the file, so its label is its one-based number, 2 + 1 = 3,
    // between spaces; a stored name gets just the leading space.
    EXPECT_EQ(schemes->itemText(2), " 3 ");
    // The fallback is also written back to the global, replacing the 12.
    EXPECT_EQ(LastLayerSchemeIndex, 0);
    ASSERT_EQ(job.Layers().size(), 2u);
    EXPECT_EQ(Cell(*d, 1, 0), "2");
    EXPECT_EQ(Cell(*d, 0, 1), "是");
    // UVlight1=4 in the file is the setting of the second layer, row 1, and picks the last of the
    // five choices in column 6.
    EXPECT_EQ(Cell(*d, 1, 6), "单向全开");
    auto text = [&](int id) { return ui::FindControl<QLabel>(d.get(), id)->text(); };
    EXPECT_EQ(text(CDialogLaminationPrint::IDC_TASK_NAME), "/jobs/tile.prn");
    EXPECT_EQ(text(CDialogLaminationPrint::IDC_RESOLUTION), "720*600");
    EXPECT_EQ(text(CDialogLaminationPrint::IDC_MIRROR), "水平镜像");
    EXPECT_EQ(text(CDialogLaminationPrint::IDC_STATE), "就绪");
}

TEST_F(LaminationDialogTest, AddTakesTheTaskWithoutASelectionAndCopiesTheSelectedLayer) {
    auto d = Open();
    // Emptied behind the dialog's back, so the first Add has no layer to copy and must build one
    // from the task.
    job.Layers().clear();
    Click(*d, CDialogLaminationPrint::IDC_ADD);
    ASSERT_EQ(job.Layers().size(), 1u);
    OneLayerConfig expected;
    // The 2 is the task's PrintTypeIndex and the 3 below its SpeedIndex; these differ from each
    // other, so a mix-up of the two would show.
    expected.PrintResolution = 2;
    expected.WetherSingleWay = 1;
    expected.WetherNegtive = 1;
    expected.PrintSpeed = 3;
    expected.WetherFeather = 1;
    expected.FeatherLineNum = 24;
    EXPECT_EQ(job.Layers()[0], expected);

    // Marks the first layer, so that a copy of it (1) can be told from a layer built from the task
    // (0).
    job.Layers()[0].UseColor = 1;
    Click(*d, CDialogLaminationPrint::IDC_ADD); // the list still has no selection
    SelectRow(*d, 0);
    Click(*d, CDialogLaminationPrint::IDC_ADD);
    ASSERT_EQ(job.Layers().size(), 3u);
    EXPECT_EQ(job.Layers()[1].UseColor, 0);
    EXPECT_EQ(job.Layers()[2].UseColor, 1);
    EXPECT_EQ(Cell(*d, 2, 0), "3");

    // Row 1 is the unmarked layer. Once it is gone the marked copy moves up from index 2 to 1,
    // which shows that the selected row was removed and not the last one. The message names it by
    // its one-based number, 2.
    SelectRow(*d, 1);
    Click(*d, CDialogLaminationPrint::IDC_DELETE);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "删除被选对象\n删除：2");
    ASSERT_EQ(job.Layers().size(), 2u);
    EXPECT_EQ(job.Layers()[1].UseColor, 1);
}

TEST_F(LaminationDialogTest, CellsAreEditedInPlace) {
    auto d = Open();
    d->OnListDoubleClick(Index(*d, 0, 12));
    auto* edit = ui::FindControl<QLineEdit>(d.get(), CDialogLaminationPrint::IDC_CELL_EDIT);
    ASSERT_NE(edit, nullptr);
    // Text in the editor reaches the layer at the commit, where 700 is brought down to 640 instead
    // of being refused.
    edit->setText("700");
    d->CommitPendingEdits();
    EXPECT_EQ(Cell(*d, 0, 12), "640");

    d->OnListDoubleClick(Index(*d, 1, 12));
    // Looked up again because the commit may have ended the first editor, leaving the old pointer
    // stale.
    edit = ui::FindControl<QLineEdit>(d.get(), CDialogLaminationPrint::IDC_CELL_EDIT);
    edit->setText("x12");
    d->CommitPendingEdits();
    // Text that starts with a letter gives 0; the digits after the x are not picked out.
    EXPECT_EQ(Cell(*d, 1, 12), "0");

    d->OnListClick(Index(*d, 0, 6));
    auto* combo = ui::FindControl<QComboBox>(d.get(), CDialogLaminationPrint::IDC_CELL_COMBO);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 5);
    // The combo opens with nothing chosen instead of showing the cell's value. That lets a commit
    // tell "no choice made" from a real choice, as the last step here relies on.
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setCurrentIndex(3);
    d->OnListClick(Index(*d, 0, 0)); // a click in the number column commits
    EXPECT_EQ(Cell(*d, 0, 6), "半开(前)");

    d->OnListClick(Index(*d, 1, 10));
    d->CommitPendingEdits(); // nothing chosen: the value stays
    EXPECT_EQ(Cell(*d, 1, 10), "Low");
}

TEST_F(LaminationDialogTest, SchemeSwitchAsksAndCancelPutsTheSelectionBack) {
    auto d = Open();
    auto* schemes = ui::FindControl<QComboBox>(d.get(), CDialogLaminationPrint::IDC_SCHEMES);
    // The answer must be set first, because changing the index raises the question before
    // setCurrentIndex returns.
    boxes.Answer(platform::MessageAnswer::Cancel);
    schemes->setCurrentIndex(1);
    // Exactly one question: putting the selection back to 0 is itself an index change and must not
    // ask again.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "确认切换？  2 ");
    EXPECT_EQ(schemes->currentIndex(), 0);
    EXPECT_EQ(job.Layers().size(), 2u);

    boxes.Answer(platform::MessageAnswer::Ok);
    schemes->setCurrentIndex(1);
    EXPECT_EQ(LastLayerSchemeIndex, 1);
    // Scheme 1 has TotalLayerNum=1, so a count of 1 shows that its layers replaced the two of
    // scheme 0.
    EXPECT_EQ(job.Layers().size(), 1u);
    boxes.Clear();
}

TEST_F(LaminationDialogTest, SavingWithAnEmptyNameStoresTheIndex) {
    auto d = Open();
    name = "";
    Click(*d, CDialogLaminationPrint::IDC_SAVE);
    ASSERT_EQ(asked.size(), 1u);
    // The prompt offers the current label with its leading space, hence the space after the bar.
    EXPECT_EQ(asked[0], "请设置预存方案名称| Gloss");
    auto* schemes = ui::FindControl<QComboBox>(d.get(), CDialogLaminationPrint::IDC_SCHEMES);
    // The blank name is replaced by the zero-based index, unlike the one-based number shown for a
    // scheme that has no stored name.
    EXPECT_EQ(schemes->itemText(0), " 0");
    EXPECT_EQ(schemes->currentIndex(), 0);
    name.reset(); // cancelled: nothing saved
    // Emptying the layers makes a wrongly performed save visible: it would write a scheme of zero
    // layers.
    job.Layers().clear();
    Click(*d, CDialogLaminationPrint::IDC_SAVE);
    // A second job reads the file afresh; the first one would just show its own emptied list.
    control::LaminationJob other(&param, folder / "LamilationLayers.ini");
    other.LoadLayers(0);
    EXPECT_EQ(other.Layers().size(), 2u);

    name = "Matt"; // a save that cannot be written is said, and the file stays
    platform::profile::SetWriteFailureForTesting(true);
    Click(*d, CDialogLaminationPrint::IDC_SAVE);
    // Switched off straight after the click so that later writes work again.
    platform::profile::SetWriteFailureForTesting(false);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(schemes->itemText(0), " 0");
}

TEST_F(LaminationDialogTest, ARunningJobLocksTheList) {
    auto d = Open();
    machine::LaminationRunningFlag = 1;
    // The dialog notices the flag on its timer tick; calling the tick directly avoids waiting for
    // it.
    d->OnTimer();
    EXPECT_TRUE(d->Locked());
    EXPECT_EQ(ui::FindControl<QLabel>(d.get(), CDialogLaminationPrint::IDC_RUNNING)->text(), "是");
    Click(*d, CDialogLaminationPrint::IDC_ADD);
    SelectRow(*d, 0);
    Click(*d, CDialogLaminationPrint::IDC_DELETE);
    auto* schemes = ui::FindControl<QComboBox>(d.get(), CDialogLaminationPrint::IDC_SCHEMES);
    // The refused switch must also put the combo back to scheme 0, as a cancelled one does.
    schemes->setCurrentIndex(1);
    EXPECT_EQ(schemes->currentIndex(), 0);
    d->OnListClick(Index(*d, 0, 6));
    EXPECT_EQ(ui::FindControl<QComboBox>(d.get(), CDialogLaminationPrint::IDC_CELL_COMBO), nullptr);
    const auto shown = boxes.Shown();
    // Add, Delete and the scheme switch give one message each. The click on a cell is refused
    // silently, with no combo opened.
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& box : shown)
        EXPECT_EQ(box.text, "功能无效!");
    EXPECT_EQ(job.Layers().size(), 2u);

    job.SetStatusText("00:42");
    EXPECT_EQ(Cell(*d, 0, 13), "00:42");
    machine::LaminationRunningFlag = 0;
    d->OnTimer();
    EXPECT_FALSE(d->Locked());
    // The status text belongs to the running job, so the tick that unlocks the list also blanks
    // it.
    EXPECT_EQ(Cell(*d, 0, 13), "");
}

// Keys go on to the frame's jogging handlers and Ctrl+B returns the carriage; the arrows stay with the
// list that has the focus and move its selection.
TEST_F(LaminationDialogTest, KeysReachTheFrameAndCtrlBReturns) {
    std::vector<std::pair<int, bool>> keys;
    int returns = 0;
    LaminationDialogHooks hooks;
    hooks.frameKey = [&](int key, bool down, int) { keys.emplace_back(key, down); };
    hooks.returnToOrigin = [&] { ++returns; };
    CDialogLaminationPrint d(job, param, hooks);
    d.show();
    // Keyboard focus needs a shown and active window; without it the key routing under test cannot
    // be observed.
    QApplication::setActiveWindow(&d);
    auto* list = ui::FindControl<QTableView>(&d, CDialogLaminationPrint::IDC_LAYERS);
    list->setFocus();
    if (QApplication::focusWidget() != list)
        GTEST_SKIP() << "no keyboard focus on this platform";
    list->selectRow(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(list->currentIndex().row(), 1); // the list's key: its selection moves
    QKeyEvent ctrlB(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QApplication::sendEvent(list, &ctrlB);
    EXPECT_EQ(returns, 1);
    // The Down key is missing here because the list consumed it. Ctrl+B does both things: it is
    // passed on as a key press and it triggers the return.
    EXPECT_EQ(keys, (std::vector<std::pair<int, bool>>{{Qt::Key_B, true}}));
}

// The job's steps run on the window's thread while the worker waits: Print starts it, every layer's print
// is started there, and the settings are back when it ends.
TEST_F(LaminationDialogTest, PrintRunsTheLayersOnTheWindowThread) {
    auto d = Open();
    // Atomic because the worker may read it while the window's thread changes it.
    std::atomic<std::uint8_t> state{2};
    std::vector<bool> onWindowThread;
    testsupport::RecordingDevice device;
    control::LaminationHooks hooks;
    hooks.device = [&] { return &device; };
    hooks.machineState = [&] { return state.load(); };
    hooks.sleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // Reports each awaited event as having arrived, so the worker never blocks on a board reply.
    hooks.wait = [](platform::AutoResetEvent&, int) { return true; };
    hooks.replies = [] { return device::BoardReplyState{}; };
    // Queues the step for the thread that owns the dialog. It runs when that thread pumps events,
    // so a plain blocking wait in the test would stall the worker.
    hooks.post = [&](std::function<void()> step) { ui::PostToGui(d.get(), std::move(step)); };
    hooks.print = [&] {
        onWindowThread.push_back(QThread::currentThread() == d->thread());
        machine::LayerPrintStartedFlag = 1;
        state = 10;
    };
    job.SetHooks(hooks);
    Click(*d, CDialogLaminationPrint::IDC_PRINT);
    const bool ended = ui::WaitPumpingUntil(
        [&] {
            // Runs on the window's thread between events and plays the machine: the print hook
            // sets 10, and this sets it back to 2 so that the next layer can start.
            if (state == 10)
                state = 2; // each print ends at once
            return !job.WorkerActive();
        },
        10000);
    ASSERT_TRUE(ended);
    // The hooks refer to locals of this test, so the worker must have ended before they go out of
    // scope.
    ASSERT_TRUE(job.JoinWorker(1000));
    // One entry for each of the two layers of scheme 0, both started on the window's thread.
    EXPECT_EQ(onWindowThread, (std::vector<bool>{true, true}));
    EXPECT_EQ(task.PrintTypeIndex, 2);
    EXPECT_EQ(param.MachineSettings.ForcePrintYDir, 1);
    EXPECT_EQ(machine::LaminationRunningFlag, 0);
}

} // namespace
