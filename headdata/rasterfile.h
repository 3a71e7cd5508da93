#pragma once

// A raster print file opened for the row loaders: positioned reads without a shared file position, the
// length, and the sharing the loaders ask for (a single task file alone, file sets and layers shared).

#include <cstdint>
#include <filesystem>

namespace headdata {

class RasterFile {
public:
    enum class Sharing { Exclusive, Shared };

    RasterFile() = default;
    ~RasterFile();
    RasterFile(const RasterFile&) = delete;
    RasterFile& operator=(const RasterFile&) = delete;
    RasterFile(RasterFile&& other) noexcept
        : fd_(other.fd_), openLength_(other.openLength_), promisedLength_(other.promisedLength_) {
        other.fd_ = -1;
    }
    RasterFile& operator=(RasterFile&& other) noexcept;

    // False when the file cannot be opened or another reader holds it against the sharing asked for.
    bool Open(const std::filesystem::path& path, Sharing sharing);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Length in bytes; -1 when it cannot be read.
    int64_t Length() const;
    // True when a read of `count` bytes at `offset` that brought `got` brought less than the file held
    // there when it was opened: the file was cut (or a read failed) under the reader.
    bool Shrank(int64_t offset, int64_t count, int64_t got) const;
    // The length the file's header promises; a file that holds less was cut before it was opened.
    void SetPromisedLength(int64_t bytes) { promisedLength_ = bytes; }
    // True when such a read brought less than the promised length holds there.
    bool FellShort(int64_t offset, int64_t count, int64_t got) const;
    // Reads up to `count` bytes at `offset` into `out`: the bytes that came (fewer at the end of the file),
    // or -1 on a device error.
    int64_t ReadAt(int64_t offset, uint8_t* out, int64_t count);
    // Reads `count` lines of `lineBytes` from `offset` with their order reversed: the file's line j lands
    // at out + (count - 1 - j) x lineBytes. The bytes that came (fewer at the end of the file), or -1.
    int64_t ReadLinesReversed(int64_t offset, int64_t lineBytes, int64_t count, uint8_t* out);

private:
    int fd_ = -1;
    int64_t openLength_ = 0;
    int64_t promisedLength_ = 0;
};

} // namespace headdata
