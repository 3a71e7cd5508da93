#pragma once

// The feather masks of a job: the generator's first and second mask of the K pair (not owned) and the
// set's own tables. The engine's constructor leaves the set empty; the pass planning fills it.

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

    FeatherMaskSet() = default;
    FeatherMaskSet(const FeatherMaskSet&) = delete;
    FeatherMaskSet& operator=(const FeatherMaskSet&) = delete;
    ~FeatherMaskSet() { Free(); }

    // Releases the set's tables, destroys the process-wide feather-mask generator (and with it MaskA and
    // MaskB) and leaves the set empty.
    void Free();
};

} // namespace engine
