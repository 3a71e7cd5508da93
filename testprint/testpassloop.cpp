// The test pass loop and the conversion of a pattern's feeds into feed-motor steps.

#include "testprint/testprintbase.h"

#include "device/deviceinterface.h"
#include "engine/colourpacking.h"
#include "engine/passloop.h"
#include "engine/pipeline.h"
#include "headdata/datatransfer.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/passsnapshot.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace testprint {

namespace {

using engine::passloop::AbortSet;
using engine::passloop::NowMs;

constexpr int kFreeBufferSliceMs = 50;
constexpr int kEndSliceMs = 100;
constexpr int kAfter32BitPackMs = 200;

// Entry i of a step table; 0 past either end.
double StepEntry(const IntList& list, std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(i)] : 0.0;
}

// A step count from a distance, truncated and never below 0; 0 without a pulse size.
std::int32_t Steps(double mm, double mmPerPulse) {
    if (!(mmPerPulse > 0))
        return 0;
    // The cap comes before the cast, because converting a double beyond the integer's range is
    // undefined. 10 mm at 0.03 mm a pulse is 333.3, so 333 steps.
    const double steps = std::trunc(mm / mmPerPulse);
    return steps > 0 ? engine::passloop::Clamp32(static_cast<std::int64_t>(std::min(steps, 2147483647.0)))
                     : 0;
}

} // namespace

bool CTestPrintBase::PackerTakesOutput() const {
    const auto& m = Param().MachineSettings;
    return engine::PackerTakesOutput(m.OutputBitWidth, m.OutputCardNum);
}

// FillAndPackColours answers with an empty optional when it did not handle the pass; then the
// channels are packed one by one, and a last call with pass -1 supplies the result.
bool CTestPrintBase::PackPass(int pass) {
    if (const auto packed = engine::FillAndPackColours(*this, ChannelCount(), pass))
        return *packed;
    for (int c = 0; c < ChannelCount(); ++c)
        engine::PackColourPass(*this, c, pass);
    return engine::PackColourPass(*this, 0, -1);
}

// Between slices the loop looks for an abort, a lost machine and the deadline, so the slice length
// bounds how long these go unnoticed.
bool CTestPrintBase::WaitForFreeBuffer(int sliceMs, bool pump) {
    const double deadline = NowMs() + m_nWaitLimitMs;
    while (!engine::PassBufferFreeEvent.Wait(sliceMs)) {
        if (pump && m_pTestFrame)
            m_pTestFrame->PumpMessages();
        if (AbortSet())
            return false;
        const bool lost = engine::passloop::MachineLost(m_pTestFrame);
        if (lost || NowMs() > deadline) {
            params::WriteLog(params::kCommandLog, lost
                                                      ? "Test print: the machine was lost while a pass waited"
                                                      : "Test print: no output buffer came free in time");
            machine::PrintAbortFlags[machine::kAbortJob] = 1;
            return false;
        }
    }
    // An abort can arrive in the same slice in which the buffer came free; the loop body does not
    // run then, so the flag is tested once more.
    return !AbortSet();
}

bool CTestPrintBase::RunPasses(std::int32_t& resultA, std::int32_t& resultB) {
    resultA = resultB = 0;
    if (m_nPassCount < 1)
        return WaitForFreeBuffer(kEndSliceMs, false);
    if (!m_pTestFrame || !m_pTestFrame->Device() || !Transfer(0))
        return false;
    const auto& m = Param().MachineSettings;
    const bool packs = PackerTakesOutput();
    for (int p = 0; p < m_nPassCount; ++p) {
        const double t0 = NowMs();
        ClearPassBuffers();
        if (packs) {
            DrawPass(p);
            // Layout waits until DrawPass has finished all channels, because one channel's
            // DrawChannel may write into another's rows and the strip range is taken over all of
            // them.
            for (int c = 0; c < ChannelCount(); ++c)
                Transfer(c)->PrepareTestPass();
        }
        const std::int32_t feed = GetPassFeed(p);
        const std::int32_t steps = FeedToSteps(feed);
        if (m_observer)
            m_observer(Snapshot(p, feed, steps));
        const double t1 = NowMs();
        if (packs) {
            PackPass(p);
            if (m.OutputBitWidth == 32 && m.OutputCardNum == 1 && m_bPacing)
                std::this_thread::sleep_for(std::chrono::milliseconds(kAfter32BitPackMs));
        }
        const double t2 = NowMs();
        const std::int32_t width = Transfer(0)->GetPassWidth();

        if (!WaitForFreeBuffer(kFreeBufferSliceMs, true))
            return false;
        std::uint8_t stop = 0;
        const std::uint8_t state = m_pTestFrame->Gate().MachineState();
        // When the wait fails the loop ends early, and the run still counts as successful if
        // `stop` came back 0.
        if (!WaitForPrintResume(state, stop))
            return stop == 0;
        // The record must be filled before FlipDirections, because it stores the Forward value
        // this pass was drawn with; flipping first would give a bidirectional pass the opposite
        // stroke.
        FillPassRecord(p, width, steps);
        TestJob().HandOverFilledBuffer(engine::passloop::PassSendWords(*this, width));
        FlipDirections();
        if (Param().SystemSettings.IsMakeLog == 1 || m_bPacing)
            SnapPassOrPause(m.HeadArrangement.ColorNo, p, SnapCaller::TestPrint);
        HandOverPass();
        // The boards are started once, when the first pass has already been handed over.
        if (p == 0 && !StartBoards())
            return false;
        WritePassTime(p, t0, t1, t2);
    }
    return WaitForFreeBuffer(kEndSliceMs, false);
}

void CTestPrintBase::FillPassRecord(int pass, std::int32_t width, std::int32_t steps) {
    CDataTransfer& first = *Transfer(0);
    device::PassCommandRecord& r = m_pTestFrame->Device()->PassRecord();
    // The record outlives jobs; a test starts from a clean one, so that no value of an earlier job
    // (a firing shift, a back feed) goes out with its passes.
    if (pass == 0)
        r = device::PassCommandRecord{};
    first.SetFeedOffsetMm(0.0);
    r.PassWidth = width;
    r.StartColumn = first.GetPassStartColumn();
    r.FeedPulses = steps;
    r.SkippedFeedPulses = 0;
    r.HasSkippedFeed = 0;
    r.LineFeedPulses = steps;
    r.TravelPulses = first.GetPassTravelPulses();
    // Only direction index 1 sets a return travel; otherwise the field keeps what the reset at
    // pass 0 gave it.
    if (m_pTestTask->DirectionIndex == 1)
        r.ReturnTravelPulses = r.TravelPulses;
    r.PassIndex = pass;
    r.ForwardStroke = first.Forward;
    r.BackFeedPulses = 0;
    r.ZDirection = 1;
    r.ZPulses = 0;
    r.ArcAnglePulses = 0;
    r.HeadLineBytes = engine::passloop::Clamp32(std::int64_t{first.ImageBytes} + first.LeftStripBytes +
                                                first.RightStripBytes);
    r.ResolutionX = m_pTestTask->PrintXResolution;
    r.DotBits = m_nTestBits;
}

bool CTestPrintBase::StartBoards() {
    // In offline debug mode the settings are sent but StartPrint is skipped, and the pass loop
    // goes on as if the boards had started.
    if (Param().SystemSettings.OfflineDebugMode != 0) {
        SendJobSettings(); // nothing moves
        return true;
    }
    return engine::passloop::StartPrint(*this);
}

void CTestPrintBase::WritePassTime(int pass, double t0, double t1, double t2) const {
    if (Param().SystemSettings.IsDebug == 0)
        return;
    char line[128];
    // The times are drawing with layout, packing with its optional pause, and the whole pass so
    // far, buffer wait included. Pass index 0 of 4 prints as "001 of 004".
    std::snprintf(line, sizeof line, "Pass %.3d of %.3d :  %.3f sec,  %.3f sec,  %.3f sec", pass + 1,
                  m_nPassCount, (t1 - t0) / 1000.0, (t2 - t1) / 1000.0, (NowMs() - t0) / 1000.0);
    params::WriteLog(params::kPassTimeLog, line, false);
}

bool CTestPrintBase::FeedMm(std::int32_t rows, double& mm) const {
    const auto& m = Param().MachineSettings;
    if (m.PrinterResolution <= 0)
        return false;
    // The print resolution is taken as a rounded multiple of PrinterResolution: 720 over 360 gives
    // 2, and with a real resolution of 360 that is 720 dots an inch, so 72 rows make 2.54 mm.
    // Below half of PrinterResolution the multiple is 0 and the next test fails.
    const double multiple =
        std::trunc(static_cast<double>(m_pTestTask->PrintYResolution) / m.PrinterResolution + 0.5);
    const double dotsPerInch = multiple * m.RealPrinterResolution;
    if (!(dotsPerInch > 0))
        return false;
    mm = rows / dotsPerInch * 25.4;
    return true;
}

std::int32_t CTestPrintBase::FeedToSteps(std::int32_t rows) {
    const auto& m = Param().MachineSettings;
    const auto& cal = m.Calibration;
    if (m.RollerFlatIfInstall == 1 && m.RollerFlatMode == 1)
        return RollFeedToSteps(rows);
    // StepFeatherIndex and StepCheckOption are the step-feather row and the split mode the launcher
    // chose (StepFeatherLinesIndex and StepCheckSplitMode).
    const int k = cal.StepFeatherIndex >= 0 && cal.StepFeatherIndex <= 4 ? cal.StepFeatherIndex : 0;
    const int mode = cal.StepCheckOption >= 0 && cal.StepCheckOption <= 4 ? cal.StepCheckOption : 0;
    // Tested before rows <= 0, because kYMotorMoveFeed is the smallest 32-bit integer and would
    // otherwise count as no feed.
    if (rows == kYMotorMoveFeed)
        return Steps(m.YMotorMoveLength, m_dMmPerPulseY);
    double mm = 0;
    if (rows <= 0 || !FeedMm(rows, mm))
        return 0;
    // The tables hold one run of ToTalPassList.size() entries for each step-feather row. With 20
    // entries, TotalPassIndex 3 and k = 2 the index is 43; an index past the table reads 0, which
    // leaves the feed uncorrected.
    const std::int64_t i = std::int64_t{m_pTestTask->TotalPassIndex} +
                           static_cast<std::int64_t>(Param().PrintModeLists.ToTalPassList.size()) * k;
    const IntList* whole = &cal.StepPass;
    const IntList* micro = &cal.StepPassMicro;
    if (mode == 2) {
        whole = &cal.StepPass_CW;
        micro = &cal.StepPassMicro_CW;
    } else if (mode == 3) {
        whole = &cal.StepPass_CWC;
        micro = &cal.StepPassMicro_CWC;
    } else if (mode == 4) {
        whole = &cal.StepPass_CWKWC;
        micro = &cal.StepPassMicro_CWKWC;
    }
    if (!(m.RealPrinterResolution > 0))
        return 0;
    // Micro corrections count twentieths of a pulse, whole ones rows at the real resolution. At
    // 0.01 mm a pulse and 254 rows an inch, 50 micro and 2 whole add 0.025 and 0.2 mm to a 5.08 mm
    // feed: 5.305 mm, or 530 steps. Summing in millimetres first means fractions are truncated
    // only once.
    return Steps(StepEntry(*micro, i) * m_dMmPerPulseY / 20 +
                     StepEntry(*whole, i) / m.RealPrinterResolution * 25.4 + mm,
                 m_dMmPerPulseY);
}

// Reached from FeedToSteps when the flat roller is installed and its mode is 1. It divides by
// MmPerPulseS instead of m_dMmPerPulseY and indexes the roller tables by TotalPassIndex alone,
// without the step-feather offset.
std::int32_t CTestPrintBase::RollFeedToSteps(std::int32_t rows) {
    const auto& m = Param().MachineSettings;
    const auto& cal = m.Calibration;
    if (rows == kYMotorMoveFeed)
        return Steps(m.YMotorMoveLength, m.MmPerPulseS);
    double mm = 0;
    if (rows <= 0 || !FeedMm(rows, mm) || !(m.RealPrinterResolution > 0))
        return 0;
    const IntList* whole = &cal.StepPassRoller;
    const IntList* micro = &cal.StepPassMicroRoller;
    if (cal.StepCheckOption == 2) {
        whole = &cal.StepPassRoller_CW;
        micro = &cal.StepPassMicroRoller_CW;
    } else if (cal.StepCheckOption == 3) {
        whole = &cal.StepPassRoller_CWC;
        micro = &cal.StepPassMicroRoller_CWC;
    } else if (cal.StepCheckOption == 4) {
        whole = &cal.StepPassRoller_CWKWC;
        micro = &cal.StepPassMicroRoller_CWKWC;
    }
    const std::int64_t i = m_pTestTask->TotalPassIndex;
    return Steps(StepEntry(*whole, i) / m.RealPrinterResolution * 25.4 +
                     StepEntry(*micro, i) * m.MmPerPulseS / 20 + mm,
                 m.MmPerPulseS);
}

} // namespace testprint
