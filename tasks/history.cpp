/*
 * Records finished print jobs in two forms: one text line per job in a monthly file, and a binary
 * total of printed area per local day. WriteHistory uses one clock reading both to pick the
 * month's file and to stamp the line, then hands the text to AppendHistoryLine, which retries on
 * failure. UpdateOutputStatistics instead loads the whole day list, changes or adds one record and
 * rewrites the file. PrintedFraction feeds both the history line and the decision whether a run
 * counts as printed copies.
 */
#include "tasks/history.h"

#include "params/logwriter.h"
#include "platform/profile.h"
#include "platform/programfolder.h"
#include "platform/saturate.h"
#include "tasks/taskarchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace tasks {

namespace {

namespace fs = std::filesystem;

// With a pause before each try but the first, a failing append holds its caller for at least 4 x
// 200 = 800 ms.
constexpr int kAppendTries = 5;
constexpr auto kAppendRetryPause = std::chrono::milliseconds(200);

// A missing time becomes "00000000-1-1-1", which keeps the 14 characters of a normal stamp.
std::string Stamp(const std::optional<HistoryTime>& t) {
    HistoryTime v = t.value_or(HistoryTime{0, 0, 0, -1, -1, -1});
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", v.Year, v.Month, v.Day, v.Hour, v.Minute,
                  v.Second);
    return text;
}

std::string TwoDigits(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Writes what it can of `rest` and drops it from the view, so that a later try goes on where this one
// stopped and no part of the line is written twice.
bool WriteRest(int fd, std::string_view& rest) {
    while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        // An interrupted write has taken no bytes, so the same rest is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives the key by which records are grouped into days, in the machine's local time zone, or an
// empty text if the conversion fails.
std::string LocalDay(int64_t seconds) {
    auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// Stores the bit pattern, so the value comes back exactly; ReadOutputStatistics reverses it with
// the same copy.
void PutDouble(ArchiveWriter& archive, double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    archive.PutInt64(bits);
}

} // namespace

std::optional<HistoryTime> LocalHistoryTime(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::nullopt;
    return HistoryTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

HistoryJob HistoryJobOf(const TaskRecord& task, const StringList& toTalPassList,
                        std::optional<HistoryTime> startTime) {
    HistoryJob job;
    job.FilePath = task.FilePath;
    // An index outside the list leaves Passes at its default.
    if (task.TotalPassIndex >= 0 && static_cast<std::size_t>(task.TotalPassIndex) < toTalPassList.size())
        job.Passes = TextToInt(toTalPassList[task.TotalPassIndex]);
    job.DirectionIndex = task.DirectionIndex;
    job.XResolution = task.PrintXResolution;
    job.YResolution = task.PrintYResolution;
    job.StartTime = startTime;
    return job;
}

// A total of zero or less gives 0 instead of a division by zero. The result exceeds 1 when more
// passes were printed than planned.
double PrintedFraction(int32_t printedPasses, int32_t totalPasses) {
    if (totalPasses <= 0)
        return 0;
    return static_cast<double>(printedPasses) / totalPasses;
}

bool CountsCopies(const TaskRecord& task, int32_t printedPasses, int32_t totalPasses) {
    // The limit itself does not count: 9 of 10 passes is 90 and fails, 10 of 11 is about 90.9 and
    // passes.
    return !task.CutEnabled && PrintedFraction(printedPasses, totalPasses) * 100 > 90;
}

void CountPrintedCopies(TaskRecord& task) {
    // The sum is formed in 64 bits so that it cannot overflow before it is clamped to 32 bits.
    int64_t sum = static_cast<int64_t>(task.PrintedCount) +
                  static_cast<int64_t>(SaturatingProduct(task.HorizontalCopies, task.VerticalCopies));
    task.PrintedCount = platform::Saturate32(sum);
}

// Cuts at either kind of slash. Since '>' separates the fields and a line break ends the record,
// these characters become '_': "jobs/a>b.prn" gives "a_b.prn".
std::string HistoryName(std::string_view filePath) {
    auto cut = filePath.find_last_of("\\/");
    std::string name(cut == std::string_view::npos ? filePath : filePath.substr(cut + 1));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '>' || c == '\r' || c == '\n'; }, '_');
    return name;
}

std::string FormatHistoryLine(const HistoryJob& job, double area, int32_t printedPasses, int32_t totalPasses,
                              std::optional<HistoryTime> endTime) {
    double f = PrintedFraction(printedPasses, totalPasses);
    std::string line = Stamp(endTime);
    line += '>' + HistoryName(job.FilePath);
    line += '>' + TwoDigits(job.Passes);
    line += '>' + TwoDigits(job.DirectionIndex);
    line += '>' + FormatInt(job.XResolution) + 'X' + FormatInt(job.YResolution);
    line += '>' + FormatDouble(area * f, 2);
    // Only the percentage is capped: 11 of 10 passes gives 100 here, while the area field above is
    // multiplied by 1.1.
    line += '>' + FormatDouble(std::min(100.0, f * 100), 1);
    line += '>' + Stamp(job.StartTime);
    // the line's "\r\n" went through a text stream that turns "\n" into "\r\n"
    line += "\r\r\n";
    return line;
}

fs::path HistoryFolder() {
    return platform::ProgramFolder() / "History";
}

fs::path HistoryFilePath(int year, int month) {
    char name[48];
    // March 2024 gives "202403.dat".
    std::snprintf(name, sizeof name, "%04d%02d.dat", year, month);
    return HistoryFolder() / name;
}

bool AppendHistoryLine(const fs::path& file, std::string_view line) {
    // Kept outside the loop so that each try resumes after the bytes already written. An empty
    // line succeeds without opening the file.
    std::string_view rest = line;
    for (int attempt = 0; attempt < kAppendTries && !rest.empty(); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kAppendRetryPause);
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        // The result is not needed, because `rest` is empty exactly when everything was written.
        WriteRest(fd, rest);
        ::close(fd);
    }
    if (rest.empty())
        return true;
    // Cut before the line break to keep the log entry on one line; it holds the full record even
    // if part of it reached the file.
    std::string lost(line.substr(0, line.find_first_of("\r\n")));
    params::WriteLog(params::kCommandLog,
                     "History line not written to " + file.filename().string() + ": " + lost);
    return false;
}

bool WriteHistory(const HistoryJob& job, double area, int32_t printedPasses, int32_t totalPasses,
                  std::chrono::system_clock::time_point now) {
    std::error_code ec;
    // An error here is not reported directly; without the folder the open in AppendHistoryLine
    // fails and the lost line is logged.
    fs::create_directories(HistoryFolder(), ec);
    auto local = LocalHistoryTime(now);
    HistoryTime named = local.value_or(HistoryTime{});
    return AppendHistoryLine(HistoryFilePath(named.Year, named.Month),
                             FormatHistoryLine(job, area, printedPasses, totalPasses, local));
}

fs::path OutputStatisticsFile() {
    return platform::ProgramFolder() / "output.dat";
}

std::string WriteOutputStatistics(const std::vector<OutputDayRecord>& days) {
    ArchiveWriter archive;
    archive.PutInt32(static_cast<int32_t>(days.size()));
    for (const auto& day : days) {
        archive.PutTime(day.Time);
        PutDouble(archive, day.Area);
    }
    return archive.Bytes();
}

// On failure `days` is left empty, never partly filled.
bool ReadOutputStatistics(std::string_view bytes, std::vector<OutputDayRecord>& days) {
    days.clear();
    constexpr std::size_t kShortestRecord = 4 + 8; // a 32-bit time and the area
    ArchiveReader archive(bytes);
    int32_t count = 0;
    // Checks the count against the bytes left before reading records: 24 bytes hold at most 24 /
    // 12 = 2, so a count of 3 is refused at once.
    if (!archive.GetInt32(count) || count < 0 ||
        static_cast<std::size_t>(count) > archive.Remaining() / kShortestRecord)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        OutputDayRecord day;
        int64_t bits = 0;
        if (!archive.GetTime(day.Time) || !archive.GetInt64(bits)) {
            days.clear();
            return false;
        }
        std::memcpy(&day.Area, &bits, sizeof bits);
        days.push_back(day);
    }
    return true;
}

bool UpdateOutputStatistics(double area, std::chrono::system_clock::time_point now) {
    auto file = OutputStatisticsFile();
    std::vector<OutputDayRecord> days;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::string bytes;
        // An unreadable file ends the update here, before the rewrite below could replace its
        // contents.
        if (!ReadWholeFile(file, bytes) || !ReadOutputStatistics(bytes, days)) {
            params::WriteLog(params::kCommandLog, "output.dat is damaged; it was left as it is");
            return false;
        }
    }
    int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::string today = LocalDay(seconds);
    // New days are appended, so searching from the back meets the latest one first.
    auto same =
        std::find_if(days.rbegin(), days.rend(), [&](const auto& d) { return LocalDay(d.Time) == today; });
    if (same != days.rend())
        same->Area += area;
    else
        days.push_back({seconds, area});
    return platform::profile::WriteFileAtomically(file, WriteOutputStatistics(days));
}

} // namespace tasks
