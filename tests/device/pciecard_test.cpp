/*
 * Checks the card list and the cards it hands out against simulated cards, so no hardware is
 * needed. A freshly built list holds no open handles; GetDevice opens a card when it is first
 * asked for, and registers, transfer sizes and DMA then go through that card. Apart from the one
 * case without a driver, the simulation is set up before the list, because the list finds its
 * cards through it. Results are read from return values, output arguments, the simulation's trace
 * and its count of open handles. A fault must be injected before the call it is meant to hit.
 */
#include "device/pciecard.h"

#include "platform/cardregisters.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

using namespace platform::cardreg;
using device::CPcieCard;
using device::CPcieDeviceList;

// Pads the number to two digits, so 3 ends in "03" and 10 stays "10".
std::string NameOf(int number) {
    return std::string(platform::kCardDeviceNamePrefix) + (number < 10 ? "0" : "") + std::to_string(number);
}

std::size_t CountOf(const std::vector<sim::TraceEntry>& trace, sim::TraceKind kind) {
    std::size_t n = 0;
    for (const auto& e : trace)
        n += e.kind == kind;
    return n;
}

TEST(CPcieDeviceList, ListsPresentCardsInNumberOrderWithoutGaps) {
    // The cards are given as 3, then 0, so the expected order can only come from sorting by
    // number.
    testsupport::SimulatedCards sim(testsupport::CardsAt({3, 0}));
    // A card index of 1 on card 3 lets the register read below prove that list position 1 really
    // talks to card 3.
    sim->SetCardIndex(3, 1);
    CPcieDeviceList list;
    ASSERT_EQ(list.GetDeviceCount(), 2);
    EXPECT_EQ(list.GetDeviceName(0), NameOf(0));
    EXPECT_EQ(list.GetDeviceName(1), NameOf(3));

    CPcieCard* second = list.GetDevice(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->DeviceName(), NameOf(3));
    std::uint32_t index = 0;
    EXPECT_TRUE(second->ReadRegister(VIRTEX5_CARD_INDEX, index));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(list.GetDevice(2), nullptr);
    EXPECT_EQ(list.GetDevice(0xFFFF), nullptr);
}

TEST(CPcieDeviceList, NoCardsOrNoDriverGiveAnEmptyList) {
    {
        testsupport::SimulatedCards sim(testsupport::CardsAt({}));
        CPcieDeviceList list;
        EXPECT_EQ(list.GetDeviceCount(), 0);
        EXPECT_EQ(list.GetDevice(0), nullptr);
    }
    // The simulation of the block above is gone here, so this list is built with no simulated
    // driver behind it.
    CPcieDeviceList list;
    EXPECT_EQ(list.GetDeviceCount(), 0);
    EXPECT_EQ(list.GetDevice(0), nullptr);
}

TEST(CPcieDeviceList, GetDeviceOpensEachCardOnceWhoeverAsks) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0, 1}));
    CPcieDeviceList list;
    // Clears what building the list left in the trace, so the count of opens below belongs to
    // GetDevice alone.
    sim->ClearTrace();

    constexpr int kThreads = 8;
    // Every thread writes only its own element, so the vector needs no lock; it is read after all
    // threads are joined.
    std::vector<CPcieCard*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { seen[i] = list.GetDevice(1); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), 1u);
    // Eight null pointers would also make a set of size one, so the pointer itself is checked too.
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(list.GetDevice(1), seen[0]);
    EXPECT_EQ(CountOf(sim->Trace(), sim::TraceKind::Open), 2u) << "the synchronous and the overlapped handle";
    EXPECT_EQ(sim->OpenHandleCount(), 2u);
}

TEST(CPcieDeviceList, RebuildAndDestructionCloseEveryCard) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0, 3}));
    {
        CPcieDeviceList list;
        list.GetDevice(0);
        list.GetDevice(1);
        // Two cards with two handles each, the synchronous and the overlapped one, make four.
        EXPECT_EQ(sim->OpenHandleCount(), 4u);

        sim->RemoveCard(0);
        sim::SimCardConfig card;
        card.deviceNumber = 7;
        sim->AddCard(card);
        EXPECT_EQ(list.RebuildDeviceList(), 2);
        // The rebuild closes all four handles and opens none for the new list; cards 3 and 7 wait
        // for their first GetDevice.
        EXPECT_EQ(sim->OpenHandleCount(), 0u);
        EXPECT_EQ(list.GetDeviceName(0), NameOf(3));
        EXPECT_EQ(list.GetDeviceName(1), NameOf(7));
        // Opens a card of the new list, so that the destructor at the end of the block has handles
        // to close.
        ASSERT_NE(list.GetDevice(1), nullptr);
        EXPECT_EQ(list.GetDevice(1)->DeviceName(), NameOf(7));
    }
    EXPECT_EQ(sim->OpenHandleCount(), 0u);
}

TEST(CPcieDeviceList, BuildingTheListLeavesTheDriverAlone) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0}));
    CPcieDeviceList list;
    EXPECT_EQ(CountOf(sim->Trace(), sim::TraceKind::StateChange), 0u);
}

// Member order matters: the simulation must exist before the list, and the list before the card
// reference is taken from it. Destruction runs the other way, so the list closes its cards while
// the simulation is still there.
class CPcieCardTest : public ::testing::Test {
protected:
    testsupport::SimulatedCards sim;
    CPcieDeviceList list;
    CPcieCard& card = *list.GetDevice(0);
};

TEST_F(CPcieCardTest, RegistersRoundTripAndFailuresLeaveTheValue) {
    ASSERT_TRUE(card.WriteRegister(GRAY_INK_TYPE, 0x12345678));
    std::uint32_t value = 0;
    ASSERT_TRUE(card.ReadRegister(GRAY_INK_TYPE, value));
    EXPECT_EQ(value, 0x12345678u);

    sim->InjectFault(0, {.kind = sim::FaultKind::RegisterRead});
    value = 42;
    EXPECT_FALSE(card.ReadRegister(GRAY_INK_TYPE, value));
    EXPECT_EQ(value, 42u);
    EXPECT_FALSE(card.ReadRegister(GRAY_INK_TYPE, value, 0)) << "the card has only space 3";
}

TEST_F(CPcieCardTest, BarInfoDecodesTheRecord) {
    platform::BarRecord bars;
    ASSERT_TRUE(card.GetBarInfo(bars));
    EXPECT_EQ(bars, sim::SimCardConfig{}.bars);
}

TEST_F(CPcieCardTest, TransferSizeIsRefusedAboveTheCardsLargest) {
    struct Case {
        bool read;
        std::uint16_t largest;
        bool accepted;
    } cases[] = {{true, 64, false}, {true, 256, true}, {false, 64, false}, {false, 256, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.read ? "read" : "write") << " largest " << c.largest);
        sim->SetTlpMaxima(0, c.largest, c.largest);
        ASSERT_TRUE(card.SetDmaTlpSize(32, c.read)); // a known starting point
        // A refused size must leave both sizes alone, and an accepted one may change only its own
        // direction, so the whole pair is compared with the state before the call.
        auto before = card.TlpSizes();
        EXPECT_EQ(card.SetDmaTlpSize(128, c.read), c.accepted);
        auto expected = before;
        if (c.accepted)
            (c.read ? expected.readSize : expected.writeSize) = 128;
        EXPECT_EQ(card.TlpSizes(), expected);
    }
    // with a read size of 128, reads must be whole multiples of it
    ASSERT_TRUE(card.SetDmaTlpSize(128, true));
    // 192 is one and a half times 128 and is refused with -1, which also resets n from 99 to 0;
    // 256 is twice 128 and goes through.
    std::vector<std::uint8_t> buffer(192);
    std::uint32_t n = 99;
    EXPECT_EQ(card.ReadDMA(buffer, n), -1);
    EXPECT_EQ(n, 0u);
    buffer.resize(256);
    EXPECT_EQ(card.ReadDMA(buffer, n), 1);
}

TEST_F(CPcieCardTest, WriteDmaRefusesLengthsOffTheTransferSize) {
    ASSERT_TRUE(card.SetDmaTlpSize(128, false));
    sim->ClearTrace();
    // 1000 bytes are seven units of 128 and 104 left over, so the write is refused before it
    // reaches the driver. The 1024 bytes used later are exactly eight units.
    std::vector<std::uint8_t> data(1000, 0x5A);
    std::uint32_t n = 0;
    EXPECT_EQ(card.WriteDMA(data, n), -1);
    EXPECT_EQ(CountOf(sim->Trace(), sim::TraceKind::DmaWrite), 0u);

    data.resize(1024, 0x5A);
    EXPECT_EQ(card.WriteDMA(data, n), 1);
    EXPECT_EQ(n, 1024u);
    auto trace = sim->Trace();
    ASSERT_EQ(CountOf(trace, sim::TraceKind::DmaWrite), 1u);
    EXPECT_EQ(trace.back().data, data);
}

TEST_F(CPcieCardTest, FailedAndShortTransfersAreReportedAsSuch) {
    std::vector<std::uint8_t> data(256);
    std::uint32_t n = 0;
    sim->InjectFault(0, {.kind = sim::FaultKind::DmaWrite});
    EXPECT_EQ(card.WriteDMA(data, n), 0);
    // A short transfer still returns 1, and only n tells that 128 of the 256 bytes went, so
    // callers must compare n with what they asked for.
    sim->InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .shortLength = 128});
    EXPECT_EQ(card.WriteDMA(data, n), 1);
    EXPECT_EQ(n, 128u);
}

TEST_F(CPcieCardTest, ClosedCardFailsEveryCall) {
    card.CloseCard();
    EXPECT_EQ(sim->OpenHandleCount(), 0u);
    std::uint32_t value = 7;
    EXPECT_FALSE(card.ReadRegister(CUR_MARK, value));
    EXPECT_FALSE(card.WriteRegister(GRAY_INK_TYPE, 1));
    EXPECT_FALSE(card.SetDmaTlpSize(128, true));
    std::vector<std::uint8_t> data(128);
    std::uint32_t n = 0;
    // The result is 0, a failed transfer, and not -1, a refused length: the transfer size read
    // while the card was open still accepts 128 bytes.
    EXPECT_EQ(card.WriteDMA(data, n), 0);
    card.CloseCard(); // a second close is harmless
}

TEST(CPcieCard, AFailedOpenLeavesACardOnWhichEverythingFails) {
    testsupport::SimulatedCards sim;
    CPcieDeviceList list;
    // The fault has to be in place before the first GetDevice, which is where the card is opened.
    // The fixture above cannot be used here because it opens its card during construction.
    sim->InjectFault(0, {.kind = sim::FaultKind::Open});
    CPcieCard* card = list.GetDevice(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(list.GetDevice(0), card) << "the card stays in the list";

    std::uint32_t value = 7;
    EXPECT_FALSE(card->ReadRegister(CUR_MARK, value));
    EXPECT_EQ(value, 7u);
    platform::BarRecord bars;
    EXPECT_FALSE(card->GetBarInfo(bars));
    EXPECT_FALSE(card->SetDmaTlpSize(128, false));
    std::vector<std::uint8_t> data(128);
    std::uint32_t n = 0;
    EXPECT_EQ(card->WriteDMA(data, n), -1) << "no transfer size was read";
    EXPECT_EQ(card->ReadDMA(data, n), -1);
}

} // namespace
