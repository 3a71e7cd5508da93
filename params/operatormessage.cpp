/*
 * Keeps the installed message handler behind a mutex; a message without a handler goes to the
 * settings log.
 */
#include "params/operatormessage.h"

#include "params/settingslog.h"

#include <mutex>

namespace params {

namespace {
std::mutex g_handlerMutex;
OperatorMessageHandler g_handler;
} // namespace

OperatorMessageHandler SetOperatorMessageHandler(OperatorMessageHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    std::swap(g_handler, handler);
    return handler;
}

void ShowOperatorMessage(int stringId, const std::string& text) {
    OperatorMessageHandler handler;
    {
        // The handler is copied and then called outside the lock, so it may itself install another
        // handler without deadlock.
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        handler(stringId, text);
    else
        LogSettingsFault("message " + std::to_string(stringId) + ": " + text);
}

} // namespace params
