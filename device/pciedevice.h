#pragma once

// The PCIe side of the device object: binding the primary and the secondary card of the card list,
// board packets through the command FIFO, board messages from the message FIFO, pass data by DMA in
// blocks with the card's high-water wait, the data path reset and the head interface registers. The
// packet bodies are CVqPCIE's.

#include "device/commandcodes.h"
#include "device/deviceinterface.h"
#include "device/devicewaits.h"
#include "device/pciecard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>

namespace device {

// The interrupt status of a card: 2 above the high-water level, 1 below the low-water level, 0 between,
// -1 without a card or when the register cannot be read.
int CardIntStatus(CPcieCard* card);

class CDevicePCIE : public CZorVanDeviceInterface {
public:
    static constexpr std::uint32_t kDmaBlockSize = 8u << 20;
    static constexpr std::uint32_t kFlushSize = 2u << 20;

    explicit CDevicePCIE(CPcieDeviceList& cards = PcieDeviceList(), DeviceWaits waits = {});

    // Both rebuild the card list and bind again; OpenDevice's result. -1 when a running send did not stop
    // within busyLimit: nothing is rebuilt and the cards stay bound.
    int ReconnectDevice() override;
    int DisconnectDevice() override;
    void ReleaseDevice() override {}
    // 1 with a primary card bound, 0 when the card list is empty.
    int OpenDevice() override;
    // kDeviceBound while a primary card is bound and answers (its card index can be read).
    int GetDeviceStatus() override;
    int FlushDevice() override;
    // The bytes the card took; fewer than asked when the send failed (also when the card's interrupt
    // status cannot be read) or was stopped. A stop applies to every send that had started when it came.
    int SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second) override;
    void ResetDevicePipe() override;
    void EnableInterrupts() override;
    void StopSendingPrintData() override;
    void ConfigureHeadInterface(int bitsPerPixel) override;
    void SetReverseBit(int flag) override;
    std::string BoundCardName() const override;

    // The transport of the packet bodies, the reply decoder and the transfer tests.

    // One frame of at most 16 bytes into the command FIFO of a card, as four words of a zeroed frame;
    // a 16-byte frame gets its check byte. Returns the length; 0 when nothing was written (no card, or a
    // firing-board packet for the second card); -1 for a frame longer than 16 bytes or a failed word.
    int OutCom(std::span<const std::uint8_t> frame, Card target = Card::Primary);
    int OutCom2(std::span<const std::uint8_t> frame);
    // The units of one longer frame into the primary card's command FIFO, one after the other with no
    // other packet between them; the bytes of all units, or -1 at the first unit refused (the rest are
    // not written).
    int OutComUnits(std::span<const std::span<const std::uint8_t>> units);
    // One message from the message FIFO of `card` (the primary card when none): 1 with `length` 16, or
    // 0 (also for a card that is not bound). A message is taken only once all four of its words are
    // there.
    int InCom(PacketBytes& message, int& length, CPcieCard* card = nullptr);
    // A send of their own, as SendPassData's.
    int WritePipe0(std::span<const std::uint8_t> buffer);
    int WritePipeDual(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second);
    // CardIntStatus of `card` (the primary card when none; -1 for a card that is not bound); a failed
    // read is logged.
    int ReadIntStatus(CPcieCard* card = nullptr);

    // The bound cards, for identity and for the calling thread's own use while nothing rebinds.
    CPcieCard* PrimaryCard() const { return Bound().primary.get(); }
    CPcieCard* SecondaryCard() const { return Bound().secondary.get(); }
    bool SendBusy() const { return busy_.load() != 0; }
    // The heads took data from the card: a send waiting above the high water looks at the card again at
    // once instead of after the rest of its pause.
    void NoteDataTaken();

protected:
    // Writes packets in order; the last packet's result, or -1 when any of them failed.
    int WritePackets(std::span<const RoutedPacket> packets);
    const DeviceWaits& Waits() const { return waits_; }

private:
    struct BlockResult {
        bool ok;
        std::uint32_t count;
    };
    using BlockWriter = std::function<BlockResult(std::size_t offset, std::uint32_t n)>;
    using CardPtr = std::shared_ptr<CPcieCard>;
    struct BoundCards {
        CardPtr primary;
        CardPtr secondary;
    };
    // One send from start to end: counts as running and carries the stop generation it started in.
    class SendTicket {
    public:
        explicit SendTicket(CDevicePCIE& device);
        ~SendTicket();
        SendTicket(const SendTicket&) = delete;
        SendTicket& operator=(const SendTicket&) = delete;
        std::uint64_t generation;

    private:
        CDevicePCIE& device_;
    };

    // The cards bound now, owned for as long as the caller keeps them.
    BoundCards Bound() const;
    // `card` when it is one of the bound cards, shared; the primary when null; else null.
    static CardPtr Resolve(CPcieCard* card, const BoundCards& bound);
    int WriteFrame(const CardPtr& card, std::span<const std::uint8_t> frame, const char* logPrefix,
                   bool markError);
    int SendPipe0(std::span<const std::uint8_t> buffer, std::uint64_t generation);
    int SendPipeDual(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second,
                     std::uint64_t generation);
    int SendInBlocks(CPcieCard& card, std::size_t length, std::uint64_t generation,
                     const BlockWriter& writeBlock);
    void LogBufferState(CPcieCard& card, bool start);
    int ReadIntStatusOf(CPcieCard& card);
    bool StopRequested(std::uint64_t generation) const { return stopGeneration_.load() >= generation; }
    // Waits one high-water step; true when a stop ended it.
    bool WaitAboveHighWater(std::uint64_t generation);
    bool ReadMessageDepth(CPcieCard* card, std::uint32_t& depth);
    bool FillPending(CPcieCard* card, std::deque<std::uint32_t>& pending, std::size_t words);
    void RaiseAbort();
    // Raises the abort flag until a running send has ended, at most busyLimit; false when it did not end.
    bool StopRunningSend();
    // Binding and forgetting the cards; the caller holds the command, secondary and message locks.
    int BindCards();
    void Unbind();

    CPcieDeviceList& cards_;
    DeviceWaits waits_;
    mutable std::mutex bindMutex_; // guards the two pointers only; never held across a card call
    CardPtr primary_;
    CardPtr secondary_;
    std::mutex commandLock_;   // keeps every packet to the primary card whole
    std::mutex secondaryLock_; // the same for the secondary card

    // Each send takes the next generation when it starts; a stop covers every generation started so far.
    std::atomic<int> busy_{0};
    std::mutex abortMutex_;
    std::condition_variable abortSignal_;
    std::uint64_t sendGeneration_ = 0; // under abortMutex_
    std::uint64_t dataTaken_ = 0;      // under abortMutex_: counts the heads' takes of data
    std::atomic<std::uint64_t> stopGeneration_{0};

    // Message words read but not yet taken as a message, per card.
    std::mutex messageLock_;
    std::map<CPcieCard*, std::deque<std::uint32_t>> pendingWords_;
};

} // namespace device
