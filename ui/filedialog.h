#pragma once

// The system's open-file dialog, in one place: tests install a handler that answers it instead.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace ui {

// One filter of the dialog, e.g. {"Bin Files(*.bin)", "*.bin"}.
struct FileFilter {
    std::string_view description;
    std::string_view pattern;
};

// The chosen file's full path, or none when the operator cancelled. `initialPath` (a file or a folder)
// is where the dialog starts.
std::optional<std::string> GetOpenFileName(QWidget* parent, FileFilter filter,
                                           std::string_view initialPath = {});

using OpenFileHandler = std::function<std::optional<std::string>(FileFilter filter)>;
// Replaces the dialog (tests); an empty handler brings the dialog back.
void SetOpenFileHandler(OpenFileHandler handler);

} // namespace ui
