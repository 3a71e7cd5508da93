/*
 * Keeps one process-wide message box handler behind a mutex and calls a copy of it after the lock
 * is released, so a handler may itself install another.
 */
#include "device/messagebox.h"

#include <mutex>

namespace device {

namespace {

std::mutex handlerMutex;
MessageBoxHandler installedHandler;

} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(handlerMutex);
    installedHandler = std::move(handler);
}

void ShowMessageBox(std::string_view caption, std::string_view text) {
    MessageBoxHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = installedHandler;
    }
    if (handler)
        handler(caption, text);
}

} // namespace device
