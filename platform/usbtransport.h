#pragma once

// The USB link of older boards as the programs see it: a frame written with a time-out, and the boards'
// messages read back one at a time. Finding and opening the device is the backend's business; the
// process installs one (here the simulated USB link) with SetUsbTransport.

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

class UsbTransport {
public:
    virtual ~UsbTransport() = default;

    // Writes one frame, given up after `timeoutMs`. The bytes written: fewer than the frame when the
    // write came back short, 0 when none could be written.
    virtual int Write(std::span<const std::uint8_t> frame, int timeoutMs) = 0;
    // One message from the boards, waiting at most `timeoutMs`: the bytes placed in `message` (a longer
    // message is cut to its size), 0 when none came.
    virtual int Read(std::span<std::uint8_t> message, int timeoutMs) = 0;
};

// The process-wide transport; null until the program or a test installs one.
void SetUsbTransport(std::shared_ptr<UsbTransport> transport);
std::shared_ptr<UsbTransport> GetUsbTransport();

} // namespace platform
