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
};

// The scale bands of one head size, for the table of a pattern.
struct HoriBandRow {
    std::int32_t nozzles = 0;
    NozzleBand BandA;
    NozzleBand BandB;
    NozzleBand BandC;
};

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
