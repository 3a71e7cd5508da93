// The feather-mask editor offscreen on the fixture's own "MaskDatas.ini": per-colour and overall saves
// reach the applied mask, new names are checked, removal keeps mask 0 and moves the default.

#include "settingswin/maskproject.h"

#include "headdata/masklist.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace settingswin;

// Works the mask dialog through its control ids and checks the outcome in three places: the file
// read back, the applied mask and the recorded message boxes. The dialog and the tests share one
// global mask list, so it is dropped before the dialog is built and again after the dialog is
// gone. Names for new masks come from a handler that stands in for the entry dialog.
class MaskProjectTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        LoadWith({{"HeadHoleNo", "320"}, {"GroupNo", "2"}});
        // A list left by an earlier test would bring its masks along. The settings are loaded
        // before this, and the dialog is built after it.
        DestroyMaskConfigList();
        dialog = std::make_unique<CDialogMaskProject>();
    }
    void TearDown() override {
        // The dialog goes first, while the list and settings it works on still exist. The name
        // handler is global and would otherwise reach later tests.
        dialog.reset();
        ui::SetNameEntryHandler({});
        DestroyMaskConfigList();
        ParamTest::TearDown();
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    void Type(int id, const char* text) { Control<QLineEdit>(id)->setText(text); }
    // The list as the file holds it.
    CMaskConfigList Saved() const {
        // A second list on the same path reads the file afresh, so the checks see what was written
        // and not what is only in memory.
        CMaskConfigList saved(GetMaskConfigList()->Path());
        saved.Load();
        return saved;
    }
    void Add(const std::string& name) {
        // The handler must be in place before the click that asks for the name. It holds its own
        // copy of the name because it stays installed after Add returns.
        ui::SetNameEntryHandler([name](const std::string&, const std::string&) { return name; });
        Control<QPushButton>(1984)->click();
    }

    std::unique_ptr<CDialogMaskProject> dialog;
};

TEST_F(MaskProjectTest, PerColourSaveChangesOneColourAndIsApplied) {
    // A copy, so the save below cannot change the values it is compared with.
    const OneMaskConfig before = GetMaskConfigList()->GetMask(0);
    Control<QCheckBox>(853)->click();
    // This choice is index 2 in the per-colour arrays, which is where the checks below look.
    Control<QRadioButton>(2026)->click(); // M/Lm
    Type(1992, "37");
    Type(1995, "5"); // below the label's 8
    // The head has 320 holes in this fixture, and 5000 comes back as 320.
    Type(1988, "5000");
    Type(1993, "abc");
    testsupport::MessageBoxRecorder boxes;
    Control<QPushButton>(1)->click();

    // what is stored otherwise than typed is told, and the fields show what is stored
    const auto shown = boxes.Shown();
    // All corrections of one save are told in a single box.
    ASSERT_EQ(shown.size(), 1u);
    const std::string label = res::LoadString(res::DialogTextId(1055, 1995));
    // The text names the field, then the stored value 8, then the typed 5.
    EXPECT_NE(shown[0].text.find(res::FormatString(res::kValueStoredOtherwise, label.c_str(), "8", "5")),
              std::string::npos)
        << shown[0].text;
    for (const char* typed : {"5000", "abc"})
        EXPECT_NE(shown[0].text.find(typed), std::string::npos) << typed;
    EXPECT_EQ(shown[0].text.find("37"), std::string::npos) << "a value stored as typed is not listed";
    EXPECT_EQ(Control<QLineEdit>(1995)->text(), "8");
    EXPECT_EQ(Control<QLineEdit>(1993)->text(), "1");
    EXPECT_EQ(Control<QLineEdit>(1988)->text(), "320");

    const OneMaskConfig saved = Saved().GetMask(0);
    EXPECT_EQ(saved.spcStartPercent[2], 37);
    EXPECT_EQ(saved.spcNiose[2], 8);
    // The other four colours must keep the values they had before the save.
    for (int c : {0, 1, 3, 4})
        EXPECT_EQ(saved.spcStartPercent[c], before.spcStartPercent[c]) << c;
    EXPECT_EQ(saved.nFeatherLine, 320);
    const AppliedMaskRecord applied = GetAppliedMask();
    EXPECT_EQ(applied.nSpColorMode, 1);
    EXPECT_EQ(applied.spcStartPercent[2], 37);
}

TEST_F(MaskProjectTest, AddRefusesTakenOrBrokenNamesAndRemoveKeepsMaskZero) {
    testsupport::MessageBoxRecorder boxes(platform::MessageAnswer::Ok);
    const int count = GetMaskConfigList()->GetCount();
    std::string first;
    GetMaskConfigList()->GetMaskName(0, first);
    Add(first);
    // A tab in the name is refused as well, so the two calls give two boxes and the count stays.
    Add("bad\tname");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Name already exist!");
    EXPECT_EQ(GetMaskConfigList()->GetCount(), count);

    Add("Mine");
    ASSERT_EQ(Saved().GetCount(), count + 1);
    // Positions count from 0, so the added mask sits at the old count. It is shown and becomes the
    // default at once.
    EXPECT_EQ(Control<QComboBox>(1170)->currentIndex(), count);
    EXPECT_EQ(Saved().GetDefaultMaskIndex(), count);

    Control<QPushButton>(1985)->click(); // the last mask goes; the one before it is shown
    EXPECT_EQ(Saved().GetCount(), count);
    EXPECT_EQ(Saved().GetDefaultMaskIndex(), count - 1);
    EXPECT_EQ(Control<QComboBox>(1170)->currentIndex(), count - 1);

    auto* masks = Control<QComboBox>(1170);
    masks->setCurrentIndex(0);
    // Qt sends activated for a user's choice only, not for setCurrentIndex, so the dialog would
    // not hear of the change without this.
    emit masks->activated(0);
    boxes.Clear();
    Control<QPushButton>(1985)->click();
    // Removing mask 0 does nothing and says nothing. The recorder was cleared just before, so
    // earlier boxes do not count.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Saved().GetCount(), count);
}

} // namespace
