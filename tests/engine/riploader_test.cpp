// The stream loader against its ring: the header it waits for and refuses, the lines it reads, waits
// for and zero-fills, and how it places them into the rows of a colour.

#include "engine/riploader.h"
#include "headdata/maskrandom.h"
#include "machine/flags.h"
#include "params/printparam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine::CRipLoadFromDefault;

// lineBytes counts one plane, so a full line of the stream takes planes * lineBytes bytes. The
// width assumes one bit per pixel: 100 line bytes give 800.
RipFileHeader Header(int32_t planes, int32_t lineBytes, int32_t lines) {
    RipFileHeader h;
    h.XResolution = 720;
    h.YResolution = 600;
    h.Colours = planes;
    h.BytesPerLine = lineBytes;
    h.Lines = lines;
    h.Width = lineBytes * 8;
    return h;
}

// The tests read these bytes line by line with the planes of a line one after another, so plane p
// of line n starts at (n * planes + p) * lineBytes. The i / 97 term keeps the values from
// repeating every 256 bytes.
std::vector<uint8_t> Lines(int32_t planes, int32_t lineBytes, int32_t lines, int seed = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(planes) * lineBytes * lines);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 97 + seed + 1);
    return bytes;
}

class RipLoaderTest : public ::testing::Test {
protected:
    RipLoaderTest() : loader(param) { machine::RipStopFlag = 0; }
    ~RipLoaderTest() override { machine::RipStopFlag = 0; }

    // Write waits when the ring is full. A test that feeds and reads on one thread must therefore
    // not feed more than the ring has room for.
    void Feed(const std::vector<uint8_t>& bytes) {
        Ring().Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    void FeedHeader(const RipFileHeader& h) {
        const auto bytes = h.Serialise();
        Ring().Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    engine::CRipStreamBuffer& Ring() { return *loader.GetStreamBuffer(); }
    // Reads the header, then a lead-in of `lines` and the next read, so that the lines of the first
    // read are the ones placement takes.
    RipFileHeader Start(const RipFileHeader& h, int32_t linesPerPass = 40) {
        // The header goes in first because ReadHeader waits for all of its bytes, and on a single
        // thread nobody else could deliver them. The lines may follow later.
        FeedHeader(h);
        return loader.ReadHeader("", linesPerPass, 0);
    }

    // Declared before loader, which is constructed from it, as members are initialised in this
    // order.
    PrintParam param;
    CRipLoadFromDefault loader;
};

TEST_F(RipLoaderTest, CountsTheStreamDownAndZeroFillsPastItsEnd) {
    const RipFileHeader got = Start(Header(4, 100, 1000), 40);
    EXPECT_EQ(got.Colours, 4);
    EXPECT_EQ(loader.BufferLines, 65);
    // 4 planes * 100 bytes * 1000 lines. The header's own bytes are not part of the count.
    EXPECT_EQ(loader.StreamBytesLeft(), 400000);
    EXPECT_EQ(loader.Width, 0);
    EXPECT_EQ(loader.PixelBits, 1);

    const auto data = Lines(4, 100, 1000);
    Feed(std::vector<uint8_t>(data.begin(), data.begin() + 200000));
    EXPECT_EQ(loader.ReadStreamLines(50), 50);
    // 50 lines of 400 bytes took 20000 from the count.
    EXPECT_EQ(loader.StreamBytesLeft(), 380000);
    EXPECT_EQ(std::vector<uint8_t>(loader.LastReadLine(0), loader.LastReadLine(0) + 20000),
              std::vector<uint8_t>(data.begin(), data.begin() + 20000));
    EXPECT_EQ(loader.ReadStreamLines(66), 0) << "more than BufferLines is refused";
    EXPECT_EQ(loader.StreamBytesLeft(), 380000);

    Feed(std::vector<uint8_t>(data.begin() + 200000, data.end()));
    Feed(std::vector<uint8_t>(1000, 0xEE)); // past the job: never taken
    int32_t total = 50;
    // 950 lines are left: 15 reads return 60 each, and the last one is asked for 60 but returns
    // 50.
    while (loader.StreamBytesLeft() > 0)
        total += loader.ReadStreamLines(60);
    EXPECT_EQ(total, 1000);
    // Past the end a read returns 0, yet it still clears the lines asked for: 10 lines of 400
    // bytes are the 4000 zeros checked next. Otherwise old lines would stay in the buffer.
    EXPECT_EQ(loader.ReadStreamLines(10), 0);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(loader.LastReadLine(0)[i], 0);
    // The surplus is still in the ring, so the header's line count limits the reading, not the
    // amount of data present.
    EXPECT_EQ(Ring().Fill(), 1000);
}

TEST_F(RipLoaderTest, EmptyRingIsWaitedForAndStopKeepsTheWholeLines) {
    Start(Header(1, 100, 10));
    // The read needs a thread of its own, because the test thread has to feed the ring during the
    // wait.
    auto read = std::async(std::launch::async, [&] { return loader.ReadStreamLines(3); });
    EXPECT_EQ(read.wait_for(50ms), std::future_status::timeout);
    Feed(Lines(1, 100, 1));
    Feed(std::vector<uint8_t>(50, 0xAB));
    std::this_thread::sleep_for(50ms);
    machine::RipStopFlag = 1;
    ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
    // Only whole lines count: 150 bytes at 100 a line give 1. The 50 bytes of the cut line stay in
    // the buffer, followed by zeros through the third line.
    EXPECT_EQ(read.get(), 1);
    const uint8_t* second = loader.LastReadLine(1);
    EXPECT_EQ(second[0], 0xAB);
    EXPECT_EQ(second[49], 0xAB);
    EXPECT_EQ(second[50], 0);
    EXPECT_EQ(loader.LastReadLine(2)[0], 0);
}

TEST_F(RipLoaderTest, RefusesHeadersThatCannotSizeTheJob) {
    struct Case {
        const char* what;
        RipFileHeader header;
    };
    // In the overflow case 8 * INT32_MAX * INT32_MAX is about 3.7e19, above the signed 64-bit
    // limit of about 9.2e18. The body of the last case can be counted, at 1.25 GiB, but a single
    // line already takes 8 * 16 MiB = 128 MiB of buffer.
    const Case cases[] = {
        {"no planes (divided by)", Header(0, 100, 10)},
        {"nine planes", Header(9, 100, 10)},
        {"no line bytes", Header(4, 0, 10)},
        {"negative line bytes", Header(4, -5, 10)},
        {"no lines", Header(4, 100, 0)},
        {"body overflows", Header(8, INT32_MAX, INT32_MAX)},
        {"buffers beyond the limit", Header(8, 16 * 1024 * 1024, 10)},
    };
    for (const Case& c : cases) {
        // A new loader for each case, so that a fault or a count left by the previous one cannot
        // satisfy the checks.
        CRipLoadFromDefault fresh(param);
        const auto bytes = c.header.Serialise();
        fresh.GetStreamBuffer()->Write(bytes.data(), kRipHeaderBytes);
        // A refusal shows as Colours 0, with the reason in LastFault. The read that follows must
        // return without waiting, since no lines are in the ring and this thread is the only one.
        EXPECT_EQ(fresh.ReadHeader("", 40, 0).Colours, 0) << c.what;
        EXPECT_EQ(fresh.LastFault(), LoadFault::BadHeader) << c.what;
        EXPECT_EQ(fresh.ReadStreamLines(1), 0) << c.what;
        EXPECT_EQ(fresh.StreamBytesLeft(), 0) << c.what;
    }
}

TEST_F(RipLoaderTest, HeaderIsReadWholeOrGivenUpOnStop) {
    const auto bytes = Header(2, 10, 5).Serialise();
    auto read = std::async(std::launch::async, [&] { return loader.ReadHeader("", 40, 0); });
    Ring().Write(bytes.data(), 20);
    // Gives the reader time to find only 20 bytes, so that the rest arrives during its wait.
    std::this_thread::sleep_for(40ms);
    Ring().Write(bytes.data() + 20, kRipHeaderBytes - 20);
    ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(read.get().Lines, 5) << "a header in two pieces is one header";

    CRipLoadFromDefault stopped(param);
    stopped.GetStreamBuffer()->Write(bytes.data(), 20);
    auto cut = std::async(std::launch::async, [&] { return stopped.ReadHeader("", 40, 0); });
    std::this_thread::sleep_for(40ms);
    machine::RipStopFlag = 1;
    ASSERT_EQ(cut.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(cut.get().Colours, 0);
    // A header cut short by a stop ends as OpenFailed and not as BadHeader, which keeps a
    // cancelled job apart from a damaged stream.
    EXPECT_EQ(stopped.LastFault(), LoadFault::OpenFailed);
}

TEST_F(RipLoaderTest, MirrorsBySideAndReverseImageOnly) {
    param.MachineSettings.MultiOriginIfSupport = 1;
    param.MachineSettings.MultioriginIfInUse = 1; // plays no part
    struct Case {
        int side, reverse;
        bool mirrored;
    };
    // A row is mirrored exactly when side and reverse differ: side 1 mirrors by itself, and a
    // reverse image turns it back.
    for (Case c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 1, true}, Case{0, 0, false}}) {
        param.MachineSettings.WhiteForwardFlag = c.reverse;
        EXPECT_EQ(loader.IsRowMirrored(c.side), c.mirrored) << c.side << "/" << c.reverse;
    }

    param.MachineSettings.WhiteForwardFlag = 0;
    param.MachineSettings.HeadArrangement.ColorNo = 4;
    Start(Header(4, 2, 4));
    std::vector<uint8_t> data = Lines(4, 2, 4);
    data[3 * 2] = 0x01; // line 0, plane 3 (channel 0): bytes 01 02
    data[3 * 2 + 1] = 0x02;
    Feed(data);
    loader.ReadStreamLines(2);
    loader.ReadStreamLines(2);
    // The 0x55 filling shows what placement wrote: row 0 and the outer bytes of row 1 must keep
    // it.
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(4, 0x55));
    loader.FillPassRows(rows, 1, 2, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(rows[0], (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55}));
    // 01 02 becomes 02 01 in byte order, then the bits of each byte are turned round: 02 gives 40
    // and 01 gives 80.
    EXPECT_EQ(rows[1], (std::vector<uint8_t>{0x55, 0x40, 0x80, 0x55})) << "bytes reversed, bits reversed";
}

TEST_F(RipLoaderTest, WhiteRowsFollowTheThicknessAndTheDataSource) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.ColorNo = 6;
    h.WhiteColorNo = 2;
    h.IfPrintWhite = 1;
    Start(Header(6, 4, 8));
    Feed(Lines(6, 4, 8));
    loader.ReadStreamLines(4);
    loader.ReadStreamLines(4);
    // Makes the draw of mask bytes repeatable. The seed is global, so it is released at the end of
    // the test.
    headdata::FixMaskRandomSeed(7);
    auto rowsOf = [&](int whiteLines) {
        // 0x33 tells rows left alone from rows that were cleared to 0 or filled with white.
        std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(4, 0x33));
        loader.FillPassRows(rows, 0, 4, 0, 4, whiteLines, 0, 0, 0);
        return rows;
    };
    h.WhiteInkThickness = 8;
    auto rows = rowsOf(3);
    EXPECT_EQ(rows[0], std::vector<uint8_t>(4, 0xff));
    EXPECT_EQ(rows[2], std::vector<uint8_t>(4, 0xff));
    EXPECT_EQ(rows[3], std::vector<uint8_t>(4, 0x00)) << "rows past the white lines are cleared";

    h.WhiteInkThickness = 3;
    // Each of these bytes has three of its eight bits set, for example 0x98 = 10011000, in the way
    // thickness 8 gave all eight bits above. Which of the four is drawn may differ from row to
    // row.
    const std::set<uint8_t> level3 = {0x98, 0x91, 0x49, 0x54};
    for (const auto& row : rowsOf(4)) {
        EXPECT_TRUE(level3.count(row[0])) << int(row[0]);
        EXPECT_EQ(row, std::vector<uint8_t>(4, row[0])) << "one drawn byte over the whole row";
    }

    h.WhiteHeadDataSource = 1; // a six-plane stream carries no white plane
    EXPECT_EQ(rowsOf(4), std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4, 0x33)));
    headdata::ReleaseMaskRandomSeed();
}

} // namespace
