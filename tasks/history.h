#pragma once

// The job history: one line per ended job in the month's file "History/YYYYMM.dat" of the program
// folder, eight fields separated by ">", each line ending in the bytes 0D 0D 0A; and the daily output
// archive "output.dat".

#include "params/textutil.h"
#include "tasks/taskrecord.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tasks {

// A moment of local time as the history writes it.
struct HistoryTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The local time of `when`; empty when the local time is not available.
std::optional<HistoryTime> LocalHistoryTime(std::chrono::system_clock::time_point when);

// What a history line says of the job, taken from the engine's task.
struct HistoryJob {
    std::string FilePath;
    int32_t Passes = 0; // the ToTalPassList entry of the task's print mode
    int32_t DirectionIndex = 0;
    int32_t XResolution = 0;
    int32_t YResolution = 0;
    std::optional<HistoryTime> StartTime; // when the pass loop started
};

// The job of `task`; a print mode outside `toTalPassList` gives 0 passes.
HistoryJob HistoryJobOf(const TaskRecord& task, const StringList& toTalPassList,
                        std::optional<HistoryTime> startTime);

// printed / total; 0 for a job without passes.
double PrintedFraction(int32_t printedPasses, int32_t totalPasses);
// A task-list job counts its copies as printed when more than nine tenths of it were printed, unless it
// printed a cut region.
bool CountsCopies(const TaskRecord& task, int32_t printedPasses, int32_t totalPasses);
// Adds the task's horizontal x vertical copies to its printed count.
void CountPrintedCopies(TaskRecord& task);

// The name field: the file path after its last separator, with ">" and line breaks replaced by "_" so
// that the name stays one field of one line.
std::string HistoryName(std::string_view filePath);

// The whole line, its line end included.
std::string FormatHistoryLine(const HistoryJob& job, double area, int32_t printedPasses, int32_t totalPasses,
                              std::optional<HistoryTime> endTime);

std::filesystem::path HistoryFolder(); // program folder + "History"
// "YYYYMM.dat" in the history folder.
std::filesystem::path HistoryFilePath(int year, int month);

// Appends `line` to `file` as it is, leaving the file open to readers. A failed open or write is tried
// again a few times; when it still fails the line goes into the command log and the result is false.
bool AppendHistoryLine(const std::filesystem::path& file, std::string_view line);

// Writes the job's line in the month's file at `now`, creating the history folder when missing.
bool WriteHistory(const HistoryJob& job, double area, int32_t printedPasses, int32_t totalPasses,
                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// One day of "output.dat": the time the record was made (its local day is the record's day) and the
// square metres printed that day.
struct OutputDayRecord {
    int64_t Time = 0;
    double Area = 0;
};

std::filesystem::path OutputStatisticsFile(); // program folder + "output.dat"
std::string WriteOutputStatistics(const std::vector<OutputDayRecord>& days);
// False when the file is short or its count is negative or larger than its length can hold.
bool ReadOutputStatistics(std::string_view bytes, std::vector<OutputDayRecord>& days);
// Adds `area` to the record of the local day of `now`, or appends one. The file is replaced whole; a
// damaged file or a failed write leaves the old file and returns false.
bool UpdateOutputStatistics(double area,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace tasks
