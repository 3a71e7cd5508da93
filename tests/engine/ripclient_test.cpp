// The raster image processor client against a stand-in of the main window's stream handler: a
// generated raster file travels header, print, chunks and end over the local channel and the shared
// block into the stream loader's ring, and the loader delivers exactly the file's lines.

#include "engine/riploader.h"
#include "machine/flags.h"
#include "machine/messages.h"
#include "params/printparam.h"
#include "ripclient/ripclient.h"
#include "tasks/ripfilewriter.h"
#include "tests/engine/ripstream_standin.h"
#include "tests/support/idle_engine.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/print_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, channel and block name and clears the stop flag on both sides,
// since that flag is shared by the process.
class RipClientTest : public ::testing::Test {
protected:
    RipClientTest() {
        machine::RipStopFlag = 0;
        // A writable array, because `mkdtemp` replaces the X characters in place.
        char name[] = "/tmp/quillon-ripclient-XXXXXX";
        folder = mkdtemp(name);
        options.channel = folder / "ZORVANMESSAGE";
        // Shared block names are visible to the whole system, so the process id keeps parallel
        // runs apart.
        options.blockName = "/quillon-ripclient-" + std::to_string(getpid());
        // Also the size of a full chunk: the 3 MB job is split into about ten.
        options.blockBytes = 300000;
        options.answerTimeoutMs = 20000;
    }
    ~RipClientTest() override {
        machine::RipStopFlag = 0;
        fs::remove_all(folder);
    }

    fs::path folder;
    ripclient::Options options;
};

TEST_F(RipClientTest, StreamedFileReachesTheLoaderLineForLine) {
    const RipFileHeader header = MakeRipHeader({.Colours = 4, .Width = 2000, .Lines = 3000});
    const fs::path file = folder / "job.prn";
    ASSERT_TRUE(WriteRipFile(file, header, RipPatternFiller(RipPattern::Checker, header)));
    std::vector<std::uint8_t> expected(fs::file_size(file) - kRipHeaderBytes);
    std::ifstream(file, std::ios::binary)
        .seekg(kRipHeaderBytes)
        .read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size()));

    // 3 MB: more than the ring holds, so chunks wait for the reader.
    PrintParam param;
    testsupport::FrameServicesRecorder frame;
    testsupport::IdleEngine engine(&frame, nullptr, nullptr, 0, 0, 0, param);
    engine::CRipLoadFromDefault loader(param);
    engine::CPrintTestPeer::Loader(engine) = &loader;
    testsupport::StreamHandlerStandIn handler(engine, options.blockName);
    // Must listen before the client starts, because the client gives up when nobody answers on the
    // channel.
    ASSERT_TRUE(handler.Listen(options.channel));

    // The print thread's part.
    std::vector<std::uint8_t> delivered;
    // Needs its own thread: `StreamRipFile` blocks the test body, and the ring empties only while
    // someone reads.
    std::thread printing([&] {
        const RipFileHeader got = loader.ReadHeader("", 100, 0);
        if (got.Lines != header.Lines)
            return;
        // One line of the image holds a line of every colour, so its size is the bytes per line
        // times the colours.
        const std::int64_t line = loader.LineBytes * std::int64_t{loader.Colours};
        while (loader.StreamBytesLeft() > 0) {
            // 77 does not divide 3000: after 38 full reads 74 lines remain, so the copy below goes
            // by the returned count and not by 77.
            const int32_t n = loader.ReadStreamLines(77);
            delivered.insert(delivered.end(), loader.LastReadLine(0), loader.LastReadLine(0) + n * line);
        }
    });

    std::vector<ripclient::Answer> answers;
    std::string error;
    EXPECT_TRUE(ripclient::StreamRipFile(
        file, options, [&](const auto& a) { answers.push_back(a); }, &error))
        << error;
    // `delivered` is written without a lock, so it may be read only after the join.
    printing.join();
    handler.Stop();

    // A plain comparison, so that a failure prints the two sizes and not megabytes of bytes.
    EXPECT_TRUE(delivered == expected) << "delivered " << delivered.size() << " of " << expected.size();
    // An ASSERT, because the indexed checks below need these entries to exist.
    ASSERT_GE(answers.size(), 5u);
    EXPECT_EQ(answers[0].code, machine::kRipLinkHeader);
    EXPECT_EQ(answers[0].count, kRipHeaderBytes);
    EXPECT_EQ(answers[1].code, machine::kRipLinkPrint);
    EXPECT_EQ(answers[2].count, options.blockBytes);
    EXPECT_EQ(answers.back().code, machine::kRipLinkEnd);
    for (const auto& a : answers)
        EXPECT_EQ(a.result, 1);
    EXPECT_EQ(handler.codes.size(), answers.size());
}

TEST_F(RipClientTest, RefusesFilesAndChannelsItCannotUse) {
    std::string error;
    const RipFileHeader written = MakeRipHeader({.Colours = 4, .Width = 100, .Lines = 10});
    RipFileHeader bad = written;
    bad.Colours = 0;
    const fs::path file = folder / "bad.prn";
    // Written with a valid header first and damaged afterwards, so zero colours is the only thing
    // wrong with the file.
    ASSERT_TRUE(WriteRipFile(file, written, RipPatternFiller(RipPattern::Solid, written)));
    {
        // Opened for both reading and writing because output alone would truncate the file. The
        // enclosing block closes the stream, which flushes the patch before the client reads it.
        std::fstream patch(file, std::ios::in | std::ios::out | std::ios::binary);
        const auto bytes = bad.Serialise();
        patch.write(reinterpret_cast<const char*>(bytes.data()), kRipHeaderBytes);
    }
    // Nobody listens here either, yet the error names the header, so the file is checked before
    // the channel is tried. The empty callback shows that a caller need not take the answers.
    EXPECT_FALSE(ripclient::StreamRipFile(file, options, {}, &error));
    EXPECT_NE(error.find("header"), std::string::npos) << error;

    const fs::path good = folder / "good.prn";
    const RipFileHeader header = MakeRipHeader({.Colours = 1, .Width = 80, .Lines = 4});
    ASSERT_TRUE(WriteRipFile(good, header, RipPatternFiller(RipPattern::Solid, header)));
    // This file is valid, so the missing listener is the only reason left to refuse.
    EXPECT_FALSE(ripclient::StreamRipFile(good, options, {}, &error)) << "nobody listens";
    EXPECT_NE(error.find("listens"), std::string::npos) << error;
}

} // namespace
