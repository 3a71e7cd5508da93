#pragma once

// The register tool's file tests: a whole file sent to the card in DMA blocks of 2 MB or in programmed-I/O
// blocks of 2048 bytes, read back into an output file beside it, and timed. Both follow the card's water
// marks: above high water they read from the card until low water before sending more.

#include "cardtool/cardwright.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace cardtool {

// What a test reaches of the dialog. Its calls come from the test's thread.
class FileTestHost {
public:
    virtual ~FileTestHost() = default;
    // The card that is current in the dialog now; the test asks again for every transfer.
    virtual device::CPcieCard* CurrentCard() = 0;
    virtual void AppendLog(std::string text) = 0;
    virtual void SetProgress(std::string text) = 0;
    virtual void ReadAll() = 0;
};

// A failing transfer is tried again after a pause, up to `maxRetries` times in a row; then the test gives
// up and says so in the log.
struct FileTestLimits {
    int maxRetries = 10;
    std::chrono::milliseconds retryPause{10};
};

struct FileTestRecord {
    std::filesystem::path input;
    FileTestHost* host = nullptr;
    CardwrightState* state = nullptr;
    const std::atomic<bool>* stop = nullptr; // raised when the dialog goes; the test ends at its next step
    FileTestLimits limits{};
};

void DmaFileTest(const FileTestRecord& record);
void PioFileTest(const FileTestRecord& record);

// data.bin gives data_dmatest.bin beside it; a name without an extension gets the tag at its end.
std::filesystem::path DmaFileTestOutput(const std::filesystem::path& input);
// data.bin gives data.bin_piotest.
std::filesystem::path PioFileTestOutput(const std::filesystem::path& input);

// A result line: `format` takes the seconds and the rate in MB/s; the rate of nothing, or of no time, is 0.
std::string ResultLine(const char* format, double seconds, std::uint64_t length)
    __attribute__((format(printf, 1, 0)));

} // namespace cardtool
