/*
 * Exercises the media tension and ink level dialogs against simulated boards, checking what they
 * show, what they store and how they behave when a board stays silent. Machine loads the
 * parameters, creates the boards and hands their device to the frame recorder; only then may a
 * dialog be built, because it reads both as it opens. Tests then change the boards or the controls
 * and compare fields, message boxes and reloaded parameters. File dialogs are replaced by
 * handlers, and the ink alarm status is shared by the whole process, so both are reset after each
 * test.
 */
#include "maintenancewin/inklevelsetupdialog.h"
#include "maintenancewin/tightenupdialog.h"

#include "control/inkalarm.h"
#include "params/printparam.h"
#include "sim/boardpacket.h"
#include "tests/maintenance/lampboard.h"
#include "tests/maintenancewin/pumpingwait.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/spinedit.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using maintenancewin::CDlgInkLevelSetup;
using maintenancewin::CTightenUpSetup;
using T = CTightenUpSetup;
using I = CDlgInkLevelSetup;

// The two dialogs over the frame recorder on a simulated packet machine of series VY.
class TensionInkWindowTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        // The frame's device belongs to the board, so the dialog using it has to go before the
        // board does.
        dialog.reset();
        board.reset();
        // A test's handlers refer to its local variables, which are gone by now, so they must not
        // stay installed.
        ui::SetSaveFileHandler({});
        ui::SetOpenFileHandler({});
        // This status is a single shared object; clearing it keeps one test's alarms out of the
        // next.
        control::CInkAlarmStatus::GetInstance().Clear();
        ParamTest::TearDown();
    }
    // Loads the VY defaults with the caller's keys over them, then creates the boards. The second
    // set of keys fills the parameter lists, such as TightenPaperList.
    void Machine(const Keys& keys = {}, const Keys& listKeys = {}) {
        Keys all = {{"PrinterSeries", "VY"}, {"MmPerPulseY", "0.005"}};
        for (const auto& [key, value] : keys)
            all[key] = value;
        LoadWith(all, listKeys);
        board = std::make_unique<lamptest::LampBoard>();
        // Valid only as long as `board` lives; another call to Machine would replace both.
        frame.device = board->Device();
    }
    CTightenUpSetup& OpenTension(const Keys& keys = {}, const Keys& listKeys = {}) {
        Machine(keys, listKeys);
        auto made = std::make_unique<CTightenUpSetup>(frame, nullptr);
        auto& d = *made;
        dialog = std::move(made);
        return d;
    }
    CDlgInkLevelSetup& OpenInk(const Keys& keys = {}, const Keys& listKeys = {}) {
        Machine(keys, listKeys);
        // Counts the refreshes the dialog asks for, so a test can check that OK causes exactly
        // one.
        auto made = std::make_unique<CDlgInkLevelSetup>(frame, [this] { ++previewRefreshes; });
        auto& d = *made;
        dialog = std::move(made);
        return d;
    }
    // The window's board hooks, their wait ended once the boards dropped the answer.
    maintenance::BoardHooks PumpingHooks() {
        maintenance::BoardHooks hooks;
        // Looks at `board` when the wait runs, so Machine must have been called by then. It
        // returns false both for a lost answer and for a time-out.
        hooks.waitUntil = [this](const std::function<bool()>& done, int ms) {
            return lamptest::PumpingWaitAnswer(*board, done, ms);
        };
        return hooks;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    void Click(int id) { Control<QPushButton>(id)->click(); }

    testsupport::FrameLinkRecorder frame;
    // Declared before the dialog and therefore destroyed after it.
    std::unique_ptr<lamptest::LampBoard> board;
    std::unique_ptr<QDialog> dialog;
    int previewRefreshes = 0;
};

TEST_F(TensionInkWindowTest, TensionDialogOnVyEnablesTheRearRowAndOnlyTheFirstFan) {
    OpenTension({{"TightenPaperIndex", "2"}, {"TightenPaperLength", "35"}});
    EXPECT_EQ(dialog->windowTitle(), "张紧设置");
    // No media are stored here, so the list holds just the entry for a new one, whatever the
    // loaded index of 2 says.
    EXPECT_EQ(Control<QComboBox>(T::IDC_MEDIA_LIST)->count(), 1);
    EXPECT_EQ(Control<QComboBox>(T::IDC_MEDIA_LIST)->itemText(0), "Custom...");
    EXPECT_TRUE(Control<QRadioButton>(T::IDC_CUSTOM)->isChecked());
    EXPECT_EQ(Edit(T::IDC_RATIO)->text(), "");
    EXPECT_EQ(Edit(T::IDC_DISTANCE)->text(), "35");
    for (int id : {T::IDC_REAR_TENSION, T::IDC_TORQUE, T::IDC_TORQUE_SET, T::IDC_REAR_REFRESH})
        EXPECT_TRUE(Control<QWidget>(id)->isEnabled()) << id;

    // "Custom..." chosen: a new entry with its name typed, then added
    Control<QComboBox>(T::IDC_MEDIA_LIST)->activated(0);
    EXPECT_TRUE(Edit(T::IDC_FAN1)->isEnabled());
    // On the VY series only the first fan can be edited; the others keep their default.
    EXPECT_FALSE(Edit(T::IDC_FAN2)->isEnabled());
    EXPECT_FALSE(Edit(T::IDC_FAN4)->isEnabled());
    EXPECT_EQ(Edit(T::IDC_FAN1)->text(), "5");
    Edit(T::IDC_NAME)->setText("Banner");
    Edit(T::IDC_RATIO)->setText("180");
    Edit(T::IDC_FAN1)->setText("45");
    Click(T::IDC_ADD);
    EXPECT_EQ(Control<QComboBox>(T::IDC_MEDIA_LIST)->currentText(), "Banner");
    EXPECT_FALSE(Edit(T::IDC_NAME)->isEnabled());
    // The entry reads name, ratio, four fans and torque. Only fan 1 was changed, to 45, so the
    // other three stay at 5 and the torque at 70.
    EXPECT_EQ(Load().PrintModeLists.TightenPaperList.back(), "Banner,180,45,5,5,5,70");

    // a gear ratio past the spin's range is refused by the fields, before anything is sent
    testsupport::MessageBoxRecorder boxes;
    Click(T::IDC_EDIT);
    // The spin takes 0 to 500, so 600 brings up the field's own message, and Apply goes no
    // further.
    Edit(T::IDC_RATIO)->setText("600");
    Click(T::IDC_APPLY);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个在 0 和 500 之间的整数。");
    // Without this the next count would include the range message.
    boxes.Clear();
    Edit(T::IDC_RATIO)->setText("200");
    Click(T::IDC_APPLY);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Ratio set success!");
    EXPECT_EQ(GetPrintParam()->PrintModeLists.TightenPaperList.back(), "Banner,200,45,5,5,5,70");
}

TEST_F(TensionInkWindowTest, TighteningLocksItsButtonUntilTheTimerReadsTheTensionAgain) {
    // A short timer keeps the test from waiting out the dialog's normal delay.
    OpenTension().SetTimerLength(10);
    // The first of the four values is the one the front tension field shows.
    board->Boards().SetTension({77, 0, 0, 0});
    Edit(T::IDC_DISTANCE)->setText("10");
    Click(T::IDC_TIGHTEN);
    EXPECT_FALSE(Control<QPushButton>(T::IDC_TIGHTEN)->isEnabled());
    EXPECT_EQ(Edit(T::IDC_FRONT_TENSION)->text(), "77");
    // Changed after the click, so a 79 in the field can only come from the second reading when the
    // timer ends.
    board->Boards().SetTension({79, 0, 0, 0});
    // The events have to run while waiting, otherwise the timer could never fire. The 4000 is just
    // an upper limit.
    EXPECT_TRUE(
        ui::WaitPumpingUntil([&] { return Control<QPushButton>(T::IDC_TIGHTEN)->isEnabled(); }, 4000));
    EXPECT_EQ(Edit(T::IDC_FRONT_TENSION)->text(), "79");
}

TEST_F(TensionInkWindowTest, ExportAndImportGoThroughTheFileDialogs) {
    OpenTension({}, {{"TightenPaperList", "0,2,30,30,30,30,0&1,1,50,50,50,50,0&PET,120,5,10,15,20,70"}});
    const std::string file = (folder.Path() / "media.ini").string();
    std::string filter;
    // Takes the place of the save dialog: it notes the filter offered and returns the path at
    // once.
    ui::SetSaveFileHandler([&](ui::FileFilter f) {
        filter = std::string(f.description);
        return std::optional<std::string>(file);
    });
    // Export and import are links in labels, so the test emits the link's signal in place of a
    // button click.
    Control<QLabel>(T::IDC_EXPORT)->linkActivated("");
    EXPECT_EQ(filter, "INI Files (*.ini)");
    EXPECT_NE(folder.Read("media.ini").find("TightenPaperList=0,2,30,30,30,30,0&1,1,50,50,50,50,0&PET"),
              std::string::npos);

    // Overwrites the exported file, with Mesh and Film in place of PET, so the result shows that
    // the import replaces the list.
    folder.Write("media.ini", "[TightenPaperList]\nTightenPaperList=0,2,30,30,30,30,0&1,1,50,50,50,50,0&"
                              "Mesh,10,1,2,3,4,80&Film,20,5,6,7,8,90\n");
    ui::SetOpenFileHandler([&](ui::FileFilter) { return std::optional<std::string>(file); });
    // The import asks first; this answer lets it go on.
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::Ok};
    Control<QLabel>(T::IDC_IMPORT)->linkActivated("");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "警告：导入参数将导致现有参数被覆盖！\n建议导入前先将有效参数导出保存！\n是否继续？");
    auto* list = Control<QComboBox>(T::IDC_MEDIA_LIST);
    // Of the four entries in the file the first two, 0 and 1, are not listed. Mesh, Film and
    // "Custom..." make three.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "Mesh");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(Edit(T::IDC_NAME)->text(), "Mesh");
    // The last value of the Mesh entry is its torque.
    EXPECT_EQ(Edit(T::IDC_TORQUE)->text(), "80");
}

TEST_F(TensionInkWindowTest, OkStoresTheDistanceAndTheFansCheckAndCloses) {
    OpenTension();
    Edit(T::IDC_DISTANCE)->setText("55");
    Control<QCheckBox>(T::IDC_FANS_BEFORE_PRINT)->setChecked(true);
    // OK itself stores the distance and the fans check; neither Add nor Apply is needed.
    Click(ui::IDOK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const auto& m = Load().MachineSettings;
    EXPECT_EQ(m.TightenPaperLength, 55);
    EXPECT_EQ(m.TightenPaperTurnOnFansBfPrint, 1);
}

TEST_F(TensionInkWindowTest, InkDialogOpensWithTheBoardsParametersAndTheStoredColours) {
    // The two lists run in parallel: K has bit 0, B bit 4 and F bit 8.
    OpenInk({{"ColorNo", "8"}, {"SpecialEightColor", "1"}, {"IfQueryMainTankInkLevel", "0"}},
            {{"InkLevelValidList", "K&B&F"}, {"InkLevelBitList", "0&4&8"}});
    EXPECT_EQ(dialog->windowTitle(), "显示设置");
    EXPECT_EQ(Control<QCheckBox>(1790)->text(), "B");
    EXPECT_EQ(Control<QCheckBox>(1794)->text(), "Br");
    // B is in the stored list, so its box is checked even while it cannot be changed.
    EXPECT_TRUE(Control<QCheckBox>(1790)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(1790)->isEnabled()) << "1795 is off";
    EXPECT_TRUE(Control<QCheckBox>(I::IDC_CLEANING_FLUID)->isEnabled());
    EXPECT_EQ(Edit(1170)->text(), "0");
    EXPECT_TRUE(Edit(1170)->isEnabled());
    EXPECT_EQ(Control<QLabel>(1980)->text(), "0");

    Control<QCheckBox>(I::IDC_SHOW_LEVELS)->setChecked(true);
    EXPECT_TRUE(Control<QCheckBox>(1790)->isEnabled());
    Control<QCheckBox>(1788)->setChecked(true);
    // Deliberately below the lowest allowed value, to see OK correct it instead of refusing.
    Edit(1170)->setText("0");
    Click(ui::IDOK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Edit(1170)->text(), "1") << "the lowest work time is 1";
    EXPECT_EQ(previewRefreshes, 1);
    const PrintParam& p = Load();
    // C is placed between K and B and its bit 1 between 0 and 4, so both lists stay in step and in
    // colour order.
    EXPECT_EQ(p.PrintModeLists.InkLevelValidList, (std::vector<std::string>{"K", "C", "B", "F"}));
    EXPECT_EQ(p.PrintModeLists.InkLevelBitList, (std::vector<int>{0, 1, 4, 8}));
    EXPECT_EQ(p.MachineSettings.IfQueryMainTankInkLevel, 1);
}

TEST_F(TensionInkWindowTest, ASilentInkBoardLeavesDashesInDisabledEdits) {
    // OpenInk would build the dialog straight away, but the fault has to be in place before the
    // constructor reads the board.
    Machine();
    sim::BoardFault silent;
    ASSERT_TRUE(board->Boards().AddFault(0, sim::packet::ISB, silent));
    testsupport::MessageBoxRecorder boxes;
    // the eight unanswered reads keep the window alive: a timer due meanwhile runs
    bool timerRan = false;
    QTimer::singleShot(50, [&] { timerRan = true; });
    // The refresh callback is null here, and OK must still work. The pumping hooks end each wait
    // once the answer is lost.
    dialog = std::make_unique<CDlgInkLevelSetup>(frame, nullptr, nullptr, PumpingHooks());
    EXPECT_TRUE(timerRan);
    // Eight reads fail but the operator gets a single message.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "墨路系统交互失败");
    for (int id : {1976, 1977, 1170, 1171, 1172, 1173, 1174, 1175}) {
        EXPECT_EQ(Edit(id)->text(), "-") << id;
        EXPECT_FALSE(Edit(id)->isEnabled()) << id;
    }
    Click(ui::IDOK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "OK works without a board, sending nothing";
}

} // namespace
