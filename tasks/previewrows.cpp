// Turning sampled raster lines into preview pixels, and the decoration and names of preview files.

#include "tasks/ripread.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <unistd.h>

namespace {

// The set bits of every byte value: a table, as the processors the program is built for need not count
// bits in one instruction.
constexpr std::array<uint8_t, 256> kBitCounts = [] {
    std::array<uint8_t, 256> counts{};
    for (int v = 0; v < 256; ++v)
        counts[static_cast<size_t>(v)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
    return counts;
}();

// Coverage of one plane for every output pixel: each sampled byte adds its set bits, so whole bytes are
// counted rather than single pixels. Planes the file lacks stay blank.
void PlaneCoverage(const PreviewSampling& s, const uint8_t* row, int32_t plane,
                   std::vector<double>& coverage) {
    // The caller passes the same vector for channel after channel, so it is cleared even when the
    // plane turns out to be missing.
    std::fill(coverage.begin(), coverage.end(), 0.0);
    if (plane < 0 || plane >= s.Colours)
        return;
    const int64_t lineBytes = int64_t{s.Colours} * s.BytesPerLine;
    const int64_t stride = s.SampleStride;
    // A fully set byte counts 8 bits, so over all sampled lines each full sample adds InkWeight.
    // The number of samples is not divided out here but in ToLevel: with weight 1, 4 lines and 2
    // samples, full ink gives 16 bits x 1/32 x 4 lines = 2, which ToLevel turns into 2 / 2 x 255 =
    // 255.
    const double perBit = s.InkWeight / (8.0 * s.LinesSampled);
    for (int32_t l = 0; l < s.LinesSampled; ++l) {
        const uint8_t* bytes = row + l * lineBytes + int64_t{plane} * s.BytesPerLine;
        for (int32_t px = 0; px < s.PreviewWidth; ++px) {
            int bits = 0;
            int64_t a = int64_t{px} * s.ColumnStep;
            for (int32_t j = 0; j < s.SamplesPerPixel; ++j, a += stride) {
                // `a` counts raster pixels, eight to a byte with one bit each. With two bits a
                // pixel the same eight fill a byte pair, of which the first is read: column 20
                // gives byte 2 at one bit and byte 4 at two.
                int64_t index = s.BitsPerPixel == 2 ? 2 * (a / 8) : a / 8;
                bits += kBitCounts[bytes[index]];
            }
            coverage[static_cast<size_t>(px)] += bits * perBit;
        }
    }
}

struct InkShares {
    float black = 0, cyan = 0, magenta = 0, yellow = 0;
};

// How an extra ink channel (4 to 7) darkens the four process inks.
InkShares ExtraChannelShares(const PreviewSampling& s, int channel) {
    // The shares are factors on the channel's coverage, and those of one channel may add up to
    // more than 1. ToLevel caps the sums later.
    const float light = s.LightInkFactor;
    if (s.Colours == 6) {
        if (s.WhiteLayer)
            return {};
        return channel == 4   ? InkShares{0, light, 0, 0}
               : channel == 5 ? InkShares{0, 0, light, 0}
                              : InkShares{};
    }
    // Seven planes bring channels 4 and 5 here, and they add nothing to the picture.
    if (s.Colours != 8)
        return {};
    if (s.WhiteLayer)
        return channel == 4   ? InkShares{0, light, 0, 0}
               : channel == 5 ? InkShares{0, 0, light, 0}
                              : InkShares{};
    // Eight planes without a white layer: each extra ink is expressed as a mix of the process
    // inks. The default case is channel 7, as the caller stops below 8.
    switch (channel) {
    case 4:
        return {0, 1, 1, 0};
    case 5:
        return s.SpecialEightColor == 1 ? InkShares{0, 1, 0, 1} : InkShares{0.5f, 0, 0, 0};
    case 6:
        return {0, 0.2f, 1, 1};
    default:
        return s.SpecialEightColor == 1 ? InkShares{0.43f, 0, 0.56f, 1} : InkShares{0, 0, 0.4f, 1};
    }
}

// Coverage summed over a pixel's samples to a level of 0 to `cap`; single precision as the colour formula.
float ToLevel(float sum, int32_t samples, float cap) {
    // Only the upper end is clamped, since overlapping inks can sum past full coverage. A sum of 3
    // over 2 samples would be 382.5 and becomes 255.
    return std::min(sum / static_cast<float>(samples) * 255.0f, cap);
}

} // namespace

// Sums every channel's coverage into four process inks first and turns them into colour
// afterwards, so that extra inks are added before the cap applies. `row` must hold LinesSampled
// whole lines, one after the other with all their planes, and `out` needs three bytes for each
// preview pixel.
void ConvertPreviewRowRgb(const PreviewSampling& s, const uint8_t* row, uint8_t* out) {
    const auto width = static_cast<size_t>(s.PreviewWidth);
    std::vector<double> coverage(width);
    std::vector<float> black(width), cyan(width), magenta(width), yellow(width);
    std::vector<float>* process[4] = {&black, &cyan, &magenta, &yellow};
    // With 5 or 7 planes the last one is white and stays out of the colour picture.
    const int channels = s.Colours - (s.Colours == 5 || s.Colours == 7 ? 1 : 0);
    for (int channel = 0; channel < channels && channel < 8; ++channel) {
        // PlaneOrder maps the ink channel to its plane in the file. A plane the file lacks yields
        // zero coverage and so leaves the sums unchanged.
        PlaneCoverage(s, row, s.PlaneOrder[static_cast<size_t>(channel)], coverage);
        if (channel < 4) {
            for (size_t px = 0; px < width; ++px)
                (*process[channel])[px] += static_cast<float>(coverage[px]);
            continue;
        }
        InkShares share = ExtraChannelShares(s, channel);
        for (size_t px = 0; px < width; ++px) {
            auto v = static_cast<float>(coverage[px]);
            black[px] += share.black * v;
            cyan[px] += share.cyan * v;
            magenta[px] += share.magenta * v;
            yellow[px] += share.yellow * v;
        }
    }
    for (size_t px = 0; px < width; ++px) {
        float k = ToLevel(black[px], s.SamplesPerPixel, 255);
        float c = ToLevel(cyan[px], s.SamplesPerPixel, 255);
        float m = ToLevel(magenta[px], s.SamplesPerPixel, 255);
        float y = ToLevel(yellow[px], s.SamplesPerPixel, 255);
        // The share of light that black lets through, applied to all three colours: a black level
        // of 51 gives 0.8, so a colour without its own ink comes out as 204.
        float g = (255.0f - k) / 255.0f;
        // The bytes go out blue, green, red: yellow takes away blue, magenta green and cyan red.
        // Swapping the lines would exchange red and blue in the picture.
        out[px * 3] = static_cast<uint8_t>((255.0f - y) * g);
        out[px * 3 + 1] = static_cast<uint8_t>((255.0f - m) * g);
        out[px * 3 + 2] = static_cast<uint8_t>((255.0f - c) * g);
    }
}

void ConvertPreviewRowWhite(const PreviewSampling& s, const uint8_t* row, uint8_t* out) {
    // The white ink sits in the channel after the colour inks, 4 or 6. Files of 5 or 7 planes have
    // it by their count alone, while 6 and 8 planes need WhiteFromExtraPlanes. With -1 the
    // coverage stays zero and the row comes out as plain 255.
    int channel = -1;
    if (s.Colours == 5)
        channel = 4;
    else if (s.Colours == 7)
        channel = 6;
    else if (s.Colours == 6 && s.WhiteFromExtraPlanes)
        channel = 4;
    else if (s.Colours == 8 && s.WhiteFromExtraPlanes)
        channel = 6;
    const auto width = static_cast<size_t>(s.PreviewWidth);
    std::vector<double> coverage(width, 0.0);
    if (channel >= 0)
        PlaneCoverage(s, row, s.PlaneOrder[static_cast<size_t>(channel)], coverage);
    for (size_t px = 0; px < width; ++px) {
        // White ink is drawn as grey on a white ground. The cap of 166 keeps full coverage at 255
        // - 166 = 89, and half coverage gives 255 - 127 = 128.
        auto level = static_cast<uint8_t>(
            255 - static_cast<int>(ToLevel(static_cast<float>(coverage[px]), s.SamplesPerPixel, 166)));
        out[px * 3] = out[px * 3 + 1] = out[px * 3 + 2] = level;
    }
}

bool AddDropShadow(imaging::Image& image, imaging::Rgb canvas) {
    // The shadow is made in the image itself, so the picture is copied before the fill overwrites
    // it.
    imaging::Image picture = image;
    image.FillBytes(168);
    if (!image.Expand(6, 6, 6, 6, canvas)) {
        // Puts the picture back, so that a failure leaves the caller's image as it was.
        image = std::move(picture);
        return false;
    }
    // The blur has to come before the paste, or the picture would be softened too. The shadow lies
    // 6 pixels in and the picture goes back at 3, so the shadow shows along two sides.
    image.GaussianBlur(6);
    image.Paste(picture, 3, 3);
    return true;
}

// Returns a path whose file already exists, empty, and which the caller then overwrites. An empty
// path means a refused stem, a file that could not be created, or 1000 names in a row that were
// taken.
std::filesystem::path MakeUniquePreviewPath(const std::filesystem::path& folder, std::string_view stem) {
    // A separator in the stem could lead out of `folder`, and control characters are refused as
    // well.
    if (std::any_of(stem.begin(), stem.end(),
                    [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }))
        return {};
    // One generator serves all calls, so drawing from it needs the lock. The file checks run
    // outside it and do not hold up other threads.
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 32767);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int r1, r2;
        {
            std::lock_guard guard(lock);
            r1 = draw(generator);
            r2 = draw(generator);
        }
        char numbers[40];
        std::snprintf(numbers, sizeof numbers, "_%d%d.%s", r1, r2, "jpg");
        std::string name = std::string(stem) + numbers;
        // Drops the four characters of ".jpg" to build the companion names. A number whose
        // "_White" or "_Original" file is still there is passed over, even if its main file is
        // gone.
        std::string base = name.substr(0, name.size() - 4);
        auto path = folder / name;
        if (std::filesystem::exists(folder / (base + "_White.jpg")) ||
            std::filesystem::exists(folder / (base + "_Original.jpg")))
            continue;
        // Creating the file exclusively reserves the name against another opening at the same moment.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another draw. Other errors, such as a missing folder, end the
        // search at once.
        if (errno != EEXIST)
            return {};
    }
    return {};
}
