#pragma once

// Every window of the program, opened on a running main frame the way the operator opens it (its menu
// command, its button), so that the screenshot tool and the language checks walk one list. A window of a
// later subsystem adds its line here.

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace app {
class CMainFrame;
}

namespace windowcatalog {

struct CatalogWindow {
    using Open = std::function<void(app::CMainFrame& frame)>;
    using Make = std::function<std::unique_ptr<QWidget>(app::CMainFrame& frame)>;
    CatalogWindow(QString name, Open open, Make make = {})
        : name(std::move(name)), open(std::move(open)), make(std::move(make)) {}

    QString name; // the last part of the screenshot's file name
    // Opens the window by its command; a modal one runs its own loop until the catalogue closes it.
    Open open;
    // Or builds a dialog that lives on its own over the frame (dialogshots::Dialogs()).
    Make make;
};

// The windows in order; "main" is the frame itself, "main-printing" (the last) the frame during a print,
// which is cancelled after the look.
const std::vector<CatalogWindow>& Windows();

// Gives the frame a task to work on: opens `rasterFile` as the operator's Open command does, unless the
// list has it already, and selects its task. False when no task came of it.
bool PrepareTask(app::CMainFrame& frame, const std::filesystem::path& rasterFile);

// Waits (keeping the windows alive) until the machine is ready again, as after a print; false when it
// is not within `timeoutMs`. A language switch waits for it.
bool WaitUntilReady(app::CMainFrame& frame, int timeoutMs = 180000);

// Opens `window`, hands the window that comes up (the frame for "main") to `look` once it is laid out and
// painted, and closes it again. False when no window came up within `timeoutMs`.
bool ShowWindow(app::CMainFrame& frame, const CatalogWindow& window,
                const std::function<void(QWidget&)>& look, int timeoutMs = 10000);

} // namespace windowcatalog
