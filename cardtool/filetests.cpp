/*
 * Copies a file through the card and back into an output file, by DMA or by PIO, and times both
 * directions. FileTest holds the streams, byte counts and retry rule; DmaTest and PioTest add the
 * transfers. A run opens the files, sends zero-padded blocks, reads back what was sent and logs
 * the rates. When the card signals high water during sending, blocks are drained into the output
 * first, and the later read-back continues from there. Each test runs on its caller's thread and
 * reaches the window through the host.
 */
#include "cardtool/filetests.h"

#include "devicewin/pcietransfertests.h"
#include "platform/cardregisters.h"
#include "platform/events.h"
#include "platform/slicedwait.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace cardtool {

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform::cardreg;

constexpr std::uint64_t kMegabyte = 1u << 20;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// An empty input gives just the offset instead of a division by zero. With scale 50 and offset 50
// the DMA read-back fills the second half: 3 of 4 blocks give 37.5, cut to 37, plus 50, so 87.
int Percent(std::uint64_t part, std::uint64_t whole, int scale, int offset = 0) {
    return whole == 0
               ? offset
               : static_cast<int>(static_cast<double>(part) / static_cast<double>(whole) * scale) + offset;
}

// What both tests share: the files, the counters, the retries and the way into the dialog.
class FileTest {
public:
    // Only a reference is kept, so the record must outlive the test, as it does in the two entry
    // functions.
    explicit FileTest(const FileTestRecord& r) : r_(r) {}

protected:
    bool Open(const std::filesystem::path& output) {
        in_.open(r_.input, std::ios::binary);
        if (!in_)
            return false;
        out_.open(output, std::ios::binary | std::ios::trunc);
        if (!out_)
            return false;
        std::error_code error;
        auto size = std::filesystem::file_size(r_.input, error);
        // Without a size the length is 0, so the send loop does not run and the output stays
        // empty.
        length_ = error ? 0 : size;
        toSend_ = length_;
        return true;
    }

    // Also true once the test gave up by itself; the transfer loops rely on this, since a failed
    // transfer leaves their byte counts unchanged.
    bool Stopped() const { return gaveUp_ || (r_.stop && r_.stop->load()); }
    device::CPcieCard* Card() const { return r_.host->CurrentCard(); }
    void Log(std::string text) const { r_.host->AppendLog(std::move(text)); }
    void Progress(std::string text) const { r_.host->SetProgress(std::move(text)); }

    // Reads the next input block, zero-padded; the bytes read.
    std::size_t ReadInput(std::span<std::uint8_t> block) {
        std::fill(block.begin(), block.end(), 0);
        in_.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        return static_cast<std::size_t>(in_.gcount());
    }
    // Writes what was read back, never beyond the input's length.
    void WriteOutput(std::span<const std::uint8_t> bytes) {
        // For 5000 input bytes in blocks of 2048 the third call writes 904 bytes and later ones
        // none, which cuts off the padding that came back. The inner min keeps the unsigned
        // subtraction from wrapping.
        auto n = std::min<std::uint64_t>(bytes.size(), length_ - std::min(written_, length_));
        out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
        written_ += n;
    }

    void Succeeded() { failuresInRow_ = 0; }
    // Counts a failed transfer; after too many in a row the test gives up. A short pause lets the card
    // recover before the next try.
    void Failed() {
        ++failures_;
        // With maxRetries 3 the fourth failure in a row ends the test. A success in between resets
        // this count, while failures_ keeps the total for the result text.
        if (++failuresInRow_ > r_.limits.maxRetries) {
            gaveUp_ = true;
            Log(Format("Test stopped after %d failed transfers in a row.\r\n", failuresInRow_));
            return;
        }
        platform::SleepUnless(static_cast<int>(r_.limits.retryPause.count()), 10,
                              [this] { return r_.stop && r_.stop->load(); });
    }

    // The result text's last lines, the final progress and Read All.
    void Finish(std::string result) {
        // Tests the window's stop flag and not Stopped(), so a test that gave up still reports its
        // result and failures, whereas a closing window gets nothing more posted.
        if (r_.stop && r_.stop->load())
            return;
        if (failures_ > 0)
            result += Format("Failed transfers: %llu\r\n", static_cast<unsigned long long>(failures_));
        Log(std::move(result));
        Progress("100%");
        r_.host->ReadAll();
    }

    const FileTestRecord& r_;
    std::ifstream in_;
    std::ofstream out_;
    // length_ and toSend_ count input bytes; sent_ and readBack_ count bytes moved by the card,
    // padding included. A 3 MiB file sent as two full 2 MiB blocks takes toSend_ from 3 to 1 to 0
    // MiB while sent_ reaches 4 MiB. Reading back runs until readBack_ reaches sent_, and
    // WriteOutput still stores only 3 MiB.
    std::uint64_t length_ = 0;
    std::uint64_t toSend_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t readBack_ = 0;
    std::uint64_t written_ = 0;
    Clock::duration writeTime_{};
    Clock::duration readTime_{};

private:
    std::uint64_t failures_ = 0;
    int failuresInRow_ = 0;
    bool gaveUp_ = false;
};

class DmaTest : public FileTest {
public:
    using FileTest::FileTest;

    void Run() {
        if (!Open(DmaFileTestOutput(r_.input)))
            return;
        Progress("0%");
        send_.resize(kTransferBuffer);
        receive_.resize(kTransferBuffer);
        Log("Begin DDR loop");
        Send();
        std::string result = ResultLine("DMA to device: (%.8fs  %.4fM/s)\r\n", Seconds(writeTime_), length_);
        // The option is read live, so a tick made while sending skips the read-back.
        if (!r_.state->DmaWriteOnly && !Stopped()) {
            ReadBack();
            result += ResultLine("DMA from device: (%.8fs  %.4fM/s)\r\n", Seconds(readTime_), length_);
        }
        Finish(std::move(result));
    }

private:
    std::uint32_t IntStatus() const {
        std::uint32_t status = 0; // a failed read counts as no mark
        if (auto* card = Card())
            card->ReadRegister(VIRTEX5_INT_PENDING, status);
        return status;
    }

    void Send() {
        bool readNext = true;
        std::size_t r = 0;
        while (toSend_ > 0 && !Stopped()) {
            // Sending pauses above high water and resumes at low water or once all that was sent
            // is back, so it does not stop and start around a single level. Write-only mode skips
            // the check, as nothing is then read back.
            if (!r_.state->DmaWriteOnly && (IntStatus() & kIntStatusAboveHighWater)) {
                Log(">>>>>>>>>>>> Meet high water mark in DDR loop");
                Drain();
                Log("<<<<<<<<<<<<<<< Exit high water!!");
                if (Stopped())
                    return;
            }
            // After a failed write the block stays in send_ and r keeps its length, so the retry
            // sends the same data and no input is skipped.
            if (readNext && (r = ReadInput(send_)) == 0)
                return; // the file is shorter than it was
            auto* card = Card();
            std::uint32_t n = 0;
            auto start = Clock::now();
            int result = card ? card->WriteDMA(send_, n) : 0;
            auto elapsed = Clock::now() - start;
            readNext = result > 0;
            if (!readNext) {
                // the card driver keeps no error code of its own: the transfer's result stands for it
                Log(Format("Write Error: 0x%X!!!\r\n", static_cast<unsigned>(result)));
                Failed();
                continue;
            }
            Succeeded();
            writeTime_ += elapsed;
            sent_ += n;
            toSend_ -= std::min<std::uint64_t>(r, toSend_);
            Progress(Format("%d%%", Percent(sent_, length_, 50)));
        }
    }

    // One block from the card; false (counted) when nothing came.
    bool ReadBlock(std::uint32_t& n, Clock::duration* elapsed = nullptr) {
        std::fill(receive_.begin(), receive_.end(), 0);
        auto* card = Card();
        auto start = Clock::now();
        int result = card ? card->ReadDMA(receive_, n) : 0;
        // Drain passes no pointer, so blocks read during sending do not count towards the read
        // time.
        if (elapsed)
            *elapsed = Clock::now() - start;
        // A result without bytes counts as a failure too: it would not move readBack_, and the
        // loops could run on without end.
        if (result <= 0 || n == 0) {
            Failed();
            return false;
        }
        Succeeded();
        readBack_ += n;
        return true;
    }

    // Reads until the card reports low water, or until all that was sent is back.
    void Drain() {
        // A failed status read gives 0, which is not low water, so draining then goes on until
        // readBack_ reaches sent_.
        while (!Stopped() && readBack_ < sent_ && !(IntStatus() & kIntStatusBelowLowWater)) {
            std::uint32_t n = 0;
            if (!ReadBlock(n))
                continue;
            WriteOutput(std::span(receive_).first(n));
            if (r_.state->VerboseLog)
                LogBlock(10);
        }
    }

    void ReadBack() {
        while (sent_ > readBack_ && !Stopped()) {
            std::uint32_t n = 0;
            Clock::duration elapsed{};
            if (!ReadBlock(n, &elapsed))
                continue;
            readTime_ += elapsed;
            WriteOutput(std::span(receive_).first(n));
            Progress(Format("%d%%", Percent(readBack_, length_, 50, 50)));
            if (r_.state->VerboseLog) {
                LogBlock(2);
                if (IntStatus() & kIntStatusBelowLowWater)
                    Log("====!!!Low water!!!===\r\n");
            }
        }
    }

    // The block's first 16-bit word and the one in its middle, the card's pointers, and a line break
    // when the first word is a multiple of `breakEvery`.
    void LogBlock(int breakEvery) {
        auto first = static_cast<std::int16_t>(platform::GetLe16(receive_, 0));
        auto middle = static_cast<std::int16_t>(platform::GetLe16(receive_, kTransferBuffer / 2));
        // The words are signed and widen to int, so 0xFFFE prints as FFFFFFFE.
        std::string text =
            Format("%X %X ", static_cast<unsigned>(int{first}), static_cast<unsigned>(int{middle}));
        std::uint32_t wr = 0, rd = 0;
        auto* card = Card();
        if (card && card->ReadRegister(CUR_WR, wr) && card->ReadRegister(CUR_RD, rd))
            text += Format("(%X-%X)", wr, rd);
        if (first % breakEvery == 0)
            text += "\r\n";
        Log(std::move(text));
    }

    std::vector<std::uint8_t> send_;
    std::vector<std::uint8_t> receive_;
};

class PioTest : public FileTest {
public:
    using FileTest::FileTest;

    void Run() {
        if (!Open(PioFileTestOutput(r_.input)))
            return;
        Progress("0%");
        Send();
        ReadBack();
        // Checked before Finish as well, because this test logs a line of its own first.
        if (r_.stop && r_.stop->load())
            return;
        Log(ResultLine("PIO to device: (%.8fs  %.4fM/s)\r\n", Seconds(writeTime_), length_));
        Progress("100%");
        Finish(ResultLine("PIO from device: (%.8fs  %.4fM/s)\r\n", Seconds(readTime_), length_));
    }

private:
    // The file test uses this one request in both directions, whatever the window's format and BAR
    // lists show.
    static constexpr platform::PioRequest kRequest{3, 0, 0, kPioBlock};

    bool Transfer(bool write, Clock::duration& elapsed) {
        auto* card = Card();
        std::uint32_t count = 0;
        auto start = Clock::now();
        bool done =
            card && (write ? card->PioWrite(kRequest, send_) : card->PioRead(kRequest, receive_, count));
        elapsed = Clock::now() - start;
        if (!done) {
            Failed();
            return false;
        }
        Succeeded();
        return true;
    }

    // One block back from the card into the output; false when the read failed.
    bool ReadBlock(Clock::duration& elapsed) {
        receive_.fill(0);
        if (!Transfer(false, elapsed))
            return false;
        readBack_ += kPioBlock;
        WriteOutput(receive_);
        return true;
    }

    void Send() {
        bool readNext = true;
        std::size_t r = 0;
        while (toSend_ > 0 && !Stopped()) {
            // Shared by the draining reads and the write; Transfer overwrites it each time, so
            // draining does not count as write time.
            Clock::duration elapsed{};
            // the flags change only through the card's notifications
            if (r_.state->HighWaterFlag && !r_.state->LowWaterFlag)
                while (!r_.state->LowWaterFlag && readBack_ < sent_ && !Stopped())
                    ReadBlock(elapsed);
            if (readNext && (r = ReadInput(send_)) == 0)
                return;
            readNext = Transfer(true, elapsed);
            if (!readNext)
                continue;
            writeTime_ += elapsed;
            toSend_ -= std::min<std::uint64_t>(r, toSend_);
            sent_ += kPioBlock;
        }
    }

    void ReadBack() {
        while (sent_ > readBack_ && !Stopped()) {
            Clock::duration elapsed{};
            if (!ReadBlock(elapsed))
                continue;
            readTime_ += elapsed;
            // With 2048-byte blocks this holds once in 512 reads, which spares the window an
            // update per block.
            if (readBack_ % kMegabyte == 0)
                Progress(Format("%d%%", Percent(readBack_, length_, 100)));
        }
    }

    std::array<std::uint8_t, kPioBlock> send_{};
    std::array<std::uint8_t, kPioBlock> receive_{};
};

} // namespace

// Runs on the calling thread and returns when the test has finished, given up or been stopped.
void DmaFileTest(const FileTestRecord& record) {
    DmaTest(record).Run();
}

void PioFileTest(const FileTestRecord& record) {
    PioTest(record).Run();
}

std::filesystem::path DmaFileTestOutput(const std::filesystem::path& input) {
    return devicewin::DmaTestOutputPath(input, "_dmatest");
}

std::filesystem::path PioFileTestOutput(const std::filesystem::path& input) {
    auto output = input;
    // Appends to the whole name, extension included: data.bin gives data.bin_piotest in the same
    // folder.
    output += "_piotest";
    return output;
}

// The format must take two doubles, the seconds and then the rate in units of 1048576 bytes:
// 10485760 bytes in 2 s give 5. No data or no measured time gives a rate of 0 rather than a
// division by zero.
std::string ResultLine(const char* format, double seconds, std::uint64_t length) {
    double rate = length == 0 || seconds <= 0 ? 0 : static_cast<double>(length) / seconds / kMegabyte;
    return Format(format, seconds, rate);
}

} // namespace cardtool
