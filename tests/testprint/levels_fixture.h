#pragma once

// A family's patterns on heads that stand on several head levels, drawn without a device: every level
// holds GroupNo / (levels + 1) groups, interleaved by ink order.

#include "tests/testprint/testprint_fixture.h"

#include "params/headlayout.h"
#include "testprint/passsnapshot.h"
#include "testprint/testfactory.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline void SetUpLevelLayout(PrintParam& param, int colours, int groups, int nozzles, int levels) {
    SetUpTestLayout(param, colours, groups, nozzles);
    auto& h = param.MachineSettings.HeadArrangement;
    const int perLevel = std::max(1, groups / (levels + 1));
    const std::size_t heads = static_cast<std::size_t>(colours * groups);
    h.HeadLevelList.assign(heads, 0);
    h.HeadPrintInkOrder.assign(heads, 0);
    for (int c = 0; c < colours; ++c)
        for (int g = 0; g < groups; ++g) {
            const auto i = static_cast<std::size_t>(GetHeadIndex(param, c, g));
            if (i >= heads)
                continue;
            h.HeadLevelList[i] = std::min(levels, g / perLevel);
            h.HeadPrintInkOrder[i] = g % perLevel;
        }
}

class LevelFamilyTest : public TestPrintTest {
protected:
    void Layout(int colours, int groups, int nozzles, int levels) {
        SetUpLevelLayout(*param, colours, groups, nozzles, levels);
    }
    // The pattern of `code` of `family` as RunTestPrint makes it, every pass drawn into `passes`; null
    // when the family makes none.
    std::unique_ptr<testprint::CTestPrintBase> Draw(testprint::CTestFactroryBase& family,
                                                    testprint::TestPrintCode code, std::int32_t bits = 1) {
        family.m_nXResolution = 720;
        family.PrepareTask(code, bits);
        auto p = family.CreatePattern(code);
        passes.clear();
        bytes = family.m_Task.BytesPerLine;
        colourOffset = family.m_Task.ColorOffsetFlag;
        if (p) {
            order = p->m_ColorOrder;
            EXPECT_TRUE(
                p->DrawWithoutDevice([this](const testprint::TestPassSnapshot& s) { passes.push_back(s); }));
        }
        return p;
    }
    // Whether nozzle n of group g of channel c prints in columns [from, to) of pass p.
    bool Prints(int p, int c, int g, int n, std::int64_t from, std::int64_t to) const {
        const auto& s = passes[static_cast<std::size_t>(p)];
        for (std::int64_t x = from; x < to; ++x)
            if (s.Dot(c, g, n, x))
                return true;
        return false;
    }
    // Whether channel c has any dot in pass p.
    bool Inked(int p, int c) const {
        const auto& s = passes[static_cast<std::size_t>(p)];
        for (int g = 0; g < s.groups; ++g)
            for (int n = 0; n < s.nozzles; ++n)
                if (!s.BitsOf(c, g, n).empty())
                    return true;
        return false;
    }
    // The feed after each pass.
    std::vector<std::int32_t> Feeds() const {
        std::vector<std::int32_t> feeds;
        for (const auto& s : passes)
            feeds.push_back(s.feedRows);
        return feeds;
    }
    // First and last nozzle of group g of channel c inked in pass p within columns [from, to); -1: none.
    std::pair<int, int> Nozzles(int p, int c, int g, std::int64_t from = 0,
                                std::int64_t to = std::numeric_limits<std::int64_t>::max()) const {
        std::pair<int, int> range{-1, -1};
        const auto& s = passes[static_cast<std::size_t>(p)];
        to = std::min<std::int64_t>(to, s.columns);
        for (int n = 0; n < s.nozzles; ++n)
            if (Prints(p, c, g, n, from, to))
                range = {range.first < 0 ? n : range.first, n};
        return range;
    }
    auto& Heads() { return param->MachineSettings.HeadArrangement; }
    // The first dot of the drawn passes right of the task's width, as "pass channel column"; "" when none.
    std::string DotPastTaskWidth() const {
        for (const auto& s : passes)
            for (int ch = 0; ch < s.channels; ++ch)
                for (int g = 0; g < s.groups; ++g)
                    for (int n = 0; n < s.nozzles; ++n)
                        for (std::int64_t x = 8 * std::int64_t{bytes}; x < s.columns; ++x)
                            if (s.Dot(ch, g, n, x))
                                return std::to_string(s.pass) + " " + std::to_string(ch) + " " +
                                       std::to_string(x);
        return "";
    }
    std::vector<int> Fed() const {
        std::vector<int> fed;
        for (const auto& s : passes)
            if (s.feedRows != 0)
                fed.push_back(s.pass);
        return fed;
    }
    std::vector<testprint::TestPassSnapshot> passes;
    std::array<std::int32_t, 10> order{};
    std::int32_t bytes = 0;
    std::int32_t colourOffset = -1;
};

} // namespace testsupport
