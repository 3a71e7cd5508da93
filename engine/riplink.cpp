/*
 * Maps a named shared-memory block read-only and copies chunks of it into the loader's ring, from
 * which the job reads. Opening allocates the piece buffer, resets the ring and maps the block;
 * receiving returns false until all of these exist. A chunk goes from the block through the piece
 * buffer to the ring, and the frame's messages are pumped along the way. The stream's stop flag,
 * the link's closed flag or a ring that stands still too long cuts a chunk short.
 */
#include "engine/print.h"
#include "engine/ripstream.h"
#include "headdata/loaddata.h"
#include "machine/services.h"
#include "params/logwriter.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// Accepts a regular file owned by `user` that neither its group nor others may write: mode 0644
// passes, 0664 does not.
bool IsRipBlockTrusted(const struct stat& block, uid_t user) {
    return S_ISREG(block.st_mode) && block.st_uid == user && (block.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string RipSharedMemoryName() {
    const char* set = std::getenv("QUILLON_RIP_BLOCK");
    const std::string_view name = set ? set : "";
    // "/a" passes, while "/" and "/a/b" give the built-in name, as does an unset variable, which
    // reads as empty here.
    const bool valid = name.size() > 1 && name.size() <= 200 && name.front() == '/' &&
                       name.find('/', 1) == std::string_view::npos;
    return valid ? std::string(name) : std::string(kRipSharedMemoryName);
}

void CPrint::OpenRipSharedMemory() {
    OpenRipSharedMemory(RipSharedMemoryName().c_str());
}

void CPrint::OpenRipSharedMemory(const char* blockName) {
    m_nRipChunkSize = kRipStreamCapacity;
    m_pRipChunk.assign(static_cast<std::size_t>(m_nRipChunkSize), 0);
    m_pRipStream = m_pLoader ? m_pLoader->GetStreamBuffer() : nullptr;
    if (m_pRipStream)
        m_pRipStream->Reset();

    // munmap needs the old size, so the fields are cleared only after the old view and descriptor
    // are released.
    if (m_pRipView)
        munmap(m_pRipView, m_nRipViewSize);
    if (m_hRipMapping >= 0)
        close(m_hRipMapping);
    m_pRipView = nullptr;
    m_nRipViewSize = 0;
    m_hRipMapping = -1;

    const int fd = shm_open(blockName, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    struct stat block {};
    if (fstat(fd, &block) != 0 || !IsRipBlockTrusted(block, geteuid()) || block.st_size <= 0) {
        close(fd);
        return;
    }
    const auto size = static_cast<std::size_t>(block.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return;
    }
    // The descriptor stays open beside the view because ReceiveRipChunk asks it for the block's
    // present size.
    m_hRipMapping = fd;
    m_pRipView = view;
    m_nRipViewSize = size;
}

bool CPrint::ReceiveRipChunk(std::int64_t n) {
    // m_bRipReceiving turns away a call that arrives while this one pumps messages; its bytes
    // would land in the middle of the chunk.
    if (RipStreamStopped() || m_bRipLinkClosed || !m_pRipView || !m_pRipStream || !m_pRipStream->m_pStart ||
        m_bRipReceiving || n < 0 || m_nRipChunkSize <= 0 ||
        m_pRipChunk.size() < static_cast<std::size_t>(m_nRipChunkSize))
        return false;
    // The block may have been shrunk by its owner since it was mapped: bytes past its end are not there.
    struct stat block {};
    if (fstat(m_hRipMapping, &block) != 0 || block.st_size < 0)
        return false;
    // With 1000 bytes mapped and the block since shrunk to 600, a chunk of 700 is refused before a
    // byte is copied.
    const auto available = std::min<std::int64_t>(static_cast<std::int64_t>(m_nRipViewSize), block.st_size);
    if (n > available)
        return false;

    m_bRipReceiving = true;
    const MessagePump pump = [this] {
        if (m_pFrame)
            m_pFrame->PumpMessages();
    };
    const auto* view = static_cast<const std::uint8_t*>(m_pRipView);
    std::int64_t offset = 0;
    bool stopped = false;
    // The ring has room again once the job reads; a job that ended (a lost machine ends it too) or a
    // job that takes nothing for long ends the wait.
    auto lastRoom = std::chrono::steady_clock::now();
    std::int32_t lastFill = m_pRipStream->Fill();
    const auto stop = [&] {
        const std::int32_t fill = m_pRipStream->Fill();
        // Any change of the fill level restarts the clock, so a slow reader is not taken for a
        // stalled one.
        if (fill != lastFill) {
            lastFill = fill;
            lastRoom = std::chrono::steady_clock::now();
        }
        stopped = m_bRipLinkClosed || std::chrono::steady_clock::now() - lastRoom > kRipReceiveStallLimit;
        return stopped;
    };
    do {
        const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(m_nRipChunkSize, n - offset));
        std::memcpy(m_pRipChunk.data(), view + offset, static_cast<std::size_t>(piece));
        if (!m_pRipStream->IsEmpty())
            pump();
        m_pRipStream->Write(m_pRipChunk.data(), piece, pump, stop);
        offset += piece;
        // A stop seen after the last piece still makes the whole chunk count as refused.
        stopped = stopped || RipStreamStopped() || m_bRipLinkClosed;
    } while (offset < n && !stopped);
    if (stopped && !RipStreamStopped())
        params::WriteLog(params::kCommandLog, "Stream link: a chunk was refused, the job no longer takes it");
    m_bRipReceiving = false;
    return !stopped;
}

} // namespace engine
