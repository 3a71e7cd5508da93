#pragma once

// The system's message boxes: one place that shows them, whatever thread asks.

#include "platform/messagebox.h"

#include <string_view>

class QWidget;

namespace ui {

// Shows a modal message box and returns the operator's answer. Called from a worker thread it runs on
// the user-interface thread: a message (OK only) does not hold the worker, which gets Ok at once; a
// question holds it until the operator answers, at most WorkerAnswerLimit(), after which the box is
// closed and the worker gets the careful answer (No, or Cancel where there is no No). Goes through the
// installed handler, so tests that install a recorder answer it instead.
platform::MessageAnswer MessageBox(std::string_view text, std::string_view caption = {},
                                   platform::MessageButtons buttons = platform::MessageButtons::Ok);

// Installs the Qt message box as the process's handler; `parent` (may be null) owns the boxes.
void InstallMessageBoxes(QWidget* parent);

// How long a worker's question waits for the operator (five minutes); tests shorten it.
int WorkerAnswerLimit();
void SetWorkerAnswerLimit(int ms);

} // namespace ui
