#pragma once

// The four-white family's horizontal alignment pattern (code 0): every white channel and head group
// prints vernier scales beside reference scales of the K channel, so that the operator reads each white
// head's column offset where the two coincide. The colour channels other than K print nothing. The
// scales are the one scale of the drawing primitives, widened: bars and cross bars as thick as the
// calibration line widths say, sizes stepped by the bits per pixel.

#include "testprint/testprintbase.h"

namespace testprint {

// The white layouts of the four-white family, which its alignment, check and bidirectional figures
// follow: A four groups, eight channels, white heads without dummies; B four groups, ten channels; C four
// groups, six channels with dummy white heads; D four groups, eight channels with dummy white heads; E any
// other layout.
enum class FourWhiteLayout : std::uint8_t { A, B, C, D, E };
FourWhiteLayout FourWhiteLayoutOf(const PrintParam& param);

class CFourWhiteTestHori : public CTestPrintBase {
public:
    explicit CFourWhiteTestHori(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    enum class Op : std::uint8_t { ReferenceRow, FirstWhite, SecondWhite, PairReferences, PairVerniers };

private:
    std::int32_t Slot(int k) const;
    std::int32_t DummyShift() const;
    // The scale of the values set, into channel c on head group g, with the line widths of the settings.
    void DrawWideHoriScale(int c, int g);
    void Reference(int slot, int labelChannel, int labelGroup, int nozzleBase);
    void Vernier(int c, int g, int band, int slot, int nozzleBase);
    // Row t of white references: W1 and W2 (even t) or W3 and W4 (odd t), labelled with group t / 2; an
    // offset white row (W < 0) adds slots 2 and 3.
    void DrawReferenceRow(int t);
    void DrawFirstWhiteVerniers(int c, int band, int g);
    void DrawSecondWhiteVerniers(int c, int band, int g);
    // The first and second white channel's references labelled with group t, and their verniers on
    // head group t, both from nozzle n.
    void DrawPairReferences(int t, int n);
    void DrawPairVerniers(int band, int t, int n);
};

} // namespace testprint
