#pragma once

// A block of memory for the large working blocks of a job (its pass lines, its feather masks with their
// planes and tiles, the simulated card's memory), taken straight from the system and, from 2 MB on and
// where the system offers it, backed by huge pages: the blocks are written right after they are made,
// and one fault per 2 MB costs far less than one per 4 KB. Blocks of 256 KB and more that go are kept,
// some hundred megabytes of them, for the next block of the same size: the next job's blocks find their
// memory in place. In the address-checked test builds every block comes from the heap, so that the
// checkers watch its bounds.

#include <cstddef>
#include <cstdint>

namespace platform {

// Asks the system to back the whole pages of [data, data + bytes) with huge pages where it can; call it
// before the block is first written. Only a hint: a block without them works the same.
void PreferHugePages(void* data, std::size_t bytes);

// Whether blocks that go are kept for the next ones (not in the address-checked test builds, where a
// block used after it went must fault).
bool KeepsLargeBlocks();

class LargeBuffer {
public:
    // A block's bytes start zero, or as the block before left them: for a user that writes every byte
    // before it reads it, a kept block then costs no clearing. Uncleared blocks start on a cache line.
    enum class Contents { Zeroed, Uncleared };

    LargeBuffer() = default;
    // Throws std::bad_alloc when the system refuses the block.
    explicit LargeBuffer(std::size_t bytes, Contents contents = Contents::Zeroed);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void Release();

    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

} // namespace platform
