/*
 * Works the head voltage windows and their password gate without a user: fields are filled,
 * buttons clicked and keys sent straight to the widgets, while message boxes are recorded and
 * modal dialogs closed by a timer. The first fixture has loaded parameters and a recorder in the
 * place of the main frame. The second adds a simulated machine, so a voltage typed in a cell goes
 * through the Set button to the boards and comes back to the other page from the poll. Parameters,
 * password file and scripted answers have to be in place before the window or the gate that reads
 * them is used.
 */
#include "headdrivewin/dlgpasswordinput.h"
#include "headdrivewin/dlgvoltkm1024i.h"
#include "headdrivewin/voltagecommand.h"
#include "headdrivewin/voltagepages.h"
#include "headdrivewin/voltagesetcrl.h"

#include "device/devicefactory.h"
#include "headdrive/servicepassword.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/spinedit.h"
#include "ui/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

namespace hd = headdrive;
using namespace headdrivewin;

class HeadVoltageWindowTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        // The answers are set through a free function and outlive the fixture, so they are emptied
        // here; otherwise a later test would find the gate answered.
        SetPasswordAnswers({});
        ParamTest::TearDown();
    }
    void WritePassword(const std::string& password, bool markDefault = false) {
        // The lowest number of rounds is enough here, and a check of the password has to repeat
        // them. A line marked as default makes the gate ask for a new password, which AnswerGate
        // leaves unanswered.
        folder.Write(hd::kPasswordFileName,
                     hd::MakePasswordLine(password, markDefault, hd::kMinPasswordRounds));
    }
    void AnswerGate(std::string typed) {
        // The typed text is copied into the function, because the gate asks for it after this call
        // has returned.
        SetPasswordAnswers(
            {.entry = [typed] { return std::optional<std::string>(typed); }, .newPassword = {}});
    }
    // The identifier of the dialog `action` opens modally (closed at once), or 0 for none.
    static int OpenedBy(const std::function<void()>& action) {
        int opened = 0;
        // The action blocks in the dialog's own event loop, so the timer has to be set before it.
        // The shot then runs inside that loop, notes the dialog's number from its object name and
        // rejects it, which lets the action return.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->objectName().toInt();
                dialog->reject();
            }
        });
        action();
        // If no dialog opened, the shot is still waiting and refers to the local `opened`; it has
        // to run before this function returns.
        QApplication::processEvents();
        return opened;
    }
    static void SendKey(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    QLineEdit* SettingCell(CVoltageSetCrl& dialog, int row, int column) {
        return dialog.SettingPage()->Cell(hd::CellIndex(row, column))->Edit();
    }

    testsupport::FrameLinkRecorder frame;
};

TEST_F(HeadVoltageWindowTest, ThePasswordIsMaskedAndLeavesTheEditAtOk) {
    WritePassword("Nozzle-7");
    testsupport::MessageBoxRecorder boxes;
    struct Case {
        const char* typed;
        int button;
        bool allowed;
    };
    // Capitals count, and Cancel refuses even the right password.
    for (const Case& c : {Case{"Nozzle-7", ui::IDOK, true}, Case{"nozzle-7", ui::IDOK, false},
                          Case{"Nozzle-7", ui::IDCANCEL, false}}) {
        CDlgPasswordInput dialog;
        auto* edit = ui::FindControl<QLineEdit>(&dialog, CDlgPasswordInput::IDC_PASSWORD);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText(c.typed);
        // The dialog is shown and not executed, so the click returns here once its handler has run
        // and the test can go on looking at the dialog.
        dialog.show();
        ui::FindControl<QPushButton>(&dialog, c.button)->click();
        EXPECT_EQ(dialog.Allowed(), c.allowed) << c.typed << " " << c.button;
        if (c.button == ui::IDOK) {
            // Both the accepted and the wrong password are wiped from the edit.
            EXPECT_TRUE(edit->text().isEmpty());
        }
        // a wrong entry is answered and the dialog stays for another try
        const bool wrong = c.button == ui::IDOK && !c.allowed;
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), wrong ? 1u : 0u);
        if (wrong) {
            EXPECT_EQ(shown[0].text, res::LoadString(res::kServicePasswordWrong));
        }
        EXPECT_EQ(dialog.isVisible(), wrong);
        // The recorder lives through the whole test, so it is emptied for the next case to count
        // from zero.
        boxes.Clear();
    }

    // a file that admits nobody is told, and the dialog closes
    for (const char* file : {"", "pbkdf2-sha256$x"}) {
        // An empty file and a line without its full contents get their own message, different from
        // the one for a wrong password, and another try is not offered.
        folder.Write(hd::kPasswordFileName, file);
        CDlgPasswordInput dialog;
        dialog.show();
        ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
        EXPECT_FALSE(dialog.Allowed());
        EXPECT_FALSE(dialog.isVisible());
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << file;
        EXPECT_EQ(shown[0].text, res::LoadString(res::kServicePasswordUnusable));
        boxes.Clear();
    }
}

TEST_F(HeadVoltageWindowTest, TheDeliveredPasswordOpensOnlyOnceReplaced) {
    WritePassword("factory", true);
    int asked = 0;
    testsupport::MessageBoxRecorder boxes;
    // The marked password is right, so the gate goes on to ask for a new one. Two different
    // entries keep it shut and leave the old password in force, as the next call shows.
    SetPasswordAnswers({.entry = [] { return std::optional<std::string>("factory"); },
                        .newPassword =
                            [&asked] {
                                ++asked;
                                return std::optional(std::pair<std::string, std::string>("site-1", "site-2"));
                            }});
    EXPECT_FALSE(RunServicePasswordGate(nullptr));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "两次输入的密码不一致！");

    // Two equal entries replace the password in the file and open the gate in the same call.
    SetPasswordAnswers(
        {.entry = [] { return std::optional<std::string>("factory"); },
         .newPassword = [] { return std::optional(std::pair<std::string, std::string>("site", "site")); }});
    EXPECT_TRUE(RunServicePasswordGate(nullptr));
    // The counter belongs to the first set of answers, which has been replaced since, so 1 means
    // that the mismatch was not followed by a second question.
    EXPECT_EQ(asked, 1);
    AnswerGate("factory");
    // The message about the mismatch is still recorded and would be counted with the next one.
    boxes.Clear();
    EXPECT_FALSE(RunServicePasswordGate(nullptr));
    ASSERT_EQ(boxes.Shown().size(), 1u) << "the old password is wrong now";
    AnswerGate("site");
    EXPECT_TRUE(RunServicePasswordGate(nullptr)) << "no second change asked: the answers have none";
}

TEST_F(HeadVoltageWindowTest, CommandOpensTheDialogOfTheHeadTypeBehindThePassword) {
    WritePassword("pw");
    struct Case {
        const char* head;
        const char* typed;
        int dialog;
    };
    // KM1024a and KM1024i share one dialog and KM1024 has another. The last case has the right
    // head but the wrong capitals, so no dialog opens.
    for (const Case& c :
         {Case{"KM1024a", "pw", CDlgVoltKM1024i::IDD}, Case{"KM1024i", "pw", CDlgVoltKM1024i::IDD},
          Case{"KM1024", "pw", CVoltageSetCrl::IDD}, Case{"KM1024", "PW", 0}}) {
        LoadWith({{"HeadManufacturer", c.head}}, {});
        AnswerGate(c.typed);
        // A new recorder for each case starts the count at zero.
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(OpenedBy([this] { OnVoltageSetting(frame, nullptr); }), c.dialog)
            << c.head << " " << c.typed;
        EXPECT_EQ(boxes.Shown().size(), c.dialog == 0 ? 1u : 0u) << "a wrong password is answered";
    }
    // An empty optional is how the entry answer reports Cancel.
    SetPasswordAnswers({.entry = [] { return std::optional<std::string>(); }, .newPassword = {}});
    EXPECT_EQ(OpenedBy([this] { OnVoltageSetting(frame, nullptr); }), 0) << "Cancel";
}

TEST_F(HeadVoltageWindowTest, OkStoresTheSettingPageAndSaves) {
    LoadWith({{"ColorNo", "4"}, {"GroupNo", "2"}, {"MinJetVoltageVal", "10"}, {"MaxJetVoltageVal", "30"}},
             {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1"}, {"Voltage", "120&0&205"}});
    // The list names eight heads as row and column, but three voltages are stored, in tenths, and
    // one of them is 0. The 0 and the five missing ones are shown and later stored as 20 V.
    CVoltageSetCrl dialog(frame, nullptr);
    EXPECT_EQ(dialog.Tabs()->tabText(0).toStdString(), "喷头基准电压设置(10V-30V)");
    EXPECT_EQ(SettingCell(dialog, hd::kRowK, 0)->text(), "12");
    EXPECT_EQ(SettingCell(dialog, hd::kRowK, 1)->text(), "20");
    // Four colours leave this row outside the layout.
    EXPECT_FALSE(SettingCell(dialog, hd::kRowLc, 0)->isEnabled());
    // Row C, column 1 is head 3, so 12.3 becomes the fourth entry, 123. The 31 in row M, column 0
    // is head 4 and is brought down to the maximum, 300.
    SettingCell(dialog, hd::kRowC, 1)->setText("12.3");
    SettingCell(dialog, hd::kRowM, 0)->setText("31");
    // OK is clicked from the other page: the setting page is stored although it is hidden, and the
    // tab does not change.
    dialog.Tabs()->setCurrentIndex(1);
    ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 1);
    const IntList expected = {120, 200, 205, 123, 300, 200, 200, 200};
    EXPECT_EQ(GetPrintParam()->MachineSettings.VoltageAndInk.Voltage, expected);
    EXPECT_EQ(Load().MachineSettings.VoltageAndInk.Voltage, expected) << "saved";
}

TEST_F(HeadVoltageWindowTest, ANonNumberKeepsTheDialogOpenOnTheSettingPage) {
    LoadWith({{"MinJetVoltageVal", "10"}, {"MaxJetVoltageVal", "30"}},
             {{"HeadArrayOrder", "0,0&1,0&2,0&3,0"}});
    CVoltageSetCrl dialog(frame, nullptr);
    dialog.show();
    // Text that merely begins with a number is refused as a whole, not read as 1.
    SettingCell(dialog, hd::kRowC, 0)->setText("1x");
    dialog.Tabs()->setCurrentIndex(1);
    testsupport::MessageBoxRecorder boxes;
    ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个数字。");
    EXPECT_TRUE(dialog.isVisible());
    // The dialog turns back to the page that holds the bad cell.
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 0);
    // Either no list was made or the entry for row C is still 0: nothing of the page was stored.
    EXPECT_TRUE(GetPrintParam()->MachineSettings.VoltageAndInk.Voltage.empty() ||
                GetPrintParam()->MachineSettings.VoltageAndInk.Voltage[1] == 0);
}

TEST_F(HeadVoltageWindowTest, CellsStepInTenthsAndRevertOutOfRangeValues) {
    LoadWith({{"MinJetVoltageVal", "10"}, {"MaxJetVoltageVal", "30"}},
             {{"HeadArrayOrder", "0,0&1,0&2,0&3,0"}, {"Voltage", "125&300"}});
    CVoltageSetCrl dialog(frame, nullptr);
    dialog.show();
    // Widgets get the focus only in an active window, and the range check below runs when a cell
    // loses it.
    dialog.activateWindow();
    QApplication::processEvents();
    CVoltageSettingNew* page = dialog.SettingPage();
    QLineEdit* k0 = SettingCell(dialog, hd::kRowK, 0);
    k0->setFocus();
    for (int i = 0; i < 3; ++i)
        SendKey(k0, Qt::Key_Down);
    EXPECT_EQ(k0->text(), "12.2") << "Down in a cell steps its spin";
    // The cell already holds 30, the maximum, so a step up changes nothing.
    page->Cell(hd::CellIndex(hd::kRowC, 0))->Step(1);
    EXPECT_EQ(SettingCell(dialog, hd::kRowC, 0)->text(), "30") << "kept at the maximum";
    EXPECT_TRUE(frame.Calls().empty()) << "the arrows in a cell stay with the cell";

    // Setting the text does not check it; losing the focus does. The cell returns to 12.5, not to
    // the 12.2 after the three steps, because it got the focus before them.
    k0->setText("35");
    SettingCell(dialog, hd::kRowC, 0)->setFocus(); // k0 loses the focus
    EXPECT_EQ(k0->text(), "12.5") << "back to its value when it got the focus";
    // row O is checked like the others
    QLineEdit* o0 = SettingCell(dialog, hd::kRowO, 0);
    // This row is outside the layout and a disabled widget cannot take the focus, so it is enabled
    // for the check.
    page->EnableCell(hd::CellIndex(hd::kRowO, 0), true);
    o0->setFocus();
    o0->setText("99");
    k0->setFocus();
    EXPECT_EQ(o0->text(), "10");
}

TEST_F(HeadVoltageWindowTest, ArrowsOnTheTabsJogTheMachineInsteadOfSwitchingTabs) {
    LoadWith({}, {});
    CVoltageSetCrl dialog(frame, nullptr);
    dialog.show();
    QTabBar* tabs = dialog.Tabs()->tabBar();
    // A tab bar with the focus uses the left and right arrows itself to change the page, so the
    // dialog has to take them first.
    tabs->setFocus();
    SendKey(tabs, Qt::Key_Right);
    SendKey(tabs, Qt::Key_Left);
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 0);
    // The frame is given Windows key codes, 39 for the right arrow and 37 for the left, not the
    // codes of Qt.
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"KeyDown 39", "KeyUp 39", "KeyDown 37", "KeyUp 37"}));
}

// The dialog on the simulated machine: Set reaches the boards, the poll shows what they hold.
class VoltageDialogOnMachineTest : public HeadVoltageWindowTest {
protected:
    void Open(const Keys& keys, const Keys& listKeys) {
        LoadWith(keys, listKeys);
        device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
        ASSERT_TRUE(device);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        // The frame gets a plain pointer while the fixture keeps the device, so TearDown clears
        // the pointer before it destroys the device.
        frame.device = device.get();
        pump = std::make_unique<testsupport::ReplyPump>(*device);
    }
    void TearDown() override {
        // The pump refers to the device as well and goes first.
        pump.reset();
        frame.device = nullptr;
        device.reset();
        HeadVoltageWindowTest::TearDown();
    }
    std::vector<sim::BoardTraceEntry> VoltageSets() {
        std::vector<sim::BoardTraceEntry> sets;
        // The trace also holds other messages; the commands with identifier 0x500 are kept in the
        // order of the trace.
        for (const auto& e : machine.Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == 0x500)
                sets.push_back(e);
        return sets;
    }

    testsupport::SimulatedMachine machine;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(VoltageDialogOnMachineTest, SetReachesTheBoardsAndTheCurrentPageShowsThem) {
    Open({{"HeadManufacturer", "KM1024"},
          {"ColorNo", "4"},
          {"GroupNo", "2"},
          {"MinJetVoltageVal", "10"},
          {"MaxJetVoltageVal", "30"}},
         {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1"}, {"VoltBit", "0,1,2,3,4,5,6,7"}});
    auto dialog = std::make_unique<CVoltageSetCrl>(frame, nullptr, 20);
    ASSERT_TRUE(dialog->Polling());
    CVoltageSettingNew2* current = dialog->CurrentPage();
    // A cell of the layout shows N/A until a reading arrives, while one outside it stays empty, as
    // checked further down.
    EXPECT_EQ(current->Cell(hd::CellIndex(hd::kRowK, 0))->text(), "N/A");
    SettingCell(*dialog, hd::kRowK, 0)->setText("21.5");
    SettingCell(*dialog, hd::kRowK, 1)->setText("25.6");
    ui::FindControl<QPushButton>(dialog->SettingPage(), CVoltageSettingNew::IDC_SET)->click();
    // The trace is complete only when the boards have worked off what was sent.
    ASSERT_TRUE(machine.Boards().WaitIdle(2000));
    const auto sets = VoltageSets();
    ASSERT_EQ(sets.size(), 4u) << "one per pair";
    // One command carries the two voltages of a pair in tenths: 21.5 V as 215, and 25.6 V held at
    // 255, the most a byte can carry. The poll therefore shows 25.5 for the second head.
    EXPECT_EQ(sets[0].data, (std::vector<std::uint8_t>{0, 215, 255}));
    QLineEdit* k0 = current->Cell(hd::CellIndex(hd::kRowK, 0));
    QLineEdit* k1 = current->Cell(hd::CellIndex(hd::kRowK, 1));
    // The wait keeps the event loop running, so the page can take in new readings meanwhile. Both
    // cells are awaited together, since their readings may arrive at different times.
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return k0->text() == "21.5" && k1->text() == "25.5"; }, 5000))
        << k0->text().toStdString() << " " << k1->text().toStdString();
    EXPECT_EQ(current->Cell(hd::CellIndex(hd::kRowK, 2))->text(), "") << "outside the layout";

    const auto start = std::chrono::steady_clock::now();
    // Destroying the dialog has to end the running poll too, and the limit catches one that takes
    // long to stop.
    dialog.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(VoltageDialogOnMachineTest, Km1024iAppliesThePairAndReadsItBack) {
    Open({{"HeadManufacturer", "KM1024i"}, {"ColorNo", "4"}, {"GroupNo", "2"}},
         {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1"},
          {"VoltBit", "0,1,6,3,4,5,7,7"},
          {"VoltCorrectionValue", "1,1,1,1,1,1,1,1"}});
    CDlgVoltKM1024i dialog(frame, nullptr);
    auto* pairs = ui::FindControl<QComboBox>(&dialog, CDlgVoltKM1024i::IDC_PAIR);
    ASSERT_EQ(pairs->count(), 4);
    EXPECT_EQ(pairs->itemText(1), "01  (C,0  C,1)");
    pairs->setCurrentIndex(1);
    // In Qt a selection made by code is not a user's choice, so the handler is called directly.
    dialog.OnPairChanged();
    EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, CDlgVoltKM1024i::IDC_SLOT)->text(), "3");
    const char* typed[] = {"12.5", "6.0", "6.2", "12.0", "5.5", "5.8"};
    for (int f = 0; f < 6; ++f)
        dialog.Field(f)->setText(typed[f]);
    ASSERT_TRUE(dialog.OnApply());
    // A reference to the live parameters, so the check after the refused Apply below sees the
    // current state. Pair 1 is heads 2 and 3, with three fields each, stored in tenths: the first,
    // 12.5, becomes Voltage[2] = 125 and the last, 5.8, VoltageLowB[3] = 58.
    const auto& v = GetPrintParam()->MachineSettings.VoltageAndInk;
    EXPECT_EQ(v.Voltage[2], 125);
    EXPECT_EQ(v.VoltageLowB[3], 58);
    std::vector<std::string> reported;
    // These edits are separate from the ones typed into and show what was read back, so equal
    // texts mean that the values made the whole way to the boards and back.
    for (const auto& f : CDlgVoltKM1024i::kFields)
        reported.push_back(ui::FindControl<QLineEdit>(&dialog, f.reported)->text().toStdString());
    EXPECT_EQ(reported, (std::vector<std::string>{"12.5", "6.0", "6.2", "12.0", "5.5", "5.8"}));

    // a byte the boards cannot take: refused, nothing stored
    dialog.Field(hd::kVH2R)->setText("26.0");
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(dialog.OnApply());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(v.Voltage[3], 120);

    // the spins step in tenths, never below 0
    dialog.Field(hd::kVH1LA)->setText("0.0");
    // The number finds the spin button, but the step belongs to the SpinEdit around it, which is
    // its parent.
    static_cast<ui::SpinEdit*>(ui::FindControl<ui::SpinButton>(&dialog, 1240)->parentWidget())->Step(-1);
    EXPECT_EQ(dialog.Field(hd::kVH1LA)->text(), "0.0");
    static_cast<ui::SpinEdit*>(ui::FindControl<ui::SpinButton>(&dialog, 1240)->parentWidget())->Step(1);
    EXPECT_EQ(dialog.Field(hd::kVH1LA)->text(), "0.1");
}

TEST_F(HeadVoltageWindowTest, Km1024aShowsTwoVoltagesASide) {
    LoadWith({{"HeadManufacturer", "KM1024a"}}, {{"HeadArrayOrder", "0,0&0,1&1,0&1,1"}, {"InkType", "5"}});
    CDlgVoltKM1024i dialog(frame, nullptr);
    // The dialog is not shown in this test, so isVisible would be false for its controls;
    // isVisibleTo tells whether they would appear with it.
    EXPECT_FALSE(ui::FindControl<QLineEdit>(&dialog, 1171)->isVisibleTo(&dialog));
    EXPECT_TRUE(ui::FindControl<QLineEdit>(&dialog, 1169)->isVisibleTo(&dialog));
    EXPECT_TRUE(ui::FindControl<QComboBox>(&dialog, CDlgVoltKM1024i::IDC_INK_TYPE)->isHidden());
    EXPECT_EQ(ui::FindControl<QLabel>(&dialog, 1946)->text(), "LB");
    EXPECT_EQ(ui::FindControl<QLabel>(&dialog, 1953)->text(), "RA");
    EXPECT_EQ(ui::FindControl<QComboBox>(&dialog, CDlgVoltKM1024i::IDC_INK_TYPE)->currentIndex(), -1)
        << "an ink type past the list";
    EXPECT_FALSE(ui::FindControl<QLineEdit>(&dialog, CDlgVoltKM1024i::IDC_LEFT_CORRECTION)->isEnabled());
}

} // namespace
