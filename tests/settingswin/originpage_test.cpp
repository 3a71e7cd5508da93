// The origin page on the Setup sheet, offscreen: OK that refuses, the controls of each origin type, its
// dialogs, and measuring from its button on the simulated machine.

#include "settingswin/originpage.h"
#include "settingswin/systemsheet.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/machinestate.h"
#include "maintenancewin/origindialogs.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace settingswin;
namespace st = settings;
using testsupport::MessageBoxRecorder;

// Opens the Setup sheet with the origin page in it, types and clicks through control ids, and
// checks the fields, the settings record and the messages. Open loads a full set of settings, with
// a test's own keys laid over them, before it builds the sheet. Dialogs of the page go through its
// runDialog hook, which a test replaces with code that fills them and clicks OK. The measuring
// test also sets up a simulated machine with a device, which the page reaches through the frame.
class OriginPageTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        // Users go before what they use: the page, then the pump on the device, the device on the
        // card list, and the simulated machine last.
        sheet.reset();
        pump.reset();
        device.reset();
        cards.reset();
        machine.reset();
        ParamTest::TearDown();
    }
    CPrintSettingOrigin& Open(const Keys& keys = {}, const Keys& listKeys = {}) {
        Keys all = {{"MmPerPulseX", "0.01"}, {"SensorToUvDist", "90"},  {"MediaSensorToUvDist", "100"},
                    {"MaxOrigin", "120"},    {"MaxPrintWidth", "2500"}, {"MaxVerticalLength", "1300"},
                    {"PrintVer", "5"},       {"OriginPos", "300"},      {"OriginPosY", "50"},
                    {"XLocatPins", "10"},    {"YLocatPins", "20"},      {"MultiOriginIfSupport", "1"}};
        // Written after the defaults, so a test's value replaces the one above.
        for (const auto& [k, v] : keys)
            all[k] = v;
        Keys lists = {{"OriginPrintStyleList", "Carriage&Media"}};
        for (const auto& [k, v] : listKeys)
            lists[k] = v;
        LoadWith(all, lists);
        settingswin::SetupSheetParts parts;
        // The page goes in the fourth place, and the three before it stay empty.
        parts.before = {{}, {}, {}, [](machine::FrameLink& f) { return new CPrintSettingOrigin(f); }};
        sheet = MakeSetupSheet(frame, nullptr, 0, parts);
        sheet->show();
        // The page is a child of the sheet and is deleted with it, so this pointer is borrowed and
        // ends with the sheet.
        page = sheet->findChild<CPrintSettingOrigin*>();
        return *page;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(page, id); }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    // Acts as a user's choice. setCurrentIndex does not send activated, so the signal is sent by
    // hand for the page to react.
    void Choose(int id, int index) {
        auto* box = Control<QComboBox>(id);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    PrintParam& Param() const { return *GetPrintParam(); }

    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CSetupPropertySheet> sheet;
    CPrintSettingOrigin* page = nullptr;
    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(OriginPageTest, ABadValueKeepsTheSheetOpenAndStoresNothing) {
    MessageBoxRecorder boxes;
    Open();
    Choose(1130, 1);
    Edit(1131)->setText("140");
    Edit(1133)->setText("100"); // below the smallest origin
    // A single bad field stops the whole OK: the valid 140 and the new origin type are not stored
    // either, as the checks on the record show.
    EXPECT_FALSE(sheet->PressOk());
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kOutOfRangeText));
    EXPECT_EQ(Param().MachineSettings.OriginPrintStyle, 0);
    EXPECT_EQ(Param().MachineSettings.PaperPosList[0], 0);
    Edit(1133)->setText("200.12345");
    EXPECT_TRUE(sheet->PressOk());
    // The field is rewritten with three decimals once the value is accepted.
    EXPECT_EQ(Edit(1133)->text(), "200.123");
    EXPECT_EQ(Param().MachineSettings.OriginPrintStyle, 1);
    EXPECT_EQ(Param().MachineSettings.PaperPosList[0], 140);
}

TEST_F(OriginPageTest, TheOriginTypeAndTheGenerationSetTheControls) {
    Open({{"PrintVer", "4"}});
    EXPECT_TRUE(Control<QPushButton>(1126)->isEnabled());
    EXPECT_FALSE(Edit(1131)->isEnabled());
    EXPECT_FALSE(Control<QLabel>(1508)->isVisibleTo(page));
    EXPECT_FALSE(Edit(354)->isVisibleTo(page)); // no Y origin on this generation
    EXPECT_FALSE(Control<QCheckBox>(821)->isVisibleTo(page));
    EXPECT_TRUE(Control<QLabel>(1752)->isVisibleTo(page));
    EXPECT_EQ(Control<QLabel>(1480)->text(), "120)");
    // The second origin type turns the controls round: the button of the first type goes off,
    // while the position field and the correction link come on.
    Choose(1130, 1);
    EXPECT_FALSE(Control<QPushButton>(1126)->isEnabled());
    EXPECT_TRUE(Edit(1131)->isEnabled());
    EXPECT_TRUE(Control<QLabel>(1508)->isVisibleTo(page));
    EXPECT_FALSE(Control<QPushButton>(1118)->isEnabled());
    EXPECT_FALSE(Edit(1502)->isEnabled());
    // The measuring button needs this choice as well as the origin type.
    Choose(848, 2);
    EXPECT_TRUE(Control<QPushButton>(1118)->isEnabled());
    // The field for a custom place opens with this entry; it was closed before.
    Choose(1188, st::kPlaceCustom);
    EXPECT_TRUE(Edit(1502)->isEnabled());
    EXPECT_TRUE(page->Modified());
    // the pins: the labels read 0 and the offsets leave X
    Control<QCheckBox>(1521)->click();
    EXPECT_EQ(Control<QLabel>(1480)->text(), "0)");
    // The fixture's X pin is at 10, so 300 is shown as 290. Clearing the box adds the 10 back.
    EXPECT_EQ(Edit(1133)->text(), "290");
    Control<QCheckBox>(1521)->click();
    EXPECT_EQ(Edit(1133)->text(), "300");
}

TEST_F(OriginPageTest, TheCorrectionDialogMovesItsSlot) {
    MessageBoxRecorder boxes;
    Open({}, {{"PaperPosList", "200&0"}, {"PaperWidthList", "300&0"}});
    Choose(1130, 1);
    // The dialog code reads this array by reference, so changing an element alters what the next
    // run types.
    const char* typed[2] = {"50", "-50"};
    page->runDialog = [&](QDialog& dialog) {
        // The slot to correct has to be set before the dialog opens.
        EXPECT_EQ(st::CorrectionSlot, 1);
        ui::FindControl<QLineEdit>(&dialog, 1504)->setText(typed[0]);
        ui::FindControl<QLineEdit>(&dialog, 1505)->setText(typed[1]);
        ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
        return dialog.result();
    };
    // Sending the signal stands for a click on the link in the label.
    emit Control<QLabel>(1508)->linkActivated("");
    EXPECT_EQ(Param().MachineSettings.AdjustLeft, 50);
    EXPECT_EQ(Param().MachineSettings.AdjustRight, -50);
    // The left edge moves from 200 to 150. The right edge, at 200 + 300 = 500, moves out by 50 to
    // 550, so the width becomes 550 - 150 = 400.
    EXPECT_EQ(Edit(1131)->text(), "150");
    EXPECT_EQ(Edit(1085)->text(), "400");
    // One step past the accepted 50. The valid -50 is dropped with it: both corrections return to
    // 0 and the slot to its uncorrected 200 and 300.
    typed[0] = "51";
    emit Control<QLabel>(1508)->linkActivated("");
    EXPECT_EQ(Param().MachineSettings.AdjustLeft, 0);
    EXPECT_EQ(Param().MachineSettings.AdjustRight, 0);
    EXPECT_EQ(Edit(1131)->text(), "200");
    EXPECT_EQ(Edit(1085)->text(), "300");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kCorrectionRangeText));
}

TEST_F(OriginPageTest, TheReverseOffsetAndTheRedDotAreStoredAndSaved) {
    Open();
    page->runDialog = [&](QDialog& dialog) {
        // One hook serves both dialogs, so the object name tells which of them is being run.
        if (dialog.objectName() == ui::ControlName(CDlgReverseYOffset::IDD))
            ui::FindControl<QLineEdit>(&dialog, 1878)->setText("-12.5");
        else
            ui::FindControl<QLineEdit>(&dialog, 1605)->setText("44");
        ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
        return dialog.result();
    };
    emit Control<QLabel>(1879)->linkActivated("");
    page->OnRedDotCalibration();
    // The sheet's OK is not pressed. Loading the files again shows that each dialog saved its own
    // value.
    PrintParam& saved = Load();
    EXPECT_DOUBLE_EQ(saved.MachineSettings.ReverseYOffset, -12.5);
    EXPECT_EQ(saved.MachineSettings.XRedDotPos, 44);
}

TEST_F(OriginPageTest, TheDualOriginDialogHandsOrigin1Back) {
    Open({{"OriginPosX02", "5"}});
    Control<QCheckBox>(1521)->click(); // pin mode: X 290
    page->runDialog = [&](QDialog& dialog) {
        EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, 1780)->text(), "290");
        // Less the pin's 10 the second origin would be 5 - 10 = -5, and it is shown as 0.
        EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, 1171)->text(), "0");
        ui::FindControl<QLineEdit>(&dialog, 1780)->setText("400");
        ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
        return dialog.result();
    };
    emit Control<QLabel>(1752)->linkActivated("");
    EXPECT_EQ(Edit(1133)->text(), "400");
    // The pin's 10 is added back on storing: the shown 0 becomes 10 and the typed 400 becomes 410,
    // while the page's field keeps 400. The old 5 is not restored.
    EXPECT_EQ(Param().MachineSettings.OriginPosX02, 10);
    EXPECT_DOUBLE_EQ(Param().MachineSettings.OriginPos, 410);
}

TEST_F(OriginPageTest, MeasuringFromTheButtonFillsTheSlots) {
    MessageBoxRecorder boxes;
    auto config = testsupport::FastMachine();
    // Start and width of two media in pulses. At 0.01 mm a pulse these are 150 and 600 mm, then
    // 800 and 800 mm.
    config.boards.media = {{15000, 60000}, {80000, 80000}};
    // The simulated machine has to exist before the card list and the device are made.
    machine = std::make_unique<testsupport::SimulatedMachine>(std::move(config));
    cards = std::make_unique<device::CPcieDeviceList>();
    device = std::make_unique<device::CVqPCIE>(*cards);
    frame.device = device.get();
    frame.gate.FillAllowedOperations(1, 0);
    frame.gate.SetMachineState(machine::state::kReady);
    Open({{"OutputInterface", "UV_PCIE_V3"}});
    // Opened after Open, which loads the output interface setting.
    ASSERT_NE(device->OpenDevice(), 0);
    // Kept as a member so that it lives through the measurement started by the button below.
    pump = std::make_unique<testsupport::ReplyPump>(*device);
    Choose(1130, 1);
    Choose(848, 2);
    Control<QPushButton>(1118)->click();
    // The starts come out 10 lower than the media lie, 140 and 790, while the widths are
    // unchanged.
    EXPECT_EQ(Edit(1131)->text(), "140");
    EXPECT_EQ(Edit(1085)->text(), "600");
    EXPECT_EQ(Edit(1587)->text(), "790");
    EXPECT_EQ(Edit(1588)->text(), "800");
    EXPECT_TRUE(Control<QLabel>(1598)->isEnabled());
    EXPECT_FALSE(Control<QLabel>(1599)->isEnabled());
    EXPECT_TRUE(sheet->PressOk());
    // The gap is kept for the second slot: the first medium ends at 140 + 600 = 740 and the next
    // starts at 790, which leaves 50.
    EXPECT_EQ(Param().MachineSettings.MultiTaskGapHoriList, (IntList{0, 50, 0, 0, 0, 0}));
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
