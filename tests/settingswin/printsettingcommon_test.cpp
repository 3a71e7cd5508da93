// The general print page on the Setup sheet, offscreen: the feather scheme of the mask list, the flash
// frequency's tenths and the flash command of the older boards.

#include "settingswin/printsettingcommon.h"
#include "settingswin/systemsheet.h"

#include "device/devicefactory.h"
#include "headdata/masklist.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "settingswin/originpage.h"
#include "settingswin/printsettingadvanced.h"
#include "settingswin/printsettingtemp.h"
#include "settingswin/whiteheadsetup.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/exchange.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace settingswin;

// There are two ways in: Open puts the page alone on a sheet with a recording device behind it,
// and OpenSheet builds the full set of pages over several printers. Both set page, which points
// into the sheet and dangles once the sheet is reset, so a test that resets the sheet must open
// another before it touches a control.
class PrintSettingCommonTest : public testsupport::ParamTest {
protected:
    // The sheet goes first, while the mask list and the loaded parameters its pages work on are
    // still there; the base class clears up last.
    void TearDown() override {
        sheet.reset();
        DestroyMaskConfigList();
        ParamTest::TearDown();
    }
    CPrintSettingCommon& Open(const Keys& keys = {}) {
        // A test's own keys override these one by one: passing FlashFrequency 45 replaces the 40
        // and leaves the rest. The 320 holes and 2 groups matter to the feather tests, whose line
        // limit is 320 x 2 / 2 = 320.
        Keys all = {{"HeadHoleNo", "320"},
                    {"GroupNo", "2"},
                    {"PrintVer", "6"},
                    {"OutputInterface", "UV_USB"},
                    {"FlashFrequency", "40"}};
        for (const auto& [k, v] : keys)
            all[k] = v;
        LoadWith(all);
        DestroyMaskConfigList();
        frame.device = &device;
        SetupSheetParts parts;
        parts.before = {[](machine::FrameLink& f) { return new CPrintSettingCommon(f); }};
        sheet = MakeSetupSheet(frame, nullptr, 0, parts);
        sheet->show();
        page = sheet->findChild<CPrintSettingCommon*>();
        return *page;
    }
    // The whole sheet over the printers given; the temperature page, which reads the boards, on request.
    void OpenSheet(const std::vector<Printer>& printers, bool withTemperature = false) {
        WriteSystemFile(printers);
        Load();
        DestroyMaskConfigList();
        SetupSheetParts parts = BuiltSetupPages();
        // An empty maker at index 2 leaves the temperature page out, which spares most tests the
        // reading of the boards. The index has to follow the order of BuiltSetupPages.
        if (!withTemperature)
            parts.before[2] = {};
        sheet = MakeSetupSheet(frame, nullptr, 0, parts);
        sheet->show();
        page = sheet->findChild<CPrintSettingCommon*>();
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(page, id); }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user, so
    // the signal is sent by hand. The index is set first so that a handler finds the new selection
    // in the box.
    void Choose(int id, int index) {
        auto* box = Control<QComboBox>(id);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    PrintParam& Param() const { return *GetPrintParam(); }

    testsupport::FrameLinkRecorder frame;
    testsupport::RecordingDevice device;
    std::unique_ptr<CSetupPropertySheet> sheet;
    CPrintSettingCommon* page = nullptr;
};

TEST_F(PrintSettingCommonTest, AnotherMaskLocksTheFeatherControlsAndLeavesMaskZeroAlone) {
    Open();
    const OneMaskConfig before = GetMaskConfigList()->GetMask(0);
    Choose(579, 2);
    EXPECT_EQ(GetMaskConfigList()->GetDefaultMaskIndex(), 2);
    for (int id : {578, 1755, 1702})
        EXPECT_FALSE(Control<QComboBox>(id)->isEnabled()) << id;
    EXPECT_FALSE(Control<QLineEdit>(359)->isEnabled());
    const OneMaskConfig shown = GetMaskConfigList()->GetMask(2);
    ASSERT_TRUE(sheet->PressOk());

    const OneMaskConfig after = GetMaskConfigList()->GetMask(0);
    EXPECT_EQ(after.nFeatherLine, before.nFeatherLine);
    EXPECT_EQ(after.nFeatherBoost, before.nFeatherBoost);
    // OK copies the chosen mask's scheme into the machine settings. The line count goes into the
    // slot its feather mode names: with mode 1, for instance, it is FeatherLinesList[1] that takes
    // it.
    const auto& m = Param().MachineSettings;
    EXPECT_EQ(m.FeatherBoostMode, shown.nFeatherBoost);
    EXPECT_EQ(m.SolidColorMode, shown.nSCMode);
    EXPECT_EQ(m.FeatherSetting.FeatherMode, shown.nFeatherMode);
    EXPECT_EQ(m.FeatherSetting.FeatherLinesList[shown.nFeatherMode], shown.nFeatherLine);
}

TEST_F(PrintSettingCommonTest, MaskZeroTakesTheControlsOnOk) {
    Open();
    Choose(579, 0);
    Control<QLineEdit>(359)->setText("5000"); // held to 320 x 2 / 2
    Control<QComboBox>(1755)->setCurrentIndex(4);
    testsupport::MessageBoxRecorder boxes;
    ASSERT_TRUE(sheet->PressOk());
    ASSERT_EQ(boxes.Shown().size(), 1u) << "the value held is told";
    // A second list read from the same path shows what reached the file, not what the shared list
    // holds in memory.
    CMaskConfigList saved(GetMaskConfigList()->Path());
    saved.Load();
    EXPECT_EQ(saved.GetMask(0).nFeatherLine, 320);
    EXPECT_EQ(saved.GetMask(0).nFeatherBoost, 4);
}

// A text that is no number keeps the sheet open on its edit with the system's message and stores
// nothing of the page; a value held to its range is stored so, told, and shown after Apply.
TEST_F(PrintSettingCommonTest, NumberlessEditsKeepTheSheetOpenAndHeldValuesAreTold) {
    // 45 differs from the fixture's 40 and stands for 4.5 in the edit; finding it unchanged is the
    // sign that a refused OK has stored nothing.
    Open({{"FlashFrequency", "45"}});
    Choose(579, 0);
    testsupport::MessageBoxRecorder boxes;
    // The frequency takes decimals, hence the message asking for a number; the other two take
    // whole numbers. 99999999999 is made of digits but lies beyond a 32-bit int (2147483647), so
    // it is refused like text, while the 99999999 further down fits and is merely held to the
    // range.
    const struct {
        int edit;
        const char* text;
        int message;
    } refused[] = {{1006, "abc", ui::kEnterNumber},
                   {1010, "3x", ui::kEnterInteger},
                   {359, "99999999999", ui::kEnterInteger}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.edit);
        // The good text is kept and put back at the end of the pass, so that each refusal comes
        // from the edit under test and not from the one before.
        const std::string before = Control<QLineEdit>(r.edit)->text().toStdString();
        Control<QLineEdit>(r.edit)->setText(r.text);
        EXPECT_FALSE(sheet->PressOk());
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, res::LoadString(r.message));
        EXPECT_EQ(sheet->focusWidget(), Control<QLineEdit>(r.edit));
        EXPECT_EQ(Param().MachineSettings.FlashFrequency, 45);
        Control<QLineEdit>(r.edit)->setText(QString::fromStdString(before));
        boxes.Clear();
    }

    // 0.5 is raised to 1.0 and stored as 10 tenths; 99999999 comes down to 320. Both corrections
    // share a single message, which names the typed and the held value of each.
    Control<QLineEdit>(1006)->setText("0.5");
    Control<QLineEdit>(359)->setText("99999999");
    ASSERT_TRUE(sheet->PressApply());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    for (const char* part : {"0.5", "1.0", "99999999", "320"})
        EXPECT_NE(shown[0].text.find(part), std::string::npos) << part << " in " << shown[0].text;
    EXPECT_EQ(Param().MachineSettings.FlashFrequency, 10);
    EXPECT_EQ(GetMaskConfigList()->GetMask(0).nFeatherLine, 320);
    EXPECT_EQ(Control<QLineEdit>(1006)->text(), "1.0") << "the field shows what is stored";
    EXPECT_EQ(Control<QLineEdit>(359)->text(), "320");
}

TEST_F(PrintSettingCommonTest, FlashFrequencyShowsTenthsAndOlderBoardsHoldTheFlashSettings) {
    for (const char* version : {"6", "4"}) {
        SCOPED_TRACE(version);
        sheet.reset();
        testsupport::SimulatedMachine machine;
        auto boards = device::CreateDevice(std::string(device::kBoardTypePcieV3));
        ASSERT_EQ(boards->ReconnectDevice(), 1);
        Open({{"PrintVer", version}, {"FlashFrequency", "45"}, {"OutputInterface", "UV_PCIE_V3"}});
        // This has to follow Open, which has just pointed the frame at the recording device.
        frame.device = boards.get();
        EXPECT_EQ(Control<QLineEdit>(1006)->text(), "4.5");
        EXPECT_EQ(Control<QLabel>(1786)->text(), "320)");
        Control<QComboBox>(1986)->setCurrentIndex(1);
        ASSERT_TRUE(sheet->PressOk());
        EXPECT_EQ(Param().MachineSettings.FlashFrequency, 45);
        // The boards work through their commands on their own time; reading the flash state before
        // they are idle could miss the packets.
        ASSERT_TRUE(machine.Boards().WaitIdle(5000));
        const sim::FlashState flash = machine.Boards().Flash(0);
        using Bytes = std::vector<std::uint8_t>;
        // the frequency in tenths, the intensity 100 - 10 x the selection
        const bool older = std::string(version) == "4";
        // Version 4 sends both packets on OK, with 45 for 4.5 and a closing 0 in the long one;
        // version 6 stores the frequency but leaves the flash state empty.
        EXPECT_EQ(flash.shortPacket, (older ? Bytes{100, 90, 45} : Bytes{}));
        EXPECT_EQ(flash.longPacket, (older ? Bytes{100, 90, 45, 0} : Bytes{}));
        // The boards and the simulated machine die at the end of the pass, so the sheet goes first
        // and the frame is pointed back at the fixture's device.
        sheet.reset();
        frame.device = &device;
    }
}

TEST_F(PrintSettingCommonTest, PrinterSwitchDropsTheWhitePageAndCancelRestoresThePrinterUnlessApplied) {
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        sheet.reset();
        Printer white = BasicPrinter("P1");
        white.keys["WhiteColorNo"] = "1";
        Printer plain = BasicPrinter("P2");
        plain.keys["TaskGap"] = "77";
        for (Printer* printer : {&white, &plain})
            printer->keys["FlashFrequency"] = "40";
        OpenSheet({white, plain});
        ASSERT_NE(page, nullptr);
        sheet->SetActivePage(1); // the advanced page exists before the switch
        sheet->SetActivePage(0);
        const auto whitePages = [this] {
            int n = 0;
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                n += dynamic_cast<CWhiteHeadSetup*>(sheet->GetPage(i)) != nullptr;
            return n;
        };
        EXPECT_EQ(whitePages(), 1);

        Choose(1004, 1); // the printer
        // The switch reaches the parameters at once, before OK or Apply; that is why Cancel has
        // something to undo.
        EXPECT_EQ(Param().SystemSettings.Printer, 1);
        EXPECT_EQ(whitePages(), 0);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        EXPECT_EQ(ui::FindControl<QLineEdit>(sheet->findChild<CPrintSettingAdvanced*>(), 1016)->text(), "77");

        if (apply) {
            ASSERT_TRUE(sheet->PressApply());
        }
        sheet->PressCancel();
        EXPECT_EQ(Param().SystemSettings.Printer, apply ? 1 : 0);
        Load();
        EXPECT_EQ(Param().SystemSettings.Printer, apply ? 1 : 0) << "as quillon.ini holds it";
    }
}

TEST_F(PrintSettingCommonTest, PrinterSwitchesRefillTheTemperatureAndOriginPagesWithoutPilingUpTheirLists) {
    Printer first = BasicPrinter("P1");
    first.listKeys["OriginPrintStyleList"] = "Carriage&Media";
    first.listKeys["Temperature"] = "30&31&32&33";
    first.keys["NumOfPaper"] = "2";
    Printer second = BasicPrinter("P2");
    second.listKeys["OriginPrintStyleList"] = "Carriage&Media&Table";
    second.listKeys["Temperature"] = "40&41&42&43";
    second.keys["NumOfPaper"] = "5";
    OpenSheet({first, second}, true);
    auto* temperature = sheet->findChild<CPrintSettingTemp*>();
    auto* origin = sheet->findChild<CPrintSettingOrigin*>();
    ASSERT_TRUE(temperature && origin);
    // Showing each page once gives it its controls, so the switches below have to refill existing
    // lists rather than build new ones.
    for (ui::PropertyPage* made : std::initializer_list<ui::PropertyPage*>{temperature, origin})
        sheet->SetActivePage(sheet->GetPageIndex(made));
    sheet->SetActivePage(0);
    auto* types = ui::FindControl<QComboBox>(origin, 1130);
    auto* count = ui::FindControl<QComboBox>(origin, 848);
    // Forth, back and forth again: a list that was added to instead of refilled would hold 2 + 3 =
    // 5 origin types after the first switch instead of 3. The other list keeps its entries up to
    // 6, and its index equals NumOfPaper, 5 or 2.
    for (int printer : {1, 0, 1}) {
        SCOPED_TRACE(printer);
        Choose(1004, printer);
        EXPECT_EQ(ui::FindControl<QLineEdit>(temperature, 1024)->text(), printer == 1 ? "40" : "30");
        EXPECT_EQ(types->count(), printer == 1 ? 3 : 2);
        ASSERT_EQ(count->count(), 7);
        EXPECT_EQ(count->itemText(6), "6");
        EXPECT_EQ(count->currentIndex(), printer == 1 ? 5 : 2);
    }
}

TEST_F(PrintSettingCommonTest, TheWheelOverThePrinterListSwitchesNoPrinter) {
    OpenSheet({BasicPrinter("P1"), BasicPrinter("P2")});
    auto* printer = ui::FindControl<QComboBox>(page, 1004);
    printer->setEnabled(true); // as a layout that offers the choice has it
    auto* intensity = ui::FindControl<QComboBox>(page, 1986);
    for (QComboBox* box : {printer, intensity}) {
        box->setCurrentIndex(0);
        // One notch towards the user (-120) moves a plain combo box on to its next entry. Both
        // boxes start at 0, so the intensity list arriving at 1 proves that the event works and
        // that the printer list ignored it.
        QWheelEvent wheel(QPointF(2, 2), box->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    }
    EXPECT_EQ(printer->currentIndex(), 0);
    EXPECT_EQ(Param().SystemSettings.Printer, 0);
    EXPECT_EQ(intensity->currentIndex(), 1) << "the other lists still take the wheel";
}

} // namespace
