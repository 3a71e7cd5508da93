#pragma once

// The extra-white family's horizontal alignment pattern (code 0): the K channel prints rows of labelled
// reference scales, a scale slot for each channel of a set (K, C, Lc, W1 and M, Y, Lm, W2), and each
// channel prints its vernier scales in its slot on head groups 0 and 1, once in band A and once in band B.
// The vernier step is one column whatever the alignment type says.

#include "testprint/testprintbase.h"

namespace testprint {

class CxWhiteTestHori : public CTestPrintBase {
public:
    explicit CxWhiteTestHori(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    enum class Set : std::uint8_t { First, Second };

private:
    std::int32_t Slot(int k) const;
    // Row t (0 .. 3) of references into the K channel: the first set's channels for even t, the
    // second's for odd t, labelled with head group t / 2.
    void DrawReferenceRow(int t);
    // The vernier of channel c in `set` on head group g, band 0 (A) or 1 (B); `withK` false leaves the K
    // channel out.
    void DrawVerniers(int c, Set set, int g, int band, bool withK = true);
    // The colour-order entry at slot k of `set`; -1: the slot is empty on this layout. `references`
    // asks for the reference row, which names the white channels whatever the colours.
    int SlotEntry(int k, Set set, bool references) const;
};

} // namespace testprint
