/*
 * Repeats a cycle with a pause of about four seconds: scan the folder, pass over files that are
 * already tasks or were refused, then open or print what is left. Requests go out through the
 * frame's functions, while the outcome of a print comes back through the machine state and two
 * global flags that RunCycle presets and PrintFile reads. Wait and WaitUntil watch the stop flag,
 * and their false result travels up to AutoDetectPrintProc, which leaves its loop and sets the
 * ended event. HotFolderThread owns the worker and the event that its sleeps wait on, so it must
 * outlive the thread.
 */
#include "control/hotfolder.h"

#include "headdata/rasterfile.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/slicedwait.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "tasks/ripfileheader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace control {

namespace {

namespace st = machine::state;

constexpr int kStartQuestion = 4180;
constexpr int kDeleteQuestion = 4181;

bool Stopping() {
    return machine::AutoDetectStopFlag != 0;
}

// The file's birth time where the file system keeps one, else its last write; nanoseconds.
std::int64_t CreationTime(const std::filesystem::path& file) {
    struct statx sx {};
    // A file that cannot be queried gets time 0 and so sorts as the oldest.
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return 0;
    // The kernel sets the STATX_BTIME bit in the returned mask only when the file system supplied
    // a birth time, so the mask decides, not the request.
    const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The print files of the folder in listing order.
std::vector<std::filesystem::path> ListPrintFiles(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // The error code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the files found so far are returned.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind) || !it->is_regular_file(kind))
            continue;
        if (IsHotFolderFile(it->path().string()))
            files.push_back(it->path());
    }
    return files;
}

} // namespace

bool IsHotFolderFile(std::string_view path) {
    // The last dot of the whole path counts, so for "/jobs.old/file" the extension is ".old/file"
    // and nothing matches. Mixed case such as ".Prt" is not taken either.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = path.substr(dot);
    return extension == ".prt" || extension == ".prn" || extension == ".PRT" || extension == ".PRN";
}

bool FileSettle::HoldsStill(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        // Dropping the record makes a file that vanished or could not be read start over with a
        // first look.
        seen_.erase(file);
        return false;
    }
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        seen_.erase(file);
        return false;
    }
    auto it = seen_.find(file);
    const bool still = it != seen_.end() && it->second.size == size && it->second.written == written;
    // Recorded on every look, still or not, so each look compares with the one just before. Sizes
    // 10, 20, 20 give false, false, true if the write time also stays the same from the second
    // look on.
    seen_[file] = {size, written};
    return still;
}

void FileSettle::Forget(const std::filesystem::path& file) {
    seen_.erase(file);
}

bool OpenExclusively(const std::filesystem::path& file, FileSettle& settle) {
    headdata::RasterFile raster;
    // A failed open returns before the settle look, so the record from the last successful open
    // stays as it was.
    if (!raster.Open(file, headdata::RasterFile::Sharing::Exclusive))
        return false;
    return settle.HoldsStill(file);
}

void ScanHotFolder(const std::string& folder, std::vector<std::string>& files, FileSettle& settle) {
    files.clear();
    for (const auto& file : ListPrintFiles(folder)) {
        if (OpenExclusively(file, settle))
            files.push_back(file.string());
    }
}

void ScanHotFolderByTime(const std::string& folder, std::vector<std::string>& files) {
    files.clear();
    std::vector<std::int64_t> times;
    for (const auto& file : ListPrintFiles(folder)) {
        const std::int64_t created = CreationTime(file);
        // The two lists stay parallel: the index found in the times is used for the files. With
        // times 10, 20, 20 a new 10 goes to index 1, behind its equal.
        const auto later = std::upper_bound(times.begin(), times.end(), created);
        const auto at = later - times.begin();
        times.insert(later, created);
        files.insert(files.begin() + at, file.string());
    }
}

bool HotFolderFileValid(const std::filesystem::path& file) {
    headdata::RasterFile raster;
    if (!raster.Open(file, headdata::RasterFile::Sharing::Shared))
        return false;
    const int64_t length = raster.Length();
    std::array<uint8_t, kRipHeaderBytes> bytes{};
    // The length is tested first, so a file shorter than the header is refused without a read. A
    // short read is refused as well.
    if (length < kRipHeaderBytes || raster.ReadAt(0, bytes.data(), kRipHeaderBytes) != kRipHeaderBytes)
        return false;
    const RipFileHeader header = RipFileHeader::Parse(bytes);
    return CheckRipHeader(header, length - kRipHeaderBytes) == RipHeaderFault::None &&
           RipLengthWithinWindow(header, length);
}

HotFolderWorker::HotFolderWorker(HotFolderFrame frame,
                                 std::function<std::shared_ptr<const PrintParam>()> settings,
                                 std::function<void(int ms)> sleep)
    : frame_(std::move(frame)), settings_(std::move(settings)), sleep_(std::move(sleep)) {}

// The slice function always reports "not done", so this wait can end only by its time limit (true)
// or by the stop flag (false).
bool HotFolderWorker::Wait(int ms, int sliceMs) {
    const auto pause = [this](int slice) {
        if (!Stopping())
            sleep_(slice);
        return false;
    };
    return machine::WaitSliced(pause, {.limit = std::chrono::milliseconds(ms),
                                       .slice = std::chrono::milliseconds(sliceMs),
                                       .stop = Stopping,
                                       .countSlices = true}) == machine::WaitEnd::TimedOut;
}

// The condition is looked at before and after each sleep, so one that already holds costs no
// sleep. There is no time limit: if it never comes true, only the stop flag ends the wait.
bool HotFolderWorker::WaitUntil(const std::function<bool()>& done, int sliceMs) {
    const auto look = [this, &done](int slice) {
        if (done())
            return true;
        if (!Stopping())
            sleep_(slice);
        return done();
    };
    return machine::WaitSliced(look, {.limit = platform::kNoWaitLimit,
                                      .slice = std::chrono::milliseconds(sliceMs),
                                      .stop = Stopping,
                                      .countSlices = true}) == machine::WaitEnd::Done;
}

void HotFolderWorker::AutoDetectPrintProc() {
    if (frame_.takeCurrentAsPrintingTask)
        frame_.takeCurrentAsPrintingTask();
    // A stop during the first second skips the question; the loop below then does not start and
    // the ended event is still set.
    if (Wait(1000, 200))
        AskAtStart(*settings_());
    while (!Stopping()) {
        if (!Wait(4000, 200))
            break;
        // Settings are fetched anew for each cycle, so a change takes effect at the next one. The
        // temporary shared pointer lives until RunCycle returns, which keeps this snapshot valid
        // even if the settings are replaced during a print.
        if (!RunCycle(*settings_()))
            break;
    }
    machine::AutoDetectEndedEvent.Set();
}

void HotFolderWorker::AskAtStart(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    std::vector<std::string> files;
    ScanHotFolderByTime(m.AutoDetectFilePrintPath, files);
    if (m.AutoDetectFilePrintIfUse != 1 || files.empty())
        return;
    const auto answer = platform::ShowMessageBox(kHotFolderCaption, res::LoadString(kStartQuestion),
                                                 platform::MessageButtons::YesNo);
    if (answer != platform::MessageAnswer::Yes && frame_.turnAutoPrintOff)
        frame_.turnAutoPrintOff();
}

bool HotFolderWorker::RunCycle(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    const int state = frame_.machineState();
    // Returns true although nothing was done, because false would end the whole thread.
    if (m.AutoDetectFilePrintIfUse != 1 || (state != st::kReady && state != st::kIdleFlashing))
        return true;
    if (!Wait(200, 200))
        return false;
    // Preset before any print of this cycle. PrintFile reads both flags afterwards, so if nothing
    // changes them the print counts as accepted and not cancelled.
    machine::PrintAcceptedFlag = 1;
    machine::PrintCancelledFlag = 0;
    std::vector<std::string> files;
    // The scan by time does not test whether files can be opened; HandleFile does that later, file
    // by file.
    if (m.AutoDetectFileOrderByTime == 1)
        ScanHotFolderByTime(m.AutoDetectFilePrintPath, files);
    else
        ScanHotFolder(m.AutoDetectFilePrintPath, files, settle_);
    for (const std::string& file : files) {
        switch (HandleFile(file, param)) {
        case Outcome::NextFile:
            continue;
        case Outcome::EndList:
            // The rest of the list is dropped, and the next cycle scans the folder again.
            return true;
        case Outcome::Stop:
            return false;
        }
    }
    return true;
}

bool HotFolderWorker::Refused(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    auto it = refused_.find(file);
    // An unchanged size answers from memory, without opening the file or logging again. A failed
    // size query never matches, so the file is then checked anew.
    if (it != refused_.end() && !error && it->second == size)
        return true;
    if (HotFolderFileValid(file)) {
        refused_.erase(file);
        return false;
    }
    refused_[file] = error ? 0 : size;
    params::WriteLog("command.log", "hot folder: " + file + " is not a raster print file; left alone");
    return true;
}

HotFolderWorker::Outcome HotFolderWorker::HandleFile(const std::string& file, const PrintParam& param) {
    const auto& m = param.MachineSettings;
    if (frame_.containsTaskFile && frame_.containsTaskFile(file))
        return Outcome::NextFile;
    // In time order, a file that is not ready ends the list instead of being skipped, so a newer
    // file cannot overtake it. Since a first look never counts as still, a new file is handled in
    // the second cycle at the earliest.
    if (m.AutoDetectFileOrderByTime == 1 && !OpenExclusively(file, settle_))
        return Outcome::EndList;
    if (Refused(file))
        return Outcome::NextFile;
    if (m.AutoDetectFileJustOpen == 1) {
        frame_.sendFrameNotify(kHotOpenTask, file);
        return Wait(200, 200) ? Outcome::NextFile : Outcome::Stop;
    }
    return PrintFile(file, param);
}

HotFolderWorker::Outcome HotFolderWorker::PrintFile(const std::string& file, const PrintParam& param) {
    const auto& m = param.MachineSettings;
    frame_.sendFrameNotify(kHotOpenTaskToPrint, file);
    if (!Wait(200, 200))
        return Outcome::Stop;
    // From idle flashing the machine has to be brought back before the wait below, which accepts
    // only the ready state.
    if (frame_.machineState() == st::kIdleFlashing && frame_.runReturn)
        frame_.runReturn();
    if (!WaitUntil([this] { return frame_.machineState() == st::kReady; }, 200))
        return Outcome::Stop;
    frame_.sendFrameNotify(kHotNextPrint, file);
    // The settled test accepts the ready state, so without this pause it could pass before the
    // print has begun.
    if (!Wait(2000, 200))
        return Outcome::Stop;
    const auto settled = [this] {
        const int s = frame_.machineState();
        if (s != st::kReady && s != st::kDisconnected && s != st::kIdleFlashing)
            return false;
        return !frame_.printJobRunning || !frame_.printJobRunning();
    };
    if (!WaitUntil(settled, 1000))
        return Outcome::Stop;
    // If the file stays in the folder or the name is used again, it must hold still over two new
    // looks.
    settle_.Forget(file);
    if (machine::PrintAcceptedFlag == 1) {
        // Only a cancelled print with the keep setting at 1 spares the file: its task is removed
        // with 1445. Every other accepted print sends 1444, which deletes the file as well.
        const bool keep = machine::PrintCancelledFlag != 0 && m.AutoDetectKeepFileWhenCancel == 1;
        frame_.sendFrameNotify(keep ? kHotDeleteTask : kHotDeleteTaskAndFile, file);
    } else {
        if (m.AutoFlash == 1 && frame_.runFlash)
            frame_.runFlash();
        sleep_(200);
        const auto answer = platform::ShowMessageBox(kHotFolderCaption, res::LoadString(kDeleteQuestion),
                                                     platform::MessageButtons::YesNo);
        // Any other answer sends nothing, so task and file stay. While the frame still lists the
        // task, HandleFile passes over the file.
        if (answer == platform::MessageAnswer::Yes)
            frame_.sendFrameNotify(kHotDeleteTaskAndFile, file);
    }
    return Wait(2000, 100) ? Outcome::EndList : Outcome::Stop;
}

// Destroying a std::thread that is still joinable would terminate the program, so the end is
// waited for here.
HotFolderThread::~HotFolderThread() {
    Join({});
}

// Any earlier run must have been joined first: assigning to a joinable std::thread terminates the
// program, and replacing the worker would destroy one still in use. The flag and both events are
// cleared before the thread exists, so a stop left over from the last run cannot end the new one.
void HotFolderThread::Start(HotFolderFrame frame,
                            std::function<std::shared_ptr<const PrintParam>()> settings) {
    machine::AutoDetectStopFlag = 0;
    machine::AutoDetectEndedEvent.Reset();
    wake_.Reset();
    worker_ = std::make_unique<HotFolderWorker>(std::move(frame), std::move(settings),
                                                [this](int ms) { wake_.Wait(ms); });
    // Set before the thread is created; set afterwards, it could overwrite the true of a worker
    // that ended quickly.
    done_ = false;
    thread_ = std::thread([this, worker = worker_.get()] {
        worker->AutoDetectPrintProc();
        done_ = true;
    });
}

void HotFolderThread::RequestStop() {
    // The flag goes up before the wake, so a worker roused from its sleep already finds it set.
    // The event stays set until the next Start, which also cuts short later sleeps.
    machine::AutoDetectStopFlag = 1;
    wake_.Set();
}

bool HotFolderThread::WaitEnded(int ms) {
    return done_ || machine::AutoDetectEndedEvent.Wait(ms);
}

void HotFolderThread::Join(const std::function<void()>& pump) {
    if (!thread_.joinable())
        return;
    RequestStop();
    const auto slice = [this, &pump](int ms) {
        if (done_)
            return true;
        // Pumped on every slice, because a worker blocked in a request to this thread could
        // otherwise never reach its end.
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return done_.load();
    };
    machine::WaitSliced(slice, {.limit = platform::kNoWaitLimit, .slice = std::chrono::milliseconds(20)});
    // The worker is released only after the join, because the thread runs it through a raw
    // pointer.
    thread_.join();
    worker_.reset();
}

} // namespace control
