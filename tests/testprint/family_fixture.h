#pragma once

// A test-print family's patterns as RunTestPrint makes them, drawn without a device.

#include "tests/testprint/testprint_fixture.h"

#include <memory>
#include <vector>

namespace testsupport {

template <class FamilyFactory> class FamilyPatternTest : public TestPrintTest {
protected:
    // The pattern of `code` for the job's X resolution, total-pass index and bits per pixel.
    std::unique_ptr<testprint::CTestPrintBase> Pattern(testprint::TestPrintCode code, std::int32_t xres = 720,
                                                       std::int32_t totalPass = -1, std::int32_t bits = 1) {
        factory = std::make_unique<FamilyFactory>(param);
        factory->m_nXResolution = xres;
        factory->m_nTotalPassIndex = totalPass;
        Configure(*factory);
        factory->PrepareTask(code, bits);
        return factory->CreatePattern(code);
    }
    // The same, laid out without a device (`prepared` says whether that worked).
    std::unique_ptr<testprint::CTestPrintBase> Drawn(testprint::TestPrintCode code, std::int32_t xres = 720,
                                                     std::int32_t totalPass = -1, std::int32_t bits = 1) {
        auto pattern = Pattern(code, xres, totalPass, bits);
        prepared = pattern && pattern->PrepareWithoutDevice();
        return pattern;
    }
    // The dot columns of pass row r of channel c as drawn.
    static std::vector<int> RowColumns(const testprint::CTestPrintBase& p, int c, int r) {
        const CDataTransfer& t = *p.Transfer(c);
        return DotColumns(t, t.Rows[static_cast<std::size_t>(r)]);
    }
    static std::vector<std::int32_t> Feeds(testprint::CTestPrintBase& p) {
        std::vector<std::int32_t> feeds;
        for (int i = 0; i < p.m_nPassCount; ++i)
            feeds.push_back(p.GetPassFeed(i));
        return feeds;
    }
    // What a family's tests set on each factory before the task is prepared.
    virtual void Configure(FamilyFactory&) {}

    std::unique_ptr<FamilyFactory> factory;
    bool prepared = false;
};

} // namespace testsupport
