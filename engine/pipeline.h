#pragma once

// The pass pipeline of a job: the pass loop fills an output buffer, the pass sender writes it to the
// card and queues the pass's record, the pass monitor runs the boards' per-pass handshake from the
// queue. The events and the queue outlive jobs; every job starts them afresh.

#include "device/deviceinterface.h"
#include "platform/events.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

struct PrintParam;
struct TaskRecord;
namespace machine {
class FrameServices;
class TaskViewServices;
} // namespace machine

namespace engine {

// How long a job waits for the boards to answer a command, report a motion or take a pass's data before
// it is given up; a silent board ends the job well within half a minute.
inline constexpr std::chrono::milliseconds kBoardReplyLimit{20000};

inline platform::AutoResetEvent PassBufferFreeEvent;    // the pass loop may fill the next buffer
inline platform::AutoResetEvent PassDataReadyEvent;     // a buffer holds a pass for the sender
inline platform::AutoResetEvent PassMonitorDoneEvent;   // the pass monitor has ended
inline platform::AutoResetEvent PassSenderDoneEvent;    // the pass sender has ended
inline platform::AutoResetEvent BoardReadyForPassEvent; // the boards may take the next rear-side pass
inline platform::AutoResetEvent PreviewDoneEvent;       // the last preview worker of a pass snapshot ended
inline std::mutex PreviewCountMutex;                    // guards the count of finished preview workers

// One pass as the pass loop hands it over: its record, its head data (in the output buffer the pass
// loop filled, which stays untouched until the sender frees it) and the job's settings, taken from the
// task before the first pass. Never changed once handed: the sender and the monitor read only the item.
struct PassItem {
    device::PassCommandRecord record;
    std::span<const std::uint8_t> first;  // the first card's data
    std::span<const std::uint8_t> second; // the second card's of the same length, or empty
    std::int64_t words = 0;               // output words of the pass
    device::JobPrintSettings job;
};
using PassItemPtr = std::shared_ptr<const PassItem>;

class PackerProvider;

// The pass threads' fixed pauses and the monitor's look for the next pass sent. The machine's values
// are the defaults; tests on the simulated machine, whose boards answer at once, shorten them.
struct MonitorWaits {
    std::chrono::milliseconds nextPassPoll{100};
    // After the print start went out, before the first pass's line commands.
    std::chrono::milliseconds startPause{400};
    // Before and after the restart of a blank jump, then the looks for the machine printing again.
    std::chrono::milliseconds blankRestartPause{200};
    std::chrono::milliseconds blankRestartPoll{500};
    // After the pause at a blank run's start (offline also after the restart of a blank jump), and
    // once the boards reported that pause.
    std::chrono::milliseconds blankRunPause{1000};
    std::chrono::milliseconds blankRunSettle{2000};
    // Offline: after each pass's data, and at the end of the job.
    std::chrono::milliseconds offlinePassPause{500};
    std::chrono::milliseconds offlineEndPause{2000};
    // Between looks at the machine state while a paused job or the boards' maintenance inside a print
    // waits for printing again.
    std::chrono::milliseconds statePoll{100};
};

// What the pass sender and the monitors take of their job when they start: values the job fixed before
// it started them and does not change while they run. What varies by pass comes with the pass item.
struct PassThreadJob {
    machine::FrameServices* frame = nullptr;
    machine::TaskViewServices* taskView = nullptr; // none for a test print
    const TaskRecord* task = nullptr;              // the job's own copy
    const TaskRecord* listTask = nullptr;          // the view's record, naming the task to the view
    const PrintParam* param = nullptr;
    PackerProvider* packers = nullptr; // the feeds the monitor computes
    bool testPrint = false;
    bool rearSide = false;
    bool offline = false; // OfflineDebugMode not 0
    std::int32_t bitsPerPixel = 1;
    std::int64_t outputBytes = 0;
    std::int32_t plannedPasses = 0;
    std::chrono::milliseconds replyLimit = kBoardReplyLimit;
    MonitorWaits monitorWaits{};
    device::JobPrintSettings settings{}; // as taken before the first pass
};

// The passes on their way: the pass loop hands items to the sender, the sender queues the items it sent
// (in pass order) for the monitor, which reads them by position. Every operation takes the queue's lock.
class PassRecordQueueType {
public:
    // The pass loop's hand-over; PassDataReadyEvent tells the sender.
    void Hand(PassItem item);
    // The oldest item handed and not yet taken; none when none waits.
    PassItemPtr Take();
    // A pass sent (or a blank one passed on) for the monitor.
    void Append(PassItemPtr item);
    void Append(const device::PassCommandRecord& record);
    std::size_t Size();
    // Waits up to `limit` for more than `count` items sent, or for a Wake; true when there are more.
    bool WaitForMore(std::size_t count, std::chrono::milliseconds limit);
    // Ends the waits at once: the sender queues nothing more.
    void Wake();
    // Sent item `k`, or none when the queue holds no such item.
    PassItemPtr At(std::size_t k);
    // Forgets the items sent; ClearAll also the items handed and not taken.
    void Clear();
    void ClearAll();

private:
    std::mutex mutex_;
    std::condition_variable grown_; // an item sent, or a Wake
    std::uint64_t wakes_ = 0;
    std::deque<PassItemPtr> handed_;
    std::deque<PassItemPtr> sent_;
};

inline PassRecordQueueType PassRecordQueue;

// How long the boards may take over a cleaning, scraping, purging or moisturising inside a print.
inline constexpr std::chrono::milliseconds kMaintenanceLimit{300000};
// How long the end of a job waits for the pass sender and the monitor to finish their last passes.
inline constexpr std::chrono::milliseconds kJobEndLimit{300000};
// The system's message of a head purge that failed inside a print.
inline constexpr std::string_view kPurgeErrorText = "Purge error!  --- 0x6D";

} // namespace engine
