#pragma once

// The Polaris family's patterns after the horizontal ones, for heads whose nozzle rows are the head
// groups (up to four) of one channel: CPolarisVertTest (code 5), ladders and line blocks of the head
// groups against the K channel's, then the vertical staircase of every channel; CPolarisJetHoleTest
// (code 6), one head group a pass; CTestYMotorCali (code 16), a cross per channel printed twice with
// the Y-motor calibration move between; CPolarisLeanCheck (code 9), the skew check on up to four head
// groups; CPolarisTestBidiEffect (code 14), reference bars and the marks of up to four head groups.

#include "testprint/testprintbase.h"
#include "testprint/vqlevel.h"

#include <cstdint>

namespace testprint {

class CPolarisVertTest : public CTestPrintBase {
public:
    explicit CPolarisVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    void DrawFourGroupFigure(int channel);
    void DrawTwoGroupFigure(int channel);
    // The K-like blocks of the two-group figure from column v: C0 - 2 of them on head groups 0 and 1.
    void DrawReferenceBlocks(int channel, std::int64_t v);
};

class CPolarisJetHoleTest : public CTestPrintBase {
public:
    explicit CPolarisJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

class CTestYMotorCali : public CTestPrintBase {
public:
    explicit CTestYMotorCali(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The cross of every channel stands this many columns right of the previous one's.
    std::int64_t CrossPitch() const;

private:
    std::int32_t m_nBarLength = 0;
    std::int32_t m_nStemWidth = 0;
};

class CPolarisLeanCheck : public VqLeanCheck {
public:
    explicit CPolarisLeanCheck(const PatternContext& context);
};

class CPolarisTestBidiEffect : public CTestPrintBase {
public:
    explicit CPolarisTestBidiEffect(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    std::int64_t Slot(std::int64_t k) const;
    // Head groups a channel marks: four from four groups on, else up to two.
    int MarkedGroups() const;
    void ReferenceBars(int channel);
    void Marks(int channel, bool alt);
    void Labels(int channel);
};

} // namespace testprint
