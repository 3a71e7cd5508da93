#pragma once

// The DMA tests of the PCIe debug dialog, without a window: a counting stream to the card, a loop-back
// test of one byte value, a file sent through the card's loop-back and written back to a second file, and
// a block test that sends or fetches a number of blocks and keeps a copy in a file. Each runs on a worker
// of the dialog and tells it what happened through a TransferReport.

#include "device/pciecard.h"
#include "devicewin/pciedebug.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace devicewin {

// What the tests tell the dialog; the dialog shows each on its own thread.
class TransferReport {
public:
    virtual ~TransferReport() = default;
    virtual void ShowStreamed(std::string text) = 0; // the counting stream's megabytes
    virtual void ShowProgress(std::string text) = 0; // progress and results of the loop-back and file tests
    // A modal message; returns once it is dismissed.
    virtual void Message(std::string_view text) = 0;
    // Read all.
    virtual void RefreshRegisters() = 0;
};

inline constexpr std::uint32_t kIncValBlock = 1u << 20;
inline constexpr std::uint32_t kDmaTestBlock = 2u << 20;

struct IncValStreamRecord {
    device::CPcieCard* card = nullptr;
    const std::atomic<bool>* stop = nullptr; // IncValStreamStop
    TransferReport* report = nullptr;
    std::chrono::milliseconds highWaterWait{50};
};
// Groups of four equal bytes counting up from 0, wrapping after 255.
void FillCountingGroups(std::span<std::uint8_t> buffer);
void IncValStreamProc(const IncValStreamRecord& record);

struct DmaTestRecord {
    device::CPcieCard* primary = nullptr;
    device::CPcieCard* secondary = nullptr; // the dual tests only
    std::filesystem::path path;             // the file tests' input
    PcieDebugFlags* flags = nullptr;
    TransferReport* report = nullptr;
    int testNumber = 0; // what RunningDmaTest holds while this test runs
};
void DmaLoopbackProc(const DmaTestRecord& record);
void DmaLoopbackDualProc(const DmaTestRecord& record);
void DmaFileTestProc(const DmaTestRecord& record);
void DmaFileTestDualProc(const DmaTestRecord& record);

// The output of a file test: `tag` goes before the file name's extension, in the input's folder
// (img.prn gives img_dmatest.prn); a name without an extension gets it at its end.
std::filesystem::path DmaTestOutputPath(const std::filesystem::path& input, std::string_view tag);

enum class BlockDataType { Increase, Decrease, Random };
enum class BlockDirection { Write, Read };

// The ranges of the block test's size (KB) and count, checked before anything is allocated.
inline constexpr int kBlockSizeKbMin = 1;
inline constexpr int kBlockSizeKbMax = 65536;
inline constexpr int kBlockCountMin = 0;
inline constexpr int kBlockCountMax = 32767; // keeps the total in KB within 31 bits

struct PacketTestRecord {
    device::CPcieCard* card = nullptr;
    std::filesystem::path file; // "DMA_Write.bin" or "DMA_Read.bin" in the test folder
    int blockSizeKb = 4;
    int blockCount = 1;
    BlockDirection direction = BlockDirection::Write;
    BlockDataType dataType = BlockDataType::Increase;
    TransferReport* report = nullptr;
    const std::atomic<bool>* stop = nullptr; // the dialog closing
};
void FillBlockPattern(std::span<std::uint8_t> buffer, BlockDataType type);
void PacketTestProc(const PacketTestRecord& record);

} // namespace devicewin
