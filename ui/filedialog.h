#pragma once

// The system's open-file dialog, in one place: tests install a handler that answers it instead.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QString;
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

// Several files at once, with a choice of filters, starting in `folder` (the last folder used when
// empty); none when the operator cancelled.
std::optional<std::vector<std::string>>
GetOpenFileNames(QWidget* parent, const std::vector<FileFilter>& filters, std::string_view folder = {});

// The filter as the dialog takes it: the description as the system writes it, its patterns apart by
// spaces ("Rip Files(*.prn;*.prt)" gives "Rip Files(*.prn *.prt)"), since the dialog reads one pattern
// per space-separated word inside the parentheses.
QString NameFilterOf(const FileFilter& filter);

using OpenFileHandler = std::function<std::optional<std::string>(FileFilter filter)>;
// Replaces the dialog (tests); an empty handler brings the dialog back.
void SetOpenFileHandler(OpenFileHandler handler);
using OpenFilesHandler = std::function<std::optional<std::vector<std::string>>(
    const std::vector<FileFilter>& filters, std::string_view folder)>;
void SetOpenFilesHandler(OpenFilesHandler handler);

// The save-file dialog: the chosen path, with `defaultSuffix` added to a name without one; the operator
// is asked before an existing file is replaced. None when the operator cancelled. `initialPath` (a file
// or a folder) is where the dialog starts.
std::optional<std::string> GetSaveFileName(QWidget* parent, FileFilter filter, std::string_view defaultSuffix,
                                           std::string_view initialPath = {});
using SaveFileHandler = std::function<std::optional<std::string>(FileFilter filter)>;
// Replaces the dialog (tests); an empty handler brings the dialog back.
void SetSaveFileHandler(SaveFileHandler handler);

} // namespace ui
