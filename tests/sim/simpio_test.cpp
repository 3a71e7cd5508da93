// The simulated card's programmed I/O and interrupt notifications, driven through the card driver only.

#include "platform/cardregisters.h"
#include "tests/sim/cardclient.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace platform::cardreg;
using platform::NotifyAnswer;
using platform::PioRequest;
using simtest::CardClient;
using simtest::Pattern;

// Checks register and data access by programmed I/O and the notifications that stand for
// interrupts. Requests go through CardClient, while the sim object plays the hardware side: it
// pushes message words, raises notifications and removes the card. Transfers change the buffer
// level, and once INT_ENABLE is set, crossing a water mark or receiving messages yields an answer
// that Notify collects. Notify blocks when nothing is pending, so tests that expect a wait call it
// on another thread.
constexpr std::uint32_t kRegisterBar = 2;

class SimPioTest : public ::testing::Test {
protected:
    // Declared before the client because members are built in this order: the card must exist when
    // the client opens it, and the client closes before the card goes away.
    testsupport::SimulatedCards sim;
    CardClient card{0};

    void DdrLoop(std::uint32_t dbgCtl = kDdrLoopDbgCtl) {
        card.Write(INT_ENABLE, kFiberLoopIntEnable);
        card.Write(DBG_CTL, dbgCtl);
    }
};

TEST_F(SimPioTest, TheRegisterBarReadsAndWritesWholeRegisters) {
    const std::uint32_t words[] = {0x11223344, 0x55667788};
    sim->PushMessageWords(0, words);
    // Four bytes are one register, so the read takes only the first of the two words and the depth
    // falls from 2 to 1.
    auto message = card.PioRead({2, kRegisterBar, VIRTEX5_MSG_FIFO, 4});
    ASSERT_TRUE(message);
    ASSERT_EQ(message->size(), 4u);
    EXPECT_EQ(platform::GetLe32(*message, 0), 0x11223344u);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO_DEPTH), 1u) << "the read took one word";

    auto bus = std::make_shared<sim::RecordingBoardBus>();
    // The bus must be in place before the command words are written, or it would not record their
    // frame.
    sim->SetBoardBus(bus);
    // Eight bytes cover HW_MARK and the register after it, LW_MARK. Each is low byte first: 00 10
    // 00 00 gives 0x1000 and 00 08 00 00 gives 0x800.
    ASSERT_TRUE(card.PioWrite({2, kRegisterBar, HW_MARK, 8}, {0x00, 0x10, 0, 0, 0x00, 0x08, 0, 0}));
    EXPECT_EQ(card.Read(HW_MARK), 0x1000u);
    EXPECT_EQ(card.Read(LW_MARK), 0x800u);
    for (std::uint32_t k = 0; k < 4; ++k)
        ASSERT_TRUE(card.PioWrite({2, kRegisterBar, VIRTEX5_CMD_FIFO, 4}, {std::uint8_t(k), 0, 0, 0x55}));
    EXPECT_EQ(bus->Frames().size(), 1u);
}

TEST_F(SimPioTest, BadRequestsAreRefused) {
    const PioRequest bad[] = {
        {0, 3, 0, 16},                // no such BAR
        {0, 0, 0, 2049},              // above the block
        {2, kRegisterBar, 4, 6},      // part of a register
        {2, kRegisterBar, 0x1000, 4}, // outside the register window
    };
    for (const auto& request : bad) {
        EXPECT_FALSE(card.PioRead(request)) << request.bar << " " << request.count;
        EXPECT_FALSE(card.PioWrite(request, {})) << request.bar << " " << request.count;
    }
}

TEST_F(SimPioTest, TheDataBarLoopsBackInEitherLoopModeAndGivesNothingOtherwise) {
    auto block = Pattern(2048, 7);
    ASSERT_TRUE(card.PioWrite({3, 0, 0, 2048}, block));
    EXPECT_EQ(card.Read(CUR_MARK), 2048u);
    auto none = card.PioRead({3, 0, 0, 2048});
    ASSERT_TRUE(none);
    // The read succeeds but delivers nothing, and it leaves the block in the card: the first pass
    // of the loop below still gets it.
    EXPECT_TRUE(none->empty()) << "no loop-back mode";

    for (std::uint32_t mode : {kDdrLoopDbgCtl, 0x40000000 | kFiberLoopDbgCtl}) {
        DdrLoop(mode);
        auto back = card.PioRead({3, 0, 0, 2048});
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, block) << std::hex << mode;
        // Refills the card through BAR 1 for the next pass, which reads through BAR 0, so both
        // data BARs reach the same buffer.
        ASSERT_TRUE(card.PioWrite({3, 1, 0, 2048}, block));
    }
}

TEST_F(SimPioTest, AWaitingRequestGetsTheNextNotificationAndACancelEndsTheOthers) {
    CardClient overlapped(0, true);
    // The launch policy forces a real thread. A deferred call would not start, and the wait below
    // would report deferred instead of timeout.
    auto waiting = std::async(std::launch::async, [&] { return overlapped.Notify(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    ASSERT_TRUE(sim->RaiseNotification(0, {0, 1, 6, 3}));
    auto answer = waiting.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (NotifyAnswer{0, 1, 6, 3}));

    std::vector<std::future<std::optional<NotifyAnswer>>> pending;
    for (int i = 0; i < 4; ++i)
        pending.push_back(std::async(std::launch::async, [&] { return overlapped.Notify(); }));
    // a cancel completes the requests waiting at that moment, so all four must be waiting first
    for (int i = 0; i < 400 && sim->WaitingNotifications(0) < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The poll above allows up to 400 times 5 ms, about two seconds, for the four threads to reach
    // their wait.
    EXPECT_EQ(sim->WaitingNotifications(0), 4);
    EXPECT_TRUE(card.Notify(NotifyAnswer::kCancel)) << "the cancel goes through the other handle";
    for (auto& p : pending) {
        ASSERT_EQ(p.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        EXPECT_FALSE(p.get());
    }
}

TEST_F(SimPioTest, AWaitEndsWhenItsCardVanishes) {
    CardClient overlapped(0, true);
    auto waiting = std::async(std::launch::async, [&] { return overlapped.Notify(); });
    // Gives the other thread time to enter its wait, so that the removal meets a waiting request.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim->RemoveCard(0);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
}

TEST_F(SimPioTest, MessagesAndWaterMarksRaiseNotificationsWhileInterruptsAreEnabled) {
    const std::uint32_t words[] = {1, 2, 3, 4};
    sim->PushMessageWords(0, words);
    // The marks are set before interrupts are enabled, so the level is judged against 4096 and
    // 2048 from the start.
    card.Write(HW_MARK, 4096);
    card.Write(LW_MARK, 2048);
    DdrLoop(); // INT_ENABLE 0x1F from here on
    sim->PushMessageWords(0, words);
    auto messages = card.Notify();
    ASSERT_TRUE(messages);
    // The count is the depth of the FIFO, 4 earlier words plus 4 new ones. The empty buffer is
    // below 2048, so one answer carries both reasons.
    EXPECT_EQ(*messages, (NotifyAnswer{0, 0x1F, NotifyAnswer::kMessages | kIntStatusBelowLowWater, 8}))
        << "the earlier words were pushed with interrupts off and raised nothing";

    auto block = Pattern(2048, 1);
    card.PioWrite({3, 0, 0, 2048}, block); // 2048: neither below low nor above high
    card.PioWrite({3, 0, 0, 2048}, block);
    card.PioWrite({3, 0, 0, 2048}, block); // 6144: above high
    // Three writes give two answers: 2048 leaves the low range, 4096 equals the high mark and
    // changes nothing, 6144 exceeds it.
    auto left = card.Notify();
    ASSERT_TRUE(left);
    // The mask 6 selects the two water mark bits. Neither is set while the level lies between the
    // marks.
    EXPECT_EQ(left->pending & 6, 0u);
    auto high = card.Notify();
    ASSERT_TRUE(high);
    EXPECT_EQ(high->pending & 6, kIntStatusAboveHighWater);
    // The way down mirrors the way up: 4096 is no longer above the high mark, 2048 is not yet
    // below the low one, and 0 is.
    card.PioRead({3, 0, 0, 2048});
    card.PioRead({3, 0, 0, 2048});
    card.PioRead({3, 0, 0, 2048});
    card.Notify(); // back between the marks
    auto low = card.Notify();
    ASSERT_TRUE(low);
    EXPECT_EQ(low->pending & 6, kIntStatusBelowLowWater);
}

} // namespace
