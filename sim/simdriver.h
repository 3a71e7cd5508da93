#pragma once

// The simulated card driver: one or two simulated cards (any device numbers) behind the card driver
// interface, with the device installer's state changes, fault injection and a trace of what went through.
// Everything the programs do reaches it only through platform::CardDriver; the rest of this class is the
// simulation's own control panel for tests and the simulated boards.

#include "platform/carddriver.h"
#include "sim/boardbus.h"
#include "sim/framedecode.h"
#include "sim/simcard.h"
#include "sim/simconfig.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

enum class TraceKind {
    Open,
    Close,
    RegisterWrite,
    CommandFrame,
    Message,
    DmaWrite,
    DmaRead,
    StateChange,
    PioWrite, // offset: the BAR; data: the bytes written
    PioRead,  // offset: the BAR; length: the bytes read
};

struct TraceEntry {
    int deviceNumber; // -1 for an installed device without a card
    TraceKind kind;
    std::uint32_t offset = 0; // RegisterWrite: the register
    std::uint32_t value = 0;  // RegisterWrite: the value; StateChange: the state; Open: 1 when overlapped
    std::uint32_t length = 0; // transfers: the bytes moved (data may be cut to the trace's limit)
    std::vector<std::uint8_t> data{};
    std::optional<DecodedFrame> frame{}; // CommandFrame: the packet as the boards read it
};

enum class FaultKind { RegisterRead, RegisterWrite, DmaWrite, DmaRead, Open, StateChange, PioRead, PioWrite };

// A fault on one card: after `skip` matching operations have succeeded, the next `count` fail
// (kForever: every later one).
struct Fault {
    static constexpr int kForever = -1;
    FaultKind kind;
    int skip = 0;
    int count = 1;
    std::optional<std::uint32_t> offset{};      // register faults: only this register
    std::optional<std::uint32_t> shortLength{}; // DMA faults: succeed, moving at most this many bytes
};

class SimPcieDriver : public platform::CardDriver {
public:
    explicit SimPcieDriver(SimConfig config = {});

    // platform::CardDriver
    platform::CardHandle Open(std::string_view deviceName, platform::CardAccess access,
                              bool overlapped) override;
    void Close(platform::CardHandle handle) override;
    bool IoControl(platform::CardHandle handle, std::uint32_t code, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::uint32_t& returned) override;
    bool Read(platform::CardHandle handle, std::span<std::uint8_t> buffer,
              std::uint32_t& transferred) override;
    bool Write(platform::CardHandle handle, std::span<const std::uint8_t> buffer,
               std::uint32_t& transferred) override;
    std::vector<platform::InstalledDevice> ListDevices(std::string_view setupClass) override;
    bool ChangeState(std::string_view setupClass, std::size_t index, platform::DeviceStateChange state,
                     std::string& error) override;

    // Cards: a card added at a number already taken is refused; a removed card vanishes, and every
    // handle on it fails from then on.
    bool AddCard(const SimCardConfig& card);
    bool RemoveCard(int deviceNumber);
    bool SetCardIndex(int deviceNumber, std::uint32_t value);
    bool SetTlpMaxima(int deviceNumber, std::uint16_t maxWrite, std::uint16_t maxRead);
    void SetDrainRate(std::uint64_t bytesPerSecond);
    // What the cards' data buffers keep in the process's memory, all cards together; readable from any
    // thread without the driver's lock.
    CardDataMemory& DataMemory() { return *dataMemory_; }
    // The heads' side of the data buffer: takes up to `maxBytes`, oldest first.
    std::vector<std::uint8_t> TakeData(int deviceNumber, std::size_t maxBytes);
    // The same without keeping the bytes; returns how many were taken.
    std::size_t DropData(int deviceNumber, std::size_t maxBytes);

    // Board side: a reply goes into the message FIFO as four words at once; single words let a test
    // leave half a message.
    bool PushReply(int deviceNumber, const Frame& reply);
    bool PushMessageWords(int deviceNumber, std::span<const std::uint32_t> words);
    // An interrupt notification as the card would raise it; the next waiting request receives it.
    bool RaiseNotification(int deviceNumber, const platform::NotifyAnswer& answer);
    // Wait requests of the card that are blocked in the driver now (tests wait for them before a cancel).
    int WaitingNotifications(int deviceNumber) const;
    void SetBoardBus(std::shared_ptr<BoardBus> bus);
    std::shared_ptr<BoardBus> Bus() const;

    void InjectFault(int deviceNumber, const Fault& fault);
    void ClearFaults();

    std::vector<TraceEntry> Trace() const;
    void ClearTrace();
    std::size_t OpenHandleCount() const;

private:
    struct HandleInfo {
        int deviceNumber;
        std::shared_ptr<SimCard> card;
        std::uint64_t generation;
    };
    struct ActiveFault {
        int deviceNumber;
        Fault fault;
    };

    // Both need the lock held. A live card is present, enabled and the one the handle was opened on.
    std::shared_ptr<SimCard> FindCard(int deviceNumber) const;
    std::shared_ptr<SimCard> LiveCard(platform::CardHandle handle, int& deviceNumber) const;
    // A DMA transfer: handle, fault and trace around the card's own `move` (given the byte limit).
    bool Transfer(platform::CardHandle handle, FaultKind faultKind, TraceKind traceKind,
                  std::span<const std::uint8_t> buffer, std::uint32_t& transferred,
                  const std::function<bool(SimCard&, std::uint32_t)>& move);
    // The fault that hits this operation, if any; counts the operation against every matching fault.
    std::optional<Fault> TakeFault(int deviceNumber, FaultKind kind,
                                   std::optional<std::uint32_t> offset = {});
    void Record(TraceEntry entry);
    bool RegisterIoctl(int deviceNumber, SimCard& card, std::uint32_t code, std::span<const std::uint8_t> in,
                       std::span<std::uint8_t> out, std::uint32_t& returned, std::optional<Frame>& frame);
    static std::optional<int> DeviceNumberOf(std::string_view deviceName);
    bool PioIoctl(int deviceNumber, SimCard& card, std::uint32_t code, std::span<const std::uint8_t> in,
                  std::span<std::uint8_t> out, std::uint32_t& returned, std::vector<Frame>& frames);
    // The notification control: a wait blocks until the card raises a notification, a cancel request
    // arrives on any of the card's handles, or the handle dies; a cancel completes every waiting request.
    bool NotifyIoctl(platform::CardHandle handle, std::span<std::uint8_t> out, std::uint32_t& returned);

    mutable std::mutex mutex_;
    // Wakes waiting notification requests; notified after every change that may raise one.
    std::condition_variable notifyCv_;
    SimConfig config_;
    std::map<int, std::shared_ptr<SimCard>> cards_;
    std::map<platform::CardHandle, HandleInfo> handles_;
    platform::CardHandle nextHandle_ = 1;
    std::vector<ActiveFault> faults_;
    std::deque<TraceEntry> trace_;
    std::size_t traceBytes_ = 0;
    std::shared_ptr<BoardBus> bus_;
    std::shared_ptr<CardDataMemory> dataMemory_ = std::make_shared<CardDataMemory>();
};

} // namespace sim
