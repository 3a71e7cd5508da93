#pragma once

// The vertical-offset family's horizontal patterns: CVerOffsetTestHori (code 0), rows of reference and
// vernier scales, the level channels' rows printed before the offset channels' rows; and
// CVerOffsetHoriSmartTest (code 1), the quick check of labelled blocks.

#include "testprint/testprintbase.h"

#include <vector>

namespace testprint {

class CVerOffsetTestHori : public CTestPrintBase {
public:
    explicit CVerOffsetTestHori(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool FiveOrSeven() const;
    std::int32_t SetStart(std::size_t set) const;
    // Band A (0) or B (1) verniers of `channel` at the sets of `list` it owns, on head group `group`.
    void DrawVernierRow(int channel, const std::vector<std::int32_t>& list, int band, int group);
    // The labelled reference scales of every channel of `list`, inked by K on head group 0.
    void DrawReferenceRow(const std::vector<std::int32_t>& list, int labelGroup);
};

class CVerOffsetHoriSmartTest : public CTestPrintBase {
public:
    explicit CVerOffsetHoriSmartTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    enum class Range { Top, Middle, Bottom };
    void Block(std::int64_t x, Range range, int channel, int group, int labelChannel = -1,
               int labelGroup = 0);
    void DrawEightColours(int pass, int channel);
    void DrawFiveOrSeven(int pass, int channel);
    void DrawFourColours(int pass, int channel);

    std::int32_t m_nSlot = 0;   // block width plus gap
    std::int32_t m_nExtend = 0; // nozzles the top and bottom blocks reach past a third
    std::int32_t m_nColours = 0;
};

} // namespace testprint
