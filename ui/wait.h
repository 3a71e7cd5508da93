#pragma once

// Waits on the user-interface thread that keep the window alive.

#include "platform/events.h"

#include <functional>

class QObject;

namespace ui {

// Waits up to `timeoutMs` for the event, in short slices; between slices the window keeps painting and
// processing timers and messages, but not the operator's input, so a click cannot re-enter the command
// that is waiting. True when the event was signalled (an auto-reset event is consumed).
bool WaitPumping(platform::AutoResetEvent& event, int timeoutMs);
bool WaitPumping(platform::ManualResetEvent& event, int timeoutMs);
// The same for any condition; true when it became true in time.
bool WaitPumpingUntil(const std::function<bool()>& done, int timeoutMs);
// The same, dispatching the operator's input as well: for a wait on an answer from a dialog that is
// modal to the application, which keeps the input from every other window.
bool WaitPumpingWithInput(const std::function<bool()>& done, int timeoutMs);

// Runs `work` on the user-interface thread, later, in the context of `context`: nothing runs when the
// context object is gone by then. Worker threads report their results to windows through this.
void PostToGui(QObject* context, std::function<void()> work);

} // namespace ui
