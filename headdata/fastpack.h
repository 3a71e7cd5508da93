#pragma once

// The fast transpose of a channel table into head words. It writes exactly the bytes PackHeadWords
// writes for the same arguments (a test and the fuzz program hold the two together); PackHeadWords stays
// the plain statement of the layout.
//
// The table is read sixteen byte columns and sixteen channels at a time: the 16 x 16 bytes are turned so
// that each vector holds one byte column of sixteen channels, and the sign bits of its bytes are then
// one bit column of sixteen channels, i.e. sixteen bits of a head word.

#include "headdata/channeltable.h"
#include "headdata/headwords.h"

#include <cstdint>

namespace headdata {

// Same contract as PackHeadWords: packs slots [firstSlot, firstSlot + slotCount) of `table` into `out`,
// or returns false, writing nothing, when the arguments do not describe a pack.
bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes);

} // namespace headdata
