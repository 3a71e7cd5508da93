/*
 * Works the set-up panels, singly and inside their tab host, with mouse and key events where the
 * event itself matters and direct calls elsewhere. The panels read the shared print parameters and
 * write back to them; what they tell the machine ends up in the recording device behind the frame,
 * and what they ask of the frame in its call list. Parameters that a panel shows on opening must
 * be set before it is built, and the device is cleared between steps so that a comparison sees
 * just its own commands.
 */
#include "settingswin/setuppanels.h"

#include "machine/events.h"
#include "params/printparam.h"
#include "settings/printschemes.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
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
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using settingswin::CDlgSetupProTab;
using settingswin::CPrintSetupControl;
using settingswin::CPrintSetupPro;

// The frame hands the panels the recording device; both outlive the panels, which are locals of
// the tests.
class SetupPanelsTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        // The control panel shows the extra over the default: 50 - 80 = -30, which is held to 0.
        LoadWith({{"CarriageIfInstall", "1"},
                  {"CarriageMmPerPulse", "0.005"},
                  {"RVBeforePrintLength", "50"},
                  {"RVBeforePrintLengthDefault", "80"}});
        frame.device = &device;
    }
    void TearDown() override {
        settings::CPrintSetProjects::ReleaseInstance();
        ParamTest::TearDown();
    }

    // The button state of a Qt mouse event is the one after the event, so a release carries no
    // button. The global point is worked out from the widget, which also allows points outside it.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // Types text as the keyboard would: every character with the key that makes it.
    static void Type(QWidget* w, const QString& text, int key) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }

    // Returns the code of each recorded command in order, whatever its kind, so an equal list also
    // means that nothing else was sent.
    std::vector<int> LiftCodes() {
        std::vector<int> codes;
        for (const auto& c : device.Commands())
            codes.push_back(c.code);
        return codes;
    }

    testsupport::RecordingDevice device;
    testsupport::FrameLinkRecorder frame;
};

TEST_F(SetupPanelsTest, TabHostStartsOnValueKeepsTypedValuesAndTabOnRefresh) {
    CDlgSetupProTab host(nullptr, &frame);
    host.resize(430, 600);
    host.show();
    EXPECT_EQ(host.Tabs()->currentIndex(), 0);
    EXPECT_TRUE(host.ParameterPanel()->isVisible());
    EXPECT_FALSE(host.ControlPanel()->isVisible());

    auto* rear = ui::FindControl<QLineEdit>(host.ControlPanel(), CPrintSetupControl::IDC_REAR);
    EXPECT_EQ(rear->text(), "0"); // 50 against a default of 80
    host.Tabs()->setCurrentIndex(1);
    rear->setText("7");
    host.Tabs()->setCurrentIndex(0);
    host.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(rear->text(), "7");
    // The refresh overwrites the typed 7 from the parameters but leaves the chosen tab, whereas
    // changing tabs kept the 7.
    host.LoadFromParam();
    EXPECT_EQ(host.Tabs()->currentIndex(), 1);
    EXPECT_EQ(rear->text(), "0");
}

TEST_F(SetupPanelsTest, ControlAppliesExtrasAndGuardsTension) {
    CPrintSetupControl panel(nullptr, &frame);
    // The edits hold extras over the defaults: 80 + 0 = 80 is stored, and the -5 counts as 0,
    // leaving the reverse length at its default.
    ui::FindControl<QLineEdit>(&panel, CPrintSetupControl::IDC_REAR)->setText("0");
    ui::FindControl<QLineEdit>(&panel, CPrintSetupControl::IDC_FRONT)->setText("-5");
    panel.ApplySettings();
    auto& m = GetPrintParam()->MachineSettings;
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLength, 80);
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLengthRev, m.RVBeforePrintLengthRevDefault);

    // 150 tightens but does not loosen; the tighten button comes back a second later; a pulse size of
    // 0 is refused with a message and nothing is sent
    struct Case {
        double mmPerPulseY;
        std::vector<int> sent;
        std::size_t boxes;
    };
    for (const Case& c : {Case{0.01, {6000}, 0}, Case{0, {}, 1}}) {
        SCOPED_TRACE(c.mmPerPulseY);
        m.MmPerPulseY = c.mmPerPulseY;
        device.Clear();
        ui::FindControl<QSpinBox>(&panel, CPrintSetupControl::IDC_TENSION)->setValue(150);
        testsupport::MessageBoxRecorder boxes;
        panel.OnTighten();
        panel.OnLoosen();
        EXPECT_EQ(LiftCodes(), c.sent);
        EXPECT_EQ(boxes.Shown().size(), c.boxes);
        if (c.sent.empty())
            continue;
        // 150 / 0.01 mm per pulse = 15000 pulses.
        EXPECT_EQ(device.Commands()[0].p1, 15000);
        auto* tighten = ui::FindControl<QPushButton>(&panel, CPrintSetupControl::IDC_TIGHTEN);
        EXPECT_FALSE(tighten->isEnabled());
        // The button comes back while events are being handled, so they have to be pumped; five
        // seconds is a limit well above the one it takes.
        EXPECT_TRUE(ui::WaitPumpingUntil([tighten] { return tighten->isEnabled(); }, 5000));
    }
}

TEST_F(SetupPanelsTest, HoldButtonsStopOnReleaseAndOnHide) {
    CPrintSetupControl panel(nullptr, &frame);
    panel.show();
    auto* up = ui::FindControl<ui::CUpDownBtn>(&panel, CPrintSetupControl::IDC_UP);
    Mouse(up, QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(up, QEvent::MouseButtonRelease, QPoint(-50, -50)); // released outside
    QApplication::processEvents();
    // 3240 starts the movement up and 3242 stops it; the stop has to come although the pointer has
    // left the button.
    EXPECT_EQ(LiftCodes(), (std::vector<int>{3240, 3242}));

    // held while the panel goes (its tab switched, its bar closed)
    device.Clear();
    Mouse(ui::FindControl<ui::CUpDownBtn>(&panel, CPrintSetupControl::IDC_DOWN), QEvent::MouseButtonPress,
          QPoint(5, 5));
    QApplication::processEvents();
    // Hiding has to bring about the stop itself, since no release is sent to the button here.
    panel.hide();
    EXPECT_EQ(LiftCodes(), (std::vector<int>{3241, 3242}));

    device.Clear();
    panel.show();
    auto* locatingBar = ui::FindControl<ui::CUpDownBtn>(&panel, 1855);
    Mouse(locatingBar, QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(locatingBar, QEvent::MouseButtonRelease, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(LiftCodes().empty());
}

// Print white ticked enables the boxes of the rows there are (eight rows print as four pairs); unticked,
// every white control goes.
TEST_F(SetupPanelsTest, WhiteBoxesFollowTheWhiteRows) {
    auto& h = GetPrintParam()->MachineSettings.HeadArrangement;
    const int boxes[] = {CPrintSetupPro::IDC_WHITE_1, CPrintSetupPro::IDC_WHITE_2,
                         CPrintSetupPro::IDC_WHITE_3, CPrintSetupPro::IDC_WHITE_4};
    for (const auto& [rows, enabled] : {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 4}}) {
        SCOPED_TRACE(rows);
        // Both values are set anew in each pass, as the click further down leaves IfPrintWhite at
        // 0, and before the panel is built, which takes its state from them.
        h.WhiteColorNo = rows;
        h.IfPrintWhite = 1;
        CPrintSetupPro panel(nullptr, &frame);
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(ui::FindControl<QCheckBox>(&panel, boxes[w])->isEnabled(), w < enabled) << w;
        EXPECT_TRUE(ui::FindControl<QComboBox>(&panel, CPrintSetupPro::IDC_WHITE_MODE)->isEnabled());

        ui::FindControl<QCheckBox>(&panel, CPrintSetupPro::IDC_PRINT_WHITE)->click();
        for (int id : boxes)
            EXPECT_FALSE(ui::FindControl<QCheckBox>(&panel, id)->isEnabled());
        EXPECT_FALSE(ui::FindControl<QCheckBox>(&panel, CPrintSetupPro::IDC_COLOUR)->isEnabled());
        EXPECT_FALSE(ui::FindControl<QComboBox>(&panel, CPrintSetupPro::IDC_WHITE_MODE)->isEnabled());
        EXPECT_EQ(h.IfPrintWhite, 0);
    }
}

// The "Advanced" links open the frame's full dialogs when the operator clicks them.
TEST_F(SetupPanelsTest, ControlLinksRunTheirFrameCommands) {
    CPrintSetupControl panel(nullptr, &frame);
    panel.show();
    const std::pair<int, int> links[] = {{CPrintSetupControl::IDC_CARRIAGE_LINK, 32928},
                                         {CPrintSetupControl::IDC_RV_LINK, 32964},
                                         {CPrintSetupControl::IDC_TENSION_LINK, 32922}};
    std::vector<std::string> expected;
    for (const auto& [id, command] : links) {
        auto* link = ui::FindControl<QLabel>(&panel, id);
        // Press and release at the same spot make up the click; the expected commands are gathered
        // in the same order, so each link must run its own, once.
        Mouse(link, QEvent::MouseButtonPress, QPoint(3, 3));
        Mouse(link, QEvent::MouseButtonRelease, QPoint(3, 3));
        expected.push_back("RunCommand " + std::to_string(command));
    }
    EXPECT_EQ(frame.Calls(), expected);
}

TEST_F(SetupPanelsTest, ParameterPanelRefusesOutOfReadyAndLetsPunctuationIn) {
    CPrintSetupPro panel(nullptr, &frame);
    panel.show();
    testsupport::MessageBoxRecorder boxes;
    // The test has not made the gate ready, so this call is refused with a message and no command
    // goes out.
    panel.OnSetCarriagePos();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Invalid operation!");
    EXPECT_TRUE(LiftCodes().empty());

    auto* x = ui::FindControl<QLineEdit>(&panel, CPrintSetupPro::IDC_ORIGIN_X);
    x->clear();
    x->setFocus();
    // the characters whose codes are those of the arrow keys
    Type(x, "%", Qt::Key_Percent);
    Type(x, "&", Qt::Key_Ampersand);
    Type(x, "'", Qt::Key_Apostrophe);
    Type(x, "(", Qt::Key_ParenLeft);
    // These four characters have the codes 37 to 40, which on Windows are also the key codes of
    // Left, Up, Right and Down; a panel that went by the number alone would take them for arrow
    // keys and lose the text.
    EXPECT_EQ(x->text(), "%&'(");

    // Unlike setting the carriage position, this goes through although the gate was not made
    // ready: command 899 with p1 at 1.
    panel.OnDualOrigin();
    EXPECT_EQ(device.Commands().back().code, 899);
    EXPECT_EQ(device.Commands().back().p1, 1);

    // the hidden step base saves what is stored as it stands, not the origin typed but not applied
    const double origin = GetPrintParam()->MachineSettings.OriginPos;
    x->setText("37");
    ui::FindControl<QPushButton>(&panel, CPrintSetupPro::IDC_SAVE_SETUP)->click();
    EXPECT_DOUBLE_EQ(GetPrintParam()->MachineSettings.OriginPos, origin);
}

} // namespace
