#pragma once

// The process-wide events through which the feedback threads wake the senders of board commands, and
// the end events of the long-running threads. Every event resets itself when a waiter wakes, and
// starts unsignalled: a sender resets the event of its reply, sends, then waits, so that an earlier
// reply cannot satisfy the new wait.

#include "platform/events.h"

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

namespace machine {

// The event of one or more board reply codes. Besides set, reset and wait, it carries the lock that
// serialises command transactions on it (see command.h), so that two senders sharing the event never
// take each other's reply.
class ReplyEvent : public platform::AutoResetEvent {
public:
    // Takes the transaction lock within `timeoutMs`. Refuses at once when the calling thread already
    // holds it (a nested transaction would reset the reply the outer one waits for).
    bool LockTransaction(int timeoutMs);
    void UnlockTransaction();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    std::thread::id owner_;
};

// Reply events, each set by the feedback monitors when they decode its codes.
inline ReplyEvent CommandReplyEvent;   // the plain acknowledgements
inline ReplyEvent PurgeErrorEvent;     // 1908
inline ReplyEvent FeedStartReplyEvent; // 1953
inline ReplyEvent CleanDoneEvent;      // 3091, only in states 10, 16 and 18 (the engine's PurgeEndedEvent)
inline ReplyEvent ScrapeDoneEvent;     // 3120 (the engine's ScrapeEndedEvent)
inline ReplyEvent XaarReplyEvent;      // 3209
inline ReplyEvent LiftDoneEvent;       // 3250, 3601
inline ReplyEvent HeightDetectEvent;   // 3562 (the engine's HeightDetectDoneEvent)
inline ReplyEvent PurgeStage1Event;    // 3579
inline ReplyEvent PurgeStage2Event;    // 3581
inline ReplyEvent PurgeStage3Event;    // 3583
inline ReplyEvent PrintStartedEvent;   // 4008, 4010
inline ReplyEvent PassPrintedEvent;    // 4009
inline ReplyEvent MotionDoneEvent;     // 4022
inline ReplyEvent PassMotionDoneEvent; // 4022, together with MotionDoneEvent
inline ReplyEvent PrintFinishedEvent;  // 4030
inline ReplyEvent DataReceivedEvent;   // 4031; also set by the pass sender when it starts
inline ReplyEvent ZAxisHomeEvent;      // 5007; 3642 (axis 2 home on current boards)
inline ReplyEvent BoardPausedEvent;    // 6542 (the engine's PauseReportedEvent)
inline ReplyEvent MotionSettingReplyEvent; // 61792

// Replies that set an event of their own that nobody waits on; they may stay signalled without effect.
inline ReplyEvent FeedReplyEvent;     // 1955 (cleared by loop printing with feeding before 1954)
inline ReplyEvent CleanPositionEvent; // 3089
inline ReplyEvent Reply3121Event;
inline ReplyEvent Reply3132Event;
inline ReplyEvent Reply3248Event;
inline ReplyEvent Reply3254Event;
inline ReplyEvent MoistureStartedEvent; // 3711
inline ReplyEvent MoistureEndedEvent;   // 3713

// Thread events.
inline platform::AutoResetEvent AutoDetectEndedEvent; // the hot-folder thread has left
inline platform::AutoResetEvent FeedbackEndedEvent;   // a feedback thread has left
inline platform::AutoResetEvent UsbReplyEndedEvent;   // the legacy reply poller has left
inline platform::AutoResetEvent NextTaskEvent;        // loop printing of a group: go to the next task

// The events a decoded reply code sets, in the order they are set; empty for a code without one. The
// state condition of 3091 is the feedback monitor's to apply.
std::span<ReplyEvent* const> ReplyEventsFor(int replyCode);
// Sets the events of a reply code; the number of events set.
int SetReplyEvents(int replyCode);
// Every reply code that has an event, ascending.
std::span<const int> ReplyCodesWithEvents();

} // namespace machine
