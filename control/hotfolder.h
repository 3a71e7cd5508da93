#pragma once

// The hot folder: a worker that watches one folder for raster print files and, with automatic printing
// on, opens and prints them one at a time without the operator (or, in open-only mode, just adds each
// new file to the task list). It reaches the frame only through HotFolderFrame, whose sends run on the
// frame's thread and return when done.
//
// Anyone with access to the folder can drop files there, so a file becomes a task only when its header
// describes a print the file can hold, and only once its size has held still between two looks (a copy
// still in progress is left for a later cycle).

#include "platform/events.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct PrintParam;

namespace control {

// ".prt", ".prn", ".PRT" or ".PRN", compared exactly, from the last "." of the path on.
bool IsHotFolderFile(std::string_view path);

// Remembers each file's size and modification time from the last look: a file holds still when both are
// unchanged since then (the first look of a file never does).
class FileSettle {
public:
    bool HoldsStill(const std::filesystem::path& file);
    void Forget(const std::filesystem::path& file);

private:
    struct Seen {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
    };
    std::map<std::filesystem::path, Seen> seen_;
};

// True when the file can be opened for reading with nobody else holding it and its size holds still.
bool OpenExclusively(const std::filesystem::path& file, FileSettle& settle);

// The print files of the folder (no sub-folders) in the order the file system lists them, keeping only
// those OpenExclusively takes.
void ScanHotFolder(const std::string& folder, std::vector<std::string>& files, FileSettle& settle);
// The print files of the folder, oldest first by creation time (equal times keep the listing order);
// the open is not tested here.
void ScanHotFolderByTime(const std::string& folder, std::vector<std::string>& files);

// True when the file starts with a raster header whose fields the loaders can use and the file's length
// matches it.
bool HotFolderFileValid(const std::filesystem::path& file);

// Frame notifications the thread sends.
inline constexpr int kHotOpenTask = 1427;
inline constexpr int kHotNextPrint = 1428;
inline constexpr int kHotDeleteTaskAndFile = 1444;
inline constexpr int kHotDeleteTask = 1445;
inline constexpr int kHotOpenTaskToPrint = 1446;

inline constexpr const char* kHotFolderCaption = "Auto detect print";

// What the thread asks of the main frame. Every call runs on the frame's thread and returns when done.
struct HotFolderFrame {
    std::function<void(int code, const std::string& path)> sendFrameNotify{};
    std::function<bool(const std::string& path)> containsTaskFile{};
    // The task view's printing task becomes its current task.
    std::function<void()> takeCurrentAsPrintingTask{};
    std::function<void()> runReturn{};
    std::function<void()> runFlash{};
    // Automatic printing off ("AutoDetectFilePrintIfUse" 0), saved.
    std::function<void()> turnAutoPrintOff{};
    std::function<int()> machineState{};
    // True while the print job still runs: the state reads Ready a little before its thread ends, and
    // the job's task cannot be deleted until then. Unset: the state alone decides.
    std::function<bool()> printJobRunning{};
};

class HotFolderWorker {
public:
    // `sleep` waits the given milliseconds (tests shorten it); `settings` gives the current settings.
    HotFolderWorker(HotFolderFrame frame, std::function<std::shared_ptr<const PrintParam>()> settings,
                    std::function<void(int ms)> sleep);

    // The thread's whole run, until AutoDetectStopFlag; sets AutoDetectEndedEvent at the end.
    void AutoDetectPrintProc();
    // The start question: with automatic printing on and print files in the folder, asks whether to go
    // on; any answer but Yes turns automatic printing off.
    void AskAtStart(const PrintParam& param);
    // One cycle after the pause: scans and handles at most one print (all new files in open-only mode).
    // False when the stop flag ended it.
    bool RunCycle(const PrintParam& param);

private:
    enum class Outcome { NextFile, EndList, Stop };
    Outcome HandleFile(const std::string& file, const PrintParam& param);
    Outcome PrintFile(const std::string& file, const PrintParam& param);
    // Sleeps `ms` in slices of `sliceMs`: false as soon as the stop flag is seen.
    bool Wait(int ms, int sliceMs);
    // Waits in slices until `done`: false when the stop flag ended the wait.
    bool WaitUntil(const std::function<bool()>& done, int sliceMs);
    bool Refused(const std::string& file);

    HotFolderFrame frame_;
    std::function<std::shared_ptr<const PrintParam>()> settings_;
    std::function<void(int ms)> sleep_;
    FileSettle settle_;
    // Files whose header was refused, with the size they had then: logged once, tried again when changed.
    std::map<std::string, std::uintmax_t> refused_;
};

// The hot folder's thread: starts the worker, wakes its pauses at a stop and joins it. The frame owns one;
// it runs the worker's requests while it waits for the end.
class HotFolderThread {
public:
    HotFolderThread() = default;
    HotFolderThread(const HotFolderThread&) = delete;
    HotFolderThread& operator=(const HotFolderThread&) = delete;
    // Joins without running any request: the owner joins first when the worker may ask it something.
    ~HotFolderThread();

    // Starts the worker with a cleared stop flag; its pauses wait on this object's wake.
    void Start(HotFolderFrame frame, std::function<std::shared_ptr<const PrintParam>()> settings);
    // Raises the stop flag and ends the worker's pause at once.
    void RequestStop();
    // True once the thread has left (or never ran), or when its end event comes within `ms`.
    bool WaitEnded(int ms);
    // Stops the thread and waits for it, running `pump` between slices (the worker may be waiting for the
    // owner's thread to run one of its requests).
    void Join(const std::function<void()>& pump);

private:
    std::unique_ptr<HotFolderWorker> worker_;
    std::thread thread_;
    std::atomic<bool> done_{true};
    platform::ManualResetEvent wake_;
};

} // namespace control
