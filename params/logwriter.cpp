#include "params/logwriter.h"

#include "platform/programfolder.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace params {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Appends `text` to `file`, creating the test folder (but never the program folder above it).
void AppendLine(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directory(file.parent_path(), ec);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "a+"));
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f.get());
    std::fflush(f.get());
}

// The one thread that writes the log files: callers hand it their lines and go on, so no sender or
// monitor thread waits for the disk. Lines keep the order in which they were handed over; what is still
// queued at process end is written before the thread ends.
class LogWriterThread {
public:
    LogWriterThread() : thread_([this] { Run(); }) {}
    ~LogWriterThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        gone.store(true);
    }

    void Add(std::filesystem::path file, std::string line) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({std::move(file), std::move(line)});
            ++added_;
        }
        wake_.notify_all();
    }

    bool Flush(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = added_;
        return written_.wait_for(lock, limit, [&] { return done_ >= target; });
    }

    static inline std::atomic<bool> gone{false};

private:
    struct Line {
        std::filesystem::path file;
        std::string text;
    };

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and everything is written
            std::deque<Line> batch;
            batch.swap(queue_);
            lock.unlock();
            for (const auto& line : batch)
                AppendLine(line.file, line.text);
            lock.lock();
            done_ += batch.size();
            written_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<Line> queue_;
    std::uint64_t added_ = 0;
    std::uint64_t done_ = 0;
    bool stop_ = false;
    std::thread thread_; // last: starts once everything above exists
};

LogWriterThread& WriterThread() {
    static LogWriterThread writer;
    return writer;
}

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
    std::tm local = LocalTime(when);
    // the caller's name stays one file name inside the test folder
    std::filesystem::path file = platform::ProgramFolder() / "test" /
                                 platform::SafeFileName(Format("%Y_%m_%d_", local) + std::string(name));
    std::string line = BuildLine(local, text, stamped);
    if (LogWriterThread::gone.load()) { // a line from the very end of the process, after the writer
        static std::mutex lateLock;
        std::lock_guard lock(lateLock);
        AppendLine(file, line);
        return;
    }
    WriterThread().Add(std::move(file), std::move(line));
}

bool FlushLog(std::chrono::milliseconds limit) {
    return LogWriterThread::gone.load() || WriterThread().Flush(limit);
}

} // namespace params
