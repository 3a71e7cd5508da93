#pragma once

// The Konica family's head checks, for heads standing on head levels (G head groups a channel, maximum
// head level L): CKonicaJetHoleTest (code 6), the nozzle-check staircase of one head group a pass, the
// groups fed one below the other; CKonicaLeanCheck (code 9), the skew unit of every head group twice
// along the feed, labelled in the second pass; CKonicaTestBidiEffect (code 14), reference bars of every
// head group and its marks printed in both directions, laid out by (G, L).

#include "testprint/testprintbase.h"

#include <cstdint>

namespace testprint {

class CKonicaJetHoleTest : public CTestPrintBase {
public:
    explicit CKonicaJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

class CKonicaLeanCheck : public CTestPrintBase {
public:
    explicit CKonicaLeanCheck(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The skew units of channel a's head groups, and their labels on nozzle 0 beside them; nothing in a
    // layout the check does not know.
    void DrawLeanLines(int channel);
    void DrawLeanLabels(int channel);

private:
    // The column of channel a's first unit; false for an unknown layout.
    bool FirstColumn(int channel, std::int64_t& x) const;
    std::int64_t Step() const;
    std::int32_t m_nFeedMargin = 0;
};

class CKonicaTestBidiEffect : public CTestPrintBase {
public:
    explicit CKonicaTestBidiEffect(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The mark of head group t (0 .. 2) at slot a x G + t: bands A and B, or B and C.
    void DrawGroupMarkA(int channel, int t);
    void DrawGroupMarkB(int channel, int t);
    // The marks of head groups 2t and 2t + 1 (t 0 .. 3) in their slots; in the colour-white-colour mode
    // the marks of that layout.
    void DrawGroupPairMarkA(int channel, int t);
    void DrawGroupPairMarkB(int channel, int t);
    // The head-group labels under the channel's slots.
    void DrawGroupLabels(int channel);

private:
    void GroupMark(int channel, int group, NozzleBand first, NozzleBand second);
    bool CwcMode() const;
};

} // namespace testprint
