#pragma once

// Production statistics read from the month history files: today's area, totals per day, month or year,
// and the jobs behind one total. Files that cannot be read are skipped and named in the result.

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

namespace tasks {

// The texts of the statistics page in one of its two sets.
// The year choices: the first item, then "2001" to "2030" (item i is the year 2000 + i); the month
// choices: the first item, then "1" to "12".
std::vector<std::string> YearChoices(std::string_view all);
std::vector<std::string> MonthChoices(std::string_view all);

inline constexpr std::size_t kHistoryFieldCount = 8;

// A history line's eight fields; fields the line lacks are empty. A carriage return left at the line's
// end stays part of the last field.
std::array<std::string, kHistoryFieldCount> SplitHistoryLine(std::string_view line);

// The date at the start of a line: year = characters 0-3, month 4-5, day 6-7.
struct HistoryDate {
    int Year = 0, Month = 0, Day = 0;
};
HistoryDate DateOfHistoryLine(std::string_view line);

// The text lines of a history file's bytes, each without its line feed and the carriage return before it,
// in UTF-8.
std::vector<std::string> SplitHistoryText(std::string_view bytes);

// The text lines of a history file, each without its line feed and the carriage return before it, in
// UTF-8 (lines written on the old workstations are read as GBK). False when the file cannot be read.
bool ReadHistoryFile(const std::filesystem::path& file, std::vector<std::string>& lines);

// The "*.dat" files of the history folder below `programFolder`, by name.
std::vector<std::filesystem::path> ListHistoryFiles(const std::filesystem::path& programFolder);

// The year and month choices: item 0 takes everything; year item i is the year 2000 + i, month item m
// the month m. With the year on item 0 the month is not looked at.
struct StatisticsFilter {
    int YearItem = 0;
    int MonthItem = 0;
    bool Counts(const HistoryDate& date) const;
};

struct TotalRow {
    std::string Number; // running number from 1
    std::string Date;   // "YYYY MM DD", "YYYY MM" or "YYYY"
    std::string Area;   // "%.2f"
};

struct TotalsTable {
    std::vector<TotalRow> Rows;
    std::string RowCount; // of the total row
    std::string Total;    // "%.2f" of the rows' areas
    std::vector<std::filesystem::path> UnreadableFiles;
};

// One row per day with more than 0.000001 m² in each file, numbered across the files.
TotalsTable DailyTotals(const std::vector<std::filesystem::path>& files, const StatisticsFilter& filter);
// One row per file.
TotalsTable MonthlyTotals(const std::vector<std::filesystem::path>& files, const StatisticsFilter& filter);
// One row per year from 2000 to 2049.
TotalsTable YearlyTotals(const std::vector<std::filesystem::path>& files, const StatisticsFilter& filter);

// Square metres printed on the local day of `now`, from this month's file; 0 without one.
double TodayArea(const std::filesystem::path& programFolder,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The date of a total row's text: year = characters 0-3, month 5-6, day 8-9, a missing part 0.
HistoryDate DateOfTotalRow(std::string_view text);

// The job list's ten columns: number, date, name, area, percent, passes, direction, resolution, start
// time, end time.
using JobRow = std::array<std::string, 10>;
struct JobList {
    std::vector<JobRow> Rows;
    std::vector<std::filesystem::path> UnreadableFiles;
};

// The jobs of a day (day not 0), of a month (day 0) or of a year (month 0), numbered across the files.
// Month files that do not exist list nothing.
JobList LoadHistoryList(const std::filesystem::path& programFolder, int year, int month, int day);

} // namespace tasks
