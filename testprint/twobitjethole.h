#pragma once

// The nozzle checks of the two-bit and the white-colour-varnish families (code 6). Every head prints the
// four-step staircase and then its drop-level blocks: with two bits a dot the large drop, the first bit
// alone and the second bit alone side by side, so that each level of every nozzle shows. The two-bit
// check prints one head group a pass; the white-colour-varnish check prints every head in one pass, its
// white, colour and varnish rows each from column 0.

#include "testprint/testprintbase.h"

#include <cstdint>

namespace testprint {

class CTwoBitJetHoleTest : public CTestPrintBase {
public:
    explicit CTwoBitJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The figure of channel c on head group h at the figure column (m_Stairs.StairStartX).
    void DrawLevelFigure(int channel, int group);
    // The figure of channel c on head group `group`, in column c - `offset` of the figure row (the white
    // row of the colour-white-colour heads from column 0).
    void DrawLevelFigureInGroup(int channel, int offset, int group);

private:
    bool WhiteOffset() const;
};

class CWCVJetHoleTest : public CTestPrintBase {
public:
    explicit CWCVJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The figure of channel c on head group h at the figure column: without the KM1024a levels.
    void DrawLevelFigure(int channel, int group);
    // The level figure with two bits a dot; with one the staircase and a plain solid block.
    void DrawFigure(int channel, int group);
};

} // namespace testprint
