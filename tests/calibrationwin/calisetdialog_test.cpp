/*
 * Drives CDlgCaliFile through its own controls and checks what each click leaves behind: the
 * message boxes, the parameters in memory, and the files test/P1_CALI.ini and quillon.ini. Open
 * prepares both files and the parameters and then builds the dialog, so a test starts from known
 * sets. Pick and Click act as the operator, a MessageBoxRecorder collects the texts, and the file
 * helpers read back from disk what was written. Load reads the printer file again, which tells a
 * saved index from one that was only set in memory.
 */
#include "calibrationwin/calisetdialog.h"

#include "calibration/calisetchoice.h"
#include "params/calisets.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "res/strings.h"
#include "res/windowtexts.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace cal = calibration;
using calibrationwin::CDlgCaliFile;
using testsupport::MessageBoxRecorder;

class CaliSetDialogTest : public testsupport::ParamTest {
protected:
    // The dialog goes before the base class clears up, so it does not outlive the parameters it
    // works on.
    void TearDown() override {
        dialog.reset();
        ParamTest::TearDown();
    }

    // The printer P1 with the sets `media`, AjustForMmPerPulseY 10, 20, ... each, `index` current.
    CDlgCaliFile& Open(const std::vector<std::string>& media, int index = 0) {
        LoadWith({{"MmPerPulseY", "0.01"}});
        // Open can run several times in one test. Sets saved by an earlier call would otherwise
        // still be listed ahead of the new ones.
        std::filesystem::remove(folder / "test/P1_CALI.ini");
        for (std::size_t i = 0; i < media.size(); ++i) {
            // The value tells which set was loaded: the entry at index 1 holds 10 * (1 + 1) = 20.
            Param().MachineSettings.AjustForMmPerPulseY = 10 * static_cast<int>(i + 1);
            EXPECT_TRUE(SaveCaliSet(media[i]));
        }
        // The loop leaves the last set's value in force. With 0 here, a later 10 or 20 can only
        // come from a loaded set.
        Param().MachineSettings.AjustForMmPerPulseY = 0;
        Param().MachineSettings.CaliFileCurIndex = index;
        // The index has to be in place before the dialog is built, because the dialog takes its
        // first selection from it and may correct it.
        SaveParam();
        dialog = std::make_unique<CDlgCaliFile>(frame, nullptr);
        return *dialog;
    }

    static PrintParam& Param() { return *GetPrintParam(); }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QComboBox* Media() const { return Control<QComboBox>(CDlgCaliFile::IDC_MEDIA_LIST); }
    void Click(int id) const { Control<QPushButton>(id)->click(); }
    void Pick(int index) const {
        Media()->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand after the index has moved.
        emit Media()->activated(index);
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int i = 0; i < Media()->count(); ++i)
            items.push_back(Media()->itemText(i).toStdString());
        return items;
    }
    std::string SetFile() const { return folder.Read("test/P1_CALI.ini"); }
    std::string PrinterFile() const { return folder.Read("quillon.ini"); }
    // The keys of one set's section, in file order.
    std::string Section(const std::string& name) const {
        const std::string text = SetFile();
        // Each set has a section of its own, such as [Film_TestParameters]. A name without a
        // section gives an empty string, which the delete test relies on.
        const std::string head = "[" + name + "_TestParameters]";
        auto start = text.find(head);
        if (start == std::string::npos)
            return {};
        start += head.size();
        // The section ends before the next line that starts with a bracket. For the last section
        // find gives npos, and substr cuts the huge count down to the end of the text.
        return text.substr(start, text.find("\n[", start) - start);
    }
    std::vector<std::string> Shown(MessageBoxRecorder& boxes) const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    // Members are destroyed in reverse order, so frame, which is handed to the dialog, has to be
    // declared before it.
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CDlgCaliFile> dialog;
};

using Texts = std::vector<std::string>;

TEST_F(CaliSetDialogTest, OpensOnTheCurrentSetKeptWithinTheList) {
    // Index 7 is past the three sets, so the dialog takes the last one, 2, and puts that into the
    // parameters too.
    Open({"Paper", "Vinyl", "Film"}, 7);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Paper", "Vinyl", "Film"}));
    EXPECT_EQ(Media()->currentIndex(), 2);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 2);
    dialog.reset();
    // With no sets at all, index 3 becomes 0. Deleting the only set is different: that leaves -1.
    Open({}, 3);
    EXPECT_EQ(Media()->count(), 0);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 0);
}

TEST_F(CaliSetDialogTest, EmptyListAndBadNamesAreToldAndChangeNothing) {
    Open({});
    const std::string before = SetFile();
    MessageBoxRecorder boxes;
    // Apply, Save and Delete each need a selected set and give the same message. Add does not, and
    // complains about the empty name instead. The texts are compared in click order.
    Click(CDlgCaliFile::IDC_APPLY);
    Click(CDlgCaliFile::IDC_SAVE);
    Click(CDlgCaliFile::IDC_DELETE);
    Click(CDlgCaliFile::IDC_ADD_MEDIA);
    EXPECT_EQ(Shown(boxes),
              (Texts{cal::kNoMediaText, cal::kNoMediaText, cal::kNoMediaText, cal::kMediaNullText}));
    dialog.reset();
    // The recorder spans both openings, so the four messages from the empty list are dropped
    // before the names are tried.
    boxes.Clear();

    Open({"Paper"});
    Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->setText("Paper");
    Click(CDlgCaliFile::IDC_ADD_MEDIA);
    // refused by the set store, which says why; no success
    Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->setText("a&b");
    // CaliList joins the names with &, so a set called a&b would read back as two sets.
    Click(CDlgCaliFile::IDC_ADD_MEDIA);
    const Texts shown = Shown(boxes);
    // Stops the test here if a box is missing, since the next lines index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], cal::kMediaExistsText);
    EXPECT_NE(shown[1].find("cannot be used"), std::string::npos);
    EXPECT_EQ(Items(), Texts{"Paper"});
    EXPECT_EQ(Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->text(), "a&b")
        << "kept for the operator to mend";
}

TEST_F(CaliSetDialogTest, AddStoresTheValuesInForceAsTheNewLastSet) {
    Open({"Paper", "Vinyl"});
    MessageBoxRecorder boxes;
    // 77 differs from the 10 and 20 of the stored sets, so finding it under Film shows that Add
    // took the values in memory and not those of a selected set.
    Param().MachineSettings.AjustForMmPerPulseY = 77;
    Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->setText("Film");
    Click(CDlgCaliFile::IDC_ADD_MEDIA);
    EXPECT_EQ(Shown(boxes), Texts{cal::kAddSuccessText});
    EXPECT_EQ(Items(), (Texts{"Paper", "Vinyl", "Film"}));
    EXPECT_EQ(Media()->currentIndex(), 2);
    EXPECT_EQ(Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->text(), "");
    EXPECT_NE(Section("Film").find("AjustForMmPerPulseY=77"), std::string::npos);
    // The printer file is read again here, so 2 proves that the new position was written to disk
    // by Add itself, without a click on OK.
    EXPECT_EQ(Load().MachineSettings.CaliFileCurIndex, 2) << "saved";
}

TEST_F(CaliSetDialogTest, AFailedWriteIsToldAndNotASuccess) {
    Open({"Paper"});
    MessageBoxRecorder boxes;
    Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->setText("Film");
    // The switch is not part of the fixture. It is turned on only after Open has written its
    // files, and off again before anything else has to write.
    platform::profile::SetWriteFailureForTesting(true);
    Click(CDlgCaliFile::IDC_ADD_MEDIA);
    Click(CDlgCaliFile::IDC_SAVE);
    Click(CDlgCaliFile::IDC_DELETE);
    platform::profile::SetWriteFailureForTesting(false);
    const std::string failed = res::LoadString(res::DialogTextId(CDlgCaliFile::IDD, res::kStaticTexts + 4));
    // Three boxes for three clicks: each one ends with the failure text, and no success text
    // follows it.
    EXPECT_EQ(Shown(boxes), (Texts{failed, failed, failed}));
    // The list follows the file: Film is not added and Paper is not removed when the write fails.
    EXPECT_EQ(Items(), Texts{"Paper"});
}

TEST_F(CaliSetDialogTest, ApplyLoadsTheSelectedSetAndSavesOnlyOnSuccess) {
    Open({"Paper", "Vinyl"});
    MessageBoxRecorder boxes;
    Pick(1);
    Click(CDlgCaliFile::IDC_APPLY);
    EXPECT_EQ(Shown(boxes), Texts{cal::kLoadSuccessText});
    // Open left 0 in force, so 20 can only come from Vinyl, the second set.
    EXPECT_EQ(Param().MachineSettings.AjustForMmPerPulseY, 20);
    EXPECT_EQ(Load().MachineSettings.CaliFileCurIndex, 1);

    // a set without horizontal errors is refused by the loader: its message only, nothing changes
    boxes.Clear();
    dialog.reset();
    Open({"Paper", "Vinyl"});
    // Bare has vertical errors only, which makes the loader refuse it. The file is written past
    // the open dialog, so a new dialog is built to read the changed list.
    folder.Write("test/P1_CALI.ini", "[CALISYS]\nCaliList=Paper&Bare\n[Bare_TestParameters]\nVerErr=1\n");
    dialog = std::make_unique<CDlgCaliFile>(frame, nullptr);
    // Taken after the dialog is built, so that the comparison below covers only what Apply does.
    const std::string printer = PrinterFile();
    Pick(1);
    Click(CDlgCaliFile::IDC_APPLY);
    const Texts shown = Shown(boxes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "导入校准参数失败：指定的参数文件无有效参数！");
    // Entry 1 is selected in the list, yet the index stays 0: it moves only once the set has been
    // loaded.
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 0);
    EXPECT_EQ(PrinterFile(), printer);
}

TEST_F(CaliSetDialogTest, SaveOverwritesTheSetAndLeavesIndexAndPrinterFile) {
    Open({"Paper", "Vinyl", "Film"}, 2);
    const std::string printer = PrinterFile();
    MessageBoxRecorder boxes;
    // The current set is 2 and the selected one is 0. Save writes the values in force into the
    // selected set, Paper, without making it current.
    Pick(0);
    Param().MachineSettings.AjustForMmPerPulseY = 55;
    Click(CDlgCaliFile::IDC_SAVE);
    EXPECT_EQ(Shown(boxes), Texts{cal::kSaveSuccessText});
    EXPECT_NE(Section("Paper").find("AjustForMmPerPulseY=55"), std::string::npos);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, 2);
    EXPECT_EQ(PrinterFile(), printer);
    EXPECT_EQ(Items(), (Texts{"Paper", "Vinyl", "Film"}));
}

TEST_F(CaliSetDialogTest, DeleteSelectsTheEntryAtItsPlaceOrTheNewLast) {
    struct Case {
        int deleted;
        Texts left;
        int selected;
    };
    // With three sets, deleting 2 leaves no entry at that place, so the new last one, 1, is
    // selected. Deleting 0 or 1 moves the next set into the gap, and the index stays the same.
    for (const Case& c :
         {Case{2, {"Paper", "Vinyl"}, 1}, Case{0, {"Vinyl", "Film"}, 0}, Case{1, {"Paper", "Film"}, 1}}) {
        Open({"Paper", "Vinyl", "Film"});
        MessageBoxRecorder boxes;
        Pick(c.deleted);
        Click(CDlgCaliFile::IDC_DELETE);
        EXPECT_EQ(Shown(boxes), Texts{cal::kDeleteSuccessText}) << c.deleted;
        EXPECT_EQ(Items(), c.left) << c.deleted;
        EXPECT_EQ(Media()->currentIndex(), c.selected) << c.deleted;
        EXPECT_EQ(Load().MachineSettings.CaliFileCurIndex, c.selected) << c.deleted;
        // The section itself has to go, not only the name in CaliList.
        EXPECT_EQ(Section(Texts{"Paper", "Vinyl", "Film"}[static_cast<std::size_t>(c.deleted)]), "");
        dialog.reset();
    }
}

TEST_F(CaliSetDialogTest, DeletingTheOnlySetStoresNoIndex) {
    Open({"Paper"});
    MessageBoxRecorder boxes;
    Click(CDlgCaliFile::IDC_DELETE);
    EXPECT_EQ(Shown(boxes), Texts{cal::kDeleteSuccessText});
    EXPECT_EQ(Media()->count(), 0);
    EXPECT_EQ(Param().MachineSettings.CaliFileCurIndex, -1);
    // Memory and file both hold -1 for no set. The loader brings that into its range, so the next
    // load gives 0.
    EXPECT_NE(PrinterFile().find("CaliFileCurIndex=-1"), std::string::npos);
    EXPECT_EQ(Load().MachineSettings.CaliFileCurIndex, 0) << "the loader's range";
}

TEST_F(CaliSetDialogTest, EveryValueOfAnAddedSetComesBackByApply) {
    Open({});
    auto& m = Param().MachineSettings;
    auto& c = m.Calibration;
    m.AjustForMmPerPulseY = 9;
    // Each kind of list gets a value of its own, so two lists swapped on the way to the file or
    // back would show. Using size() keeps the lengths as loaded.
    c.VerErr.assign(c.VerErr.size(), 3);
    c.StepPass.assign(c.StepPass.size(), 11);
    c.StepPassMicroRoller_CWKWC.assign(c.StepPassMicroRoller_CWKWC.size(), 4);
    c.StepForWholeFlat.assign(c.StepForWholeFlat.size(), 0.25);
    for (auto& list : c.HoriPositiveErr)
        list.assign(list.size(), 5);
    for (auto& list : c.HoriNagetiveErr)
        list.assign(list.size(), -6);
    MessageBoxRecorder boxes;
    Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->setText("Film");
    Click(CDlgCaliFile::IDC_ADD_MEDIA);
    const std::string stored = Section("Film");
    // If Film had no section, the comparison with Again at the end could succeed on two empty
    // strings.
    ASSERT_NE(stored, "");

    // Everything is set to zero, so the old values can come back only through Apply.
    m.AjustForMmPerPulseY = 0;
    c.VerErr.assign(c.VerErr.size(), 0);
    c.StepPass.assign(c.StepPass.size(), 0);
    c.StepPassMicroRoller_CWKWC.assign(c.StepPassMicroRoller_CWKWC.size(), 0);
    c.StepForWholeFlat.assign(c.StepForWholeFlat.size(), 0);
    for (auto& list : c.HoriPositiveErr)
        list.assign(list.size(), 0);
    for (auto& list : c.HoriNagetiveErr)
        list.assign(list.size(), 0);
    // No Pick is needed, as Add has already selected Film.
    Click(CDlgCaliFile::IDC_APPLY);
    EXPECT_EQ(Shown(boxes), (Texts{cal::kAddSuccessText, cal::kLoadSuccessText}));
    // the values in force, stored again, give the same keys
    ASSERT_TRUE(SaveCaliSet("Again"));
    EXPECT_EQ(Section("Again"), stored);
    EXPECT_EQ(m.AjustForMmPerPulseY, 9);
}

TEST_F(CaliSetDialogTest, ASelectionDropsTheUntakenNameAndOkStoresTheSelection) {
    Open({"Paper", "Vinyl"});
    Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->setText("typed");
    Pick(1);
    EXPECT_EQ(Control<QLineEdit>(CDlgCaliFile::IDC_NEW_MEDIA)->text(), "");
    // OK stores the selected index without loading the set, and sends the frame nothing. The links
    // below do send a notice.
    Click(ui::IDOK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Load().MachineSettings.CaliFileCurIndex, 1);
    EXPECT_TRUE(frame.Calls().empty());
}

TEST_F(CaliSetDialogTest, LinksEndWithOkAndAskTheFrame) {
    for (auto [link, notice] :
         {std::pair{CDlgCaliFile::IDC_HORIZONTAL_LINK, 1447}, std::pair{CDlgCaliFile::IDC_STEP_LINK, 1448}}) {
        Open({"Paper", "Vinyl"});
        Pick(1);
        emit Control<QLabel>(link)->linkActivated("");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Load().MachineSettings.CaliFileCurIndex, 1);
        // The recorder belongs to the fixture and still holds the first link's call during the
        // second pass, so only the latest call is compared.
        EXPECT_EQ(frame.Calls().back(), "Notify " + std::to_string(notice) + " 0");
        dialog.reset();
    }
}

} // namespace
