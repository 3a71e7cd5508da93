#include "imaging/image.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using imaging::Image;
using imaging::ImageFormat;
using imaging::Rgb;

namespace {

class ImageFiles : public testsupport::ProgramFolderTest {
protected:
    const std::filesystem::path& dir_ = folder.Path();
};

// 4 x 3: each pixel a distinct colour, so any swap of rows, columns or channels shows.
Image Sample() {
    Image image;
    EXPECT_TRUE(image.Create(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.SetPixel(x, y, Rgb{static_cast<uint8_t>(60 * x), static_cast<uint8_t>(100 * y), 17});
    return image;
}

void ExpectSamePixels(const Image& a, const Image& b, int tolerance) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (size_t i = 0; i < a.Bytes().size(); ++i)
        ASSERT_NEAR(a.Bytes()[i], b.Bytes()[i], tolerance) << "byte " << i;
}

TEST(Image, RowsAreStoredBlueGreenRedTopFirstOrFlippedFromBottomUp) {
    // Two rows of one pixel: blue 1 green 2 red 3, then blue 4 green 5 red 6, with padding after each.
    const uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6, 0};
    Image top;
    ASSERT_TRUE(top.CreateFromRows(rows, 1, 2, 4));
    EXPECT_EQ(top.Pixel(0, 0), (Rgb{3, 2, 1}));
    EXPECT_EQ(top.Pixel(0, 1), (Rgb{6, 5, 4}));
    Image bottom;
    ASSERT_TRUE(bottom.CreateFromRows(rows, 1, 2, 4, true));
    EXPECT_EQ(bottom.Pixel(0, 0), (Rgb{6, 5, 4}));
}

TEST(Image, RefusesSizesBeyondTheLimitOrOverflowingWithoutAllocating) {
    // 2^30 bytes exactly is allowed, one pixel row more is not; products that overflow 32 bits too.
    EXPECT_TRUE(Image::SizeAllowed(16384, 21845));
    EXPECT_FALSE(Image::SizeAllowed(16384, 21846));
    EXPECT_FALSE(Image::SizeAllowed(65536, 65536));
    EXPECT_FALSE(Image::SizeAllowed(INT32_MAX, INT32_MAX));
    EXPECT_FALSE(Image::SizeAllowed(0, 10));
    EXPECT_FALSE(Image::SizeAllowed(-1, 10));
    Image image;
    EXPECT_FALSE(image.Create(100000, 100000));
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.LastError().empty());
}

TEST(Image, Rotate180FlipCropAndResampleMovePixelsWhereExpected) {
    Image image = Sample();
    Image turned = image;
    turned.Rotate180();
    EXPECT_EQ(turned.Pixel(0, 0), image.Pixel(3, 2));
    EXPECT_EQ(turned.Pixel(3, 2), image.Pixel(0, 0));
    EXPECT_EQ(turned.Pixel(1, 1), image.Pixel(2, 1));

    Image flipped = image;
    flipped.FlipVertical();
    EXPECT_EQ(flipped.Pixel(1, 0), image.Pixel(1, 2));

    Image part = image;
    ASSERT_TRUE(part.Crop(1, 1, 10, 10)); // clipped to 3 x 2
    EXPECT_EQ(part.Width(), 3);
    EXPECT_EQ(part.Height(), 2);
    EXPECT_EQ(part.Pixel(0, 0), image.Pixel(1, 1));
    EXPECT_FALSE(part.Crop(5, 5, 2, 2));

    Image scaled = image;
    ASSERT_TRUE(scaled.Resample(8, 3)); // each column twice
    EXPECT_EQ(scaled.Pixel(2, 1), image.Pixel(1, 1));
    EXPECT_EQ(scaled.Pixel(7, 2), image.Pixel(3, 2));
    ASSERT_TRUE(scaled.Resample(2, 1)); // every other column of the first row
    EXPECT_EQ(scaled.Pixel(1, 0), image.Pixel(2, 0));
}

TEST(Image, ExpandPasteAndBlurKeepThePictureAndPaintTheMargins) {
    Image image = Sample();
    Image canvas = image;
    ASSERT_TRUE(canvas.Expand(2, 1, 3, 4, Rgb{250, 255, 245}));
    EXPECT_EQ(canvas.Width(), 9);
    EXPECT_EQ(canvas.Height(), 8);
    EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{250, 255, 245}));
    EXPECT_EQ(canvas.Pixel(2, 1), image.Pixel(0, 0));
    EXPECT_EQ(canvas.Pixel(8, 7), (Rgb{250, 255, 245}));

    canvas.FillBytes(168);
    canvas.GaussianBlur(6); // a flat picture stays flat
    EXPECT_EQ(canvas.Pixel(4, 4), (Rgb{168, 168, 168}));
    canvas.Paste(image, 7, -1); // clipped on two sides
    EXPECT_EQ(canvas.Pixel(7, 0), image.Pixel(0, 1));
    EXPECT_EQ(canvas.Pixel(8, 1), image.Pixel(1, 2));
    EXPECT_EQ(canvas.Pixel(6, 0), (Rgb{168, 168, 168}));

    Image edge;
    ASSERT_TRUE(edge.Create(20, 1));
    edge.FillRect(10, 0, 10, 1, Rgb{255, 255, 255});
    edge.GaussianBlur(3);
    EXPECT_EQ(edge.Pixel(0, 0).r, 0);
    EXPECT_GT(edge.Pixel(9, 0).r, 0);
    EXPECT_LT(edge.Pixel(10, 0).r, 255);
    EXPECT_EQ(edge.Pixel(19, 0).r, 255);
    // Every pixel as the kernel weighs it (sigma half the radius, edges repeated): the plain stretches
    // and the pixels whose window reaches the step alike.
    for (int x = 0; x < 20; ++x) {
        double weights = 0, sum = 0;
        for (int k = -3; k <= 3; ++k) {
            const double w = std::exp(-k * k / 4.5);
            weights += w;
            sum += w * (std::clamp(x + k, 0, 19) >= 10 ? 255 : 0);
        }
        EXPECT_NEAR(edge.Pixel(x, 0).r, sum / weights, 0.51) << "pixel " << x;
    }
}

TEST_F(ImageFiles, JpegAndPngRoundTripsKeepSizeAndPixels) {
    Image image;
    ASSERT_TRUE(image.Create(16, 16));
    image.Fill(Rgb{200, 40, 90});
    image.FillRect(8, 0, 8, 16, Rgb{10, 220, 30});

    ASSERT_TRUE(image.SavePng(dir_ / "a.png")) << image.LastError();
    Image png;
    ASSERT_TRUE(png.Load(dir_ / "a.png")) << png.LastError();
    ExpectSamePixels(png, image, 0);

    ASSERT_TRUE(image.SaveJpeg(dir_ / "a.jpg", 95)) << image.LastError();
    Image jpeg;
    ASSERT_TRUE(jpeg.Load(dir_ / "a.jpg")) << jpeg.LastError();
    ASSERT_EQ(jpeg.Width(), 16);
    ASSERT_EQ(jpeg.Height(), 16);
    // Lossy coding smears the edge between the halves; away from it the colours survive closely.
    for (int y = 0; y < 16; ++y)
        for (int x : {0, 3, 5, 11, 15}) {
            Rgb got = jpeg.Pixel(x, y), want = image.Pixel(x, y);
            EXPECT_NEAR(got.r, want.r, 8) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, 8) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, 8) << x << "," << y;
        }
}

TEST_F(ImageFiles, BmpIsBottomUpWithPaddedRows) {
    Image image;
    ASSERT_TRUE(image.Create(1, 2));
    image.SetPixel(0, 0, Rgb{1, 2, 3});
    image.SetPixel(0, 1, Rgb{4, 5, 6});
    ASSERT_TRUE(image.SaveBmp(dir_ / "a.bmp"));
    std::ifstream in(dir_ / "a.bmp", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 54u + 2 * 4);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[18], 1); // width
    EXPECT_EQ(bytes[22], 2); // height, positive: bottom row first
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 54, bytes.end())),
              (std::vector<uint8_t>{6, 5, 4, 0, 3, 2, 1, 0}));
}

TEST_F(ImageFiles, UnreadableOrMissingFilesFailWithAnErrorText) {
    Image image;
    EXPECT_FALSE(image.Load(dir_ / "missing.jpg"));
    EXPECT_FALSE(image.LastError().empty());
    const uint8_t truncatedJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    EXPECT_FALSE(image.LoadFromMemory(truncatedJpeg));
    EXPECT_FALSE(image.IsValid());
    const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(image.LoadFromMemory(text));
    Image empty;
    EXPECT_FALSE(empty.SaveJpeg(dir_ / "e.jpg"));

    // A picture cut short is refused rather than shown with invented rows.
    Image whole;
    ASSERT_TRUE(whole.Create(64, 64));
    whole.FillRect(0, 0, 32, 64, Rgb{255, 0, 0});
    ASSERT_TRUE(whole.SaveJpeg(dir_ / "cut.jpg"));
    ASSERT_TRUE(whole.SavePng(dir_ / "cut.png"));
    for (const char* name : {"cut.jpg", "cut.png"}) {
        std::filesystem::resize_file(dir_ / name, std::filesystem::file_size(dir_ / name) / 2);
        EXPECT_FALSE(image.Load(dir_ / name)) << name;
        EXPECT_FALSE(image.IsValid()) << name;
    }
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// A small file's picture made to claim `width` x `height`, as a damaged or hostile file does.
std::vector<uint8_t> ClaimingJpeg(std::vector<uint8_t> bytes, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // the frame header: length, precision, height, width
            PutBigEndian(bytes, i + 5, height, 2);
            PutBigEndian(bytes, i + 7, width, 2);
            break;
        }
    return bytes;
}

std::vector<uint8_t> ClaimingPng(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
    PutBigEndian(bytes, 16, width, 4);
    PutBigEndian(bytes, 20, height, 4);
    uint32_t crc = 0xFFFFFFFF; // of the header chunk's type and data, which the reader checks
    for (size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    PutBigEndian(bytes, 29, ~crc, 4);
    return bytes;
}

// The size a picture file claims is believed only as far as its bytes can hold pixels, before any pixel
// memory is taken; a plain picture of that many pixels compresses well within the bound and loads.
TEST_F(ImageFiles, APictureClaimingMoreThanItsBytesCanHoldIsRefused) {
    Image small;
    ASSERT_TRUE(small.Create(16, 16));
    ASSERT_TRUE(small.SaveJpeg(dir_ / "s.jpg"));
    ASSERT_TRUE(small.SavePng(dir_ / "s.png"));
    const auto jpeg = FileBytes(dir_ / "s.jpg");
    const auto png = FileBytes(dir_ / "s.png");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"JPEG of 3845 x 63999", ClaimingJpeg(jpeg, 3845, 63999)},
        {"PNG of 20000 x 15000", ClaimingPng(png, 20000, 15000)},
    };
    for (const auto& c : cases) {
        Image image;
        EXPECT_FALSE(image.LoadFromMemory(c.bytes)) << c.name;
        EXPECT_NE(image.LastError().find("image size refused"), std::string::npos)
            << c.name << ": " << image.LastError();
        EXPECT_FALSE(image.IsValid()) << c.name;
    }

    Image plain;
    ASSERT_TRUE(plain.Create(3000, 2000));
    plain.Fill(Rgb{255, 255, 255});
    for (auto format : {ImageFormat::Jpeg, ImageFormat::Png}) {
        const auto file = dir_ / (format == ImageFormat::Jpeg ? "plain.jpg" : "plain.png");
        ASSERT_TRUE(plain.Save(file, format));
        Image back;
        EXPECT_TRUE(back.Load(file)) << file << ": " << back.LastError();
        EXPECT_EQ(back.Width(), 3000);
    }

    // a device or a pipe in a picture's place is refused at once
    std::filesystem::create_symlink("/dev/zero", dir_ / "endless.jpg");
    Image endless;
    EXPECT_FALSE(endless.Load(dir_ / "endless.jpg"));
    EXPECT_NE(endless.LastError().find("not a regular file"), std::string::npos) << endless.LastError();
}
} // namespace
