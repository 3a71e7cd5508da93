#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The folder the program keeps its files in: the folder of the running executable, or the folder
// named by QUILLON_HOME when that variable is set (tests and the simulated machine use it).
std::filesystem::path ProgramFolder();

// A path below `folder` from a name such as "quillon.ini", "\cfg\a.ini" or "cfg/a.ini": separators of
// either kind are accepted and leading ones ignored, so the settings' own backslash names keep working;
// "." and ".." components are dropped, so the result never leaves `folder`.
std::filesystem::path PathBelow(const std::filesystem::path& folder, std::string_view relative);

// True when `name` is one plain file-name component: not empty, not "." or "..", and free of path
// separators, drive colons and control characters. Names that come from files, the operator or another
// program must pass this before they become part of a path.
bool IsSafeFileName(std::string_view name);

// `name` reduced to one safe file-name component: separators, colons and control characters become
// '_', and a name that is empty, "." or ".." becomes "_".
std::string SafeFileName(std::string_view name);

} // namespace platform
