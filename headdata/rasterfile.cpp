#include "headdata/rasterfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace headdata {

RasterFile::~RasterFile() {
    Close();
}

RasterFile& RasterFile::operator=(RasterFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool RasterFile::Open(const std::filesystem::path& path, Sharing sharing) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int lock = sharing == Sharing::Exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lock | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RasterFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int64_t RasterFile::Length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t RasterFile::ReadAt(int64_t offset, uint8_t* out, int64_t count) {
    if (fd_ < 0 || offset < 0 || count < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        ssize_t got =
            ::pread(fd_, out + done, static_cast<size_t>(count - done), static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace headdata
