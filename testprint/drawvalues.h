#pragma once

// The layout values a pattern sets before it calls a drawing primitive of CTestPrintBase. Columns are
// dot columns of the pass (bit columns; with two bits a dot a pattern multiplies its sizes itself),
// nozzles count within one head group.

#include <cstdint>

namespace testprint {

// A band of nozzles, first and last inclusive.
struct NozzleBand {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The horizontal-alignment scales: 2 x HalfCount + 1 bar pairs, a reference scale (IsReference 1 on
// band C) with its numbers, or a vernier scale (band A or B) whose pair i stands (HalfCount - i) vernier
// steps right of the reference pair.
struct HoriScaleParams {
    NozzleBand BandA;
    NozzleBand BandB;
    NozzleBand BandC;
    std::int32_t HalfCount = 0;
    std::int32_t Pitch = 0;
    std::uint8_t IsReference = 0;
    std::int32_t BandSelect = 0; // 0 band A, 1 band B, 2 band C
    std::int32_t LabelMode = 0;  // 2 draws the label after the scale
    std::int32_t NozzleBase = 0;
    std::int32_t StartX = 0;
    std::int32_t PairWidth = 0;
    std::int32_t MarkWidth = 0; // 0 leaves out the centre and outer marks
    std::int32_t LabelChannel = 0;
    std::int32_t LabelGroup = 0;
    std::int32_t LabelShiftA = 0;
    std::int32_t LabelShiftB = 0;
    std::int32_t MarginX = 0;
    std::int32_t SetGap = 0;
    double XScale = 1.0;

    // What families change of the one scale. FixedVernierStep > 0 replaces the base's VernierStep;
    // StepBits multiplies the vernier offset and steps the marks (a mark sets every StepBits-th column,
    // for two bits a dot); BarWidth columns make one bar; CrossLines nozzles make a vernier's cross bar
    // (from its first nozzle of band A up, or from its last nozzle of band B up).
    std::int32_t FixedVernierStep = 0;
    std::int32_t StepBits = 1;
    std::int32_t BarWidth = 1;
    std::int32_t CrossLines = 1;

    // The first column of scale set `set`: the sets stand 2 HalfCount Pitch and SetGap apart from MarginX.
    std::int64_t SetStartX(std::int64_t set) const {
        return MarginX + set * (2 * std::int64_t{HalfCount} * Pitch + SetGap);
    }
};

// The scale bands of one head size, for the table of a pattern.
struct HoriBandRow {
    std::int32_t nozzles = 0;
    NozzleBand BandA;
    NozzleBand BandB;
    NozzleBand BandC;
};

// The bands of the usual heads: their own on 128 nozzles, one set for every larger head.
namespace horibands {
inline constexpr HoriBandRow k128{128, {5, 20}, {30, 45}, {10, 40}};
constexpr HoriBandRow Large(std::int32_t nozzles) {
    return {nozzles, {24, 48}, {72, 96}, {36, 84}};
}
inline constexpr HoriBandRow kPlain[] = {k128, Large(256), Large(320), Large(382), Large(512)};
} // namespace horibands

// The skew check figure.
struct LeanParams {
    std::int32_t LeanStartX = 0;
    std::int32_t LeanGroupGap = 0;
    std::int32_t LeanUnit = 0;
    std::int32_t LeanBlockWidth = 0;
};

// The bidirectional-effect figure: slot k at SlotStartX + k x SlotPitch.
struct BidiParams {
    std::int32_t SlotPitch = 0;
    std::int32_t SlotStartX = 0;
    double XScale = 1.0;
    NozzleBand BarBand;
    NozzleBand MarkBandA;
    NozzleBand MarkBandB;
    NozzleBand MarkBandC;
    std::int32_t MarkWidth = 0;
};

// The bidirectional bands of one head size, for the band table.
struct BidiBandRow {
    std::int32_t nozzles = 0;
    NozzleBand BarBand;
    NozzleBand MarkBandA;
    NozzleBand MarkBandB;
    NozzleBand MarkBandC;
};

// The band table of the bidirectional figures. The plain rows serve most families; the inset 512 row
// (reference bars kept off the head's ends) and the row of the four-white layouts with dummy white heads
// replace them where a family says so. A family hands SetBidiBands the rows it knows, ascending.
namespace bidibands {
inline constexpr BidiBandRow k128{128, {0, 127}, {5, 20}, {30, 95}, {105, 120}};
inline constexpr BidiBandRow k256{256, {0, 255}, {14, 64}, {78, 178}, {192, 242}};
inline constexpr BidiBandRow k320{320, {0, 319}, {10, 70}, {80, 240}, {250, 310}};
inline constexpr BidiBandRow k382{382, {0, 381}, {20, 100}, {120, 262}, {282, 362}};
inline constexpr BidiBandRow k512{512, {0, 511}, {20, 120}, {160, 352}, {392, 492}};
inline constexpr BidiBandRow k512Inset{512, {30, 501}, {40, 140}, {170, 362}, {392, 492}};
inline constexpr BidiBandRow kDummyWhite{256, {30, 285}, {44, 94}, {108, 208}, {222, 272}};
inline constexpr BidiBandRow kPlain[] = {k128, k256, k320, k382, k512};
} // namespace bidibands

// The nozzle-check staircase: four steps of every fourth nozzle, StairWidth columns wide and StairGap
// apart, then a solid block and the label; figures of consecutive channels stand
// 3 StairGap + 4 StairWidth + StairPadB + StairPadA apart. LabelRowStep is the third argument of the
// label glyph (2; one family asks with GroupNo).
struct StairsParams {
    std::int32_t StairStartX = 0;
    std::int32_t StairWidth = 0;
    std::int32_t StairGap = 0;
    std::int32_t StairPadA = 0;
    std::int32_t StairPadB = 0;
    std::int32_t LabelRowStep = 2;
};

// The blocks of the vertical (head arrangement) test: LineCount lines LinePitch nozzles apart from
// LineFirstNozzle, BlockWidth + 1 columns long; the blocks of one channel stand
// 2 (BlockWidth - BlockOverlap) apart, each label centred in LabelField columns.
struct VertBlockParams {
    std::int32_t LineFirstNozzle = 0;
    std::int32_t LinePitch = 0;
    std::int32_t LineCount = 0;
    std::int32_t BlockWidth = 0;
    std::int32_t BlockOverlap = 0;
    std::int32_t BlocksStartX = 0;
    std::int32_t SectionGap = 0;
    std::int32_t LabelField = 0;
};

// The vertical staircase: StepCount steps over every StepCount-th pass row, then a solid block.
struct VertStairParams {
    std::int32_t StepCount = 0;
    std::int32_t StepWidth = 0;
    std::int32_t StepOverlap = 0;
    std::int32_t SolidWidth = 0;
    std::int32_t ChannelGap = 0;
    std::int32_t StairX = 0; // set by the staircase itself
};

// The tick groups and the ruler of the vertical-correction test (rows counted from the buffer's end).
struct TickParams {
    std::int32_t TickHalfCount = 0;
    std::int32_t TickLineCount = 0;
    std::int32_t TickLinePitch = 0;
    std::int32_t TickFirstRow = 0;
    std::int32_t TickStartX = 0;
    std::int32_t TickWidth = 0;
    std::int32_t TickOverlap = 0;
    std::int32_t TickGap = 0;
    std::int32_t TickLabelChannel = 0;
};

// The level blocks ("ladders") of the vertical tests: RungCount rungs RungPitch nozzles apart from
// FirstNozzle, each one to three nozzles thick and Width + 1 columns long, the label centred in Width
// columns on LabelNozzle. SetLadderForHead gives the rungs of a head size.
struct LadderParams {
    std::int32_t FirstNozzle = 3;
    std::int32_t RungPitch = 0;
    std::int32_t RungCount = 0;
    std::int32_t LabelNozzle = 0;
    std::int32_t Width = 0;
    std::int32_t Overlap = 0;
};

// The horizontal check: per channel an upper and a lower block that overlap the middle of the nozzles,
// beside a row of labelled reference blocks of channel 0. Rows are counted over all head groups
// (R = HeadHoleNo x GroupNo) and divided by GroupNo when drawn; `HalveSingleGroup` halves them once more
// on a single-group layout. Blocks are BlockWidth + 1 columns wide, Pitch apart.
struct CheckBlockPlan {
    NozzleBand Upper;
    NozzleBand Lower;
    NozzleBand Labels;
    std::int32_t Pitch = 0;
    bool HalveSingleGroup = false;
};

} // namespace testprint
