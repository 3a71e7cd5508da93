#pragma once

// The factory base of the test families and the run of one test print. A family is a table: one row per
// test code it accepts, giving the task geometry of the code and the pattern class that draws it; rows
// may add a width rule for the codes whose width follows from the media. SetupTestTask and PrintTest
// read the table, so a family needs no code of its own unless it has exceptions to add.
//
// RunTestPrint runs on the test-print thread and reaches the main window only through TestPrintFrame.

#include "device/boardsetup.h"
#include "engine/pipeline.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/testprintbase.h"
#include "testprint/testprintjob.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace testprint {

// A test print's fixed waits. The machine's values are the defaults; tests on the simulated machine,
// whose boards answer at once, shorten them.
struct TestPrintWaits {
    std::chrono::milliseconds beforeHeadInterface{100};
    std::chrono::milliseconds afterHeadInterface{50};
    std::chrono::milliseconds afterBoardSetup{100};
    device::BoardSetupWaits boardSetup{};
    engine::MonitorWaits monitor{};
};

// What a test print asks of the main window. Calls come from the test-print thread.
struct TestPrintFrame {
    // The engine's services: the machine state and its texts, the device object, the message pump.
    machine::FrameServices* services = nullptr;
    // True when the print lies on the media (width in bytes of one-bit dots; the frame may measure the
    // media and keep its edge) or fits the printable length (lines).
    std::function<bool(std::int32_t width, const TaskRecord& task)> checkPrintWidth;
    std::function<bool(std::int32_t lines, const TaskRecord& task)> checkPrintLength;
    std::function<void()> sendSeriesAxisSetup;
    // The Reset command, which ends a cancelled test print.
    std::function<void()> onReset;
    // The media edge in X pulses as the frame last measured it; negative or empty: not measured.
    std::function<std::int32_t()> mediaEdge;
    // The X distance in pulses of the last answer to 3515; empty: the boards' shared reply record.
    std::function<std::int32_t()> xDistance;
    // Empty: the calling thread sleeps.
    std::function<void(int ms)> sleep;
    // How long a wait for a board's report may last before the test print is given up.
    int boardWaitLimitMs = 60000;
    TestPrintWaits waits{};
};

// What the pattern objects of a test print get besides their task (see PatternContext).
struct PatternOptions {
    PassObserver observer;
    engine::EngineParts parts;
    bool pacing = true;
    std::filesystem::path fontFolder;
    // The clock of the printed date and time; empty: the system's.
    std::function<std::chrono::system_clock::time_point()> clock;
};

enum class XResolutionFrom : std::uint8_t {
    Job,         // the job's X resolution (CaliResolutionX when the job gives none)
    Calibration, // CaliResolutionX
};
enum class PassIndexFrom : std::uint8_t {
    Zero,
    One,
    Job, // the job's total-pass index; -1 gives 0
};
enum class ResolutionIndexFrom : std::uint8_t {
    Zero,
    Setting, // the Resolution setting
};
// Short names for the family tables.
inline constexpr auto kJob = XResolutionFrom::Job;
inline constexpr auto kCali = XResolutionFrom::Calibration;
inline constexpr auto kOne = PassIndexFrom::One;
inline constexpr auto kZero = ResolutionIndexFrom::Zero;

using PatternCreator = std::unique_ptr<CTestPrintBase> (*)(const PatternContext& context);
// Bytes per line of a code whose width follows from the settings; `task` holds what RunTestPrint has
// filled (its bits per pixel).
using WidthRule = std::int32_t (*)(const PrintParam& param, const TaskRecord& task);

struct TestCodeRow {
    TestPrintCode code = 0;
    std::int32_t lines = 0;
    std::int32_t baseWidth = 0; // bytes per line at X scale 1
    XResolutionFrom xResolution = XResolutionFrom::Calibration;
    std::int32_t direction = 0;
    PassIndexFrom totalPass = PassIndexFrom::Zero;
    ResolutionIndexFrom resolutionIndex = ResolutionIndexFrom::Zero;
    PatternCreator create = nullptr; // none: the code is accepted but prints nothing
    WidthRule width = nullptr;       // none: the base width times the X scale
};

template <class Pattern> std::unique_ptr<CTestPrintBase> Create(const PatternContext& context) {
    return std::make_unique<Pattern>(context);
}

class CTestFactroryBase {
public:
    // `rows` lives as long as the factory (a family's static table). `param` is the settings the factory
    // works with until the test-print thread hands it the published ones.
    explicit CTestFactroryBase(std::span<const TestCodeRow> rows,
                               std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
    virtual ~CTestFactroryBase();
    CTestFactroryBase(const CTestFactroryBase&) = delete;
    CTestFactroryBase& operator=(const CTestFactroryBase&) = delete;

    // The task geometry of an accepted code (anything else leaves the task alone).
    virtual void SetupTestTask(TestPrintCode code);
    // Creates the pattern of an accepted code, prints it once through the engine and deletes it.
    virtual void PrintTest(TestPrintCode code);

    // The task of a test as RunTestPrint fills it before any check: the factory's values, the job's bits
    // per pixel (-1: the BitsPerPixel setting) and the geometry of the code.
    void PrepareTask(TestPrintCode code, std::int32_t bitsPerPixel);
    // The pattern of an accepted code for the factory's task, not yet printed; null for any other code
    // (or one whose pattern is not built), and for a pattern that refused its settings (the operator is
    // told why).
    std::unique_ptr<CTestPrintBase> CreatePattern(TestPrintCode code);

    // One test print on the calling thread: false when the width or length check refused it, the code
    // is not accepted or the machine was lost while parking, true otherwise.
    bool RunTestPrint(TestPrintFrame& frame, TestPrintCode code, std::int32_t totalPassIndex,
                      std::int32_t speedIndex, std::int32_t xResolution, std::int32_t bitsPerPixel);

    bool Accepts(TestPrintCode code) const { return RowOf(code) != nullptr; }
    const TestCodeRow* RowOf(TestPrintCode code) const;
    const PrintParam& Param() const { return *m_pParam; }
    void SetSettings(std::shared_ptr<const PrintParam> param);

    // The factory's values, as the patterns and the run read them.
    TestPrintFrame* m_pMainFrame = nullptr;
    std::shared_ptr<const PrintParam> m_pParam;
    TaskRecord m_Task;
    double m_dScale = 1.0;
    std::int32_t m_nXStart = 0;
    std::int32_t m_nTotalPassIndex = -1;
    std::int32_t m_nSpeedIndex = -1;
    std::int32_t m_nXResolution = 0;
    PatternOptions m_Options;

private:
    class Run;
    std::span<const TestCodeRow> rows_;
};

} // namespace testprint
