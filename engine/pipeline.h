#pragma once

// The pass pipeline of a job: the pass loop fills an output buffer, the pass sender writes it to the
// card and queues the pass's record, the pass monitor runs the boards' per-pass handshake from the
// queue. The events and the queue outlive jobs; every job starts them afresh.

#include "device/deviceinterface.h"
#include "platform/events.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>

namespace engine {

inline platform::AutoResetEvent PassBufferFreeEvent;    // the pass loop may fill the next buffer
inline platform::AutoResetEvent PassDataReadyEvent;     // a buffer holds a pass for the sender
inline platform::AutoResetEvent PassMonitorDoneEvent;   // the pass monitor has ended
inline platform::AutoResetEvent PassSenderDoneEvent;    // the pass sender has ended
inline platform::AutoResetEvent BoardReadyForPassEvent; // the boards may take the next rear-side pass
inline platform::AutoResetEvent PreviewDoneEvent;       // the last preview worker of a pass snapshot ended
inline std::mutex PreviewCountMutex;                    // guards the count of finished preview workers

// Copies of the pass records, in pass order: the sender appends, the monitor reads by position. Every
// operation takes the queue's lock.
class PassRecordQueueType {
public:
    void Append(const device::PassCommandRecord& record);
    std::size_t Size();
    // A copy of record `k`, or nothing when the queue holds no such record.
    std::optional<device::PassCommandRecord> At(std::size_t k);
    void Clear();

private:
    std::mutex mutex_;
    std::deque<device::PassCommandRecord> records_;
};

inline PassRecordQueueType PassRecordQueue;

// How long a job waits for the boards to answer a command, report a motion or take a pass's data before
// it is given up; a silent board ends the job well within half a minute.
inline constexpr std::chrono::milliseconds kBoardReplyLimit{20000};
// How long the boards may take over a cleaning, scraping, purging or moisturising inside a print.
inline constexpr std::chrono::milliseconds kMaintenanceLimit{300000};
// How long the end of a job waits for the pass sender and the monitor to finish their last passes.
inline constexpr std::chrono::milliseconds kJobEndLimit{300000};
// The system's message of a head purge that failed inside a print.
inline constexpr std::string_view kPurgeErrorText = "Purge error!  --- 0x6D";

} // namespace engine
