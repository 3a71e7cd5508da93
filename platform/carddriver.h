#pragma once

// The PCIe card's driver as the programs see it: devices opened by name, I/O controls with in and out
// buffers, DMA by file reads and writes, and the device installer's state changes used to restart the
// driver. There is no kernel driver on this platform; the process installs a backend (the simulated card)
// with SetCardDriver, and every caller reaches the card only through this interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every card answers to this prefix followed by two decimal digits, "00" to "99".
inline constexpr std::string_view kCardDeviceNamePrefix = "\\\\.\\ZorVanPCIe_";
// The card's hardware identifier, shared by the programs and the driver installer.
inline constexpr std::string_view kCardHardwareId = "PCI\\VEN_10EE&DEV_0007";
// The device installer's setup class of the card.
inline constexpr std::string_view kCardSetupClass = "{D98BF202-EC75-4CD8-920B-B6257DD302FF}";

// The driver's I/O control codes (device type 0x22, any access).
inline constexpr std::uint32_t kIoctlGetBarInfo = 0x222044;
inline constexpr std::uint32_t kIoctlReadRegister = 0x222051;
inline constexpr std::uint32_t kIoctlWriteRegister = 0x222054;
inline constexpr std::uint32_t kIoctlReadTlpSizes = 0x222068;
inline constexpr std::uint32_t kIoctlSetTlpSizes = 0x22206C;
// Programmed I/O and interrupt notifications, used by the register tool only.
inline constexpr std::uint32_t kIoctlPioRead = 0x222048;
inline constexpr std::uint32_t kIoctlPioWrite = 0x22204E;
inline constexpr std::uint32_t kIoctlNotify = 0x222059;

// The address space of the FPGA registers; the only one the programs use.
inline constexpr std::uint32_t kFpgaRegisterSpace = 3;

using CardHandle = std::int64_t;
inline constexpr CardHandle kInvalidCardHandle = -1;

enum class CardAccess { Read, ReadWrite };

// State changes of the device installer, numbered as the installer numbers them.
enum class DeviceStateChange : std::uint32_t { Enable = 1, Disable = 2, PropertyChange = 3 };

// One device of a setup class as the device installer lists it.
struct InstalledDevice {
    std::string manufacturer;
    std::string instanceId;
};

class CardDriver {
public:
    virtual ~CardDriver() = default;

    // Opens a device name (shared read and write, existing devices only); kInvalidCardHandle on failure.
    virtual CardHandle Open(std::string_view deviceName, CardAccess access, bool overlapped) = 0;
    virtual void Close(CardHandle handle) = 0;

    // Issues an I/O control; `out` is also read by controls that take their arguments from it.
    // `returned` receives the bytes placed in `out`.
    virtual bool IoControl(CardHandle handle, std::uint32_t code, std::span<const std::uint8_t> in,
                           std::span<std::uint8_t> out, std::uint32_t& returned) = 0;

    // DMA transfers: one synchronous file read or write; `transferred` receives the bytes moved.
    virtual bool Read(CardHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& transferred) = 0;
    virtual bool Write(CardHandle handle, std::span<const std::uint8_t> buffer,
                       std::uint32_t& transferred) = 0;

    // The device installer: the present devices of a setup class in enumeration order, and a state
    // change of the device at an index of that list. A refused change puts the system's description of
    // the error into `error`.
    virtual std::vector<InstalledDevice> ListDevices(std::string_view setupClass) = 0;
    virtual bool ChangeState(std::string_view setupClass, std::size_t index, DeviceStateChange state,
                             std::string& error) = 0;
};

// The process-wide driver backend; null until the program or a test installs one. Card objects keep the
// driver they were opened on, so replacing it never pulls a backend from under an open card.
void SetCardDriver(std::shared_ptr<CardDriver> driver);
std::shared_ptr<CardDriver> GetCardDriver();

// The 12-byte register block of the register I/O controls: space, offset, value, little-endian.
struct RegisterBlock {
    std::uint32_t space = kFpgaRegisterSpace;
    std::uint32_t offset = 0;
    std::uint32_t value = 0;

    static constexpr std::size_t kSize = 12;
    std::array<std::uint8_t, kSize> Encode() const;
    static RegisterBlock Decode(std::span<const std::uint8_t, kSize> bytes);
};

// The 8-byte TLP size word: the transfer sizes that every DMA length must be a whole multiple of, and the
// largest sizes the card accepts.
struct TlpSizeWord {
    std::uint16_t writeSize = 0;
    std::uint16_t maxWriteSize = 0;
    std::uint16_t readSize = 0;
    std::uint16_t maxReadSize = 0;

    static constexpr std::size_t kSize = 8;
    std::array<std::uint8_t, kSize> Encode() const;
    static TlpSizeWord Decode(std::span<const std::uint8_t, kSize> bytes);
    bool operator==(const TlpSizeWord&) const = default;
};

// The 40-byte record of the card's three base address registers (bytes 36-39 reserved).
struct BarRecord {
    std::array<std::uint64_t, 3> base{};
    std::array<std::uint32_t, 3> length{};

    static constexpr std::size_t kSize = 40;
    std::array<std::uint8_t, kSize> Encode() const;
    static BarRecord Decode(std::span<const std::uint8_t, kSize> bytes);
    bool operator==(const BarRecord&) const = default;
};

// The 16-byte request of the programmed-I/O controls. The width code follows the register tool's format
// list (0 = 8 bits, 1 = 16, 2 = 32, 3 = 64); the data block of either control is 2048 bytes.
struct PioRequest {
    std::uint32_t widthCode = 0;
    std::uint32_t bar = 0;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;

    static constexpr std::size_t kSize = 16;
    static constexpr std::uint32_t kMaxCount = 2048;
    std::array<std::uint8_t, kSize> Encode() const;
    static PioRequest Decode(std::span<const std::uint8_t, kSize> bytes);
    bool operator==(const PioRequest&) const = default;
};

// The 16-byte answer slot of the notification control. Its first word carries the command to the driver:
// wait for the next notification, or complete every waiting request of the card.
struct NotifyAnswer {
    static constexpr std::uint32_t kWait = 0;
    static constexpr std::uint32_t kCancel = 5;
    // Bits of the pending word.
    static constexpr std::uint32_t kMessages = 1u << 0;
    static constexpr std::uint32_t kLowWater = 1u << 1;
    static constexpr std::uint32_t kHighWater = 1u << 2;

    std::uint32_t command = kWait;
    std::uint32_t enable = 0;
    std::uint32_t pending = 0;
    std::uint32_t depth = 0;

    static constexpr std::size_t kSize = 16;
    std::array<std::uint8_t, kSize> Encode() const;
    static NotifyAnswer Decode(std::span<const std::uint8_t, kSize> bytes);
    bool operator==(const NotifyAnswer&) const = default;
};

// Little-endian field access for the driver's buffers.
void PutLe16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value);
void PutLe32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value);
void PutLe64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value);
std::uint16_t GetLe16(std::span<const std::uint8_t> in, std::size_t at);
std::uint32_t GetLe32(std::span<const std::uint8_t> in, std::size_t at);
std::uint64_t GetLe64(std::span<const std::uint8_t> in, std::size_t at);

} // namespace platform
