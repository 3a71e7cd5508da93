/*
 * Decides where the program's files live and turns names into paths below that folder.
 * ProgramFolder tries the set folder, then the environment, then the executable's place; the set
 * folder is shared state behind a mutex. PathBelow takes names of several components, while
 * IsSafeFileName and SafeFileName handle a single one with the same character test.
 */
#include "platform/programfolder.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return exe.parent_path();
}

// Takes unsigned char because a UTF-8 byte such as 0xE6 would be negative as a signed char and
// count as a control character.
bool IsUnsafeChar(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':';
}

std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& SetFolder() {
    static std::filesystem::path folder;
    return folder;
}

} // namespace

std::filesystem::path SetProgramFolder(std::filesystem::path folder) {
    std::lock_guard lock(FolderMutex());
    std::swap(SetFolder(), folder);
    return folder;
}

std::filesystem::path ProgramFolder() {
    {
        std::lock_guard lock(FolderMutex());
        if (!SetFolder().empty())
            return SetFolder();
    }
    // the program never changes its environment; tests set their folder through SetProgramFolder
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const char* home = std::getenv("QUILLON_HOME"); home && *home)
        return std::filesystem::path(home);
    // Looked up once, on the first call that gets this far, so a later change of working directory
    // has no effect.
    static const std::filesystem::path folder = ExecutableFolder();
    return folder;
}

// A ".." is dropped, not resolved: "cfg/../a.ini" gives cfg/a.ini below the folder.
std::filesystem::path PathBelow(const std::filesystem::path& folder, std::string_view relative) {
    std::filesystem::path result = folder;
    std::string part;
    auto flush = [&] {
        // "." and ".." never climb out of the folder
        if (!part.empty() && part != "." && part != "..")
            result /= part;
        part.clear();
    };
    for (char c : relative) {
        if (c == '\\' || c == '/')
            flush();
        else
            part.push_back(c);
    }
    flush();
    return result;
}

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (IsUnsafeChar(c))
            return false;
    return true;
}

// Different names can end up the same: "a/b" and "a:b" both become "a_b".
std::string SafeFileName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name)
        out.push_back(IsUnsafeChar(c) ? '_' : static_cast<char>(c));
    if (out.empty() || out == "." || out == "..")
        return "_";
    return out;
}

} // namespace platform
