/*
 * Runs a board command as one locked sequence on a ReplyEvent; each early return tells the caller
 * how far it got, and the guard hands the lock back on all of them after it was taken.
 */
#include "machine/command.h"

namespace machine {

namespace {

class TransactionGuard {
public:
    explicit TransactionGuard(ReplyEvent& event) : event_(event) {}
    ~TransactionGuard() { event_.UnlockTransaction(); }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    ReplyEvent& event_;
};

} // namespace

CommandResult RunCommand(ReplyEvent& event, const CommandTransaction& transaction) {
    if (!event.LockTransaction(transaction.timeoutMs))
        return CommandResult::Busy;
    // Made only once the lock is held, so a Busy return never releases another thread's
    // transaction.
    TransactionGuard guard(event);
    // Resetting before the send keeps a reply that arrives before the wait begins.
    event.Reset();
    if (!transaction.send || transaction.send() <= 0)
        return CommandResult::NotSent;
    bool replied =
        transaction.wait ? transaction.wait(event, transaction.timeoutMs) : event.Wait(transaction.timeoutMs);
    if (!replied)
        return CommandResult::TimedOut;
    if (transaction.read)
        transaction.read();
    return CommandResult::Replied;
}

CommandResult RunCommand(const std::function<int()>& send, int timeoutMs) {
    return RunCommand(CommandReplyEvent, CommandTransaction{send, timeoutMs, {}, {}});
}

} // namespace machine
