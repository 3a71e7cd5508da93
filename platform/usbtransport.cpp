/*
 * Keeps the process's one USB transport in a file-local holder that the setter fills and the
 * getter reads.
 */
#include "platform/usbtransport.h"

#include "platform/installed.h"

namespace platform {

namespace {

Installed<UsbTransport> installedTransport;

} // namespace

void SetUsbTransport(std::shared_ptr<UsbTransport> transport) {
    installedTransport.Set(std::move(transport));
}

std::shared_ptr<UsbTransport> GetUsbTransport() {
    return installedTransport.Get();
}

} // namespace platform
