/*
 * Keeps one print thread at a time. The flag done_ falls before a thread starts and rises when its
 * work returns, so an ended thread can still be joinable; the next Run, Join or the destructor
 * joins it.
 */
#include "control/printslot.h"

#include "params/logwriter.h"
#include "platform/threadpriority.h"

#include <system_error>

namespace control {

PrintSlot::~PrintSlot() {
    if (thread_.joinable())
        thread_.join();
}

bool PrintSlot::Run(std::function<void()> work) {
    if (!done_) {
        params::WriteLog("command.log", "print thread: refused, the last one has not ended");
        return false;
    }
    // Assigning a new thread over a joinable one would terminate the program.
    if (thread_.joinable())
        thread_.join();
    done_ = false;
    try {
        thread_ = std::thread([this, work = std::move(work)] {
            platform::LowerCurrentThreadPriority();
            work();
            done_ = true;
        });
    } catch (const std::system_error&) {
        // No thread exists to raise the flag, so without this each later Run would be refused.
        done_ = true;
        params::WriteLog("command.log", "print thread: could not be started");
        return false;
    }
    return true;
}

void PrintSlot::Join(const std::function<bool(int ms)>& waitEnded, int stopAfterMs,
                     const std::function<void()>& stopJob, const std::function<void()>& stillRunning) {
    if (!thread_.joinable())
        return;
    if (!waitEnded(stopAfterMs)) {
        if (stopJob)
            stopJob();
        while (!waitEnded(stopAfterMs))
            if (stillRunning)
                stillRunning();
    }
    thread_.join();
}

} // namespace control
