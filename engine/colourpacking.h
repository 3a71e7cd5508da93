#pragma once

// Packing one colour's pass rows into the engine's fill buffer with the packer that OutputBitWidth and
// OutputCardNum choose: the building block of pass loops that draw their rows themselves.

#include <cstdint>
#include <optional>

namespace engine {

class CPrint;
class PackerProvider;

// Whether a packer takes words of `outputBitWidth` bits on `outputCardNum` cards: 16, 24 and 48 bits on
// any, 32 and 64 bits on one or two.
bool PackerTakesOutput(int outputBitWidth, int outputCardNum);
// The output goes to two cards, each with buffers of its own: two cards at 32 or 64 bits.
bool TwoCardOutput(int outputBitWidth, int outputCardNum);
// Packs colour `colour` for pass `pass` (-1 on colour 0 finishes the pass). The two-card 32-bit packer
// gets the engine's removed-row count, every other one 0. False, packing nothing, without that colour's
// packer, without an output buffer or for a width and card count no packer takes.
bool PackColourPass(CPrint& engine, int colour, int pass);
// Fills and packs the pass of colours [0, colours) in one step, a window of the channel table at a time,
// when the set-up has a packer for the output and every colour's packer is of the current generation:
// the same words as PackColourPass for each colour and then for -1, and whether that worked. Nothing,
// packing nothing, when the two steps are needed.
std::optional<bool> FillAndPackColours(CPrint& engine, int colours, int pass);
// Bytes of each card's channel table that the job's passes need when every colour of the job fills and
// packs in one step (FillAndPackColours): the windows of its workers. Nothing when a colour's packer packs
// in two steps and fills the whole table, or when no packer takes the output.
std::optional<std::int64_t> FusedTableBytes(CPrint& engine);
// The pacing sleeps of the packers' worker pools go with the job's own: a job without them has none.
void SetPackerPacing(PackerProvider* packers, bool on);

} // namespace engine
