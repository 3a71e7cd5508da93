// The pass-mask planes of a job: which pass prints each dot of a 3200 x 240-byte tile.

#include "engine/print.h"
#include "engine/randompassmasks.h"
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
    headdata::SeedMaskRandomWithTime();
    headdata::MaskRandom rng = headdata::ProcessMaskRandom();
    const PassMaskThickness t{m_nMask2Thickness - 100, m_nMask2WThickness - 100,
                              (m_nMask4Thickness - 100) / 3, (m_nMask4WThickness - 100) / 3};
    FillRandomPassMasks(colour, white, kSize, bitsPerDot == 2 ? 2 : 1, t, rng);
    headdata::ProcessMaskRandom() = rng;
}

} // namespace engine
