/*
 * Checks the signals that pair a command with its reply. Reply codes are mapped to shared events,
 * setting an event releases one waiter, and RunCommand builds on that: it clears the event, sends,
 * waits for the event and then lets the caller read the reply. The order matters, because a reply
 * set before the clearing is lost and two transactions on one event must not overlap. The last
 * test covers the identifiers given to named messages.
 */
#include "machine/command.h"
#include "machine/events.h"
#include "machine/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using machine::CommandResult;
using machine::CommandTransaction;
using machine::ReplyEvent;

TEST(ReplyEvents, CodesSetTheirEvents) {
    struct Case {
        int code;
        std::vector<ReplyEvent*> events;
    };
    const Case cases[] = {
        {268, {&machine::CommandReplyEvent}},
        {62241, {&machine::CommandReplyEvent}},
        {4022, {&machine::MotionDoneEvent, &machine::PassMotionDoneEvent}},
        {4008, {&machine::PrintStartedEvent}},
        {4010, {&machine::PrintStartedEvent}},
        {3601, {&machine::LiftDoneEvent}},
        {6542, {&machine::BoardPausedEvent}},
        {3089, {&machine::CleanPositionEvent}},
        {4011, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto events = machine::ReplyEventsFor(c.code);
        ASSERT_EQ(events.size(), c.events.size());
        // These events are process-wide, so a signal left by other code could satisfy the wait
        // below. After the reset only SetReplyEvents can have set them.
        for (ReplyEvent* e : c.events)
            e->Reset();
        EXPECT_EQ(machine::SetReplyEvents(c.code), static_cast<int>(c.events.size()));
        for (ReplyEvent* e : c.events)
            EXPECT_TRUE(e->Wait(0));
    }
    // Every code of the acknowledgement list, and the table is ordered for its lookup.
    auto codes = machine::ReplyCodesWithEvents();
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // Taking element 0 relies on every listed code having at least one event, so an entry with an
    // empty list must not get into the table.
    EXPECT_EQ(std::count_if(
                  codes.begin(), codes.end(),
                  [](int code) { return machine::ReplyEventsFor(code)[0] == &machine::CommandReplyEvent; }),
              43);
}

TEST(ReplyEvents, OneSetWakesOneWaiter) {
    ReplyEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] { woken += event.Wait(400) ? 1 : 0; });
    // Gives both threads time to enter their waits. Without the pause, one might find the event
    // already set, and the case of two blocked waiters would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event.Set();
    for (auto& t : waiters)
        t.join();
    // The second waiter has to run out its 400 ms and add 0.
    EXPECT_EQ(woken, 1);
}

TEST(CommandTransactions, AReplyBeforeTheResetIsLost) {
    ReplyEvent event;
    event.Set(); // an earlier reply
    // The send reports 16 bytes' worth of success but sets nothing, so the earlier Set is the only
    // signal. RunCommand clears it before sending, and the 50 ms then run out.
    auto result = machine::RunCommand(event, CommandTransaction{[] { return 16; }, 50, {}, {}});
    EXPECT_EQ(result, CommandResult::TimedOut);
}

TEST(CommandTransactions, FailedOrEmptySendsDoNotWait) {
    ReplyEvent event;
    // Zero and a negative count both mean that nothing went out. The 5000 ms timeout against the
    // one-second bound shows that the wait is skipped, not just cut short.
    for (int sent : {0, -1}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(machine::RunCommand(event, CommandTransaction{[=] { return sent; }, 5000, {}, {}}),
                  CommandResult::NotSent);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

// A board that answers each command after a delay, leaving its answer in one shared reply record as
// the feedback thread does.
struct SlowBoard {
    std::atomic<int> replyData{0};
    std::vector<std::thread> replies;

    // Returns at once, while the reply comes later from its own thread. The record is written
    // before the event is set, so a woken waiter finds the new value. The event is held by
    // reference and must outlive the board.
    int Send(ReplyEvent& event, int command, int delayMs) {
        replies.emplace_back([this, &event, command, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            replyData = command;
            event.Set();
        });
        return 16;
    }
    // Joins before the members go away, since the reply threads still use replyData and the
    // caller's event.
    ~SlowBoard() {
        for (auto& t : replies)
            t.join();
    }
};

TEST(CommandTransactions, ConcurrentTransactionsEachReadTheirOwnReply) {
    ReplyEvent event;
    SlowBoard board;
    std::mutex sendLock; // the board's list of reply threads
    auto run = [&](int command, int delayMs, int& read) {
        CommandTransaction t;
        t.send = [&, command, delayMs] {
            std::lock_guard lock(sendLock);
            return board.Send(event, command, delayMs);
        };
        t.timeoutMs = 2000;
        // Runs as part of the transaction, before the next one on this event may send and
        // overwrite the shared record.
        t.read = [&] { read = board.replyData; };
        return machine::RunCommand(event, t);
    };
    int readA = 0, readB = 0;
    CommandResult resultA{}, resultB{};
    // If the two overlapped, b's reply would come after about 30 ms, wake a and give it 2. Run one
    // after the other, a reads 1 at about 150 ms and b sends only after that.
    std::thread a([&] { resultA = run(1, 150, readA); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::thread b([&] { resultB = run(2, 10, readB); });
    a.join();
    b.join();
    EXPECT_EQ(resultA, CommandResult::Replied);
    EXPECT_EQ(resultB, CommandResult::Replied);
    EXPECT_EQ(readA, 1);
    EXPECT_EQ(readB, 2);
}

TEST(CommandTransactions, ANestedTransactionOnTheSameEventIsRefused) {
    ReplyEvent event;
    CommandResult inner{};
    auto outer = machine::RunCommand(
        event,
        CommandTransaction{
            [&] {
                // This call runs inside the outer send on the same thread. Waiting for the outer
                // transaction to finish would never end, so it has to return Busy at once.
                inner = machine::RunCommand(event, CommandTransaction{[] { return 16; }, 1000, {}, {}});
                // Set after the inner call, so that the outer transaction still gets its reply.
                event.Set();
                return 16;
            },
            1000,
            {},
            {}});
    EXPECT_EQ(inner, CommandResult::Busy);
    EXPECT_EQ(outer, CommandResult::Replied);
}

TEST(CommandTransactions, TheWaitMayBeReplaced) {
    ReplyEvent event;
    int waits = 0;
    // The event is set during the send, after the clearing, so the replaced wait finds it
    // signalled. The counter proves that the wait was used, and used once.
    CommandTransaction t{[&] {
                             event.Set();
                             return 16;
                         },
                         300,
                         {},
                         [&](platform::AutoResetEvent& e, int ms) {
                             ++waits;
                             return e.Wait(ms);
                         }};
    EXPECT_EQ(machine::RunCommand(event, t), CommandResult::Replied);
    EXPECT_EQ(waits, 1);
}

TEST(RegisteredMessages, OneIdentifierPerNameWithoutCase) {
    unsigned zorvan = machine::RegisterMessage(machine::kZorvanMessageName);
    EXPECT_GE(zorvan, 0xC000u);
    // The same name in other case must give the same number, and the empty name below gives 0
    // instead of an identifier.
    EXPECT_EQ(machine::RegisterMessage("zorvanmessage"), zorvan);
    unsigned temp = machine::RegisterMessage(machine::kUpdateCurTempName);
    EXPECT_NE(temp, zorvan);
    EXPECT_EQ(machine::RegisterMessage(machine::kUpdateCurTempName), temp);
    EXPECT_EQ(machine::RegisterMessage(""), 0u);
}

} // namespace
