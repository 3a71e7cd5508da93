/*
 * Keeps a window's threads in a list, stops and joins them, and carries message boxes and text to
 * the user-interface thread. Start pairs each thread with a shared `done` flag; Running counts the
 * flags not yet set, Join waits for that count to reach zero, and JoinEnded takes finished threads
 * off the list. mutex_ guards the list and is not held while waiting or joining.
 */
#include "ui/workers.h"

#include "platform/slicedwait.h"
#include "ui/messagebox.h"
#include "ui/wait.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <iterator>

namespace ui {

namespace {

bool OnGuiThread() {
    auto* app = QCoreApplication::instance();
    // Without an application object every thread counts as the user-interface thread, so
    // MessageBoxOnGui then shows its box directly instead of queuing it.
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

WindowWorkers::WindowWorkers(std::function<void()> requestStop) : requestStop_(std::move(requestStop)) {}

WindowWorkers::~WindowWorkers() {
    if (StopAndJoin())
        return;
    // Destroying a std::thread that is still joinable terminates the process, so the remaining
    // ones are detached before the list is cleared.
    std::lock_guard lock(mutex_);
    for (auto& w : workers_)
        w.thread.detach(); // `done` is shared with the thread, which outlives this list safely
    workers_.clear();
}

void WindowWorkers::Start(std::function<void()> work) {
    JoinEnded();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        // Set last, so a set flag means that `work` has returned and a join has little left to
        // wait for.
        done->store(true);
    });
    std::lock_guard lock(mutex_);
    workers_.push_back({std::move(thread), done});
}

int WindowWorkers::Running() const {
    std::lock_guard lock(mutex_);
    int running = 0;
    for (const auto& w : workers_)
        running += w.done->load() ? 0 : 1;
    return running;
}

bool WindowWorkers::StopAndJoin(std::chrono::milliseconds limit) {
    if (requestStop_)
        requestStop_();
    return Join(limit);
}

bool WindowWorkers::Join(std::chrono::milliseconds limit) {
    const bool gui = OnGuiThread();
    const auto slice = [this, gui](int ms) {
        // Events must run here: a worker blocked on a question in MessageBoxOnGui needs this
        // thread to show it, and otherwise both would wait for each other until the limit.
        if (gui)
            return WaitPumpingUntil([this] { return Running() == 0; }, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return Running() == 0;
    };
    if (Running() > 0)
        platform::WaitSliced(slice, {.limit = limit, .slice = std::chrono::milliseconds(gui ? 100 : 1)});
    JoinEnded();
    const int stuck = Running();
    if (stuck == 0)
        return true;
    qWarning("WindowWorkers: %d worker(s) did not stop within %lld ms", stuck,
             static_cast<long long>(limit.count()));
    return false;
}

void WindowWorkers::JoinEnded() {
    std::vector<Worker> ended;
    {
        std::lock_guard lock(mutex_);
        // Running workers move to the front in their old order: A running, B ended, C running
        // becomes A, C, B, and B is cut off.
        auto it = std::stable_partition(workers_.begin(), workers_.end(),
                                        [](const Worker& w) { return !w.done->load(); });
        std::move(it, workers_.end(), std::back_inserter(ended));
        workers_.erase(it, workers_.end());
    }
    // Joined after the lock is released, so a thread's exit does not hold up Running.
    for (auto& w : ended)
        w.thread.join();
}

platform::MessageAnswer MessageBoxOnGui(QObject* context, std::string_view text, std::string_view caption,
                                        platform::MessageButtons buttons) {
    if (OnGuiThread())
        return MessageBox(text, caption, buttons);
    // The views may refer to text that is gone when a queued box is shown, so it gets its own
    // copies.
    std::string t(text), c(caption);
    if (buttons == platform::MessageButtons::Ok) {
        PostToGui(context ? context : QCoreApplication::instance(), [t, c] { MessageBox(t, c); });
        return platform::MessageAnswer::Ok;
    }
    platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
    // Capturing locals by reference works because this call returns only after the box has been
    // answered. On the user-interface thread it would deadlock, which the early return above
    // prevents.
    QMetaObject::invokeMethod(
        context ? context : QCoreApplication::instance(), [&] { answer = MessageBox(t, c, buttons); },
        Qt::BlockingQueuedConnection);
    return answer;
}

LatestText::LatestText(QObject* context, std::function<void(const QString&)> show)
    : context_(context), state_(std::make_shared<State>()) {
    state_->show = std::move(show);
}

void LatestText::Set(std::string text) {
    std::lock_guard lock(state_->mutex);
    state_->latest = std::move(text);
    if (state_->queued)
        return;
    state_->queued = true;
    // The lambda holds the state itself, not `this`, so an update still queued can outlive the
    // LatestText. Setting A, B and C before it runs shows only C.
    PostToGui(context_, [state = state_] {
        QString shown;
        {
            std::lock_guard lock(state->mutex);
            shown = QString::fromStdString(state->latest);
            // Cleared under the same lock that reads the text, so a later Set queues a new update
            // and its text is not lost.
            state->queued = false;
        }
        // Called without the lock, so `show` may take its time or call Set itself.
        state->show(shown);
    });
}

} // namespace ui
