// The general print page on the Setup sheet, offscreen: the feather scheme of the mask list, the flash
// frequency's tenths and the flash command of the older boards.

#include "settingswin/printsettingcommon.h"
#include "settingswin/systemsheet.h"

#include "headdata/masklist.h"
#include "params/printparam.h"
#include "settingswin/printsettingadvanced.h"
#include "settingswin/whiteheadsetup.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "ui/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace settingswin;

class PrintSettingCommonTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        sheet.reset();
        DestroyMaskConfigList();
        ParamTest::TearDown();
    }
    CPrintSettingCommon& Open(const Keys& keys = {}) {
        Keys all = {
            {"HeadHoleNo", "320"}, {"GroupNo", "2"}, {"PrintVer", "6"}, {"OutputInterface", "UV_USB"}};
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
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(page, id); }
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
    ASSERT_TRUE(sheet->PressOk());
    CMaskConfigList saved(GetMaskConfigList()->Path());
    saved.Load();
    EXPECT_EQ(saved.GetMask(0).nFeatherLine, 320);
    EXPECT_EQ(saved.GetMask(0).nFeatherBoost, 4);
}

TEST_F(PrintSettingCommonTest, FlashFrequencyShowsTenthsAndOlderBoardsGetTheFlashCommand) {
    for (const char* version : {"6", "4"}) {
        SCOPED_TRACE(version);
        sheet.reset();
        device.Clear();
        Open({{"PrintVer", version}, {"FlashFrequency", "45"}});
        EXPECT_EQ(Control<QLineEdit>(1006)->text(), "4.5");
        EXPECT_EQ(Control<QLabel>(1786)->text(), "320)");
        Control<QComboBox>(1986)->setCurrentIndex(1);
        ASSERT_TRUE(sheet->PressOk());
        EXPECT_EQ(Param().MachineSettings.FlashFrequency, 45);
        const auto commands = device.Commands();
        if (std::string(version) == "6") {
            EXPECT_TRUE(commands.empty());
        } else {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].code, 3048);
            EXPECT_EQ(commands[0].p1, 45);
            EXPECT_EQ(commands[0].p2, 90);
        }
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
        WriteSystemFile({white, plain});
        Load();
        DestroyMaskConfigList();
        const bool whiteLoaded = Param().MachineSettings.HeadArrangement.WhiteColorNo > 0;
        SetupSheetParts parts = BuiltSetupPages();
        parts.before[2] = parts.before[3] = {}; // the boards' pages are not needed here
        sheet = MakeSetupSheet(frame, nullptr, 0, parts);
        sheet->show();
        page = sheet->findChild<CPrintSettingCommon*>();
        ASSERT_NE(page, nullptr);
        sheet->SetActivePage(1); // the advanced page exists before the switch
        sheet->SetActivePage(0);
        const auto whitePages = [this] {
            int n = 0;
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                n += dynamic_cast<CWhiteHeadSetup*>(sheet->GetPage(i)) != nullptr;
            return n;
        };
        ASSERT_TRUE(whiteLoaded);
        EXPECT_EQ(whitePages(), 1);

        auto* printer = ui::FindControl<QComboBox>(page, 1004);
        printer->setCurrentIndex(1);
        emit printer->activated(1);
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

} // namespace
