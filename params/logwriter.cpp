#include "params/logwriter.h"

#include "platform/programfolder.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace params {

namespace {

// One lock for every log file of the process; never held while taking another lock.
std::mutex logLock;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string Format(const char* format, const std::tm& local) {
    char buffer[64];
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// Cuts `text` to at most `room` bytes without splitting a UTF-8 character, so the file stays readable.
std::string_view CutText(std::string_view text, std::size_t room) {
    if (text.size() <= room)
        return text;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string BuildLine(const std::tm& local, std::string_view text, bool stamped) {
    std::string line = stamped ? Format("%Y/%m/%d %H:%M:%S ", local) : std::string();
    line += CutText(text, kLogLineMax - 1 - line.size());
    line += '\n';
    return line;
}

} // namespace

void WriteLog(std::string_view name, std::string_view text, bool stamped) {
    WriteLogAt(std::chrono::system_clock::now(), name, text, stamped);
}

void WriteLogAt(std::chrono::system_clock::time_point when, std::string_view name, std::string_view text,
                bool stamped) {
    std::lock_guard lock(logLock);
    std::tm local = LocalTime(when);
    std::string line = BuildLine(local, text, stamped);

    std::filesystem::path folder = platform::ProgramFolder() / "test";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // the caller's name stays one file name inside the test folder
    std::filesystem::path file =
        folder / platform::SafeFileName(Format("%Y_%m_%d_", local) + std::string(name));

    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "a+"));
    if (!f)
        return;
    std::fwrite(line.data(), 1, line.size(), f.get());
    std::fflush(f.get());
}

} // namespace params
