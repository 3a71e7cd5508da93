#pragma once

// The bidirectional-effect tests of the two-bit and the white-colour-varnish families (code 14). The K
// channel prints a reference bar with side blocks in every head's slot; each head then prints its marks
// into its own slot on passes of both directions. The side blocks step by the bits a dot, so that with
// two bits every second column carries a bar and the setter inks its neighbour.

#include "testprint/testprintbase.h"

#include <cstdint>

namespace testprint {

// The marks both families print.
class CTwoBitBidiMarks : public CTestPrintBase {
public:
    using CTestPrintBase::CTestPrintBase;
    void PlanPasses() override;

    // The mark of head group t at slot G x c + t: bands A and B, or B and C.
    void DrawBidiSingleMark(int channel, int t);
    void DrawBidiSingleMarkAlt(int channel, int t);
    // The marks of head groups 2k and 2k + 1 in their slots; the colour-white-colour heads' marks in that
    // mode.
    void DrawBidiDoubleMark(int channel, int k);
    void DrawBidiDoubleMarkAlt(int channel, int k);

protected:
    // The slots of every head: G x ColorNo, or the colour rows' and two white rows' in the
    // colour-white-colour mode.
    std::int64_t SlotCount() const;
    // The label of every head (i, j) into channel c on head group g, left of slot G i + j by `shift`
    // columns and half a label, first line on `nozzle`.
    void DrawSlotLabels(int channel, int group, std::int64_t shift, int nozzle);

private:
    void GroupMark(int channel, int group, NozzleBand first, NozzleBand second);
    bool OffsetWhite(int channel) const;
};

class CTwoBitTestBidiEffect : public CTwoBitBidiMarks {
public:
    explicit CTwoBitTestBidiEffect(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The K channel's bars in every slot and the labels of all heads above them on nozzle 0.
    void DrawBidiReferenceBars(int channel);
};

class CWCVTestBidiEffect : public CTwoBitBidiMarks {
public:
    explicit CWCVTestBidiEffect(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The labels of all heads under their slots, drawn by the K channel.
    void DrawBidiLabelsWcv(int channel);
};

} // namespace testprint
