#include "ripfilewriter/demosamples.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>
#include <tuple>

namespace demosamples {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kFrameMm = 2;
constexpr int kToneSteps = 6;

// The inks of each field across the chart, as plane bits (Y 1, M 2, C 4, K 8): the four inks, the three
// two-ink mixes and the three-ink black.
constexpr int kFields[] = {8, 4, 2, 1, 2 | 1, 4 | 1, 4 | 2, 4 | 2 | 1};
constexpr int kFieldCount = static_cast<int>(std::size(kFields));

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int Pixels(double mm, int dpi) {
    return static_cast<int>(std::ceil(mm / kMmPerInch * dpi));
}

// What a line looks like depends on its tone step, on whether it belongs to the frame and on its
// dither row; each distinct kind is drawn once.
struct LineKind {
    bool frame;
    int step;
    int ditherRow;
    auto operator<=>(const LineKind&) const = default;
};

LineKind KindOf(const DemoSample& s, const RipRasterGeometry& g, int y) {
    const int frame = Pixels(kFrameMm, g.YResolution);
    const int inner = std::max(g.Lines - 2 * frame, 1);
    const bool inFrame = y < frame || y >= g.Lines - frame;
    const int step = inFrame ? 0 : std::clamp((y - frame) * kToneSteps / inner, 0, kToneSteps - 1);
    return {inFrame, step, s.bitsPerPixel == 2 ? 0 : y % 4};
}

int PixelOfKind(const DemoSample& s, const RipRasterGeometry& g, const LineKind& kind, int plane, int x) {
    const int frameX = Pixels(kFrameMm, g.XResolution);
    const bool frame = kind.frame || x < frameX || x >= g.Width - frameX;
    if (plane == kWhitePlane)
        return s.white && !frame ? (s.bitsPerPixel == 2 ? 3 : 1) : 0;
    if (frame)
        return plane == 3 ? (s.bitsPerPixel == 2 ? 3 : 1) : 0;
    const int inner = std::max(g.Width - 2 * frameX, 1);
    const int field = std::clamp((x - frameX) * kFieldCount / inner, 0, kFieldCount - 1);
    if ((kFields[field] >> plane & 1) == 0)
        return 0;
    // the tone falls from full at the top step to a sixth at the bottom one
    const double tone = 1.0 - static_cast<double>(kind.step) / kToneSteps;
    if (s.bitsPerPixel == 2)
        return std::clamp(static_cast<int>(std::ceil(tone * 3)), 1, 3);
    return tone * 16 > kBayer[kind.ditherRow][x % 4] ? 1 : 0;
}

} // namespace

const std::vector<DemoSample>& DemoSamples() {
    static const std::vector<DemoSample> samples = {
        {"sample-label-70x42.prn", 70, 42, 1200, 1200, 1, false},
        {"sample-a4.prn", 210, 297, 600, 1200, 1, false},
        {"sample-banner-1000x150.prn", 1000, 150, 600, 600, 1, false},
        {"sample-white-200x150.prn", 200, 150, 600, 600, 1, true},
        {"sample-2bit-150x100.prn", 150, 100, 600, 600, 2, false},
    };
    return samples;
}

RipRasterGeometry GeometryOf(const DemoSample& s) {
    RipRasterGeometry g;
    g.Colours = kPlanes;
    g.Width = Pixels(s.widthMm, s.xResolution);
    g.Lines = Pixels(s.heightMm, s.yResolution);
    g.BitsPerPixel = s.bitsPerPixel;
    g.XResolution = s.xResolution;
    g.YResolution = s.yResolution;
    return g;
}

int SamplePixel(const DemoSample& s, const RipRasterGeometry& g, int plane, int x, int y) {
    if (x < 0 || x >= g.Width || y < 0 || y >= g.Lines)
        return 0;
    return PixelOfKind(s, g, KindOf(s, g, y), plane, x);
}

bool WriteDemoSample(const DemoSample& s, const std::filesystem::path& folder, std::string* error) {
    const std::filesystem::path path = folder / s.fileName;
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return true;
    const RipRasterGeometry g = GeometryOf(s);
    const RipFileHeader header = MakeRipHeader(g);
    std::map<std::tuple<LineKind, int>, std::vector<uint8_t>> rows;
    const auto fill = [&](int32_t line, int32_t plane, std::span<uint8_t> bytes) {
        const LineKind kind = KindOf(s, g, line);
        auto [it, added] = rows.try_emplace({kind, plane});
        if (added) {
            it->second.assign(bytes.size(), 0);
            for (int x = 0; x < g.Width; ++x)
                if (const int v = PixelOfKind(s, g, kind, plane, x))
                    SetRipPixel(it->second, x, g.BitsPerPixel, v);
        }
        std::copy(it->second.begin(), it->second.end(), bytes.begin());
    };
    // written under a temporary name first, so a file that is there is always whole
    const std::filesystem::path partial = folder / (s.fileName + ".part");
    if (!WriteRipFile(partial, header, fill, 0, error))
        return false;
    std::filesystem::rename(partial, path, ec);
    if (ec && error)
        *error = "cannot rename " + partial.string() + ": " + ec.message();
    return !ec;
}

} // namespace demosamples
