#pragma once

// The horizontal checks of the two-bit and the white-colour-varnish families (code 1): the level check of
// CLevelCheckPattern with blocks as wide as bpp x 600 columns and the rows of a single-group head halved
// once more. The two-bit check adds two layouts on one level to the Konica plans; the white-colour-varnish
// check prints its white, colour and varnish rows in turn, two passes a head group.

#include "testprint/levelplan.h"

namespace testprint {

class CTwoBitHoriSmartTest : public CLevelCheckPattern {
public:
    explicit CTwoBitHoriSmartTest(const PatternContext& context);

protected:
    bool SkipsChannel(int channel) const override;
};

class CWCVHoriSmartTest : public CLevelCheckPattern {
public:
    explicit CWCVHoriSmartTest(const PatternContext& context);

protected:
    bool SkipsChannel(int channel) const override;
    bool DrawsBlock(int channel, const LevelDraw& draw) const override;
};

// The two families' blocks per row of the horizontal check by ColorNo (only the row width uses it); 0 for
// a channel count the check has no row for.
int TwoBitCheckBlocks(const PrintParam& param, bool wcv);

// The white-colour-varnish rows: the colour channels come first, then the white row (four channels in
// the twelve-channel layout with eight white channels, else two) and the varnish row.
enum class WcvRow : std::uint8_t { White, Colour, Varnish };
WcvRow WcvRowOf(const PrintParam& param, int channel);
// The first channel of the row of `channel`.
int WcvRowStart(const PrintParam& param, int channel);

} // namespace testprint
