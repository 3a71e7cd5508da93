#pragma once

// One thread that runs timed tasks: the simulated boards' sense of time. Tasks due at the same moment
// run in the order they were posted. Stopping (or destroying) drops what is still pending and joins;
// a task may destroy the scheduler that runs it: the thread then ends on its own after that task.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
    bool OnSchedulerThread() const { return std::this_thread::get_id() == threadId_; }

private:
    using Key = std::pair<Clock::time_point, TaskId>;
    // What the thread works on; it keeps its own share, so it can finish after the scheduler has gone.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::map<Key, Task> tasks;
        std::map<TaskId, Clock::time_point> due;
        TaskId nextId = 1;
        bool running = false;
        bool stop = false;
    };
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_; // starts once the state exists
    std::thread::id threadId_;
};

} // namespace sim
