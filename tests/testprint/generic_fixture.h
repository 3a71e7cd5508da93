#pragma once

// The generic family's patterns as RunTestPrint makes them, drawn without a device.

#include "tests/testprint/testprint_fixture.h"

#include "testprint/passsnapshot.h"
#include "testprint/vqfactory.h"

#include <memory>
#include <vector>

namespace testsupport {

class GenericFamilyTest : public TestPrintTest {
protected:
    std::unique_ptr<testprint::CVqTestFactrory> Family() {
        return std::make_unique<testprint::CVqTestFactrory>(param);
    }
    // The pattern of `code` as RunTestPrint would make it for the job's total-pass index and bits.
    std::unique_ptr<testprint::CTestPrintBase> Pattern(testprint::TestPrintCode code, std::int32_t xres = 720,
                                                       std::int32_t totalPass = -1, std::int32_t bits = 1) {
        factory = Family();
        factory->m_nXResolution = xres;
        factory->m_nTotalPassIndex = totalPass;
        factory->PrepareTask(code, bits);
        return factory->CreatePattern(code);
    }
    // The same, laid out without a device.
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
    // A test print of the family on the recording machine.
    bool RunFamily(testprint::TestPrintCode code, std::int32_t totalPass = -1) {
        auto f = Family();
        f->m_Options.parts = SenderParts();
        f->m_Options.pacing = false;
        return f->RunTestPrint(hooks, code, totalPass, -1, 720, 1);
    }
    std::vector<std::int32_t> Feeds(testprint::CTestPrintBase& p) {
        std::vector<std::int32_t> feeds;
        for (int i = 0; i < p.m_nPassCount; ++i)
            feeds.push_back(p.GetPassFeed(i));
        return feeds;
    }
    std::unique_ptr<testprint::CVqTestFactrory> factory;
    bool prepared = false;
};

} // namespace testsupport
