#pragma once

// How the libraries below the user interface show the system's message boxes: the application installs a
// handler that shows them (on its user-interface thread) and returns the operator's answer; tests install
// a recorder that answers. Without a handler a message is dropped and a question answered "no".

#include <functional>
#include <string_view>

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

using MessageBoxHandler =
    std::function<MessageAnswer(std::string_view caption, std::string_view text, MessageButtons buttons)>;

// Installs `handler` (none: no handler) and returns the one installed before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                             MessageButtons buttons = MessageButtons::Ok);

} // namespace platform
