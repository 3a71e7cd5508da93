#pragma once

// Reading a whole file that comes from outside (settings, calibration sets, pictures) without letting it
// cost unbounded memory or time: only a regular file is read, never a device, a pipe or a folder (a
// symbolic link counts as what it points to), and only up to a size far above any real one.

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

enum class FileReadFault {
    None,
    Missing,    // nothing of that name
    NotRegular, // a folder, a device, a pipe or a socket
    TooLarge,   // more bytes than the reader's bound
    Unreadable, // there, but it could not be opened or read
};

// The bound of the settings and calibration files: real ones hold a few hundred kilobytes.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{64} << 20;

// Reads `file` whole into `bytes` when it is a regular file of at most `maxBytes` bytes. The open never
// waits (a pipe put in its place between the check and the open is refused too), and a file that grows
// past the bound while it is read is refused. On any fault `bytes` is empty.
FileReadFault ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes);

// The fault as a log line words it: "the file is missing", "it is not a regular file (a folder, a device
// or a pipe)", "it is larger than 64 MB", "the file cannot be read"; empty for None.
std::string FileReadFaultText(FileReadFault fault, std::size_t maxBytes);

} // namespace platform
