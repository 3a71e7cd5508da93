#pragma once

// A board command and its reply as one transaction: reset the reply event, send, wait, read the reply.
// Transactions on one event run one at a time, so a reply wakes the sender it belongs to and the data
// read after it is that command's. Waits on the event outside a transaction keep the plain behaviour.

#include "machine/events.h"

#include <functional>

namespace machine {

enum class CommandResult {
    Replied,  // the reply came within the time-out (and was read)
    TimedOut, // sent, no reply in time
    NotSent,  // the send reported 0 (nothing sent) or a failure; no wait
    Busy,     // another transaction on the event held it for the whole time-out, or this thread does
};

// Waits for the event with a time-out; true when it was signalled. The user-interface thread passes a
// wait that keeps the window alive.
using ReplyWait = std::function<bool(platform::AutoResetEvent& event, int timeoutMs)>;

struct CommandTransaction {
    // Sends the command; a positive result is success, as the device object's sends report it.
    std::function<int()> send;
    int timeoutMs = 1000;
    // Reads the reply data after the reply came, still inside the transaction; may be empty.
    std::function<void()> read;
    // Empty: the event's own wait.
    ReplyWait wait;
};

// Runs the transaction on `event`. Getting the transaction lock is bounded by the same time-out as the
// reply, so a transaction lasts at most twice its time-out.
CommandResult RunCommand(ReplyEvent& event, const CommandTransaction& transaction);

// The usual form: send and wait for CommandReplyEvent.
CommandResult RunCommand(const std::function<int()>& send, int timeoutMs);

} // namespace machine
