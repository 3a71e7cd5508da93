#include "platform/largebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
// Blocks from this size on are mapped and kept; smaller ones come from the heap.
constexpr std::size_t kKeepFrom = std::size_t{256} << 10;

// Mapped blocks given back are kept for the next block of their size, up to this much memory: a job's
// tables come back at the next job. Memory fresh from the system costs a fault and a cleared page per
// page touched, and on a virtual machine whose host backs its memory only when first touched, many times
// that.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_KEEP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_KEEP_BLOCKS 0
#endif
#endif
#ifndef QUILLON_KEEP_BLOCKS
#define QUILLON_KEEP_BLOCKS 1
#endif
constexpr std::size_t kKeptBytes = QUILLON_KEEP_BLOCKS ? std::size_t{256} << 20 : 0;

struct KeptBlock {
    void* data;
    std::size_t mapped;
    std::size_t inMemory; // pages in memory when it was given back
};

struct Kept {
    std::mutex mutex;
    std::vector<KeptBlock> blocks; // oldest first
    std::size_t bytes = 0;
};

// Never destroyed: blocks held by objects that outlive the others at the program's end still come back.
Kept& KeptBlocks() {
    static Kept* kept = new Kept;
    return *kept;
}

// Pages of [data, data + bytes) in memory, or 0 when the system cannot tell.
std::size_t PagesInMemory(void* data, std::size_t bytes) noexcept {
    try {
        std::vector<unsigned char> in((bytes + kPage - 1) / kPage);
        if (mincore(data, bytes, in.data()) != 0)
            return 0;
        return static_cast<std::size_t>(
            std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A kept block of `mapped` bytes, the one with the most of its memory in place (of those, the latest
// given back), or null: the next block is written where the last one was.
void* TakeKept(std::size_t mapped) {
    Kept& kept = KeptBlocks();
    std::lock_guard lock(kept.mutex);
    auto best = kept.blocks.end();
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it)
        if (it->mapped == mapped && (best == kept.blocks.end() || it->inMemory >= best->inMemory))
            best = it;
    if (best == kept.blocks.end())
        return nullptr;
    void* data = best->data;
    kept.bytes -= mapped;
    kept.blocks.erase(best);
    return data;
}

// Keeps the block, giving the oldest kept ones back to the system where they would pass the limit; a
// block that cannot be kept goes back at once.
void Keep(void* data, std::size_t mapped) noexcept {
    const std::size_t inMemory = mapped <= kKeptBytes ? PagesInMemory(data, mapped) : 0;
    Kept& kept = KeptBlocks();
    std::unique_lock lock(kept.mutex);
    bool keep = mapped <= kKeptBytes;
    if (keep) {
        try {
            kept.blocks.reserve(kept.blocks.size() + 1);
        } catch (const std::bad_alloc&) {
            keep = false;
        }
    }
    if (!keep) {
        lock.unlock();
        munmap(data, mapped);
        return;
    }
    while (kept.bytes + mapped > kKeptBytes) {
        const KeptBlock oldest = kept.blocks.front();
        kept.blocks.erase(kept.blocks.begin());
        kept.bytes -= oldest.mapped;
        munmap(oldest.data, oldest.mapped);
    }
    kept.blocks.push_back({data, mapped, inMemory});
    kept.bytes += mapped;
}

// Zeroes the first `bytes` of a kept block without bringing in the pages that are not in memory: those
// in memory are cleared, the others dropped (never touched, or swapped out), so that they read as zero
// when next touched.
void ZeroKept(std::uint8_t* data, std::size_t bytes) {
    const std::size_t pages = (bytes + kPage - 1) / kPage;
    std::vector<unsigned char> in;
    try {
        in.resize(pages);
    } catch (const std::bad_alloc&) {
        in.clear();
    }
    if (in.size() != pages || mincore(data, pages * kPage, in.data()) != 0) {
        std::memset(data, 0, bytes);
        return;
    }
    for (std::size_t p = 0; p < pages;) {
        const bool resident = in[p] & 1;
        std::size_t end = p;
        while (end < pages && static_cast<bool>(in[end] & 1) == resident)
            ++end;
        const std::size_t length = std::min(end * kPage, bytes) - p * kPage;
        if (resident || madvise(data + p * kPage, (end - p) * kPage, MADV_DONTNEED) != 0)
            std::memset(data + p * kPage, 0, length);
        p = end;
    }
}

} // namespace

bool KeepsLargeBlocks() {
    return kKeptBytes > 0;
}

void PreferHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / kPage * kPage;
    if (data && end > begin + kHugePage)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

LargeBuffer::LargeBuffer(std::size_t bytes, Contents contents) : size_(bytes) {
    if (bytes == 0)
        return;
    if (bytes < kKeepFrom || !KeepsLargeBlocks()) {
        // small blocks from the heap, and every block in the address-checked test builds: there the
        // memory checkers watch their bounds
        constexpr std::size_t kLine = 64;
        if (contents == Contents::Zeroed)
            data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
        else if (bytes <= SIZE_MAX - kLine)
            data_ = static_cast<uint8_t*>(std::aligned_alloc(kLine, (bytes + kLine - 1) / kLine * kLine));
        if (!data_)
            throw std::bad_alloc();
        return;
    }
    if (bytes > SIZE_MAX - kHugePage)
        throw std::bad_alloc();
    // whole huge pages from 2 MB on; below, whole small pages, which a block touched in part keeps out
    // of memory where it was not touched
    const std::size_t unit = bytes >= kHugePage ? kHugePage : kPage;
    mapped_ = (bytes + unit - 1) / unit * unit;
    if (void* kept = TakeKept(mapped_)) {
        data_ = static_cast<uint8_t*>(kept);
        if (contents == Contents::Zeroed)
            ZeroKept(data_, bytes);
        return;
    }
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (unit == kHugePage)
        madvise(p, mapped_, MADV_HUGEPAGE); // a hint: without huge pages the block works the same
#endif
    data_ = static_cast<uint8_t*>(p);
}

LargeBuffer::~LargeBuffer() {
    Release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void LargeBuffer::Release() {
    if (data_ && mapped_)
        Keep(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace platform
