/*
 * Opens a raster file read-only under a non-blocking lock and reads it by absolute offset. Open
 * notes the current length and forgets any promised one, so SetPromisedLength belongs after it.
 * The reads return byte counts, which Shrank and FellShort hold against those two lengths. ReadAt
 * passes its work to ReadLinesReversed as a single line.
 */
#include "headdata/rasterfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace headdata {

RasterFile::~RasterFile() {
    Close();
}

RasterFile& RasterFile::operator=(RasterFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        openLength_ = other.openLength_;
        promisedLength_ = other.promisedLength_;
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
    // fd_ must be set first because Length() uses it. A length that cannot be read becomes 0, and
    // Shrank then reports only failed reads.
    openLength_ = std::max<int64_t>(Length(), 0);
    promisedLength_ = 0;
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

namespace {

// The bytes of a read of `count` at `offset` that a file of `length` bytes holds.
int64_t HeldOf(int64_t length, int64_t offset, int64_t count) {
    // With 100 bytes, a read of 20 at 90 should bring 10, and one past the end 0. A failed read's
    // -1 is below both, so it counts as short.
    return std::clamp<int64_t>(length - offset, 0, std::max<int64_t>(count, 0));
}

} // namespace

bool RasterFile::Shrank(int64_t offset, int64_t count, int64_t got) const {
    return got < HeldOf(openLength_, offset, count);
}

bool RasterFile::FellShort(int64_t offset, int64_t count, int64_t got) const {
    return got < HeldOf(promisedLength_, offset, count);
}

int64_t RasterFile::ReadAt(int64_t offset, uint8_t* out, int64_t count) {
    // One line of `count` bytes reads the same in either order.
    return count == 0 && fd_ >= 0 && offset >= 0 ? 0 : ReadLinesReversed(offset, count, 1, out);
}

int64_t RasterFile::ReadLinesReversed(int64_t offset, int64_t lineBytes, int64_t count, uint8_t* out) {
    if (fd_ < 0 || offset < 0 || count < 0 || lineBytes <= 0)
        return -1;
    // One scattered read per batch of lines puts each line straight into its place.
    constexpr int kBatch = 512;
    iovec parts[kBatch];
    const int64_t total = lineBytes * count;
    int64_t done = 0;
    while (done < total) {
        int n = 0;
        for (int64_t at = done; at < total && n < kBatch; ++n) {
            const int64_t line = at / lineBytes, within = at % lineBytes;
            parts[n].iov_base = out + (count - 1 - line) * lineBytes + within;
            parts[n].iov_len = static_cast<size_t>(lineBytes - within);
            at += lineBytes - within;
        }
        ssize_t got = ::preadv(fd_, parts, n, static_cast<off_t>(offset + done));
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
