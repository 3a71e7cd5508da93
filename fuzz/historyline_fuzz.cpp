// History files as the statistics read them: lines, fields, dates, totals and the job list.

#include "tasks/statistics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One program folder for the whole run, holding the input as the month file January 2024.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("historyline-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path / "History");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& line : tasks::SplitHistoryText(bytes)) {
        auto fields = tasks::SplitHistoryLine(line);
        (void)tasks::DateOfHistoryLine(line);
        (void)tasks::DateOfTotalRow(fields[0]);
    }
    auto file = Folder() / "History" / "202401.dat";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::filesystem::path> files{file};
    for (int year : {0, 24})
        for (int month : {0, 1}) {
            tasks::StatisticsFilter filter{year, month};
            (void)tasks::DailyTotals(files, filter);
            (void)tasks::MonthlyTotals(files, filter);
            (void)tasks::YearlyTotals(files, filter);
        }
    (void)tasks::LoadHistoryList(Folder(), 2024, 1, 0);
    (void)tasks::LoadHistoryList(Folder(), 2024, 0, 0);
    return 0;
}
