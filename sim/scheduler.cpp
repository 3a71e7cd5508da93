/*
 * Runs timed tasks on one background thread, from a map ordered by due time and then by id.
 * Callers post, cancel and wait under the mutex of a shared state; the thread takes the front
 * entry, sleeps until it is due and runs it with the mutex released, so a task may itself post,
 * cancel or stop. A second map from id to due time lets a cancel find its entry.
 */
#include "sim/scheduler.h"

namespace sim {

Scheduler::Scheduler() : state_(std::make_shared<State>()), thread_([state = state_] { Run(state); }) {
    threadId_ = thread_.get_id();
}

Scheduler::~Scheduler() {
    Stop();
    if (thread_.joinable())
        thread_.detach(); // destroyed by one of its own tasks: the thread ends once that task returns
}

Scheduler::TaskId Scheduler::At(Clock::time_point when, Task task) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.stop)
        return 0;
    TaskId id = s.nextId++;
    s.tasks.emplace(Key{when, id}, std::move(task));
    s.due.emplace(id, when);
    s.wake.notify_one();
    return id;
}

Scheduler::TaskId Scheduler::After(std::chrono::milliseconds delay, Task task) {
    return At(Clock::now() + delay, std::move(task));
}

bool Scheduler::Cancel(TaskId id) {
    State& s = *state_;
    Task dropped; // destroyed outside the lock
    std::lock_guard lock(s.mutex);
    auto it = s.due.find(id);
    if (it == s.due.end())
        return false;
    auto node = s.tasks.extract(Key{it->second, id});
    dropped = std::move(node.mapped());
    s.due.erase(it);
    if (s.tasks.empty() && !s.running)
        s.idle.notify_all();
    return true;
}

bool Scheduler::WaitIdle(std::chrono::milliseconds timeout) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // A stopped scheduler counts as idle, even while its last task still runs.
    return s.idle.wait_for(lock, timeout, [&] { return s.stop || (s.tasks.empty() && !s.running); });
}

void Scheduler::Stop() {
    State& s = *state_;
    std::map<Key, Task> dropped;
    {
        std::lock_guard lock(s.mutex);
        s.stop = true;
        dropped.swap(s.tasks);
        s.due.clear();
        s.wake.notify_all();
        s.idle.notify_all();
    }
    // A task that stops its own scheduler must not join the thread it runs on.
    if (thread_.joinable() && !OnSchedulerThread())
        thread_.join();
}

void Scheduler::Run(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    // Every wake-up starts over from the front entry, which may have changed during the wait.
    while (!s.stop) {
        if (s.tasks.empty()) {
            s.wake.wait(lock);
            continue;
        }
        auto first = s.tasks.begin();
        if (first->first.first > Clock::now()) {
            s.wake.wait_until(lock, first->first.first);
            continue;
        }
        Task task = std::move(first->second);
        s.due.erase(first->first.second);
        s.tasks.erase(first);
        s.running = true;
        lock.unlock();
        task();
        // Destroys the captures while the mutex is free and `running` still set, so WaitIdle
        // covers their destructors too.
        task = nullptr;
        lock.lock();
        s.running = false;
        if (s.tasks.empty())
            s.idle.notify_all();
    }
}

} // namespace sim
