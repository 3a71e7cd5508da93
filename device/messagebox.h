#pragma once

// How the device library shows a message box without knowing the user interface: the application installs
// a handler that shows it; tests install a recorder. Without a handler the message is dropped.

#include <functional>
#include <string_view>

namespace device {

using MessageBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(std::string_view caption, std::string_view text);

} // namespace device
