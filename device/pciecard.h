#pragma once

// Access to the PCIe cards through the card driver: the process-wide list of cards found by device name,
// and one opened card with its register, base-address and DMA calls.

#include "platform/carddriver.h"
#include "platform/events.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace device {

// Called on a card's notification thread with the context it was started with and the enable, pending
// and depth words of one notification.
using NotifyCallback = void (*)(void* context, std::uint32_t enable, std::uint32_t pending,
                                std::uint32_t depth);

// A card's interrupt-notification thread, as the register tool runs it (device/pcienotify.h).
struct CardNotifyThread {
    std::mutex mutex; // starting and stopping
    NotifyCallback callback = nullptr;
    void* context = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    platform::ManualResetEvent ended;
};

// What a programmed-I/O read first does to DBG_CTL: the value to write, or none to leave it. A value with
// bit 6 or 7 set keeps its low 24 bits and gains bit 30; the fibre loop setting 0x11E gains bit 30.
std::optional<std::uint32_t> AdjustedDbgCtl(std::uint32_t value);

class CPcieCard {
public:
    // Opens the card: a synchronous handle for every request and an overlapped one kept for the card's
    // life. When both opens succeed the driver's transfer sizes are read. A failed open leaves a card on
    // which every call fails.
    explicit CPcieCard(std::string deviceName);
    ~CPcieCard();
    CPcieCard(const CPcieCard&) = delete;
    CPcieCard& operator=(const CPcieCard&) = delete;

    // Register access in an address space (the FPGA registers unless told otherwise). A failed read
    // leaves `value` as it was.
    bool ReadRegister(std::uint32_t offset, std::uint32_t& value,
                      std::uint32_t space = platform::kFpgaRegisterSpace);
    bool WriteRegister(std::uint32_t offset, std::uint32_t value,
                       std::uint32_t space = platform::kFpgaRegisterSpace);
    bool GetBarInfo(platform::BarRecord& bars);

    // Sets the read or the write transfer size; refused above the card's largest, and nothing changes then.
    bool SetDmaTlpSize(std::uint16_t size, bool read);

    // One DMA transfer of the whole buffer. Results: 1 done (`transferred` holds the bytes moved, which
    // may be fewer than asked), 0 failed, -1 refused without transferring because the length is not a
    // whole multiple of the transfer size (or no transfer size is known). Every result at or below 0 is
    // a failure.
    int ReadDMA(std::span<std::uint8_t> buffer, std::uint32_t& transferred);
    int WriteDMA(std::span<const std::uint8_t> buffer, std::uint32_t& transferred);

    // Closes both handles; later calls fail.
    void CloseCard();

    // Programmed I/O on the synchronous handle. A read first adjusts DBG_CTL (AdjustedDbgCtl; whatever
    // those register accesses give, the read goes on), then offers the whole answer buffer (at most 2048
    // bytes) and reports the bytes read in `count`. A write hands the driver the data block, at most 2048
    // bytes, as the control's output buffer.
    bool PioRead(const platform::PioRequest& request, std::span<std::uint8_t> answer, std::uint32_t& count);
    bool PioWrite(const platform::PioRequest& request, std::span<const std::uint8_t> data);

    // Any I/O control, on the synchronous handle or the overlapped one; false when that handle is closed.
    bool IoControl(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                   std::uint32_t& returned, bool overlapped = false);
    // True while both handles are open.
    bool IsOpened() const;
    CardNotifyThread& Notification() { return notify_; }

    const std::string& DeviceName() const { return name_; }
    // The card's copy of the driver's transfer-size word.
    platform::TlpSizeWord TlpSizes() const;

private:
    // An I/O control that fills `out` (and may read its arguments from it).
    template <std::size_t N> bool ReadControl(std::uint32_t code, std::array<std::uint8_t, N>& out);
    bool ReadTlpWord(platform::TlpSizeWord& word);
    bool LengthFits(std::size_t length, bool read) const;

    std::string name_;
    std::shared_ptr<platform::CardDriver> driver_;
    std::atomic<platform::CardHandle> handle_{platform::kInvalidCardHandle};
    std::atomic<platform::CardHandle> overlappedHandle_{platform::kInvalidCardHandle};
    mutable std::mutex tlpMutex_;
    platform::TlpSizeWord tlp_{};
    CardNotifyThread notify_;
};

// The cards answering to the device names "<prefix>00" to "<prefix>99", in the order of their numbers.
// Card objects are created on first request and shared: the list and whoever took one with ShareDevice
// own it together, so a rebuild never frees a card another thread is working on.
class CPcieDeviceList {
public:
    static constexpr std::size_t kMaxDevices = 100;
    static constexpr std::size_t kMaxNameLength = 254;

    // Probes the names. Building the list never restarts the driver: that is RestartCardDriver's job,
    // run once by the instance that goes on running.
    explicit CPcieDeviceList(std::string_view prefix = platform::kCardDeviceNamePrefix);
    ~CPcieDeviceList();
    CPcieDeviceList(const CPcieDeviceList&) = delete;
    CPcieDeviceList& operator=(const CPcieDeviceList&) = delete;

    // Closes every card, forgets every name and probes again; returns the number of names found.
    int CreateDeviceList();
    // The card at a list position, opened on its first request and the same object afterwards, also
    // when several threads ask at once; none beyond the count.
    // The raw pointer stays valid until the list is rebuilt or destroyed.
    CPcieCard* GetDevice(std::uint16_t index);
    // The same card, owned together with the list; it stays open while a holder keeps it.
    std::shared_ptr<CPcieCard> ShareDevice(std::uint16_t index);
    // CreateDeviceList for a reconnection: the list lets go of every card; a card that a holder of
    // ShareDevice still keeps closes when the holder lets go, pointers from GetDevice are gone.
    int RebuildDeviceList();

    // Stops each card's notification thread, closes and frees every card and forgets every name; the
    // process does this once at its end.
    void CloseAllDevices();

    int GetDeviceCount() const;
    std::string GetDeviceName(std::uint16_t index) const;

private:
    void Clear();

    mutable std::mutex mutex_;
    std::string prefix_;
    std::vector<std::string> names_;
    std::array<std::shared_ptr<CPcieCard>, kMaxDevices> cards_;
};

// The process-wide card list, built with the card's name prefix on its first use and closed at process
// end.
CPcieDeviceList& PcieDeviceList();

} // namespace device
