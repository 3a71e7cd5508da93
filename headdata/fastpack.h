#pragma once

// The fast transpose of a channel table into head words. It writes exactly the bytes PackHeadWords
// writes for the same arguments (a test and the fuzz program hold the two together); PackHeadWords stays
// the plain statement of the layout.
//
// Table row slot x W + channel is bit slot x W + channel of an output column's words, so the rows of a
// run of slots are one long bit column per output column whatever the width. Rows are read sixteen byte
// columns at a time, 16 or 32 rows together, and turned so that each vector holds one byte column of its
// rows; the sign bits of its bytes are then one bit column of those rows. A block of rows is gathered
// per output column in a small staging area and leaves it as one run of bytes, whole lines going
// straight to memory.

#include "headdata/channeltable.h"
#include "headdata/headwords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace headdata {

// The vector units the fast transpose can run on: 128-bit (every x86-64), 256-bit, 512-bit with byte and
// mask instructions, and 512-bit with the Galois-field affine step that turns 8 x 8 bits at once; Plain
// where the machine has none of ours.
enum class FastPackUnit { Plain, Sse2, Avx2, Avx512, Wide };

// The working memory of the fast transpose (some 40 KiB, and the column pieces of a window's step). A
// caller that packs many windows on one thread keeps one and hands it to every call; the calls without
// one make their own. Made on first use.
class FastPackScratch {
public:
    FastPackScratch();
    ~FastPackScratch();
    FastPackScratch(FastPackScratch&&) noexcept;
    FastPackScratch& operator=(FastPackScratch&&) noexcept;

    struct Memory;
    Memory& Get();

private:
    std::unique_ptr<Memory> memory_;
};

// The units this machine runs, narrowest first.
std::vector<FastPackUnit> FastPackUnitsHere();
// The unit the calls below without one take: the widest this machine runs, or the one set here, as a
// benchmark sets a narrower one to show what a machine without the wider units packs at. False, changing
// nothing, for a unit this machine does not run.
FastPackUnit DefaultFastPackUnit();
bool SetDefaultFastPackUnit(FastPackUnit unit);
// "plain", "sse2", "avx2", "avx512" or "wide"; FastPackUnitNamed gives the unit of such a name, or false.
const char* FastPackUnitName(FastPackUnit unit);
bool FastPackUnitNamed(const std::string& name, FastPackUnit& unit);

// Same contract as PackHeadWords: packs slots [firstSlot, firstSlot + slotCount) of `table` into `out`,
// or returns false, writing nothing, when the arguments do not describe a pack.
bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes);
// The same on `unit`, which must be one of FastPackUnitsHere.
bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes, FastPackUnit unit);
// Same contract as PackHeadWords of a window: packs the slots and byte columns the window holds. Its
// column pieces are gathered whole before they leave for the output; a window of whole 512-row blocks
// writes whole lines.
bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes);
bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit unit);
// The same in `scratch`, used again from call to call.
bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackScratch& scratch);
bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit unit, FastPackScratch& scratch);

// Same contract as PackHeadWords of rows that lie anywhere: packs the slots and byte columns `rows`
// holds, 16 byte columns of every row at a time, asking for the lines of rows read from memory a few
// steps ahead.
bool PackHeadWordsFast(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                       std::int64_t outBytes, FastPackScratch& scratch);
bool PackHeadWordsFast(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit unit, FastPackScratch& scratch);

} // namespace headdata
