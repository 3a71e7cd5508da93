// The register tool's side of the card access: programmed I/O, the DBG_CTL adjustment before each read,
// the notification threads and the closing of every card.

#include "device/pcienotify.h"

#include "platform/cardregisters.h"
#include "platform/slicedwait.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using namespace platform::cardreg;
using device::CPcieCard;
using device::CPcieDeviceList;
using platform::NotifyAnswer;

// Bits 6 and 7 are the high control bits. With one of them set, the top byte is replaced by 0x40
// and the lower 24 bits stay: 0x12345640 becomes 0x40345640. The loop value 0x11E instead gets bit
// 30 added. An empty optional means that nothing is to be written.
TEST(AdjustedDbgCtl, SetsBit30ForTheFibreLoopAndTheHighControlBitsOnly) {
    const struct {
        std::uint32_t value;
        std::optional<std::uint32_t> written;
    } cases[] =
        {
            {0x11E, 0x4000011E},        {0xFF0000C0, 0x400000C0}, {0x12345640, 0x40345640},
            {0x00000080, 0x40000080},   {0x11F, std::nullopt},    {0x01, std::nullopt},
            {0x4000011E, std::nullopt}, // bit 30 already set: neither rule matches
        };
    for (const auto& c : cases)
        EXPECT_EQ(device::AdjustedDbgCtl(c.value), c.written) << std::hex << c.value;
}

class CardAccessTest : public ::testing::Test {
protected:
    // The order of the members matters: the simulated cards must exist before the list looks for
    // them, and `card` is initialised from the finished list. It is a borrowed pointer, so no test
    // deletes it.
    testsupport::SimulatedCards sim;
    CPcieDeviceList list;
    CPcieCard* card = list.GetDevice(0);

    // Gives the writes to one register in the order of the trace, counted since the last
    // ClearTrace().
    std::vector<sim::TraceEntry> Writes(std::uint32_t offset) {
        std::vector<sim::TraceEntry> found;
        for (const auto& e : sim->Trace())
            if (e.kind == sim::TraceKind::RegisterWrite && e.offset == offset)
                found.push_back(e);
        return found;
    }
};

TEST_F(CardAccessTest, PioReadAdjustsDbgCtlFirstAndGoesOnWhenItsReadFails) {
    ASSERT_TRUE(card->WriteRegister(INT_ENABLE, kFiberLoopIntEnable));
    ASSERT_TRUE(card->WriteRegister(DBG_CTL, kFiberLoopDbgCtl));
    std::vector<std::uint8_t> block(2048, 0x5A);
    ASSERT_TRUE(card->PioWrite({3, 0, 0, 2048}, block));
    // The one write is the test's own from above; an adjustment by PioWrite would make it two.
    EXPECT_EQ(Writes(DBG_CTL).size(), 1u) << "a write does not adjust";

    std::vector<std::uint8_t> answer(2048);
    std::uint32_t count = 0;
    ASSERT_TRUE(card->PioRead({3, 0, 0, 2048}, answer, count));
    EXPECT_EQ(count, 2048u);
    EXPECT_EQ(answer, block) << "bit 30 keeps the fibre loop";
    std::uint32_t control = 0;
    // The register is read back directly, which shows that PioRead stored the adjusted value in
    // the card.
    card->ReadRegister(DBG_CTL, control);
    EXPECT_EQ(control, 0x4000011Eu);

    sim->ClearTrace();
    // The fault hits one read of DBG_CTL only, so the adjustment fails while the block read itself
    // can still succeed.
    sim->InjectFault(0, {sim::FaultKind::RegisterRead, 0, 1, DBG_CTL});
    // 0xC0 is a value the adjustment would change. Without it an empty trace would prove nothing,
    // since a value that needs no change is not written either.
    card->WriteRegister(DBG_CTL, 0xC0);
    // Drops the test's own write of 0xC0, so that any DBG_CTL write found below comes from
    // PioRead.
    sim->ClearTrace();
    EXPECT_TRUE(card->PioRead({0, 0, 0, 2048}, answer, count));
    EXPECT_TRUE(Writes(DBG_CTL).empty()) << "no write after a failed read";
}

TEST_F(CardAccessTest, PioFailuresAreReported) {
    std::vector<std::uint8_t> answer(2048);
    // Starts at a value other than 0, so that the check below sees PioRead reset the count on
    // failure.
    std::uint32_t count = 7;
    sim->InjectFault(0, {sim::FaultKind::PioRead});
    sim->InjectFault(0, {sim::FaultKind::PioWrite});
    EXPECT_FALSE(card->PioRead({0, 0, 0, 2048}, answer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(card->PioWrite({0, 0, 0, 2048}, answer));
    // After the close the read must fail because the card is closed, not because of an injected
    // fault.
    card->CloseCard();
    EXPECT_FALSE(card->PioRead({0, 0, 0, 2048}, answer, count));
    EXPECT_FALSE(card->IsOpened());
}

// Records what the notification thread hands over.
struct Received {
    // Guards `answers`: the callback adds to it from a notification thread while the test thread
    // counts.
    std::mutex mutex;
    std::vector<NotifyAnswer> answers;
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    // A static function with a context pointer, as StartNotifyThread takes it; `context` must be
    // the Received object. The callback gets no value for the answer's first field, so that is
    // stored as 0.
    static void Callback(void* context, std::uint32_t enable, std::uint32_t pending, std::uint32_t depth) {
        auto* self = static_cast<Received*>(context);
        std::lock_guard lock(self->mutex);
        self->answers.push_back({0, enable, pending, depth});
    }
};

// Polls `done` at 5 ms steps for at most `ms`. The condition runs without any lock held here, so
// it must do its own locking, as Received::Count() does.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    return platform::SleepUnless(ms, 5, done);
}

// Until a notification request of the card at `deviceNumber` waits in the driver.
bool AwaitWaitingNotification(sim::SimPcieDriver& driver, int deviceNumber) {
    return WaitFor([&] { return driver.WaitingNotifications(deviceNumber) > 0; });
}

TEST_F(CardAccessTest, TheNotificationThreadDeliversEveryNotificationToItsCallback) {
    Received received;
    ASSERT_TRUE(device::StartNotifyThread(card, &Received::Callback, &received));
    // Pending and depth carry the same number, so an answer that mixes two notifications shows up
    // as an unequal pair.
    for (std::uint32_t i = 1; i <= 6; ++i)
        sim->RaiseNotification(0, {0, 1, i, i});
    ASSERT_TRUE(WaitFor([&] { return received.Count() == 6; }));
    // four requests wait at once, so a burst may arrive in another order
    std::lock_guard lock(received.mutex);
    // The answers are read directly here, because Count() would lock the mutex this thread already
    // holds.
    std::vector<std::uint32_t> depths;
    for (const auto& a : received.answers) {
        EXPECT_EQ(a.pending, a.depth);
        depths.push_back(a.depth);
    }
    std::sort(depths.begin(), depths.end());
    EXPECT_EQ(depths, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CardAccessTest, ASecondStartKeepsTheFirstCallbackAndThread) {
    Received first, second;
    ASSERT_TRUE(device::StartNotifyThread(card, &Received::Callback, &first));
    // An unchanged thread id shows that the refused second start did not replace the running
    // thread.
    auto id = card->Notification().thread.get_id();
    EXPECT_FALSE(device::StartNotifyThread(card, &Received::Callback, &second));
    EXPECT_EQ(card->Notification().thread.get_id(), id);
    sim->RaiseNotification(0, {0, 1, 0, 0});
    ASSERT_TRUE(WaitFor([&] { return first.Count() == 1; }));
    EXPECT_EQ(second.Count(), 0u);

    auto start = std::chrono::steady_clock::now();
    device::StopNotifyThread(*card); // right after a request was issued again
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(card->IsOpened());
    // Stopping leaves the card open and its notification slot free, so the callback refused before
    // is now accepted.
    EXPECT_TRUE(device::StartNotifyThread(card, &Received::Callback, &second)) << "stopped, it starts anew";
}

TEST_F(CardAccessTest, AClosedCardStartsNoThread) {
    Received received;
    card->CloseCard();
    EXPECT_FALSE(device::StartNotifyThread(card, &Received::Callback, &received));
    EXPECT_FALSE(card->Notification().thread.joinable());
    // A null card is refused in the same way as a closed one.
    EXPECT_FALSE(device::StartNotifyThread(nullptr, &Received::Callback, &received));
}

TEST(CloseAllDevices, StopsSilentNotificationThreadsPromptlyAndFreesEveryCard) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0, 4}));
    CPcieDeviceList list;
    Received received;
    // The list counts its cards 0 and 1, while the driver knows them by their device numbers 0 and
    // 4, which the waits below use.
    for (std::uint16_t i = 0; i < 2; ++i)
        ASSERT_TRUE(device::StartNotifyThread(list.GetDevice(i), &Received::Callback, &received));
    // The close must meet requests that are really waiting; without these waits it could come
    // before the threads have issued any.
    ASSERT_TRUE(AwaitWaitingNotification(sim.Driver(), 0));
    ASSERT_TRUE(AwaitWaitingNotification(sim.Driver(), 4));
    auto start = std::chrono::steady_clock::now();
    list.CloseAllDevices();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(list.GetDeviceCount(), 0);
    EXPECT_EQ(list.GetDevice(0), nullptr);
    EXPECT_EQ(sim->OpenHandleCount(), 0u);
    // Requests ended by the close must not reach the callback as if they were notifications.
    EXPECT_EQ(received.Count(), 0u);
}

// A driver that takes the cancel request but completes nothing: only closing the handles ends the waits.
class DeafToCancel : public sim::SimPcieDriver {
public:
    // Reports success for a cancel without passing it on, so the simulated driver keeps its
    // requests waiting. The size check comes first because GetLe32 reads four bytes. Every other
    // request takes the normal path.
    bool IoControl(platform::CardHandle handle, std::uint32_t code, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::uint32_t& returned) override {
        if (code == platform::kIoctlNotify && out.size() >= 4 &&
            platform::GetLe32(out, 0) == NotifyAnswer::kCancel)
            return true;
        return SimPcieDriver::IoControl(handle, code, in, out, returned);
    }
};

TEST(StopNotifyThread, ClosesTheCardWhenItsDriverDoesNotCompleteTheRequestsInTime) {
    const auto driver = std::make_shared<DeafToCancel>();
    platform::SetCardDriver(driver);
    {
        // The inner scope destroys the list before the driver is taken away below.
        CPcieDeviceList list;
        Received received;
        auto* card = list.GetDevice(0);
        ASSERT_TRUE(device::StartNotifyThread(card, &Received::Callback, &received));
        ASSERT_TRUE(AwaitWaitingNotification(*driver, 0));
        auto start = std::chrono::steady_clock::now();
        device::StopNotifyThread(*card, std::chrono::milliseconds(300));
        auto took = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the stop waited its full 300 ms for the requests before it
        // closed the card; the upper bound shows that closing then ended the waits.
        EXPECT_GE(took, std::chrono::milliseconds(300));
        EXPECT_LT(took, std::chrono::milliseconds(1500));
        EXPECT_FALSE(card->IsOpened());
        EXPECT_FALSE(card->Notification().thread.joinable());
    }
    platform::SetCardDriver(nullptr);
}

TEST(CloseAllDevices, AnEmptyListClosesNothing) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({}));
    CPcieDeviceList list;
    list.CloseAllDevices();
    EXPECT_EQ(list.GetDeviceCount(), 0);
    // With no card in the list, the close must not reach the driver at all.
    EXPECT_TRUE(sim->Trace().empty());
}

} // namespace
