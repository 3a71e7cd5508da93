#include "sim/scheduler.h"

namespace sim {

Scheduler::Scheduler() : thread_([this] { Run(); }) {}

Scheduler::~Scheduler() {
    Stop();
}

Scheduler::TaskId Scheduler::At(Clock::time_point when, Task task) {
    std::lock_guard lock(mutex_);
    if (stop_)
        return 0;
    TaskId id = nextId_++;
    tasks_.emplace(Key{when, id}, std::move(task));
    due_.emplace(id, when);
    wake_.notify_one();
    return id;
}

Scheduler::TaskId Scheduler::After(std::chrono::milliseconds delay, Task task) {
    return At(Clock::now() + delay, std::move(task));
}

bool Scheduler::Cancel(TaskId id) {
    Task dropped; // destroyed outside the lock
    std::lock_guard lock(mutex_);
    auto it = due_.find(id);
    if (it == due_.end())
        return false;
    auto node = tasks_.extract(Key{it->second, id});
    dropped = std::move(node.mapped());
    due_.erase(it);
    if (tasks_.empty() && !running_)
        idle_.notify_all();
    return true;
}

bool Scheduler::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return stop_ || (tasks_.empty() && !running_); });
}

void Scheduler::Stop() {
    std::map<Key, Task> dropped;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        dropped.swap(tasks_);
        due_.clear();
        wake_.notify_all();
        idle_.notify_all();
    }
    if (thread_.joinable() && !OnSchedulerThread())
        thread_.join();
}

void Scheduler::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        if (first->first.first > Clock::now()) {
            wake_.wait_until(lock, first->first.first);
            continue;
        }
        Task task = std::move(first->second);
        due_.erase(first->first.second);
        tasks_.erase(first);
        running_ = true;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        running_ = false;
        if (tasks_.empty())
            idle_.notify_all();
    }
}

} // namespace sim
