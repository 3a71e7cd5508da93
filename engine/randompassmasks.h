#pragma once

// The random fill of a job's pass-mask planes. Every dot of the tile goes to one random pass; with two
// or four passes a thickness draw may add it to further passes. The dots take their draws position by
// position (the first dot of every byte, then the second, ...) and every dot makes the same number of
// draws, so the draws of any dot are known from its place: the fill goes through the bytes once and
// writes each byte of every plane once, whatever unit it runs on.

#include "headdata/maskrandom.h"

#include <cstdint>
#include <vector>

namespace engine {

// Thresholds of the 1-100 thickness draw.
struct PassMaskThickness {
    int colour2, white2; // two passes: the other pass too below these
    int colour4, white4; // four passes: a subset of the other three too below these
};

// Where the fill runs: plain code (the reference, and every machine), 256-bit or 512-bit vectors.
enum class PassMaskUnit { Plain, Avx2, Avx512 };

// The units this machine runs, narrowest first.
std::vector<PassMaskUnit> PassMaskUnitsHere();

// Fills the `size` bytes of every colour and white plane (one of each a pass) with dots of
// `bitsPerDot` (1 or 2) bits drawn from `rng`, which is left as the draws leave it. The planes need
// not be cleared first. Every unit writes the same bytes; `unit` must be one of PassMaskUnitsHere, and
// without one the widest here is taken.
void FillRandomPassMasks(const std::vector<std::uint8_t*>& colour, const std::vector<std::uint8_t*>& white,
                         int size, int bitsPerDot, const PassMaskThickness& t, headdata::MaskRandom& rng);
void FillRandomPassMasks(const std::vector<std::uint8_t*>& colour, const std::vector<std::uint8_t*>& white,
                         int size, int bitsPerDot, const PassMaskThickness& t, headdata::MaskRandom& rng,
                         PassMaskUnit unit);

} // namespace engine
