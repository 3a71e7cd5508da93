/*
 * Opens the calibration dialog on prepared parameters, works its controls by identifier as an
 * operator would, and compares the texts, the state of Apply and what reaches the recorders.
 * Parameters are loaded before a dialog is built, because its start-up takes its values from them.
 * One fixture records the frame's calls, a second adds a device on a simulated machine so that
 * real move frames can be read back, and a third has a frame that can refuse a test print and
 * keeps the jobs it is given. Message boxes are answered by a recorder, so no test waits for a
 * user.
 */
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calibrationowner.h"

#include "calibration/horicells.h"
#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "params/printparam.h"
#include "platform/carddriver.h"
#include "testprint/testfactory.h"
#include "testprint/testprintjob.h"
#include "tests/calibration/horigrid_fixture.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/spinedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace cal = calibration;
using calibrationwin::CDialogCalibrationMuti;
using calibrationwin::CTestHorizontalDlg;
using D = CDialogCalibrationMuti;

// Common ground for the tests that need the dialog with a recording frame. The dialog is built on
// the frame of the same fixture, so the frame has to outlive it.
class CalibrationDialogTest : public testsupport::ParamTest {
protected:
    // The dialog goes before the base fixture cleans up, so it is not alive while the parameters
    // it was opened on are taken down.
    void TearDown() override {
        dialog.reset();
        ParamTest::TearDown();
    }

    // Loads the keys first and builds the dialog second; the other order would start it on the
    // parameters from before. The new dialog is built before the assignment destroys an old one,
    // so a test that opens twice resets the pointer in between.
    CDialogCalibrationMuti& Open(const Keys& keys = {}, const Keys& listKeys = {}) {
        LoadWith(keys, listKeys);
        dialog = std::make_unique<CDialogCalibrationMuti>(frame, nullptr);
        return *dialog;
    }

    // Four colour rows and the eight white rows in twelve groups: every cell of K to Y and W1 to W8
    // shows a head and takes typing.
    CDialogCalibrationMuti& OpenEveryRowTyped() {
        const testsupport::Arrangement a{.colours = 12, .whites = 8, .groups = 12};
        auto listKeys = testsupport::ArrangementListKeys(a);
        // List entries are separated by ampersands, so this one string offers three speeds.
        listKeys["SpeedDisplayList"] = "Low&Middle&High";
        return Open(testsupport::ArrangementKeys(a), listKeys);
    }

    // Searches from the dialog downwards. Cells of a panel go through CellEdit instead, since the
    // same number can occur in the dialog and in a panel.
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    QPushButton* Apply() const { return Button(D::IDC_APPLY); }
    // A cell's edit, looked up in its own panel: the panels repeat identifiers of the dialog.
    static QLineEdit* CellEdit(CTestHorizontalDlg* panel, int row, int column) {
        return panel->Cell(cal::CellIndex(row, column))->Edit();
    }
    // Index 1 is the reverse panel. The plus, minus and zero buttons work on the panel of the
    // current tab, so a test selects the tab before it clicks them.
    void ShowReverseTab() const { Control<QTabWidget>(D::IDC_TAB)->setCurrentIndex(1); }

    // Declared before the dialog: members are destroyed in reverse order, so the frame is still
    // there should the dialog be destroyed with the fixture.
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CDialogCalibrationMuti> dialog;
};

TEST_F(CalibrationDialogTest, BulkButtonsMoveTheShownPanelWithinItsRange) {
    OpenEveryRowTyped();
    ShowReverseTab();
    QLineEdit* cell = CellEdit(dialog->ReversePanel(), 0, 1);
    // Ties the cell at row 0, column 1 of the reverse panel to its control number, so the lookup
    // by row and column and the one by identifier must agree.
    ASSERT_EQ(cell, ui::FindControl<QLineEdit>(dialog->ReversePanel(), 1097));
    struct Case {
        const char* typed;
        int button;
        const char* shown;
    };
    // The second and third cases cross the limits: 98 plus 5 would be 103 and is held at 100, and
    // -97 minus 5 would be -102 and is held at -100. The others stay inside and move by exactly
    // the step.
    for (const Case& c :
         {Case{"7", D::IDC_PLUS1, "8"}, Case{"98", D::IDC_PLUS5, "100"}, Case{"-97", D::IDC_MINUS5, "-100"},
          Case{"3", D::IDC_MINUS1, "2"}, Case{"3", D::IDC_PLUS1, "4"}}) {
        cell->setText(c.typed);
        // Typing into the cell enables Apply as well, so it is switched off after the typing; what
        // is found enabled below is then the work of the click.
        Apply()->setEnabled(false);
        Button(c.button)->click();
        EXPECT_EQ(cell->text(), c.shown) << c.typed;
        EXPECT_TRUE(Apply()->isEnabled());
    }
    EXPECT_EQ(CellEdit(dialog->ForwardPanel(), 0, 1)->text(), "0") << "the hidden panel stays";
    // This cell is never typed into and so adds up all five clicks: 0, then 1, 6, 1, 0 and finally
    // 1.
    EXPECT_EQ(CellEdit(dialog->ReversePanel(), 0, 0)->text(), "1") << "every enabled reverse cell moves";
}

TEST_F(CalibrationDialogTest, ZeroAsksFirstAndKeepsTheReferenceAndDisabledCells) {
    OpenEveryRowTyped();
    CTestHorizontalDlg* forward = dialog->ForwardPanel();
    // Every cell gets 9 and the reference 5, two values that zeroing would visibly remove.
    // UpdateData with false carries Values into the edits; with true it reads the edits back and
    // checks them.
    forward->Values.fill(9);
    forward->Values[cal::kReferenceCell] = 5;
    forward->UpdateData(false);
    // Comes after the cell at row 0, column 2 was given its 9, so a 9 that survives shows that
    // zeroing skips disabled cells.
    dialog->DisableCellRange(0, 2, 2, true);
    Apply()->setEnabled(false);

    // The first answer is Cancel: the question is asked, but neither the cells nor Apply may
    // change.
    testsupport::MessageBoxRecorder boxes(platform::MessageAnswer::Cancel);
    Button(D::IDC_ZERO)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "重置?");
    EXPECT_EQ(boxes.Shown()[0].caption, "提示");
    EXPECT_EQ(boxes.Shown()[0].buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(CellEdit(forward, 0, 1)->text(), "9");
    EXPECT_FALSE(Apply()->isEnabled());

    boxes.Answer(platform::MessageAnswer::Ok);
    Button(D::IDC_ZERO)->click();
    // The recorder keeps counting across both clicks, so 2 means one question for each.
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(CellEdit(forward, 0, 1)->text(), "0");
    EXPECT_EQ(CellEdit(forward, 15, 7)->text(), "0");
    EXPECT_EQ(CellEdit(forward, 0, 0)->text(), "5") << "the forward reference";
    EXPECT_EQ(CellEdit(forward, 0, 2)->text(), "9") << "a disabled cell";
    EXPECT_TRUE(Apply()->isEnabled());
}

TEST_F(CalibrationDialogTest, ABadCellStopsTheBulkButtonsWithItsMessage) {
    OpenEveryRowTyped();
    CellEdit(dialog->ForwardPanel(), 0, 1)->setText("4");
    // 101 is one past the upper limit. The cell lies after the one holding 4, so a 4 that is still
    // there shows that the whole panel is checked before any cell is moved.
    CellEdit(dialog->ForwardPanel(), 3, 7)->setText("101");
    testsupport::MessageBoxRecorder boxes;
    Button(D::IDC_PLUS1)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个在 -100 和 100 之间的整数。");
    EXPECT_EQ(CellEdit(dialog->ForwardPanel(), 0, 1)->text(), "4");
}

// What was typed but not applied must not survive a hide and a show. One field is taken from each
// area: a panel cell, a vertical value and the step.
TEST_F(CalibrationDialogTest, HidingAndShowingDropsUnappliedEdits) {
    Open();
    dialog->show();
    ShowReverseTab();
    CellEdit(dialog->ReversePanel(), 2, 3)->setText("42");
    Control<QLineEdit>(360)->setText("17");
    Control<QLineEdit>(D::IDC_STEP)->setText("5");
    dialog->hide();
    dialog->show();
    EXPECT_EQ(CellEdit(dialog->ReversePanel(), 2, 3)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>(360)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>(D::IDC_STEP)->text(), "0");
}

// Delivers a press and a release straight to the widget and returns when both are handled, so the
// result can be compared at once. A line edit inserts the text of the event and not its key code,
// so a typed character needs the text as well; arrows pass none.
void SendKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

TEST_F(CalibrationDialogTest, ArrowsAndTheWheelChangeNothingAndJogNothing) {
    Open();
    dialog->show();
    QLineEdit* cell = CellEdit(dialog->ForwardPanel(), 1, 1);
    QLineEdit* vertical = Control<QLineEdit>(360);
    auto* grey = Control<QComboBox>(D::IDC_GREY_LEVEL);
    auto* tab = Control<QTabWidget>(D::IDC_TAB);
    // The starting entry depends on the parameters, so it is remembered and compared instead of a
    // fixed number.
    const int greyLevel = grey->currentIndex();
    // Left to themselves, a combo box and a tab bar move their selection on arrow keys and on the
    // wheel, so the dialog has to hold these events back for them too.
    for (QWidget* target : std::vector<QWidget*>{cell, vertical, grey, tab->tabBar()}) {
        target->setFocus();
        for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
            SendKey(target, key);
        // An angle of -120 is one notch of an ordinary wheel towards the user; Qt counts in
        // eighths of a degree.
        QWheelEvent wheel(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(cell->text(), "0");
    EXPECT_EQ(vertical->text(), "0");
    EXPECT_EQ(grey->currentIndex(), greyLevel);
    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_TRUE(frame.Calls().empty()) << "no jogging from this dialog";

    QLineEdit* fine = Control<QLineEdit>(D::IDC_FINE);
    fine->clear();
    fine->setFocus();
    // Qt's codes for the percent sign and the opening parenthesis are 0x25 and 0x28, which are the
    // left and down arrows in the Windows numbering. A key filter using those numbers would
    // swallow both characters.
    SendKey(fine, Qt::Key_Percent, "%");
    SendKey(fine, Qt::Key_ParenLeft, "(");
    EXPECT_EQ(fine->text(), "%(");
}

TEST_F(CalibrationDialogTest, EveryChangeOfAValueEnablesApply) {
    // Eight colours in one group bring the vertical values of all colours but the reference into
    // use, so the controls listed below can be worked.
    Open({{"ColorNo", "8"}, {"GroupNo", "1"}}, {{"HeadArrayOrder", "0&1&2&3&4&5&6&7"}});
    // These helpers return actions that look their control up when they run, not when they are
    // made. That is why click still works after the dialog has been replaced further down.
    auto spin = [this](int id) {
        return
            [this, id] { static_cast<ui::SpinEdit*>(Control<ui::SpinButton>(id)->parentWidget())->Step(1); };
    };
    // typed: a refresh that writes the edits enables nothing
    auto edit = [this](int id) {
        return [this, id] {
            QLineEdit* line = Control<QLineEdit>(id);
            // With everything selected the typed 3 replaces the old text instead of being added to
            // it.
            line->selectAll();
            SendKey(line, Qt::Key_3, "3");
        };
    };
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the signal is
    // raised directly. It needs no real change of entry.
    auto list = [this](int id) { return [this, id] { emit Control<QComboBox>(id)->activated(0); }; };
    auto click = [this](int id) { return [this, id] { Control<QAbstractButton>(id)->click(); }; };
    // Each action carries a name, so a failure in the loop tells which control left Apply off.
    std::vector<std::pair<std::string, std::function<void()>>> changes;
    for (int id : {1060, 481, 1241, 304, 313, 732, 791, 1059, 1240, 1292})
        changes.emplace_back("spin " + std::to_string(id), spin(id));
    // V0 (558), the reference, takes no typing
    for (int id : {1141, 1142, 360, 667, 1289, 1290, 1291, 1525, 1528, 1917})
        changes.emplace_back("edit " + std::to_string(id), edit(id));
    for (int id : {1146, 1170, 1953})
        changes.emplace_back("list " + std::to_string(id), list(id));
    for (int id : {1209, 1572, 1571, 1125})
        changes.emplace_back("button " + std::to_string(id), click(id));
    // The last row of the eighth column is taken here and a column beyond the range-checked ones
    // in the reverse panel, so unchecked cells count as changes too.
    changes.emplace_back("forward cell", [this] { CellEdit(dialog->ForwardPanel(), 15, 7)->setText("3"); });
    changes.emplace_back("reverse cell", [this] { CellEdit(dialog->ReversePanel(), 7, 11)->setText("3"); });
    EXPECT_FALSE(Apply()->isEnabled()) << "the start-up leaves nothing to apply";
    for (const auto& [name, change] : changes) {
        Apply()->setEnabled(false);
        change();
        EXPECT_TRUE(Apply()->isEnabled()) << name;
    }
    // the layering check box takes clicks where white is printed
    dialog.reset();
    // One of the five colours is white and white printing is on, which is what makes the layering
    // box clickable.
    Open({{"ColorNo", "5"}, {"WhiteColorNo", "1"}, {"IfPrintWhite", "1"}, {"GroupNo", "1"}},
         {{"HeadArrayOrder", "0&1&2&3&4"}});
    EXPECT_FALSE(Apply()->isEnabled());
    click(D::IDC_IMPROVE)();
    EXPECT_TRUE(Apply()->isEnabled()) << "button 1759";
}

TEST_F(CalibrationDialogTest, FourColoursTakeVerticalValuesForCMAndYOnly) {
    Open({{"ColorNo", "4"}});
    std::string enabled, header;
    for (const auto& [edit, spin] : D::kVerticalControls) {
        enabled += Control<QLineEdit>(edit)->isEnabled() ? '1' : '0';
        EXPECT_EQ(Control<ui::SpinButton>(spin)->isEnabled(), Control<QLineEdit>(edit)->isEnabled());
    }
    auto* grid = Control<QTableWidget>(D::IDC_HEADER);
    for (int column = 0; column < 8; ++column)
        header += grid->item(0, column)->text().toStdString() + " ";
    // One digit for each vertical edit in column order: K is the reference and stays off, C, M and
    // Y are on, and the four columns without a colour are off.
    EXPECT_EQ(enabled, "01110000");
    // The header names all eight columns even though four colours are fitted.
    EXPECT_EQ(header, "K C M Y LC LM W O ");
    EXPECT_EQ(grid->item(0, 2)->background().color(), QColor(0xFF, 0x33, 0x99));
    EXPECT_FALSE(grid->isEnabled());
    // The dialog was never shown, so isVisible would be false for every control. Asking for
    // visibility relative to the dialog tells whether the button itself was hidden.
    EXPECT_FALSE(Button(D::IDC_WHITE_HORIZONTAL_TEST)->isVisibleTo(dialog.get()));
    EXPECT_TRUE(Button(D::IDC_HORIZONTAL_TEST)->isVisibleTo(dialog.get()));
}

TEST_F(CalibrationDialogTest, TabTextsFollowTheLanguage) {
    Open();
    auto* tab = Control<QTabWidget>(D::IDC_TAB);
    EXPECT_EQ(tab->tabText(0).toStdString(), "正向校准");
    EXPECT_EQ(tab->tabText(1).toStdString(), "反向校准");
    // Ties the first tab to the forward panel; the tests rely on this order when they choose a tab
    // by index.
    EXPECT_EQ(tab->widget(0), dialog->ForwardPanel());
    EXPECT_FALSE(Control<QComboBox>(D::IDC_COPY_TO_MEDIA_LIST)->isVisibleTo(dialog.get()));
    EXPECT_FALSE(Control<QComboBox>(D::IDC_COPY_TO_SPEED_LIST)->isVisibleTo(dialog.get()));
}

// --- the panels -------------------------------------------------------------------------------------

TEST_F(CalibrationDialogTest, PanelsCheckTheRangeOfColumnsZeroToSevenOfTheColourRowsOnly) {
    OpenEveryRowTyped();
    for (CTestHorizontalDlg* panel :
         std::vector<CTestHorizontalDlg*>{dialog->ForwardPanel(), dialog->ReversePanel()}) {
        dialog->show();
        // The panel under test is made the current tab, since the failed check further down has to
        // put the focus into one of its cells.
        Control<QTabWidget>(D::IDC_TAB)->setCurrentWidget(panel);
        // Column 9 is past the checked columns and row 10 is a white row, so both values go
        // through although they are outside -100 to 100.
        CellEdit(panel, 0, 9)->setText("150");
        CellEdit(panel, 10, 3)->setText("-150");
        EXPECT_TRUE(panel->UpdateData(true));
        EXPECT_EQ(panel->Values[static_cast<std::size_t>(cal::CellIndex(0, 9))], 150);
        EXPECT_EQ(panel->Values[static_cast<std::size_t>(cal::CellIndex(10, 3))], -150);

        // Created after the check that succeeds, so its count belongs to the failing one alone.
        testsupport::MessageBoxRecorder boxes;
        // Column 7 is the last checked one. Reading stops there, so the 77 typed into the next
        // cell never reaches Values, which keeps its 0.
        CellEdit(panel, 0, 7)->setText("150");
        CellEdit(panel, 0, 8)->setText("77");
        EXPECT_FALSE(panel->UpdateData(true));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "请输入一个在 -100 和 100 之间的整数。");
        EXPECT_EQ(dialog->focusWidget(), CellEdit(panel, 0, 7));
        EXPECT_EQ(panel->Values[static_cast<std::size_t>(cal::CellIndex(0, 8))], 0)
            << "cells after it keep theirs";
        // Lets the panel pass its check again before the loop goes on to the other tab.
        CellEdit(panel, 0, 7)->setText("0");
    }
}

TEST_F(CalibrationDialogTest, PanelSpinsStopAtTheirBoundsAlsoInUncheckedCells) {
    OpenEveryRowTyped();
    // The first cell is in an unchecked column, the second in a white row and the third in the
    // checked area. The spin limits hold in all three, although typing is not limited in the first
    // two.
    for (auto [row, column, typed, delta, bound] :
         {std::tuple{0, 9, "99", 1, "100"}, {8, 0, "-99", -1, "-100"}, {3, 5, "99", 1, "100"}}) {
        ui::SpinEdit* cell = dialog->ReversePanel()->Cell(cal::CellIndex(row, column));
        cell->Edit()->setText(typed);
        // The first press goes from 99 to 100, or from -99 to -100; the other two must leave it
        // there.
        for (int press = 0; press < 3; ++press)
            (delta > 0 ? cell->Spin()->Up() : cell->Spin()->Down())->click();
        EXPECT_EQ(cell->Edit()->text(), bound) << row << "/" << column;
    }
    // the forward reference cannot be typed into or spun; the reverse one can
    ui::SpinEdit* reference = dialog->ForwardPanel()->Cell(cal::kReferenceCell);
    EXPECT_TRUE(reference->Edit()->isReadOnly());
    EXPECT_FALSE(reference->Spin()->isEnabled());
    // Clicking a disabled button does nothing in Qt, so the forward reference stays at 0.
    reference->Spin()->Up()->click();
    EXPECT_EQ(reference->Edit()->text(), "0");
    ui::SpinEdit* reverse = dialog->ReversePanel()->Cell(cal::kReferenceCell);
    EXPECT_FALSE(reverse->Edit()->isReadOnly());
    reverse->Spin()->Up()->click();
    EXPECT_EQ(reverse->Edit()->text(), "1");
}

TEST_F(CalibrationDialogTest, EightColoursWithoutWhiteRelabelTheRowsOfBothPanels) {
    Open({{"ColorNo", "8"}, {"GroupNo", "1"}}, {{"HeadArrayOrder", "0&1&2&3&4&5&6&7"}});
    for (CTestHorizontalDlg* panel :
         std::vector<CTestHorizontalDlg*>{dialog->ForwardPanel(), dialog->ReversePanel()}) {
        std::string labels;
        for (int row = 0; row < cal::kPanelRows; ++row)
            labels += panel->RowLabel(row)->text().toStdString() + " ";
        // The eight colour rows take the names of the fitted colours, while the white rows below
        // keep theirs.
        EXPECT_EQ(labels, "K C M Y B G R O W1 W2 W3 W4 W5 W6 W7 W8 ");
        // Reads the same label by its identifier, which depends on the panel, so RowLabel and the
        // control numbering are held together.
        EXPECT_EQ(ui::FindControl<QLabel>(panel, cal::RowLabelControl(panel->Panel(), 4))->text(), "B");
    }
}

// A change of the reference cell counts once, and further changes of it leave Apply alone until
// another cell has changed. Here 1 enables it, 2 does not, and after the 5 in the neighbouring
// cell the 3 enables it again.
TEST_F(CalibrationDialogTest, TheReverseReferenceCellEnablesApplyOnlyOnItsFirstChange) {
    Open();
    QLineEdit* reference = ui::FindControl<QLineEdit>(dialog->ReversePanel(), cal::kReverseReferenceEdit);
    reference->setText("1");
    EXPECT_TRUE(Apply()->isEnabled());
    Apply()->setEnabled(false);
    reference->setText("2");
    EXPECT_FALSE(Apply()->isEnabled());
    CellEdit(dialog->ReversePanel(), 0, 1)->setText("5");
    EXPECT_TRUE(Apply()->isEnabled());
    Apply()->setEnabled(false);
    reference->setText("3");
    EXPECT_TRUE(Apply()->isEnabled());
}

// --- the media feed ---------------------------------------------------------------------------------

TEST_F(CalibrationDialogTest, AFeedDistanceThatFailsItsCheckSendsNothing) {
    testsupport::RecordingDevice device;
    frame.device = &device;
    // At 0.01 mm a pulse the 1.5 mm typed below make 1.5 / 0.01 = 150 pulses.
    Open({{"MmPerPulseY", "0.01"}});
    testsupport::MessageBoxRecorder boxes;
    Control<QLineEdit>(D::IDC_FEED_DISTANCE)->setText("1.5");
    Button(D::IDC_FEED_DOWN)->click();
    // The text is not a plain number, so the button shows the message and sends nothing. A second
    // command would mean that the earlier 1.5 was used again.
    Control<QLineEdit>(D::IDC_FEED_DISTANCE)->setText("1,5 mm");
    Button(D::IDC_FEED_UP)->click();
    ASSERT_EQ(device.Commands().size(), 1u) << "the last distance taken is not sent again";
    EXPECT_EQ(device.Commands()[0].p1, 150);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个数字。");
}

// Runs the same dialog against a device on the simulated machine, so the feed is judged by the
// frames that arrive at the driver.
class CalibrationDialogOnMachineTest : public CalibrationDialogTest {
protected:
    void SetUp() override {
        CalibrationDialogTest::SetUp();
        device = std::make_unique<device::CVqPCIE>(cards);
    }
    // The dialog goes first, in the base fixture, because its frame points to the device; the
    // device follows while the simulated machine still exists.
    void TearDown() override {
        CalibrationDialogTest::TearDown();
        device.reset();
    }
    // Picks the frames with identifier 0x313 out of the driver's trace, in the order they were
    // sent. The trace is not emptied, so each call returns the earlier moves as well. An entry may
    // have no frame, which is tested before it is read.
    std::vector<sim::DecodedFrame> Moves() {
        std::vector<sim::DecodedFrame> frames;
        for (const auto& entry : machine.Driver().Trace()) {
            if (entry.kind == sim::TraceKind::CommandFrame && entry.frame && entry.frame->identifier == 0x313)
                frames.push_back(*entry.frame);
        }
        return frames;
    }

    // The order matters: the device is made from the card list and works on the machine, and
    // destruction runs from the last member back to the first.
    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    device::CPcieDeviceList cards;
    std::unique_ptr<device::CVqPCIE> device;
};

TEST_F(CalibrationDialogOnMachineTest, FeedButtonsSendThePulsesOfTheDistanceDownAndUp) {
    Open({{"MmPerPulseY", "0.01"}});
    // OpenDevice returns 0 when it fails, and then nothing after it would make sense, so the test
    // ends here.
    ASSERT_NE(device->OpenDevice(), 0);
    frame.device = device.get();
    Control<QLineEdit>(D::IDC_FEED_DISTANCE)->setText("1.5");
    Button(D::IDC_FEED_DOWN)->click();
    Button(D::IDC_FEED_UP)->click();
    const auto moves = Moves();
    ASSERT_EQ(moves.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The six bytes are the axis, the direction and a pulse count of four bytes, lowest byte
        // first, starting at offset 2.
        EXPECT_EQ(moves[i].length, 6);
        EXPECT_EQ(moves[i].data[0], 1) << "the feed axis";
        EXPECT_EQ(platform::GetLe32(moves[i].data, 2), 150u);
    }
    // YMotorAutoMoveDir 0: 3050 feeds with direction 1, 3047 with 0
    EXPECT_EQ(moves[0].data[1], 1);
    EXPECT_EQ(moves[1].data[1], 0);

    testsupport::MessageBoxRecorder boxes;
    // No pulse count can be worked out with a pulse length of 0. The dialog is already open, so
    // this also shows that the length is read at the click. The number of moves stays at 2 and one
    // message appears.
    GetPrintParam()->MachineSettings.MmPerPulseY = 0;
    Button(D::IDC_FEED_DOWN)->click();
    EXPECT_EQ(Moves().size(), 2u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
}

// --- the one dialog of the process ------------------------------------------------------------------

TEST_F(CalibrationDialogTest, ShowingTheDialogAgainReplacesItByANewHiddenOne) {
    LoadWith({});
    calibrationwin::ShowCalibrationDialog(frame, nullptr);
    // A QPointer becomes null when its object is destroyed, so the end of the first dialog can be
    // seen without touching freed memory.
    QPointer<CDialogCalibrationMuti> first = calibrationwin::CalibrationDialogPointer();
    ASSERT_TRUE(first);
    // The first dialog is made visible so that the hidden state of its successor cannot simply be
    // carried over.
    first->show();
    calibrationwin::ShowCalibrationDialog(frame, nullptr);
    EXPECT_FALSE(first) << "the old dialog is destroyed";
    ASSERT_NE(calibrationwin::CalibrationDialogPointer(), nullptr);
    EXPECT_FALSE(calibrationwin::CalibrationDialogPointer()->isVisible());
    // This dialog belongs to the process and not to the fixture, so the test has to remove it
    // itself.
    calibrationwin::DestroyCalibrationDialog();
    EXPECT_EQ(calibrationwin::CalibrationDialogPointer(), nullptr);
}

} // namespace

namespace {

// The frame as the test prints see it: a gate that grants or refuses, and the jobs handed over.
class TestPrintFrame : public testsupport::FrameLinkRecorder {
public:
    // The question is noted before the answer is given, so refused requests are counted too.
    bool OnCleanFlashReturn(int operation) override {
        gateAsks.push_back(operation);
        return grant;
    }
    // Takes the job over and keeps it, so a test can look into it after the handler has returned.
    // Nothing is printed.
    bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob>&& job) override {
        jobs.push_back(std::move(job));
        return true;
    }
    bool grant = true;
    std::vector<int> gateAsks;
    std::vector<std::unique_ptr<testprint::TestPrintJob>> jobs;
};

// Calls the handlers of the buttons and menu items directly. A button handler fills the popup and
// sets its kind, and the item handler then acts on that kind, so the button comes first.
class CalibrationLaunchTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        dialog.reset();
        ParamTest::TearDown();
    }
    D& Open() {
        LoadWith({});
        dialog = std::make_unique<D>(frame, nullptr);
        return *dialog;
    }
    // Returns the command numbers in menu order, so comparing them checks the order of the items
    // as well as their presence.
    std::vector<int> PopupCommands() const {
        std::vector<int> commands;
        for (QAction* action : dialog->TestPopup()->actions())
            commands.push_back(action->data().toInt());
        return commands;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    // Gives the name of the factory's actual class, not of its base. The spelling differs between
    // compilers, so the tests search for a part of it. A job without a factory gives an empty
    // text, in which no family is found.
    static std::string FamilyOf(const testprint::TestPrintJob& job) {
        return job.Factory ? typeid(*job.Factory).name() : "";
    }

    TestPrintFrame frame;
    std::unique_ptr<D> dialog;
};

TEST_F(CalibrationLaunchTest, PopupOffersTheItemsOfEachKind) {
    D& d = Open();
    const std::vector<int> all{D::kMenuPrint, D::kMenuEffect, D::kMenuCheck};
    const std::vector<int> noEffect{D::kMenuPrint, D::kMenuCheck};
    // The step and vertical kinds offer no effect item; the two horizontal kinds further down
    // offer all three.
    d.OnStepTestButton();
    EXPECT_EQ(d.TestPopupKind, 4);
    EXPECT_EQ(PopupCommands(), noEffect);
    d.OnVerticalTestButton();
    EXPECT_EQ(d.TestPopupKind, 5);
    EXPECT_EQ(PopupCommands(), noEffect);
    d.OnHorizontalTestButton();
    EXPECT_EQ(PopupCommands(), all);
    d.OnWhiteHorizontalTestButton();
    EXPECT_EQ(d.TestPopupKind, 7);
    EXPECT_EQ(PopupCommands(), all);
    EXPECT_EQ(d.TestPopup()->actions().front()->text().toStdString(), "打印");
    // eight white rows without the WCV rows: the white rows align by the effect pattern alone
    auto& h = GetPrintParam()->MachineSettings.HeadArrangement;
    // The arrangement is changed under the open dialog, so the popup has to be filled anew from
    // the parameters at each press.
    h.EightWhiteFlag = 1;
    d.OnWhiteHorizontalTestButton();
    EXPECT_EQ(PopupCommands(), (std::vector<int>{D::kMenuEffect, D::kMenuCheck}));
    d.OnHorizontalTestButton();
    EXPECT_EQ(PopupCommands(), all);
    h.EightWhiteFlag = 0;
    // A second arrangement that also loses the print item. The flag was put back first, so this
    // result comes from these four values alone.
    h.GroupNo = 4, h.ColorNo = 6, h.WhiteHeadNoDummy = 1, h.WhiteHeadVerPos = -1;
    d.OnWhiteHorizontalTestButton();
    EXPECT_EQ(PopupCommands(), (std::vector<int>{D::kMenuEffect, D::kMenuCheck}));
}

TEST_F(CalibrationLaunchTest, GuardedButtonStaysOffForASecondSoADoubleClickStartsOneTest) {
    Open();
    auto* button = Control<QPushButton>(D::IDC_HEAD_ARRANGEMENT);
    button->click();
    // The first click has switched the button off, and a click on a disabled button is ignored, so
    // one command is recorded.
    button->click();
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"RunCommand 32790"}));
    EXPECT_FALSE(button->isEnabled());
    QElapsedTimer waited;
    waited.start();
    // The button comes back through the event loop, so events must be processed while waiting. The
    // limit of 3000 ms ends the test should it stay off.
    while (!button->isEnabled() && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The clock starts after the clicks and can therefore show a little less than the full second.
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    // The head arrangement button has just been switched off again; the other two still react, so
    // the guard works for each button on its own.
    Control<QPushButton>(D::IDC_NOZZLE_CHECK)->click();
    Control<QPushButton>(D::IDC_SKEW_CHECK)->click();
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"RunCommand 32790", "RunCommand 32790",
                                                       "RunCommand 32791", "RunCommand 32878"}));
}

TEST_F(CalibrationLaunchTest, HorizontalTestsPassTheGateWithTheDialogsSelections) {
    D& d = Open();
    Control<QComboBox>(D::IDC_GREY_LEVEL)->setCurrentIndex(1);
    struct Case {
        void (D::*button)();
        void (D::*item)();
        int code;
        const char* family;
    };
    // four colours of 1280 nozzles on one level at 2 bits per pixel
    const Case cases[] = {
        {&D::OnHorizontalTestButton, &D::OnTestMenuPrint, 0, "TwoBit"},
        {&D::OnHorizontalTestButton, &D::OnTestMenuEffect, 1, "TwoBit"},
        {&D::OnHorizontalTestButton, &D::OnTestMenuCheck, 14, "TwoBit"},
        {&D::OnWhiteHorizontalTestButton, &D::OnTestMenuPrint, 0, "FourWhite"},
        {&D::OnWhiteHorizontalTestButton, &D::OnTestMenuEffect, 1, "FourWhite"},
        {&D::OnWhiteHorizontalTestButton, &D::OnTestMenuCheck, 14, "FourWhite"},
    };
    for (const Case& c : cases) {
        // Earlier jobs are dropped so that the front one belongs to this case.
        frame.jobs.clear();
        (d.*c.button)();
        (d.*c.item)();
        ASSERT_EQ(frame.jobs.size(), 1u) << c.code;
        const testprint::TestPrintJob& job = *frame.jobs.front();
        EXPECT_EQ(job.TestCode, c.code);
        EXPECT_EQ(job.SpeedIndex, Control<QComboBox>(D::IDC_SPEED)->currentIndex());
        EXPECT_EQ(job.XResolution, 720);
        EXPECT_EQ(job.BitsPerPixel, 2);
        EXPECT_EQ(job.TotalPassIndex, -1);
        EXPECT_NE(FamilyOf(job).find(c.family), std::string::npos) << c.code << " " << FamilyOf(job);
    }
    // Six cases make six requests, each with operation 7. The list is not cleared in the loop, so
    // an extra or missing request in any case would show.
    EXPECT_EQ(frame.gateAsks, std::vector<int>(std::size(cases), 7));
    // the effect item does nothing for the step and vertical kinds
    frame.jobs.clear();
    // The kind is now the step test, for which the effect handler must start nothing even when it
    // is called directly.
    d.OnStepTestButton();
    d.OnTestMenuEffect();
    EXPECT_TRUE(frame.jobs.empty());
    // the vertical correction prints at the chosen speed and resolution; its check is the frame's command
    d.OnVerticalTestButton();
    d.OnTestMenuPrint();
    ASSERT_EQ(frame.jobs.size(), 1u);
    EXPECT_EQ(frame.jobs[0]->TestCode, 10);
    EXPECT_EQ(frame.jobs[0]->XResolution, 720);
    EXPECT_EQ(frame.jobs[0]->BitsPerPixel, -1);
    EXPECT_NE(FamilyOf(*frame.jobs[0]).find("Konica"), std::string::npos);
    // The check of the vertical kind runs the same frame command as the head arrangement button
    // and adds no job, so the count stays at 1.
    d.OnTestMenuCheck();
    EXPECT_EQ(frame.jobs.size(), 1u);
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"RunCommand 32790"}));
}

// Layouts no family prints the horizontal tests on: the popup's items ask the machine nothing, nor the
// operator about a bad value in a panel.
TEST_F(CalibrationLaunchTest, HorizontalTestsNoFamilyPrintsAskNothing) {
    D& d = Open();
    // Reading the panel would stop at this text with a message. As long as no message appears, the
    // layout was turned down before the cells were looked at.
    d.ForwardPanel()->Cell(cal::CellIndex(1, 0))->Edit()->setText("x");
    testsupport::MessageBoxRecorder boxes;
    auto& m = GetPrintParam()->MachineSettings;
    auto& h = m.HeadArrangement;
    const struct {
        const char* what;
        int colours, whites, whitePos, groups, level;
    } layouts[] = {{"256 nozzles on level 1 of three groups", 4, 0, 0, 3, 1},
                   {"three whites set off from the colours", 7, 3, 5, 2, 0}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.what);
        m.PrintVer = 3;
        h.HeadHoleNo = 256;
        h.ColorNo = l.colours;
        h.WhiteColorNo = l.whites;
        h.WhiteHeadVerPos = l.whitePos;
        h.GroupNo = l.groups;
        // The list holds one level for each colour in each group: 4 times 3 makes 12 entries for
        // the first layout, 7 times 2 makes 14 for the second. The vertical offsets are brought to
        // the same length.
        h.HeadLevelList.assign(static_cast<std::size_t>(l.colours * l.groups), l.level);
        m.Calibration.VerOffset.assign(h.HeadLevelList.size(), 0);
        for (void (D::*item)() : {&D::OnTestMenuPrint, &D::OnTestMenuEffect, &D::OnTestMenuCheck}) {
            d.OnHorizontalTestButton();
            (d.*item)();
        }
        EXPECT_TRUE(frame.gateAsks.empty());
        EXPECT_TRUE(frame.jobs.empty());
        EXPECT_TRUE(boxes.Shown().empty());
    }
    // a layout that prints them stops at the bad value
    h.ColorNo = 4, h.WhiteColorNo = 0, h.WhiteHeadVerPos = 0, h.GroupNo = 2;
    // Four colours in two groups need 8 entries. The nozzle count and print version set in the
    // loop still apply.
    h.HeadLevelList.assign(8, 0);
    m.Calibration.VerOffset.assign(8, 0);
    d.OnHorizontalTestButton();
    d.OnTestMenuPrint();
    // Together with the empty gate list this fixes the order: first the layout, then the typed
    // values, and the gate last.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(frame.gateAsks.empty());
}

TEST_F(CalibrationLaunchTest, RefusedGateOrBadResolutionLeavesTheStepFieldsAndStartsNothing) {
    D& d = Open();
    auto& c = GetPrintParam()->MachineSettings.Calibration;
    // These two values stand in the parameters before the tests are started, so a refused start
    // that wrote the lists into them would be noticed.
    c.StepFeatherIndex = 7;
    c.StepCheckOption = 3;
    // Index -1 leaves the list without a selection, so there is no resolution to print at.
    Control<QComboBox>(D::IDC_RESOLUTION)->setCurrentIndex(-1);
    d.OnHorizontalTestButton();
    d.OnTestMenuPrint();
    EXPECT_TRUE(frame.gateAsks.empty()) << "a bad resolution is found before the gate";
    frame.grant = false;
    d.OnStepTestButton();
    d.OnTestMenuCheck();
    d.OnTestMenuPrint();
    // Both step items reach the gate although no resolution is selected; the horizontal test above
    // was stopped before it.
    EXPECT_EQ(frame.gateAsks, (std::vector<int>{7, 7}));
    EXPECT_TRUE(frame.jobs.empty());
    EXPECT_EQ(c.StepFeatherIndex, 7);
    EXPECT_EQ(c.StepCheckOption, 3);
    frame.grant = true;
    // No button is pressed again: the kind set before the refusal still holds, and the same item
    // now starts its job.
    d.OnTestMenuCheck();
    ASSERT_EQ(frame.jobs.size(), 1u);
    EXPECT_EQ(frame.jobs[0]->TestCode, 4);
    EXPECT_EQ(frame.jobs[0]->TotalPassIndex, Control<QComboBox>(D::IDC_TOTAL_PASS)->currentIndex());
    // The step fields are written once the gate has agreed. The check stores the layer mode as its
    // option, while the print after it stores 0.
    EXPECT_EQ(c.StepFeatherIndex, Control<QComboBox>(D::IDC_FEATHER_LINES)->currentIndex());
    EXPECT_EQ(c.StepCheckOption, d.LayerMode());
    d.OnTestMenuPrint();
    ASSERT_EQ(frame.jobs.size(), 2u);
    EXPECT_EQ(frame.jobs[1]->TestCode, 2);
    EXPECT_EQ(c.StepCheckOption, 0);
}

} // namespace
