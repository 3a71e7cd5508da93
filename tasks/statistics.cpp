/*
 * Sums and lists the jobs recorded in monthly history files, where each line holds fields divided
 * by '>' and begins with a date and time. The totals functions send their files through
 * ForEachReadableFile, which delivers lines; the dates decide which lines count, and AddRow and
 * Finish build the table. LoadHistoryList picks the lines of a given year, month or day instead,
 * and TodayArea adds up the current day. No state is kept between calls.
 */
#include "tasks/statistics.h"

#include "params/printparam.h"
#include "params/textutil.h"
#include "tasks/taskarchive.h"
#include "tasks/tasktext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tasks {

namespace {

namespace fs = std::filesystem;

constexpr double kShownAreaMin = 0.000001;
constexpr int kFirstYear = 2000, kYearCount = 50;

std::string Mid(std::string_view text, std::size_t start, std::size_t count) {
    if (start >= text.size())
        return {};
    return std::string(text.substr(start, count));
}

// Field 5 counts from zero. NaN or infinity in a single line would spoil the whole sum, so it
// counts as 0.
double AreaOf(const std::string& line) {
    double area = TextToDouble(SplitHistoryLine(line)[5]);
    return std::isfinite(area) ? area : 0;
}

// Accepts 31 whatever the month: the test guards the 31-element array of DailyTotals. The other
// totals apply it too, so a line with day 0 counts in none of them.
bool DayInMonth(const HistoryDate& date) {
    return date.Day >= 1 && date.Day <= 31;
}

std::string Printf(const char* format, int a, int b = 0, int c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Skips the eight digits of the date: "20240305142530" gives "14:25:30".
std::string ClockText(std::string_view digits) {
    return Mid(digits, 8, 2) + ":" + Mid(digits, 10, 2) + ":" + Mid(digits, 12, 2);
}

// grand takes the area itself, not its formatted text, so what formatting drops from single rows
// stays in the total.
void AddRow(TotalsTable& table, std::string date, double area, double& grand) {
    table.Rows.push_back(
        {FormatInt(static_cast<long long>(table.Rows.size()) + 1), std::move(date), FormatDouble(area, 2)});
    grand += area;
}

void Finish(TotalsTable& table, double grand) {
    table.RowCount = FormatInt(static_cast<long long>(table.Rows.size()));
    table.Total = FormatDouble(grand, 2);
}

// Reads each file in turn and hands its lines on; files that cannot be read are noted and skipped.
template <typename PerFile>
void ForEachReadableFile(const std::vector<fs::path>& files, std::vector<fs::path>& unreadable,
                         PerFile perFile) {
    for (const auto& file : files) {
        std::vector<std::string> lines;
        if (!ReadHistoryFile(file, lines)) {
            unreadable.push_back(file);
            continue;
        }
        perFile(lines);
    }
}

} // namespace

std::vector<std::string> YearChoices(std::string_view all) {
    // The position in the list is the filter value: item 0 stands for all years, and item 24 is
    // 2024, which StatisticsFilter::Counts works out as kFirstYear + 24.
    std::vector<std::string> items{std::string(all)};
    for (int year = 2001; year <= 2030; ++year)
        items.push_back(FormatInt(year));
    return items;
}

std::vector<std::string> MonthChoices(std::string_view all) {
    std::vector<std::string> items{std::string(all)};
    for (int month = 1; month <= 12; ++month)
        items.push_back(FormatInt(month));
    return items;
}

std::array<std::string, kHistoryFieldCount> SplitHistoryLine(std::string_view line) {
    std::array<std::string, kHistoryFieldCount> fields;
    // "a>b" fills two fields and leaves the others empty, so callers may index any field; text
    // after the last expected field is dropped.
    for (std::size_t i = 0; i < kHistoryFieldCount; ++i) {
        auto end = line.find('>');
        fields[i] = std::string(line.substr(0, end));
        if (end == std::string_view::npos)
            break;
        line.remove_prefix(end + 1);
    }
    return fields;
}

HistoryDate DateOfHistoryLine(std::string_view line) {
    return {TextToInt(Mid(line, 0, 4)), TextToInt(Mid(line, 4, 2)), TextToInt(Mid(line, 6, 2))};
}

std::vector<std::string> SplitHistoryText(std::string_view rest) {
    std::vector<std::string> lines;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1); // the text line end; a second carriage return stays in the last field
        lines.push_back(TextFromFile(line));
    }
    return lines;
}

bool ReadHistoryFile(const fs::path& file, std::vector<std::string>& lines) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        lines.clear();
        return false;
    }
    lines = SplitHistoryText(bytes);
    return true;
}

std::vector<fs::path> ListHistoryFiles(const fs::path& programFolder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a missing folder gives an empty list instead of an exception, and an
    // error midway keeps the files found so far.
    for (fs::directory_iterator it(programFolder / "History", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".dat")
            files.push_back(it->path());
    // Directory order is unspecified; names such as 202403.dat sort by date, which sets the order
    // of the daily and monthly rows.
    std::sort(files.begin(), files.end());
    return files;
}

bool StatisticsFilter::Counts(const HistoryDate& date) const {
    // Without a year the month is ignored. YearItem 24 with MonthItem 0 takes all of 2024.
    if (YearItem == 0)
        return true;
    return date.Year == kFirstYear + YearItem && (MonthItem == 0 || date.Month == MonthItem);
}

TotalsTable DailyTotals(const std::vector<fs::path>& files, const StatisticsFilter& filter) {
    TotalsTable table;
    double grand = 0;
    ForEachReadableFile(files, table.UnreadableFiles, [&](const std::vector<std::string>& lines) {
        std::array<double, 31> days{};
        // The rows take their year and month from the last line read, which relies on a file
        // holding one month only; the days array starts afresh for each file.
        HistoryDate last;
        for (const auto& line : lines) {
            last = DateOfHistoryLine(line);
            if (filter.Counts(last) && DayInMonth(last))
                days[last.Day - 1] += AreaOf(line);
        }
        for (int day = 1; day <= 31; ++day)
            if (days[day - 1] > kShownAreaMin)
                AddRow(table, Printf("%04d %02d %02d", last.Year, last.Month, day), days[day - 1], grand);
    });
    Finish(table, grand);
    return table;
}

TotalsTable MonthlyTotals(const std::vector<fs::path>& files, const StatisticsFilter& filter) {
    TotalsTable table;
    double grand = 0;
    ForEachReadableFile(files, table.UnreadableFiles, [&](const std::vector<std::string>& lines) {
        double sum = 0;
        HistoryDate last;
        for (const auto& line : lines) {
            last = DateOfHistoryLine(line);
            if (filter.Counts(last) && DayInMonth(last))
                sum += AreaOf(line);
        }
        if (sum > kShownAreaMin)
            AddRow(table, Printf("%04d %02d", last.Year, last.Month), sum, grand);
    });
    Finish(table, grand);
    return table;
}

TotalsTable YearlyTotals(const std::vector<fs::path>& files, const StatisticsFilter& filter) {
    TotalsTable table;
    // Lives outside the callback, so the monthly files of one year add up to one row. The index
    // test drops years outside 2000 to 2049 before the array is touched.
    std::array<double, kYearCount> years{};
    ForEachReadableFile(files, table.UnreadableFiles, [&](const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            auto date = DateOfHistoryLine(line);
            int index = date.Year - kFirstYear;
            if (index >= 0 && index < kYearCount && filter.Counts(date) && DayInMonth(date))
                years[index] += AreaOf(line);
        }
    });
    double grand = 0;
    for (int i = 0; i < kYearCount; ++i)
        if (years[i] > kShownAreaMin)
            AddRow(table, Printf("%04d", kFirstYear + i), years[i], grand);
    Finish(table, grand);
    return table;
}

double TodayArea(const fs::path& programFolder, std::chrono::system_clock::time_point now) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    HistoryDate today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    std::vector<std::string> lines;
    auto file = programFolder / "History" / Printf("%04d%02d.dat", today.Year, today.Month);
    if (!ReadHistoryFile(file, lines))
        return 0;
    double area = 0;
    for (const auto& line : lines) {
        auto date = DateOfHistoryLine(line);
        if (date.Year == today.Year && date.Month == today.Month && date.Day == today.Day)
            area += AreaOf(line);
    }
    return area;
}

// Reads back the date text of a totals row, "2024 03 05", hence the offsets 5 and 8; in the
// shorter monthly and yearly texts the absent parts are read from empty strings.
HistoryDate DateOfTotalRow(std::string_view text) {
    return {TextToInt(Mid(text, 0, 4)), TextToInt(Mid(text, 5, 2)), TextToInt(Mid(text, 8, 2))};
}

JobList LoadHistoryList(const fs::path& programFolder, int year, int month, int day) {
    JobList list;
    std::string key;
    std::vector<int> months;
    // Month 0 asks for the whole year, and the day is then ignored. The key is how the wanted
    // lines begin: 2024, 3, 5 gives "20240305", while 2024, 3, 0 gives "202403".
    if (month != 0) {
        key = day != 0 ? Printf("%04d%02d%02d", year, month, day) : Printf("%04d%02d", year, month);
        months = {month};
    } else {
        key = Printf("%04d", year);
        for (int m = 1; m <= 12; ++m)
            months.push_back(m);
    }
    std::vector<fs::path> files;
    for (int m : months) {
        auto file = programFolder / "History" / Printf("%04d%02d.dat", year, m);
        std::error_code ec;
        // Months without a file are left out here, or they would be listed as unreadable.
        if (fs::exists(file, ec))
            files.push_back(file);
    }
    ForEachReadableFile(files, list.UnreadableFiles, [&](const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            if (line.compare(0, key.size(), key) != 0)
                continue;
            auto f = SplitHistoryLine(line);
            // A value of more than 10 characters is taken as a full date and time and shown as a
            // clock; a shorter one is shown as it stands.
            std::string start = f[7].size() > 10 ? ClockText(f[7]) : f[7];
            list.Rows.push_back({FormatInt(static_cast<long long>(list.Rows.size()) + 1), Mid(line, 0, 8),
                                 f[1], f[5], f[6] + "%", f[2], f[3] == "00" ? "Bidi" : "Unbidi", f[4], start,
                                 ClockText(line)});
        }
    });
    return list;
}

} // namespace tasks
