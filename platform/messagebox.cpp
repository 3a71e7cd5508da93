/*
 * Routes each message box request to one process-wide handler, or to a fixed answer when none is
 * installed.
 */
#include "platform/messagebox.h"

#include <mutex>

namespace platform {

namespace {

std::mutex handlerMutex;
MessageBoxHandler installedHandler;

MessageAnswer AnswerWithoutOperator(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
    // YesNo and YesNoCancel both land here, so a three-way question gets No, not Cancel.
    default:
        return MessageAnswer::No;
    }
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(handlerMutex);
    std::swap(installedHandler, handler);
    return handler;
}

MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text, MessageButtons buttons) {
    MessageBoxHandler handler;
    {
        // Only the copy is made under the lock; a handler that calls back into these functions
        // would otherwise deadlock.
        std::lock_guard lock(handlerMutex);
        handler = installedHandler;
    }
    return handler ? handler(caption, text, buttons) : AnswerWithoutOperator(buttons);
}

} // namespace platform
