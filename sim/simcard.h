#pragma once

// One simulated PCIe card: its register file, command and message FIFOs, and the data buffer that DMA
// writes fill and the heads drain. It has no lock of its own; the simulated driver serialises every call.

#include "platform/carddriver.h"
#include "platform/largebuffer.h"
#include "sim/boardbus.h"
#include "sim/datamemory.h"
#include "sim/simconfig.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sim {

class SimCard {
public:
    // `memory` counts the host memory the data buffer takes (shared by the driver's cards; may be null).
    SimCard(const SimCardConfig& config, std::uint64_t drainBytesPerSecond,
            std::shared_ptr<CardDataMemory> memory = nullptr);
    ~SimCard();
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    // False for an offset outside the register window or not on a word boundary. A write of the fourth
    // command word puts the assembled packet into `frame`.
    bool ReadRegister(std::uint32_t offset, std::uint32_t& value);
    bool WriteRegister(std::uint32_t offset, std::uint32_t value, std::optional<Frame>& frame);

    // DMA into the data buffer; refused (false) when the length is not a whole multiple of the write
    // transfer size. At most `limit` bytes are taken, which is how a short transfer is simulated.
    bool WriteData(std::span<const std::uint8_t> data, std::uint32_t limit, std::uint32_t& transferred);
    // DMA out of the card: in a loop-back mode the bytes written before, in order; otherwise nothing.
    bool ReadData(std::span<std::uint8_t> out, std::uint32_t limit, std::uint32_t& transferred);

    // Programmed I/O. BAR 2 is the register window, whole words at word offsets; BARs 0 and 1 are the
    // data path, which takes what is written as a DMA write does and gives it back in a loop-back mode
    // (nothing otherwise). `returned` receives the bytes read; register writes that complete a command
    // packet add it to `frames`.
    bool PioRead(const platform::PioRequest& request, std::span<std::uint8_t> out, std::uint32_t& returned);
    bool PioWrite(const platform::PioRequest& request, std::span<const std::uint8_t> data,
                  std::vector<Frame>& frames);

    // Interrupt notifications: raised while INT_ENABLE bit 0 is set whenever messages arrive or the fill
    // level crosses a water mark, and kept until a waiting request takes them (the oldest go beyond
    // kMaxNotifications). A test may raise any answer by hand.
    static constexpr std::size_t kMaxNotifications = 64;
    void RaiseNotification(const platform::NotifyAnswer& answer);
    std::optional<platform::NotifyAnswer> TakeNotification();
    // Counts the cancel requests; a waiting request ends when it changes.
    std::uint64_t notifyCancels = 0;
    int notifyWaiting = 0; // wait requests blocked in the driver right now

    platform::TlpSizeWord TlpSizes() const { return tlp_; }
    // Takes the transfer sizes of `word`; refuses a size of 0 or above the card's largest.
    bool SetTlpSizes(const platform::TlpSizeWord& word);
    void SetTlpMaxima(std::uint16_t maxWrite, std::uint16_t maxRead);
    const platform::BarRecord& Bars() const { return bars_; }

    void PushMessageWords(std::span<const std::uint32_t> words);
    // What the heads take from the data buffer, oldest bytes first.
    std::vector<std::uint8_t> TakeData(std::size_t maxBytes);
    std::size_t DropData(std::size_t maxBytes);
    void SetDrainRate(std::uint64_t bytesPerSecond);
    void SetCardIndex(std::uint32_t value) { cardIndex_ = value; }
    bool InLoopBack() const;

    // The device installer's view: a disabled card cannot be opened, and handles opened before a
    // disable stay dead.
    bool enabled = true;
    std::uint64_t generation = 0;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint32_t kRegisterWindow = 0x1000;

    enum class FpgaLoad { Idle, Clearing, Cleared, Receiving };

    std::uint32_t& Reg(std::uint32_t offset) { return regs_[offset / 4]; }
    // DBG_CTL as an image load shows it; the plain register outside a load.
    std::uint32_t FpgaControlRead();
    void FpgaControlWrite(std::uint32_t value);
    void FpgaImageWord();
    std::uint32_t IntStatus() const;
    void ResetDataPath();
    void DrainByHeads();
    // A write at the front of the buffer that the bytes wanted take whole moves out as it came.
    std::vector<std::uint8_t> PopData(std::size_t n);
    std::size_t Discard(std::size_t n);
    // Takes `n` bytes, no more than the front write still holds.
    void ConsumeFront(std::size_t n);
    void PushData(std::span<const std::uint8_t> bytes);
    // A write kept in the card's memory. Large ones have a mapping of their own, so the card never
    // shares the host's allocator with the program: what the card lets go leaves the process at once,
    // and it never takes memory the program freed. The whole capacity is written once when the block
    // is made, so all of it is resident and counted.
    struct Block {
        platform::LargeBuffer memory;
        std::size_t size = 0;
        std::size_t Capacity() const { return memory.size(); }
        const std::uint8_t* begin() const { return memory.data(); }
    };
    // A block holding `bytes`: the smallest spare that takes them, or a new one.
    Block TakeBlock(std::span<const std::uint8_t> bytes);
    // Keeps a block the heads have finished with as a spare, or frees it when the spares are full.
    void KeepSpare(Block block);
    // Runs `change`, which takes (`grow`) or frees `bytes` of memory for blocks, and counts them.
    template <class Change> void ChangeMemory(bool grow, std::size_t bytes, Change&& change);
    // Raises a notification when the water-mark bits of INT_STATUS changed since the last look.
    void NoteWaterLevel();
    void RaiseFromState();
    static bool IsRegisterBar(std::uint32_t bar) { return bar == 2; }
    static bool PioRequestFits(const platform::PioRequest& request, std::size_t bufferSize);

    std::array<std::uint32_t, kRegisterWindow / 4> regs_{};
    std::uint32_t cardIndex_;
    std::uint32_t bufferSize_;
    platform::TlpSizeWord tlp_;
    platform::BarRecord bars_;

    FpgaLoad fpgaLoad_ = FpgaLoad::Idle;
    int fpgaBusyLeft_ = 0;
    int fpgaClearBusyReads_;
    std::uint32_t fpgaClearResult_;
    std::uint32_t fpgaLoadResult_;

    std::array<std::uint32_t, 4> commandWords_{};
    std::size_t commandDepth_ = 0;
    std::deque<std::uint32_t> messages_;

    // The data buffer: the writes as they came, oldest first, `dataOffset_` bytes of the front one read.
    // Blocks read to their end become spares for later writes, as a card's memory stays its own: the
    // writes of a job then cost no fresh memory of the host, and what the card takes of it is known
    // (`memoryBytes_`, the blocks' capacities). The spares stay within the buffer's size and kMaxSpares.
    static constexpr std::size_t kMaxSpares = 64;
    std::deque<Block> data_;
    std::vector<Block> spares_;
    std::size_t memoryBytes_ = 0;
    std::size_t dataOffset_ = 0;
    std::size_t dataFill_ = 0;
    std::uint64_t totalWritten_ = 0;
    std::uint64_t totalRead_ = 0;
    std::shared_ptr<CardDataMemory> memory_;

    std::uint32_t waterBits_ = 0;
    std::deque<platform::NotifyAnswer> notifications_;

    std::uint64_t drainRate_;
    double drainCredit_ = 0;
    Clock::time_point lastDrain_ = Clock::now();
};

} // namespace sim
