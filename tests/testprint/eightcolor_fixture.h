#pragma once

// The eight-colour family's patterns as RunTestPrint makes them, for head layouts in head levels, drawn
// without a device.

#include "tests/testprint/family_fixture.h"

#include "testprint/eightcolorfactory.h"
#include "testprint/passsnapshot.h"

#include <memory>
#include <vector>

namespace testsupport {

class EightColorFamilyTest : public FamilyPatternTest<testprint::CEightColorTestFactrory> {
protected:
    // `levels` head levels, each holding GroupNo / levels consecutive groups interleaved over its rows.
    void Layout(int colours, int groups, int nozzles, int levels = 1) {
        SetUpTestLayout(*param, colours, groups, nozzles);
        auto& h = param->MachineSettings.HeadArrangement;
        h.HeadLevelList.clear();
        h.HeadPrintInkOrder.clear();
        const int n = std::max(groups / levels, 1);
        for (int c = 0; c < colours; ++c)
            for (int g = 0; g < groups; ++g) {
                h.HeadLevelList.push_back(g / n);
                h.HeadPrintInkOrder.push_back(g % n);
            }
    }
    void Configure(testprint::CEightColorTestFactrory& f) override {
        f.m_Options.fontFolder = folder.Path();
        f.m_Options.clock = clock;
    }
    std::vector<testprint::TestPassSnapshot> Passes(testprint::CTestPrintBase& p) {
        std::vector<testprint::TestPassSnapshot> passes;
        EXPECT_TRUE(
            p.DrawWithoutDevice([&passes](const testprint::TestPassSnapshot& s) { passes.push_back(s); }));
        return passes;
    }
    static std::int64_t Dots(const testprint::TestPassSnapshot& s, int c, int g) {
        std::int64_t dots = 0;
        for (int n = 0; n < s.nozzles; ++n)
            for (std::int64_t x = 0; x < s.columns; ++x)
                dots += s.Dot(c, g, n, x) ? 1 : 0;
        return dots;
    }
    // The dot columns of nozzle n of channel c, group g, as drawn.
    static std::vector<int> NozzleColumns(const testprint::CTestPrintBase& p, int c, int g, int n) {
        const CDataTransfer& t = *p.Transfer(c);
        const std::int32_t r = t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(n)];
        return DotColumns(t, t.Rows[static_cast<std::size_t>(r)]);
    }
    static std::vector<int> Span(int first, int last) {
        std::vector<int> v;
        for (int x = first; x <= last; ++x)
            v.push_back(x);
        return v;
    }
    std::function<std::chrono::system_clock::time_point()> clock;
};

} // namespace testsupport
