/*
 * Keeps two line buffers per source, one current and one read before it, and a queue of the blank
 * margins measured on blocks of lines. PrepareBuffers sizes and zeroes the buffers and sets
 * SkipWhite, which QueueBlankLines then reads to size the queue. Each measured block goes through
 * a BlockMargins, whose result QueueMargins adjusts to the settings and PushMargins appends,
 * dropping the oldest entry. The window queries read that queue from its oldest end.
 */
#include "headdata/loaddata.h"

#include "params/printparam.h"
#include "platform/largebuffer.h"
#include "res/stringids.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Sixteen bytes as one vector register (the compiler's vector types, on any processor).
using Bytes16 = uint64_t __attribute__((vector_size(16)));

// The memcpy lets `bytes` have any alignment.
Bytes16 Load16(const uint8_t* bytes) {
    Bytes16 v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

Bytes16 Or64(const uint8_t* bytes) {
    return (Load16(bytes) | Load16(bytes + 16)) | (Load16(bytes + 32) | Load16(bytes + 48));
}

// Blank margins are looked through a block at a time, as fast as the cache delivers them (some four
// times faster than word by word).
constexpr int64_t kZeroBlock = 256;

bool BlockIsZero(const uint8_t* bytes) {
    const Bytes16 any = (Or64(bytes) | Or64(bytes + 64)) | (Or64(bytes + 128) | Or64(bytes + 192));
    return (any[0] | any[1]) == 0;
}

// Zero bytes from the start of `bytes`, counted up to `cap`.
int64_t LeadingZeroBytes(const uint8_t* bytes, int64_t cap) {
    int64_t i = 0;
    while (i + kZeroBlock <= cap && BlockIsZero(bytes + i))
        i += kZeroBlock;
    // Words narrow down the block that stopped the loop above, and single bytes finish the count.
    // With the first ink at byte 300 and a large cap, the blocks stop at 256, the words at 296 and
    // the bytes at 300.
    for (; i + 8 <= cap; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word != 0)
            break;
    }
    while (i < cap && bytes[i] == 0)
        ++i;
    return i;
}

// Zero bytes counted back from the last of the `size` bytes, up to `cap`.
int64_t TrailingZeroBytes(const uint8_t* bytes, int64_t size, int64_t cap) {
    // `i` counts back from the end, so `cap` must not exceed `size` or the reads would run in
    // front of `bytes`.
    int64_t i = 0;
    while (i + kZeroBlock <= cap && BlockIsZero(bytes + size - i - kZeroBlock))
        i += kZeroBlock;
    for (; i + 8 <= cap; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + size - i - 8, 8);
        if (word != 0)
            break;
    }
    while (i < cap && bytes[size - 1 - i] == 0)
        ++i;
    return i;
}

} // namespace

// "文件长度错误": the system's message for a file whose length does not match its header.
constexpr int kFileLengthError = 20;

int LoadFaultTextId(LoadFault fault) {
    switch (fault) {
    case LoadFault::OpenFailed:
        return res::kRipOpenError;
    case LoadFault::BadHeader:
    case LoadFault::BadLayout:
        return res::kRipHeaderError;
    case LoadFault::ReadFailed:
        return res::kRipOpenError;
    case LoadFault::ShortRead:
        return kFileLengthError;
    default:
        return 0;
    }
}

CLoadData::CLoadData(const PrintParam& settings)
    : Strip(settings.MachineSettings.Strip), StripPos(settings.MachineSettings.StripPos),
      settings_(settings) {}

CLoadData::~CLoadData() = default;

// Returns false, with no usable buffers after a failed allocation, when the size is out of range
// or memory runs out.
bool CLoadData::PrepareBuffers(int32_t linesPerPass, int32_t ignoreBlank, int sources) {
    SkipWhite = static_cast<uint32_t>(ignoreBlank);
    InitColorPlaneOrder(planeTable_,
                        settings_.MachineSettings.SpecialEightColor == 1 && Colours == 8 ? 1 : 0);
    // Checked before the 25 spare lines are added, since the sum would overflow a signed int.
    if (linesPerPass < 0 || linesPerPass > std::numeric_limits<int32_t>::max() - 25)
        return false;
    BufferLines = linesPerPass + 25;
    int64_t bytes = 0;
    // The cast also turns a negative product into a huge one, so it is refused here too.
    if (__builtin_mul_overflow(int64_t{BufferLines}, LineSize(), &bytes) ||
        static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max() / 4)
        return false;
    try {
        buffers_.assign(static_cast<size_t>(sources), {});
        for (auto& pair : buffers_)
            for (auto& buffer : pair)
                buffer.assign(static_cast<size_t>(bytes), 0);
        // The buffers were just zeroed, so their zero tails start at 0.
        zeroFrom_.assign(static_cast<size_t>(sources), {0, 0});
    } catch (const std::bad_alloc&) {
        // With no sources left, BufferLine and LastReadLine return null instead of pointing into a
        // half-built set.
        buffers_.clear();
        zeroFrom_.clear();
        return false;
    }
    return true;
}

namespace headdata {
template <typename T> T* PassBufferAllocator<T>::allocate(std::size_t n) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargePage) {
        if (void* p = std::malloc(bytes))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    // The size is rounded up to whole 2 MiB pages to be a multiple of the alignment: 3 MiB takes 4
    // MiB.
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = std::aligned_alloc(kLargePage, rounded);
    if (p == nullptr)
        throw std::bad_alloc();
    platform::PreferHugePages(p, rounded);
    return static_cast<T*>(p);
}
// free() takes back memory of both malloc and aligned_alloc, so the size need not be known.
template <typename T> void PassBufferAllocator<T>::deallocate(T* p, std::size_t) { std::free(p); }
template struct PassBufferAllocator<uint8_t>;
} // namespace headdata

// Clears only what may hold old data: from `from` up to where the zeros already begin. With zeros
// from 5000, a call with 3000 clears 2000 bytes; one with 7000 clears nothing and just moves the
// mark. This holds only if nothing was written at or past `from` since.
void CLoadData::ZeroBufferTail(int source, int64_t from) {
    int64_t& zero = zeroFrom_[static_cast<size_t>(source)][static_cast<size_t>(currentBuffer_)];
    if (from < zero)
        std::memset(BufferBeforeTail(source) + from, 0, static_cast<size_t>(zero - from));
    zero = from;
}

// A negative `file` means the first source; a source or line out of range gives null.
const uint8_t* CLoadData::BufferLine(int32_t line, int32_t file) const {
    size_t source = file < 0 ? 0 : static_cast<size_t>(file);
    if (source >= buffers_.size() || line < 0 || line >= BufferLines)
        return nullptr;
    return buffers_[source][static_cast<size_t>(currentBuffer_)].data() + line * LineSize();
}

const uint8_t* CLoadData::LastReadLine(int32_t line, int32_t file) const {
    size_t source = file < 0 ? 0 : static_cast<size_t>(file);
    if (source >= buffers_.size() || line < 0 || line >= BufferLines)
        return nullptr;
    return buffers_[source][static_cast<size_t>(currentBuffer_ ^ 1)].data() + line * LineSize();
}

// Starts the queue with wholly blank entries, as if blank lines had been read before the first
// block. With SkipWhite off it stays empty.
void CLoadData::QueueBlankLines(int32_t windowReads, int32_t extraReads) {
    WindowEntries = SkipWhite != 0 ? std::max(0, windowReads) + std::max(0, extraReads) : 0;
    WindowReads = windowReads;
    margins_.assign(static_cast<size_t>(WindowEntries), MarginEntry{LineBytes, LineBytes, LineBytes});
}

// The smallest margins over the whole queue, extra reads included: leads of 40, 12 and 100 give
// 12. An empty queue gives LineBytes for both.
void CLoadData::GetWindowMargins(int32_t& lead, int32_t& trail) const {
    lead = LineBytes;
    trail = LineBytes;
    for (const MarginEntry& e : margins_) {
        lead = std::min(lead, e.Lead);
        trail = std::min(trail, e.Trail);
    }
}

bool CLoadData::IsWindowBlank() const {
    if (WindowReads > static_cast<int32_t>(margins_.size()))
        return false;
    for (int32_t i = 0; i < WindowReads; ++i)
        if (margins_[static_cast<size_t>(i)].Lead != margins_[static_cast<size_t>(i)].Width)
            return false;
    return true;
}

// The same test one read further on: entry 0 will have left by then, so one entry beyond the
// window must be queued.
bool CLoadData::IsNextWindowBlank() const {
    if (WindowReads + 1 > static_cast<int32_t>(margins_.size()))
        return false;
    for (int32_t i = 1; i <= WindowReads; ++i)
        if (margins_[static_cast<size_t>(i)].Lead != margins_[static_cast<size_t>(i)].Width)
            return false;
    return true;
}

void CLoadData::MeasureBlankMargins(const uint8_t* lines, int64_t byteCount, bool skip, int32_t first,
                                    int32_t last) {
    if (skip) {
        // A skipped block still takes its place in the queue, as one without margins, so the
        // window does not count as blank while it is there.
        PushMargins({0, 0, LineBytes});
        return;
    }
    BlockMargins block(*this, first, last);
    block.Take(lines, byteCount);
    QueueMargins(block);
}

CLoadData::BlockMargins::BlockMargins(const CLoadData& loader, int32_t first, int32_t last)
    : loader_(loader), measured_(loader.SkipWhite != 0 && loader.LineBytes > 0),
      strip_(loader.Strip != 0 && (loader.StripPos == 0 || loader.StripPos == 1)) {
    // An invalid column range falls back to the whole line.
    if (first < 0 || last < 0 || first > last || last >= loader.LineBytes) {
        first = 0;
        last = loader.LineBytes - 1;
    }
    first_ = first;
    width_ = int64_t{last} - first + 1;
    lead_ = trail_ = loader.LineBytes;
    // Strip on a side other than the two has no margins.
    if (loader.Strip != 0 && !strip_)
        lead_ = trail_ = 0;
    // Settled means that further lines cannot change the result, so Take can return at once.
    settled_ = !measured_ || (!strip_ && lead_ == 0 && trail_ == 0);
}

// May be called for successive pieces of a block, as the minima carry over; a partial line at the
// end of a piece is ignored. The early return also keeps a LineBytes of 0 out of the division.
void CLoadData::BlockMargins::Take(const uint8_t* lines, int64_t byteCount) {
    if (settled_)
        return;
    const int64_t lineBytes = loader_.LineBytes;
    const int64_t planeLines = byteCount / lineBytes;
    if (strip_) {
        // The strip side decides; a block with no ink anywhere stays whole-blank. `lead_` holds the
        // smallest count on that side.
        const bool fromStart = loader_.StripPos == 1;
        // Strip margins are counted over the whole line, not over the column range, because
        // `allBlank_` needs to know whether the full line is empty.
        for (int64_t p = 0; p < planeLines && (allBlank_ || lead_ > 0); ++p) {
            const uint8_t* line = lines + p * lineBytes;
            int64_t zeros =
                fromStart ? LeadingZeroBytes(line, lineBytes) : TrailingZeroBytes(line, lineBytes, lineBytes);
            allBlank_ = allBlank_ && zeros == lineBytes;
            lead_ = std::min(lead_, zeros);
        }
        settled_ = !allBlank_ && lead_ == 0;
        return;
    }
    // Each count only needs to reach the smallest margin found so far.
    const int64_t n = width_;
    for (int64_t p = 0; p < planeLines && (lead_ > 0 || trail_ > 0); ++p) {
        const uint8_t* window = lines + p * lineBytes + first_;
        int64_t j = LeadingZeroBytes(window, std::min(n, lead_));
        // A line blank across the range needs no second scan. Once `lead_` is below `n`, `j`
        // cannot reach `n`, and the capped scan from the end is enough: with 50 and 30 found so
        // far, a blank line gives 50 and 30 again.
        int64_t k = j == n ? n : TrailingZeroBytes(window, n, std::min(n, trail_));
        lead_ = std::min(lead_, j);
        trail_ = std::min(trail_, k);
    }
    settled_ = lead_ == 0 && trail_ == 0;
}

void CLoadData::QueueMargins(const BlockMargins& block) {
    if (!block.measured_)
        return;
    int64_t lead = block.lead_, trail = block.trail_;
    if (block.strip_) {
        const int64_t m = block.lead_;
        // The side not measured gets a margin only when the block is blank. With StripPos 1, a
        // LineBytes of 1000 and a smallest count of 120, the result is 120 and 0; a blank block
        // gives 1000 and 1000.
        lead = StripPos == 1 ? m : (block.allBlank_ ? LineBytes : 0);
        trail = StripPos == 0 ? m : (block.allBlank_ ? LineBytes : 0);
    }
    if (settings_.MachineSettings.CurrentPrinter.HeadManufacturer == "Kyocera-KJ4A") {
        // Rounded down to an even byte count, 7 to 6, so that no inked byte falls inside a margin.
        lead = std::max<int64_t>(0, lead - lead % 2);
        trail = std::max<int64_t>(0, trail - trail % 2);
    }
    // In this mode a margin counts only when it spans the full line; a partial one becomes 0.
    if (settings_.MachineSettings.BlankJumpMode == 1) {
        if (lead != LineBytes)
            lead = 0;
        if (trail != LineBytes)
            trail = 0;
    }
    PushMargins(
        {static_cast<int32_t>(lead), static_cast<int32_t>(trail), static_cast<int32_t>(block.width_)});
}

// Trims from the front, so the queue never holds more than WindowEntries; at 0 the new entry is
// dropped straight away.
void CLoadData::PushMargins(const MarginEntry& entry) {
    margins_.push_back(entry);
    while (static_cast<int32_t>(margins_.size()) > WindowEntries)
        margins_.pop_front();
}
