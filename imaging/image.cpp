/*
 * Holds a picture as one block of BGR bytes, three per pixel with no gaps between rows, and loads,
 * saves and edits it. Load reads a file and passes it to LoadFromMemory, which picks a decoder by
 * format; the decoders get their buffer from Allocate, where the size limit is applied. Crop,
 * Expand and Resample build their result in a second image and move it in at the end, so a failure
 * leaves the picture as it was, while fills, turns and the blur work in place. Methods that can
 * fail return false through Fail, which keeps the message in error_.
 */
#include "imaging/image.h"

#include "platform/regularfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace imaging {

// Takes 64-bit sizes so that unsigned 32-bit values from a file header arrive unwrapped. A size
// that passes also fits int, which the decoders rely on when they cast.
bool Image::SizeAllowed(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    // Both are below 2^31, so the product fits 64 bits; w x h x 3 <= max is w x h <= max / 3 in integers.
    return width * height <= kMaxBytes / 3;
}

// Ties the decoded size to the amount of data, so a tiny file cannot claim a huge picture. 1000 x
// 1000 pixels need 3,000,000 bytes, which dataBytes times the allowed ratio must reach; empty data
// is refused.
bool Image::DecodedSizeAllowed(int64_t width, int64_t height, std::size_t dataBytes) {
    if (!SizeAllowed(width, height))
        return false;
    // no buffer in memory comes near 2^48 bytes, so the product fits
    return static_cast<uint64_t>(width * height) * 3 <=
           static_cast<uint64_t>(dataBytes) * kMaxPixelBytesPerDataByte;
}

// Returns false so that callers can set the message and leave in one statement.
bool Image::Fail(std::string text) {
    error_ = std::move(text);
    return false;
}

// The new pixels are uninitialised, so the caller must write all of them. Callers start from a
// cleared or new image, and the size is set only once the buffer exists.
bool Image::Allocate(int width, int height) {
    if (!SizeAllowed(width, height))
        return Fail("image size refused: " + std::to_string(width) + " x " + std::to_string(height));
    if (!pixels_.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height) * 3))
        return Fail("out of memory for the image");
    width_ = width;
    height_ = height;
    error_.clear();
    return true;
}

bool Image::Create(int width, int height) {
    Clear();
    if (!Allocate(width, height))
        return false;
    FillBytes(0);
    return true;
}

Image& Image::operator=(const Image& other) {
    if (this == &other)
        return *this;
    // The buffer's copy reports no failure; a shortage of memory shows as a size that differs from
    // the source, which is tested below.
    pixels_ = other.pixels_;
    width_ = other.width_;
    height_ = other.height_;
    error_ = other.error_;
    if (pixels_.size() != other.pixels_.size()) {
        Clear();
        error_ = "out of memory for the image";
    }
    return *this;
}

Image::PixelBuffer& Image::PixelBuffer::operator=(const PixelBuffer& other) {
    if (this != &other) {
        Allocate(other.size_);
        // After a failed Allocate size_ is 0 and nothing is copied. The second test keeps null
        // pointers away from memcpy when both buffers are empty.
        if (size_ == other.size_ && size_ > 0)
            std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    return *this;
}

bool Image::PixelBuffer::Allocate(size_t bytes) {
    // The new block is allocated before reset frees the old one, so both exist for a moment. Zero
    // bytes count as success with a null pointer.
    bytes_.reset(bytes > 0 ? new (std::nothrow) uint8_t[bytes] : nullptr);
    size_ = bytes_ ? bytes : 0;
    return bytes == 0 || bytes_ != nullptr;
}

// Copies rows that may be padded: 5 pixels take 15 bytes, and with rowBytes 16 the last byte of
// each row is skipped. The rows must not lie in this image's own buffer, which Clear releases
// first.
bool Image::CreateFromRows(const uint8_t* rows, int width, int height, int64_t rowBytes, bool bottomUp) {
    Clear();
    if (rows == nullptr || rowBytes < int64_t{width} * 3)
        return Fail("no pixel rows");
    if (!Allocate(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        // With bottomUp and height 4, row 0 is read from source row 3 and row 3 from source row 0.
        int source = bottomUp ? height - 1 - y : y;
        std::memcpy(Row(y), rows + source * rowBytes, static_cast<size_t>(RowBytes()));
    }
    return true;
}

// Leaves error_ alone, so a message set earlier outlives the clearing.
void Image::Clear() {
    pixels_ = PixelBuffer();
    width_ = 0;
    height_ = 0;
}

// A position outside the picture gives a default Rgb instead of failing. Bytes are stored blue
// first, hence the reversed order on return.
Rgb Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const uint8_t* p = Row(y) + x * 3;
    return {p[2], p[1], p[0]};
}

// Going through FillRect brings its clipping along, so a position outside the picture changes
// nothing.
void Image::SetPixel(int x, int y, Rgb colour) {
    FillRect(x, y, 1, 1, colour);
}

void Image::FillBytes(uint8_t value) {
    std::fill(pixels_.begin(), pixels_.end(), value);
}

void Image::Fill(Rgb colour) {
    FillRect(0, 0, width_, height_, colour);
}

// Clips the rectangle to the picture: x = -5 with w = 10 fills columns 0 to 4. The sums are formed
// in 64 bits so that a large w cannot overflow, and an empty rectangle runs no loop.
void Image::FillRect(int x, int y, int w, int h, Rgb colour) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, width_));
    int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, height_));
    for (int row = y0; row < y1; ++row) {
        uint8_t* p = Row(row) + x0 * 3;
        for (int col = x0; col < x1; ++col, p += 3) {
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
        }
    }
}

void Image::FlipVertical() {
    std::vector<uint8_t> line(static_cast<size_t>(RowBytes()));
    // The two indexes meet in the middle, so the middle row of an odd height stays where it is.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::memcpy(line.data(), Row(top), line.size());
        std::memcpy(Row(top), Row(bottom), line.size());
        std::memcpy(Row(bottom), line.data(), line.size());
    }
}

void Image::Rotate180() {
    // Reversing the pixel sequence turns the picture; the bytes inside each pixel keep their order.
    size_t count = pixels_.size() / 3;
    // j is one past the next partner. With 5 pixels, 0 swaps with 4 and 1 with 3, then 3 < 3 stops
    // the loop and pixel 2 stays. Writing i + 1 < j avoids an unsigned wrap when there are no
    // pixels.
    for (size_t i = 0, j = count; i + 1 < j; ++i) {
        --j;
        std::swap_ranges(pixels_.begin() + i * 3, pixels_.begin() + i * 3 + 3, pixels_.begin() + j * 3);
    }
}

// Keeps the part of the rectangle that lies inside the picture: x = -10 with w = 50 on a wide
// picture gives columns 0 to 39, 40 in all. No overlap is an error.
bool Image::Crop(int x, int y, int w, int h) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, width_));
    int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, height_));
    if (x1 <= x0 || y1 <= y0)
        return Fail("crop outside the image");
    Image part;
    if (!part.Allocate(x1 - x0, y1 - y0))
        return Fail(part.error_);
    for (int row = y0; row < y1; ++row)
        std::memcpy(part.Row(row - y0), Row(row) + x0 * 3, static_cast<size_t>(part.RowBytes()));
    *this = std::move(part);
    return true;
}

bool Image::Expand(int left, int top, int right, int bottom, Rgb colour) {
    if (!IsValid() || left < 0 || top < 0 || right < 0 || bottom < 0)
        return Fail("bad canvas margins");
    Image canvas;
    // The sums are made in 64 bits and capped, so the cast to int cannot change them; Allocate
    // then judges the size.
    if (!canvas.Allocate(static_cast<int>(std::min<int64_t>(int64_t{width_} + left + right, INT32_MAX)),
                         static_cast<int>(std::min<int64_t>(int64_t{height_} + top + bottom, INT32_MAX))))
        return Fail(canvas.error_);
    // The fill must come before the paste, both because the canvas starts uninitialised and
    // because it would cover the picture.
    canvas.Fill(colour);
    canvas.Paste(*this, left, top);
    *this = std::move(canvas);
    return true;
}

// Takes the nearest source pixel, rounding down, without blending. Shrinking 4 rows to 2 reads
// rows 0 and 2; stretching 2 rows to 4 reads 0, 0, 1, 1. The index stays below the source size
// because y is below height.
bool Image::Resample(int width, int height) {
    if (!IsValid())
        return Fail("no image to resample");
    Image scaled;
    if (!scaled.Allocate(width, height))
        return Fail(scaled.error_);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = Row(static_cast<int>(int64_t{y} * height_ / height));
        uint8_t* target = scaled.Row(y);
        for (int x = 0; x < width; ++x)
            std::memcpy(target + x * 3, source + int64_t{x} * width_ / width * 3, 3);
    }
    *this = std::move(scaled);
    return true;
}

namespace {

// Gives 2 * radius + 1 weights with sigma at half the radius. Radius 1 gives about 0.107, 0.787,
// 0.107. The radius must be at least 1, or sigma would be 0.
std::vector<float> GaussianKernel(int radius) {
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    double sigma = radius / 2.0, sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[static_cast<size_t>(i + radius)] =
            static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    // Dividing by the sum makes the weights add up to about 1, so the blur keeps the brightness.
    for (float& k : kernel)
        k = static_cast<float>(k / sum);
    return kernel;
}

// A blurred channel as a whole number 0-255: what std::lround gives for a sum that is never negative,
// without its call.
inline uint8_t RoundedLevel(float sum) {
    // Adding in double matters just below one half: in float, 0.49999997 + 0.5 would round up to
    // 1. The cap catches sums that rounding lifts past 255.
    return static_cast<uint8_t>(std::min(static_cast<long>(static_cast<double>(sum) + 0.5), 255L));
}

// What the working lines of one blur keep: a line's pixels, where each run of equal pixels ends, and the
// blur of a window of one value, v in every tap, by v.
struct BlurWork {
    std::vector<uint8_t> copy;
    std::vector<int> runEnd;
    std::array<uint8_t, 256> uniform{};
};

// One blur pass along a line of `count` pixels `step` bytes apart, edges repeated. A window of one colour
// (a picture's plain areas, a shadow's inside) takes its value from the table, summed in the same order.
void BlurLine(uint8_t* first, int count, int64_t step, const std::vector<float>& kernel, BlurWork& work) {
    int radius = static_cast<int>(kernel.size() / 2);
    std::vector<uint8_t>& copy = work.copy;
    std::vector<int>& runEnd = work.runEnd;
    copy.resize(static_cast<size_t>(count) * 3);
    runEnd.resize(static_cast<size_t>(count));
    // The pass writes over the line it reads, so the neighbours must come from an unblurred copy.
    for (int i = 0; i < count; ++i)
        std::memcpy(&copy[static_cast<size_t>(i) * 3], first + i * step, 3);
    // Runs from the end because each entry may take over the one after it: pixels A A B B B give 1
    // 1 4 4 4.
    for (int i = count - 1; i >= 0; --i)
        runEnd[static_cast<size_t>(i)] =
            i + 1 < count && std::memcmp(&copy[static_cast<size_t>(i) * 3],
                                         &copy[static_cast<size_t>(i) * 3 + 3], 3) == 0
                ? runEnd[static_cast<size_t>(i) + 1]
                : i;
    for (int i = 0; i < count; ++i) {
        // The window holds one colour if the run at its left end reaches its right end. For A A B
        // B B and radius 1, pixel 3 passes (4 >= 4) and pixel 1 does not (1 >= 2 fails). Repeated
        // edge pixels add no new colour.
        if (runEnd[static_cast<size_t>(std::max(i - radius, 0))] >= std::min(i + radius, count - 1)) {
            for (int c = 0; c < 3; ++c)
                first[i * step + c] = work.uniform[copy[static_cast<size_t>(i) * 3 + c]];
            continue;
        }
        float sum[3] = {0, 0, 0};
        for (int k = -radius; k <= radius; ++k) {
            int j = std::clamp(i + k, 0, count - 1);
            for (int c = 0; c < 3; ++c)
                sum[c] += kernel[static_cast<size_t>(k + radius)] * copy[static_cast<size_t>(j) * 3 + c];
        }
        for (int c = 0; c < 3; ++c)
            first[i * step + c] = RoundedLevel(sum[c]);
    }
}

} // namespace

// Blurs along rows and then along columns, which equals a square window apart from rounding and
// costs far less: radius 5 takes 22 taps per pixel instead of 121.
void Image::GaussianBlur(int radius) {
    if (!IsValid() || radius < 1)
        return;
    auto kernel = GaussianKernel(radius);
    BlurWork work;
    for (int v = 0; v < 256; ++v) {
        // Summed in float and in kernel order, as BlurLine does, so the table gives the same byte
        // as the full sum.
        float sum = 0;
        for (const float k : kernel)
            sum += k * static_cast<uint8_t>(v);
        work.uniform[static_cast<size_t>(v)] = RoundedLevel(sum);
    }
    for (int y = 0; y < height_; ++y)
        BlurLine(Row(y), width_, 3, kernel, work);
    // Columns start from the result of the row pass; neighbours in a column lie RowBytes() apart.
    for (int x = 0; x < width_; ++x)
        BlurLine(pixels_.data() + x * 3, height_, RowBytes(), kernel, work);
}

void Image::Paste(const Image& source, int x, int y) {
    // A negative offset cuts off the source's start: with x = -3, canvas column 0 comes from
    // source column 3.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + source.width_, width_));
    int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + source.height_, height_));
    for (int row = y0; row < y1; ++row)
        std::memcpy(Row(row) + x0 * 3, source.Row(row - y) + (x0 - x) * 3, static_cast<size_t>(x1 - x0) * 3);
}

// Goes by the leading bytes, not by a file name. Each length test comes before the bytes are read,
// so short or empty data gives Unknown.
ImageFormat DetectFormat(std::span<const uint8_t> data) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (data.size() >= sizeof png && std::equal(std::begin(png), std::end(png), data.begin()))
        return ImageFormat::Png;
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M')
        return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

// A given format is used without looking at the data; Unknown asks DetectFormat. Bmp has no
// decoder here and ends in the default branch. The old picture is gone even if decoding fails.
bool Image::LoadFromMemory(std::span<const uint8_t> data, ImageFormat format) {
    Clear();
    if (format == ImageFormat::Unknown)
        format = DetectFormat(data);
    switch (format) {
    case ImageFormat::Jpeg:
        return DecodeJpeg(data);
    case ImageFormat::Png:
        return DecodePng(data);
    default:
        return Fail("unknown image format");
    }
}

bool Image::Load(const std::filesystem::path& path, ImageFormat format) {
    Clear();
    // a picture file larger than the largest picture held is no picture of ours
    std::string data;
    const auto fault = platform::ReadRegularFile(path, static_cast<std::size_t>(kMaxBytes), data);
    if (fault != platform::FileReadFault::None)
        return Fail("cannot open " + path.string() + ": " +
                    platform::FileReadFaultText(fault, static_cast<std::size_t>(kMaxBytes)));
    return LoadFromMemory(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), format);
}

// quality matters for JPEG alone.
bool Image::Save(const std::filesystem::path& path, ImageFormat format, int quality) {
    switch (format) {
    case ImageFormat::Jpeg:
        return SaveJpeg(path, quality);
    case ImageFormat::Png:
        return SavePng(path);
    case ImageFormat::Bmp:
        return SaveBmp(path);
    default:
        return Fail("unknown image format");
    }
}

namespace {

// Writes the lowest byte first whatever the machine's byte order: 54 in 4 bytes becomes 36 00 00
// 00 in hex.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

bool Image::SaveBmp(const std::filesystem::path& path) {
    if (!IsValid())
        return Fail("no image to save");
    // Rows bottom first, each padded to four bytes.
    uint32_t stride = (static_cast<uint32_t>(width_) * 3 + 3) & ~3u;
    // The stride rounds up to a multiple of 4: width 5 gives 15 + 3 = 18, cut to 16, and width 4
    // stays at 12.
    uint64_t imageBytes = uint64_t{stride} * static_cast<uint64_t>(height_);
    // The file size field has 32 bits and counts the 54 header bytes too: 14 for the file header
    // and 40 for the info header.
    if (imageBytes + 54 > UINT32_MAX)
        return Fail("image too large for BMP");
    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    PutLe(head, static_cast<uint32_t>(imageBytes + 54), 4);
    PutLe(head, 0, 4);
    PutLe(head, 54, 4);
    PutLe(head, 40, 4);
    PutLe(head, static_cast<uint32_t>(width_), 4);
    // A positive height tells readers that the rows are stored bottom first, which the loop below
    // must match.
    PutLe(head, static_cast<uint32_t>(height_), 4);
    PutLe(head, 1, 2);
    PutLe(head, 24, 2);
    PutLe(head, 0, 4);
    PutLe(head, static_cast<uint32_t>(imageBytes), 4);
    for (int i = 0; i < 4; ++i)
        PutLe(head, 0, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Only the pixel bytes are overwritten per row, so the padding at the end stays zero.
    std::vector<char> line(stride, 0);
    for (int y = height_ - 1; y >= 0 && out; --y) {
        std::memcpy(line.data(), Row(y), static_cast<size_t>(RowBytes()));
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    // Closing flushes the last bytes and can fail itself, so the stream is tested after it.
    out.close();
    if (!out)
        return Fail("cannot write " + path.string());
    error_.clear();
    return true;
}

} // namespace imaging
