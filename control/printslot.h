#pragma once

// The print-thread slot: one print thread at a time, at the lowest priority. The frame owns it; the print
// command, the stream print and the test prints hand their work here.

#include <atomic>
#include <functional>
#include <thread>

namespace control {

class PrintSlot {
public:
    PrintSlot() = default;
    PrintSlot(const PrintSlot&) = delete;
    PrintSlot& operator=(const PrintSlot&) = delete;
    // Joins a thread that has ended; the owner stops and joins a running one first (Join).
    ~PrintSlot();

    // Runs `work` on a new print thread; false while the last one has not ended or when no thread could
    // be started.
    bool Run(std::function<void()> work);
    bool Running() const { return !done_; }
    // Waits for the thread through `waitEnded(ms)` (the owner's wait, which keeps its window alive); when
    // it has not ended within `stopAfterMs`, `stopJob` stops the job and the wait goes on until it ends.
    // `stillRunning` runs after each further `stopAfterMs` (the log tells).
    void Join(const std::function<bool(int ms)>& waitEnded, int stopAfterMs,
              const std::function<void()>& stopJob, const std::function<void()>& stillRunning);

private:
    std::thread thread_;
    std::atomic<bool> done_{true};
};

} // namespace control
