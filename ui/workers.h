#pragma once

// Worker threads that belong to a window, and how they reach it: every message box and every change to
// a control runs on the user-interface thread, and the window stops and joins its workers before it goes,
// so no worker ever touches a freed window or the objects it lends them.

#include "platform/messagebox.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ui {

class WindowWorkers {
public:
    // How long a join waits for workers that do not end.
    static constexpr std::chrono::milliseconds kJoinLimit{10000};

    // `requestStop` raises the window's stop flags; StopAndJoin calls it.
    explicit WindowWorkers(std::function<void()> requestStop = {});
    // Stops and joins whatever still runs; a worker still running after kJoinLimit is logged and let go
    // (detached), since the only other ways out are hanging the window or ending the process.
    ~WindowWorkers();
    WindowWorkers(const WindowWorkers&) = delete;
    WindowWorkers& operator=(const WindowWorkers&) = delete;

    // Runs `work` on a thread of its own. Workers that have ended are joined first.
    void Start(std::function<void()> work);
    int Running() const;

    // Raises the stop flags and waits for every worker to end, at most `limit`. The window keeps
    // processing its events meanwhile, so a worker waiting for a message box or a queued update can get
    // to its end; each worker tests its flags between its own bounded steps, so the wait is as short as
    // the longest step. False (and a log line) when workers still run at the limit; they stay listed.
    bool StopAndJoin(std::chrono::milliseconds limit = kJoinLimit);
    // The same without raising the flags: waits for workers that end by themselves.
    bool Join(std::chrono::milliseconds limit = kJoinLimit);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void JoinEnded();

    std::function<void()> requestStop_;
    mutable std::mutex mutex_;
    std::vector<Worker> workers_;
};

// A message box asked for by any thread, shown on the user-interface thread; a worker waits for the
// answer of a question, not for a message (OK only), which it leaves shown and goes on. `context` is the
// window the worker belongs to; its owner must keep processing events while it joins the worker
// (WindowWorkers does).
platform::MessageAnswer MessageBoxOnGui(QObject* context, std::string_view text,
                                        std::string_view caption = {},
                                        platform::MessageButtons buttons = platform::MessageButtons::Ok);

// Text a worker produces faster than anyone can read, shown through `show` on the user-interface thread:
// the latest text wins and at most one update is queued at a time.
class LatestText {
public:
    LatestText(QObject* context, std::function<void(const QString&)> show);
    void Set(std::string text);

private:
    struct State {
        std::function<void(const QString&)> show;
        std::mutex mutex;
        std::string latest;
        bool queued = false;
    };
    QObject* context_;
    std::shared_ptr<State> state_;
};

} // namespace ui
