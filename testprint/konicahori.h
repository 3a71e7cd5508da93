#pragma once

// The Konica family's horizontal alignment pattern (code 0): head group 0 of K prints labelled
// reference scales, and every head group of each colour prints a vernier at the column of its
// reference, once in band A and once in band B. The plan follows the head levels: between groups of
// passes the media moves by one level's share of the channel height.

#include "testprint/testprintbase.h"

namespace testprint {

class CKonicaTestHori : public CTestPrintBase {
public:
    explicit CKonicaTestHori(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    enum class Pair : std::uint8_t { First, Second };

private:
    std::int64_t SetStart(int set) const;
    // The reference row of label index t (0 .. 11) into the K channel: head group t / 2 of the colours
    // of the first pair for even t, of the second pair for odd t.
    void DrawReferenceScales(int t);
    // The vernier of channel a on head group g in the sets of the pair; band 0 (A) or 1 (B).
    void DrawVernierScales(int a, int g, Pair pair, int band);
    // The colour-order entry that uses scale set `set` in `pair`; -1: none.
    int SetOwner(int set, Pair pair) const;

    int m_nLevels = 0; // maximum head level
};

} // namespace testprint
