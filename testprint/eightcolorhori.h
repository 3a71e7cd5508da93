#pragma once

// The eight-colour family's horizontal patterns, for heads arranged in head levels: each level is
// printed at its own media position (one reference pass per level, empty feed passes between them) and
// then every head prints in the last two passes. CEightColorTestHori (code 0) draws vernier scales
// read against the reference head (colour row 0, head group 0); CEightColorHoriSmartTest (code 1) has
// each head print two bars in the columns of a labelled reference bar.

#include "testprint/testprintbase.h"

#include <vector>

namespace testprint {

// A head of a level placed by HeadArrayOrder: colour row and head group.
struct LevelHead {
    int row = 0;
    int group = 0;
};
// The heads of levels 0 .. levels - 1 (the base's head-level lists) placed by HeadArrayOrder, in head
// order; a place outside the layout is left out. A head HeadArrayOrder does not place throws
// std::invalid_argument with the operator's text: the print stops before it starts.
std::vector<std::vector<LevelHead>> PlaceLevelHeads(const CTestPrintBase& pattern, int levels);

// What both patterns share: the level count, the groups of a level and the pass plan.
class CEightColorHoriBase : public CTestPrintBase {
public:
    explicit CEightColorHoriBase(const PatternContext& context);
    std::int32_t GetPassFeed(int pass) override;

protected:
    int m_nLevels = 1;      // L + 1
    int m_nLevelGroups = 0; // head groups of each colour in one level
};

class CEightColorHoriSmartTest : public CEightColorHoriBase {
public:
    explicit CEightColorHoriSmartTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;

private:
    void Bar(std::int64_t x, int first, int last, int channel, int group);
    std::int32_t m_nBar = 0;
    std::int32_t m_nGap = 0;
};

class CEightColorTestHori : public CEightColorHoriBase {
public:
    explicit CEightColorTestHori(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;

    using PlacedHead = LevelHead;
    // The heads of level v that lie in the layout, in head order.
    const std::vector<PlacedHead>& LevelHeads(int v) const { return m_Levels[static_cast<std::size_t>(v)]; }

private:
    enum class Kind { Reference, VernierA, VernierB };
    void DrawScale(Kind kind, std::int64_t x0, int base, int channel, int group, const PlacedHead& label);
    void Stripes(CDataTransfer* t, int group, std::int64_t x, std::int64_t count, NozzleBand band) const;
    std::int64_t ScaleStart(const PlacedHead& head) const;
    int NozzleBase(const PlacedHead& head) const;

    NozzleBand m_BandA, m_BandB, m_BandC;
    std::int32_t m_nOddShift = 0;
    std::int32_t m_nPitch = 0;  // Q
    std::int32_t m_nPair = 0;   // V
    std::int32_t m_nMargin = 0; // M
    std::int32_t m_nRowGap = 0; // R
    std::int32_t m_nCentre = 0; // m
    std::int32_t m_nStep = 0;
    int m_nBits = 1;
    std::vector<std::vector<PlacedHead>> m_Levels;
    static constexpr int kHalf = 8;
};

} // namespace testprint
