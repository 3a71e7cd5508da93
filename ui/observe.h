#pragma once

// A read-only look at what the operator is shown, for tests that drive the real program from outside
// (keys and clicks under a virtual X server) and cannot read the painted status panel: with the
// environment variable QUILLON_OBSERVE_FILE naming a file, every state text, prompt, message box and
// print progress shown, and what of the main window lies on its screen, is appended to it as one line
// "<ms since the first line> <kind> <text>". Without the variable nothing is written and nothing else
// changes.

#include <QString>

namespace ui {

void Observe(const char* kind, const QString& text);

} // namespace ui
