#pragma once

// A 24-bit picture in memory, for previews and pass snapshots: pixels stored blue, green, red, rows top
// first and packed (3 x width bytes a row). JPEG and PNG through libjpeg-turbo and libpng; BMP written
// by hand for pictures wider than JPEG allows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace imaging {

enum class ImageFormat { Unknown, Bmp, Jpeg, Png };

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

class Image {
public:
    // The largest picture held: 2^30 bytes of pixels (exactly that many is allowed).
    static constexpr int64_t kMaxBytes = int64_t{1} << 30;
    static constexpr int kJpegQuality = 90;

    // True when width x height pixels of 3 bytes are positive and within kMaxBytes, computed without
    // overflow.
    static bool SizeAllowed(int64_t width, int64_t height);

    // The most pixel bytes one byte of a picture file can decode to. A Huffman-coded JPEG spends at
    // least one bit on every 8 x 8 block of a component in a scan, and a block of a component sampled
    // 4 x 4 times coarser than the picture covers 32 x 32 pixels: 8192 pixels, 24576 bytes a byte. A PNG
    // inflates at most 1032 times and spends at least one bit a pixel: 24768 bytes a byte. An
    // arithmetic-coded JPEG could claim more; this system writes none, and one that does is refused
    // like any other damaged file.
    static constexpr uint64_t kMaxPixelBytesPerDataByte = uint64_t{1} << 15;
    // SizeAllowed, and no more pixel bytes than `dataBytes` of JPEG or PNG can hold: the size a file
    // claims is believed only that far before any pixel memory is taken.
    static bool DecodedSizeAllowed(int64_t width, int64_t height, std::size_t dataBytes);

    Image() = default;
    // A copy that cannot get its memory is an empty image with the error set.
    Image(const Image& other) { *this = other; }
    Image& operator=(const Image& other);
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;

    bool IsValid() const { return width_ > 0 && height_ > 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int64_t RowBytes() const { return int64_t{width_} * 3; }
    std::span<uint8_t> Bytes() { return {pixels_.data(), pixels_.size()}; }
    std::span<const uint8_t> Bytes() const { return {pixels_.data(), pixels_.size()}; }
    uint8_t* Row(int y) { return pixels_.data() + y * RowBytes(); }
    const uint8_t* Row(int y) const { return pixels_.data() + y * RowBytes(); }
    // Text of the last failed step; empty after a success.
    const std::string& LastError() const { return error_; }

    // A picture of the given size with every byte 0 (black). False, and no picture, when the size is
    // refused or memory cannot be had.
    bool Create(int width, int height);
    // A picture from rows of 3-byte pixels (blue, green, red) `rowBytes` apart; `bottomUp` takes the
    // first row given as the bottom line.
    bool CreateFromRows(const uint8_t* rows, int width, int height, int64_t rowBytes, bool bottomUp = false);
    void Clear();

    Rgb Pixel(int x, int y) const;
    // Points outside the picture are ignored.
    void SetPixel(int x, int y, Rgb colour);
    void FillBytes(uint8_t value);
    void Fill(Rgb colour);
    // Paints the rectangle [x, x + w) x [y, y + h), clipped to the picture.
    void FillRect(int x, int y, int w, int h, Rgb colour);

    void FlipVertical();
    void Rotate180();
    // Keeps the rectangle given, clipped to the picture; false when nothing of it lies inside.
    bool Crop(int x, int y, int w, int h);
    // Grows the canvas by the given margins, painted in `colour`; the picture keeps its pixels.
    bool Expand(int left, int top, int right, int bottom, Rgb colour);
    // Nearest-pixel resampling to a new size.
    bool Resample(int width, int height);
    // Separable Gaussian blur; `radius` is the half width of the kernel in pixels.
    void GaussianBlur(int radius);
    // Copies `source` over this picture with its top-left corner at (x, y), clipped to this picture.
    void Paste(const Image& source, int x, int y);

    bool Save(const std::filesystem::path& path, ImageFormat format, int quality = kJpegQuality);
    bool SaveJpeg(const std::filesystem::path& path, int quality = kJpegQuality);
    bool SavePng(const std::filesystem::path& path);
    bool SaveBmp(const std::filesystem::path& path);

    // Loads a JPEG or PNG file; Unknown detects the format from the first bytes. Alpha is laid over white.
    // Only a regular file of at most kMaxBytes is read: a folder, a device or a pipe is refused at once.
    bool Load(const std::filesystem::path& path, ImageFormat format = ImageFormat::Unknown);
    bool LoadFromMemory(std::span<const uint8_t> data, ImageFormat format = ImageFormat::Unknown);

private:
    // Pixel storage that is not cleared when allocated: every user writes all of it, and a decoder
    // refusing a damaged file early then costs nothing for the size the file claimed.
    class PixelBuffer {
    public:
        PixelBuffer() = default;
        PixelBuffer(const PixelBuffer& other) { *this = other; }
        PixelBuffer(PixelBuffer&&) noexcept = default;
        PixelBuffer& operator=(const PixelBuffer& other);
        PixelBuffer& operator=(PixelBuffer&&) noexcept = default;
        bool Allocate(size_t bytes);
        uint8_t* data() { return bytes_.get(); }
        const uint8_t* data() const { return bytes_.get(); }
        size_t size() const { return size_; }
        uint8_t* begin() { return data(); }
        uint8_t* end() { return data() + size_; }

    private:
        std::unique_ptr<uint8_t[]> bytes_;
        size_t size_ = 0;
    };

    bool Fail(std::string text);
    bool Allocate(int width, int height);
    bool DecodeJpeg(std::span<const uint8_t> data);
    bool DecodePng(std::span<const uint8_t> data);

    int width_ = 0;
    int height_ = 0;
    PixelBuffer pixels_;
    std::string error_;
};

ImageFormat DetectFormat(std::span<const uint8_t> data);

} // namespace imaging
