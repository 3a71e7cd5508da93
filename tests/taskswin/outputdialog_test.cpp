// The statistics page over fixture history files: its controls by identifier, the totals of each
// display mode, the drill-down list and the files it could not read.

#include "params/printparam.h"
#include "taskswin/outputdialog.h"
#include "tests/support/installed_language.h"
#include "tests/support/localmoment.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "ui/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace taskswin;

namespace {

std::string Line(const std::string& end, const std::string& area, const std::string& direction = "00") {
    return end + ">a.prn>04>" + direction + ">720X600>" + area + ">100.0>20240105090000\r\n";
}

class OutputDialogTest : public testsupport::ProgramFolderTest {
protected:
    OutputDialogTest() {
        folder.Write("History/202401.dat", Line("20240105100000", "1.50") +
                                               Line("20240105110000", "2.25", "01") +
                                               Line("20240107100000", "0.000001"));
        folder.Write("History/202402.dat", Line("20240201080000", "3.00"));
        folder.Write("History/202312.dat", Line("20231231235959", "4.00"));
        std::filesystem::create_directories(folder / "History/202300.dat"); // cannot be read as a file
        settings.LanguageList = {"CHS", "ENG"};
    }
    std::vector<std::string> Column(QTableWidget* grid, int column) {
        std::vector<std::string> texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts.push_back(grid->item(r, column) ? grid->item(r, column)->text().toStdString() : "");
        return texts;
    }
    PrintParam settings;
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(OutputDialogTest, TotalsDrillDownAndUnreadableFiles) {
    COutputDialog page(settings, folder.Path(), testsupport::LocalMoment(2024, 1, 5));
    auto* totals = ui::FindControl<QTableWidget>(&page, COutputDialog::IDC_TOTALS);
    auto* jobs = ui::FindControl<QTableWidget>(&page, COutputDialog::IDC_JOBS);
    auto* mode = ui::FindControl<QComboBox>(&page, COutputDialog::IDC_DISPLAY_MODE);
    auto* year = ui::FindControl<QComboBox>(&page, COutputDialog::IDC_YEAR);
    ASSERT_TRUE(totals && jobs && mode && year);
    EXPECT_EQ(ui::FindControl<QLabel>(&page, COutputDialog::IDC_TODAY)->text(), "3.75");
    EXPECT_EQ(mode->itemText(0), "按日");
    EXPECT_EQ(year->itemText(24), "2024");
    EXPECT_FALSE(jobs->isVisibleTo(&page));
    auto* back = ui::FindControl<QAbstractButton>(&page, COutputDialog::IDC_BACK);
    EXPECT_FALSE(back->isEnabled()) << "Back leads only from the job list";

    ui::FindControl<QAbstractButton>(&page, COutputDialog::IDC_QUERY)->click();
    // Days in list order of the files; the day of 0.000001 m2 makes no row.
    std::vector<std::string> dates = Column(totals, 2);
    std::sort(dates.begin(), dates.end() - 1);
    EXPECT_EQ(dates, (std::vector<std::string>{"2023 12 31", "2024 01 05", "2024 02 01", "3"}));
    EXPECT_EQ(Column(totals, 1), (std::vector<std::string>{"1", "2", "3", ""}));
    EXPECT_EQ(Column(totals, 0).back(), "合计");
    EXPECT_EQ(Column(totals, 3).back(), "10.75");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("202300.dat"), std::string::npos);

    mode->setCurrentIndex(2);
    year->setCurrentIndex(24);
    page.OnQuery();
    EXPECT_EQ(Column(totals, 2), (std::vector<std::string>{"2024", "1"}));
    EXPECT_EQ(Column(totals, 3), (std::vector<std::string>{"6.75", "6.75"}));
    // the yearly totals read every file, so the unreadable one is named again
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, shown[0].text);

    page.OnTotalsDblClk(2); // the total row: nothing
    EXPECT_FALSE(jobs->isVisibleTo(&page));
    page.OnTotalsDblClk(1);
    EXPECT_TRUE(jobs->isVisibleTo(&page));
    EXPECT_FALSE(totals->isVisibleTo(&page));
    EXPECT_EQ(Column(jobs, 0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(jobs, 6), (std::vector<std::string>{"Bidi", "Unbidi", "Bidi", "Bidi"}));
    EXPECT_EQ(Column(jobs, 9)[0], "10:00:00");
    EXPECT_TRUE(back->isEnabled());

    back->click();
    EXPECT_EQ(jobs->rowCount(), 0);
    EXPECT_TRUE(totals->isVisibleTo(&page));
    EXPECT_FALSE(back->isEnabled());
}

// On its own the page closes with its Close button and is wide enough for the whole job list, whose name
// column takes the longest name and no column is narrower than its title (in English here); inside the
// Setup sheet the sheet's buttons close it.
TEST_F(OutputDialogTest, OnItsOwnItClosesAndShowsTheWholeJobList) {
    testsupport::InstalledLanguage english(testsupport::kEnglishLibraryPath);
    const std::string name = "a-very-long-job-name-from-the-raster-image-processor.prn";
    std::filesystem::remove_all(folder / "History"); // one day's job only
    folder.Write("History/202401.dat",
                 "20240105100000>" + name + ">04>00>720X600>1.50>100.0>20240105090000\r\n");
    COutputDialog page(settings, folder.Path(), testsupport::LocalMoment(2024, 1, 5));
    page.show();
    EXPECT_GE(page.width(), 692) << "room for the ten columns of the job list from the start";
    auto* close = ui::FindControl<QAbstractButton>(&page, COutputDialog::IDCANCEL);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    auto* jobs = ui::FindControl<QTableWidget>(&page, COutputDialog::IDC_JOBS);
    page.OnQuery();
    page.OnTotalsDblClk(1);
    ASSERT_EQ(jobs->rowCount(), 1);
    EXPECT_GE(jobs->columnWidth(2), jobs->fontMetrics().horizontalAdvance(QString::fromStdString(name)));
    EXPECT_GE(page.width(), jobs->minimumWidth());
    EXPECT_GE(jobs->minimumWidth(), 692) << "the ten columns of the job list";
    const QFontMetrics titles(jobs->horizontalHeader()->font());
    for (int c = 0; c < jobs->columnCount(); ++c)
        EXPECT_GE(jobs->columnWidth(c), titles.horizontalAdvance(jobs->horizontalHeaderItem(c)->text()))
            << jobs->horizontalHeaderItem(c)->text().toStdString();
    // the page grows to the whole list, as far as the screen allows
    QApplication::processEvents();
    const int screen = page.screen()->availableGeometry().width();
    EXPECT_LE(page.frameGeometry().width(), screen);
    EXPECT_GE(jobs->viewport()->width(), std::min(jobs->horizontalHeader()->length(), screen - 100));
    close->click();
    EXPECT_FALSE(page.isVisible());

    QWidget sheet;
    auto* inside = new COutputDialog(settings, folder.Path(), testsupport::LocalMoment(2024, 1, 5), &sheet);
    inside->setWindowFlags(Qt::Widget);
    sheet.show();
    EXPECT_FALSE(ui::FindControl<QAbstractButton>(inside, COutputDialog::IDCANCEL)->isVisible());
    boxes.Clear();
}

} // namespace
