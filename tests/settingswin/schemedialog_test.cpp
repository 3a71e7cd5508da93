/*
 * Drives the print scheme dialog by its buttons and lists and compares the controls, the scheme
 * store in memory and PrintSetProjects.ini. Adding copies the default scheme, or the current
 * settings when there is none; saving writes the edited scheme, makes it the default and applies
 * it to the machine settings and the lamp shutter; removing shows the default again. The scheme
 * file has to be written before the dialog is made, as the dialog fills itself on construction.
 * Handlers answer the name entry and the message boxes, so that the clicks return without a user.
 */
#include "settingswin/schemedialog.h"

#include "control/laminationjob.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "settings/printschemes.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

using settingswin::CDiaologSetProject;
using D = CDiaologSetProject;
using platform::MessageAnswer;
using platform::MessageButtons;

// The scheme store and the lamination job are shared instances, so what a test puts into them has
// to be taken out again in TearDown; device and asked record what the dialog sends and asks.
class SchemeDialogTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        // Feather mode 1 picks the second entry of 0,32,64,128, so a scheme made from these
        // settings gets 32 lines; speed 1 selects Normal.
        LoadWith({{"Speed", "1"}, {"FeatherMode", "1"}},
                 {{"PrintTypeDisplayList", "600x600 4 pass&600x1200 8 pass&1200x1200 16 pass"},
                  {"DirectionList", "Bidirectional&Unidirectional"},
                  {"SpeedDisplayList", "Slow&Normal&Fast"},
                  {"FeatherLinesList", "0,32,64,128"}});
        control::LaminationHooks hooks;
        // The hook captures the fixture, so the job must be destroyed before the fixture is;
        // TearDown sees to it.
        hooks.device = [this] { return &device; };
        control::LaminationJob::GetInstance().SetHooks(std::move(hooks));
    }
    void TearDown() override {
        // An empty handler replaces the one of AnswerName, which captures this fixture too.
        // Releasing the store keeps this test's schemes out of the next.
        ui::SetNameEntryHandler({});
        settings::CPrintSetProjects::ReleaseInstance();
        control::LaminationJob::DestroyInstance();
        ParamTest::TearDown();
    }

    // Schemes "S0".."S<count-1>", scheme i with print mode i % 3, speed i % 3 and white mode i.
    void WriteSchemes(int count, int defaultIndex) {
        testsupport::IniText ini;
        ini.Section("SetProject").Key("TotalProjectNum", std::to_string(count));
        ini.Key("DefaultProjectNum", std::to_string(defaultIndex));
        // Scheme 4 of five, for example, gets print mode and speed 4 % 3 = 1 but white mode 4, so
        // the white mode tells apart schemes whose other lists agree. UVlight is 1 throughout.
        for (int i = 0; i < count; ++i) {
            const auto n = std::to_string(i);
            const auto mod = std::to_string(i % 3);
            ini.Key("Name" + n, "S" + n).Key("PrintResolution" + n, mod).Key("PrintSpeed" + n, mod);
            ini.Key("WhitePrintMode" + n, n).Key("UVlight" + n, "1");
        }
        folder.Write("PrintSetProjects.ini", ini.Text());
    }
    settings::CPrintSetProjects& Store() { return *settings::GetPrintSetProjects(); }
    std::string Key(const std::string& key) const {
        return platform::profile::GetString(folder / "PrintSetProjects.ini", "SetProject", key, "<none>");
    }
    // The name dialog answers `name` (none: Cancel) and records what it was asked.
    void AnswerName(std::optional<std::string> name) {
        ui::SetNameEntryHandler([this, name](const std::string& prompt, const std::string& initial) {
            asked.push_back(prompt + "|" + initial);
            return name;
        });
    }
    // 3550 is the code the shutter commands carry; other commands are left out of the count.
    long ShutterCommands() {
        const auto codes = device.Codes();
        return std::count(codes.begin(), codes.end(), 3550);
    }
    void Click(D& dialog, int id) { ui::FindControl<QPushButton>(&dialog, id)->click(); }
    static QComboBox* Combo(D& dialog, int id) { return ui::FindControl<QComboBox>(&dialog, id); }
    static int Selected(D& dialog, int id) { return Combo(dialog, id)->currentIndex(); }
    static QStringList Items(D& dialog, int id) {
        QStringList items;
        for (int i = 0; i < Combo(dialog, id)->count(); ++i)
            items << Combo(dialog, id)->itemText(i);
        return items;
    }

    testsupport::RecordingDevice device;
    std::vector<std::string> asked;
};

TEST_F(SchemeDialogTest, OpensOnTheDefaultSchemeWithThePrintersLists) {
    WriteSchemes(3, 2);
    D dialog;
    EXPECT_EQ(dialog.windowTitle(), "打印方案");
    EXPECT_EQ(Items(dialog, D::IDC_SCHEME), (QStringList{"S0", "S1", "S2"}));
    EXPECT_EQ(Items(dialog, D::IDC_SPEED), (QStringList{"Slow", "Normal", "Fast"}));
    EXPECT_EQ(Items(dialog, D::IDC_DIRECTION), (QStringList{"Bidirectional", "Unidirectional"}));
    EXPECT_EQ(Combo(dialog, D::IDC_SHUTTER)->count(), 6);
    EXPECT_EQ(Combo(dialog, D::IDC_WHITE_MODE)->itemText(5), "彩白黑白彩");
    EXPECT_EQ(Selected(dialog, D::IDC_SCHEME), 2);
    EXPECT_EQ(Selected(dialog, D::IDC_PRINT_TYPE), 2);
    EXPECT_EQ(Selected(dialog, D::IDC_WHITE_MODE), 2);
    EXPECT_EQ(Selected(dialog, D::IDC_SHUTTER), 1);
    // choosing another scheme shows it
    Combo(dialog, D::IDC_SCHEME)->setCurrentIndex(1);
    // setCurrentIndex alone is enough here: the dialog follows the change of index, not just a
    // choice by the user.
    EXPECT_EQ(Selected(dialog, D::IDC_SPEED), 1);
    EXPECT_EQ(Selected(dialog, D::IDC_WHITE_MODE), 1);
}

TEST_F(SchemeDialogTest, WithoutSchemesSaveAndRemoveDoNothingAndAddTakesTheCurrentSettings) {
    // A door setting of 3 against the 0 expected in the new scheme shows that the shutter is not
    // taken over from the machine settings.
    GetPrintParam()->MachineSettings.UvLightDoor = 3;
    D dialog;
    EXPECT_EQ(Selected(dialog, D::IDC_SCHEME), -1);
    EXPECT_EQ(Selected(dialog, D::IDC_SPEED), 1);
    Click(dialog, D::IDC_SAVE);
    Click(dialog, D::IDC_REMOVE);
    EXPECT_FALSE(folder.Exists("PrintSetProjects.ini"));
    AnswerName("first");
    Click(dialog, D::IDC_ADD);
    // The name offered is the count plus one: 0 + 1 = 1 here, 3 + 1 = 4 with three schemes.
    EXPECT_EQ(asked, (std::vector<std::string>{"请设置预存方案名称|1"}));
    ASSERT_EQ(Store().GetCount(), 1);
    const settings::OnePrintSet s = Store().GetProject(0);
    EXPECT_EQ(s.Name, "first");
    EXPECT_EQ(s.UVlight, 0);
    EXPECT_EQ(s.PrintSpeed, 1);
    EXPECT_EQ(s.WetherFeather, 1);
    EXPECT_EQ(s.FeatherLineNum, 32);
    EXPECT_EQ(Items(dialog, D::IDC_SCHEME), (QStringList{"first"}));
    EXPECT_EQ(Selected(dialog, D::IDC_SCHEME), 0);
    // saved, but neither made the default nor applied
    EXPECT_EQ(Key("TotalProjectNum"), "1");
    EXPECT_EQ(Key("Name0"), "first");
    EXPECT_EQ(Key("DefaultProjectNum"), "<none>");
    EXPECT_EQ(ShutterCommands(), 0);
    EXPECT_EQ(GetPrintParam()->MachineSettings.UvLightDoor, 3);
}

TEST_F(SchemeDialogTest, AddCopiesTheDefaultSchemeToTheEndUnderTheTypedName) {
    WriteSchemes(3, 2);
    D dialog;
    // S0 is selected while scheme 2 is the default, so the copy tells which of the two is the
    // source.
    Combo(dialog, D::IDC_SCHEME)->setCurrentIndex(0);
    // The %s would come out garbled if the name were used as a format string on its way to the
    // list or the file.
    AnswerName("copy of %s");
    Click(dialog, D::IDC_ADD);
    EXPECT_EQ(asked, (std::vector<std::string>{"请设置预存方案名称|4"}));
    ASSERT_EQ(Store().GetCount(), 4);
    settings::OnePrintSet copy = Store().GetProject(2);
    copy.Name = "copy of %s";
    EXPECT_EQ(Store().GetProject(3), copy);
    EXPECT_EQ(Selected(dialog, D::IDC_SCHEME), 3);
    EXPECT_EQ(Combo(dialog, D::IDC_SCHEME)->currentText(), "copy of %s");
    EXPECT_EQ(Key("Name3"), "copy of %s");
    EXPECT_EQ(Key("DefaultProjectNum"), "2");
    // Cancel adds nothing
    AnswerName(std::nullopt);
    Click(dialog, D::IDC_ADD);
    EXPECT_EQ(Store().GetCount(), 4);
}

TEST_F(SchemeDialogTest, SaveMakesTheSchemeTheDefaultAndAppliesIt) {
    WriteSchemes(3, 0);
    D dialog;
    Combo(dialog, D::IDC_SCHEME)->setCurrentIndex(1);
    Combo(dialog, D::IDC_SPEED)->setCurrentIndex(2);
    Combo(dialog, D::IDC_SHUTTER)->setCurrentIndex(2);
    // The edit takes free text and the leading number counts, so 48 is stored.
    ui::FindControl<QLineEdit>(&dialog, D::IDC_FEATHER_LINES)->setText("48 lines");
    // Cancel answers a message that comes after the work is done, so the scheme is saved and
    // applied all the same.
    testsupport::MessageBoxRecorder boxes(MessageAnswer::Cancel);
    Click(dialog, D::IDC_SAVE);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "保存成功");
    EXPECT_EQ(shown[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(Key("DefaultProjectNum"), "1");
    EXPECT_EQ(Key("PrintSpeed1"), "2");
    EXPECT_EQ(Key("FeatherLineNum1"), "48");
    const auto& m = GetPrintParam()->MachineSettings;
    EXPECT_EQ(m.Speed, 2);
    EXPECT_EQ(m.UvLightDoor, 2);
    // Applying moves the feather mode from 1 to 0 and puts the line count in slot 0 of the list,
    // over the 0 loaded there.
    EXPECT_EQ(m.FeatherSetting.FeatherMode, 0);
    EXPECT_EQ(m.FeatherSetting.FeatherLinesList[0], 48);
    EXPECT_EQ(ShutterCommands(), 1);
    ASSERT_FALSE(device.Commands().empty());
    EXPECT_EQ(device.Commands().back().p1, 0); // "全闭": shutter byte 0
}

TEST_F(SchemeDialogTest, RemoveShowsTheDefaultSchemeAndSavesAlsoAfterCancel) {
    WriteSchemes(3, 2);
    D dialog;
    Combo(dialog, D::IDC_SCHEME)->setCurrentIndex(2);
    {
        // This recorder ends with its block, so the refusing answer is gone before the agreeing
        // one is installed.
        testsupport::MessageBoxRecorder boxes(MessageAnswer::Cancel);
        Click(dialog, D::IDC_REMOVE);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "删除被选对象\n删除：S2");
    }
    EXPECT_EQ(Store().GetCount(), 3);
    testsupport::MessageBoxRecorder boxes(MessageAnswer::Ok);
    Click(dialog, D::IDC_REMOVE);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();
    // the default index 2 now lies beyond the last scheme: the last one is shown
    EXPECT_EQ(Items(dialog, D::IDC_SCHEME), (QStringList{"S0", "S1"}));
    EXPECT_EQ(Selected(dialog, D::IDC_SCHEME), 1);
    EXPECT_EQ(Selected(dialog, D::IDC_WHITE_MODE), 1);
    EXPECT_EQ(Key("TotalProjectNum"), "2");
    EXPECT_EQ(Key("DefaultProjectNum"), "2");
    // removing the first of two shows the default, now the only scheme
    Combo(dialog, D::IDC_SCHEME)->setCurrentIndex(0);
    // S1 moves down to index 0 when S0 goes; the stored default, still 2, is again held to the
    // last scheme.
    Click(dialog, D::IDC_REMOVE);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(Items(dialog, D::IDC_SCHEME), (QStringList{"S1"}));
    EXPECT_EQ(Selected(dialog, D::IDC_SCHEME), 0);
}

TEST_F(SchemeDialogTest, EditsFollowTheirCheckBoxes) {
    WriteSchemes(1, 0);
    D dialog;
    auto* feather = ui::FindControl<QCheckBox>(&dialog, D::IDC_FEATHER);
    auto* white = ui::FindControl<QCheckBox>(&dialog, D::IDC_WHITE);
    auto* lines = ui::FindControl<QLineEdit>(&dialog, D::IDC_FEATHER_LINES);
    EXPECT_FALSE(feather->isChecked());
    EXPECT_FALSE(lines->isEnabled());
    EXPECT_FALSE(Combo(dialog, D::IDC_WHITE_SOURCE)->isEnabled());
    // click toggles the box and emits clicked, as the user would; setChecked would not emit that
    // signal.
    feather->click();
    EXPECT_TRUE(lines->isEnabled());
    white->click();
    EXPECT_TRUE(Combo(dialog, D::IDC_WHITE_SOURCE)->isEnabled());
    EXPECT_TRUE(Combo(dialog, D::IDC_WHITE_MODE)->isEnabled());
    feather->click();
    white->click();
    EXPECT_FALSE(lines->isEnabled());
    EXPECT_FALSE(Combo(dialog, D::IDC_WHITE_MODE)->isEnabled());
}

TEST_F(SchemeDialogTest, RefusedNamesAndFailedWritesAreTold) {
    WriteSchemes(1, 0);
    D dialog;
    testsupport::MessageBoxRecorder boxes;
    // One name fails on a control character, the other on length: 260 characters against a limit
    // of 259. The store still holds one scheme afterwards.
    for (const std::string& name : {std::string("two\nlines"), std::string(260, 'x')}) {
        AnswerName(name);
        Click(dialog, D::IDC_ADD);
    }
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "方案名称不能包含换行或其他控制字符。");
    EXPECT_EQ(shown[1].text, "方案名称不能超过 259 个字符。");
    EXPECT_EQ(Store().GetCount(), 1);
    boxes.Clear();

    const std::string before = folder.Read("PrintSetProjects.ini");
    // The switch belongs to the profile code, not to this dialog, and must be turned off again
    // before anything else is to be written.
    platform::profile::SetWriteFailureForTesting(true);
    AnswerName("kept in memory");
    Click(dialog, D::IDC_ADD);
    Click(dialog, D::IDC_SAVE);
    platform::profile::SetWriteFailureForTesting(false);
    shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "打印方案保存失败!");
    EXPECT_EQ(shown[1].text, "打印方案保存失败!");
    EXPECT_EQ(folder.Read("PrintSetProjects.ini"), before);
    // a failed save neither makes the default nor applies
    EXPECT_EQ(Key("DefaultProjectNum"), "0");
    EXPECT_EQ(ShutterCommands(), 0);
}

} // namespace
