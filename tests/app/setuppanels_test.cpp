// The print set-up panels as the frame docks them, on the simulated machine: the carriage set to a height
// against the lift's own travel, the height shown, the height detection's three endings, the hold buttons,
// the dual origin the boards keep and the keys that reach the panel's edits.

#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "params/printparam.h"
#include "settingswin/setuppanels.h"
#include "sim/boards.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/updownbtn.h"
#include "ui/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

using settingswin::CDlgSetupProTab;
using settingswin::CPrintSetupControl;
using settingswin::CPrintSetupPro;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kHandMove = 0x312;   // lift codes 3240-3242
constexpr std::uint16_t kMoveTo = 0x314;     // lift code 3253
constexpr std::uint16_t kUvShutter = 0x3590; // command 3550, sent when a print scheme is applied
constexpr std::uint16_t kOriginMode = 0x383; // command 899
constexpr std::uint8_t kLiftAxis = 3;
constexpr std::uint8_t kStop = 0x80;
constexpr std::uint8_t kMotionBoard = 0x20;
constexpr std::uint8_t kKeyboardBoard = 0x70;

class SetupPanelsFrameTest : public testsupport::FrameOnMachineTest {
protected:
    // The lift of the simulated machine runs 20000 pulses of 0.005 mm.
    CPrintSetupPro* Start() {
        Printer p = FixedOriginPrinter();
        p.keys["CarriageIfInstall"] = "1";
        p.keys["CarriageMmPerPulse"] = "0.005";
        frame = StartFrame(p, {});
        // The boards' set-up after their start goes on once the state is ready, and ends with the origin
        // mode it read before: the panel is used once that reached both boards.
        const auto setUp = [this] {
            for (const auto& entry : machine.Boards().Trace())
                if (entry.kind == sim::BoardTraceKind::Command && entry.identifier == kOriginMode &&
                    entry.board == kKeyboardBoard)
                    return true;
            return false;
        };
        if (!frame || !ui::WaitPumpingUntil(setUp, 5000))
            return nullptr;
        auto* panel = frame->Bar("Task11")->findChild<CPrintSetupPro*>();
        if (panel)
            panel->waits.heightDetectMs = 1000;
        return panel;
    }

    // The data of every command `identifier` that reached the boards, once they are idle.
    std::vector<Bytes> Sent(std::uint16_t identifier) {
        machine.Boards().WaitIdle(2000);
        std::vector<Bytes> sent;
        for (const auto& entry : machine.Boards().Trace())
            if (entry.kind == sim::BoardTraceKind::Command && entry.identifier == identifier)
                sent.push_back(entry.data);
        return sent;
    }

    static void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    app::CMainFrame* frame = nullptr;
};

TEST_F(SetupPanelsFrameTest, SetHeightMovesWithinTheLiftsTravelAndShowsTheHeight) {
    CPrintSetupPro* panel = Start();
    ASSERT_NE(panel, nullptr);
    auto* height = ui::FindControl<QLineEdit>(panel, CPrintSetupPro::IDC_SET_HEIGHT);
    auto* shown = ui::FindControl<QLabel>(panel, CPrintSetupPro::IDC_CURRENT_HEIGHT);
    struct Case {
        const char* mm;
        std::vector<Bytes> moves;
        const char* shown;
    };
    const Case cases[] = {
        {"30", {{kLiftAxis, 0xB0, 0x36, 0, 0}}, "30.00mm"}, // 20000 - 6000 = 14000 pulses from the top
        {"120", {}, "30.00mm"},                             // beyond the travel: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mm);
        machine.Boards().ClearTrace();
        height->setText(c.mm);
        ui::FindControl<QPushButton>(panel, CPrintSetupPro::IDC_SET_POS)->click();
        EXPECT_EQ(Sent(kMoveTo), c.moves);
        EXPECT_EQ(shown->text(), c.shown);
    }
    EXPECT_TRUE(boxes.Shown().empty());

    // a position below the lowest one counts as no height
    frame->Device()->SendLiftCommand(3253, 25000, 32);
    machine.Boards().WaitIdle(2000);
    ui::FindControl<QPushButton>(panel, CPrintSetupPro::IDC_REFRESH)->click();
    EXPECT_EQ(shown->text(), "0.00mm");
}

TEST_F(SetupPanelsFrameTest, HeightDetectionTellsAFailureAndASilentBoard) {
    CPrintSetupPro* panel = Start();
    ASSERT_NE(panel, nullptr);
    auto* detect = ui::FindControl<QPushButton>(panel, CPrintSetupPro::IDC_AUTO_HEIGHT);
    struct Case {
        const char* what;
        std::uint8_t status;
        bool silent;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"measured", 0, false, {}},
        {"failed", 1, false, {"Detect error!"}},
        {"no answer", 0, true, {"Time out!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        machine.Boards().SetHeightDetectStatus(c.status);
        machine.Boards().WaitIdle(2000);
        if (c.silent)
            machine.Boards().AddFault(0, kMotionBoard, {.kind = sim::BoardFaultKind::Silent, .count = 1});
        detect->click();
        std::vector<std::string> shown;
        for (const auto& box : boxes.Shown())
            shown.push_back(box.text);
        EXPECT_EQ(shown, c.boxes);
        EXPECT_TRUE(detect->isEnabled());
        machine.Boards().ClearFaults();
    }
}

TEST_F(SetupPanelsFrameTest, HoldButtonsStopTheLiftWhereverTheyAreReleased) {
    CPrintSetupPro* panel = Start();
    ASSERT_NE(panel, nullptr);
    auto* up = ui::FindControl<ui::CUpDownBtn>(panel, CPrintSetupPro::IDC_UP);
    for (const QPoint release : {QPoint(5, 5), QPoint(-200, -200)}) {
        SCOPED_TRACE(release.x());
        machine.Boards().ClearTrace();
        Mouse(up, QEvent::MouseButtonPress, QPoint(5, 5));
        QApplication::processEvents();
        Mouse(up, QEvent::MouseButtonRelease, release);
        QApplication::processEvents();
        const auto moves = Sent(kHandMove);
        ASSERT_EQ(moves.size(), 2u);
        EXPECT_EQ(moves[0][0], kLiftAxis);
        EXPECT_NE(moves[0][1], kStop);
        EXPECT_EQ(moves[1], (Bytes{kLiftAxis, kStop}));
    }

    // held while the program closes
    machine.Boards().ClearTrace();
    Mouse(up, QEvent::MouseButtonPress, QPoint(5, 5));
    QApplication::processEvents();
    app_->ExitInstance();
    app_.reset();
    const auto moves = Sent(kHandMove);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], (Bytes{kLiftAxis, kStop}));
}

TEST_F(SetupPanelsFrameTest, DualOriginIsKeptByTheMotionAndKeyboardBoards) {
    CPrintSetupPro* panel = Start();
    ASSERT_NE(panel, nullptr);
    auto* dual = ui::FindControl<QCheckBox>(panel, CPrintSetupPro::IDC_DUAL_ORIGIN);
    for (const int origins : {2, 1}) {
        dual->click();
        machine.Boards().WaitIdle(2000);
        EXPECT_EQ(machine.Boards().PrintOrigins(0, kMotionBoard), origins);
        EXPECT_EQ(machine.Boards().PrintOrigins(0, kKeyboardBoard), origins);
        EXPECT_EQ(frame->Params()->MachineSettings.MultioriginIfInUse, origins == 2 ? 1 : 0);
    }
}

// The characters that share their codes with the arrow keys are typed, not taken for jogs.
TEST_F(SetupPanelsFrameTest, PunctuationReachesTheOriginEdit) {
    CPrintSetupPro* panel = Start();
    ASSERT_NE(panel, nullptr);
    auto* x = ui::FindControl<QLineEdit>(panel, CPrintSetupPro::IDC_ORIGIN_X);
    machine.Boards().ClearTrace();
    x->clear();
    x->setFocus();
    const std::pair<QChar, int> keys[] = {{'%', Qt::Key_Percent},
                                          {'&', Qt::Key_Ampersand},
                                          {'\'', Qt::Key_Apostrophe},
                                          {'(', Qt::Key_ParenLeft}};
    for (const auto& [c, key] : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(x, &press);
    }
    EXPECT_EQ(x->text(), "%&'(");
    EXPECT_TRUE(Sent(kHandMove).empty());
}

// The panels as the frame docks them, each in its bar (the parameter panel alone, the control panel
// alone, both under the tab host): no turn of the wheel and no arrow key changes a choice, saves or
// sends anything; Escape leaves every panel shown and whole; Enter applies, once.
TEST_F(SetupPanelsFrameTest, DockedPanelsTakeNoWheelNorArrowsNorEscapeAndEnterApplies) {
    testsupport::IniText schemes;
    schemes.Section("SetProject").Key("TotalProjectNum", "2").Key("DefaultProjectNum", "0");
    for (const char* n : {"0", "1"})
        schemes.Key(std::string("Name") + n, std::string("S") + n).Key(std::string("UVlight") + n, "1");
    folder.Write("PrintSetProjects.ini", schemes.Text());
    CPrintSetupPro* alone = Start();
    ASSERT_NE(alone, nullptr);
    const char* const bars[] = {"Task11", "Task22a", "Task22b"};
    for (const char* name : bars)
        frame->Bar(name)->show();
    QApplication::processEvents();

    auto settingsFiles = [this] {
        return folder.Read("quillon.ini") + folder.Read("MaskDatas.ini") +
               folder.Read("PrintSetProjects.ini");
    };
    const std::string before = settingsFiles();
    machine.Boards().WaitIdle(2000);
    machine.Boards().ClearTrace();
    int combos = 0;
    for (const char* name : bars) {
        for (QComboBox* combo : frame->Bar(name)->Panel()->findChildren<QComboBox*>()) {
            if (!combo->isVisibleTo(frame->Bar(name)) || !combo->isEnabled() || combo->count() < 2)
                continue;
            SCOPED_TRACE(std::string(name) + " " + combo->objectName().toStdString());
            ++combos;
            combo->setCurrentIndex(0);
            combo->setFocus();
            for (const int delta : {-120, 120, -120}) {
                QWheelEvent wheel(QPointF(3, 3), combo->mapToGlobal(QPointF(3, 3)), QPoint(),
                                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(combo, &wheel);
            }
            for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(combo, &press);
            }
            EXPECT_EQ(combo->currentIndex(), 0);
        }
    }
    EXPECT_GE(combos, 4); // the masks and the schemes at least, in two bars
    EXPECT_EQ(settingsFiles(), before);
    EXPECT_TRUE(Sent(kUvShutter).empty());

    // Escape in an edit of each panel, and on the panel itself: every bar still shows its whole panel
    const int edits[] = {CPrintSetupPro::IDC_ORIGIN_X, CPrintSetupControl::IDC_REAR,
                         CPrintSetupPro::IDC_ORIGIN_X};
    for (int i = 0; i < 3; ++i) {
        QWidget* panel = frame->Bar(bars[i])->Panel();
        auto* edit = ui::FindControl<QLineEdit>(panel, edits[i]);
        for (QWidget* control : {static_cast<QWidget*>(edit), panel}) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(control, &escape);
        }
        QApplication::processEvents();
        EXPECT_TRUE(frame->Bar(bars[i])->isVisible()) << bars[i];
        EXPECT_EQ(frame->Bar(bars[i])->Panel(), panel) << bars[i];
        EXPECT_TRUE(edit->isVisible()) << bars[i];
    }
    auto* host = frame->Bar("Task22b")->findChild<CDlgSetupProTab*>();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->ParameterPanel()->isVisible());

    // Enter in an origin edit applies what it holds, once (a refusal is said once); Enter from any other
    // control applies through the hidden default button
    auto enter = [](QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    auto* x = ui::FindControl<QLineEdit>(alone, CPrintSetupPro::IDC_ORIGIN_X);
    auto& m = frame->Params()->MachineSettings;
    struct Case {
        const char* typed;
        QWidget* where;
        double stored;
        std::size_t refusals;
    };
    const Case cases[] = {{"150", x, 150, 0},
                          {"2500", x, 150, 1}, // beyond MaxOrigin + MaxPrintWidth
                          {"160", ui::FindControl<QComboBox>(alone, CPrintSetupPro::IDC_MASK), 160, 0},
                          {"170", ui::FindControl<QComboBox>(alone, CPrintSetupPro::IDC_SCHEME), 170, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.Clear();
        x->setText(c.typed);
        enter(c.where);
        EXPECT_DOUBLE_EQ(m.OriginPos, c.stored);
        EXPECT_EQ(boxes.Shown().size(), c.refusals);
    }
    auto* rear = ui::FindControl<QLineEdit>(frame->Bar("Task22a")->Panel(), CPrintSetupControl::IDC_REAR);
    rear->setText("7");
    enter(rear);
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLength, m.RVBeforePrintLengthDefault + 7);
}

} // namespace
