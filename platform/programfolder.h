#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The folder the program keeps its files in: the folder set by SetProgramFolder, else the folder named
// by QUILLON_HOME when that variable is set at start (the simulated machine uses it), else the folder
// of the running executable. Safe from any thread.
std::filesystem::path ProgramFolder();

// Sets the program folder for the whole process (an empty path goes back to the rule above) and returns
// the one set before. For tests, which give every test a folder of its own; the environment is never
// changed while threads may read it.
std::filesystem::path SetProgramFolder(std::filesystem::path folder);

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
