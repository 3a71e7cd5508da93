/*
 * Drives the Z-axis dialog with synthetic Qt events and checks what comes out at its two ends, the
 * simulated motion board and the recorded frame. The fixture hands the board's device to the frame
 * and builds the dialog on that frame, so a press travels from button to dialog to board. Jogs()
 * waits for the board, picks the jog commands out of its trace and clears the trace, so an
 * expectation covers what happened since the previous call. Keys take the other way and end in the
 * frame recorder.
 */
#include "maintenancewin/zaxisdialog.h"

#include "params/printparam.h"
#include "tests/maintenance/lampboard.h"
#include "tests/maintenancewin/mouse.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/updownbtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using maintenancewin::CZxisControl;
using Z = CZxisControl;
using Lines = std::vector<std::string>;

using maintenancewintest::Mouse;

class ZAxisWindowTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        LoadWith({{"PrinterSeries", "VY"}, {"MmPerPulseZ", "0.005"}});
        board = std::make_unique<lamptest::LampBoard>();
        frame.device = board->Device();
        dialog = std::make_unique<CZxisControl>(frame, nullptr);
    }
    // Runs in the reverse order of SetUp: the dialog was built on a frame that holds the board's
    // device, so it goes before the board.
    void TearDown() override {
        dialog.reset();
        board.reset();
        ParamTest::TearDown();
    }
    // The Z jogs the motion board received: "2,1" up, "2,0" down, "2,128" stop.
    Lines Jogs() {
        // The trace is read once the board is idle, so that commands still under way are included.
        // A timeout fails the test but does not end the function.
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        Lines lines;
        for (const auto& e : board->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == 0x312 && e.data.size() >= 2)
                lines.push_back(std::to_string(e.data[0]) + "," + std::to_string(e.data[1]));
        board->Boards().ClearTrace();
        return lines;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }

    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<lamptest::LampBoard> board;
    std::unique_ptr<CZxisControl> dialog;
};

TEST_F(ZAxisWindowTest, HeldButtonsJogAndStopOnReleaseLostMouseAndClose) {
    EXPECT_EQ(dialog->windowTitle(), "横梁控制");
    auto* up = Control<ui::CUpDownBtn>(Z::IDC_UP);
    auto* down = Control<ui::CUpDownBtn>(Z::IDC_DOWN);
    ASSERT_TRUE(up && down);
    Mouse(up, QEvent::MouseButtonPress);
    Mouse(up, QEvent::MouseButtonRelease);
    // The dialog sends a stop for this release as well, which accounts for the second "2,128"
    // below.
    Mouse(dialog.get(), QEvent::MouseButtonRelease); // over the dialog, no jog running
    EXPECT_EQ(Jogs(), (Lines{"2,1", "2,128", "2,128"}));

    Mouse(down, QEvent::MouseButtonPress);
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(down, &lost);
    EXPECT_EQ(Jogs(), (Lines{"2,0", "2,128"})) << "the button lost the mouse without a release";

    Mouse(up, QEvent::MouseButtonPress);
    dialog->reject();
    EXPECT_EQ(Jogs(), (Lines{"2,1", "2,128"})) << "closing while held stops the beam";
}

TEST_F(ZAxisWindowTest, FieldsStartAtZeroAndTheArrowsGoToTheFrame) {
    EXPECT_EQ(Control<QLineEdit>(Z::IDC_DISTANCE)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>(Z::IDC_THICKNESS)->text(), "0");
    auto* distance = Control<QLineEdit>(Z::IDC_DISTANCE);
    distance->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(distance, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(distance, &release);
    // Qt::Key_Up arrives as 38, the Windows virtual-key code of the up arrow, so the key is
    // translated on its way to the frame.
    EXPECT_EQ(frame.Calls(), (Lines{"KeyDown 38", "KeyUp 38"}));
}

TEST_F(ZAxisWindowTest, AFieldThatIsNoNumberSendsNothing) {
    // Has to exist before the click, or it would miss the message box.
    testsupport::MessageBoxRecorder boxes;
    Control<QLineEdit>(Z::IDC_DISTANCE)->setText("abc");
    Control<QPushButton>(Z::IDC_MOVE_UP)->click();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(board->Boards().WaitIdle(1000));
    for (const auto& e : board->Boards().Trace())
        EXPECT_NE(e.identifier, 0x313);
}

} // namespace
