// The feed-step dialog, its two small dialogs and the head vertical test dialog, offscreen over a
// recorded frame.

#include "calibration/testlaunch.h"
#include "calibrationwin/stepsetupdialogs.h"
#include "calibrationwin/teststepdialog.h"
#include "calibrationwin/testvertdialog.h"
#include "params/headlayout.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "testprint/testfactory.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/gridctrl.h"
#include "ui/spinedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using calibrationwin::CDlgStepFeatherLineSetup;
using calibrationwin::CDlgStepForWholeFlat;
using calibrationwin::CTestStepDlg;
using calibrationwin::CTestVertDlg;
using S = CTestStepDlg;
using V = CTestVertDlg;

// Takes the place of the print launch: accepts each job, notes its test code and the type name of
// its factory, and lets the job die when the call returns. Both lists grow together, so one index
// describes one start; a null job would leave -1 and an empty name.
class StarterRecorder : public calibration::TestPrintStarter {
public:
    bool OnCleanFlashReturn(int) override { return true; }
    bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob> job) override {
        codes.push_back(job ? job->TestCode : -1);
        families.push_back(job && job->Factory ? std::string(typeid(*job->Factory).name()) : "");
        return true;
    }
    std::vector<int> codes;
    std::vector<std::string> families;
};

// Loads a known machine setup, builds the feed-step dialog over recorders and gives tests short
// ways to its controls. Parameters come first, because the dialog fills its edits and selectors
// from them.
class StepVertDialogTest : public testsupport::ParamTest {
protected:
    // Two print types over pass counts 8 and 16, two feather rows; flat feed of 0.0025 mm a pulse.
    PrintParam& Settings(const Keys& extra = {}) {
        Keys keys = {{"MmPerPulseY", "0.0025"}, {"MmPerPulseS", "0.0025"}, {"ColorNo", "4"},
                     {"GroupNo", "2"},          {"HeadHoleNo", "512"},     {"PrintVer", "5"}};
        for (const auto& [k, v] : extra)
            keys[k] = v;
        // The step tables are laid out by feather row and then pass count: with two pass counts,
        // row 1 and pass index 1 give entry 1 * 2 + 1 = 3.
        return LoadWith(keys, {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1"},
                               {"ToTalPassList", "8&16"},
                               {"PrintTypeDisplayList", "720x600 8pass&720x600 16pass"},
                               {"PrintTypeParamList", "0,0,0&0,1,0"},
                               {"StepPass_FeatherLinesList", "0&16"},
                               {"HoriPrintResolutionList", "720&1440"},
                               {"SpeedDisplayList", "Low&Middle&High"}});
    }
    // Builds from freshly loaded parameters. A test that must change them by hand first calls
    // Settings and constructs the dialog itself.
    CTestStepDlg& OpenStep(const Keys& extra = {}) {
        Settings(extra);
        step = std::make_unique<CTestStepDlg>(frame, starter, nullptr);
        return *step;
    }
    static PrintParam& Param() { return *GetPrintParam(); }
    template <typename W> W* In(QWidget* dialog, int id) const { return ui::FindControl<W>(dialog, id); }
    QLineEdit* StepEdit(int id) const { return In<QLineEdit>(step.get(), id); }
    QPushButton* StepApply() const { return In<QPushButton>(step.get(), S::IDC_APPLY); }
    // Qt sends textEdited only for a user's edit, not for setText, so it is emitted here to make
    // the dialog react as if the text was typed.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // Declared before the dialog that is given them: members are destroyed in reverse order, so
    // the recorders outlive it.
    testsupport::FrameLinkRecorder frame;
    StarterRecorder starter;
    std::unique_ptr<CTestStepDlg> step;
};

// The fine step is kept as a whole number of twentieths of a pulse: 0.0025 / 20 = 0.000125 mm, so
// 0.0125 mm is stored as 100.
TEST_F(StepVertDialogTest, FineValuesStoreInTwentiethsOfThePulseAndShowAgain) {
    OpenStep();
    const auto& c = Param().MachineSettings.Calibration;
    Type(StepEdit(S::IDC_STEP), "7");
    Type(StepEdit(S::IDC_FINE), "0.0125");
    ASSERT_TRUE(step->OnApply());
    EXPECT_EQ(c.StepPass[0], 7);
    EXPECT_EQ(c.StepPassMicro[0], 100);
    EXPECT_EQ(c.WhiteStepCheckType, 0);
    // An edit that is not applied: reloading must drop the 5 and turn the stored 100 back into
    // 0.0125.
    Type(StepEdit(S::IDC_FINE), "5");
    step->LoadStepValues(-1);
    EXPECT_EQ(StepEdit(S::IDC_FINE)->text(), "0.0125");

    Type(StepEdit(S::IDC_FINE), "-0.0126");
    ASSERT_TRUE(step->OnApply());
    // -0.0126 / 0.000125 is -100.8, which rounds to -101; cutting off the fraction would give
    // -100.
    EXPECT_EQ(c.StepPassMicro[0], -101) << "nearest";
    EXPECT_EQ(Load().MachineSettings.Calibration.StepPassMicro[0], -101) << "saved";
}

// With the roller the same -100.8 is cut toward zero, and it goes to the roller's own table. The
// typed base of 40 must not replace the loaded 12.
TEST_F(StepVertDialogTest, TheRollerTruncatesAndLeavesTheBaseValue) {
    OpenStep({{"RollerFlatIfInstall", "1"}, {"RollerFlatMode", "1"}, {"AjustForMmPerPulseY", "12"}});
    Type(StepEdit(S::IDC_FINE), "-0.0126");
    Type(StepEdit(S::IDC_BASE), "40");
    ASSERT_TRUE(step->OnApply());
    const auto& m = Param().MachineSettings;
    EXPECT_EQ(m.Calibration.StepPassMicroRoller[0], -100);
    EXPECT_EQ(m.Calibration.StepPassMicro[0], 0);
    EXPECT_EQ(m.AjustForMmPerPulseY, 12);
}

TEST_F(StepVertDialogTest, AnotherPrintTypeShowsItsEntryAndChangesNoTable) {
    Settings();
    auto& c = Param().MachineSettings.Calibration;
    // Two different values in entries the dialog does not open on, so each selection is recognised
    // by the number it shows.
    c.StepPass[1] = 33;
    c.StepPass[3] = 44; // feather row 1 of the 4-pass type
    step = std::make_unique<CTestStepDlg>(frame, starter, nullptr);
    const IntList before = c.StepPass;
    auto* type = In<QComboBox>(step.get(), S::IDC_PRINT_TYPE);
    type->setCurrentIndex(1);
    // A changed index alone does not send activated, which Qt reserves for a choice by the user.
    emit type->activated(1);
    EXPECT_EQ(StepEdit(S::IDC_STEP)->text(), "33");
    EXPECT_EQ(step->TotalPassIndex, 1);
    auto* lines = In<QComboBox>(step.get(), S::IDC_FEATHER_LINES);
    lines->setCurrentIndex(1);
    emit lines->activated(1);
    EXPECT_EQ(StepEdit(S::IDC_STEP)->text(), "44");
    // Comparing the whole table catches a selection change that writes the shown values into
    // either the old or the new entry.
    EXPECT_EQ(c.StepPass, before);
    EXPECT_FALSE(StepApply()->isEnabled());
}

TEST_F(StepVertDialogTest, TheLayeringBoxPicksTheModeApplyStores) {
    OpenStep({{"WhiteColorNo", "1"}, {"IfPrintWhite", "1"}, {"ColorNo", "5"}});
    const auto& c = Param().MachineSettings.Calibration;
    auto* improve = In<QCheckBox>(step.get(), S::IDC_IMPROVE);
    ASSERT_TRUE(improve->isEnabled());
    EXPECT_FALSE(In<QComboBox>(step.get(), S::IDC_LAYERING)->isEnabled());
    Type(StepEdit(S::IDC_STEP), "9");
    ASSERT_TRUE(step->OnApply());
    EXPECT_EQ(c.StepPass[0], 9);
    EXPECT_EQ(c.WhiteStepCheckType, 0);

    improve->click();
    EXPECT_TRUE(In<QComboBox>(step.get(), S::IDC_LAYERING)->isEnabled());
    EXPECT_TRUE(StepApply()->isEnabled());
    Type(StepEdit(S::IDC_STEP), "11");
    ASSERT_TRUE(step->OnApply());
    EXPECT_EQ(c.StepPass[0], 11) << "mode 1 uses the plain tables";
    // With the box ticked and the list untouched, mode 1 is stored, where the unticked box gave 0.
    EXPECT_EQ(c.WhiteStepCheckType, 1);
    EXPECT_EQ(c.StepPass_CW[0], 0);
}

TEST_F(StepVertDialogTest, ApplyFollowsTheEditsAndRefusesWhatCannotBeStored) {
    OpenStep();
    EXPECT_FALSE(StepApply()->isEnabled()) << "initialisation changes nothing";
    Type(StepEdit(S::IDC_STEP), "3");
    EXPECT_TRUE(StepApply()->isEnabled());
    StepApply()->click();
    EXPECT_FALSE(StepApply()->isEnabled());
    // The edit sits inside its spin control, and stepping that control is a change too, so it must
    // enable Apply just like typing.
    auto* spin = qobject_cast<ui::SpinEdit*>(StepEdit(S::IDC_STEP)->parentWidget());
    ASSERT_NE(spin, nullptr);
    spin->Step(1);
    EXPECT_TRUE(StepApply()->isEnabled());

    testsupport::MessageBoxRecorder boxes;
    // 121 is refused for its value and the fine text below for its length; each refusal shows one
    // box.
    Type(StepEdit(S::IDC_STEP), "121");
    EXPECT_FALSE(step->OnApply());
    Type(StepEdit(S::IDC_STEP), "1");
    Type(StepEdit(S::IDC_FINE), "0.000001");
    EXPECT_FALSE(step->OnApply()) << "eight characters";
    EXPECT_EQ(boxes.Shown().size(), 2u);
    boxes.Clear();

    Type(StepEdit(S::IDC_FINE), "abc");
    ASSERT_TRUE(step->OnApply());
    EXPECT_EQ(Param().MachineSettings.Calibration.StepPassMicro[0], 0) << "no number reads as 0";

    // Without a pulse length a fine step has no unit to be counted in, so the whole apply is
    // refused: the step stays at the 1 stored with the previous apply, not 5.
    Param().MachineSettings.MmPerPulseY = 0;
    Type(StepEdit(S::IDC_STEP), "5");
    EXPECT_FALSE(step->OnApply());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("未保存"), std::string::npos);
    EXPECT_EQ(Param().MachineSettings.Calibration.StepPass[0], 1) << "nothing stored without a pulse length";
}

TEST_F(StepVertDialogTest, TheLinksApplyCloseAndAskTheFrame) {
    for (const auto& [link, notify] :
         {std::pair{S::IDC_HORIZONTAL, "Notify 1447 0"}, std::pair{S::IDC_CALI_SWITCH, "Notify 1449 0"}}) {
        OpenStep();
        // The recorder is shared by both rounds, so calls are counted from here. Exactly one more
        // is allowed, the link's own notification.
        const std::size_t before = frame.Calls().size();
        Type(StepEdit(S::IDC_STEP), "6");
        emit In<QLabel>(step.get(), link)->linkActivated("");
        EXPECT_EQ(step->result(), QDialog::Accepted);
        EXPECT_EQ(Load().MachineSettings.Calibration.StepPass[0], 6);
        const auto calls = frame.Calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back(), notify);
    }
    // The dialog left by the last round was built with PrintVer 5 and serves as the counterpart.
    // isHidden reads the label's own state, so neither dialog has to be shown.
    Settings({{"PrintVer", "6"}});
    CTestStepDlg other(frame, starter, nullptr);
    EXPECT_TRUE(In<QLabel>(&other, S::IDC_WHOLE_TABLE)->isHidden()) << "PrintVer 5 and 7 only";
    EXPECT_FALSE(In<QLabel>(step.get(), S::IDC_WHOLE_TABLE)->isHidden());
}

TEST_F(StepVertDialogTest, CtrlLettersRunFrameCommandsAndArrowsJog) {
    OpenStep();
    step->show();
    auto* edit = StepEdit(S::IDC_STEP);
    edit->setFocus();
    auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, code, modifiers);
        QApplication::sendEvent(edit, &event);
    };
    const std::string before = edit->text().toStdString();
    for (int letter : {Qt::Key_P, Qt::Key_C, Qt::Key_R, Qt::Key_B, Qt::Key_L}) {
        key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        key(QEvent::KeyPress, letter, Qt::ControlModifier);
    }
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    key(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(edit->text().toStdString(), before) << "the arrow jogs, it does not step the spin";
    std::vector<std::string> commands;
    // The recorder mixes all frame calls in one list; only the commands are picked out, and their
    // order must match P, C, R, B, L.
    for (const std::string& call : frame.Calls())
        if (call.rfind("RunCommand", 0) == 0)
            commands.push_back(call);
    EXPECT_EQ(commands, (std::vector<std::string>{"RunCommand 32778", "RunCommand 32779", "RunCommand 32784",
                                                  "RunCommand 32870", "RunCommand 32792"}));
    // 38 is the Windows key code for Up, not Qt's own value.
    EXPECT_EQ(frame.Calls().back(), "KeyUp 38");
}

TEST_F(StepVertDialogTest, TheStepButtonsPrintWithTheDialogsSelections) {
    OpenStep();
    In<QPushButton>(step.get(), S::IDC_PRINT)->click();
    In<QPushButton>(step.get(), S::IDC_EFFECT)->click();
    Param().SystemSettings.IsDebug = 1;
    In<QPushButton>(step.get(), S::IDC_CHECK)->click();
    // Codes come in click order: print 2, effect 3, and check 15 with IsDebug set.
    EXPECT_EQ(starter.codes, (std::vector<int>{2, 3, 15}));
}

TEST_F(StepVertDialogTest, TheFeatherLinkRefillsTheSelectorKeepingItsPosition) {
    OpenStep();
    auto* lines = In<QComboBox>(step.get(), S::IDC_FEATHER_LINES);
    lines->setCurrentIndex(1);
    // the feather-line dialog answers OK with new counts
    QTimer::singleShot(0, [] {
        // The link opens a modal dialog and does not return until it closes, so the answer is
        // queued beforehand and runs inside that dialog's event loop.
        auto* dialog = qobject_cast<CDlgStepFeatherLineSetup*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ui::FindControl<QLineEdit>(dialog, 1817)->setText("24");
        dialog->OnOK();
    });
    emit In<QLabel>(step.get(), S::IDC_FEATHER_ADVANCED)->linkActivated("");
    // The list started with two counts; the dialog stores five, so the selector grows to five.
    ASSERT_EQ(lines->count(), 5);
    EXPECT_EQ(lines->itemText(1), "24");
    EXPECT_EQ(lines->currentIndex(), 1);
}

TEST_F(StepVertDialogTest, TheFeatherDialogTakesCountsUpToHalfARow) {
    Settings({{"GroupNo", "1"}, {"HeadArrayOrder", "0,0&1,0&2,0&3,0"}});
    Param().MachineSettings.Calibration.StepPass_FeatherLinesList = {8, 16};
    CDlgStepFeatherLineSetup dialog(nullptr);
    // Half of the 512 holes, with one group, gives the limit 256 in the title; 257 is refused and
    // 256 passes.
    EXPECT_EQ(dialog.windowTitle(), "羽化行数设置(0--256)");
    auto* first = ui::FindControl<QLineEdit>(&dialog, 1816);
    EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, 1820)->text(), "0") << "the list has two counts";
    testsupport::MessageBoxRecorder boxes;
    first->setText("257");
    dialog.OnOK();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "输入超出范围");
    EXPECT_EQ(boxes.Shown()[0].caption, "");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    first->setText("256");
    // An emptied field counts as 0, so the former 16 is replaced rather than kept.
    ui::FindControl<QLineEdit>(&dialog, 1817)->setText("");
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Param().MachineSettings.Calibration.StepPass_FeatherLinesList, (IntList{256, 0, 0, 0, 0}));
    ASSERT_TRUE(SaveParam());
    EXPECT_EQ(Load().MachineSettings.Calibration.StepPass_FeatherLinesList, (IntList{256, 0, 0, 0, 0}));
}

TEST_F(StepVertDialogTest, TestingTheWholeTableSavesAndPrintsEachTime) {
    Settings();
    CDlgStepForWholeFlat dialog(starter, nullptr);
    ui::GridCtrl* grid = dialog.Grid();
    // A header and 500 values: grid row n holds entry n - 1, so row 500 is entry 499.
    ASSERT_EQ(grid->rowCount(), 501);
    EXPECT_EQ(grid->GetItemText(0, 1), "Value(mm)");
    EXPECT_EQ(grid->GetItemText(500, 0), "499");
    EXPECT_EQ(grid->GetItemText(1, 1), "0.0000");
    grid->SetItemText(1, 1, "0.25");
    In<QPushButton>(&dialog, CDlgStepForWholeFlat::IDC_TEST)->click();
    EXPECT_DOUBLE_EQ(Load().MachineSettings.Calibration.StepForWholeFlat[0], 0.25);
    grid->SetItemText(500, 1, "-1.5");
    In<QPushButton>(&dialog, CDlgStepForWholeFlat::IDC_TEST)->click();
    EXPECT_DOUBLE_EQ(Load().MachineSettings.Calibration.StepForWholeFlat[499], -1.5);
    EXPECT_EQ(starter.codes, (std::vector<int>{17, 17}));
    EXPECT_EQ(starter.families[0], starter.families[1]);
    EXPECT_NE(starter.families[0].find("Vq"), std::string::npos) << "the generic family";
}

// Adds the head vertical dialog to the same setup. Its member is destroyed before the base's
// recorders, which it is given.
class VertDialogTest : public StepVertDialogTest {
protected:
    CTestVertDlg& OpenVert(const Keys& extra = {}) {
        Settings(extra);
        // Four colours by two groups: colour row r owns entries 2r and 2r + 1, so slot 1 shows the
        // 5 of entries 2 and 3.
        Param().MachineSettings.Calibration.VerErr = {0, 0, 5, 5, 6, 6, 7, 7};
        vert = std::make_unique<CTestVertDlg>(frame, starter, nullptr);
        return *vert;
    }
    QLineEdit* Slot(int slot) const {
        return ui::FindControl<QLineEdit>(vert.get(), V::kSlotControls[static_cast<std::size_t>(slot)][0]);
    }
    std::unique_ptr<CTestVertDlg> vert;
};

TEST_F(VertDialogTest, ApplyWritesEveryGroupOfARowAndPrintingShowsTheStoredOffsets) {
    OpenVert();
    EXPECT_EQ(Slot(1)->text(), "5");
    EXPECT_FALSE(Slot(0)->isEnabled()) << "K is the reference";
    EXPECT_FALSE(Slot(4)->isVisibleTo(vert.get())) << "no light rows with four colours";
    auto* apply = ui::FindControl<QPushButton>(vert.get(), V::IDC_APPLY);
    EXPECT_FALSE(apply->isEnabled());
    Type(Slot(2), "-4");
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_FALSE(apply->isEnabled());
    // Slot 2 writes -4 to both its groups, entries 4 and 5, and leaves the others.
    EXPECT_EQ(Load().MachineSettings.Calibration.VerErr, (IntList{0, 0, 5, 5, -4, -4, 7, 7}));

    // Typed but not applied: printing must fall back to the stored 5 instead of storing the 9.
    Type(Slot(1), "9");
    Param().MachineSettings.HeadArrangement.WhiteHeadPrintStyle = 3;
    ui::FindControl<QPushButton>(vert.get(), V::IDC_PRINT)->click();
    EXPECT_EQ(Slot(1)->text(), "5") << "the stored offset prints and shows again";
    EXPECT_EQ(Load().MachineSettings.HeadArrangement.WhiteHeadPrintStyle, 3) << "the operator's, kept";
    EXPECT_EQ(Param().MachineSettings.Calibration.VerErr[2], 5);
    ui::FindControl<QPushButton>(vert.get(), V::IDC_CHECK)->click();
    EXPECT_EQ(starter.codes, (std::vector<int>{10, 5}));
    auto* effect = ui::FindControl<QPushButton>(vert.get(), V::IDC_EFFECT);
    EXPECT_TRUE(effect->isHidden());
    // click works on a hidden button as long as it is enabled, so the unchanged count shows that
    // nothing starts.
    effect->click();
    EXPECT_EQ(starter.codes.size(), 2u) << "the effect does nothing";

    testsupport::MessageBoxRecorder boxes;
    // 101 is out of range: one box, the dialog is not accepted and the stored 7 is kept.
    Type(Slot(3), "101");
    vert->OnOK();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(vert->result(), QDialog::Accepted);
    EXPECT_EQ(Param().MachineSettings.Calibration.VerErr[6], 7);
}

TEST_F(VertDialogTest, TurkishNamesTheSpeeds) {
    OpenVert({});
    auto* speed = ui::FindControl<QComboBox>(vert.get(), V::IDC_SPEED);
    EXPECT_EQ(speed->itemText(0), "Low");
    Param().LanguageList = {"CHS", "ENG", "TUR"};
    // The language is an index into the list above, so 2 selects TUR. It is set before the second
    // dialog is built, which fills its speed names on construction.
    Param().SystemSettings.Language = 2;
    CTestVertDlg turkish(frame, starter, nullptr);
    EXPECT_EQ(ui::FindControl<QComboBox>(&turkish, V::IDC_SPEED)->count(), 3);
    Param().SystemSettings.Language = 0;
}

} // namespace
