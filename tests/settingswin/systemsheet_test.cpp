/*
 * Opens the SYSTEM and setup property sheets on a printer folder written for each test, works
 * their controls as an operator would, and checks the widgets and the print parameters left
 * behind. The fixture writes and loads the folder first, because the pages show the global
 * parameters. The test body is posted from the sheet's open hook, so it acts while the sheet's
 * event loop runs, and checks on stored values follow once the sheet has closed. The jog key test
 * instead shows a sheet without a modal loop and sends it key events directly.
 */
#include "settingswin/setupsheet.h"
#include "settingswin/systembasic.h"
#include "settingswin/systemlist.h"
#include "settingswin/systemlistpro.h"
#include "settingswin/systemsheet.h"

#include "params/paramload.h"
#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/gridctrl.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace settingswin;

class SystemSheetTest : public testsupport::ParamTest {
protected:
    // Builds a printer with one head for each pair of colour and group. Four colours and two
    // groups give the order "0,0&1,0&2,0&3,0&0,1&1,1&2,1&3,1", eight heads in all.
    static Printer Make(const std::string& name, int colors, int groups) {
        Printer p = BasicPrinter(name);
        p.keys["ColorNo"] = std::to_string(colors);
        p.keys["GroupNo"] = std::to_string(groups);
        p.keys["HeadManufacturer"] = "KM1024i";
        // The bit width combo box has no entry for 40, which the test of the unlisted width relies
        // on.
        p.keys["OutputBitWidth"] = "40";
        std::string order;
        // The colour runs fastest: with 4 colours, i = 5 gives "1,1". No separator precedes the
        // first pair, and with zero colours the body, and so the division, is never reached.
        for (int i = 0; i < colors * groups; ++i)
            order += (i ? "&" : "") + std::to_string(i % colors) + "," + std::to_string(i / colors);
        p.listKeys["HeadArrayOrder"] = order;
        return p;
    }
    // After Load the current printer is Alpha, from the system file. Beta sits in a file of its
    // own with twice the heads, so a switch shows in the head count as well as in the name.
    void WriteFolder() {
        WriteCfgFile("b.ini", {Make("Beta", 4, 2)});
        WriteSystemFile({Make("Alpha", 4, 1)});
        Load();
    }
    // Runs the SYSTEM sheet; `work` sees it open and ends it.
    int Run(const std::function<void(CSetupPropertySheet&)>& work, SystemSheetParts parts = {}) {
        // `work` can be captured by reference because the call below returns only after the sheet
        // has ended. The zero timer fires once the event loop runs, and with the sheet as its
        // context it is dropped if the sheet is destroyed first.
        parts.onOpen = [&work](CSetupPropertySheet& sheet) {
            QTimer::singleShot(0, &sheet, [&work, &sheet] {
                work(sheet);
                // A failed ASSERT returns from `work` with the sheet still open, and some tests
                // just look and never press a button. Without this the modal loop would not end
                // and Run would hang.
                if (sheet.isVisible())
                    sheet.EndDialog(-1);
            });
        };
        return RunSystemSheet(frame, nullptr, parts);
    }
    // The tests dereference the result at once, so the id and the widget type must both match the
    // control on the page.
    template <typename W> static W* Control(QWidget* page, int id) { return ui::FindControl<W>(page, id); }

    testsupport::FrameLinkRecorder frame;
};

TEST_F(SystemSheetTest, ThreePagesMadeLazilyWithTheirCaptions) {
    WriteFolder();
    Run([](CSetupPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "SYSTEM");
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.GetPage(0)->Caption(), "参数");
        EXPECT_EQ(sheet.GetPage(2)->Caption(), "高级设置");
        EXPECT_TRUE(sheet.GetPage(0)->Created());
        // Controls of a page exist only after it is created, so tests of the later pages activate
        // them first.
        EXPECT_FALSE(sheet.GetPage(1)->Created());
        EXPECT_EQ(sheet.Button(ui::IDOK)->text(), "确定");
        EXPECT_EQ(sheet.Button(ui::ID_APPLY_NOW)->text(), "应用");
    });
    // the motion page joins only when the setting asks for it
    GetPrintParam()->SystemSettings.IfShowMotinCtrl = 1;
    SystemSheetParts parts;
    // Just the page count is checked, so a second list page can serve as the motion page.
    parts.makeMotionPage = [](machine::FrameLink& f) { return new CSystemSettingList(f); };
    Run([](CSetupPropertySheet& sheet) { EXPECT_EQ(sheet.GetPageCount(), 4); }, parts);
}

TEST_F(SystemSheetTest, BasicPageLocksShowsThePrinterAndKeepsAnUnlistedBitWidth) {
    WriteFolder();
    Run([this](CSetupPropertySheet& sheet) {
        QWidget* page = sheet.GetPage(0);
        EXPECT_EQ(Control<QLabel>(page, CSystemSettingBasic::IDC_CURRENT_PRINTER)->text(), "Alpha");
        EXPECT_FALSE(Control<QLineEdit>(page, 1151)->isEnabled());
        EXPECT_FALSE(Control<QComboBox>(page, 848)->isEnabled());
        // The lock does not cover every field: 1169 can be edited without unlocking.
        EXPECT_TRUE(Control<QLineEdit>(page, 1169)->isEnabled());
        // No entry matches the stored 40, so nothing is selected. The stored width must survive OK
        // all the same, as checked after the run.
        EXPECT_EQ(Control<QComboBox>(page, 848)->currentIndex(), -1);
        Control<QPushButton>(page, CSystemSettingBasic::IDC_UNLOCK)->click();
        EXPECT_TRUE(Control<QLineEdit>(page, 1151)->isEnabled());
        EXPECT_TRUE(Control<QLineEdit>(page, 547)->isEnabled());
        // A good edit made next to the bad one below. GroupNo still reads 1 after the refused OK,
        // which shows that the checks come before anything is stored.
        Control<QLineEdit>(page, 1152)->setText("3");
        // a value the checks refuse keeps the sheet open on the page and changes nothing
        Control<QLineEdit>(page, 1151)->setText("four");
        {
            // The recorder lives just for this block, so it sees the one box of the refused OK,
            // which asks for an integer.
            testsupport::MessageBoxRecorder boxes;
            sheet.Button(ui::IDOK)->click();
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, "请输入一个整数。");
        }
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(GetPrintParam()->MachineSettings.HeadArrangement.GroupNo, 1);
        Control<QLineEdit>(page, 1151)->setText("4");
        // With 1151 valid again the same OK closes the sheet, and the "3" typed earlier is stored
        // as GroupNo.
        sheet.Button(ui::IDOK)->click();
        EXPECT_FALSE(sheet.isVisible());
    });
    EXPECT_EQ(GetPrintParam()->MachineSettings.HeadArrangement.GroupNo, 3);
    EXPECT_EQ(GetPrintParam()->MachineSettings.OutputBitWidth, 40);
}

TEST_F(SystemSheetTest, PrinterSwitchFromTheGridReloadsThePagesAndCancelRestoresBothKeys) {
    WriteFolder();
    int rebuilt = 0;
    SystemSheetParts parts;
    parts.rebuildCalibration = [&rebuilt] { ++rebuilt; };
    // Declared outside the run, so it counts the boxes of the switch and of the Cancel together.
    testsupport::MessageBoxRecorder boxes;
    const int result = Run(
        [this](CSetupPropertySheet& sheet) {
            auto* page = static_cast<CSystemSettingBasic*>(sheet.GetPage(0));
            ui::GridCtrl* grid = page->PrinterGrid();
            // A header row, then Alpha and Beta.
            ASSERT_EQ(grid->rowCount(), 3);
            // The 4 equals Beta's colour number, not its eight heads.
            EXPECT_EQ(grid->GetItemText(2, 5), "KM1024i x4");
            // a right click on a cell not selected does nothing
            page->OnGridRightClick(2, 1, [] { return true; });
            EXPECT_EQ(GetPrintParam()->SystemSettings.PrinterIni, "0");
            // Unlocked before the switch, since otherwise the check that a switch locks the page
            // again would pass without proving anything.
            Control<QPushButton>(page, CSystemSettingBasic::IDC_UNLOCK)->click();
            grid->SelectCell(2, 1);
            page->OnGridRightClick(2, 1, [] { return true; });
            EXPECT_EQ(GetPrintParam()->SystemSettings.PrinterIni, "b.ini");
            EXPECT_EQ(Control<QLabel>(page, CSystemSettingBasic::IDC_CURRENT_PRINTER)->text(), "Beta");
            EXPECT_FALSE(Control<QLineEdit>(page, 1151)->isEnabled()) << "a switch locks again";
            // The switch creates the pages that were not opened yet, while the first page stays
            // the active one.
            EXPECT_TRUE(sheet.GetPage(1)->Created());
            EXPECT_TRUE(sheet.GetPage(2)->Created());
            EXPECT_EQ(sheet.GetActiveIndex(), 0);
            auto* modes =
                ui::FindControl<ui::GridCtrl>(sheet.GetPage(2), CSystemSettingListPro::IDC_HEAD_TABLE);
            // One header column plus 4 colours times 2 groups.
            EXPECT_EQ(modes->columnCount(), 9) << "8 heads of Beta";
            sheet.Button(ui::IDCANCEL)->click();
        },
        parts);
    EXPECT_EQ(result, ui::IDCANCEL);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "更换机型后请重新打开软件！");
    // Once for the whole run, not a second time when Cancel goes back to Alpha.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(GetPrintParam()->SystemSettings.PrinterIni, "0");
    EXPECT_EQ(GetPrintParam()->SystemSettings.Printer, 0);
    EXPECT_EQ(CurrentPrinterName(*GetPrintParam()), "Alpha");
    // The restored key must be in the file too, or the next start would load Beta.
    EXPECT_NE(folder.Read("quillon.ini").find("PrinterIni=0"), std::string::npos);
}

TEST_F(SystemSheetTest, ListPageStoresItsEditableLinesOnOk) {
    WriteFolder();
    Run([this](CSetupPropertySheet& sheet) {
        // The page is created on activation, so its controls cannot be looked up before this.
        sheet.SetActivePage(1);
        QWidget* page = sheet.GetPage(1);
        EXPECT_FALSE(Control<QLineEdit>(page, 1078)->isEnabled());
        // Both separators split the line, giving 10, 20 and 30.
        Control<QLineEdit>(page, 1088)->setText("10,20&30");
        // Empty parts between separators are dropped, which leaves the single entry "4".
        Control<QLineEdit>(page, 1084)->setText("&&4&");
        sheet.Button(ui::IDOK)->click();
    });
    EXPECT_EQ(GetPrintParam()->PrintModeLists.StripWidthList, (IntList{10, 20, 30}));
    EXPECT_EQ(GetPrintParam()->PrintModeLists.PassList, (StringList{"4"}));
}

TEST_F(SystemSheetTest, ModePageAddsResolutionsInOrderAndApplyDropsUnstoredEdits) {
    WriteFolder();
    // Set before the sheet opens, so that the page's combo box is filled from it: index 0 is 540
    // and index 1 is 720.
    GetPrintParam()->PrintModeLists.HoriPrintResolutionList = {"540", "720"};
    Run([this](CSetupPropertySheet& sheet) {
        sheet.SetActivePage(2);
        auto* page = static_cast<CSystemSettingListPro*>(sheet.GetPage(2));
        auto* modes = ui::FindControl<ui::GridCtrl>(page, CSystemSettingListPro::IDC_MODE_GRID);
        ASSERT_EQ(modes->columnCount(), 3); // 720*600, 720*900
        page->OnAddResolution();            // 540 * 300
        ASSERT_EQ(modes->columnCount(), 4);
        // The new column goes in by order, before 720*600, and becomes the current one.
        EXPECT_EQ(modes->GetItemText(0, 1), "540*300");
        EXPECT_EQ(modes->currentColumn(), 1);
        EXPECT_TRUE(page->Modified());
        Control<QComboBox>(page, CSystemSettingListPro::IDC_HORI_RESOLUTION)->setCurrentIndex(1);
        Control<QComboBox>(page, CSystemSettingListPro::IDC_VER_RESOLUTION)->setCurrentIndex(1);
        page->OnAddResolution(); // 720*600 is there
        EXPECT_EQ(modes->columnCount(), 4);
        // A resolution already present is selected instead of added twice. 720*600 moved from
        // column 1 to 2 when 540*300 was put before it.
        EXPECT_EQ(modes->currentColumn(), 2);
        // This page's own button stores the grid. The sheet's Apply further down instead fills the
        // grid again from the stored lists.
        Control<QPushButton>(page, CSystemSettingListPro::IDC_APPLY)->click();
        EXPECT_EQ(GetPrintParam()->PrintModeLists.ResolutionList,
                  (StringList{"540*300", "720*600", "720*900"}));
        EXPECT_EQ(GetPrintParam()->PrintModeLists.PrintTypeParamList, (StringList{"1,0,0", "2,0,0"}));
        // an edit not applied with 840 is dropped by the sheet's Apply
        modes->SetItemText(1, 2, "edited");
        sheet.PressApply();
        EXPECT_EQ(modes->GetItemText(1, 2),
                  QString::fromStdString(GetPrintParam()->PrintModeLists.PrintTypeDisplayList[0]));
        sheet.Button(ui::IDOK)->click();
    });
}

TEST_F(SystemSheetTest, SetupSheetRemembersItsPageAndTakesTheStatisticsPage) {
    WriteFolder();
    // Out of range on purpose: the sheet has one page, so it opens on that page and `start` comes
    // back as 0.
    int start = 7;
    SetupSheetParts parts;
    parts.onOpen = [](CSetupPropertySheet& sheet) {
        // There is no fallback that ends the sheet here, so the callback uses EXPECT, which does
        // not return early, and always reaches the button.
        QTimer::singleShot(0, &sheet, [&sheet] {
            EXPECT_EQ(sheet.windowTitle(), "设置");
            EXPECT_EQ(sheet.GetPageCount(), 1);
            EXPECT_EQ(sheet.GetPage(0)->DialogId(), 278);
            sheet.Button(ui::IDOK)->click();
        });
    };
    EXPECT_EQ(RunSetupSheet(frame, nullptr, start, parts), ui::IDOK);
    EXPECT_EQ(start, 0);
    // Apply on the second page, then Cancel: the sheet opens there next time; a Cancel alone records
    // nothing
    parts.before = {[](machine::FrameLink& f) { return new CSettingsPage(f, 33); }};
    // The first pass opens on page 0, applies on page 1 and leaves `start` at 1. The second opens
    // on page 1, moves to page 0 and cancels without Apply, so `start` stays 1.
    for (const bool apply : {true, false}) {
        parts.onOpen = [apply](CSetupPropertySheet& sheet) {
            // `apply` is captured by value because the timer fires after the open hook has
            // returned.
            QTimer::singleShot(0, &sheet, [&sheet, apply] {
                EXPECT_EQ(sheet.GetActiveIndex(), apply ? 0 : 1);
                sheet.SetActivePage(apply ? 1 : 0);
                if (apply)
                    sheet.PressApply();
                sheet.Button(ui::IDCANCEL)->click();
            });
        };
        EXPECT_EQ(RunSetupSheet(frame, nullptr, start, parts), ui::IDCANCEL);
        EXPECT_EQ(start, 1);
    }
}

// A page the operator jogs over.
class JogPage : public CSettingsPage {
public:
    explicit JogPage(machine::FrameLink& frame) : CSettingsPage(frame, 33) {}
    // Both pointers are null until OnInitDialog has run. The widgets belong to the page as their
    // Qt parent.
    QLineEdit* edit = nullptr;
    ui::GridCtrl* grid = nullptr;

protected:
    bool OnInitDialog() override {
        edit = new QLineEdit(this);
        grid = new ui::GridCtrl(this);
        grid->SetShape(2, 2, 1, 1);
        // Called after both children exist, so that the edit and the grid are there when
        // forwarding is set up.
        ForwardKeysToFrame();
        return true;
    }
};

TEST_F(SystemSheetTest, JogKeysOfAPageGoToTheFrameButTheGridsKeepTheirArrows) {
    WriteFolder();
    CSetupPropertySheet sheet;
    auto* page = new JogPage(frame);
    sheet.AddPage(page);
    sheet.show();
    // sendEvent delivers synchronously and does not take the event over, so an event on the stack
    // is fine and the recorder can be read straight afterwards.
    auto key = [](QWidget* target, QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    page->edit->setFocus();
    key(page->edit, QEvent::KeyPress);
    key(page->edit, QEvent::KeyRelease);
    // 37 is the Windows virtual key code of the left arrow, so the frame gets that code and not
    // Qt's key value.
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{"KeyDown 37", "KeyUp 37"}));
    page->grid->setFocus();
    key(page->grid, QEvent::KeyPress);
    // Still the two calls from the edit: the grid used the arrow itself.
    EXPECT_EQ(frame.Calls().size(), 2u);
}

} // namespace
