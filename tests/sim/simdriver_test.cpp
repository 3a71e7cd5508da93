// The simulated driver: device names, handles, the device installer, faults and the trace.

#include "platform/cardregisters.h"
#include "tests/sim/cardclient.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::cardreg;
using simtest::CardClient;
using simtest::Pattern;

// Exercises the simulated card driver through raw driver calls and through CardClient, which opens
// a card by its device number. A test puts the simulated cards in place first, then opens handles,
// so that the open finds a card. The same sim object is the back door: it adds and removes cards,
// injects faults, takes the data a card holds and gives the trace. OfKind picks the trace entries
// of one kind and keeps their order, so a test can count frames or transfers apart from the other
// entries.
std::vector<sim::TraceEntry> OfKind(const std::vector<sim::TraceEntry>& trace, sim::TraceKind kind) {
    std::vector<sim::TraceEntry> out;
    for (const auto& e : trace)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

TEST(SimDriver, CardsAnswerOnlyToTheirDeviceNames) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0, 3}));
    auto driver = platform::GetCardDriver();
    struct Case {
        std::string name;
        bool opens;
    } cases[] = {
        {simtest::DeviceName(0), true},
        {simtest::DeviceName(3), true},
        {simtest::DeviceName(1), false},
        {std::string(platform::kCardDeviceNamePrefix) + "3", false},
        {std::string(platform::kCardDeviceNamePrefix) + "003", false},
        {"\\\\.\\Other_00", false},
    };
    // The suffixes 3 and 003 both stand for a number that has a card, yet neither opens it: the
    // name must match the exact text that DeviceName gives, not just the number.
    for (const auto& c : cases) {
        auto h = driver->Open(c.name, platform::CardAccess::Read, false);
        EXPECT_EQ(h != platform::kInvalidCardHandle, c.opens) << c.name;
        // Refused opens come through here as well, so Close must accept kInvalidCardHandle. The
        // zero count below then shows that no handle was left over from the opens that succeeded.
        driver->Close(h);
    }
    EXPECT_EQ(sim->OpenHandleCount(), 0u);

    // Number 3 is already taken by a card of this machine, so adding a second one must be refused
    // and not replace it.
    sim::SimCardConfig duplicate;
    duplicate.deviceNumber = 3;
    EXPECT_FALSE(sim->AddCard(duplicate));
}

TEST(SimDriver, EachCardKeepsItsOwnRegistersAndData) {
    auto config = testsupport::CardsAt({0, 3});
    // The index is a setting of its own, apart from the device number: position 1 in the list is
    // the card with number 3, and it reports index 1.
    config.cards[1].cardIndex = 1;
    testsupport::SimulatedCards sim(config);
    CardClient first(0), second(3);
    EXPECT_EQ(first.Read(VIRTEX5_CARD_INDEX), 0u);
    EXPECT_EQ(second.Read(VIRTEX5_CARD_INDEX), 1u);
    second.Write(GRAY_SCALE_SEL, 0x13);
    EXPECT_EQ(first.Read(GRAY_SCALE_SEL), 0u);
    second.DmaWrite(Pattern(256, 0));
    EXPECT_EQ(first.Read(CUR_MARK), 0u);
    // TakeData goes by device number, not by list position. The 1000 is an upper limit, so the 256
    // bytes written come back without padding.
    EXPECT_EQ(sim->TakeData(3, 1000), Pattern(256, 0));
}

TEST(SimDriver, BarRecordComesFromTheConfiguration) {
    testsupport::SimulatedCards sim;
    auto driver = platform::GetCardDriver();
    auto h = driver->Open(simtest::DeviceName(0), platform::CardAccess::ReadWrite, false);
    std::array<std::uint8_t, platform::BarRecord::kSize> record{};
    std::uint32_t returned = 0;
    ASSERT_TRUE(driver->IoControl(h, platform::kIoctlGetBarInfo, {}, record, returned));
    EXPECT_EQ(returned, platform::BarRecord::kSize);
    // The fixture was built without a configuration, so the decoded record must equal the bars of
    // a default SimCardConfig.
    EXPECT_EQ(platform::BarRecord::Decode(record), sim::SimCardConfig{}.bars);
    std::array<std::uint8_t, 8> small{};
    EXPECT_FALSE(driver->IoControl(h, platform::kIoctlGetBarInfo, {}, small, returned)) << "short buffer";
    EXPECT_FALSE(driver->IoControl(h, 0x222000, {}, record, returned)) << "unknown control";
    driver->Close(h);
    // The same request succeeded above with this buffer, so only the closed handle can be the
    // reason for the refusal.
    EXPECT_FALSE(driver->IoControl(h, platform::kIoctlGetBarInfo, {}, record, returned)) << "closed handle";
}

TEST(SimDriver, RegisterFaultsHitTheChosenAccesses) {
    testsupport::SimulatedCards sim;
    CardClient card(0);
    // The skip counts only accesses that match the fault's offset. The write to GRAY_SCALE_SEL
    // uses none of it, so words 1 and 2 pass, word 3 fails and, with a count of 1, word 4 passes
    // again.
    sim->InjectFault(
        0, {.kind = sim::FaultKind::RegisterWrite, .skip = 2, .count = 1, .offset = VIRTEX5_CMD_FIFO});
    sim->InjectFault(0, {.kind = sim::FaultKind::RegisterRead,
                         .count = sim::Fault::kForever,
                         .offset = VIRTEX5_MSG_FIFO_DEPTH});
    EXPECT_TRUE(card.Write(GRAY_SCALE_SEL, 1)) << "another register";
    EXPECT_TRUE(card.Write(VIRTEX5_CMD_FIFO, 1));
    EXPECT_TRUE(card.Write(VIRTEX5_CMD_FIFO, 2));
    EXPECT_FALSE(card.Write(VIRTEX5_CMD_FIFO, 3)) << "the third word";
    EXPECT_TRUE(card.Write(VIRTEX5_CMD_FIFO, 4));
    // Words 1, 2 and 4 were stored, which gives 3. That is one short of the four words that make a
    // command frame, so they still wait in the FIFO.
    EXPECT_EQ(card.Read(CMD_DEPTH), 3u) << "a failed write adds no word";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(card.Read(VIRTEX5_MSG_FIFO_DEPTH));
    // A kForever fault does not wear out with use, so it has to be cleared before the register can
    // be read again.
    sim->ClearFaults();
    EXPECT_TRUE(card.Read(VIRTEX5_MSG_FIFO_DEPTH));
}

TEST(SimDriver, DmaFaultsFailOrShortenTransfers) {
    testsupport::SimulatedCards sim;
    CardClient card(0);
    sim->InjectFault(0, {.kind = sim::FaultKind::DmaWrite});
    // Both faults watch the same transfers. The first write fails by the first fault and also uses
    // up the skip of this one, so the second write is cut to 100 bytes and the third goes through
    // whole.
    sim->InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .skip = 1, .shortLength = 100});
    EXPECT_FALSE(card.DmaWrite(Pattern(256, 0)));
    EXPECT_EQ(card.DmaWrite(Pattern(256, 0)), 100u);
    EXPECT_EQ(card.DmaWrite(Pattern(256, 0)), 256u);
    // The failed write adds nothing: 0 + 100 + 256 = 356.
    EXPECT_EQ(card.Read(CUR_MARK), 356u);

    // Loop-back lets the card hand back what was written to it, so the 356 bytes from above serve
    // the reads below.
    card.Write(INT_ENABLE, kDdrLoopIntEnable);
    card.Write(DBG_CTL, kDdrLoopDbgCtl);
    sim->InjectFault(0, {.kind = sim::FaultKind::DmaRead});
    EXPECT_FALSE(card.DmaRead(128));
    EXPECT_EQ(card.DmaRead(128)->size(), 128u);
}

TEST(SimDriver, AVanishedCardFailsEveryHandle) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0, 3}));
    CardClient card(3);
    // Read gives an optional, so this asks whether a value came back. The mark of a fresh card is
    // 0 and still counts as success.
    ASSERT_TRUE(card.Read(CUR_MARK));
    ASSERT_TRUE(sim->RemoveCard(3));
    EXPECT_FALSE(card.Read(CUR_MARK));
    EXPECT_FALSE(card.DmaWrite(Pattern(128, 0)));
    EXPECT_FALSE(CardClient(3).IsOpen());

    sim::SimCardConfig back;
    back.deviceNumber = 3;
    ASSERT_TRUE(sim->AddCard(back));
    EXPECT_FALSE(card.Read(CUR_MARK)) << "a handle of the old card stays dead";
    EXPECT_TRUE(CardClient(3).Read(CUR_MARK));
}

TEST(SimDriver, OpenFaultsRefuseOpens) {
    testsupport::SimulatedCards sim;
    // With no count given the fault hits once: the first open is refused and the next one
    // succeeds.
    sim->InjectFault(0, {.kind = sim::FaultKind::Open});
    EXPECT_FALSE(CardClient(0).IsOpen());
    EXPECT_TRUE(CardClient(0).IsOpen());
}

TEST(SimDriver, InstallerListsTheCardsAndDisablingCutsTheirHandles) {
    auto config = testsupport::CardsAt({0, 3});
    // The foreign device makes the list three long. The cards come first, at positions 0 and 1,
    // which is why the loop below stops at 2.
    config.otherInstalledDevices.push_back({"Other maker", "PCI\\VEN_1234&DEV_0001\\1"});
    testsupport::SimulatedCards sim(config);
    auto driver = platform::GetCardDriver();

    auto devices = driver->ListDevices(platform::kCardSetupClass);
    ASSERT_EQ(devices.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(devices[i].manufacturer.find("TRAVOZ"), std::string::npos);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(devices[i].instanceId.rfind(platform::kCardHardwareId, 0), 0u);
    }
    EXPECT_TRUE(driver->ListDevices("{00000000-0000-0000-0000-000000000000}").empty());

    // Opened before the card is disabled, to show that a handle cut off then stays dead after the
    // card is enabled again.
    CardClient before(3);
    std::string error;
    // ChangeState takes the position in the device list, so 1 means the card with number 3.
    ASSERT_TRUE(
        driver->ChangeState(platform::kCardSetupClass, 1, platform::DeviceStateChange::Disable, error));
    EXPECT_FALSE(before.Read(CUR_MARK));
    EXPECT_FALSE(CardClient(3).IsOpen());
    EXPECT_TRUE(CardClient(0).IsOpen());
    ASSERT_TRUE(
        driver->ChangeState(platform::kCardSetupClass, 1, platform::DeviceStateChange::Enable, error));
    EXPECT_FALSE(before.Read(CUR_MARK));
    EXPECT_TRUE(CardClient(3).Read(CUR_MARK));

    // Valid positions are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(
        driver->ChangeState(platform::kCardSetupClass, 3, platform::DeviceStateChange::Enable, error));
    sim->InjectFault(0, {.kind = sim::FaultKind::StateChange});
    EXPECT_FALSE(
        driver->ChangeState(platform::kCardSetupClass, 0, platform::DeviceStateChange::Disable, error));
    EXPECT_FALSE(error.empty());
}

TEST(SimDriver, TraceRecordsFramesAndTransfersWithinItsLimits) {
    sim::SimConfig config;
    config.traceEntries = 4;
    testsupport::SimulatedCards sim(config);
    CardClient card(0);
    sim->ClearTrace();
    // Read high byte first, the four words spell the bytes 1 to 16, and the card joins them into
    // one 16-byte frame.
    for (std::uint32_t w : {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u})
        card.Write(VIRTEX5_CMD_FIFO, w);
    card.DmaWrite(Pattern(128, 7));

    auto trace = sim->Trace();
    ASSERT_EQ(trace.size(), 4u) << "the oldest entries went first";
    // The frame and the transfer are the newest entries, so a limit of four drops older ones and
    // keeps both.
    auto frames = OfKind(trace, sim::TraceKind::CommandFrame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, Pattern(16, 1));
    auto writes = OfKind(trace, sim::TraceKind::DmaWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].deviceNumber, 0);
    EXPECT_EQ(writes[0].length, 128u);
    EXPECT_EQ(writes[0].data, Pattern(128, 7));
}

TEST(SimDriver, TraceKeepsTheFirstBytesOfATransferLargerThanItsByteLimit) {
    sim::SimConfig config;
    config.traceBytes = 64;
    testsupport::SimulatedCards sim(config);
    CardClient card(0);
    sim->ClearTrace();
    card.DmaWrite(Pattern(256, 3));

    auto writes = OfKind(sim->Trace(), sim::TraceKind::DmaWrite);
    ASSERT_EQ(writes.size(), 1u);
    // The length tells what was transferred, while the data holds only the first 64 bytes, so the
    // two may differ.
    EXPECT_EQ(writes[0].length, 256u);
    const auto whole = Pattern(256, 3);
    EXPECT_EQ(writes[0].data, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 64));
}

} // namespace
