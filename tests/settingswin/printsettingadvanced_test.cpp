// The advanced print page on the Setup sheet, offscreen: strip order, gaps, sliders and the "W" toggles.

#include "settingswin/printsettingadvanced.h"
#include "settingswin/systemsheet.h"

#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace settingswin;

// Opens the Setup sheet with the advanced print page, changes its controls and checks that the
// sheet's OK carries them to the settings record. Open loads the settings before building the
// sheet, because the page fills its lists from them. The page belongs to the sheet, so TearDown
// destroys the sheet before the base class cleans up.
class PrintSettingAdvancedTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        sheet.reset();
        ParamTest::TearDown();
    }
    void Open() {
        LoadWith({{"Mask2TimesThickness", "120"}}, {{"StripPosList", "A&B&C"}});
        SetupSheetParts parts;
        parts.before = {{}, [](machine::FrameLink& f) { return new CPrintSettingAdvanced(f); }};
        sheet = MakeSetupSheet(frame, nullptr, 0, parts);
        sheet->show();
        page = sheet->findChild<CPrintSettingAdvanced*>();
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(page, id); }
    PrintParam& Param() const { return *GetPrintParam(); }

    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CSetupPropertySheet> sheet;
    CPrintSettingAdvanced* page = nullptr;
};

TEST_F(PrintSettingAdvancedTest, ControlsStoreOnOk) {
    Open();
    ASSERT_NE(page, nullptr);
    auto* strip = Control<QComboBox>(1067);
    ASSERT_EQ(strip->count(), 3);
    // The box shows B before A although the setting lists A first. What is stored is the index in
    // the box, so A gives 1.
    EXPECT_EQ(strip->itemText(0), "B");
    EXPECT_EQ(strip->itemText(1), "A");
    strip->setCurrentIndex(1);
    Control<QLineEdit>(1969)->setText("10,20,30");
    Control<QSlider>(1574)->setValue(150);
    // The label follows the slider at once, before OK.
    EXPECT_EQ(Control<QLabel>(1575)->text(), "150");
    auto* w = Control<QCheckBox>(1583);
    w->click();
    EXPECT_TRUE(Control<QLineEdit>(1584)->isEnabled());
    // The second click turns the toggle off again, so its value is stored as 0.
    w->click();
    EXPECT_FALSE(Control<QLineEdit>(1584)->isEnabled());
    Control<QLineEdit>(1586)->setText("900");
    // setText does not send textEdited, which Qt keeps for typing, so it is sent by hand.
    emit Control<QLineEdit>(1586)->textEdited("900");
    ASSERT_TRUE(sheet->PressOk());

    const auto& m = Param().MachineSettings;
    EXPECT_EQ(m.StripPos, 1);
    EXPECT_EQ(m.TaskGapHoriList, (IntList{10, 20, 30}));
    EXPECT_EQ(m.Mask2TimesThickness, 150);
    EXPECT_EQ(m.Mask2WValue, 0);
    EXPECT_EQ(m.Mask4WTimesThickness, 900);

    page->ClearChoiceLists();
    // Fills the page again from the record, where the gaps are numbers, and the text must come
    // back the same.
    page->LoadFromParam();
    EXPECT_EQ(Control<QLineEdit>(1969)->text(), "10,20,30");
}

} // namespace
