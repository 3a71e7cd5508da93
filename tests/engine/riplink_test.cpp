/*
 * Checks the path raster bytes take from a shared memory block into the stream ring and out to its
 * reader. The ring tests drive CRipStreamBuffer alone, with a writer thread where a full ring has
 * to block. The link tests create a SharedBlock, let the engine map it by name and call
 * ReceiveRipChunk, which copies the announced bytes into a ring the fixture owns. Waits obey the
 * process-wide machine::RipStopFlag, so a test that sets it has to clear it before it expects a
 * later refusal to have another cause. The last test covers the choice of the block name from the
 * environment.
 */
#include "engine/ripstream.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "tests/support/idle_engine.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/print_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using engine::CRipStreamBuffer;

// Builds bytes in which a shifted or swapped stretch shows up. i * 31 alone repeats every 256
// bytes and the i / 251 term breaks that: with seed 1, byte 0 is 1, while byte 256 is (7936 + 1 +
// 1) & 0xFF = 2.
std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed + i / 251) & 0xFF);
    return bytes;
}

// Polls `done` for up to two seconds.
template <typename F> bool Eventually(F done) {
    // Makes 200 tries 10 ms apart, then asks `done` once more for the result, so the condition
    // must still hold after it first came true.
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

// The flag is global to the process. Clearing it at both ends keeps a test that sets it from
// cutting short the waits of the next one, even when an assertion leaves the test early.
struct RipStopReset : ::testing::Test {
    RipStopReset() { machine::RipStopFlag = 0; }
    ~RipStopReset() override { machine::RipStopFlag = 0; }
};

using RipRingTest = RipStopReset;

TEST_F(RipRingTest, KeepsByteOrderAcrossTheWrap) {
    CRipStreamBuffer ring;
    ASSERT_TRUE(ring.Create(8));
    const auto data = Pattern(11);
    std::vector<std::uint8_t> out(11);
    ring.Write(data.data(), 6);
    // Frees positions 0 to 3. Two bytes stay, so the next five fit into the ring of 8 without a
    // wait, which no other thread could end here.
    EXPECT_EQ(ring.Read(out.data(), 4), 4);
    ring.Write(data.data() + 6, 5); // positions 6, 7, then 0 to 2
    EXPECT_EQ(ring.Fill(), 7);
    EXPECT_EQ(ring.Read(out.data() + 4, 7), 7);
    EXPECT_EQ(out, data);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_FALSE(CRipStreamBuffer().Create(0));
}

TEST_F(RipRingTest, ReadsSignalRoomAndEmptiness) {
    CRipStreamBuffer ring;
    ASSERT_TRUE(ring.Create(engine::kRipStreamCapacity));
    std::vector<std::uint8_t> out(1000);
    // An empty ring answers at once and asks for data.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ring.Read(out.data(), 1000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_TRUE(ring.m_pSpaceEvent->IsSet());
    EXPECT_FALSE(ring.m_pDataEvent->IsSet());

    // A complete read that leaves less than half the ring signals room.
    const auto data = Pattern(1500);
    // The empty read above left this event set. After the reset, only the read of 1000 bytes can
    // satisfy the check below.
    ring.m_pSpaceEvent->Reset();
    ring.Write(data.data(), 1500);
    EXPECT_TRUE(ring.m_pDataEvent->IsSet());
    EXPECT_EQ(ring.Read(out.data(), 1000), 1000);
    EXPECT_EQ(ring.Fill(), 500);
    EXPECT_TRUE(ring.m_pSpaceEvent->IsSet());
    EXPECT_EQ(0, std::memcmp(out.data(), data.data(), 1000));

    // A short read returns what there is.
    EXPECT_EQ(ring.Read(out.data(), 1000), 500);
    EXPECT_EQ(0, std::memcmp(out.data(), data.data() + 1000, 500));
}

TEST_F(RipRingTest, FullRingWaitsForTheReader) {
    CRipStreamBuffer ring;
    ASSERT_TRUE(ring.Create(engine::kRipStreamCapacity));
    // Has to be larger than the ring, or the writer would finish without ever waiting for room.
    const auto data = Pattern(3 * 1024 * 1024);
    std::atomic<bool> written{false};
    std::atomic<int> pumps{0};
    std::thread writer([&] {
        // The callback runs on the writer thread while it waits for room, hence the atomic
        // counter.
        ring.Write(data.data(), static_cast<std::int32_t>(data.size()), [&] { ++pumps; });
        written = true;
    });
    ASSERT_TRUE(Eventually([&] { return ring.Fill() == engine::kRipStreamCapacity; }));
    // waiting for room, with the messages flowing
    EXPECT_TRUE(Eventually([&] { return pumps.load() > 0; }));
    EXPECT_FALSE(written.load());

    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> piece(300000);
    // Ends when all bytes are out or when the ring stays empty for two seconds, so a stalled
    // writer does not keep this loop going. 3145728 bytes in reads of at most 300000 take 11 or
    // more rounds.
    while (out.size() < data.size() && Eventually([&] { return !ring.IsEmpty(); })) {
        const auto got = ring.Read(piece.data(), static_cast<std::int32_t>(piece.size()));
        out.insert(out.end(), piece.begin(), piece.begin() + got);
    }
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(out, data);
}

TEST_F(RipRingTest, StopEndsWaitsAndDropsTheRest) {
    CRipStreamBuffer ring;
    ASSERT_TRUE(ring.Create(1024));
    const auto data = Pattern(4096);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        ring.Write(data.data(), 4096);
        written = true;
    });
    // 1024 of the 4096 bytes fit. The other 3072 keep the writer waiting, as nobody reads.
    ASSERT_TRUE(Eventually([&] { return ring.Fill() == 1024; }));
    EXPECT_FALSE(written.load());
    machine::RipStopFlag = 1;
    ASSERT_TRUE(Eventually([&] { return written.load(); }));
    writer.join();
    EXPECT_EQ(ring.Fill(), 1024); // the rest is lost

    // Stopped: every wait gives up and a read returns what the ring holds.
    engine::CDotnet_ManualResetEvent event(false);
    // The event was created unset and nobody sets it, so the stop flag is what ends this wait.
    EXPECT_FALSE(event.Wait(-1));
    std::vector<std::uint8_t> out(2048);
    EXPECT_EQ(ring.Read(out.data(), 2048), 1024);
    EXPECT_EQ(0, std::memcmp(out.data(), data.data(), 1024));

    // Cleared first so that the refusals below come from the closed event and not from the stop.
    machine::RipStopFlag = 0;
    event.Close();
    EXPECT_FALSE(event.Wait(10));
    EXPECT_FALSE(event.Set());
    EXPECT_FALSE(event.Reset());
}

// A shared block of the test's own, created with `mode` and filled with `content`.
class SharedBlock {
public:
    // The process id and the counter keep names apart between test processes and between the
    // blocks of one process.
    SharedBlock(const std::vector<std::uint8_t>& content, mode_t mode)
        : name_("/quillon-riplink-" + std::to_string(getpid()) + "-" + std::to_string(counter_++)) {
        // A block left under this name by an ended process with the same id would make O_EXCL
        // fail.
        shm_unlink(name_.c_str());
        const int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return;
        // A block without content keeps its size of zero and is not mapped, because mmap refuses a
        // length of 0.
        if (ftruncate(fd, static_cast<off_t>(content.size())) == 0 && !content.empty()) {
            void* view = mmap(nullptr, content.size(), PROT_WRITE, MAP_SHARED, fd, 0);
            if (view != MAP_FAILED) {
                std::memcpy(view, content.data(), content.size());
                munmap(view, content.size());
            }
        }
        // Set here because shm_open masks its mode with the umask, which could strip the write
        // bits of modes such as 0620 or 0666.
        fchmod(fd, mode);
        close(fd);
    }
    // Unlinking removes only the name. A view the engine still has mapped stays valid until it is
    // unmapped.
    ~SharedBlock() { shm_unlink(name_.c_str()); }
    const char* Name() const { return name_.c_str(); }

private:
    static inline int counter_ = 0;
    std::string name_;
};

// Dispatching a message runs the hook: a second data message of the stream.
class PumpingFrame : public testsupport::FrameServicesRecorder {
public:
    std::function<void()> onPump;
    void PumpMessages() override {
        FrameServicesRecorder::PumpMessages();
        if (onPump)
            onPump();
    }
};

// param and frame stand before engine because it is built from them. The member called engine does
// not hide the namespace: a name in front of :: is looked up among namespaces and types only.
struct RipLinkTest : RipStopReset {
    PrintParam param;
    PumpingFrame frame;
    testsupport::IdleEngine engine{&frame, nullptr, nullptr, 0, 0, 0, param};
    CRipStreamBuffer ring;

    RipLinkTest() { ring.Create(engine::kRipStreamCapacity); }
    void Open(const char* name) {
        engine.OpenRipSharedMemory(name);
        engine::CPrintTestPeer::RipStream(engine) = &ring; // the stream loader's ring
    }
    // Sizes the buffer by Fill, then cuts it to what Read returned. Use it only while no other
    // thread works on the ring.
    std::vector<std::uint8_t> Drain() {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(ring.Fill()));
        out.resize(static_cast<std::size_t>(ring.Read(out.data(), static_cast<std::int32_t>(out.size()))));
        return out;
    }
};

TEST_F(RipLinkTest, CopiesAnnouncedBytesAndRefusesBadCounts) {
    const auto content = Pattern(5000);
    SharedBlock block(content, 0600);
    Open(block.Name());
    ASSERT_NE(engine::CPrintTestPeer::RipView(engine), nullptr);
    EXPECT_EQ(engine::CPrintTestPeer::RipChunkSize(engine), engine::kRipStreamCapacity);

    EXPECT_TRUE(engine.ReceiveRipChunk(1200));
    EXPECT_EQ(Drain(), std::vector<std::uint8_t>(content.begin(), content.begin() + 1200));
    // Each chunk starts again at the beginning of the block: after the 1200 bytes above, a count
    // of 5000 delivers the whole content, not what follows the first 1200.
    EXPECT_TRUE(engine.ReceiveRipChunk(5000));
    EXPECT_EQ(Drain(), content);
    EXPECT_TRUE(engine.ReceiveRipChunk(0));

    // 5001 is one byte past the block. The low 32 bits of 1 << 40 are all zero, so cut to 32 bits
    // it would turn into 0, a count accepted just above.
    for (std::int64_t n : {std::int64_t{5001}, std::int64_t{-1}, std::int64_t{1} << 40})
        EXPECT_FALSE(engine.ReceiveRipChunk(n)) << n;
    machine::RipStopFlag = 1;
    EXPECT_FALSE(engine.ReceiveRipChunk(10));
    EXPECT_TRUE(ring.IsEmpty());
}

TEST_F(RipLinkTest, ChunkLargerThanTheRingGoesInPieces) {
    // Two full rings and one byte more, so the copy cannot finish unless the reader makes room
    // while it runs.
    const auto content = Pattern(2 * engine::kRipStreamCapacity + 1, 7);
    SharedBlock block(content, 0600);
    Open(block.Name());
    ASSERT_NE(engine::CPrintTestPeer::RipView(engine), nullptr);
    std::vector<std::uint8_t> out;
    // Only this thread touches `out` until the join, so the comparison afterwards needs no lock.
    // An empty read returns at once, hence the 1 ms sleep instead of a busy loop.
    std::thread reader([&] {
        std::vector<std::uint8_t> piece(65536);
        while (out.size() < content.size() && !machine::RipStopFlag) {
            const auto got = ring.Read(piece.data(), static_cast<std::int32_t>(piece.size()));
            out.insert(out.end(), piece.begin(), piece.begin() + got);
            if (got == 0)
                std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_TRUE(engine.ReceiveRipChunk(static_cast<std::int64_t>(content.size())));
    reader.join();
    EXPECT_EQ(out, content);
}

TEST_F(RipLinkTest, NestedChunkWhileTheRingIsFullIsRefused) {
    const auto content = Pattern(engine::kRipStreamCapacity + 10);
    SharedBlock block(content, 0600);
    Open(block.Name());
    int nested = -1;
    frame.onPump = [&] {
        // Runs inside the outer receive, which has filled the ring and still holds 10 bytes. The
        // nested call comes before the stop flag is set, so its refusal is due to the receive in
        // progress. -1 means not tried yet, and later pumps leave the first result alone.
        if (nested < 0)
            nested = engine.ReceiveRipChunk(5) ? 1 : 0;
        machine::RipStopFlag = 1; // the operator cancels: the full ring stops waiting
    };
    EXPECT_FALSE(engine.ReceiveRipChunk(static_cast<std::int64_t>(content.size())));
    EXPECT_EQ(nested, 0);
    // Neither the last 10 bytes of the outer chunk nor the 5 nested ones got in.
    EXPECT_EQ(ring.Fill(), engine::kRipStreamCapacity);
}

// The print thread ends the job while a chunk waits for room in the job's ring: the receive leaves at
// once, the rest of the chunk is dropped and later chunks are refused, so the job can go.
TEST_F(RipLinkTest, AReceiveWaitingForRoomLeavesWhenTheJobEnds) {
    const auto content = Pattern(engine::kRipStreamCapacity + 4096, 3);
    SharedBlock block(content, 0600);
    Open(block.Name());
    std::atomic<bool> waiting{false};
    frame.onPump = [&] { waiting = true; };
    std::thread printThread([&] {
        // The first pump is the sign that the ring is full and the receive is waiting, so the
        // close meets a wait in progress.
        Eventually([&] { return waiting.load(); });
        engine.CloseRipLink();
    });
    // Nothing else ends the wait: were the job's end missed, the operator's cancel would, much later.
    std::atomic<bool> returned{false};
    // Allows 500 rounds of 10 ms, about 5 s, before the stop flag ends the wait. That is well past
    // the 2 s limit below, so a rescue cannot be mistaken for a working close.
    std::thread rescue([&] {
        for (int i = 0; i < 500 && !returned; ++i)
            std::this_thread::sleep_for(10ms);
        machine::RipStopFlag = 1;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.ReceiveRipChunk(static_cast<std::int64_t>(content.size())));
    returned = true;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    printThread.join();
    rescue.join();
    // The rescue thread sets the flag on its way out in either case. Clearing it after the join
    // lets the last refusal show the closed link rather than the stop.
    machine::RipStopFlag = 0;
    EXPECT_EQ(ring.Fill(), engine::kRipStreamCapacity);
    EXPECT_FALSE(engine.ReceiveRipChunk(10)) << "the link is closed";
}

TEST_F(RipLinkTest, UntrustedOrMissingBlocksAreNotMapped) {
    const auto content = Pattern(100);
    // Write permission for the group, for others and for both. Each one alone bars the mapping,
    // although the owner and the content are right.
    for (mode_t mode : {mode_t{0620}, mode_t{0602}, mode_t{0666}}) {
        SharedBlock block(content, mode);
        Open(block.Name());
        EXPECT_EQ(engine::CPrintTestPeer::RipView(engine), nullptr) << std::oct << mode;
        EXPECT_FALSE(engine.ReceiveRipChunk(10));
    }
    SharedBlock empty({}, 0600);
    Open(empty.Name());
    EXPECT_EQ(engine::CPrintTestPeer::RipView(engine), nullptr);
    Open("/quillon-riplink-none");
    EXPECT_EQ(engine::CPrintTestPeer::RipView(engine), nullptr);
    // A count of 0 is accepted when a view exists, so this refusal comes from having none.
    EXPECT_FALSE(engine.ReceiveRipChunk(0));

    // Read access for others does not matter; another owner does.
    SharedBlock readable(content, 0644);
    Open(readable.Name());
    EXPECT_NE(engine::CPrintTestPeer::RipView(engine), nullptr);
    // A test without privileges cannot give its block to another user. The rule is therefore asked
    // directly with a filled-in stat, and only the expected owner differs between the two calls.
    struct stat own {};
    own.st_mode = S_IFREG | 0600;
    own.st_uid = geteuid();
    EXPECT_TRUE(engine::IsRipBlockTrusted(own, geteuid()));
    EXPECT_FALSE(engine::IsRipBlockTrusted(own, geteuid() + 1));
}

// A name is used when it starts with a slash, has at least one more character, holds no second
// slash and is not too long. Otherwise kRipSharedMemoryName applies.
TEST(RipBlockName, ASetBlockNameIsTakenOnlyWhenItIsOne) {
    const struct {
        const char* set;
        std::string used;
    } cases[] = {
        {nullptr, engine::kRipSharedMemoryName}, {"", engine::kRipSharedMemoryName},
        {"/quillon-road-7", "/quillon-road-7"},  {"quillon-road", engine::kRipSharedMemoryName},
        {"/", engine::kRipSharedMemoryName},     {"/a/b", engine::kRipSharedMemoryName},
    };
    for (const auto& c : cases) {
        if (c.set)
            setenv("QUILLON_RIP_BLOCK", c.set, 1);
        else
            unsetenv("QUILLON_RIP_BLOCK");
        EXPECT_EQ(engine::RipSharedMemoryName(), c.used) << (c.set ? c.set : "(unset)");
    }
    // The slash and 201 letters make 202 characters in an otherwise valid form, so only the length
    // can cause the fallback.
    setenv("QUILLON_RIP_BLOCK", ("/" + std::string(201, 'x')).c_str(), 1);
    EXPECT_EQ(engine::RipSharedMemoryName(), engine::kRipSharedMemoryName)
        << "longer than a block name may be";
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests.
    unsetenv("QUILLON_RIP_BLOCK");
}

} // namespace
