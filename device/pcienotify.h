#pragma once

// The card's interrupt notifications, as the register tool receives them: one thread per card keeps four
// notification requests waiting in the driver and hands every completed one to the card's callback.

#include "device/pciecard.h"

#include <chrono>

namespace device {

// The thread's waits: for a completed request, then a pause after a wait that saw none. Both end early
// when the stop flag is raised.
struct NotifyTiming {
    std::chrono::milliseconds wait{1000};
    std::chrono::milliseconds idle{500};
};

// Sets the callback and its context once (a card that has a callback keeps it) and starts the card's
// notification thread unless one runs. Nothing happens on a card whose handles did not open. True when
// the card now has a running thread with this callback and context.
bool StartNotifyThread(CPcieCard* card, NotifyCallback callback, void* context, NotifyTiming timing = {});

// The thread: keeps kPendingRequests notification requests waiting on the overlapped handle, calls the
// callback with each answer and issues that request again; when the stop flag is seen, sends the cancel
// request on the synchronous handle and waits for the pending requests to complete. Returns 1.
inline constexpr int kPendingRequests = 4;
int NotifyThreadProc(CPcieCard& card, NotifyTiming timing = {});

// Raises the stop flag and waits up to `bound` for the thread to end; should the driver not complete the
// pending requests by then, the card's handles are closed, which does. Afterwards the card has no
// callback, so another window may start it again.
inline constexpr std::chrono::milliseconds kNotifyStopBound{20480};
void StopNotifyThread(CPcieCard& card, std::chrono::milliseconds bound = kNotifyStopBound);

} // namespace device
