/*
 * Operates the lamp dialogs through their controls and checks the result in three places: the
 * widgets, the stored parameters and the commands that reach a simulated board or the frame
 * recorder. The fixtures load parameters first, then make the board, then the dialog, and take
 * them down in the opposite direction. Message boxes are caught by a recorder, so a refusal can be
 * read as text. The first group covers the newer and older lamp dialogs and the switch between
 * them; the second covers the segment dialog, with a frame that passes segment commands on to the
 * board.
 */
#include "maintenancewin/lampsegmentdialog.h"
#include "maintenancewin/lampsettingsdialog.h"
#include "maintenancewin/lampwindow.h"
#include "maintenancewin/olderlampdialog.h"

#include "control/uvlamps.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "tests/maintenance/lampboard.h"
#include "tests/maintenancewin/pumpingwait.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using maintenancewin::CDialogSetLight;
using maintenancewin::CDialogSetLightSegment;
using maintenancewin::CUVlampContral;

// A lamp dialog over the frame recorder, on a simulated packet machine whose lamps are at 40 % and
// full open.
class LampWindowTest : public testsupport::ParamTest {
protected:
    // The dialog goes first because its hooks reach into the board.
    void TearDown() override {
        dialog.reset();
        board.reset();
        ParamTest::TearDown();
    }

    // Loads the parameters, with keys overriding the defaults below, and builds a new board and
    // dialog. The returned reference is valid until the next Open or the teardown, since the
    // fixture owns the dialog. MmPerPulseX of 0.5 makes 1 mm equal 2 pulses.
    template <typename Dialog> Dialog& Open(const Keys& keys = {}, const Keys& listKeys = {}) {
        Keys all = {{"UVLampCtrl", "1"}, {"MmPerPulseX", "0.5"}, {"UVIfShowWarning", "0"}};
        for (const auto& [key, value] : keys)
            all[key] = value;
        LoadWith(all, listKeys);
        // A test may call Open repeatedly; the former dialog must be gone before the board behind
        // its hooks is replaced.
        dialog.reset();
        board = std::make_unique<lamptest::LampBoard>();
        // Set before the dialog is made, because opening already reads and shows the lamp state.
        board->SetLamps(2, 40, 40);
        frame.device = board->Device();
        auto hooks = board->Hooks();
        // The test and the dialog share one thread, so the wait must not block in the event
        // itself. It is polled with a zero timeout, and the time limit is handed to
        // PumpingWaitAnswer.
        hooks.wait = [this](platform::AutoResetEvent& event, int ms) {
            return lamptest::PumpingWaitAnswer(
                *board, [&event] { return event.Wait(0); }, ms);
        };
        auto made = std::make_unique<Dialog>(frame, nullptr, hooks);
        // The typed reference is taken before the move, as the fixture keeps the dialog as a plain
        // QDialog. Moving the pointer does not move the object.
        Dialog& d = *made;
        dialog = std::move(made);
        return d;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    // Asks whether the control would be visible if the dialog were. Open does not show the dialog,
    // so a plain isVisible would not tell a hidden control from a shown one. The id must belong to
    // a control of the dialog, since the result is used at once.
    bool Shown(int id) const {
        return dialog->findChild<QWidget*>(ui::ControlName(id))->isVisibleTo(dialog.get());
    }
    PrintParam& Param() const { return *GetPrintParam(); }

    // Members are destroyed from last to first, so this order also keeps the frame and board alive
    // longer than the dialog.
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<lamptest::LampBoard> board;
    std::unique_ptr<QDialog> dialog;
};

using D = CDialogSetLight;
using O = CUVlampContral;

TEST_F(LampWindowTest, TheLampTypeShowsLevelsPowersAuxiliaryLampsOrSegments) {
    struct Case {
        const char* lampType;
        const char* ledCtrlType;
        bool levels, powers, auxiliary, segments;
    };
    // Control type 2 brings the auxiliary lamps just with lamp type 1; under lamp type 0 the same
    // 2 changes nothing. Lamp type 1 with control type 7 falls back to the level lists.
    for (const Case& c :
         {Case{"0", "2", true, false, false, false}, Case{"1", "1", false, true, false, false},
          Case{"1", "2", false, true, true, false}, Case{"1", "3", false, true, false, false},
          Case{"1", "4", false, true, false, true}, Case{"1", "7", true, false, false, false}}) {
        const std::string name = std::string(c.lampType) + "," + c.ledCtrlType;
        Open<D>({{"UvLampType", c.lampType}, {"UVLedCtrlType", c.ledCtrlType}});
        EXPECT_EQ(Shown(D::IDC_LEFT_LEVEL), c.levels) << name;
        EXPECT_EQ(Shown(D::IDC_RIGHT_POWER), c.powers) << name;
        EXPECT_EQ(Shown(D::IDC_AUX_MODE), c.auxiliary) << name;
        EXPECT_EQ(Shown(D::IDC_SEGMENTS), c.segments) << name;
        // Visible and enabled differ in the last case: with 1 and 7 the level lists are shown but
        // cannot be changed.
        EXPECT_EQ(Control<QComboBox>(D::IDC_LEFT_LEVEL)->isEnabled(), std::string(c.lampType) == "0") << name;
        EXPECT_EQ(Control<QLabel>(D::IDC_SHUTTER_LABEL)->text(),
                  c.lampType[0] == '1' ? "LED模式" : "光闸模式");
        Open<O>({{"UvLampType", c.lampType}, {"UVLedCtrlType", c.ledCtrlType}});
        EXPECT_EQ(Shown(O::IDC_LEFT_LEVEL), c.levels) << name;
        EXPECT_EQ(Shown(O::IDC_LEFT_POWER), c.powers) << name;
        // The older dialog is judged by whether the auxiliary list is enabled, not by whether it
        // is visible.
        EXPECT_EQ(Control<QComboBox>(O::IDC_AUX_MODE)->isEnabled(), c.auxiliary) << name;
        EXPECT_EQ(Shown(O::IDC_SEGMENTS), c.segments) << name;
    }
}

TEST_F(LampWindowTest, OpeningSelectsTheReportedLevelsAndTheDialogForTheNextCommand) {
    board.reset();
    auto& d = Open<D>({{"IfUseOldLightPara", "1"}});
    EXPECT_EQ(Control<QLabel>(D::IDC_LEFT_STATE)->text(), "40% POWER");
    EXPECT_EQ(Control<QLabel>(D::IDC_SHUTTER_STATE)->text(), "全开");
    EXPECT_EQ(Control<QComboBox>(D::IDC_LEFT_LEVEL)->currentIndex(), 1);
    // Opening alone changes the stored 1 to 0, before a button is pressed, so the next command
    // comes back to this dialog.
    EXPECT_EQ(Load().MachineSettings.IfUseOldLightPara, 0);
    for (int id : D::kApplyButtons)
        EXPECT_TRUE(Button(id)->isEnabled()) << id;

    Button(D::IDC_SWITCH_OLDER)->click();
    // A switch also ends the dialog as rejected; SwitchRequested is what tells it from a plain
    // close.
    EXPECT_TRUE(d.SwitchRequested());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Load().MachineSettings.IfUseOldLightPara, 1);
}

TEST_F(LampWindowTest, ALightTestLocksItsButtonForThreeAndAHalfSeconds) {
    Open<D>();
    Button(D::IDC_LEFT_LIGHT_TEST)->click();
    EXPECT_EQ(board->Timeline().back(), "3664 1 0 3 0");
    EXPECT_FALSE(Button(D::IDC_LEFT_LIGHT_TEST)->isEnabled());
    EXPECT_TRUE(Button(D::IDC_RIGHT_LIGHT_TEST)->isEnabled());
    // The timer is found by its object name, so renaming it in the dialog breaks this lookup.
    auto* timer = dialog->findChild<QTimer*>("10186");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3500);
    // Restarting with 0 lets the timer fire in the next event round instead of after 3.5 seconds.
    // The interval is checked before this, because the restart overwrites it.
    timer->start(0);
    QApplication::processEvents();
    EXPECT_TRUE(Button(D::IDC_LEFT_LIGHT_TEST)->isEnabled());
}

TEST_F(LampWindowTest, ApplyAllShowsTheLimitedValuesBackAndSetsUpTheSegments) {
    Open<D>({{"UvLampType", "1"}, {"UVLedCtrlType", "4"}, {"UVLeftPower", "50"}, {"UVRightPower", "50"}});
    // 0 is below the smallest interval and comes back as 1. Of the delays, 2500 is cut to 2000,
    // while -7 is within range and stays, so negative delays are legal.
    Edit(D::IDC_INTERVAL_PASS)->setText("0");
    Edit(D::kOffsetControls[0][0])->setText("2500");
    Edit(D::kOffsetControls[7][0])->setText("-7");
    Button(D::IDC_APPLY_ALL)->click();
    EXPECT_EQ(Edit(D::IDC_INTERVAL_PASS)->text(), "1");
    EXPECT_EQ(Edit(D::kOffsetControls[0][0])->text(), "2000");
    const auto& m = Load().MachineSettings;
    EXPECT_EQ(m.LeftFrontOpenDelay, 2000);
    EXPECT_EQ(m.RightRearCloseDelay, -7);
    // With control type 4, applying everything also calls the frame's segment sender, exactly
    // once.
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"UvLampSegments 0 -2"}));
}

TEST_F(LampWindowTest, ASilentBoardTurnsOffTheApplyButtonsEachDialogNames) {
    Open<D>();
    // The fault is added after Open, so the dialog has one good answer to show before the board
    // goes silent.
    board->Boards().AddFault(0, 0x20, sim::BoardFault{});
    testsupport::MessageBoxRecorder boxes;
    Button(D::IDC_REFRESH)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "获取UV灯状态失败");
    for (int id : D::kApplyButtons)
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    EXPECT_EQ(Control<QLabel>(D::IDC_LEFT_STATE)->text(), "40% POWER") << "the answer from before";
    // These stay usable after the failure, so the state can be asked for again.
    for (int id : {D::IDC_APPLY_ALL, D::IDC_LAMP_TYPE_APPLY, D::IDC_REFRESH})
        EXPECT_TRUE(Button(id)->isEnabled()) << id;

    // the older dialog turns off its lamp apply alone
    Open<O>();
    // Open has built a new board, and the fault belonged to the one before, so it is added again.
    board->Boards().AddFault(0, 0x20, sim::BoardFault{});
    Button(O::IDC_REFRESH)->click();
    // The recorder still holds the first message; 2 means that this refresh added one and that
    // opening the older dialog added none.
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_FALSE(Button(O::IDC_APPLY)->isEnabled());
    for (int id : {O::IDC_WIDTHS_APPLY, O::IDC_RETURN, O::IDC_REFRESH})
        EXPECT_TRUE(Button(id)->isEnabled()) << id;
}

TEST_F(LampWindowTest, ANumberlessEditStopsTheHandlerWithItsMessage) {
    Open<D>();
    Edit(D::IDC_LAMP_WIDTH)->setText("wide");
    // Drops what opening the dialog sent, so that an empty timeline below proves the apply sent
    // nothing.
    board->ClearTimeline();
    testsupport::MessageBoxRecorder boxes;
    Button(D::IDC_APPLY_ALL)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个数字。");
    EXPECT_TRUE(board->Timeline().empty());
}

TEST_F(LampWindowTest, OlderDialogReturnStoresOnlyValuesThatPassTheirCheck) {
    auto& d = Open<O>({{"IfUseOldLightPara", "0"}, {"UVTimeSet", "5"}});
    // The counterpart of the newer dialog: opening this one stores 1.
    EXPECT_EQ(Load().MachineSettings.IfUseOldLightPara, 1);
    Control<QComboBox>(O::IDC_SHUTTER)->setCurrentIndex(4);
    // 200 is outside 0 to 127. The shutter choice made above is valid, but it must not be stored
    // either, so a failed check leaves no half-saved set.
    Edit(O::IDC_PROTECTION)->setText("200");
    testsupport::MessageBoxRecorder boxes;
    Button(O::IDC_RETURN)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个在 0 和 127 之间的整数。");
    EXPECT_EQ(Load().MachineSettings.UVTimeSet, 5);
    EXPECT_EQ(Load().MachineSettings.UvLightDoor, 0);
    EXPECT_NE(d.result(), QDialog::Accepted);

    // The refused dialog stays open with its entries. After the correction the shutter choice from
    // before is stored together with the time.
    Edit(O::IDC_PROTECTION)->setText("100");
    Button(O::IDC_RETURN)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Load().MachineSettings.UVTimeSet, 100);
    EXPECT_EQ(Load().MachineSettings.UvLightDoor, 4);
}

TEST_F(LampWindowTest, OlderDialogAdjustButtonsMarginsAndExtension) {
    Open<O>({{"UVLampExtendDis", "60"}, {"UVPlateWidth", "10"}});
    EXPECT_EQ(Edit(O::IDC_FINE_ADJUST)->text(), "2");
    // "+" under the switch-on adjustment widens the base plate; the fine adjust stays
    Button(O::IDC_PLATE_WIDER)->click();
    // One press adds 20 to the stored 10. Two presses down then go from 30 to 10 and stop at 0
    // instead of -10.
    EXPECT_EQ(Edit(O::IDC_PLATE_WIDTH)->text(), "30");
    EXPECT_EQ(Edit(O::IDC_FINE_ADJUST)->text(), "2");
    Button(O::IDC_PLATE_NARROWER)->click();
    Button(O::IDC_PLATE_NARROWER)->click();
    EXPECT_EQ(Edit(O::IDC_PLATE_WIDTH)->text(), "0");
    Button(O::IDC_FINE_UP)->click();
    EXPECT_EQ(Edit(O::IDC_FINE_ADJUST)->text(), "3");
    EXPECT_EQ(Load().MachineSettings.UVPlateWidth, 10) << "nothing stored before the widths apply";

    Edit(O::IDC_MARGIN_LEFT)->setText("10"); // under "UV灯右边距"
    Edit(O::IDC_MARGIN_RIGHT)->setText("4"); // under "UV灯左边距"
    Button(O::IDC_WIDTHS_APPLY)->click();
    ASSERT_TRUE(board->Boards().WaitIdle(1000));
    // Margins reach the board in pulses: 10 / 0.5 = 20 and 4 / 0.5 = 8.
    EXPECT_EQ(board->Boards().Lamps().margins, (std::array<std::int32_t, 2>{20, 8}));
    const auto& m = Load().MachineSettings;
    // The numbers fit base plate width plus 25 for each fine step: 60 was 10 + 2 * 25, and now 0 +
    // 3 * 25 gives 75.
    EXPECT_EQ(m.UVLampExtendDis, 75);
    EXPECT_EQ(m.UVMarginLeft, 10);
    EXPECT_EQ(m.UVPlateWidth, 0);

    // the lamp type list switches the level lists and the shutter label at once
    Control<QComboBox>(O::IDC_LAMP_TYPE)->setCurrentIndex(1);
    EXPECT_FALSE(Control<QComboBox>(O::IDC_LEFT_LEVEL)->isEnabled());
    EXPECT_EQ(Control<QLabel>(O::IDC_SHUTTER_LABEL)->text(), "LED模式");
}

TEST_F(LampWindowTest, TheCommandOpensTheChosenDialogAndTheOneSwitchedTo) {
    // The fixture's Open is not used, because the function under test creates the dialogs itself.
    LoadWith({{"IfUseOldLightPara", "1"}});
    board = std::make_unique<lamptest::LampBoard>();
    frame.device = board->Device();
    std::vector<int> opened;
    // each dialog, once up, is closed the way the test says: the older one switches, the newer returns
    std::function<void()> answer = [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!shown) {
            QTimer::singleShot(5, answer);
            return;
        }
        opened.push_back(shown->objectName().toInt());
        const int button = opened.size() == 1 ? int{O::IDC_SWITCH_NEWER} : int{D::IDC_RETURN};
        ui::FindControl<QPushButton>(shown, button)->click();
        // Set up again just after the first dialog. After the second there is nothing left to
        // answer, and another round would go on polling.
        if (opened.size() == 1)
            QTimer::singleShot(5, answer);
    };
    // Has to be scheduled before the next call, which does not return until both dialogs are
    // closed.
    QTimer::singleShot(5, answer);
    maintenancewin::OpenUvLampDialog(frame, nullptr, board->Hooks());
    EXPECT_EQ(opened, (std::vector<int>{O::IDD, D::IDD}));
    EXPECT_EQ(Load().MachineSettings.IfUseOldLightPara, 0);
}

// ---- segments ----

// The frame's segment sender on the simulated machine, as the main window has it.
class SegmentFrame : public testsupport::FrameLinkRecorder {
public:
    // Records the call first and then runs the real sender with the same arguments, so a test can
    // check both the request and the frames on the board. The device is read when the call is
    // made, so the board set by the fixture is used. The empty sleep hook removes the sender's
    // pauses.
    void SendUvLampSegments(int feed, const TaskRecord* task, int mode) override {
        FrameLinkRecorder::SendUvLampSegments(feed, task, mode);
        control::UvLampHooks hooks;
        hooks.device = [this] { return device; };
        hooks.sleep = [](int) {};
        control::UvLampControl(hooks).SendUvLampSegments(feed, task, mode);
    }
};

// Fixture for the segment dialog. A segment is 15 long unless a test says otherwise, so a length
// of 300 uses 20 rows, with indices 0 to 19.
class LampSegmentWindowTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        dialog.reset();
        board.reset();
        ParamTest::TearDown();
    }
    // Same order as in the other fixture: parameters, board, frame device, dialog. Here the dialog
    // is also shown, as the tests move the focus between its edits and read it back.
    CDialogSetLightSegment& Open(const Keys& keys, const Keys& listKeys = {}) {
        Keys all = {{"SegUVOneSegLength", "15"}, {"UVLampCtrl", "1"}};
        for (const auto& [key, value] : keys)
            all[key] = value;
        LoadWith(all, listKeys);
        board = std::make_unique<lamptest::LampBoard>();
        frame.device = board->Device();
        dialog = std::make_unique<CDialogSetLightSegment>(frame, nullptr);
        dialog->show();
        return *dialog;
    }
    // Goes through RowControls because the identifiers of the rows do not follow one formula.
    QLineEdit* PowerEdit(int row, bool right = false) const {
        const auto ids = CDialogSetLightSegment::RowControls(row);
        return ui::FindControl<QLineEdit>(dialog.get(), right ? ids.rightEdit : ids.leftEdit);
    }
    QCheckBox* Switch(int row) const {
        return ui::FindControl<QCheckBox>(dialog.get(), CDialogSetLightSegment::RowControls(row).leftCheck);
    }
    QLineEdit* Edit(int id) const { return ui::FindControl<QLineEdit>(dialog.get(), id); }
    // Delivers a release near the corner straight to the dialog, as if no control were hit.
    // sendEvent returns after the event is handled, so the effect can be checked at once.
    void ClickBackground() {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &release);
    }
    void Apply() { ui::FindControl<QPushButton>(dialog.get(), CDialogSetLightSegment::IDC_APPLY)->click(); }
    // Counts from the creation of the board, as nothing clears the trace. Tests with more than one
    // apply must therefore compare running totals, and wait for the board to be idle first.
    int PowerCommands() {
        int n = 0;
        for (const auto& e : board->Boards().Trace())
            n += e.kind == sim::BoardTraceKind::Command && e.identifier == 0x59A;
        return n;
    }

    SegmentFrame frame;
    std::unique_ptr<lamptest::LampBoard> board;
    std::unique_ptr<CDialogSetLightSegment> dialog;
};

using S = CDialogSetLightSegment;

TEST_F(LampSegmentWindowTest, RowIdentifiersFollowTheTemplate) {
    // Samples from both sides of the breaks in the numbering. From row 4 on, the right edits fit a
    // step of two: 1209 + 25 * 2 = 1259 for row 29.
    EXPECT_EQ(S::RowControls(3).leftSpin, 1998);
    EXPECT_EQ(S::RowControls(4).rightEdit, 1209);
    EXPECT_EQ(S::RowControls(5).leftCheck, 859);
    EXPECT_EQ(S::RowControls(5).rightSpin, 1212);
    EXPECT_EQ(S::RowControls(29).leftEdit, 1198);
    EXPECT_EQ(S::RowControls(29).rightEdit, 1259);
}

TEST_F(LampSegmentWindowTest, TheLengthEnablesItsRowsAndAClickBesideFillsThem) {
    Open({{"SegUVLength", "300"}});
    // 300 / 15 is 20 rows, so index 19 is the last one enabled.
    EXPECT_TRUE(PowerEdit(19)->isEnabled());
    EXPECT_FALSE(PowerEdit(20)->isEnabled());
    EXPECT_FALSE(PowerEdit(20, true)->isEnabled());

    Edit(S::IDC_LEFT_ALL_POWER)->setText("80");
    // The edit is given the focus before the click, as it would have it after typing.
    Edit(S::IDC_LEFT_ALL_POWER)->setFocus();
    ClickBackground();
    EXPECT_EQ(PowerEdit(0)->text(), "80");
    EXPECT_EQ(PowerEdit(19)->text(), "80");
    EXPECT_EQ(PowerEdit(20)->text(), "10") << "a disabled row keeps its value";
    // The value for all left powers must not spill into the right column.
    EXPECT_EQ(PowerEdit(0, true)->text(), "10");

    ui::FindControl<QCheckBox>(dialog.get(), S::IDC_LEFT_ALL)->click();
    EXPECT_TRUE(Switch(19)->isChecked());
    EXPECT_FALSE(Switch(20)->isChecked());

    // 301 / 15 is a little over 20, and a started segment counts as a whole one: 21 rows, with
    // index 20 the last.
    Edit(S::IDC_LENGTH)->setText("301");
    Edit(S::IDC_LENGTH)->setFocus();
    ClickBackground();
    EXPECT_TRUE(PowerEdit(20)->isEnabled());
    EXPECT_FALSE(PowerEdit(21)->isEnabled());
}

TEST_F(LampSegmentWindowTest, ApplySendsOnePowerALampWhenAllAreEqualElseOneASegment) {
    Open({{"SegUVLength", "300"}}, {{"SegUVSwitchList_L", "1,1"}});
    Apply();
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"UvLampSegments 0 -2"}));
    ASSERT_TRUE(board->Boards().WaitIdle(1000));
    // All powers are still equal, so one command per lamp is enough.
    EXPECT_EQ(PowerCommands(), 2);
    // The two switched-on segments are the two lowest bits of the left lamp's mask.
    EXPECT_EQ(board->Boards().Lamps().segmentBits[0][0], 0x03);

    PowerEdit(4)->setText("500");
    {
        testsupport::MessageBoxRecorder boxes;
        Apply();
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << "the power held is told";
        EXPECT_NE(shown[0].text.find("500"), std::string::npos);
    }
    EXPECT_EQ(PowerEdit(4)->text(), "100") << "stored within 10-100 and shown so";
    ASSERT_TRUE(board->Boards().WaitIdle(1000));
    // 2 from the first apply, then 20 for the left lamp, whose powers now differ, and 1 for the
    // right lamp, where they are still equal.
    EXPECT_EQ(PowerCommands(), 2 + 20 + 1);
    EXPECT_EQ(board->Boards().Lamps().segmentPowers[0][4], 100);
}

TEST_F(LampSegmentWindowTest, ALengthThatIsNoNumberIsRefusedOnItsEditAndNothingStoredOrSent) {
    Open({{"SegUVLength", "300"}}, {{"SegUVSwitchList_L", "1,1,1"}});
    testsupport::MessageBoxRecorder boxes;
    // The second text ends in the letter O. A parser that stops at the first bad character would
    // accept it as 30.
    for (const char* typed : {"abc", "30O"}) {
        SCOPED_TRACE(typed);
        Edit(S::IDC_LENGTH)->setText(typed);
        Apply();
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, res::LoadString(ui::kEnterNumber));
        // The focus is back on the refused edit, ready for the correction.
        EXPECT_EQ(dialog->focusWidget(), Edit(S::IDC_LENGTH));
        boxes.Clear();
    }
    EXPECT_TRUE(frame.Calls().empty()) << "nothing sent";
    const auto& s = Load().MachineSettings.LampSegments;
    EXPECT_EQ(s.SegUVLength, 300);
    // A length of 30 would leave 2 segments, so index 2 is the first that such a misreading would
    // switch off.
    EXPECT_EQ(s.SegUVSwitchList_L[2], 1) << "no segment switched off";
}

TEST_F(LampSegmentWindowTest, ALampTooLongIsRefusedAndTheStoredSegmentsSentAllTheSame) {
    Open({{"SegUVLength", "300"}});
    // 30 rows of 15 reach 450, so 451 is the first whole length that does not fit.
    Edit(S::IDC_LENGTH)->setText("451");
    PowerEdit(0)->setText("70");
    testsupport::MessageBoxRecorder boxes;
    Apply();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "UV lamp too long!");
    EXPECT_EQ(Edit(S::IDC_LENGTH)->text(), "300.00");
    // The refusal discards the other entries too: the 70 typed above is gone, and the stored 10 is
    // shown again.
    EXPECT_EQ(PowerEdit(0)->text(), "10");
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"UvLampSegments 0 -2"}));

    // The longest length that fits; it enables the last row, index 29.
    Edit(S::IDC_LENGTH)->setText("450");
    Apply();
    EXPECT_TRUE(PowerEdit(29)->isEnabled());
    PowerEdit(0)->setText("70");
    ui::FindControl<QPushButton>(dialog.get(), S::IDC_OK)->click();
    EXPECT_EQ(Load().MachineSettings.LampSegments.SegUVPowerList_L[0], 10) << "OK closes without storing";
    // The length was stored by the apply before, so it outlasts the close, unlike the power typed
    // after it.
    EXPECT_EQ(Load().MachineSettings.LampSegments.SegUVLength, 450);
}

} // namespace
