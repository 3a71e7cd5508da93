/*
 * Drives the dialog that calibrates the X and Y motor pulse lengths, from opening on loaded
 * settings to what is saved. The fixture puts a recording device behind a recording frame and
 * makes the machine ready before the dialog exists. X is measured by a move whose waiting and
 * encoder reading are replaced through hooks; Y is corrected from a typed measurement, for which a
 * pattern can be printed. New pulse lengths stay in the edits until Apply or OK stores them.
 */
#include "calibrationwin/xymotordialog.h"

#include "machine/events.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "testprint/testprintjob.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "ui/controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using calibrationwin::CXyMotorCaliDlg;
using platform::MessageAnswer;
using testsupport::MessageBoxRecorder;

class XyMotorDialogTest : public testsupport::ParamTest {
protected:
    // The base teardown runs before members are destroyed, so the dialog is dropped here first
    // rather than outliving it.
    void TearDown() override {
        dialog.reset();
        ParamTest::TearDown();
    }
    CXyMotorCaliDlg& Open(const Keys& keys = {}, calibrationwin::TestPrintLaunch launch = {}) {
        Keys all = {{"RasterRes", "600"},         {"MmPerPulseX", "0.01"},     {"MmPerPulseY", "0.02"},
                    {"XMotorMoveLength", "1000"}, {"YMotorMoveLength", "500"}, {"XMotorMoveDir", "1"}};
        for (const auto& [k, v] : keys)
            all[k] = v;
        LoadWith(all);
        // Device, permissions and ready state are set before the dialog is constructed over the
        // frame, so tests start from a machine that may move and print.
        frame.device = &device;
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(machine::state::kReady);
        dialog = std::make_unique<CXyMotorCaliDlg>(frame, nullptr, std::move(launch));
        return *dialog;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    void Type(int id, const QString& text) const {
        Edit(id)->setText(text);
        emit Edit(id)->textEdited(text);
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        // Keys go where Qt would deliver them, to the focused control, or to the dialog when none
        // has the focus.
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(target, &event);
    }

    testsupport::FrameLinkRecorder frame;
    testsupport::RecordingDevice device;
    std::unique_ptr<CXyMotorCaliDlg> dialog;
};

TEST_F(XyMotorDialogTest, OpensOnTheSettingsWithApplyAndComputeOff) {
    Open({{"MmPerPulseX", "0.0100012345"}});
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_X_PULSE)->text(), "0.0100012345");
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_Y_PULSE)->text(), "0.02");
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_X_MOVE_LENGTH)->text(), "1000");
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_Y_STEP_LENGTH)->text(), "500");
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_Y_ACTUAL_LENGTH)->text(), "500");
    EXPECT_TRUE(Control<QRadioButton>(CXyMotorCaliDlg::IDC_RIGHTWARD)->isChecked());
    EXPECT_FALSE(Button(CXyMotorCaliDlg::IDC_APPLY)->isEnabled());
    EXPECT_FALSE(Button(CXyMotorCaliDlg::IDC_COMPUTE)->isEnabled());
    Type(CXyMotorCaliDlg::IDC_X_MOVE_LENGTH, "900");
    EXPECT_TRUE(Button(CXyMotorCaliDlg::IDC_APPLY)->isEnabled());
    // The X move length plays no part in the Y computation, so it enables Apply but not Compute.
    EXPECT_FALSE(Button(CXyMotorCaliDlg::IDC_COMPUTE)->isEnabled());
}

TEST_F(XyMotorDialogTest, TheMeasuredFeedComputesYOnceAndZeroIsRefused) {
    Open();
    Type(CXyMotorCaliDlg::IDC_Y_ACTUAL_LENGTH, "499");
    EXPECT_TRUE(Button(CXyMotorCaliDlg::IDC_APPLY)->isEnabled());
    ASSERT_TRUE(Button(CXyMotorCaliDlg::IDC_COMPUTE)->isEnabled());
    Button(CXyMotorCaliDlg::IDC_COMPUTE)->click();
    // 0.02 * 499 / 500 = 0.01996: the same pulses covered less than planned, so each is shorter.
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_Y_PULSE)->text(), "0.01996");
    // Compute goes off after use, since a second press would scale the corrected value again.
    EXPECT_FALSE(Button(CXyMotorCaliDlg::IDC_COMPUTE)->isEnabled());
    EXPECT_EQ(GetPrintParam()->MachineSettings.MmPerPulseY, 0.02) << "stored by Apply or OK only";

    MessageBoxRecorder boxes;
    // A planned length of 0 would mean dividing by zero, so the refusal leaves the earlier result
    // in the edit.
    Type(CXyMotorCaliDlg::IDC_Y_STEP_LENGTH, "0");
    Type(CXyMotorCaliDlg::IDC_Y_ACTUAL_LENGTH, "499");
    Button(CXyMotorCaliDlg::IDC_COMPUTE)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, calibration::RefusalText(calibration::XyRefusal::YValues));
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_Y_PULSE)->text(), "0.01996");
}

TEST_F(XyMotorDialogTest, ApplyAndOkStoreTheValuesThatComeBackWithTheirDigits) {
    Open();
    Control<QRadioButton>(CXyMotorCaliDlg::IDC_LEFTWARD)->click();
    Type(CXyMotorCaliDlg::IDC_X_PULSE, "0.01000125");
    Type(CXyMotorCaliDlg::IDC_Y_PULSE, "0.0199612345");
    Type(CXyMotorCaliDlg::IDC_X_MOVE_LENGTH, "1234.5678");
    Type(CXyMotorCaliDlg::IDC_Y_STEP_LENGTH, "321.25");
    Button(CXyMotorCaliDlg::IDC_APPLY)->click();
    EXPECT_FALSE(Button(CXyMotorCaliDlg::IDC_APPLY)->isEnabled());
    const auto& m = Load().MachineSettings;
    EXPECT_EQ(m.XMotorMoveDir, 0);
    EXPECT_EQ(m.MmPerPulseX, 0.01000125);
    EXPECT_EQ(m.MmPerPulseY, 0.0199612345);
    EXPECT_EQ(m.XMotorMoveLength, 1234.5678);
    EXPECT_EQ(m.YMotorMoveLength, 321.25);
    // A new dialog built from the stored values shows whether the typed digits come back in full.
    dialog.reset();
    dialog = std::make_unique<CXyMotorCaliDlg>(frame, nullptr);
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_X_PULSE)->text(), "0.01000125");
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_Y_PULSE)->text(), "0.0199612345");
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_X_MOVE_LENGTH)->text(), "1234.5678");

    // a refused edit keeps the dialog open and stores nothing
    MessageBoxRecorder boxes;
    // Text that is no number keeps OK from accepting the dialog; a valid 800 then lets the same
    // button through.
    Type(CXyMotorCaliDlg::IDC_X_MOVE_LENGTH, "far");
    Button(ui::IDOK)->click();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(dialog->isVisible() || dialog->result() != QDialog::Accepted);
    Type(CXyMotorCaliDlg::IDC_X_MOVE_LENGTH, "800");
    Button(ui::IDOK)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Load().MachineSettings.XMotorMoveLength, 800);
}

TEST_F(XyMotorDialogTest, WhileTheCarriageMovesTheDialogStays) {
    Open();
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    // the counter answers at once; the move ends when the test says so
    int queries = 0;
    // Each wait counts as one answered query. The first reading, before the move, is 0 and the
    // later one 94500.
    dialog->Hooks().replyWait = [&](platform::AutoResetEvent&, int) { return ++queries > 0; };
    dialog->Hooks().encoderCount = [&] { return queries == 1 ? 0 : 94500; };
    int slices = 0;
    dialog->Hooks().between = [&] {
        // The first slice of the wait tries to reject, confirm and close, and presses the button
        // again; later slices signal the end of the move.
        if (++slices == 1) {
            dialog->reject();
            Button(ui::IDOK)->click();
            dialog->close();
            EXPECT_TRUE(dialog->Busy());
            Button(CXyMotorCaliDlg::IDC_X_CALIBRATE)->click(); // a second press: nothing more is sent
        } else {
            machine::DataReceivedEvent.Set();
        }
    };
    dialog->show();
    // Clears a signal left from earlier, which could end the move before the first slice ran.
    machine::DataReceivedEvent.Reset();
    Button(CXyMotorCaliDlg::IDC_X_CALIBRATE)->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    // One query, one move, one query: the second press sent nothing to the device.
    EXPECT_EQ(device.Codes(), (std::vector<int>{3222, 3054, 3222}));
    // The numbers fit four counts per dot: 94500 / 4 / 600 * 25.4 = 1000.125 mm, covered with 1000
    // / 0.01 = 100000 pulses, which gives 0.01000125 mm each.
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_X_PULSE)->text(), "0.01000125");
    EXPECT_TRUE(Button(CXyMotorCaliDlg::IDC_APPLY)->isEnabled());
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // Once the move is over, the same call closes the dialog.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(XyMotorDialogTest, TheMoveButtonPrintsTheYPatternAndTurnsComputeOn) {
    std::unique_ptr<testprint::TestPrintJob> started;
    Open({}, {.startTestPrint = [&](std::unique_ptr<testprint::TestPrintJob> job) {
             started = std::move(job);
             return true;
         }});
    Type(CXyMotorCaliDlg::IDC_Y_STEP_LENGTH, "250");
    Button(CXyMotorCaliDlg::IDC_Y_MOVE)->click();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->TestCode, testprint::code::kYMotorCali);
    EXPECT_EQ(frame.gate.MachineState(), machine::state::kPrinting);
    EXPECT_TRUE(Button(CXyMotorCaliDlg::IDC_COMPUTE)->isEnabled());
    // The move saves the typed 250 without Apply, and Compute is on though no measured length was
    // typed.
    EXPECT_EQ(Load().MachineSettings.YMotorMoveLength, 250);
}

TEST_F(XyMotorDialogTest, CtrlShortcutsAndArrowsReachTheFrame) {
    Open();
    dialog->show();
    Edit(CXyMotorCaliDlg::IDC_X_PULSE)->setFocus();
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    Key(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    Key(QEvent::KeyRelease, Qt::Key_P, Qt::ControlModifier);
    Key(QEvent::KeyRelease, Qt::Key_Control);
    Key(QEvent::KeyPress, Qt::Key_Left);
    Key(QEvent::KeyRelease, Qt::Key_Left);
    const auto calls = frame.Calls();
    // The calls are looked up one by one, so their order is not checked; 37 is the Windows key
    // code for Left.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RunCommand 32778"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "KeyDown 37"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "KeyUp 37"), calls.end());
    EXPECT_EQ(Edit(CXyMotorCaliDlg::IDC_X_PULSE)->text(), "0.01") << "the arrows do not reach the edit";
}

} // namespace
