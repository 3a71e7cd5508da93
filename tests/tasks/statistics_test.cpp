// Production statistics from fixture history files: totals, filters, the threshold, the job list.

#include "params/printparam.h"
#include "tasks/statistics.h"
#include "tests/support/localmoment.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tasks;
namespace fs = std::filesystem;

namespace {

// Builds one history line: end stamp, file name, colours code, direction, size, area, percentage
// and start stamp, split by ">". The line ends in two carriage returns, and one of them stays on
// the last field when read, as the job list test expects.
std::string Line(const std::string& end, const std::string& area, const std::string& start = "20240105090000",
                 const std::string& direction = "00") {
    return end + ">a.prn>04>" + direction + ">720X600>" + area + ">100.0>" + start + "\r\r\n";
}

class StatisticsTest : public testsupport::ProgramFolderTest {
protected:
    // The areas are picked so that sums tell which lines were counted: 1.50 + 2.25 = 3.75 for 5
    // January, 6.75 with February, and 19.75 with 2023 and 1999. Several lines keep the default
    // start of 5 January but end on another day, so the totals show that the end stamp decides the
    // day.
    StatisticsTest() {
        folder.Write("History/199912.dat", Line("19991231000000", "9.00"));
        folder.Write("History/202312.dat", Line("20231231235959", "4.00"));
        folder.Write("History/202401.dat", Line("20240105100000", "1.50") +
                                               Line("20240105110000", "2.25", "202401050", "01") +
                                               Line("20240107100000", "0.000001") +
                                               Line("20240140100000", "5.00") + "20240109\r\r\n");
        folder.Write("History/202402.dat", Line("20240201080000", "3.00", "20240201070000", "02"));
        // The name sorts between 199912 and 202312, so the 2023 and 2024 sums also prove that
        // reading goes on after the failure.
        fs::create_directories(folder / "History/202300.dat"); // cannot be read as a file
        // The 7.00 here would show in the totals if the listing took names other than history
        // files.
        folder.Write("History/notes.txt", Line("20240201080000", "7.00"));
    }

    std::vector<fs::path> Files() const { return ListHistoryFiles(folder.Path()); }

    // Joins number, date and area of a row into one text, such as "3 2024 01 05 = 3.75", so one
    // comparison covers order, numbering and rounding.
    static std::vector<std::string> Dates(const TotalsTable& t) {
        std::vector<std::string> dates;
        for (const auto& row : t.Rows)
            dates.push_back(row.Number + " " + row.Date + " = " + row.Area);
        return dates;
    }
};

using Rows = std::vector<std::string>;

TEST_F(StatisticsTest, TotalsByDayMonthAndYear) {
    // numbered across the files; day 7's 0.000001 m2 and day 40 make no row
    const Rows kAllDays = {"1 1999 12 31 = 9.00", "2 2023 12 31 = 4.00", "3 2024 01 05 = 3.75",
                           "4 2024 02 01 = 3.00"};
    struct Case {
        const char* name;
        TotalsTable (*totals)(const std::vector<fs::path>&, const StatisticsFilter&);
        // Year, then month. The year counts from 2000, so {24, 1} is January 2024. Year 0 means no
        // filter and makes the month count for nothing; month 0 takes the whole year.
        StatisticsFilter filter;
        Rows rows;
        // For the years case this is 4.00 + 6.75 = 10.75: the 9.00 of 1999 is missing from the sum
        // as well as from the rows.
        const char* total;
    } cases[] = {
        {"days", DailyTotals, {}, kAllDays, "19.75"},
        {"days, all years whatever the month", DailyTotals, {0, 2}, kAllDays, "19.75"},
        {"days of January 2024", DailyTotals, {24, 1}, {"1 2024 01 05 = 3.75"}, "3.75"},
        {"days of 2024", DailyTotals, {24, 0}, {"1 2024 01 05 = 3.75", "2 2024 02 01 = 3.00"}, "6.75"},
        {"months",
         MonthlyTotals,
         {},
         {"1 1999 12 = 9.00", "2 2023 12 = 4.00", "3 2024 01 = 3.75", "4 2024 02 = 3.00"},
         "19.75"},
        {"months of 2023", MonthlyTotals, {23, 0}, {"1 2023 12 = 4.00"}, "4.00"},
        {"years from 2000 on", YearlyTotals, {}, {"1 2023 = 4.00", "2 2024 = 6.75"}, "10.75"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = c.totals(Files(), c.filter);
        EXPECT_EQ(Dates(table), c.rows);
        EXPECT_EQ(table.RowCount, std::to_string(c.rows.size()));
        EXPECT_EQ(table.Total, c.total);
        // the unreadable file is skipped and named, and the files after it still count
        ASSERT_EQ(table.UnreadableFiles.size(), 1u);
        EXPECT_EQ(table.UnreadableFiles[0].filename(), "202300.dat");
    }
}

// A zero day asks for the whole month and a zero month for the whole year.
TEST_F(StatisticsTest, JobListOfADayAMonthAndAYear) {
    auto day = LoadHistoryList(folder.Path(), 2024, 1, 5);
    ASSERT_EQ(day.Rows.size(), 2u);
    // The last two cells are cut from the stamps: start 20240105090000 gives 09:00:00 and end
    // 20240105100000 gives 10:00:00.
    EXPECT_EQ(day.Rows[0], (JobRow{"1", "20240105", "a.prn", "1.50", "100.0%", "04", "Bidi", "720X600",
                                   "09:00:00", "10:00:00"}));
    // a start time of ten characters or fewer (the carriage return of the line end included) stands as it is
    EXPECT_EQ(day.Rows[1], (JobRow{"2", "20240105", "a.prn", "2.25", "100.0%", "04", "Unbidi", "720X600",
                                   "202401050\r", "11:00:00"}));

    auto month = LoadHistoryList(folder.Path(), 2024, 1, 0);
    // All five lines of the file are listed, also the tiny area and day 40, which the totals drop.
    EXPECT_EQ(month.Rows.size(), 5u);
    EXPECT_EQ(month.Rows[4][2], ""); // a line without fields lists empty cells
    // Behind the eight date digits stands just the carriage return. It is taken as the hour, and
    // minutes and seconds stay empty.
    EXPECT_EQ(month.Rows[4][9], "\r::");

    auto year = LoadHistoryList(folder.Path(), 2024, 0, 0);
    ASSERT_EQ(year.Rows.size(), 6u); // January and February, numbered across both
    EXPECT_EQ(year.Rows[5][0], "6");
    EXPECT_EQ(year.Rows[5][6], "Unbidi");
    // The directory 202300.dat belongs to another year, so a list for 2024 does not report it.
    EXPECT_TRUE(year.UnreadableFiles.empty());

    EXPECT_TRUE(LoadHistoryList(folder.Path(), 2024, 6, 0).Rows.empty());
}

TEST_F(StatisticsTest, TodaysAreaAndTheDateOfATotalRow) {
    EXPECT_DOUBLE_EQ(TodayArea(folder.Path(), testsupport::LocalMoment(2024, 1, 5, 15)), 3.75);
    EXPECT_DOUBLE_EQ(TodayArea(folder.Path(), testsupport::LocalMoment(2024, 6, 5, 15)), 0);

    // Parts that the row's date lacks come back as 0, which is what LoadHistoryList takes for a
    // whole month or year.
    auto d = DateOfTotalRow("2024 01 05");
    EXPECT_EQ((std::array{d.Year, d.Month, d.Day}), (std::array{2024, 1, 5}));
    d = DateOfTotalRow("2024");
    EXPECT_EQ((std::array{d.Year, d.Month, d.Day}), (std::array{2024, 0, 0}));
}

TEST_F(StatisticsTest, OldGbkNamesAreReadAsText) {
    // The four bytes before ".prn" are two GBK characters and not valid UTF-8, so the expected
    // name appears only after conversion.
    folder.Write("History/202405.dat",
                 "20240501100000>\xc4\xe3\xba\xc3.prn>04>00>720X600>1.00>100.0>x\r\r\n");
    auto list = LoadHistoryList(folder.Path(), 2024, 5, 1);
    ASSERT_EQ(list.Rows.size(), 1u);
    EXPECT_EQ(list.Rows[0][2], "你好.prn");
}

TEST(StatisticsChoices, CoverTheYearsAndMonths) {
    // The label takes index 0, so an index is the year less 2000: entry 24 is 2024, matching the
    // year in StatisticsFilter.
    auto years = YearChoices("All");
    ASSERT_EQ(years.size(), 31u);
    EXPECT_EQ(years[1], "2001");
    EXPECT_EQ(years[30], "2030");
    auto months = MonthChoices("全部");
    ASSERT_EQ(months.size(), 13u);
    EXPECT_EQ(months[0], "全部");
    EXPECT_EQ(months[12], "12");
}

} // namespace
