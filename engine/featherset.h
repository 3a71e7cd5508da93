#pragma once

// The feather masks of a job: the generator's first and second mask of the K pair (not owned) and the
// set's own tables. The engine's constructor leaves the set empty; the pass planning fills it.
//
// Every table row holds the job's row bytes and the generator's slack past them (kFeatherRowSlack,
// zeroed), since the packers' feather AND reads that far past the row. Dots are most significant bit
// first, 1 bit a dot for 1-bit jobs and 2 bits (value 3) for 2-bit jobs; the curve feather always
// draws 1 bit a dot column.

#include "engine/randompassmasks.h"

#include <cstdint>
#include <vector>

class FeatherMaskPlane;

namespace engine {

// Rows of bytes, one vector per row.
using MaskRowTable = std::vector<std::vector<std::uint8_t>>;

struct FeatherMaskSet {
    static constexpr int kColourSlots = 10;

    std::int32_t ZoneRows = 0;
    std::int32_t ZoneRowBytes = 0;
    std::int32_t BuiltKind = 0; // 0 nothing, 1 random feather masks, 2 wave or curve masks
    std::int32_t HasRowStores = 0;
    const FeatherMaskPlane* MaskA = nullptr;
    const FeatherMaskPlane* MaskB = nullptr;
    std::vector<MaskRowTable> RowStore1, RowStore2, RowStore3; // kColourSlots each when requested
    MaskRowTable HalfMaskA, HalfMaskB;
    MaskRowTable CwcMask1, CwcMask2, CwcMask3, CwcMask4;
    // Nonzero in the CWC head-row layout (PrintHeadRowCWCMode 1, IfPrintWhite 0): Prepare then makes the
    // four CWC masks. The engine sets it from the settings of its job.
    std::int32_t CwcLayout = 0;
    // Where the wave and curve edges and the random row splits are decided: every unit gives the same
    // bytes and leaves the generator the same. The widest this machine runs, unless a test picks one of
    // PassMaskUnitsHere.
    PassMaskUnit Unit = PassMaskUnitsHere().back();

    FeatherMaskSet() = default;
    FeatherMaskSet(const FeatherMaskSet&) = delete;
    FeatherMaskSet& operator=(const FeatherMaskSet&) = delete;
    ~FeatherMaskSet() { Free(); }

    // Releases the set's tables, destroys the process-wide feather-mask generator (and with it MaskA and
    // MaskB) and leaves the set empty.
    void Free();

    // Makes the generator anew for the zone (MaskA and MaskB become its K pair) and the set's zeroed
    // tables: the CWC masks in the CWC layout, the half masks and the row stores when asked. False, with
    // the set empty and no generator, when anything cannot be allocated. Negative sizes count as 0.
    bool Prepare(int rows, int rowBytes, int wantRowStores, int halfMasks);
    // Feather mode 1: the generator's masks with the applied mask's values, the CWC and half masks by
    // random row splits; logs the build time to "passtime.txt". False when Prepare failed.
    bool BuildRandom(int rows, int rowBytes, int wantRowStores, int bitsPerDot, int whiteOverlap);
    // Feather mode 2: a sine-wave edge of the given wave length across the zone. False when Prepare
    // failed.
    bool BuildWave(int rows, int rowBytes, double xDpi, double waveLengthMm, int wantRowStores,
                   int bitsPerDot);
    // Feather mode 3: a random smooth curve as the edge, 1 bit a dot column. False when Prepare failed.
    bool BuildCurve(int rows, int rowBytes, double xDpi, double waveLengthMm, int wantRowStores);
};

} // namespace engine
