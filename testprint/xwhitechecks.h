#pragma once

// The extra-white family's checks, in which every channel, white ones included, is drawn the same way:
// CxWhiteSmartTest (code 1), an upper and a lower block of every channel on head groups 0 and 1 beside
// channel 0's labelled blocks; CxWhiteHeadJetHoleTest (code 6), the nozzle-check staircase of every
// channel, head group 0 then 1; CxWhiteLeanCheck (code 9) and CxWhiteTestBidiEffect (code 14), the
// generic skew check and bidirectional test in this family's sizes; CxWhiteVertTest (code 5), the generic
// vertical test in this family's sizes, without a pass of its own for an offset white row's staircase.

#include "testprint/testprintbase.h"
#include "testprint/vqlevel.h"
#include "testprint/vqvert.h"

#include <cstdint>

namespace testprint {

class CxWhiteSmartTest : public CTestPrintBase {
public:
    explicit CxWhiteSmartTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

class CxWhiteHeadJetHoleTest : public CTestPrintBase {
public:
    explicit CxWhiteHeadJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

class CxWhiteLeanCheck : public VqLeanCheck {
public:
    explicit CxWhiteLeanCheck(const PatternContext& context);
};

class CxWhiteTestBidiEffect : public CVqTestBidiEffect {
public:
    explicit CxWhiteTestBidiEffect(const PatternContext& context);
};

class CxWhiteVertTest : public CVqVertTest {
public:
    explicit CxWhiteVertTest(const PatternContext& context);
};

} // namespace testprint
