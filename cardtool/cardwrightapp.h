#pragma once

// The register tool's start: the card list is built before this runs; the application shows the one
// dialog and ends with it.

namespace cardtool {

class CCardwrightApp {
public:
    // Runs the dialog modally; false, so that the program ends when the dialog closes.
    bool InitInstance();
};

} // namespace cardtool
