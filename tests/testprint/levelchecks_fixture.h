#pragma once

// The Konica and four-white checks, made as RunTestPrint would make them and drawn without a device,
// with the figures read back as runs of nozzles and columns and as labels.

#include "tests/testprint/levels_fixture.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace testsupport {

class LevelPatternTest : public LevelFamilyTest {
protected:
    // The level layout with the last `whites` channels white.
    void Layout(int colours, int groups, int nozzles, int levels, int whites = 0) {
        SetUpLevelLayout(*param, colours, groups, nozzles, levels);
        param->MachineSettings.HeadArrangement.WhiteColorNo = whites;
    }
    // The pattern of `code` of `Factory` for the layout, drawn; false when it was not made.
    template <class Factory> bool Draw(testprint::TestPrintCode code, std::int32_t bits = 1) {
        Factory f(param);
        f.m_nXResolution = 720;
        f.PrepareTask(code, bits);
        pattern = f.CreatePattern(code);
        bytes = f.m_Task.BytesPerLine;
        passes.clear();
        if (!pattern) {
            ADD_FAILURE() << "no pattern";
            return false;
        }
        order = pattern->m_ColorOrder;
        return pattern->DrawWithoutDevice(
            [this](const testprint::TestPassSnapshot& s) { passes.push_back(s); });
    }
    // The nozzles of group g of channel c that print column x in pass p, as first..last runs.
    std::vector<std::pair<int, int>> Runs(int p, int c, int g, std::int64_t x) const {
        const auto& s = passes[static_cast<std::size_t>(p)];
        std::vector<std::pair<int, int>> runs;
        for (int n = 0; n < s.nozzles; ++n)
            if (s.Dot(c, g, n, x)) {
                if (!runs.empty() && runs.back().second == n - 1)
                    runs.back().second = n;
                else
                    runs.push_back({n, n});
            }
        return runs;
    }
    // The columns of nozzle n of group g of channel c that print in pass p, as first..last runs.
    std::vector<std::pair<std::int64_t, std::int64_t>> Columns(int p, int c, int g, int n) const {
        const auto& s = passes[static_cast<std::size_t>(p)];
        std::vector<std::pair<std::int64_t, std::int64_t>> runs;
        for (std::int64_t x = 0; x < s.columns; ++x)
            if (s.Dot(c, g, n, x)) {
                if (!runs.empty() && runs.back().second == x - 1)
                    runs.back().second = x;
                else
                    runs.push_back({x, x});
            }
        return runs;
    }
    // Whether label (labelChannel, labelGroup) stands in pass p on group g of channel c, first byte at
    // column x (0 or more), first line on nozzle n.
    bool HasLabel(int p, int c, int g, std::int64_t x, int n, int labelChannel, int labelGroup) const {
        const auto glyph = pattern->GetChannelLabelGlyph(labelChannel, labelGroup, 2);
        const int width = pattern->LabelWidth(), height = pattern->LabelHeight();
        if (std::none_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b != 0; }))
            return false;
        const auto& s = passes[static_cast<std::size_t>(p)];
        for (int i = 0; i < height; ++i) {
            const auto& bits = s.BitsOf(c, g, n + i);
            for (int j = 0; j < width; ++j) {
                const auto at = static_cast<std::size_t>(x / 8 + j);
                const std::uint8_t drawn = at < bits.size() ? bits[at] : 0;
                if (drawn != glyph[static_cast<std::size_t>(i * width + j)])
                    return false;
            }
        }
        return true;
    }
    std::int64_t ChannelDots(int p, int c) const {
        const auto& s = passes[static_cast<std::size_t>(p)];
        std::int64_t dots = 0;
        for (int g = 0; g < s.groups; ++g)
            for (int n = 0; n < s.nozzles; ++n)
                for (std::uint8_t b : s.BitsOf(c, g, n))
                    dots += std::popcount(b);
        return dots;
    }
    std::int64_t Dots() const {
        std::int64_t dots = 0;
        for (const auto& s : passes)
            dots += s.DotCount();
        return dots;
    }
    std::unique_ptr<testprint::CTestPrintBase> pattern;
};

} // namespace testsupport
