/*
 * Works CDialogCalibrationMuti through its handlers and controls and checks which values reach the
 * working parameters, the set file and the printer file. Open loads a small printer, saves one
 * calibration set for each media name and builds the dialog on the first of them. The tests then
 * follow a value along its path: picking a media loads its set into the parameters, typing changes
 * only the controls, and storing or applying carries the typed values into the tables and files.
 * Questions are answered by a MessageBoxRecorder and names by a handler that stands in for the
 * name entry.
 */
#include "calibrationwin/calibrationdialog.h"

#include "calibration/horicells.h"
#include "params/calisets.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"
#include "ui/spinedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace cal = calibration;
using calibrationwin::CDialogCalibrationMuti;
using D = CDialogCalibrationMuti;
using platform::MessageAnswer;

class CalibrationValuesDialogTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        dialog.reset();
        // The handler is kept outside the fixture, and one test's lambda holds a reference to a
        // local string, so it must not outlast that test.
        ui::SetNameEntryHandler({});
        ParamTest::TearDown();
    }

    // Four colours in two groups, flat feed of 0.01 mm a pulse, two pass counts and two feather rows, the
    // calibration sets `media` with AjustForMmPerPulseY 10, 20, ... each.
    CDialogCalibrationMuti& Open(const std::vector<std::string>& media = {}, const Keys& extra = {}) {
        Keys keys = {{"GroupNo", "2"}, {"MmPerPulseY", "0.01"}, {"MmPerPulseS", "0.02"},
                     {"ColorNo", "5"}, {"WhiteColorNo", "1"},   {"IfPrintWhite", "1"}};
        // Applied after the defaults, so a test can replace one of them as well as add keys.
        for (const auto& [k, v] : extra)
            keys[k] = v;
        // HeadArrayOrder has one entry for each head. The first number runs over the five colours,
        // white included, and the second over the two groups, which gives ten heads.
        LoadWith(keys, {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1&4,0&4,1"},
                        {"ToTalPassList", "2&4"},
                        {"StepPass_FeatherLinesList", "0&16"},
                        {"HoriPrintResolutionList", "720&1440"},
                        {"SpeedDisplayList", "Low&Middle&High"},
                        {"TotalSpeedListFor2Bits", "1,2,3"}});
        for (std::size_t i = 0; i < media.size(); ++i) {
            Param().MachineSettings.AjustForMmPerPulseY = 10 * static_cast<int>(i + 1);
            EXPECT_TRUE(SaveCaliSet(media[i]));
        }
        // The value of the last saved set is still in memory at this point, 30 with three sets.
        // The dialog loads set 0 when it is built, which brings it to 10.
        Param().MachineSettings.CaliFileCurIndex = 0;
        dialog = std::make_unique<CDialogCalibrationMuti>(frame, nullptr);
        return *dialog;
    }

    static PrintParam& Param() { return *GetPrintParam(); }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QComboBox* Media() const { return Control<QComboBox>(D::IDC_MEDIA); }
    QPushButton* Apply() const { return Control<QPushButton>(D::IDC_APPLY); }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    void Pick(int selection) {
        // Same order as an operator's choice: the list opens while the old entry is still
        // selected, then the index moves, then the dialog is told.
        dialog->OnMediaDropDown();
        Media()->setCurrentIndex(selection);
        dialog->OnMediaSelChange(selection);
    }
    std::string SetFile() const {
        // A file that cannot be opened gives an empty string here and no error, so a search in it
        // simply finds nothing.
        std::ifstream in(std::filesystem::path(Param().TestFolderPath) / "P1_CALI.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Declared before dialog so that it is destroyed after it.
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CDialogCalibrationMuti> dialog;
};

TEST_F(CalibrationValuesDialogTest, PickingAMediaLoadsItsSetOnceAndDisablesApply) {
    Open({"Paper", "Film", "Glass"});
    ASSERT_EQ(Media()->count(), 3);
    EXPECT_EQ(Media()->currentIndex(), 0);
    EXPECT_EQ(Edit(D::IDC_REFERENCE)->text(), "10") << "the selected set is in force at start-up";

    // 99 is in none of the sets. If picking the selected media loaded it again, the value would
    // fall back to 10.
    Param().MachineSettings.AjustForMmPerPulseY = 99;
    Pick(0);
    EXPECT_EQ(Param().MachineSettings.AjustForMmPerPulseY, 99) << "the selected media is not reloaded";

    // Apply is enabled by hand first; otherwise finding it disabled after the pick would prove
    // nothing.
    dialog->EnableApply();
    Pick(2);
    EXPECT_EQ(Param().MachineSettings.AjustForMmPerPulseY, 30);
    EXPECT_EQ(Edit(D::IDC_REFERENCE)->text(), "30");
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 2);
    EXPECT_FALSE(Apply()->isEnabled());
    Pick(0);
    // Paper still holds 10, so the 99 put into memory earlier was not written to its set when
    // another media was picked.
    EXPECT_EQ(Param().MachineSettings.AjustForMmPerPulseY, 10);
}

TEST_F(CalibrationValuesDialogTest, ARefusedSetLeavesTheMediaAndItsPositionAsTheyWere) {
    Open({"Paper", "Film"});
    // a listed name without a section holds no horizontal errors
    std::string text = SetFile();
    const auto at = text.find("Paper&Film");
    ASSERT_NE(at, std::string::npos);
    // "Paper&Film" is ten characters long, so the insert makes the list Paper&Film&Ghost. Ghost
    // gets no section.
    text.insert(at + 10, "&Ghost");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // FillMediaList reads it.
    std::ofstream(std::filesystem::path(Param().TestFolderPath) / "P1_CALI.ini") << text;
    dialog->FillMediaList();
    ASSERT_EQ(Media()->count(), 3);

    testsupport::MessageBoxRecorder boxes;
    Pick(2);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The list had already moved to 2. After the refusal the dialog puts it back to the set that
    // is still in force.
    EXPECT_EQ(Media()->currentIndex(), 0);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 0);
    dialog->OnApply();
    EXPECT_NE(SetFile().find("[Paper_TestParameters]"), std::string::npos);
    EXPECT_EQ(SetFile().find("[Ghost_TestParameters]"), std::string::npos) << "Apply writes the set in force";
}

TEST_F(CalibrationValuesDialogTest, AddingAMediaTakesANewNameOnly) {
    Open({"Paper"});
    std::string prompt;
    // The handler's result has two kinds of nothing: an optional holding an empty string is a
    // confirmed empty name and brings a message, while an empty optional is Cancel and brings
    // none.
    ui::SetNameEntryHandler(
        [&](const std::string& label, const std::string& initial) -> std::optional<std::string> {
            prompt = label;
            return initial;
        });
    testsupport::MessageBoxRecorder boxes;
    dialog->OnAddMedia();
    EXPECT_EQ(prompt, "介质管理");
    ASSERT_EQ(Media()->count(), 2);
    EXPECT_EQ(Media()->itemText(1), "名称");
    EXPECT_EQ(Media()->currentIndex(), 1);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 1);

    for (const auto& [typed, message] :
         {std::pair<std::string, std::string>{"", "请输入名称"}, {"Paper", "名称已经存在"}}) {
        // The handler keeps its own copy of the name, as it is stored beyond this statement.
        ui::SetNameEntryHandler(
            [typed = typed](const std::string&, const std::string&) { return std::optional(typed); });
        dialog->OnAddMedia();
        const auto shown = boxes.Shown();
        // The recorder has been running since before the successful add, so a single box in the
        // first pass also shows that adding a new name is silent.
        ASSERT_EQ(shown.size(), 1u) << typed;
        EXPECT_EQ(shown[0].text, message);
        EXPECT_EQ(shown[0].caption, "提示");
        boxes.Clear();
        EXPECT_EQ(Media()->count(), 2);
    }
    ui::SetNameEntryHandler(
        [](const std::string&, const std::string&) { return std::optional<std::string>(); });
    dialog->OnAddMedia();
    EXPECT_EQ(Media()->count(), 2) << "Cancel";
}

TEST_F(CalibrationValuesDialogTest, DeletingKeepsThePositionWithinTheList) {
    Open({"Paper", "Film", "Glass"});
    Pick(2);
    testsupport::MessageBoxRecorder boxes(MessageAnswer::Ok);
    dialog->OnDeleteMedia();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "确认删除：Glass?");
    ASSERT_EQ(Media()->count(), 2);
    // Glass was at 2, the end of the list, so the selection falls back to 1, and Film's value, 20,
    // is loaded with it.
    EXPECT_EQ(Media()->currentIndex(), 1);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 1);
    EXPECT_EQ(Param().MachineSettings.AjustForMmPerPulseY, 20) << "the new selection is loaded";

    boxes.Answer(MessageAnswer::Cancel);
    dialog->OnDeleteMedia();
    EXPECT_EQ(Media()->count(), 2);
    boxes.Answer(MessageAnswer::Ok);
    // These two calls remove Film and then Paper. With nothing left to select, the combo box and
    // the stored index both become -1.
    dialog->OnDeleteMedia();
    dialog->OnDeleteMedia();
    boxes.Shown();
    EXPECT_EQ(Media()->count(), 0);
    EXPECT_EQ(Media()->currentIndex(), -1);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, -1);
    dialog->OnDeleteMedia();
    // One question for Glass, one that was cancelled and two for the last sets make four. The call
    // on the empty list adds none.
    EXPECT_EQ(boxes.Shown().size(), 4u) << "an empty list asks nothing";
    dialog->OnApply(); // only the settings are saved
}

TEST_F(CalibrationValuesDialogTest, CopyingToAnotherMediaWritesItAndKeepsTheSelection) {
    Open({"Paper", "Film"});
    Control<QPushButton>(D::IDC_COPY_TO_MEDIA)->click();
    auto* list = Control<QComboBox>(D::IDC_COPY_TO_MEDIA_LIST);
    // The click opened the list. It is closed again, and the choice is passed to the handler
    // directly.
    list->hidePopup();
    testsupport::MessageBoxRecorder boxes(MessageAnswer::Ok);
    dialog->OnCopyToMediaSelChange(0);
    EXPECT_TRUE(boxes.Shown().empty()) << "copying to itself";
    dialog->OnCopyToMediaSelChange(1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "是否将 Paper 的数据保存到 Film?");
    EXPECT_EQ(boxes.Shown()[0].caption, "Tip");
    EXPECT_EQ(Media()->currentIndex(), 0);
    Pick(1);
    // Film was saved with 20. Reading 10 after picking it shows that the copy went into Film's
    // stored set.
    EXPECT_EQ(Param().MachineSettings.AjustForMmPerPulseY, 10) << "Film holds Paper's values";
}

TEST_F(CalibrationValuesDialogTest, CopyToSpeedAsksAndStoresOnlyOnOk) {
    Open({"Paper"}, {{"Speed", "1"}});
    Control<QPushButton>(D::IDC_COPY_TO_SPEED)->click();
    auto* list = Control<QComboBox>(D::IDC_COPY_TO_SPEED_LIST);
    list->hidePopup();
    const auto before = Param().MachineSettings.Calibration.HoriNagetiveErr;
    const int cell = cal::CellIndex(1, 0);
    ASSERT_TRUE(dialog->HoriGrid().Editable(cell));
    // Typed but not stored. The value reaches a table only if the copy is confirmed.
    dialog->ReversePanel()->Cell(cell)->Edit()->setText("44");
    testsupport::MessageBoxRecorder boxes(MessageAnswer::Cancel);
    dialog->OnCopyToSpeedSelChange(2);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    auto* speed = Control<QComboBox>(D::IDC_SPEED);
    EXPECT_EQ(boxes.Shown()[0].text, "是否将 " + speed->itemText(1).toStdString() + " 的数据保存到 " +
                                         speed->itemText(2).toStdString() + "?");
    // On Cancel neither the target speed nor the source speed receives the typed 44.
    EXPECT_EQ(Param().MachineSettings.Calibration.HoriNagetiveErr, before);
    EXPECT_EQ(Param().MachineSettings.Speed, 1);
    boxes.Answer(MessageAnswer::Ok);
    dialog->OnCopyToSpeedSelChange(2);
    boxes.Shown();
    const int head = dialog->HoriGrid().cells[static_cast<std::size_t>(cell)].head;
    // A list is found by speed x number of resolutions + resolution. Speed 2 with two resolutions
    // and the first one chosen gives list 4.
    EXPECT_EQ(Param().MachineSettings.Calibration.HoriNagetiveErr[2 * 2][static_cast<std::size_t>(head)], 44);
    EXPECT_EQ(Param().MachineSettings.Speed, 1);
}

TEST_F(CalibrationValuesDialogTest, AGreyLevelIsInForceBeforeApply) {
    Open({"Paper"}, {{"BitsPerPixel", "1"}});
    auto& c = Param().MachineSettings.Calibration;
    // The value is placed only in the stored 2-bit set. Finding it in the working list at the end
    // shows that changing the grey level brought that set in.
    c.HoriNagetiveErr01_2bit[0][0] = 17;
    auto* grey = Control<QComboBox>(D::IDC_GREY_LEVEL);
    grey->setCurrentIndex(1);
    emit grey->activated(1);
    EXPECT_EQ(Param().MachineSettings.BitsPerPixel, 2);
    EXPECT_TRUE(Apply()->isEnabled());
    EXPECT_EQ(c.HoriNagetiveErr[0][0], 17);
}

TEST_F(CalibrationValuesDialogTest, TheLayeringBoxDecidesTheTables) {
    Open({"Paper"});
    auto* improve = Control<QCheckBox>(D::IDC_IMPROVE);
    auto* layering = Control<QComboBox>(D::IDC_LAYERING);
    ASSERT_TRUE(improve->isEnabled());
    EXPECT_FALSE(improve->isChecked());
    EXPECT_FALSE(layering->isEnabled());
    layering->setCurrentIndex(2);
    // The selected entry counts only while the box is ticked. Then the mode is the entry plus one:
    // entry 2 gives mode 3.
    EXPECT_EQ(dialog->LayerMode(), 0) << "unticked: the mode-0 tables";
    Edit(D::IDC_STEP)->setText("9");
    dialog->OnApply();
    EXPECT_EQ(Param().MachineSettings.Calibration.WhiteStepCheckType, 0);
    // The step went into the plain table, so storing uses the same mode that LayerMode reports,
    // not the entry left in the disabled list.
    EXPECT_EQ(Param().MachineSettings.Calibration.StepPass[0], 9);
    improve->click();
    EXPECT_TRUE(layering->isEnabled());
    EXPECT_EQ(dialog->LayerMode(), 3);
    EXPECT_TRUE(Apply()->isEnabled());
}

TEST_F(CalibrationValuesDialogTest, ANonNumberFineValueIsRefusedAndNoPulseLengthIsExplained) {
    Open({"Paper"});
    testsupport::MessageBoxRecorder boxes;
    Edit(D::IDC_FINE)->setText("abc");
    Edit(D::IDC_STEP)->setText("5");
    EXPECT_FALSE(dialog->StoreStepValues());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个数字。");
    const auto& c = Param().MachineSettings.Calibration;
    // The step 5 was valid by itself but must not be stored either: the fine value is checked
    // before anything is written.
    EXPECT_EQ(std::ranges::count(c.StepPass, 5), 0);

    boxes.Clear();
    // Without a pulse length a fine value in millimetres cannot be turned into stored units. This
    // is not a refusal: the step is stored, the fine value is left out and a message says so.
    Param().MachineSettings.MmPerPulseY = 0;
    dialog->RefreshValues();
    EXPECT_EQ(Edit(D::IDC_FINE)->text(), "0.0000");
    Edit(D::IDC_FINE)->setText("0.0125");
    Edit(D::IDC_STEP)->setText("5");
    EXPECT_TRUE(dialog->StoreStepValues());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("未保存微调值"), std::string::npos);
    // Exactly one entry takes the step, the one for the selected pass count and feather row, while
    // the fine table stays zero throughout.
    EXPECT_EQ(std::ranges::count(c.StepPass, 5), 1);
    EXPECT_EQ(std::ranges::count(c.StepPassMicro, 0), static_cast<long>(c.StepPassMicro.size()));
}

// Every value the dialog edits, through Apply into the files, and back.
TEST_F(CalibrationValuesDialogTest, AppliedValuesComeBackFromTheFilesAndTheMediaSet) {
    // Flat and roller mode keep their steps in separate tables and turn millimetres into units
    // differently, so the whole round trip runs once for each.
    for (bool roller : {false, true}) {
        SCOPED_TRACE(roller ? "roller" : "flat");
        Open({"Paper", "Film"},
             {{"RollerFlatIfInstall", roller ? "1" : "0"}, {"RollerFlatMode", roller ? "1" : "0"}});
        Pick(1);
        auto* totalPass = Control<QComboBox>(D::IDC_TOTAL_PASS);
        auto* lines = Control<QComboBox>(D::IDC_FEATHER_LINES);
        ASSERT_EQ(totalPass->count(), 2);
        ASSERT_GE(lines->count(), 2);
        totalPass->setCurrentIndex(1);
        lines->setCurrentIndex(1);
        Control<QCheckBox>(D::IDC_IMPROVE)->click();
        auto* layering = Control<QComboBox>(D::IDC_LAYERING);
        layering->setCurrentIndex(1);
        // Entry 1 with the box ticked is mode 2, which selects the _CW tables checked below.
        emit layering->activated(1);
        Edit(D::IDC_STEP)->setText("-7");
        // Flat: 0.0125 mm is stored as 25, so a unit is 0.0005 mm, a twentieth of MmPerPulseY.
        // Roller: 0.031 mm is stored as 31, so a unit is 0.001 mm, a twentieth of MmPerPulseS.
        Edit(D::IDC_FINE)->setText(roller ? "0.031" : "0.0125");
        Edit(D::IDC_REFERENCE)->setText("0");
        // Starts at 1, so the first row is not typed and stays 0. The others get 3 to 21. Rows 4,
        // 5 and 7, with 12, 15 and 21, drive no head here, and their values are missing from
        // VerErr below.
        for (int v = 1; v < 8; ++v)
            Edit(D::kVerticalControls[static_cast<std::size_t>(v)][0])->setText(QString::number(v * 3));
        // the grey level shows its stored set at once: typing comes after
        auto* grey = Control<QComboBox>(D::IDC_GREY_LEVEL);
        grey->setCurrentIndex(1);
        emit grey->activated(1);
        auto* speed = Control<QComboBox>(D::IDC_SPEED);
        // The speed also comes before the typing, because a change of speed shows another list in
        // the cells.
        speed->setCurrentIndex(2);
        emit speed->activated(2);
        const int cell = cal::CellIndex(2, 1);
        ASSERT_TRUE(dialog->HoriGrid().Editable(cell));
        dialog->ForwardPanel()->Cell(cell)->Edit()->setText("-33");
        dialog->OnApply();
        EXPECT_FALSE(Apply()->isEnabled());
        // The head number comes from the open dialog's grid, so it has to be read before the
        // dialog is destroyed.
        const int head = dialog->HoriGrid().cells[static_cast<std::size_t>(cell)].head;
        dialog.reset();

        // index 1 + 1 x 2 = 3 of the _CW tables: feather row 1, pass entry 1
        const std::string fineKey = roller ? "StepPassMicroRoller_CW" : "StepPassMicro_CW";
        // The file separates feather rows with & and passes with commas, so "0,0&0,25" has only
        // the second pass of the second row filled.
        EXPECT_NE(SetFile().find(fineKey + "=0,0&0," + (roller ? "31" : "25")), std::string::npos)
            << SetFile();
        // The lists in memory are emptied before loading, so a value that was never written cannot
        // pass from what is left there.
        ClearParamLists();
        ASSERT_TRUE(LoadParam());
        ASSERT_TRUE(LoadCaliSet("Film"));
        const auto& m = Param().MachineSettings;
        const auto& c = m.Calibration;
        EXPECT_EQ(m.Speed, 2);
        EXPECT_EQ(m.BitsPerPixel, 2);
        EXPECT_EQ(m.CaliFileCurIndex, 1);
        EXPECT_EQ(c.WhiteStepCheckType, 2);
        EXPECT_EQ((roller ? c.StepPassRoller_CW : c.StepPass_CW)[3], -7);
        EXPECT_EQ((roller ? c.StepPassMicroRoller_CW : c.StepPassMicro_CW)[3], roller ? 31 : 25);
        // The typed 0 is taken over in flat mode. In roller mode it is ignored, and Film's own 20
        // remains.
        EXPECT_EQ(m.AjustForMmPerPulseY, roller ? 20 : 0) << "the reference is kept in flat mode only";
        // 2 groups of 5 with level white: V1 to V3 and V6 (row 4) drive heads
        EXPECT_EQ(c.VerErr, (IntList{0, 0, 3, 3, 6, 6, 9, 9, 18, 18}));
        EXPECT_EQ(c.HoriPositiveErr[2 * 2][static_cast<std::size_t>(head)], -33);
        // Apply fills the working list and the stored 2-bit set alike, so the value survives a
        // later change of grey level.
        EXPECT_EQ(c.HoriPositiveErr01_2bit[2 * 2][static_cast<std::size_t>(head)], -33);
    }
}

} // namespace
