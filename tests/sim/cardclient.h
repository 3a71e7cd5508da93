/*
 * Wraps one open card handle for a test. The constructor asks GetCardDriver for the driver, so the
 * driver a test wants must be in place before the client is made. Register, size, programmed I/O
 * and notify calls encode their arguments into a byte block, pass it to that driver and decode
 * what returns. Failures come back as false or an empty optional and assert nothing, so a test can
 * also check that a call is refused.
 */
#pragma once

// A bare client of the card driver interface, so that the simulated card is driven exactly as a program
// drives it: by device name, I/O control blocks and file-like transfers.

#include "platform/carddriver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

// Pads to two digits: 3 becomes the prefix and "03", 12 the prefix and "12".
inline std::string DeviceName(int number) {
    std::string digits = std::to_string(number);
    return std::string(platform::kCardDeviceNamePrefix) + (number < 10 ? "0" : "") + digits;
}

class CardClient {
public:
    // Nothing is thrown or asserted when the open fails; a test that cares must ask IsOpen.
    explicit CardClient(int number, bool overlapped = false)
        : driver_(platform::GetCardDriver()),
          handle_(driver_->Open(DeviceName(number), platform::CardAccess::ReadWrite, overlapped)) {}
    ~CardClient() {
        if (handle_ != platform::kInvalidCardHandle)
            driver_->Close(handle_);
    }
    // A copy would close the same handle a second time.
    CardClient(const CardClient&) = delete;
    CardClient& operator=(const CardClient&) = delete;

    bool IsOpen() const { return handle_ != platform::kInvalidCardHandle; }

    std::optional<std::uint32_t> Read(std::uint32_t offset,
                                      std::uint32_t space = platform::kFpgaRegisterSpace) {
        // The block goes in the output position and works both ways: it carries the space and
        // offset in, and the value is decoded from the same bytes afterwards. Write passes its
        // block as input instead.
        auto block = platform::RegisterBlock{space, offset, 0}.Encode();
        std::uint32_t returned = 0;
        if (!driver_->IoControl(handle_, platform::kIoctlReadRegister, {}, block, returned))
            return std::nullopt;
        return platform::RegisterBlock::Decode(block).value;
    }
    bool Write(std::uint32_t offset, std::uint32_t value,
               std::uint32_t space = platform::kFpgaRegisterSpace) {
        auto block = platform::RegisterBlock{space, offset, value}.Encode();
        std::uint32_t returned = 0;
        return driver_->IoControl(handle_, platform::kIoctlWriteRegister, block, {}, returned);
    }
    std::optional<platform::TlpSizeWord> Tlp() {
        std::array<std::uint8_t, platform::TlpSizeWord::kSize> bytes{};
        std::uint32_t returned = 0;
        if (!driver_->IoControl(handle_, platform::kIoctlReadTlpSizes, {}, bytes, returned))
            return std::nullopt;
        return platform::TlpSizeWord::Decode(bytes);
    }
    bool SetTlp(const platform::TlpSizeWord& word) {
        auto bytes = word.Encode();
        std::uint32_t returned = 0;
        return driver_->IoControl(handle_, platform::kIoctlSetTlpSizes, bytes, {}, returned);
    }
    // The bytes moved, or nothing when the transfer failed.
    std::optional<std::uint32_t> DmaWrite(const std::vector<std::uint8_t>& data) {
        std::uint32_t n = 0;
        return driver_->Write(handle_, data, n) ? std::optional(n) : std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> DmaRead(std::size_t length) {
        std::vector<std::uint8_t> data(length);
        std::uint32_t n = 0;
        if (!driver_->Read(handle_, data, n))
            return std::nullopt;
        // A short read shrinks the result to the bytes moved, so an empty vector means "succeeded,
        // nothing there" while nullopt means the read failed.
        data.resize(n);
        return data;
    }

    // Programmed I/O; the bytes read, or nothing when the control failed.
    std::optional<std::vector<std::uint8_t>> PioRead(const platform::PioRequest& request) {
        // The buffer has the largest size whatever the request asks for, and is cut to the
        // returned count below.
        std::vector<std::uint8_t> answer(platform::PioRequest::kMaxCount);
        std::uint32_t n = 0;
        if (!driver_->IoControl(handle_, platform::kIoctlPioRead, request.Encode(), answer, n))
            return std::nullopt;
        answer.resize(n);
        return answer;
    }
    bool PioWrite(const platform::PioRequest& request, std::vector<std::uint8_t> data) {
        // The control gets a full-size buffer: shorter data is padded with zeros, longer data is
        // cut off.
        data.resize(platform::PioRequest::kMaxCount);
        std::uint32_t n = 0;
        return driver_->IoControl(handle_, platform::kIoctlPioWrite, request.Encode(), data, n);
    }
    // The notification control with `command`; the answer, or nothing when it completed as failed.
    std::optional<platform::NotifyAnswer> Notify(std::uint32_t command = platform::NotifyAnswer::kWait) {
        // One slot serves as command and answer; the driver's answer overwrites the command.
        auto slot = platform::NotifyAnswer{command}.Encode();
        std::uint32_t n = 0;
        if (!driver_->IoControl(handle_, platform::kIoctlNotify, {}, slot, n))
            return std::nullopt;
        return platform::NotifyAnswer::Decode(slot);
    }

private:
    // Must stay declared before handle_: members are initialised in this order, and handle_ is
    // opened through driver_.
    std::shared_ptr<platform::CardDriver> driver_;
    platform::CardHandle handle_;
};

// Bytes count up from `start` and wrap after 255, so the content repeats every 256 bytes; data
// shifted by a multiple of 256 looks the same unless `start` differs.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t start) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(start + i);
    return v;
}

} // namespace simtest
