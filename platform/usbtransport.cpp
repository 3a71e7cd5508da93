#include "platform/usbtransport.h"

#include <mutex>

namespace platform {

namespace {

std::mutex transportMutex;
std::shared_ptr<UsbTransport> installedTransport;

} // namespace

void SetUsbTransport(std::shared_ptr<UsbTransport> transport) {
    std::lock_guard lock(transportMutex);
    installedTransport = std::move(transport);
}

std::shared_ptr<UsbTransport> GetUsbTransport() {
    std::lock_guard lock(transportMutex);
    return installedTransport;
}

} // namespace platform
