#pragma once

// How the parameter code tells the operator something: the application installs a handler that shows
// the string in a message box; tests install a recorder. Without a handler the text is only logged.

#include <functional>
#include <string>

namespace params {

// `stringId` names the user-interface string; `text` is its base (Chinese) text.
using OperatorMessageHandler = std::function<void(int stringId, const std::string& text)>;

// Installs `handler` (an empty function removes it); returns the handler it replaces.
OperatorMessageHandler SetOperatorMessageHandler(OperatorMessageHandler handler);
// An information message with an OK button.
void ShowOperatorMessage(int stringId, const std::string& text);

} // namespace params
