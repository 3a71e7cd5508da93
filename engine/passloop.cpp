/*
 * Supplies the steps from which a pass loop is put together: starting the boards, waiting for an
 * output buffer, filling the feed fields of a pass record, and ending normally or by one of two
 * stop paths. The functions keep no state of their own; they work on the CPrint they are given,
 * the machine's abort flag and events, and the caller's Stops. WaitForFreeBuffer records in Stops
 * whether a cancel or a stop at a pass boundary ended the wait, and StopPathB reads the resume
 * line and quiet byte from it. StartPrint also releases the pass monitor, which holds the first
 * pass until the print start is marked as sent.
 */
#include "engine/passloop.h"

#include "device/commandcodes.h"
#include "device/deviceinterface.h"
#include "engine/pipeline.h"
#include "engine/print.h"
#include "headdata/datatransfer.h"
#include "headdata/loaddata.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/slicedwait.h"
#include "params/jobvalues.h"
#include "params/logwriter.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/history.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace engine::passloop {

// Steady clock, so a change of the system time cannot distort a measured span. The value is good
// for differences, not as a time of day.
double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// No frame counts as lost. The comparison relies on the order of the state codes, so a new code
// for a connected machine must lie above kConnecting.
bool MachineLost(machine::FrameServices* frame) {
    return !frame || frame->Gate().MachineState() <= machine::state::kConnecting;
}

bool AbortSet() {
    return machine::PrintAbortFlags[machine::kAbortJob] != 0;
}

EngineParts WithPackers(EngineParts parts, PackerProvider* owned) {
    if (!parts.packers)
        parts.packers = owned;
    return parts;
}

// The row offset moves before the plane for `pass` is chosen; a job without random masks leaves
// both untouched.
void AdvancePassMasks(CPrint& job, std::int32_t step, int pass) {
    const PassStageClock::Span span(job.StageClock(), PassStage::Masks);
    if (!job.HasRandomMasks())
        return;
    job.AdvanceMaskRow(step);
    job.SelectMaskPlane(pass);
}

std::array<std::int32_t, 6> LocalStartTime() {
    const auto t = tasks::LocalHistoryTime(std::chrono::system_clock::now());
    if (!t)
        return {0, 0, 0, -1, -1, -1};
    return {t->Year, t->Month, t->Day, t->Hour, t->Minute, t->Second};
}

// Zero means the area cannot be worked out, because the task or a usable resolution is missing.
double JobArea(const CPrint& job, bool withVerticalCopies) {
    if (!job.JobTask())
        return 0;
    const auto& m = job.Param().MachineSettings;
    const TaskRecord& t = *job.JobTask();
    if (t.PrintXResolution <= 0 || m.PrinterResolution <= 0)
        return 0;
    // Dots to inches to metres: 1000 bytes at 200 dots per inch are 8000 dots, 40 inches or 1.016
    // m. At 2 bits per pixel the same bytes cover half of that, 0.508 m.
    double w = t.BytesPerLine * 8.0 / t.PrintXResolution * kMmPerInch / 1000.0;
    if (job.JobBitsPerPixel() > 1)
        w /= job.JobBitsPerPixel();
    if (t.HorizontalCopies > 1) {
        const int copies = std::min(t.HorizontalCopies, 64);
        std::vector<std::int32_t> gaps(static_cast<std::size_t>(copies)), bytes(gaps.size());
        GetTaskGapOffsets(job.Param(), gaps, bytes, copies, 1, t.PrintXResolution);
        double gapMm = 0;
        for (std::int32_t g : gaps)
            gapMm += g;
        w = t.HorizontalCopies * w + gapMm / 1000.0;
    }
    // Adding 0.5 before cutting rounds to the nearest whole multiple: 720 over 360 gives 2.
    // Multiplied by the real resolution, say 360.5, that makes 721 lines per inch, so the height
    // follows the real pitch and not the nominal one.
    const double multiple = std::trunc(static_cast<double>(t.PrintYResolution) / m.PrinterResolution + 0.5);
    const double dots = multiple * m.RealPrinterResolution;
    // Written as a negation so that a NaN is turned away together with zero and negative values.
    if (!(dots > 0))
        return 0;
    const double h = t.LineCount / dots * kMmPerInch / 1000.0;
    return (withVerticalCopies ? t.VerticalCopies : 1) * w * h;
}

// Needs a job with a task. Sums are kept in 64 bits and saturated once at the end, so a huge job
// gives the largest 32-bit value and does not wrap.
std::int32_t JobWidthBytes(const CPrint& job, std::int64_t lineBytes, std::int64_t loaderBytes,
                           bool sixOrigins) {
    const auto& m = job.Param().MachineSettings;
    const TaskRecord& t = *job.JobTask();
    const std::int32_t copies = t.HorizontalCopies;
    if (copies <= 1)
        return Clamp32(lineBytes);
    std::int64_t width = 0;
    if (sixOrigins) {
        const double xres = t.PrintXResolution;
        const double w = xres > 0 ? t.BytesPerLine * 8.0 / xres * kMmPerInch : 0.0;
        auto entry = [](const IntList& list, std::size_t i) { return i < list.size() ? list[i] : 0; };
        // Six origins have five distances between them. Each is the paper left beside the image
        // plus the next gap, in whole millimetres: paper 300, image 254 and gap 10 give 56 mm,
        // which at 100 dots per inch is 27 bytes. Without a paper width the gap counts alone, and
        // entries beyond a list's end read as 0.
        for (std::size_t i = 1; i < 6; ++i) {
            const std::int32_t paper = entry(m.PaperWidthList, i - 1);
            const std::int32_t gap = entry(m.MultiTaskGapHoriList, i);
            const double o = paper != 0 ? std::trunc(paper - w + gap) : gap;
            // The clamp comes before the cast because converting a double outside the integer's
            // range is undefined.
            width += static_cast<std::int64_t>(std::clamp(o / kMmPerInch * xres * 0.125, -2e9, 2e9));
        }
        return Clamp32(width + loaderBytes * copies);
    }
    std::vector<std::int32_t> gaps(static_cast<std::size_t>(std::min(copies, 64)));
    std::vector<std::int32_t> gapBytes(gaps.size());
    GetTaskGapOffsets(job.Param(), gaps, gapBytes, static_cast<int>(gaps.size()), 1, t.PrintXResolution);
    // The gap bytes count one bit per dot, so they are scaled by the pixel depth before the lines'
    // bytes are added.
    for (std::int32_t v : gapBytes)
        width += std::int64_t{v} * job.JobBitsPerPixel();
    return Clamp32(width + std::int64_t{copies} * lineBytes);
}

void WriteJobHistory(const CPrint& job, const std::array<std::int32_t, 6>& start, double area,
                     int printedPasses, int totalPasses) {
    if (!job.JobTask())
        return;
    // A negative hour is LocalStartTime's mark for an unknown time and leaves `when` empty.
    std::optional<tasks::HistoryTime> when;
    if (start[3] >= 0)
        when = tasks::HistoryTime{start[0], start[1], start[2], start[3], start[4], start[5]};
    tasks::WriteHistory(tasks::HistoryJobOf(*job.JobTask(), job.Param().PrintModeLists.ToTalPassList, when),
                        area, printedPasses, totalPasses);
}

// When the job goes on, the line counters and the quiet byte stay as they were. A stop changes
// `fedLines` itself, so asking again after a stop would move the resume point back a second time.
bool CheckPassStop(CPrint& job, std::int32_t& fedLines, std::int32_t& resumeLines, std::uint8_t& quiet) {
    std::uint8_t abortReason = 0;
    const std::uint8_t state = job.JobFrame() ? job.JobFrame()->Gate().MachineState() : 0;
    if (job.WaitForPrintResume(state, abortReason))
        return true;
    const auto& m = job.Param().MachineSettings;
    std::int64_t back = 0;
    if (job.YMultiple() == 1 && job.Passes() == 1) {
        const double multiple =
            m.PrinterResolution > 0 && job.JobTask()
                ? std::trunc(static_cast<double>(job.JobTask()->PrintYResolution) / m.PrinterResolution + 0.5)
                : 0.0;
        back = static_cast<std::int64_t>(std::trunc(multiple * m.RealPrinterResolution * 20 / kMmPerInch));
    } else {
        back = std::int64_t{job.YMultiple()} * job.LinesPerPass();
    }
    // The resume point lies before the first line, not before the media's start.
    fedLines = Clamp32(std::max<std::int64_t>(std::int64_t{fedLines} - back, 0));
    resumeLines = fedLines;
    if (job.JobTaskView()) {
        job.JobTaskView()->SetRemainingTimeText("");
        job.JobTaskView()->SetTaskStateText(res::LoadString(res::kTaskHeld));
    }
    // A stop with an abort reason is not quiet, and StopPathB then raises the abort flag.
    quiet = abortReason != 0 ? 0 : 1;
    return false;
}

bool WaitForFreeBuffer(CPrint& job, int sliceMs, bool pump, bool coverLoop, Stops& stops,
                       const std::function<bool(std::int32_t&, std::uint8_t&)>& checkStop) {
    // The sender frees the buffer once it has sent the pass before; its own sends are bounded, and an
    // operator's pause (inside checkStop) does not count against the limit.
    bool stopped = false;
    const machine::WaitEnd end = machine::WaitForEvent(
        PassBufferFreeEvent, {.limit = kJobEndLimit,
                              .slice = std::chrono::milliseconds(sliceMs),
                              .stop = [&stopped] { return stopped || AbortSet(); },
                              .gate = job.JobFrame() ? &job.JobFrame()->Gate() : nullptr,
                              .between =
                                  [&] {
                                      if (pump && job.JobFrame())
                                          job.JobFrame()->PumpMessages();
                                      if (!checkStop(stops.resumeLines, stops.quiet)) {
                                          // Both a boundary stop and a cancel end the wait through
                                          // its stop test; stopB tells them apart afterwards.
                                          stops.stopB = true;
                                          stopped = true;
                                      }
                                  }});
    // Tested before the abort flag and before the second check, since checkStop has already given
    // its answer and may have moved the resume point.
    if (stops.stopB)
        return false;
    if (end == machine::WaitEnd::TimedOut)
        job.StopJob("the pass sender did not take a pass in time");
    if (end == machine::WaitEnd::MachineLost && coverLoop)
        machine::PrintAbortFlags[machine::kAbortJob] = 1;
    if (AbortSet()) {
        stops.stopA = true;
        return false;
    }
    // Asked once more after the wait, so the boundary is checked even when a buffer was free at
    // once.
    if (!checkStop(stops.resumeLines, stops.quiet)) {
        stops.stopB = true;
        return false;
    }
    return true;
}

// `blankFeed` carries the feed of a blank run from record to record. Two blank passes of 100
// pulses set BlankRunStart on the first and raise the sum to 200; the next printed pass gets
// HasSkippedFeed with 200 pulses and clears the sum.
void FillBlankFeeds(CDataTransfer& first, device::PassCommandRecord& r, std::int32_t& blankFeed,
                    std::int32_t curStep, bool lastPass) {
    r.FeedPulses = first.GetFeedPulses(-1);
    if (first.BlankPass != 0 && !lastPass) {
        r.BlankRunStart = blankFeed == 0 ? 1 : 0;
        r.HasSkippedFeed = 0;
        blankFeed = Clamp32(std::int64_t{blankFeed} + first.GetFeedPulses(curStep));
    } else if (first.BlankPass != 0) {
        // No printed pass follows a blank last pass, so this record has to carry the collected
        // feed plus its own.
        r.BlankRunStart = 0;
        r.HasSkippedFeed = 1;
        r.SkippedFeedPulses = Clamp32(std::int64_t{blankFeed} + first.GetFeedPulses(-1));
    } else {
        r.BlankRunStart = 0;
        r.HasSkippedFeed = blankFeed != 0 ? 1 : 0;
        if (blankFeed != 0)
            r.SkippedFeedPulses = blankFeed;
        blankFeed = 0;
    }
}

// The product is formed in 64 bits. For 1000 columns and 128 holes without extra blank holes it is
// 128000; merging halves that to 64000 and the 128-hole rule doubles it back to 128000. An empty
// MergeBit list means no merging.
std::int64_t PassSendWords(const CPrint& job, std::int32_t passWidth) {
    const auto& h = job.Param().MachineSettings.HeadArrangement;
    std::int64_t words =
        std::int64_t{passWidth} * (std::int64_t{h.HeadHoleNo} + h.PreBlankHoleNo + h.PostBlankHoleNo);
    if (!h.MergeBit.empty() && h.MergeBit.front() != -1)
        words /= 2;
    if (h.HeadHoleNo == 128)
        words *= 2;
    return words;
}

bool StartPrint(CPrint& job) {
    const auto& m = job.Param().MachineSettings;
    device::CZorVanDeviceInterface* device = job.JobFrame()->Device();
    // The debug mode waits for no motion and ignores the send results, yet still marks the print
    // start as sent.
    if (job.OfflineDebugMode() != 0) {
        job.SendJobSettings();
        device->SendCommand(device::kPrintStartCommand, -1, -1, -1, -1, 0);
        job.MarkPrintStartSent();
        return true;
    }
    if (m.CarriageIfInstall == 1 && m.Origin == 1 && m.CarriageAutoDetectHeight == 1) {
        // The flag is down during this earlier move, so the pass monitor does not take its report
        // for the start position.
        machine::StartPositionSentFlag = 0;
        job.MoveToPrintStart();
    }
    // The events are cleared before the command goes out, because a reply could arrive before
    // SendCommand returns. One move serves two waiters: this function waits for MotionDoneEvent,
    // the pass monitor for PassMotionDoneEvent.
    machine::StartPositionSentFlag = 1;
    machine::MotionDoneEvent.Reset();
    machine::PassMotionDoneEvent.Reset();
    device->SendCommand(device::kCarriageToXCommand, job.StartOffset(), -1, -1, -1, 0);
    switch (machine::WaitForEvent(machine::MotionDoneEvent,
                                  job.JobWait(job.BoardReplyLimit(), kStartMotionSliceMs))) {
    case machine::WaitEnd::Done:
        break;
    case machine::WaitEnd::TimedOut:
        job.StopJob("the boards did not report the start position in time");
        device->StopSendingPrintData();
        return false;
    case machine::WaitEnd::MachineLost:
        job.StopJob("the machine was lost while moving to the start position", false);
        device->StopSendingPrintData();
        return false;
    case machine::WaitEnd::Stopped:
        // Raising the flag also ends the other waits that look at it, the pass monitor's among
        // them.
        machine::PrintAbortFlags[machine::kAbortJob] = 1;
        device->StopSendingPrintData();
        return false;
    }
    if (!job.SendJobSettings()) {
        job.StopJob("the boards did not take the job's settings");
        return false;
    }
    if (device->SendCommand(device::kPrintStartCommand, -1, -1, -1, -1, 0) == -1) {
        job.StopJob("the print start could not be sent");
        return false;
    }
    // Marked after the settings and the start command have both gone out; the monitor's first
    // carriage move waits for this mark.
    job.MarkPrintStartSent();
    return true;
}

bool CheckLoaderRead(CPrint& job) {
    if (!job.JobLoader())
        return true;
    const LoadFault fault = job.JobLoader()->LastFault();
    if (fault != LoadFault::ReadFailed && fault != LoadFault::ShortRead)
        return true;
    // With the abort flag already up the job is ending anyway, so no second message is shown, but
    // the caller still gets false.
    if (machine::PrintAbortFlags[machine::kAbortJob] == 0)
        job.StopJobWithMessage(res::LoadString(LoadFaultTextId(fault)),
                               fault == LoadFault::ShortRead
                                   ? "the job's file ends before the lines its header gives"
                                   : "the job's lines could not be read");
    return false;
}

bool StopPathA(CPrint& job) {
    if (job.JobTaskView()) {
        job.JobTaskView()->SetRemainingTimeText("");
        job.JobTaskView()->SetTaskStateText(res::LoadString(res::kTaskHeld));
    }
    job.JobFrame()->Device()->StopSendingPrintData();
    return false;
}

// The resume line is reported in the debug mode too; the flag and the device are left alone there.
bool StopPathB(CPrint& job, const Stops& stops, std::int32_t& resultA) {
    resultA = stops.resumeLines;
    if (job.OfflineDebugMode() == 0) {
        if (stops.quiet == 0)
            machine::PrintAbortFlags[machine::kAbortJob] = 1;
        job.JobFrame()->Device()->StopSendingPrintData();
    }
    return false;
}

// The result is true however the wait ended, so a caller learns of a failure from the abort state
// and not from here.
bool EndLoop(CPrint& job, int sliceMs) {
    // The sender takes the last pass; a lost machine or a given-up job ends the wait.
    const machine::WaitEnd end = machine::WaitForEvent(
        PassBufferFreeEvent, {.limit = kJobEndLimit,
                              .slice = std::chrono::milliseconds(sliceMs),
                              .stop = AbortSet,
                              .gate = job.JobFrame() ? &job.JobFrame()->Gate() : nullptr});
    if (end == machine::WaitEnd::MachineLost || end == machine::WaitEnd::TimedOut) {
        job.StopJob(end == machine::WaitEnd::TimedOut ? "the pass sender did not take the last pass"
                                                      : "the machine was lost before the last pass was sent",
                    end == machine::WaitEnd::TimedOut);
        if (job.JobFrame() && job.JobFrame()->Device())
            job.JobFrame()->Device()->StopSendingPrintData();
    }
    SetTaskState(job, res::kTaskReady);
    return true;
}

void SetTaskState(CPrint& job, int id) {
    if (job.JobTaskView())
        job.JobTaskView()->SetTaskStateText(res::LoadString(id));
}

} // namespace engine::passloop
