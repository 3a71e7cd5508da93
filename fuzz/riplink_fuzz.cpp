// The raster-stream link with a shared block of any content and size and announced byte counts of any
// value: every accepted count lands in the ring byte for byte, every other count is refused.

#include "engine/ripstream.h"
#include "params/printparam.h"
#include "tests/support/idle_engine.h"
#include "tests/support/print_peer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    std::int64_t count = 0;
    std::memcpy(&count, data, 8);
    data += 8;
    size -= 8;
    // Counts near the block size are the interesting ones.
    if ((count & 1) == 0)
        count = static_cast<std::int64_t>(size) + (count >> 1) % 4;

    static const std::string name = "/quillon-riplink-fuzz-" + std::to_string(getpid());
    shm_unlink(name.c_str());
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return 0;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0 && size > 0) {
        void* view = mmap(nullptr, size, PROT_WRITE, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            std::memcpy(view, data, size);
            munmap(view, size);
        }
    }
    close(fd);

    static PrintParam param;
    static engine::CRipStreamBuffer ring;
    if (!ring.m_pStart)
        ring.Create(engine::kRipStreamCapacity);
    ring.Reset();
    {
        testsupport::IdleEngine engine(nullptr, nullptr, nullptr, 0, 0, 0, param);
        engine.OpenRipSharedMemory(name.c_str());
        engine::CPrintTestPeer::RipStream(engine) = &ring;
        const bool accepted = engine.ReceiveRipChunk(count);
        if (accepted != (count >= 0 && static_cast<std::uint64_t>(count) <= size && size > 0))
            __builtin_trap();
        if (accepted) {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
            if (ring.Read(out.data(), static_cast<std::int32_t>(count)) != count ||
                (!out.empty() && std::memcmp(out.data(), data, out.size()) != 0))
                __builtin_trap();
        }
    }
    shm_unlink(name.c_str());
    return 0;
}
