#pragma once

// One thread that runs timed tasks: the simulated boards' sense of time. Tasks due at the same moment
// run in the order they were posted. Stopping (or destroying) drops what is still pending and joins.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace sim {

class Scheduler {
public:
    using Clock = std::chrono::steady_clock;
    using TaskId = std::uint64_t;
    using Task = std::function<void()>;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // 0 when the scheduler has stopped and the task was dropped.
    TaskId At(Clock::time_point when, Task task);
    TaskId After(std::chrono::milliseconds delay, Task task);
    // False when the task already ran or was never there.
    bool Cancel(TaskId id);

    // True when nothing is pending or running within `timeout`.
    bool WaitIdle(std::chrono::milliseconds timeout);
    void Stop();
    bool OnSchedulerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    using Key = std::pair<Clock::time_point, TaskId>;
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<Key, Task> tasks_;
    std::map<TaskId, Clock::time_point> due_;
    TaskId nextId_ = 1;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_; // last: starts once everything above exists
};

} // namespace sim
