#include "device/pcienotify.h"
#include "platform/slicedwait.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace device {

namespace {

using platform::NotifyAnswer;

// The requests of one thread. A request's own thread stands for the overlapped request: it blocks in the
// driver until the request completes, then queues its index; a request that fails never does.
class PendingRequests {
public:
    explicit PendingRequests(CPcieCard& card) : card_(card) {}
    ~PendingRequests() {
        for (auto& r : requests_)
            if (r.thread.joinable())
                r.thread.join();
    }

    void Issue(std::size_t i) {
        auto& r = requests_[i];
        if (r.thread.joinable())
            r.thread.join();
        {
            std::lock_guard lock(mutex_);
            ++pending_;
        }
        r.thread = std::thread([this, i] {
            std::uint32_t returned = 0;
            bool answered = card_.IoControl(platform::kIoctlNotify, {}, requests_[i].slot, returned, true);
            std::lock_guard lock(mutex_);
            --pending_;
            if (answered)
                completed_.push_back(i);
            cv_.notify_all();
        });
    }

    // The index of the request that completed first within `timeout`, or -1; the wait ends early when
    // `stop` is set.
    int WaitAny(std::chrono::milliseconds timeout, const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        WaitLocked(
            lock, timeout, [&] { return !completed_.empty(); }, [&] { return stop.load(); });
        if (completed_.empty())
            return -1;
        auto i = completed_.front();
        completed_.pop_front();
        return static_cast<int>(i);
    }

    // Cancels until no request is left in the driver. A request whose thread had not reached the driver
    // when a cancel went out is caught by the next one.
    void CancelAll() {
        auto cancel = NotifyAnswer{NotifyAnswer::kCancel}.Encode();
        std::unique_lock lock(mutex_);
        while (pending_ > 0) {
            lock.unlock();
            std::uint32_t returned = 0;
            card_.IoControl(platform::kIoctlNotify, {}, cancel, returned);
            lock.lock();
            WaitLocked(lock, std::chrono::milliseconds(100), [&] { return pending_ == 0; }, {});
        }
    }

    NotifyAnswer Answer(std::size_t i) const {
        return NotifyAnswer::Decode(std::span<const std::uint8_t, NotifyAnswer::kSize>(requests_[i].slot));
    }

private:
    struct Request {
        std::array<std::uint8_t, NotifyAnswer::kSize> slot{};
        std::thread thread;
    };

    // The sliced wait under `lock` (held by the caller), woken by cv_ as requests complete.
    template <typename Done>
    void WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Done done,
                    std::function<bool()> stop) {
        if (done() || (stop && stop()))
            return;
        platform::WaitSliced(
            [&](int ms) { return cv_.wait_for(lock, std::chrono::milliseconds(ms), done); },
            {.limit = timeout, .slice = std::chrono::milliseconds(50), .stop = std::move(stop)});
    }

    CPcieCard& card_;
    std::array<Request, kPendingRequests> requests_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::size_t> completed_;
    int pending_ = 0;
};

bool SleepUnlessStopped(std::chrono::milliseconds pause, const std::atomic<bool>& stop) {
    return platform::SleepUnless(static_cast<int>(pause.count()), 50, [&] { return stop.load(); });
}

} // namespace

int NotifyThreadProc(CPcieCard& card, NotifyTiming timing) {
    auto& n = card.Notification();
    {
        PendingRequests requests(card);
        for (std::size_t i = 0; i < kPendingRequests; ++i)
            requests.Issue(i);
        while (!n.stop) {
            int i = requests.WaitAny(timing.wait, n.stop);
            if (i < 0) {
                SleepUnlessStopped(timing.idle, n.stop);
                continue;
            }
            auto answer = requests.Answer(static_cast<std::size_t>(i));
            if (n.callback)
                n.callback(n.context, answer.enable, answer.pending, answer.depth);
            if (!n.stop)
                requests.Issue(static_cast<std::size_t>(i));
        }
        // no slot goes before its request has completed
        requests.CancelAll();
    }
    n.ended.Set();
    return 1;
}

bool StartNotifyThread(CPcieCard* card, NotifyCallback callback, void* context, NotifyTiming timing) {
    if (!card)
        return false;
    auto& n = card->Notification();
    std::lock_guard lock(n.mutex);
    if (n.callback)
        return n.callback == callback && n.context == context && n.thread.joinable();
    if (!card->IsOpened())
        return false;
    n.callback = callback;
    n.context = context;
    if (!n.thread.joinable()) {
        n.stop = false;
        n.ended.Reset();
        n.thread = std::thread([card, timing] { NotifyThreadProc(*card, timing); });
    }
    return true;
}

void StopNotifyThread(CPcieCard& card, std::chrono::milliseconds bound) {
    auto& n = card.Notification();
    std::lock_guard lock(n.mutex);
    if (n.thread.joinable()) {
        n.stop = true;
        if (!n.ended.Wait(static_cast<int>(bound.count())))
            card.CloseCard();
        n.thread.join();
    }
    n.callback = nullptr;
    n.context = nullptr;
}

} // namespace device
