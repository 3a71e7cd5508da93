// History files as the statistics read them: lines, fields, dates, totals and the job list.

#include "tasks/statistics.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A program folder for one input, holding it as the month file January 2024; removed after the input.
class InputFolder {
public:
    // The process id in the name keeps fuzzers running side by side out of each other's folder.
    InputFolder()
        : path_(std::filesystem::temp_directory_path() / ("historyline-fuzz-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_ / "History");
    }
    ~InputFolder() {
        // The error code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

// The bytes are used twice: first split in memory into lines and fields, then written as a month
// file that the totals and the job list read back from disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& line : tasks::SplitHistoryText(bytes)) {
        // The first field is read below without a size check, so even an empty line has to split
        // into at least one field.
        auto fields = tasks::SplitHistoryLine(line);
        (void)tasks::DateOfHistoryLine(line);
        (void)tasks::DateOfTotalRow(fields[0]);
    }
    InputFolder folder;
    auto file = folder.Path() / "History" / "202401.dat";
    {
        // The inner scope closes the stream, so the bytes are in the file before the totals open
        // it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::filesystem::path> files{file};
    // Four filters, zero and non-zero in each combination; 24 with 1 matches the file's own month,
    // 202401.
    for (int year : {0, 24})
        for (int month : {0, 1}) {
            tasks::StatisticsFilter filter{year, month};
            (void)tasks::DailyTotals(files, filter);
            (void)tasks::MonthlyTotals(files, filter);
            (void)tasks::YearlyTotals(files, filter);
        }
    (void)tasks::LoadHistoryList(folder.Path(), 2024, 1, 0);
    (void)tasks::LoadHistoryList(folder.Path(), 2024, 0, 0);
    return 0;
}
