/*
 * Implements the transaction lock of ReplyEvent and the table that turns a board reply code into
 * the events to set. A decoded code goes through SetReplyEvents, which asks ReplyEventsFor for its
 * entry and signals what it finds. The lock is separate from the signal: it decides which thread
 * may run a command on the event, while SetReplyEvents signals without taking it.
 */
#include "machine/events.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace machine {

// The flag held_ is the lock itself; mutex_ only guards it and owner_, and is not kept for the
// length of a transaction.
bool ReplyEvent::LockTransaction(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // Without this test a nested call would wait out its whole time-out for a lock that its own
    // thread cannot release meanwhile.
    if (held_ && owner_ == std::this_thread::get_id())
        return false;
    // A negative time-out counts as 0, which still takes a free lock but does not wait for a held
    // one.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return !held_; }))
        return false;
    held_ = true;
    owner_ = std::this_thread::get_id();
    return true;
}

// Frees the lock without checking the caller, so it belongs only after a LockTransaction that
// returned true.
void ReplyEvent::UnlockTransaction() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        owner_ = {};
    }
    // One waiter is enough, as just one can take the lock.
    cv_.notify_one();
}

namespace {

struct Binding {
    int code;
    std::array<ReplyEvent*, 2> events;
    // How many entries of events are in use; the rest are null and must stay out of the span given
    // to callers.
    std::size_t count;
};

// Sorted by reply code.
const std::array kBindings = {
    Binding{268, {&CommandReplyEvent}, 1},
    Binding{352, {&CommandReplyEvent}, 1},
    Binding{354, {&CommandReplyEvent}, 1},
    Binding{357, {&CommandReplyEvent}, 1},
    Binding{385, {&CommandReplyEvent}, 1},
    Binding{387, {&CommandReplyEvent}, 1},
    Binding{393, {&CommandReplyEvent}, 1},
    Binding{395, {&CommandReplyEvent}, 1},
    Binding{399, {&CommandReplyEvent}, 1},
    Binding{1362, {&CommandReplyEvent}, 1},
    Binding{1375, {&CommandReplyEvent}, 1},
    Binding{1908, {&PurgeErrorEvent}, 1},
    Binding{1953, {&FeedStartReplyEvent}, 1},
    Binding{1955, {&FeedReplyEvent}, 1},
    Binding{2004, {&CommandReplyEvent}, 1},
    Binding{2901, {&CommandReplyEvent}, 1},
    Binding{3089, {&CleanPositionEvent}, 1},
    Binding{3091, {&CleanDoneEvent}, 1},
    Binding{3120, {&ScrapeDoneEvent}, 1},
    Binding{3121, {&Reply3121Event}, 1},
    Binding{3132, {&Reply3132Event}, 1},
    Binding{3209, {&XaarReplyEvent}, 1},
    Binding{3224, {&CommandReplyEvent}, 1},
    Binding{3246, {&CommandReplyEvent}, 1},
    Binding{3248, {&Reply3248Event}, 1},
    Binding{3250, {&LiftDoneEvent}, 1},
    Binding{3252, {&CommandReplyEvent}, 1},
    Binding{3254, {&Reply3254Event}, 1},
    Binding{3323, {&CommandReplyEvent}, 1},
    Binding{3324, {&CommandReplyEvent}, 1},
    Binding{3544, {&CommandReplyEvent}, 1},
    Binding{3547, {&CommandReplyEvent}, 1},
    Binding{3552, {&CommandReplyEvent}, 1},
    Binding{3562, {&HeightDetectEvent}, 1},
    Binding{3564, {&CommandReplyEvent}, 1},
    Binding{3566, {&CommandReplyEvent}, 1},
    Binding{3579, {&PurgeStage1Event}, 1},
    Binding{3581, {&PurgeStage2Event}, 1},
    Binding{3583, {&PurgeStage3Event}, 1},
    Binding{3601, {&LiftDoneEvent}, 1},
    Binding{3610, {&CommandReplyEvent}, 1},
    Binding{3619, {&CommandReplyEvent}, 1},
    Binding{3625, {&CommandReplyEvent}, 1},
    Binding{3642, {&ZAxisHomeEvent}, 1}, // the Z axis home report of current boards
    Binding{3652, {&CommandReplyEvent}, 1},
    Binding{3655, {&CommandReplyEvent}, 1},
    Binding{3711, {&MoistureStartedEvent}, 1},
    Binding{3713, {&MoistureEndedEvent}, 1},
    Binding{4000, {&CommandReplyEvent}, 1},
    Binding{4002, {&CommandReplyEvent}, 1},
    Binding{4003, {&CommandReplyEvent}, 1},
    Binding{4004, {&CommandReplyEvent}, 1},
    Binding{4005, {&CommandReplyEvent}, 1},
    Binding{4006, {&CommandReplyEvent}, 1},
    Binding{4008, {&PrintStartedEvent}, 1},
    Binding{4009, {&PassPrintedEvent}, 1},
    Binding{4010, {&PrintStartedEvent}, 1},
    Binding{4022, {&MotionDoneEvent, &PassMotionDoneEvent}, 2},
    Binding{4030, {&PrintFinishedEvent}, 1},
    Binding{4031, {&DataReceivedEvent}, 1},
    Binding{4032, {&CommandReplyEvent}, 1},
    Binding{5002, {&CommandReplyEvent}, 1},
    Binding{5003, {&CommandReplyEvent}, 1},
    Binding{5004, {&CommandReplyEvent}, 1},
    Binding{5006, {&CommandReplyEvent}, 1},
    Binding{5007, {&ZAxisHomeEvent}, 1},
    Binding{5009, {&CommandReplyEvent}, 1},
    Binding{5011, {&CommandReplyEvent}, 1},
    Binding{5013, {&CommandReplyEvent}, 1},
    Binding{6542, {&BoardPausedEvent}, 1},
    Binding{61792, {&MotionSettingReplyEvent}, 1},
    Binding{62241, {&CommandReplyEvent}, 1},
};

// Built from kBindings, so it must stay below it in the file, and it inherits its ascending order.
const std::array<int, kBindings.size()> kCodes = [] {
    std::array<int, kBindings.size()> codes{};
    for (std::size_t i = 0; i < kBindings.size(); ++i)
        codes[i] = kBindings[i].code;
    return codes;
}();

} // namespace

std::span<ReplyEvent* const> ReplyEventsFor(int replyCode) {
    // The binary search relies on the sorted table: 4022 finds its own entry with two events,
    // while 4023 stops at 4030, fails the comparison and gives an empty span.
    auto it = std::lower_bound(kBindings.begin(), kBindings.end(), replyCode,
                               [](const Binding& b, int code) { return b.code < code; });
    if (it == kBindings.end() || it->code != replyCode)
        return {};
    // The span points into the static table, so it stays usable after the return.
    return std::span<ReplyEvent* const>(it->events.data(), it->count);
}

int SetReplyEvents(int replyCode) {
    auto events = ReplyEventsFor(replyCode);
    for (ReplyEvent* event : events)
        event->Set();
    return static_cast<int>(events.size());
}

std::span<const int> ReplyCodesWithEvents() {
    return kCodes;
}

} // namespace machine
