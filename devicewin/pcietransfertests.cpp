/*
 * Runs the DMA tests on worker threads and reports through a TransferReport. The loop-back and
 * file procs build a short-lived runner for one or two cards, let it work until it ends or
 * DmaTestStop is set, and then clear their number from RunningDmaTest. Both runners steer by the
 * first card's status: at high water they stop writing and read back until low water, and the file
 * test finally reads whatever is still outstanding. The counting stream just waits at high water,
 * and the block test ignores the water marks and works through a fixed number of blocks. Stop
 * flags are polled between blocks, so a transfer under way is completed first.
 */
#include "devicewin/pcietransfertests.h"

#include "device/pciedevice.h"
#include "devicewin/stopwait.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace devicewin {

namespace {

constexpr std::string_view kReadError = "ReadDMA error!";
constexpr std::string_view kWriteError = "WriteDMA error!";
// Values compared with CardIntStatus. Reading starts at 2 and goes on until 1, so a status between
// the marks leaves the current phase as it is and the tests do not switch direction after each
// block.
constexpr int kAboveHighWater = 2;
constexpr int kBelowLowWater = 1;

// The attribute makes the compiler check the arguments of calls with a literal format. Text longer
// than 511 characters is cut off.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Rounds down: 3145727 bytes, one short of 3 MB, give 2.
unsigned long long Megabytes(std::uint64_t bytes) {
    return bytes >> 20;
}

// Bytes a second in megabytes; 0 before any time was counted.
double Rate(double bytes, double seconds) {
    return seconds > 0 ? bytes / seconds / 1024 / 1024 : 0;
}

// Outcome of one transfer. bytes is 0 unless ok is true, while seconds is filled in either way.
struct Timed {
    bool ok;
    std::uint32_t bytes;
    double seconds;
};

// Takes the time of the driver call alone, on the steady clock, which a change of the system time
// cannot move. A result of 0 or below counts as failure, and a byte count the call may have left
// behind is then dropped.
template <typename Transfer> Timed TimeTransfer(Transfer transfer) {
    std::uint32_t bytes = 0;
    auto start = std::chrono::steady_clock::now();
    int result = transfer(bytes);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {result > 0, result > 0 ? bytes : 0, took.count()};
}

Timed TimedWrite(device::CPcieCard* card, std::span<const std::uint8_t> data) {
    return TimeTransfer([&](std::uint32_t& bytes) { return card->WriteDMA(data, bytes); });
}

Timed TimedRead(device::CPcieCard* card, std::span<std::uint8_t> data) {
    // Clearing first keeps data of the previous block from passing as newly read. It happens
    // before the clock starts, so it does not lower the measured rate.
    std::fill(data.begin(), data.end(), 0);
    return TimeTransfer([&](std::uint32_t& bytes) { return card->ReadDMA(data, bytes); });
}

std::uint8_t RandomByte(std::mt19937& generator) {
    return static_cast<std::uint8_t>(generator() & 0xFF);
}

// The seed is in whole seconds, so two generators made within the same second give the same bytes.
std::mt19937 SeededByTime() {
    return std::mt19937(static_cast<std::mt19937::result_type>(std::time(nullptr)));
}

// Ends a recorded test: clears RunningDmaTest when it still names this test.
void EndRecorded(const DmaTestRecord& record) {
    // The exchange needs a variable it may overwrite, hence the copy. If test 3 ends after test 4
    // has stored its number, the comparison fails and the 4 stays.
    int mine = record.testNumber;
    record.flags->RunningDmaTest.compare_exchange_strong(mine, 0);
}

// --- loop-back ---------------------------------------------------------------------------------------

class Loopback {
public:
    // reads_ takes its size from the member cards_, which is declared earlier and so already
    // filled; the parameter has been moved from by then.
    Loopback(const DmaTestRecord& record, std::vector<device::CPcieCard*> cards, std::uint8_t pattern)
        : r_(record), cards_(std::move(cards)), pattern_(pattern), write_(kDmaTestBlock, pattern),
          reads_(cards_.size(), std::vector<std::uint8_t>(kDmaTestBlock)) {}

    void Run() {
        r_.report->ShowProgress("0%");
        while (!Stopped()) {
            // High water has to be worked off before the next write. A false result means that
            // stop was requested during the reading.
            if (Status() == kAboveHighWater && !ReadUntilLowWater())
                break;
            // Stop may have been set since the loop condition was tested, for instance during a
            // long read back, and this spares one more block.
            if (Stopped())
                break;
            WriteBlock();
        }
    }

private:
    bool Stopped() const { return r_.flags->DmaTestStop.load(); }
    // The first card's status speaks for both cards in the dual test.
    int Status() const { return device::CardIntStatus(cards_[0]); }

    bool ReadUntilLowWater() {
        for (int status = Status(); status != kBelowLowWater; status = Status()) {
            if (Stopped())
                return false;
            ReadBlock();
        }
        return true;
    }

    void ReadBlock() {
        // Starts at a full block for the first card. If that one delivers 1 MB, the second card's
        // span is cut to 1 MB as well.
        std::uint32_t asked = kDmaTestBlock;
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            auto t = TimedRead(cards_[i], std::span(reads_[i]).first(asked));
            if (!t.ok) {
                r_.report->Message(kReadError);
                return;
            }
            readSeconds_ += t.seconds;
            if (i == 0)
                asked = t.bytes; // the second card is asked for what the first delivered
            read_ += t.bytes;
            // Compares just the delivered bytes. The rest of the buffer is still zero from
            // TimedRead and would be counted as errors after a short read.
            errors_ += static_cast<int>(std::count_if(reads_[i].begin(), reads_[i].begin() + t.bytes,
                                                      [&](std::uint8_t b) { return b != pattern_; }));
        }
        Show("reading...   err:%d\nwr:%lluM   rd:%lluM \nwr: (%.1fM/s)   rd: (%.1fM/s)");
    }

    void WriteBlock() {
        for (auto* card : cards_) {
            auto t = TimedWrite(card, write_);
            if (!t.ok) {
                r_.report->Message(kWriteError);
                return;
            }
            writeSeconds_ += t.seconds;
            written_ += t.bytes;
        }
        Show("writing....   err:%d\nwr:%lluM   rd:%lluM \nwr: (%.1fM/s)   rd: (%.1fM/s)");
    }

    // A format passed here must take an int, two unsigned long long and two doubles, in that
    // order. The byte counts and seconds are sums over the cards.
    void Show(const char* format) __attribute__((format(printf, 2, 0))) {
        r_.report->ShowProgress(Format(format, errors_, Megabytes(written_), Megabytes(read_),
                                       Rate(static_cast<double>(written_), writeSeconds_),
                                       Rate(static_cast<double>(read_), readSeconds_)));
    }

    // A reference, so the record must outlive this object; the procs build it as a temporary and
    // finish Run within the same statement.
    const DmaTestRecord& r_;
    std::vector<device::CPcieCard*> cards_;
    std::uint8_t pattern_;
    std::vector<std::uint8_t> write_;
    std::vector<std::vector<std::uint8_t>> reads_;
    std::uint64_t written_ = 0, read_ = 0;
    double writeSeconds_ = 0, readSeconds_ = 0;
    int errors_ = 0;
};

// --- file test -----------------------------------------------------------------------------------------

class FileTest {
public:
    FileTest(const DmaTestRecord& record, std::vector<device::CPcieCard*> cards)
        : r_(record), cards_(std::move(cards)), write_(kDmaTestBlock),
          reads_(cards_.size(), std::vector<std::uint8_t>(kDmaTestBlock)), written_(cards_.size(), 0) {}

    void Run() {
        // One tag for each card, in the order of cards_. With img.prn the second card's data goes
        // to img_dmatest_vice.prn.
        static constexpr const char* kTags[] = {"_dmatest", "_dmatest_vice"};
        std::ifstream in(r_.path, std::ios::binary | std::ios::ate);
        if (!in)
            return;
        // The file was opened at its end, so the position is its length; the next line goes back
        // to the start for reading.
        length_ = static_cast<std::uint64_t>(in.tellg());
        in.seekg(0);
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            outputs_.emplace_back(DmaTestOutputPath(r_.path, kTags[i]), std::ios::binary | std::ios::trunc);
            if (!outputs_.back())
                return;
        }
        // Blocks are sent at full size, so progress is measured against the length rounded up: a 5
        // MB file counts as 6 MB. For an empty file this is 0, but then no block is sent or read
        // and Show, which divides by it, is not reached.
        padded_ = (length_ + kDmaTestBlock - 1) / kDmaTestBlock * kDmaTestBlock;
        r_.report->ShowProgress("0%");
        if (!Stream(in))
            return;
        // The rates are based on the file's own bytes for the number of cards, without the padding
        // of the last block.
        auto scale = static_cast<double>(cards_.size() * length_);
        std::string toDevice =
            Format("DMA to device: (%.3fs  %.2fM/s)\r\n", writeSeconds_, Rate(scale, writeSeconds_));
        if (!Drain())
            return;
        std::string fromDevice =
            Format("DMA from device: (%.3fs  %.2fM/s)\r\n", readSeconds_, Rate(scale, readSeconds_));
        r_.report->ShowProgress(toDevice + fromDevice);
        r_.report->RefreshRegisters();
    }

private:
    bool Stopped() const { return r_.flags->DmaTestStop.load(); }

    // Sends the file block by block, reading back whenever the card reports high water. False when the
    // test stopped or a block could not be sent.
    bool Stream(std::ifstream& in) {
        for (std::uint64_t left = length_; left > 0;) {
            if (Stopped())
                return false;
            if (device::CardIntStatus(cards_[0]) == kAboveHighWater && !ReadUntilLowWater())
                return false;
            // The last read is usually shorter than a block; without this the tail of the block
            // before would be sent after it.
            std::fill(write_.begin(), write_.end(), 0);
            in.read(reinterpret_cast<char*>(write_.data()), static_cast<std::streamsize>(write_.size()));
            auto n = static_cast<std::uint64_t>(in.gcount());
            if (n == 0)
                break; // the file became shorter while it was sent
            if (!WriteBlock())
                return false; // the file has moved on: the rest would no longer match what the card holds
            // The minimum keeps the unsigned count from wrapping if the file has grown: with 1 MB
            // left and 2 MB read, left becomes 0.
            left -= std::min(left, n);
            Show("%d%% writing...\nwr:%lluM   rd:%lluM");
        }
        return true;
    }

    // Reads blocks back while `more` holds; false when the test stopped.
    template <typename More> bool ReadWhile(More more, const char* label) {
        while (more()) {
            if (Stopped())
                return false;
            if (ReadBlock())
                Show(label);
        }
        return true;
    }

    // The streaming label has no colon after "rd", the draining one has.
    bool ReadUntilLowWater() {
        return ReadWhile([this] { return device::CardIntStatus(cards_[0]) != kBelowLowWater; },
                         "%d%% reading...\nwr:%lluM   rd%lluM");
    }

    // Nothing is written any more, so the end is judged by the byte counts of one card instead of
    // the water marks.
    bool Drain() {
        return ReadWhile([this] { return read_ < writtenBlocks_; }, "%d%% reading...\nwr:%lluM   rd:%lluM");
    }

    // Sends the same block to each card. writtenBlocks_ grows by the first card's count alone,
    // since Drain compares it with read_, which is counted the same way; Show multiplies both by
    // the number of cards.
    bool WriteBlock() {
        std::uint32_t bytes = 0;
        for (auto* card : cards_) {
            auto t = TimedWrite(card, write_);
            if (!t.ok) {
                r_.report->Message(kWriteError);
                return false;
            }
            writeSeconds_ += t.seconds;
            if (card == cards_[0])
                bytes = t.bytes;
        }
        writtenBlocks_ += bytes;
        return true;
    }

    // Each card's block into its output, never past the input's length. False when a read failed.
    bool ReadBlock() {
        std::uint32_t bytes = 0;
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            auto t = TimedRead(cards_[i], reads_[i]);
            if (!t.ok) {
                r_.report->Message(kReadError);
                return false;
            }
            readSeconds_ += t.seconds;
            if (i == 0)
                bytes = t.bytes;
            // Cuts off the padding. With a 5 MB file and 4 MB already in the output, a 2 MB block
            // adds just 1 MB.
            auto keep = std::min<std::uint64_t>(t.bytes, length_ - written_[i]);
            outputs_[i].write(reinterpret_cast<const char*>(reads_[i].data()),
                              static_cast<std::streamsize>(keep));
            written_[i] += keep;
        }
        // Counts the padding too, unlike written_, because writtenBlocks_ contains it and the two
        // must meet for Drain to end.
        read_ += bytes;
        return true;
    }

    void Show(const char* format) __attribute__((format(printf, 2, 0))) {
        // Writing and reading make up half of the progress each. With 6 MB padded, 4 MB written
        // and 2 MB read, this is 600 / 12 = 50 percent.
        auto percent = static_cast<int>((writtenBlocks_ + read_) * 100 / (2 * padded_));
        auto cards = cards_.size();
        r_.report->ShowProgress(
            Format(format, percent, Megabytes(cards * writtenBlocks_), Megabytes(cards * read_)));
    }

    const DmaTestRecord& r_;
    std::vector<device::CPcieCard*> cards_;
    std::vector<std::uint8_t> write_;
    std::vector<std::vector<std::uint8_t>> reads_;
    std::vector<std::ofstream> outputs_;
    std::vector<std::uint64_t> written_; // bytes in each output
    std::uint64_t length_ = 0, padded_ = 0;
    std::uint64_t writtenBlocks_ = 0, read_ = 0; // W and R of one card
    double writeSeconds_ = 0, readSeconds_ = 0;
};

} // namespace

// --- counting stream -----------------------------------------------------------------------------------

void FillCountingGroups(std::span<std::uint8_t> buffer) {
    // Bytes 0 to 3 are 0, bytes 4 to 7 are 1, and byte 1024 is 0 again. A block of 1 MB holds
    // whole periods, so the count runs on smoothly from one block to the next.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i / 4);
}

void IncValStreamProc(const IncValStreamRecord& record) {
    record.report->ShowStreamed("0MB");
    std::vector<std::uint8_t> buffer(kIncValBlock);
    FillCountingGroups(buffer);
    unsigned long long sent = 0;
    do {
        if (device::CardIntStatus(record.card) == kAboveHighWater) {
            WaitUnlessStopped(*record.stop, record.highWaterWait);
            // Jumps to the loop condition, so a stop set during the wait ends the stream without
            // another block.
            continue;
        }
        std::uint32_t bytes = 0;
        record.card->WriteDMA(buffer, bytes);
        record.report->ShowStreamed(std::to_string(++sent) + "MB");
    } while (!record.stop->load());
}

// --- loop-back and file tests --------------------------------------------------------------------------

void DmaLoopbackProc(const DmaTestRecord& record) {
    auto generator = SeededByTime();
    // The single-card test uses a new random value for its run, where the dual test has a fixed
    // one.
    Loopback(record, {record.primary}, RandomByte(generator)).Run();
    EndRecorded(record);
}

void DmaLoopbackDualProc(const DmaTestRecord& record) {
    Loopback(record, {record.primary, record.secondary}, 0xAA).Run();
    EndRecorded(record);
}

void DmaFileTestProc(const DmaTestRecord& record) {
    // An early return from Run, such as for an input that cannot be opened, still leads to
    // EndRecorded, so the test does not stay marked as running.
    FileTest(record, {record.primary}).Run();
    EndRecorded(record);
}

void DmaFileTestDualProc(const DmaTestRecord& record) {
    FileTest(record, {record.primary, record.secondary}).Run();
    EndRecorded(record);
}

std::filesystem::path DmaTestOutputPath(const std::filesystem::path& input, std::string_view tag) {
    // Only the last extension is split off: a.tar.gz becomes a.tar_dmatest.gz.
    auto name = input.stem().string() + std::string(tag) + input.extension().string();
    return input.parent_path() / name;
}

// --- block test ----------------------------------------------------------------------------------------

void FillBlockPattern(std::span<std::uint8_t> buffer, BlockDataType type) {
    auto generator = SeededByTime();
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        switch (type) {
        case BlockDataType::Increase:
            buffer[i] = static_cast<std::uint8_t>(i & 0xFF);
            break;
        case BlockDataType::Decrease:
            // The complement of the index counts down: 255 for byte 0, 254 for byte 1, and 255
            // again at byte 256.
            buffer[i] = static_cast<std::uint8_t>(~i & 0xFF);
            break;
        case BlockDataType::Random:
            buffer[i] = RandomByte(generator);
            break;
        }
    }
}

namespace {

// Formats for PacketTestProc. failed takes the index; shortTransfer takes the bytes moved, the
// block size and the index; done takes the size in KB, the count and the total. Both sets must
// keep this order of ints.
struct BlockTestTexts {
    const char* failed;
    const char* shortTransfer;
    const char* done;
};
constexpr BlockTestTexts kWriteTexts{"Write error!\nIndex = %d",
                                     "Write error!\nWrite BYTE = %d\nPacket size = %d\nIndex = %d",
                                     "Write ok!\nPacket size = %dKB\nPacket num = %d\nTotal KB = %d"};
constexpr BlockTestTexts kReadTexts{"Read error!\nIndex = %d",
                                    "Read error!\nRead BYTE = %d\nPacket size = %d\nIndex = %d",
                                    "Read ok!\nPacket size = %dKB\nPacket num = %d\nTotal KB = %d"};

} // namespace

// Expects size and count within the limits of the header. The largest size, 65536 KB, gives
// 67108864 bytes, which fits the 32-bit block size.
void PacketTestProc(const PacketTestRecord& r) {
    const bool writing = r.direction == BlockDirection::Write;
    const auto& texts = writing ? kWriteTexts : kReadTexts;
    const auto size = static_cast<std::uint32_t>(r.blockSizeKb) * 1024u;
    // At least 1 MB is allocated, even for a 4 KB block; the transfers use the first part only.
    std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(size, 1u << 20));
    if (writing)
        FillBlockPattern(buffer, r.dataType);
    std::ofstream file(r.file, std::ios::binary | std::ios::trunc);
    if (!file)
        return;
    auto block = std::span(buffer).first(size);
    for (int index = 0; index < r.blockCount; ++index) {
        // The stop flag is optional. A stopped test ends without a message and leaves the blocks
        // stored so far in the file.
        if (r.stop && r.stop->load())
            return;
        if (!writing)
            std::fill(block.begin(), block.end(), 0);
        std::uint32_t bytes = 0;
        int result = writing ? r.card->WriteDMA(block, bytes) : r.card->ReadDMA(block, bytes);
        if (result <= 0)
            return r.report->Message(Format(texts.failed, index));
        // A short block ends the test before it is stored, so the file receives whole blocks only.
        if (bytes != size)
            return r.report->Message(
                Format(texts.shortTransfer, static_cast<int>(bytes), static_cast<int>(size), index));
        file.write(reinterpret_cast<const char*>(block.data()), size);
    }
    // Also reached with a count of 0, which leaves an empty file and a total of 0. At the upper
    // limits the product is 32767 * 65536 = 2147418112, still within an int.
    r.report->Message(Format(texts.done, r.blockSizeKb, r.blockCount, r.blockCount * r.blockSizeKb));
}

} // namespace devicewin
