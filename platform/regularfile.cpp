/*
 * Reads a file into memory after checking its type and size twice: first on the path, then on the
 * opened descriptor, since the path may name something else by then. ReadAll enforces the bound
 * once more because a file can grow while it is being read. Faults come back as values, which
 * FileReadFaultText puts into words.
 */
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

FileReadFault FaultOfOpen(int error) {
    return error == ENOENT || error == ENOTDIR ? FileReadFault::Missing : FileReadFault::Unreadable;
}

// Reads up to `maxBytes` + 1 bytes, so that a file longer than its size said is seen.
FileReadFault ReadAll(int fd, std::size_t expected, std::size_t maxBytes, std::string& bytes) {
    // The spare byte lets a file of the stated size reach its end without growing the buffer: 10
    // bytes go into 11, and the next read returns 0.
    bytes.resize(expected + 1);
    std::size_t have = 0;
    while (true) {
        if (have == bytes.size()) {
            if (have > maxBytes)
                return FileReadFault::TooLarge;
            // A file may report size 0 and still hold data. With a bound of 100 the buffer then
            // goes from 1 byte to 101, and filling all 101 proves the file too large.
            bytes.resize(std::min(maxBytes + 1, have * 2 + 4096));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FileReadFault::Unreadable;
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    if (have > maxBytes)
        return FileReadFault::TooLarge;
    bytes.resize(have);
    return FileReadFault::None;
}

} // namespace

FileReadFault ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // checked before the open, which has effects of its own on some devices
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0)
        return FaultOfOpen(errno);
    if (!S_ISREG(before.st_mode))
        return FileReadFault::NotRegular;
    if (static_cast<std::uintmax_t>(before.st_size) > maxBytes)
        return FileReadFault::TooLarge;
    // O_NONBLOCK keeps the open of a pipe without a writer from hanging, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return FaultOfOpen(errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return FileReadFault::Unreadable;
    if (!S_ISREG(opened.st_mode))
        return FileReadFault::NotRegular;
    if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
        return FileReadFault::TooLarge;
    const FileReadFault fault = ReadAll(fd.get(), static_cast<std::size_t>(opened.st_size), maxBytes, bytes);
    if (fault != FileReadFault::None)
        bytes.clear();
    return fault;
}

std::string FileReadFaultText(FileReadFault fault, std::size_t maxBytes) {
    switch (fault) {
    case FileReadFault::None:
        return {};
    case FileReadFault::Missing:
        return "the file is missing";
    case FileReadFault::NotRegular:
        return "it is not a regular file (a folder, a device or a pipe)";
    case FileReadFault::TooLarge:
        // Whole megabytes, rounded down: 64 << 20 gives "64 MB", while a bound of 1000 gives "1000
        // bytes".
        return "it is larger than " + (maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MB"
                                                              : std::to_string(maxBytes) + " bytes");
    case FileReadFault::Unreadable:
        return "the file cannot be read";
    }
    return "the file cannot be read";
}

} // namespace platform
