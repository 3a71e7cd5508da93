/*
 * Follows pages through the life of a ui::PropertySheet by having them write their steps into a
 * log that the tests compare. Pages are initialised when first shown, and Apply, OK and Cancel
 * reach just the pages made so far. Further tests cover adding and removing pages during DoModal,
 * and the sheet still being whole while its pages are destroyed. The last test covers cell flags,
 * ticks and column insertion in ui::GridCtrl.
 */
#include "ui/controls.h"
#include "ui/gridctrl.h"
#include "ui/propertysheet.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A page that records its steps into the test's log.
class LogPage : public ui::PropertyPage {
public:
    LogPage(int id, std::vector<std::string>& log) : ui::PropertyPage(id, QString::number(id)), log_(log) {}
    bool refuseApply = false;

protected:
    bool OnInitDialog() override { return Note("init"); }
    bool OnApply() override {
        Note("apply");
        return !refuseApply;
    }
    void OnCancel() override { Note("cancel"); }

private:
    // Returns true so that OnInitDialog can log and report success in one expression.
    bool Note(const char* step) {
        log_.push_back(std::to_string(DialogId()) + " " + step);
        return true;
    }
    std::vector<std::string>& log_;
};

class PropertySheetTest : public ::testing::Test {
protected:
    // Pages keep a reference to the log, so it is declared before the sheet and outlives it.
    std::vector<std::string> log;
    ui::PropertySheet sheet;
    LogPage* Add(int id) {
        auto* page = new LogPage(id, log);
        sheet.AddPage(page);
        return page;
    }
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndOnlyMadePagesApply) {
    Add(10);
    Add(11);
    Add(12);
    sheet.SetStartPage(1);
    sheet.show();
    EXPECT_EQ(log, (std::vector<std::string>{"11 init"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_FALSE(sheet.Button(ui::ID_APPLY_NOW)->isEnabled());
    sheet.GetPage(1)->SetModified();
    EXPECT_TRUE(sheet.Button(ui::ID_APPLY_NOW)->isEnabled());
    sheet.SetActivePage(2);
    // Drops the "12 init" that showing page 2 has just logged. Page 10 was never shown, so it is
    // missing from both apply lists below.
    log.clear();
    sheet.Button(ui::ID_APPLY_NOW)->click();
    EXPECT_EQ(log, (std::vector<std::string>{"11 apply", "12 apply"}));
    EXPECT_FALSE(sheet.Button(ui::ID_APPLY_NOW)->isEnabled());
    EXPECT_TRUE(sheet.isVisible());
    log.clear();
    // OK applies the made pages again although nothing has been modified since Apply.
    sheet.Button(ui::IDOK)->click();
    EXPECT_EQ(log, (std::vector<std::string>{"11 apply", "12 apply"}));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), ui::IDOK);
}

TEST_F(PropertySheetTest, APageThatRefusesKeepsTheSheetOpenOnIt) {
    Add(10);
    LogPage* refusing = Add(11);
    refusing->refuseApply = true;
    sheet.show();
    // Showing page 1 makes it, and going back to page 0 leaves the refusing page hidden, so the
    // sheet itself has to bring it to the front on OK.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    sheet.Button(ui::IDOK)->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    refusing->refuseApply = false;
    log.clear();
    sheet.Button(ui::IDCANCEL)->click();
    EXPECT_EQ(log, (std::vector<std::string>{"10 cancel", "11 cancel"}));
    EXPECT_EQ(sheet.result(), ui::IDCANCEL);
}

TEST_F(PropertySheetTest, PagesAddedAndRemovedWhileItRuns) {
    Add(10);
    int result = 0;
    // DoModal blocks, so the steps are queued beforehand and run inside its event loop. EndDialog
    // ends that loop, and its -2 becomes DoModal's result.
    QTimer::singleShot(0, [&] {
        Add(11);
        EXPECT_EQ(sheet.GetPageCount(), 2);
        EXPECT_FALSE(sheet.GetPage(1)->Created());
        sheet.SetActivePage(1);
        // The active page is removed here, so the sheet has to fall back to page 0.
        sheet.RemovePage(1);
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.GetPage(1), nullptr);
        sheet.EndDialog(-2);
    });
    result = sheet.DoModal();
    EXPECT_EQ(result, -2);
    EXPECT_EQ(log, (std::vector<std::string>{"10 init", "11 init"}));
    // a start page past the end starts on the first page
    ui::PropertySheet other;
    other.AddPage(new LogPage(20, log));
    other.SetStartPage(5);
    other.show();
    EXPECT_EQ(other.GetActiveIndex(), 0);
    EXPECT_FALSE(other.SetActivePage(3));
    // a removed page goes with its sheet at the latest, even when no event loop runs in between
    QPointer<QWidget> removed;
    {
        ui::PropertySheet third;
        removed = new LogPage(30, log);
        third.AddPage(static_cast<LogPage*>(removed.data()));
        third.show();
        third.RemovePage(0);
    }
    EXPECT_TRUE(removed.isNull());
}

// A page that, as one waiting for its worker does, lets the window's events run while it goes, and notes
// whether its sheet and tabs were still whole then.
class PumpingPage : public ui::PropertyPage {
public:
    PumpingPage(int id, std::vector<std::string>& log)
        : ui::PropertyPage(id, QString::number(id)), log_(log) {}
    // The log is written in the destructor, so it has to outlive the sheet and its pages.
    ~PumpingPage() override {
        QCoreApplication::processEvents();
        // Once a sheet's destruction has reached its base classes, this cast gives null. The
        // page's direct parent is the stack inside the QTabWidget, which is why the tabs are
        // looked for two levels up.
        const bool sheetWhole = qobject_cast<ui::PropertySheet*>(window()) != nullptr;
        const bool tabsWhole = parentWidget() && qobject_cast<QTabWidget*>(parentWidget()->parentWidget());
        log_.push_back(std::to_string(DialogId()) + (sheetWhole && tabsWhole ? " whole" : " torn"));
    }

private:
    std::vector<std::string>& log_;
};

TEST(PropertySheetClose, PagesGoWhileTheSheetAndItsTabsAreWhole) {
    std::vector<std::string> log;
    {
        // The three pages differ in state when the sheet goes: 40 was shown first, 41 is active,
        // and 42 was removed without ever being shown.
        ui::PropertySheet sheet;
        sheet.AddPage(new PumpingPage(40, log));
        sheet.AddPage(new PumpingPage(41, log));
        sheet.AddPage(new PumpingPage(42, log));
        sheet.show();
        sheet.SetActivePage(1);
        sheet.RemovePage(2); // waits for its deferred delete
    }
    // The order in which the pages go is not part of the check, so the log is sorted.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"40 whole", "41 whole", "42 whole"}));
}

TEST(GridCtrl, HeadersStayFixedAndCheckCellsKeepTheirTicks) {
    ui::GridCtrl grid;
    // Row 0 and column 0 are the fixed headers; they stay uneditable even though the grid is set
    // editable.
    grid.SetShape(1, 3, 1, 1);
    grid.SetEditable(true);
    const int row = grid.AppendRow("row");
    grid.SetCheckCell(row, 1, true);
    grid.SetCheckCell(row, 2);
    EXPECT_TRUE(grid.IsChecked(row, 1));
    EXPECT_FALSE(grid.IsChecked(row, 2));
    EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.item(row, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.item(row, 1)->flags() & Qt::ItemIsEditable);
    // The ticked column 1 moves to 2, which held an unticked cell before, so a tick found at 2
    // shows that the state travelled with its column.
    const int inserted = grid.InsertColumn("new", 1);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(grid.GetItemText(0, 1), "new");
    EXPECT_TRUE(grid.IsChecked(row, 2)) << "the old column moved right";
    grid.SelectCell(row, 1);
    EXPECT_EQ(grid.SelectedRows(), QList<int>{row});
}

} // namespace
