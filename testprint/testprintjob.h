#pragma once

// The test numbers and the record a launcher hands to the test-print thread.

#include <cstdint>
#include <memory>

namespace testprint {

class CTestFactroryBase;
struct TestPrintFrame;

// TestPrintCode: the number that selects a test. 7 and 11 to 13 are not used.
using TestPrintCode = std::int32_t;
namespace code {
inline constexpr TestPrintCode kHoriAlign = 0;
inline constexpr TestPrintCode kHoriCheck = 1;
inline constexpr TestPrintCode kFeedStep = 2;
inline constexpr TestPrintCode kFeedStepShort = 3;
inline constexpr TestPrintCode kFeedStepCheck = 4;
inline constexpr TestPrintCode kVertArrange = 5;
inline constexpr TestPrintCode kNozzleCheck = 6;
inline constexpr TestPrintCode kPlatformLevel = 8;
inline constexpr TestPrintCode kSkew = 9;
inline constexpr TestPrintCode kVertCorrection = 10;
inline constexpr TestPrintCode kBidiEffect = 14;
inline constexpr TestPrintCode kFeedStepFull = 15;
inline constexpr TestPrintCode kYMotorCali = 16;
inline constexpr TestPrintCode kFeedStepWholeTable = 17;
inline constexpr TestPrintCode kSpecial = 18;
} // namespace code

// The operation type a launcher asks the machine state machine for before it starts a test.
inline constexpr std::uint8_t kTestPrintOperation = 7;

// Allocated by the launcher; the test-print thread owns it (and the factory in it) from its start and
// frees both after the test. -1 in a value field leaves it to the settings.
struct TestPrintJob {
    TestPrintCode TestCode = 0;
    std::int32_t SpeedIndex = -1;     // -1: the Speed setting
    std::int32_t TotalPassIndex = -1; // -1: the first entry of ToTalPassList
    std::int32_t XResolution = -1;    // -1: not given (CaliResolutionX)
    std::int32_t BitsPerPixel = -1;   // -1: the BitsPerPixel setting
    TestPrintFrame* MainFrame = nullptr;
    std::unique_ptr<CTestFactroryBase> Factory;

    TestPrintJob();
    ~TestPrintJob();
    TestPrintJob(TestPrintJob&&) noexcept;
    TestPrintJob& operator=(TestPrintJob&&) noexcept;
};

} // namespace testprint
