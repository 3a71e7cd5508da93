#pragma once

// The eight-colour family's nozzle check (code 6): one pass in which every head prints a four-step
// staircase (every fourth nozzle a step, so that a missing or deflected nozzle leaves a gap) and its
// label, the heads of a level side by side and the odd levels shifted right. With IsDebug on, each
// figure adds a solid block (one bit a dot) or the drop-level blocks (two bits a dot), and five
// crosshairs that the head prints together with a reference head. A text header at the left names the
// product, the test, the resolution, the head type and drop volume, the bits a dot and the date and time.

#include "testprint/testprintbase.h"

#include <string>

namespace testprint {

class CEightColorJetHoleTest : public CTestPrintBase {
public:
    explicit CEightColorJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The column of the figure of channel c, head group g (-1 where the placement draws none), and its
    // reference head.
    struct Placement {
        std::int64_t x = -1;
        int referenceChannel = 0;
        int referenceGroup = 0;
    };
    Placement PlaceFigure(int channel, int group) const;
    std::int32_t HeaderWidth() const { return m_nHeaderWidth; }
    std::int32_t SlotWidth() const { return m_nSlot; }
    int HeaderChannel() const { return m_ColorOrder[0]; }
    int HeaderGroup() const { return m_nHeaderGroup; }
    // The header's lines 3 and 4 as printed: "%dx%ddpi" and "%s %s".
    const std::string& ResolutionText() const { return m_strResolution; }
    const std::string& HeadText() const { return m_strHead; }

private:
    void DrawFigure(int channel, int group, const Placement& at);
    void DrawCrosshairs(int channel, int group, const Placement& at, std::int64_t x0);
    void DrawHeader();
    bool Cwc() const;

    int m_nDebug = 0;
    int m_nBits = 1;
    int m_nLevels = 1;           // L + 1
    int m_nLevelGroups = 0;      // n
    int m_nColours = 0;          // K
    std::int32_t m_nStep = 0;    // Ws
    std::int32_t m_nStepGap = 0; // Gs
    std::int32_t m_nBlock = 0;   // Bk
    std::int32_t m_nSpacing = 0; // Ps
    std::int32_t m_nFigure = 0;  // U
    std::int32_t m_nSlot = 0;    // S
    std::int32_t m_nCross = 0;   // C
    std::int32_t m_nHeaderWidth = 0;
    int m_nHeaderGroup = 0;
    std::string m_strResolution;
    std::string m_strHead;
};

} // namespace testprint
