// The motion page on the SYSTEM sheet and the white head page on its own, as the operator works them.

#include "settingswin/motioncontrol.h"
#include "settingswin/systemsheet.h"
#include "settingswin/whiteheadsetup.h"

#include "machine/machinestate.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace settingswin;
using testsupport::MessageBoxRecorder;
namespace ms = machine::state;

// Runs the real sheet and dialogs and acts on them from inside their event loops, then checks the
// settings record, the dialog results and the recorded messages. RunMotion opens the SYSTEM sheet,
// hands its motion page to the test body and returns the sheet's result once it has ended. The
// white head page is run once as a dialog of its own and once created directly. Pages and tests
// share the global settings record, so it has to be filled before a page opens.
class MotionWhitePagesTest : public testsupport::ParamTest {
protected:
    // Runs the SYSTEM sheet with the motion page; `work` sees the page and may end the sheet.
    int RunMotion(const std::function<void(CSetupPropertySheet&, CSystemSettingMotionControl&)>& work) {
        // Set before the sheet is run, so that the motion page is there as page 3.
        GetPrintParam()->SystemSettings.IfShowMotinCtrl = 1;
        SystemSheetParts parts;
        parts.makeMotionPage = MakeMotionPage;
        parts.onOpen = [&work](CSetupPropertySheet& sheet) {
            // The sheet blocks until it ends, so the work is queued and runs once its event loop
            // turns. With the sheet as context, the call is dropped if the sheet goes first.
            QTimer::singleShot(0, &sheet, [&work, &sheet] {
                ASSERT_TRUE(sheet.SetActivePage(3));
                work(sheet, *dynamic_cast<CSystemSettingMotionControl*>(sheet.GetPage(3)));
                // The body may have ended the sheet itself. Otherwise it is closed here with -1,
                // or RunSystemSheet would not return.
                if (sheet.isVisible())
                    sheet.EndDialog(-1);
            });
        };
        return RunSystemSheet(frame, nullptr, parts);
    }

    testsupport::FrameLinkRecorder frame;
};

TEST_F(MotionWhitePagesTest, TheMotionPageShowsTheSettingsAndItsUpgradeQuitsOnlyWhenTheBatchStarted) {
    MessageBoxRecorder boxes;
    LoadWith({{"UMotorHandMoveDir", "1"},
              {"PrintVer", "4"},
              {"HeadManufacturer", "Ricoh Gen5"},
              {"OutputInterface", "UV_PCIE_V3"},
              {"HandSpeedX", "8"}});
    // Replaces the 1 from the file in the record alone. The page, opened afterwards, is expected
    // to show the first entry of combo 848.
    GetPrintParam()->MachineSettings.UMotorHandMoveDir = 5;
    frame.gate.SetMachineState(ms::kPrinting);
    std::vector<std::filesystem::path> started;
    const int result = RunMotion([&](CSetupPropertySheet& sheet, CSystemSettingMotionControl& page) {
        EXPECT_EQ(ui::FindControl<QComboBox>(&page, 848)->currentIndex(), 0);
        EXPECT_FALSE(ui::FindControl<QPushButton>(&page, 1776)->isEnabled());
        EXPECT_TRUE(ui::FindControl<QPushButton>(&page, 1777)->isEnabled());
        EXPECT_FALSE(ui::FindControl<QLineEdit>(&page, 1173)->isEnabled()); // even generation: X only
        EXPECT_TRUE(ui::FindControl<QLineEdit>(&page, 1076)->isEnabled());
        EXPECT_EQ(ui::FindControl<QLineEdit>(&page, 1732)->text(), "8");
        // the page's own starter: a missing file or one that is no program did not start
        const auto batch = settings::UpgradeBatchFile(folder.Path());
        // Nothing has been written under that name yet.
        EXPECT_FALSE(page.startBatch(batch));
        folder.Write("QnWrite.bat", "echo upgrade\n");
        // The file exists now but has no execute permission and no interpreter line, so it cannot
        // be started as a program.
        EXPECT_FALSE(page.startBatch(batch));
        folder.Write("QnWrite.bat", "#!/bin/sh\ntouch started\n");
        // A start needs the execute bit as well as the script's first line.
        std::filesystem::permissions(batch, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        EXPECT_TRUE(page.startBatch(batch));
        // The starter does not wait for the script to finish, so the test looks for its file for
        // up to 200 x 10 ms, about 2 seconds.
        for (int i = 0; i < 200 && !folder.Exists("started"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(folder.Exists("started")); // in the program folder
        // Until a start succeeds, quitting counts as a failure of the test.
        page.quitProgram = [] { ADD_FAILURE() << "quit"; };
        // From here on no program is started: the path is noted and a failed start reported.
        page.startBatch = [&](const std::filesystem::path& file) {
            started.push_back(file);
            return false;
        };
        page.OnOnlineUpgrade(); // printing: nothing
        EXPECT_TRUE(boxes.Shown().empty());
        frame.gate.SetMachineState(ms::kReady);
        // The answer has to be set before the upgrade asks its question.
        boxes.Answer(platform::MessageAnswer::Yes);
        page.OnOnlineUpgrade();
        // One start from two calls: the call made while printing did not get this far.
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].filename(), "QnWrite.bat");
        EXPECT_EQ(boxes.Shown().back().text, "启动失败！");
        EXPECT_TRUE(sheet.isVisible());
        int quits = 0;
        page.quitProgram = [&quits] { ++quits; };
        page.startBatch = [](const std::filesystem::path&) { return true; };
        page.OnOnlineUpgrade();
        EXPECT_EQ(quits, 1);
    });
    // RunMotion itself ends the sheet with -1, so -2 shows that the page closed it after the
    // successful start.
    EXPECT_EQ(result, -2);
    EXPECT_EQ(boxes.Shown().size(), 3u); // two questions, one failure
}

TEST_F(MotionWhitePagesTest, OkOfTheMotionPageStoresItsFields) {
    LoadWith({{"OutputInterface", "UV_PCIE_V3"}, {"PrintVer", "3"}});
    RunMotion([](CSetupPropertySheet& sheet, CSystemSettingMotionControl& page) {
        ui::FindControl<QLineEdit>(&page, 1220)->setText("42");
        ui::FindControl<QComboBox>(&page, 1755)->setCurrentIndex(2);
        ui::FindControl<QCheckBox>(&page, 1921)->setChecked(true);
        // The fields reach the record through this OK. They are checked after RunMotion has
        // returned, when the page is no longer in use.
        sheet.PressOk();
    });
    const auto& m = GetPrintParam()->MachineSettings;
    EXPECT_EQ(m.XCompensationRight, 42);
    EXPECT_EQ(m.StayPosition, 2);
    EXPECT_EQ(m.AlarmFeedingMediaSW, 1);
}

TEST_F(MotionWhitePagesTest, TheStandAloneWhitePageSavesWhatItsOkStored) {
    Printer printer = BasicPrinter("P1");
    printer.keys["ColorNo"] = "5";
    printer.keys["WhiteColorNo"] = "1";
    printer.keys["GroupNo"] = "1";
    // Five rows of one group give five heads, written as "row,group" and joined by "&". The last,
    // row 4, is the white one.
    printer.listKeys["HeadArrayOrder"] = "0,0&1,0&2,0&3,0&4,0";
    printer.listKeys["IsPrinted"] = "1&1&1&1&1";
    printer.keys["IfPrintWhite"] = "1";
    printer.keys["WhiteInkThickness"] = "3";
    WriteSystemFile({printer});
    Load();
    const int result = RunWhiteHeadDialog(frame, nullptr, [](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            // The list starts at thickness 1, so a stored 3 is index 2, and index 6 chosen below
            // is stored as 7.
            EXPECT_EQ(ui::FindControl<QComboBox>(&dialog, 1231)->currentIndex(), 2);
            EXPECT_TRUE(ui::FindControl<QCheckBox>(&dialog, 1522)->isChecked());
            // 1522 is the box of the only white row, so clearing it turns off the fifth head and
            // leaves the four colour heads on.
            ui::FindControl<QCheckBox>(&dialog, 1522)->setChecked(false);
            ui::FindControl<QComboBox>(&dialog, 1231)->setCurrentIndex(6);
            ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
        });
    });
    ASSERT_EQ(result, ui::IDOK);
    // as the frame does after that OK
    ClearParamLists();
    // Reading the files again makes the checks below depend on what the dialog saved, not on what
    // it left in the record.
    LoadParam();
    const auto& h = GetPrintParam()->MachineSettings.HeadArrangement;
    EXPECT_EQ(h.WhiteInkThickness, 7);
    EXPECT_EQ(h.IsPrinted, (IntList{1, 1, 1, 1, 0}));
}

TEST_F(MotionWhitePagesTest, TheVarnishLinkRelabelsTheWhiteRows) {
    LoadWith({});
    auto& h = GetPrintParam()->MachineSettings.HeadArrangement;
    h.ColorNo = 6;
    h.WhiteColorNo = 2;
    h.GroupNo = 1;
    CWhiteHeadSetup page(frame);
    // Takes the place of the modal run: the dialog is filled and its OK clicked directly, and the
    // result is returned as a run would do.
    page.runDialog = [](QDialog& dialog) {
        ui::FindControl<QCheckBox>(&dialog, 1912)->setChecked(true);
        ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
        return dialog.result();
    };
    ASSERT_TRUE(page.Create());
    // With 6 rows and 2 white, this is the second white row. Its text has no tag while no varnish
    // group is listed.
    EXPECT_EQ(ui::FindControl<QCheckBox>(&page, 1519)->text(), "2号白色");
    page.OnVarnishLink();
    EXPECT_EQ(ui::FindControl<QCheckBox>(&page, 1519)->text(), "2号白色(V)");
    // The ticked box is the second of its row, so group 1 is listed. The page's own OK is not
    // pressed, so the link alone stores it and, as the reload shows, saves it.
    EXPECT_EQ(h.OilHeadIndexList, (IntList{1}));
    // and the files keep it
    ClearParamLists();
    LoadParam();
    EXPECT_EQ(GetPrintParam()->MachineSettings.HeadArrangement.OilHeadIndexList, (IntList{1}));
}

} // namespace
