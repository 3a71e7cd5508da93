// The pass-mask planes of a job: which pass prints each dot of a 3200 x 240-byte tile.

#include "engine/print.h"
#include "headdata/maskrandom.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

namespace {

constexpr int kRows = CPrint::kMaskPlaneRows;
constexpr int kRowBytes = CPrint::kMaskPlaneRowBytes;
constexpr int kSize = CPrint::kMaskPlaneSize;

// The fixed patterns of the colour planes: two and four passes take alternate dots and columns
// turning with the row, any other count whole bytes on a diagonal.
void FillFixedPatterns(const std::vector<std::uint8_t*>& planes) {
    const int passes = static_cast<int>(planes.size());
    static constexpr std::array<std::uint8_t, 2> kTwo{0xAA, 0x55};
    static constexpr std::array<std::uint8_t, 4> kFour{0x88, 0x44, 0x22, 0x11};
    for (int r = 0; r < kRows; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * kRowBytes;
        if (passes == 2 || passes == 4) {
            for (int i = 0; i < passes; ++i)
                std::memset(planes[(r + i) % passes] + row, passes == 2 ? kTwo[i] : kFour[i], kRowBytes);
            continue;
        }
        for (std::uint8_t* plane : planes)
            std::memset(plane + row, 0, kRowBytes);
        for (int k = 0; k < kRowBytes; ++k)
            planes[(r + k) % passes][row + k] = 0xFF;
    }
}

// The settings a random build reads, thresholds of the 1-100 thickness draw.
struct Thickness {
    int colour2, white2; // two passes: the other pass too below these
    int colour4, white4; // four passes: a subset of the other three too below these
};

// Every dot of the tile goes to one random pass; with two or four passes a thickness draw may add it
// to further passes. Dot positions outer, bytes inner, as the draws are made.
void FillRandom(const std::vector<std::uint8_t*>& colour, const std::vector<std::uint8_t*>& white,
                int bitsPerDot, const Thickness& t, headdata::MaskRandom& rng) {
    const int passes = static_cast<int>(colour.size());
    // The three other passes of each pass of four, ascending, and the subsets of them a draw of 0-6
    // selects: {a}, {b}, {c}, {a, b}, {a, c}, {b, c}, {a, b, c}.
    static constexpr int kOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    static constexpr int kSubset[7] = {1, 2, 4, 3, 5, 6, 7};
    const int dotsPerByte = 8 / bitsPerDot;
    const int dotBits = bitsPerDot == 2 ? 0xC0 : 0x80;
    for (int position = 0; position < dotsPerByte; ++position) {
        const auto mask = static_cast<std::uint8_t>(dotBits >> (position * bitsPerDot));
        for (int i = 0; i < kSize; ++i) {
            const int q = static_cast<int>(rng.Scaled(passes));
            colour[q][i] |= mask;
            white[q][i] |= mask;
            const int g = static_cast<int>(rng.Scaled(100)) + 1;
            if (passes == 2) {
                const int o = 1 - q;
                if (g < t.white2)
                    white[o][i] |= mask;
                if (g < t.colour2)
                    colour[o][i] |= mask;
            } else if (passes == 4) {
                const int subset = kSubset[rng.Scaled(7)];
                const bool toWhite = g < t.white4;
                const bool toColour = g < t.colour4;
                if (!toWhite && !toColour)
                    continue;
                for (int s = 0; s < 3; ++s) {
                    if ((subset >> s & 1) == 0)
                        continue;
                    const int p = kOthers[q][s];
                    if (toWhite)
                        white[p][i] |= mask;
                    if (toColour)
                        colour[p][i] |= mask;
                }
            }
        }
    }
}

} // namespace

void CPrint::BuildRandomPassMasks1Bit() {
    BuildPassMasks(1);
}

void CPrint::BuildRandomPassMasks2Bit() {
    BuildPassMasks(2);
}

void CPrint::BuildPassMasks(int bitsPerDot) {
    const auto& m = m_pParam->MachineSettings;
    m_nMask2Thickness = m.Mask2TimesThickness;
    m_nMask4Thickness = m.Mask4TimesThickness;
    m_nMask2WThickness = m.Mask2WTimesThickness;
    m_nMask4WThickness = m.Mask4WTimesThickness;
    m_nMaskRowOffset = 0;
    // One plane per pass exists from the constructor on; a job without them gets none filled.
    const int passes =
        std::min<int>(m_nPasses, std::min(MaskPlaneCount(), static_cast<int>(m_pMaskPlanesB.size())));
    m_nMaskPasses = std::max(passes, 0);
    m_nMaskPlaneSize = kMaskPlaneSize;
    if (passes < 1)
        return;
    std::vector<std::uint8_t*> colour, white;
    for (int i = 0; i < passes; ++i) {
        colour.push_back(MaskPlaneA(i));
        white.push_back(MaskPlaneB(i));
    }
    if (m_pParam->SystemSettings.IsAutoMaskGen == 0) {
        FillFixedPatterns(colour);
        return;
    }
    for (int i = 0; i < passes; ++i) {
        std::memset(colour[i], 0, kSize);
        std::memset(white[i], 0, kSize);
    }
    headdata::SeedMaskRandomWithTime();
    headdata::MaskRandom rng = headdata::ProcessMaskRandom();
    const Thickness t{m_nMask2Thickness - 100, m_nMask2WThickness - 100, (m_nMask4Thickness - 100) / 3,
                      (m_nMask4WThickness - 100) / 3};
    FillRandom(colour, white, bitsPerDot == 2 ? 2 : 1, t, rng);
    headdata::ProcessMaskRandom() = rng;
}

} // namespace engine
