/*
 * Replays a test pattern without a device and paints what its passes would leave on the media as
 * one reduced picture. DrawAsPrinted prepares the pattern, collects the feeds, settles the size,
 * then draws each pass and hands its snapshot to AsPrintedPicture. That class keeps a 16-bit mask
 * of inks per pixel, places a pass at the sum of the feeds before it, and turns masks into colours
 * only in Picture. A dot printed twice by one channel therefore looks the same as a dot printed
 * once.
 */
#include "testprint/passsnapshot.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/testprintbase.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <string>

namespace testprint {

namespace {

// Gives BitsOf something to return by reference when the nozzle does not exist.
const std::vector<std::uint8_t> kNoBits;

// The leftmost dot is the highest bit: x = 10 reads byte 1 with mask 0x20. Negative x is refused
// first, because -3 / 8 is 0 and would pass the size test.
bool BitAt(const std::vector<std::uint8_t>& bits, std::int64_t x) {
    return x >= 0 && x / 8 < static_cast<std::int64_t>(bits.size()) &&
           (bits[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
}

} // namespace

// Nozzles run fastest, then groups, then channels: with 2 groups of 512 nozzles, (1, 0, 5) is
// entry 1029. A position out of range yields rows.size(), which BitsOf also relies on, so bits
// must not be longer than rows.
std::size_t TestPassSnapshot::Index(int c, int g, int n) const {
    if (c < 0 || c >= channels || g < 0 || g >= groups || n < 0 || n >= nozzles)
        return rows.size();
    return (static_cast<std::size_t>(c) * groups + g) * nozzles + n;
}

std::int32_t TestPassSnapshot::RowOf(int c, int g, int n) const {
    const std::size_t i = Index(c, g, n);
    return i < rows.size() ? rows[i] : -1;
}

const std::vector<std::uint8_t>& TestPassSnapshot::BitsOf(int c, int g, int n) const {
    const std::size_t i = Index(c, g, n);
    return i < bits.size() ? bits[i] : kNoBits;
}

bool TestPassSnapshot::Dot(int c, int g, int n, std::int64_t x) const {
    return BitAt(BitsOf(c, g, n), x);
}

// Counts set bits, not pixels: at two bits per pixel, a pixel with both bits set adds 2.
std::int64_t TestPassSnapshot::DotCount() const {
    std::int64_t count = 0;
    for (const auto& row : bits)
        for (std::uint8_t b : row)
            count += std::popcount(b);
    return count;
}

imaging::Rgb ChannelColour(const PrintParam& param, int channel) {
    std::string name = ChannelRowToName(param, channel);
    // The cast to unsigned char is required, since toupper is undefined for negative values other
    // than EOF.
    for (auto& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Ink {
        const char* name;
        imaging::Rgb colour;
    };
    // Longer names first, so that "LC" is not taken for "C".
    static const Ink inks[] = {
        {"LC", {110, 190, 235}}, {"LM", {235, 130, 190}}, {"LK", {120, 120, 120}}, {"BR", {140, 80, 40}},
        {"GR", {0, 150, 60}},    {"OR", {240, 120, 0}},   {"K", {25, 25, 25}},     {"C", {0, 150, 220}},
        {"M", {220, 0, 120}},    {"Y", {235, 190, 0}},    {"W", {150, 150, 150}},  {"V", {150, 110, 60}},
        {"O", {240, 120, 0}},    {"R", {210, 30, 30}},    {"G", {0, 150, 60}},     {"B", {30, 60, 200}},
    };
    // rfind from position 0 can match only at the start, so this is a prefix test; a name that
    // matches no ink gets a neutral grey.
    for (const Ink& ink : inks)
        if (name.rfind(ink.name, 0) == 0)
            return ink.colour;
    return {100, 100, 100};
}

AsPrintedPicture::AsPrintedPicture(const PrintParam& param, const std::vector<std::int64_t>& feedRows,
                                   std::int64_t rowCount, std::int64_t dots, int step)
    : step_(std::max(step, 1)) {
    // The limit of 16 matches the ink mask, which has one bit per channel.
    const int channels = std::clamp(param.MachineSettings.HeadArrangement.ColorNo, 0, 16);
    for (int c = 0; c < channels; ++c)
        colours_.push_back(ChannelColour(param, c));
    std::int64_t at = 0;
    for (std::int64_t feed : feedRows) {
        // The offset is stored before its own feed is added: feeds 0, 1024, 0 give offsets 0, 0,
        // 1024. The last feed only lengthens the picture, and negative feeds count as zero.
        offsets_.push_back(at);
        at += std::max<std::int64_t>(feed, 0);
    }
    // Rounds up so that a partly filled last pixel is kept: 1001 dots at step 4 make 251 columns.
    width_ = (std::max<std::int64_t>(dots, 0) + step_ - 1) / step_;
    height_ = (at + std::max<std::int64_t>(rowCount, 0) + step_ - 1) / step_;
    // A refused size leaves inks_ empty, and that is the state Add and Picture test before doing
    // anything.
    if (imaging::Image::SizeAllowed(width_, height_))
        inks_.assign(static_cast<std::size_t>(width_ * height_), 0);
    else
        width_ = height_ = 0;
}

void AsPrintedPicture::Add(const TestPassSnapshot& pass) {
    if (inks_.empty() || pass.pass < 0 || pass.pass >= static_cast<int>(offsets_.size()))
        return;
    const int bits = std::max(pass.bitsPerPixel, 1);
    const std::int64_t offset = offsets_[static_cast<std::size_t>(pass.pass)];
    for (int c = 0; c < pass.channels && c < static_cast<int>(colours_.size()); ++c)
        for (int g = 0; g < pass.groups; ++g)
            for (int n = 0; n < pass.nozzles; ++n) {
                const auto& row = pass.BitsOf(c, g, n);
                if (row.empty())
                    continue;
                const std::int64_t y = (offset + pass.RowOf(c, g, n)) / step_;
                if (y < 0 || y >= height_)
                    continue;
                for (std::int64_t x = 0; x < static_cast<std::int64_t>(row.size()) * 8; ++x) {
                    if (!BitAt(row, x))
                        continue;
                    // x counts bits, so it is divided by the pixel depth before the step: bit 13
                    // at 2 bits per pixel and step 3 falls in column 2. Any set bit marks the
                    // whole reduced pixel, so thin lines survive the reduction.
                    const std::int64_t px = x / bits / step_;
                    if (px < width_)
                        inks_[static_cast<std::size_t>(y * width_ + px)] |=
                            static_cast<std::uint16_t>(1u << c);
                }
            }
}

imaging::Image AsPrintedPicture::Picture() const {
    imaging::Image image;
    if (inks_.empty() || !image.Create(static_cast<int>(width_), static_cast<int>(height_)))
        return image;
    for (std::int64_t y = 0; y < height_; ++y)
        for (std::int64_t x = 0; x < width_; ++x) {
            const std::uint16_t ink = inks_[static_cast<std::size_t>(y * width_ + x)];
            int r = 255, g = 255, b = 255;
            // Each ink filters the white media like a transparent layer. Cyan {0, 150, 220} under
            // yellow {235, 190, 0} becomes {0, 111, 0}.
            for (std::size_t c = 0; c < colours_.size(); ++c)
                if (ink & (1u << c)) {
                    r = r * colours_[c].r / 255;
                    g = g * colours_[c].g / 255;
                    b = b * colours_[c].b / 255;
                }
            image.SetPixel(
                static_cast<int>(x), static_cast<int>(y),
                {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
        }
    return image;
}

// When the picture would be too large at the given step and fittingStep is supplied, it receives a
// step that fits and the result is empty, with no pass drawn. It stays 0 if the step already fits
// or preparation fails.
imaging::Image DrawAsPrinted(CTestPrintBase& pattern, int step, int* fittingStep) {
    if (fittingStep)
        *fittingStep = 0;
    if (!pattern.PrepareWithoutDevice())
        return {};
    const auto& m = pattern.Param().MachineSettings;
    const TaskRecord& task = pattern.Task();
    std::vector<std::int64_t> feeds;
    for (int p = 0; p < pattern.m_nPassCount; ++p) {
        const std::int32_t feed = pattern.GetPassFeed(p);
        // This feed value is a marker, not a distance, so it is replaced by the move length
        // converted from millimetres. With resolutions 720 and 360 the multiple is 2; a 25.4 mm
        // move at a real resolution of 360 gives 720 rows.
        if (feed == CTestPrintBase::kYMotorMoveFeed && m.PrinterResolution > 0) {
            // The Y-motor move in rows of the task's Y resolution.
            const double multiple =
                std::trunc(static_cast<double>(task.PrintYResolution) / m.PrinterResolution + 0.5);
            feeds.push_back(
                static_cast<std::int64_t>(m.YMotorMoveLength / 25.4 * multiple * m.RealPrinterResolution));
        } else {
            feeds.push_back(feed);
        }
    }
    // Channels may hold different numbers of rows, so the tallest one sets the height.
    std::int64_t rows = 0;
    for (int c = 0; c < pattern.ChannelCount(); ++c)
        rows = std::max<std::int64_t>(rows, static_cast<std::int64_t>(pattern.Transfer(c)->Rows.size()));
    const CDataTransfer* first = pattern.Transfer(0);
    const std::int64_t dots = first ? std::int64_t{first->ImageBytes} * 8 / pattern.BitsPerPixel() : 0;
    if (fittingStep) {
        std::int64_t lines = rows;
        for (std::int64_t feed : feeds)
            lines += std::max<std::int64_t>(feed, 0);
        // Must round exactly as the AsPrintedPicture constructor does, or a step accepted here
        // could be refused there.
        const auto fits = [&](std::int64_t s) {
            return imaging::Image::SizeAllowed((std::max<std::int64_t>(dots, 0) + s - 1) / s,
                                               (lines + s - 1) / s);
        };
        std::int64_t s = std::max(step, 1);
        while (!fits(s) && s < (std::int64_t{1} << 30))
            s *= 2;
        if (s != std::max(step, 1)) {
            // the smallest between the last step too small and the first that fits
            std::int64_t low = s / 2;
            // Halves the interval while low is too small and s fits. Starting at step 1 with 8 the
            // first to fit, low is 4; if 6 fits and 5 does not, the answer is 6. This relies on
            // smaller pictures staying allowed.
            while (s - low > 1) {
                const std::int64_t mid = low + (s - low) / 2;
                (fits(mid) ? s : low) = mid;
            }
            *fittingStep = static_cast<int>(s);
            return {};
        }
    }
    AsPrintedPicture picture(pattern.Param(), feeds, rows, dots, step);
    for (int p = 0; p < pattern.m_nPassCount; ++p)
        picture.Add(pattern.DrawPassWithoutDevice(p));
    return picture.Picture();
}

} // namespace testprint
