// The PCIe device layer against the simulated cards: binding, the command and message FIFOs, the DMA
// send with its high-water wait and abort, the data path reset and the head interface registers.

#include "device/pciedevice.h"

#include "platform/cardregisters.h"
#include "platform/events.h"
#include "platform/slicedwait.h"
#include "sim/framedecode.h"
#include "tests/device/device_fixture.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace device;
using namespace platform::cardreg;
using devicetest::DeviceTest;
using devicetest::Pattern;
using devicetest::TwoCards;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t MB = 1u << 20;

// Gives the last two characters of the device name, which are the card's two-digit number, or
// "none" without a card. The name must have at least two characters, or substr throws.
std::string Ending(CPcieCard* card) {
    return card ? card->DeviceName().substr(card->DeviceName().size() - 2) : "none";
}

// Gives the four FIFO words expected for a packet. The check byte is filled in on a copy, so the
// caller's packet stays without one, just as OutCom leaves it.
std::array<std::uint32_t, 4> WordsOf(const BoardPacket& packet) {
    BoardPacket p = packet;
    p.FillCheck();
    return ToFifoWords(p.Bytes());
}

// A card driver whose DMA writes hang, as a stuck transfer would: each waits for `release` at most
// `delay`. `writing` is set once a write has begun.
class SlowDmaDriver : public platform::CardDriver {
public:
    SlowDmaDriver(std::shared_ptr<platform::CardDriver> inner, milliseconds delay)
        : inner_(std::move(inner)), delay_(delay) {}
    platform::ManualResetEvent writing;
    platform::ManualResetEvent release;
    // Atomic because the sending thread counts it up while the test thread polls it.
    std::atomic<int> statusReads{0}; // reads of the interrupt status, as a send makes them

    platform::CardHandle Open(std::string_view n, platform::CardAccess a, bool o) override {
        return inner_->Open(n, a, o);
    }
    void Close(platform::CardHandle h) override { inner_->Close(h); }
    bool IoControl(platform::CardHandle h, std::uint32_t c, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::uint32_t& r) override {
        // The call goes to the inner driver first, because the register offset is decoded from the
        // reply in `out`. The size test must stay ahead of the decoding, since first<kSize>()
        // needs that many bytes.
        bool ok = inner_->IoControl(h, c, in, out, r);
        if (c == platform::kIoctlReadRegister && out.size() == platform::RegisterBlock::kSize &&
            platform::RegisterBlock::Decode(out.first<platform::RegisterBlock::kSize>()).offset ==
                VIRTEX5_INT_PENDING)
            ++statusReads;
        return ok;
    }
    bool Read(platform::CardHandle h, std::span<std::uint8_t> b, std::uint32_t& t) override {
        return inner_->Read(h, b, t);
    }
    bool Write(platform::CardHandle h, std::span<const std::uint8_t> b, std::uint32_t& t) override {
        // Set before the wait, so a test that has seen `writing` knows the sending thread is
        // inside the driver and has not moved any data yet. Once `release` is set, later writes
        // pass without delay until it is reset.
        writing.Set();
        release.Wait(static_cast<int>(delay_.count()));
        return inner_->Write(h, b, t);
    }
    std::vector<platform::InstalledDevice> ListDevices(std::string_view s) override {
        return inner_->ListDevices(s);
    }
    bool ChangeState(std::string_view s, std::size_t i, platform::DeviceStateChange st,
                     std::string& e) override {
        return inner_->ChangeState(s, i, st, e);
    }

private:
    std::shared_ptr<platform::CardDriver> inner_;
    milliseconds delay_;
};

// Cards behind a SlowDmaDriver whose writes each hang for `delay` unless released, and a device
// connected to them.
class SlowCards : public DeviceTest {
protected:
    // Puts the slow driver around the simulated one that MakeDevice installs, then builds a new
    // list and device on top of it. With a delay of 0 the writes do not hang, and the wrapper only
    // serves to count status reads.
    CVqPCIE& ConnectSlow(milliseconds delay, DeviceWaits waits = devicetest::FastWaits()) {
        MakeDevice();
        // The device was built on the old list, so it has to go before the list is replaced below.
        device.reset();
        slow = std::make_shared<SlowDmaDriver>(platform::GetCardDriver(), delay);
        platform::SetCardDriver(slow);
        list = std::make_unique<CPcieDeviceList>();
        device = std::make_unique<CVqPCIE>(*list, waits);
        device->ReconnectDevice();
        return *device;
    }
    std::shared_ptr<SlowDmaDriver> slow;
};

// --- binding -----------------------------------------------------------------------------------------

class Binding : public DeviceTest {};

// TwoCards(a, b) gives card 0 the index a and card 1 the index b. With two output cards, the card
// with index 1 becomes the primary one. If both have 1, card 0 is taken; if both have 0, card 1 is
// primary. With one output card, the last row shows card 0 bound although card 1 has index 1.
TEST_F(Binding, CardIndexPicksThePrimaryCardOfTwo) {
    struct Case {
        int outputCards;
        sim::SimConfig config;
        std::string primary, secondary;
    } cases[] = {
        {2, TwoCards(1, 0), "00", "01"},
        {2, TwoCards(0, 1), "01", "00"},
        {2, TwoCards(1, 1), "00", "01"},
        {2, TwoCards(0, 0), "01", "00"},
        {2, testsupport::CardsAt({0}), "00", "none"},
        {1, TwoCards(0, 1), "00", "none"},
    };
    for (auto& c : cases) {
        Machine().OutputCardNum = c.outputCards;
        auto& dev = MakeDevice(c.config);
        EXPECT_EQ(dev.ReconnectDevice(), 1);
        EXPECT_EQ(Ending(dev.PrimaryCard()), c.primary);
        EXPECT_EQ(Ending(dev.SecondaryCard()), c.secondary);
        EXPECT_EQ(dev.GetDeviceStatus(), kDeviceBound);
    }
}

TEST_F(Binding, BoundCardsTransferIn128ByteUnitsAndLogTheirIndexes) {
    SetDebugLog(true);
    Machine().OutputCardNum = 2;
    auto config = TwoCards(0, 1);
    // Both cards start at 64, so finding 128 afterwards proves that binding set the size.
    for (auto& card : config.cards)
        card.writeTlpSize = card.readTlpSize = 64;
    auto& dev = Connect(config);
    for (CPcieCard* card : {dev.PrimaryCard(), dev.SecondaryCard()}) {
        EXPECT_EQ(card->TlpSizes().writeSize, 128);
        EXPECT_EQ(card->TlpSizes().readSize, 128);
    }
    EXPECT_TRUE(Logged("Device(0) VIRTEX5_CARD_INDEX: 0"));
    EXPECT_TRUE(Logged("Device(1) VIRTEX5_CARD_INDEX: 1"));
}

TEST_F(Binding, ReconnectFollowsTheCardsThatAreThere) {
    auto& dev = MakeDevice();
    // Making the device binds nothing; the status stays absent until ReconnectDevice is called.
    EXPECT_EQ(dev.GetDeviceStatus(), kDeviceAbsent);
    EXPECT_EQ(dev.ReconnectDevice(), 1);
    Sim().RemoveCard(0);
    EXPECT_EQ(dev.DisconnectDevice(), 0);
    EXPECT_EQ(dev.GetDeviceStatus(), kDeviceAbsent);
    // With no card bound a command returns 0, as nothing was sent, while a status read returns -1.
    EXPECT_EQ(dev.OutCom(BoardPacket(MCB, 0x0100).Bytes()), 0);
    EXPECT_EQ(dev.ReadIntStatus(), -1);
    dev.ResetDevicePipe(); // nothing to reset
    // The trace is not cleared in this test, so this also shows that binding the card wrote no
    // register.
    EXPECT_TRUE(OfKind(sim::TraceKind::RegisterWrite).empty());
}

// A card taken out and put back: the device's handle on the old card is dead, so it does not count as
// bound, and the reconnection binds the card that is there now; commands reach it again.
TEST_F(Binding, ACardTakenOutAndPutBackIsBoundAgainByTheReconnection) {
    auto& dev = Connect();
    ASSERT_EQ(dev.GetDeviceStatus(), kDeviceBound);
    ASSERT_TRUE(Sim().RemoveCard(0));
    ASSERT_TRUE(Sim().AddCard(sim::SimCardConfig{}));
    EXPECT_EQ(dev.GetDeviceStatus(), kDeviceAbsent) << "the stale card does not answer";
    // A card is still bound but its handle is dead, so the result is negative, unlike the 0 that
    // OutCom gives when no card is bound.
    EXPECT_LT(dev.OutCom(BoardPacket(MCB, 0x0100).Bytes()), 0);
    EXPECT_EQ(dev.ReconnectDevice(), 1);
    EXPECT_EQ(dev.GetDeviceStatus(), kDeviceBound);
    // Drops what the failed command and the reconnection left behind, so the frame counted below
    // can only be the new command.
    Sim().ClearTrace();
    EXPECT_EQ(dev.OutCom(BoardPacket(MCB, 0x0100).Bytes()), 16);
    EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(Binding, ReconnectStopsARunningSendBeforeTheCardsGo) {
    auto& dev = Connect();
    dev.PrimaryCard()->WriteRegister(HW_MARK, 1024); // the send waits after its first block
    // 16 MB make two blocks of 8 MB. The first alone fills the buffer far beyond the mark of 1024,
    // so the send waits before its second block.
    std::vector<std::uint8_t> pass(16 * MB, 1);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    // Without this wait the reconnection could run before the send has started and would have
    // nothing to stop.
    while (OfKind(sim::TraceKind::DmaWrite).empty())
        std::this_thread::yield();
    EXPECT_EQ(dev.ReconnectDevice(), 1);
    EXPECT_FALSE(dev.SendBusy());
    // The stopped send reports the one block that reached the card, not the length it was given.
    EXPECT_EQ(sending.get(), static_cast<int>(8 * MB));
}

// --- command FIFO ------------------------------------------------------------------------------------

class CommandFifo : public DeviceTest {};

TEST_F(CommandFifo, PacketGoesAsFourWordsWithItsCheckByte) {
    SetDebugLog(true);
    auto& dev = Connect();
    BoardPacket packet(MCB, 0x6313);
    packet.SetData(0, 1);
    EXPECT_EQ(dev.OutCom(packet.Bytes()), 16);
    // OutCom adds the check byte to what it sends, not to the caller's bytes. This has to be
    // tested before FillCheck below changes the packet.
    EXPECT_EQ(packet.Check(), 0) << "the caller's packet stays as it was";

    auto writes = OfKind(sim::TraceKind::RegisterWrite);
    ASSERT_EQ(writes.size(), 4u);
    auto words = WordsOf(packet);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(writes[k].offset, VIRTEX5_CMD_FIFO);
        EXPECT_EQ(writes[k].value, words[k]);
    }
    // The packet's first byte, 0x55, lands in the top eight bits of the first word.
    EXPECT_EQ(writes[0].value >> 24, 0x55u);
    EXPECT_TRUE(Frames().at(0).frame->crcOk);
    packet.FillCheck();
    // The longest text is "0xff " with its closing null, six characters, so eight are enough.
    char check[8];
    std::snprintf(check, sizeof check, "0x%x ", packet.Check());
    EXPECT_TRUE(
        Logged("--> OutCom: 16 bytes ( 0x55 0x20 0x13 0x63 0xf0 0x1 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 " +
               std::string(check) + ")"));
}

TEST_F(CommandFifo, SecondCardTakesEveryPacketButTheFiringBoards) {
    Machine().OutputCardNum = 2;
    auto& dev = Connect(TwoCards(1, 0));
    // The packet for the firing board is dropped for the second card with a result of 0, which is
    // neither a failure nor a send; no register is written.
    EXPECT_EQ(dev.OutCom(BoardPacket(MB_FIRE, 0x0390).Bytes(), Card::Secondary), 0);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(dev.OutCom(BoardPacket(MCB, 0x0390).Bytes(), Card::Secondary), 16);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].deviceNumber, 1);
    EXPECT_EQ(frames[0].frame->destination, MCB);
}

TEST_F(CommandFifo, ShortFramesArePaddedWithZerosAndLongOnesRefused) {
    auto& dev = Connect();
    const std::uint8_t legacy[4] = {0x8C, 0x10, 0x27, 0x00};
    // The result counts the caller's 4 bytes, although four whole words, 16 bytes, go into the
    // FIFO.
    EXPECT_EQ(dev.OutCom(legacy), 4);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<std::uint8_t> padded{0x8C, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frames[0].data, padded) << "no check byte on a legacy frame";

    Sim().ClearTrace();
    std::vector<std::uint8_t> xaar(20, 0xEE);
    // The length is tested before the first word goes out. A frame cut off at 16 bytes would reach
    // the boards as a wrong command, so nothing at all may be written.
    EXPECT_EQ(dev.OutCom(xaar), -1);
    EXPECT_TRUE(OfKind(sim::TraceKind::RegisterWrite).empty());
    EXPECT_TRUE(Logged("OutCom: a frame of 20 bytes does not fit the command FIFO"));
}

TEST_F(CommandFifo, FailedWordIsLoggedAndReportedAsAFailure) {
    SetDebugLog(true);
    auto& dev = Connect();
    // Skipping three writes lets words 0 to 2 through and fails the fourth, which the log names
    // reg[3].
    Sim().InjectFault(
        0, {.kind = sim::FaultKind::RegisterWrite, .skip = 3, .count = 1, .offset = VIRTEX5_CMD_FIFO});
    EXPECT_EQ(dev.SendCommand(3000, -1, -1, -1, -1, -1), -1);
    EXPECT_TRUE(Logged("WriteRegister VIRTEX5_CMD_FIFO error reg[3]!"));
    auto log = CommandLog();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().starts_with("--> OutCom: 16 bytes(ERR) ( 0x55 0x20 0x0 0x1 0xf0 ")) << log.back();

    // Only the second FIFO write fails and later ones would succeed, yet the whole command must
    // still return -1.
    Sim().InjectFault(
        0, {.kind = sim::FaultKind::RegisterWrite, .skip = 1, .count = 1, .offset = VIRTEX5_CMD_FIFO});
    EXPECT_EQ(dev.SendCommand(3013, -1, -1, -1, -1, -1), -1) << "a lost packet in the middle of a series";
    EXPECT_TRUE(Logged("WriteRegister VIRTEX5_CMD_FIFO error reg[1]!"));
}

// --- message FIFO ------------------------------------------------------------------------------------

class MessageFifo : public DeviceTest {
protected:
    // Builds a message as a board would send it: addressed to the workstation, with the sender in
    // byte 4 and the first data byte in byte 5. The check byte is filled in last because it
    // depends on the other bytes.
    static BoardPacket Reply(std::uint16_t word, std::uint8_t d0) {
        BoardPacket p(kWorkstation, word);
        p.Bytes()[4] = MCB;
        p.SetData(0, d0);
        p.FillCheck();
        return p;
    }
    // Pushes bare words, so a test can leave a message incomplete or put the stream out of step;
    // the other overload pushes a whole message.
    void Push(std::span<const std::uint32_t> words) { Sim().PushMessageWords(0, words); }
    void Push(const BoardPacket& p) { Sim().PushReply(0, p.Bytes()); }
    int Read(PacketBytes& message) {
        // Starting from -1 shows that InCom sets the length itself on both outcomes: 16 with a
        // message, 0 without one.
        int length = -1;
        int r = device->InCom(message, length);
        EXPECT_EQ(length, r ? 16 : 0);
        return r;
    }
};

TEST_F(MessageFifo, MessageIsReadWholeAndLogged) {
    SetDebugLog(true);
    Connect();
    PacketBytes message{};
    EXPECT_EQ(Read(message), 0) << "empty FIFO";
    auto reply = Reply(0x4301, 1);
    Push(reply);
    EXPECT_EQ(Read(message), 1);
    EXPECT_EQ(message, reply.Bytes());
    EXPECT_TRUE(CommandLog().back().starts_with("<-- InCom : 16 bytes ( 0x55 0xf0 0x1 0x43 0x20 0x1 "))
        << CommandLog().back();
}

TEST_F(MessageFifo, HalfAMessageWaitsInTheFifoForItsRest) {
    SetDebugLog(true);
    Connect();
    auto reply = Reply(0x4301, 7);
    auto words = ToFifoWords(reply.Bytes());
    // Two of the four words are there. Both reads below must return 0 without losing them, or the
    // message could not be completed later.
    Push(std::span(words).first(2));
    PacketBytes message{};
    EXPECT_EQ(Read(message), 0);
    EXPECT_TRUE(Logged("VIRTEX5_MSG_FIFO_DEPTH < 4"));
    EXPECT_EQ(Read(message), 0);

    // Six words now arrive behind the waiting two: the rest of the first message and the whole of
    // the next. Each read must take exactly four of the eight for both messages to come out right.
    Push(std::span(words).last(2));
    auto next = Reply(0x1315, 0);
    Push(next);
    EXPECT_EQ(Read(message), 1);
    EXPECT_EQ(message, reply.Bytes());
    EXPECT_EQ(Read(message), 1) << "the stream stays in step";
    EXPECT_EQ(message, next.Bytes());
}

TEST_F(MessageFifo, OutOfStepStreamFindsTheNextGoodMessage) {
    Connect();
    auto first = Reply(0x4301, 1), second = Reply(0x1103, 2);
    // Seven words are pushed: one stray, two of a broken message and four good ones. Reading in
    // fixed groups of four would join the first three to the start of the good message and lose
    // it, so the reader has to step forward until a whole message checks out.
    auto w1 = ToFifoWords(first.Bytes());
    const std::uint32_t stray[] = {0x12345678};
    Push(stray);                  // a word too many
    Push(std::span(w1).first(2)); // and half a message whose rest never comes
    Push(second);
    PacketBytes message{};
    EXPECT_EQ(Read(message), 1);
    EXPECT_EQ(message, second.Bytes());
    EXPECT_EQ(Read(message), 0);
}

TEST_F(MessageFifo, DamagedMessageIsDroppedAndLogged) {
    Connect();
    auto damaged = Reply(0x4301, 1);
    // Flips one bit of the check byte, so the message has its full length and proper start but
    // fails the check.
    damaged.Bytes()[15] ^= 0x01;
    Push(damaged);
    PacketBytes message{};
    EXPECT_EQ(Read(message), 0);
    EXPECT_TRUE(Logged("LAST COMMAND CRC ERROR!"));
    // The same message undamaged must come through next, which shows that dropping the bad one
    // left the stream in step.
    auto intact = Reply(0x4301, 1);
    Push(intact);
    EXPECT_EQ(Read(message), 1);
    EXPECT_EQ(message, intact.Bytes());
}

TEST_F(MessageFifo, FailedReadsAreLoggedAndLoseNoWord) {
    auto& dev = Connect();
    auto reply = Reply(0x4301, 3);
    Push(reply);
    Sim().InjectFault(0, {.kind = sim::FaultKind::RegisterRead, .offset = VIRTEX5_MSG_FIFO_DEPTH});
    PacketBytes message{};
    EXPECT_EQ(Read(message), 0);
    EXPECT_TRUE(Logged("ReadRegister VIRTEX5_MSG_FIFO_DEPTH error!"));
    // Two words are read before the third read fails. The next call still returns the complete
    // message, so the words already taken must be kept between calls.
    Sim().InjectFault(0, {.kind = sim::FaultKind::RegisterRead, .skip = 2, .offset = VIRTEX5_MSG_FIFO});
    EXPECT_EQ(Read(message), 0);
    EXPECT_TRUE(Logged("ReadRegister VIRTEX5_MSG_FIFO error!"));
    EXPECT_EQ(Read(message), 1);
    EXPECT_EQ(message, reply.Bytes());

    Sim().InjectFault(0, {.kind = sim::FaultKind::RegisterRead, .offset = VIRTEX5_INT_PENDING});
    EXPECT_EQ(dev.ReadIntStatus(), -1);
    EXPECT_TRUE(Logged("ReadRegister VIRTEX5_INT_PENDING error!"));
}

// --- DMA ---------------------------------------------------------------------------------------------

class PassData : public SlowCards {
protected:
    // Lists the lengths of one card's DMA writes in the order they happened, so a test can see how
    // a pass was cut into blocks.
    std::vector<std::uint32_t> DmaLengths(int deviceNumber = 0) {
        std::vector<std::uint32_t> lengths;
        for (const auto& e : OfKind(sim::TraceKind::DmaWrite))
            if (e.deviceNumber == deviceNumber)
                lengths.push_back(e.length);
        return lengths;
    }
    // True once the send has found the buffer above its high water after its first block (bounded).
    bool SendIsWaiting() {
        WaitForFirstBlock();
        // The send reads the status once before each block, so the second read means it has
        // finished block one and is looking at the full buffer. This needs ConnectSlow, since only
        // the slow driver counts the reads.
        return platform::SleepUnless(5000, 1, [&] { return slow->statusReads.load() >= 2; });
    }
    // Leaves the card's buffer above its high water after the first block.
    void LowHighWater() { device->PrimaryCard()->WriteRegister(HW_MARK, 1024); }
    void WaitForFirstBlock() {
        // Must be called with a send under way, because it ends only when a DMA write shows up in
        // the trace.
        while (DmaLengths().empty())
            std::this_thread::yield();
    }
};

TEST_F(PassData, PassGoesInBlocksOfEightMegabytes) {
    auto& dev = Connect();
    auto pass = Pattern(20 * MB, 3);
    EXPECT_EQ(dev.SendPassData(pass, {}), static_cast<int>(20 * MB));
    // 20 MB are cut into 8, 8 and 4; the data taken back from the card then shows that the blocks
    // join without a gap.
    EXPECT_EQ(DmaLengths(), (std::vector<std::uint32_t>{8 * MB, 8 * MB, 4 * MB}));
    EXPECT_EQ(Sim().TakeData(0, 20 * MB), pass);
    EXPECT_FALSE(dev.SendBusy());
}

TEST_F(PassData, TwoCardsTakeTheirOwnDataSideBySide) {
    Machine().OutputCardNum = 2;
    auto& dev = Connect(TwoCards(0, 1));
    auto first = Pattern(10 * MB, 1), second = Pattern(10 * MB, 2);
    // The result is the length sent to each card, 10 MB, and not the sum of both. The first buffer
    // goes to the primary card, which is card 1 here because it has index 1.
    EXPECT_EQ(dev.SendPassData(first, second), static_cast<int>(10 * MB));
    EXPECT_EQ(DmaLengths(1), (std::vector<std::uint32_t>{8 * MB, 2 * MB})) << "card 1 is the primary card";
    EXPECT_EQ(DmaLengths(0), (std::vector<std::uint32_t>{8 * MB, 2 * MB}));
    EXPECT_EQ(Sim().TakeData(1, 10 * MB), first);
    EXPECT_EQ(Sim().TakeData(0, 10 * MB), second);

    // The second card would need 10 MB but gets only 1 MB, so the send is refused for both cards.
    EXPECT_EQ(dev.SendPassData(first, std::span(second).first(MB)), 0) << "a second buffer too short";
}

TEST_F(PassData, FailedOrRefusedBlockEndsTheSendShort) {
    auto& dev = Connect();
    // Block one goes through and block two fails, so the result is 8 MB and the last 4 MB are not
    // tried.
    Sim().InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .skip = 1});
    auto pass = Pattern(20 * MB, 5);
    EXPECT_EQ(dev.SendPassData(pass, {}), static_cast<int>(8 * MB));
    EXPECT_TRUE(Logged("DMA ERROR!"));

    // a length the card refuses moves nothing and must not count as sent
    EXPECT_EQ(dev.SendPassData(std::span(pass).first(1000), {}), 0);
    EXPECT_EQ(DmaLengths(), (std::vector<std::uint32_t>{8 * MB}));
}

TEST_F(PassData, EmptyPassLogsItsStartAndEnd) {
    SetDebugLog(true);
    auto& dev = Connect();
    EXPECT_EQ(dev.WritePipe0({}), 0);
    auto log = CommandLog();
    // Exactly three lines: even an empty pass logs the buffer state before and after and a closing
    // summary.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Start WritePipe0: CUR_WM = 0  CUR_WR_PTR = 0  CUR_RD_PTR = 0");
    EXPECT_EQ(log[1], "End WritePipe0: CUR_WM = 0  CUR_WR_PTR = 0  CUR_RD_PTR = 0");
    EXPECT_EQ(log[2], "One Pass Date Output. ( Send:0  Actually:0 )");
}

TEST_F(PassData, SendWaitsAboveHighWaterUntilTheHeadsDrainTheBuffer) {
    auto& dev = ConnectSlow(milliseconds(0));
    LowHighWater();
    auto pass = Pattern(16 * MB, 9);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    ASSERT_TRUE(SendIsWaiting());
    EXPECT_EQ(DmaLengths().size(), 1u);
    // The status reads 2 while the buffer is above its high water, the condition the send is
    // waiting on.
    EXPECT_EQ(dev.ReadIntStatus(), 2);
    // Taking the 8 MB of block one empties the buffer, so the next poll lets the second and last
    // block go.
    Sim().TakeData(0, 8 * MB);
    EXPECT_EQ(sending.get(), static_cast<int>(16 * MB));
}

TEST_F(PassData, SendAboveHighWaterGoesOnWhenTheBoardsReportTheirDataTaken) {
    Machine().OutputInterface = kBoardTypePcieV3; // packet boards report what the heads took
    DeviceWaits waits;
    waits.highWaterPoll = milliseconds(60000); // only the report can end the wait in time
    auto& dev = ConnectSlow(milliseconds(0), waits);
    LowHighWater();
    auto pass = Pattern(16 * MB, 9);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    ASSERT_TRUE(SendIsWaiting());
    // The buffer must be drained before the report is pushed. The report makes the send look
    // again, and if it still found the buffer full it would go back to a poll of 60 seconds.
    Sim().TakeData(0, 8 * MB);
    BoardPacket taken(kWorkstation, 0x395);
    taken.Bytes()[4] = MCB;
    taken.FillCheck();
    Sim().PushReply(0, taken.Bytes());
    BoardReplyState state;
    int length = 0;
    EXPECT_EQ(dev.ReadDeviceMessage(state, nullptr, length), kReplyPrintDataReceived);
    const bool done = sending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // If the report did not wake the send, get() below would block for the rest of the long poll,
    // so the send is stopped first and then expected to give just its first block.
    if (!done)
        dev.StopSendingPrintData();
    EXPECT_TRUE(done);
    EXPECT_EQ(sending.get(), static_cast<int>(done ? 16 * MB : 8 * MB));
}

TEST_F(PassData, AbortDuringTheHighWaterWaitEndsTheSendAtOnce) {
    auto& dev = ConnectSlow(milliseconds(0), DeviceWaits{}); // the machine's 500 ms steps
    SetDebugLog(true);
    LowHighWater();
    auto pass = Pattern(16 * MB, 9);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    ASSERT_TRUE(SendIsWaiting());
    // The send sleeps in steps of 500 ms. Ending in less than one step shows that the stop wakes
    // the wait itself and is not just noticed at the next poll.
    auto stop = Clock::now();
    dev.StopSendingPrintData();
    EXPECT_EQ(sending.get(), static_cast<int>(8 * MB));
    EXPECT_LT(Clock::now() - stop, milliseconds(500));
    EXPECT_TRUE(Logged("StopSendingPrintData"));
    EXPECT_TRUE(Logged("Stop Send Data"));
}

// --- data path reset and registers -------------------------------------------------------------------

class CardRegisters : public SlowCards {
protected:
    // Gives card number, offset and value of each register write in order. Command FIFO writes are
    // left out, so commands sent along the way do not disturb the comparison.
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> Writes() {
        std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> out;
        for (const auto& e : OfKind(sim::TraceKind::RegisterWrite))
            if (e.offset != VIRTEX5_CMD_FIFO)
                out.emplace_back(e.deviceNumber, e.offset, e.value);
        return out;
    }
};

TEST_F(CardRegisters, ResetWritesInterruptEnableAndTwoResetsToBothCards) {
    SetDebugLog(true);
    Machine().OutputCardNum = 2;
    auto& dev = Connect(TwoCards(1, 0));
    dev.ResetDevicePipe();
    using W = std::tuple<int, std::uint32_t, std::uint32_t>;
    // The order goes step by step across the cards: interrupt enable on both, then the first reset
    // on both, then the second. Finishing one card before starting the other would fail here.
    EXPECT_EQ(Writes(), (std::vector<W>{{0, INT_ENABLE, 0x18},
                                        {1, INT_ENABLE, 0x18},
                                        {0, RESET_n, 0},
                                        {1, RESET_n, 0},
                                        {0, RESET_n, 0},
                                        {1, RESET_n, 0}}));
    EXPECT_TRUE(Logged("ResetDevicePipe"));
}

TEST_F(CardRegisters, ResetDuringASendWaitsForTheSendToEnd) {
    auto& dev = Connect();
    dev.PrimaryCard()->WriteRegister(HW_MARK, 1024);
    // Clears the trace after the mark is written, so what follows holds only the send and the
    // reset.
    Sim().ClearTrace();
    auto pass = Pattern(16 * MB, 1);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    while (OfKind(sim::TraceKind::DmaWrite).empty())
        std::this_thread::yield();
    dev.ResetDevicePipe();
    EXPECT_FALSE(dev.SendBusy()) << "the send had ended before the card was touched";
    EXPECT_EQ(sending.get(), static_cast<int>(8 * MB));
    auto trace = Sim().Trace();
    auto dma =
        std::find_if(trace.begin(), trace.end(), [](auto& e) { return e.kind == sim::TraceKind::DmaWrite; });
    auto reset = std::find_if(trace.begin(), trace.end(), [](auto& e) {
        return e.kind == sim::TraceKind::RegisterWrite && e.offset == INT_ENABLE;
    });
    // Positions in the trace are compared: the DMA write must come before INT_ENABLE, the first
    // register the reset writes.
    EXPECT_LT(dma - trace.begin(), reset - trace.begin());
}

// For sends that hang inside the driver, where a stop request cannot take effect until the write
// returns.
class StuckSend : public CardRegisters {};

TEST_F(StuckSend, ResetStopsWaitingForAStuckSendAndSaysSo) {
    // The write hangs for 700 ms while the reset waits 300 ms for it. The bound of 600 ms below
    // therefore proves that the reset gave up before the write came back.
    auto& dev = ConnectSlow(milliseconds(700));
    auto pass = Pattern(MB, 1);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    ASSERT_TRUE(slow->writing.Wait(5000));
    auto start = Clock::now();
    dev.ResetDevicePipe();
    EXPECT_LT(Clock::now() - start, milliseconds(600));
    EXPECT_TRUE(Logged("ResetDevicePipe: the data send did not stop within 300 ms"));
    // After giving up, the reset still writes its registers through to the last one.
    EXPECT_EQ(Writes().back(), std::make_tuple(0, RESET_n, 0u));
    // Lets the hanging write finish before the pass buffer and the device it uses are destroyed.
    sending.get();
}

// The card a send is writing to must not be closed or replaced under it: the reconnection is refused
// while the send runs, and goes ahead once it has ended.
TEST_F(StuckSend, ReconnectDuringASendThatDoesNotStopIsRefused) {
    // The write hangs for up to 5 seconds, far beyond the 300 ms the reconnection waits, so it is
    // still running when the refusal comes.
    auto& dev = ConnectSlow(milliseconds(5000));
    CPcieCard* bound = dev.PrimaryCard();
    auto pass = Pattern(MB, 2);
    auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
    ASSERT_TRUE(slow->writing.Wait(5000));
    EXPECT_EQ(dev.ReconnectDevice(), -1);
    EXPECT_EQ(dev.PrimaryCard(), bound);
    EXPECT_TRUE(Logged("ReconnectDevice: the data send did not stop within 300 ms, the cards stay bound"));
    slow->release.Set();
    // The whole pass is a single block already inside the driver, so it completes in full even
    // though the reconnection asked the send to stop.
    EXPECT_EQ(sending.get(), static_cast<int>(MB));
    EXPECT_EQ(Sim().TakeData(0, MB), pass);
    EXPECT_EQ(dev.ReconnectDevice(), 1);
}

// A stop given as soon as a send has begun ends it before its second block, however close to the start
// it lands; a send that begins after the stop is not touched by it.
TEST_F(StuckSend, StopLandingAtTheStartOfASendIsNotLost) {
    auto& dev = ConnectSlow(milliseconds(5000));
    auto pass = Pattern(16 * MB, 3);
    // The stop lands at a slightly different point of the send each time, so the race is tried 20
    // times.
    for (int round = 0; round < 20; ++round) {
        // The event stays set from the round before and has to be reset, or this round's first
        // write would not hang.
        slow->release.Reset();
        auto sending = std::async(std::launch::async, [&] { return dev.SendPassData(pass, {}); });
        // Spins without yielding, so that the stop comes as soon as possible after the send is
        // marked busy.
        while (!dev.SendBusy())
            ;
        dev.StopSendingPrintData();
        // Released only after the stop is given, so the first block cannot finish before it. The
        // result is then 8 MB, or 0 if the stop came before that block.
        slow->release.Set();
        EXPECT_LE(sending.get(), static_cast<int>(8 * MB)) << "round " << round;
        // Empties the card's buffer, so data left from this round cannot hold up the next send.
        Sim().TakeData(0, 16 * MB);
    }
    // The event is still set from the last round, so nothing hangs. The full 16 MB show that
    // earlier stops do not carry over to a new send.
    EXPECT_EQ(dev.SendPassData(pass, {}), static_cast<int>(16 * MB));
}

// A card whose buffer the heads do not drain holds a send no longer than its limit: the send returns
// what the card took and says why in the log, and the pass sender decides what the job does.
TEST_F(PassData, ABufferThatDoesNotDrainEndsTheSendAtItsLimit) {
    EXPECT_EQ(DeviceWaits{}.highWaterLimit, milliseconds(5000)) << "the machine's limit";
    auto waits = devicetest::FastWaits();
    // A limit of 500 ms with polls of 100 ms gives the send several looks at the buffer before it
    // gives up.
    waits.highWaterLimit = milliseconds(500);
    waits.highWaterPoll = milliseconds(100);
    auto& dev = ConnectSlow(milliseconds(0), waits);
    dev.PrimaryCard()->WriteRegister(HW_MARK, 1024); // above its high water after the first block
    auto pass = Pattern(16 * MB, 5);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dev.SendPassData(pass, {}), static_cast<int>(8 * MB));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(500));
    EXPECT_LT(took, milliseconds(2500));
    // The log gives bytes: 8 MB are 8388608 and 16 MB are 16777216.
    EXPECT_TRUE(
        Logged("The card's buffer stayed above its high water for 500 ms; 8388608 of 16777216 bytes sent"));
}

// A card whose interrupt status cannot be read does not report a pass as sent.
TEST_F(CardRegisters, FailingStatusReadDuringASendFailsTheSend) {
    auto& dev = Connect();
    // The fault never wears off, so repeated reads cannot get past it. As the status is read
    // before the first block, no DMA write may appear and the result is 0.
    Sim().InjectFault(0, {.kind = sim::FaultKind::RegisterRead,
                          .skip = 0,
                          .count = sim::Fault::kForever,
                          .offset = VIRTEX5_INT_PENDING});
    auto pass = Pattern(8 * MB, 4);
    EXPECT_EQ(dev.SendPassData(pass, {}), 0);
    EXPECT_TRUE(OfKind(sim::TraceKind::DmaWrite).empty());
    EXPECT_TRUE(Logged("ReadRegister VIRTEX5_INT_PENDING error!"));
}

TEST_F(CardRegisters, HeadInterfaceFollowsHeadTypeAndDataWidth) {
    SetDebugLog(true);
    // A given bit count of -1 falls back on the setting: row one uses 2. In row two the given 1
    // wins over the setting 2. The upper hex digit of `gray` is 1 for 2 or 3 bits and 0 for 0 or
    // 1, and the lower digit follows the head. `fiber` is 3 for an output width of 64 and 1 for
    // the others; `widthCode` is 2 where the upper digit is 1, else 1.
    struct Case {
        std::string head;
        int bitsSetting, bitsGiven, outputBitWidth;
        std::uint32_t gray, fiber;
        std::uint8_t widthCode;
    } cases[] = {
        {"KM512i", 2, -1, 32, 0x13, 1, 2},       {"KM512i", 2, 1, 64, 0x03, 3, 1},
        {"Kyocera-KJ4A", 1, -1, 16, 0x01, 1, 1}, {"Ricoh Gen6", 0, 2, 16, 0x12, 1, 2},
        {"KM1024i", 1, 0, 16, 0x00, 1, 1},       {"Polaris512", 1, 3, 16, 0x10, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head + " " + std::to_string(c.bitsGiven));
        Machine().CurrentPrinter.HeadManufacturer = c.head;
        Machine().BitsPerPixel = c.bitsSetting;
        Machine().OutputBitWidth = c.outputBitWidth;
        // The settings are changed before connecting, and each row gets a newly connected device,
        // so the writes compared below belong to that row alone.
        auto& dev = Connect();
        dev.ConfigureHeadInterface(c.bitsGiven);
        using W = std::tuple<int, std::uint32_t, std::uint32_t>;
        EXPECT_EQ(Writes(), (std::vector<W>{{0, GRAY_SCALE_SEL, c.gray}, {0, FIBER_CHANNEL, c.fiber}}));
        auto frames = Frames();
        ASSERT_GE(frames.size(), 1u);
        EXPECT_EQ(frames[0].frame->destination, CB);
        EXPECT_EQ(frames[0].frame->identifierWord, 0x110A);
        EXPECT_EQ(frames[0].frame->data[0], c.widthCode);
    }
    EXPECT_TRUE(Logged("Set GRAY_SCALE_SEL 0x13"));
    EXPECT_TRUE(Logged("Set FIBER_CHANNEL 0x03"));
}

TEST_F(CardRegisters, ReverseBitAndInterruptEnable) {
    SetDebugLog(true);
    Machine().OutputCardNum = 2;
    auto& dev = Connect(TwoCards(1, 0));
    dev.SetReverseBit(5);
    dev.SetReverseBit(0);
    dev.EnableInterrupts();
    using W = std::tuple<int, std::uint32_t, std::uint32_t>;
    // The argument 5 is written as 1, so a nonzero value is reduced to a single bit. Bit reversal
    // goes only to card 0, the primary one here, while the interrupt enable goes to both.
    EXPECT_EQ(Writes(),
              (std::vector<W>{
                  {0, REVERSE_BIT_SEL, 1}, {0, REVERSE_BIT_SEL, 0}, {0, INT_ENABLE, 7}, {1, INT_ENABLE, 7}}));
    EXPECT_TRUE(Logged("Set REVERSE_BIT_SEL 0x01"));
}

TEST_F(CardRegisters, FlushSendsTwoMegabytesOfZerosThenResets) {
    // Must exist before the flush, which reports its result in a message box; the recorder takes
    // the text so the test can check it.
    testsupport::MessageBoxRecorder boxes;
    auto& dev = Connect();
    EXPECT_EQ(dev.FlushDevice(), 1);
    auto dma = OfKind(sim::TraceKind::DmaWrite);
    ASSERT_EQ(dma.size(), 1u);
    // 2 MB fit into one block of 8 MB, so a single write is expected.
    EXPECT_EQ(dma[0].length, 2 * MB);
    EXPECT_EQ(dma[0].data, std::vector<std::uint8_t>(2 * MB, 0));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "OK");
    // INT_ENABLE is the first register the data path reset writes, so finding it here shows that
    // the flush went on to the reset.
    EXPECT_EQ(std::get<1>(Writes().front()), INT_ENABLE);

    auto& none = Connect(testsupport::CardsAt({}));
    // Without a card the flush still returns 1 but shows no box, so the recorder's count stays at
    // the one from before.
    EXPECT_EQ(none.FlushDevice(), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "no card, nothing to flush";
}

} // namespace
