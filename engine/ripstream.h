#pragma once

// The raster-stream ring: the user-interface thread copies each chunk that the outside raster image
// processor announces into it, and the stream loader on the print thread reads it back. One producer and
// one consumer: the write position belongs to the producer, the read position to the consumer, and the
// fill count is shared and changed atomically after the bytes are copied, so that a reader never sees a
// byte before it has been written.
//
// Every wait here ends when RipStopFlag is 1; the writer's wait also when its caller stops it. The class is
// complete in this header so that the stream loader can use it without linking the engine.

#include "machine/flags.h"
#include "platform/events.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include <sys/stat.h>

namespace engine {

// The ring of the stream loader and the largest piece copied out of the shared block at once.
inline constexpr std::int32_t kRipStreamCapacity = 2097152;
// The shared block the outside raster image processor writes.
inline constexpr const char* kRipSharedMemoryName = "/mySharedMemory";

// The block both ends use: QUILLON_RIP_BLOCK when it holds a block name ("/" and up to 200 characters
// without another "/"), so that programs under test on one machine keep their streams apart; else the
// raster image processor's own block.
std::string RipSharedMemoryName();

// Dispatches one pending window message of the calling thread (the user-interface thread's waits keep
// the window alive with it); empty on threads without windows.
using MessagePump = std::function<void()>;

// How long a chunk waits for room in a ring that the job does not read before it is refused.
inline constexpr std::chrono::milliseconds kRipReceiveStallLimit{60000};

// A shared block is mapped only when it is a plain block of `user` that nobody else may write.
bool IsRipBlockTrusted(const struct stat& block, uid_t user);

inline bool RipStreamStopped() {
    return machine::RipStopFlag.load() == 1;
}

// A manual-reset event whose wait keeps the calling thread's messages flowing and gives up when the
// stream is stopped.
class CDotnet_ManualResetEvent {
public:
    // How often a wait without a slice of its own looks at the stop flag and the messages.
    static constexpr int kDefaultSliceMs = 20;

    explicit CDotnet_ManualResetEvent(bool initialState)
        : m_hEvent(std::make_unique<platform::ManualResetEvent>(initialState)) {}
    virtual ~CDotnet_ManualResetEvent() = default;
    CDotnet_ManualResetEvent(const CDotnet_ManualResetEvent&) = delete;
    CDotnet_ManualResetEvent& operator=(const CDotnet_ManualResetEvent&) = delete;

    bool Set() {
        if (!m_hEvent)
            return false;
        m_hEvent->Set();
        return true;
    }
    bool Reset() {
        if (!m_hEvent)
            return false;
        m_hEvent->Reset();
        return true;
    }
    void Close() { m_hEvent.reset(); }
    bool IsSet() const { return m_hEvent && m_hEvent->IsSet(); }

    // Waits until the event is set or the stream is stopped, in slices of `ms` milliseconds (a negative
    // value: kDefaultSliceMs), dispatching one message through `pump` after each slice. True when the
    // event was set; false without a handle or when the stream was stopped.
    virtual bool Wait(int ms, const MessagePump& pump = {}) {
        const int slice = ms < 0 ? kDefaultSliceMs : std::max(ms, 1);
        for (;;) {
            if (!m_hEvent || RipStreamStopped())
                return false;
            if (m_hEvent->Wait(slice))
                return true;
            if (pump)
                pump();
        }
    }
    // One wait of at most `ms` milliseconds: true when the event was set within it and the stream is not
    // stopped.
    bool WaitOnce(int ms) {
        if (!m_hEvent || RipStreamStopped())
            return false;
        return m_hEvent->Wait(std::max(ms, 0)) && !RipStreamStopped();
    }

private:
    std::unique_ptr<platform::ManualResetEvent> m_hEvent;
};

class CRipStreamBuffer {
public:
    // How long a reader that finds data arriving waits for the writer's signal.
    static constexpr int kReadWaitMs = 100;

    CRipStreamBuffer() = default;
    ~CRipStreamBuffer() { Destroy(); }
    CRipStreamBuffer(const CRipStreamBuffer&) = delete;
    CRipStreamBuffer& operator=(const CRipStreamBuffer&) = delete;

    // Allocates `capacity` bytes, empties the ring and creates both events. False when the capacity is
    // not positive or cannot be allocated (the ring then has no storage).
    bool Create(std::int32_t capacity) {
        Destroy();
        if (capacity <= 0)
            return false;
        m_pStart = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(capacity)];
        if (!m_pStart)
            return false;
        m_nCapacity = capacity;
        m_pEnd = m_pStart + capacity;
        m_pSpaceEvent = std::make_unique<CDotnet_ManualResetEvent>(false);
        m_pDataEvent = std::make_unique<CDotnet_ManualResetEvent>(true);
        Reset();
        return true;
    }
    void Destroy() {
        delete[] m_pStart;
        m_pStart = m_pEnd = m_pRead = m_pWrite = nullptr;
        m_nCapacity = 0;
        m_nFill = 0;
        m_pSpaceEvent.reset();
        m_pDataEvent.reset();
    }
    // Empties the ring; only while neither side is inside Read or Write. A ring already empty at its
    // start is left untouched, so a reader that polls a fresh ring may go on polling meanwhile.
    void Reset() {
        if (m_nFill.load() == 0 && m_pRead == m_pStart && m_pWrite == m_pStart)
            return;
        m_nFill = 0;
        m_pRead = m_pWrite = m_pStart;
    }
    bool IsEmpty() const { return m_nFill.load() == 0; }
    std::int32_t Fill() const { return m_nFill.load(); }

    // Stores `n` bytes, waiting for room as needed and dispatching messages through `pump` while it
    // waits. When the stream is stopped, or `stop` answers true, during such a wait the bytes not yet
    // stored are dropped. Returns 1.
    int Write(const std::uint8_t* source, std::int32_t n, const MessagePump& pump = {},
              const std::function<bool()>& stop = {}) {
        if (!m_pStart)
            return 1;
        while (n > 0) {
            const std::int32_t free = m_nCapacity - m_nFill.load(std::memory_order_acquire);
            if (free > 0) {
                const std::int32_t m = std::min(free, n);
                m_pWrite = CopyIn(m_pWrite, source, m);
                m_nFill.fetch_add(m, std::memory_order_acq_rel);
                source += m;
                n -= m;
                continue;
            }
            // Full: ask the reader for room. The fill is looked at again after the reset, so that room
            // made just before it is not missed.
            m_pSpaceEvent->Reset();
            m_pDataEvent->Set();
            if (m_nFill.load(std::memory_order_acquire) < m_nCapacity)
                continue;
            if (!WaitForRoom(pump, stop))
                break;
        }
        m_pDataEvent->Set();
        return 1;
    }

    // Delivers up to `n` bytes into `destination` and returns how many; 0 at once from an empty ring.
    // Never waits longer than kReadWaitMs at a time, and not at all once the stream is stopped.
    std::int32_t Read(std::uint8_t* destination, std::int32_t n) {
        if (!m_pStart)
            return 0;
        std::int32_t delivered = 0;
        while (n > 0) {
            const std::int32_t fill = m_nFill.load(std::memory_order_acquire);
            if (fill > 0) {
                const std::int32_t m = std::min(n, fill);
                m_pRead = CopyOut(destination, m_pRead, m);
                m_nFill.fetch_sub(m, std::memory_order_acq_rel);
                destination += m;
                delivered += m;
                n -= m;
                continue;
            }
            m_pDataEvent->Reset();
            m_pSpaceEvent->Set();
            if (m_nFill.load(std::memory_order_acquire) == 0)
                return delivered;
            if (!m_pDataEvent->WaitOnce(kReadWaitMs) && RipStreamStopped())
                return delivered;
        }
        if (m_nFill.load(std::memory_order_acquire) < m_nCapacity / 2)
            m_pSpaceEvent->Set();
        return delivered;
    }

    // Fields in declaration order.
    std::unique_ptr<CDotnet_ManualResetEvent> m_pSpaceEvent; // set while the ring has room
    std::unique_ptr<CDotnet_ManualResetEvent> m_pDataEvent;  // set when data has been written
    std::uint8_t* m_pRead = nullptr;
    std::uint8_t* m_pWrite = nullptr;
    std::atomic<std::int32_t> m_nFill{0};
    std::uint8_t* m_pStart = nullptr;
    std::uint8_t* m_pEnd = nullptr;
    std::int32_t m_nCapacity = 0;

private:
    // The writer's wait for the reader: false when the stream was stopped or `stop` answered true.
    bool WaitForRoom(const MessagePump& pump, const std::function<bool()>& stop) {
        while (!m_pSpaceEvent->WaitOnce(CDotnet_ManualResetEvent::kDefaultSliceMs)) {
            if (RipStreamStopped() || (stop && stop()))
                return false;
            if (pump)
                pump();
        }
        return true;
    }
    // Copies `m` bytes (at most the capacity) to `at`, wrapping at the end; returns the next position.
    std::uint8_t* CopyIn(std::uint8_t* at, const std::uint8_t* source, std::int32_t m) {
        const std::int32_t first = std::min<std::int32_t>(m, static_cast<std::int32_t>(m_pEnd - at));
        std::memcpy(at, source, static_cast<std::size_t>(first));
        std::memcpy(m_pStart, source + first, static_cast<std::size_t>(m - first));
        return Advance(at, m);
    }
    std::uint8_t* CopyOut(std::uint8_t* destination, std::uint8_t* at, std::int32_t m) {
        const std::int32_t first = std::min<std::int32_t>(m, static_cast<std::int32_t>(m_pEnd - at));
        std::memcpy(destination, at, static_cast<std::size_t>(first));
        std::memcpy(destination + first, m_pStart, static_cast<std::size_t>(m - first));
        return Advance(at, m);
    }
    std::uint8_t* Advance(std::uint8_t* at, std::int32_t m) const {
        const std::int64_t offset = (at - m_pStart) + std::int64_t{m};
        return m_pStart + offset % m_nCapacity;
    }
};

} // namespace engine
