/*
 * Drives a planned job through its passes. Each turn reads the lines of a coming pass, loads and
 * converts the current one, waits for a free output buffer, moves to the next media step, fills
 * the device's pass record and hands the pass over. One loop runs the planned passes as they are;
 * the other repeats each of them for extra cover and reads new lines just for the first of a
 * group. Both carry their progress in a LoopState and share the packers, the step table and the
 * fed-line count with the planning code, which must have run before them. Stops found while
 * waiting end the loop early through one of two stop paths.
 */
#include "engine/lumentaprint.h"

#include "engine/passloop.h"

#include "device/deviceinterface.h"
#include "engine/pipeline.h"
#include "headdata/datatransfer.h"
#include "headdata/loaddata.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/logwriter.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/history.h"
#include "tasks/taskrecord.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace engine {

using passloop::AbortSet;
using passloop::Clamp32;
using passloop::kLargeOutputBytes;
using passloop::kLoopSliceMs;
using passloop::kPassSleepMs;
using passloop::MachineLost;
using passloop::NowMs;

namespace {
constexpr int kCoverSliceMs = 10;
} // namespace

// Lives for one run of a loop and is handed to the helpers by reference, so what one turn leaves
// behind, such as a held pass or a stop reason, steers the next step.
struct CLumentaPrint::LoopState {
    // Goes to ApplyLineWidth as the number of passes a narrower line width has to wait before it
    // is applied.
    std::int32_t M = 0;
    // Line count of the latest read that returned something; it starts as the first step, and
    // reads of zero lines leave it alone.
    std::int32_t lastLines = 0;
    std::int32_t blankFeed = 0;
    // Set when the last pass was blank and kept back: its buffer was not handed over, so the next
    // turn skips the wait for a free one.
    bool held = false;
    std::int32_t S = 0;
    // On a resumed job, passes below this index are skipped in the file without being loaded; a
    // negative value skips none.
    std::int32_t firstLoad = 0;
    // Feed left at the next-to-last pass, kept for the carry to the next copy.
    std::int32_t prevPulses = 0;
    // The first packer's two-way setting, saved because the run-up of a resumed job switches it
    // off.
    std::uint8_t B0 = 0;
    std::int32_t total = 0; // passes the loop runs (the cover loop repeats each planned pass)
    bool cover = false;     // the cover-pass loop
    bool newPass = true;    // cover loop: a pass that read lines (not a repeat)
    int coverIndex = 0;     // cover loop: e
    bool stopA = false;     // the wait found the abort flag set
    bool stopB = false;     // the wait found the job stopped
    std::int32_t resumeLines = 0;
    std::uint8_t quiet = 0;
};

void CLumentaPrint::RecordStartTime(double area, std::int32_t totalPasses) {
    m_startTime = passloop::LocalStartTime();
    m_jobRecord = {true, area, totalPasses};
}

// Clears the due mark first, so a second call for the same job records nothing. The count is held
// within the plan: 43 confirmed of 40 planned counts as 40, a complete job. A complete job goes to
// the output statistics if the loop asked for them; otherwise the job goes to the history.
void CLumentaPrint::RecordJobEnd(std::int32_t confirmedPasses) {
    if (!m_jobRecord.due)
        return;
    m_jobRecord.due = false;
    const std::int32_t total = m_jobRecord.totalPasses;
    const std::int32_t printed = std::clamp(confirmedPasses, 0, std::max(total, 0));
    if (m_bOutputStatistics && printed == total)
        UpdateOutputStatistics(m_jobRecord.area);
    else
        WriteHistory(m_jobRecord.area, printed, total);
}

bool CLumentaPrint::CheckPassStop(std::int32_t& resumeLines, std::uint8_t& quiet) {
    return passloop::CheckPassStop(*this, m_nFedLines, resumeLines, quiet);
}

double CLumentaPrint::JobArea() const {
    return passloop::JobArea(*this, true);
}

// Returns the number of lines obtained, 0 without a loader. Skipping still moves through the file,
// so later reads start at the right line. Both kinds are checked for loader errors and timed as
// loading.
std::int32_t CLumentaPrint::ReadPass(std::int32_t n, bool skip) {
    if (!JobLoader())
        return 0;
    const PassStageClock::Span span(StageClock(), PassStage::Load);
    const std::int32_t lines =
        skip ? JobLoader()->SkipPassLines(n, IsRearSide()) : JobLoader()->ReadPassLines(n, IsRearSide());
    passloop::CheckLoaderRead(*this);
    return lines;
}

// Works with the step and line count of the previous read: the loops store the new count in
// m_nLastReadLines after this call, and PrepareLeadIn supplies the first one.
void CLumentaPrint::LoadPass() {
    const PassStageClock::Span span(StageClock(), PassStage::Load);
    const int colours = Packers() ? Packers()->PackerCount() : 0;
    for (int colour = 0; colour < colours; ++colour)
        Transfer(colour)->LoadNextPass(m_nCurStep, m_nLastReadLines, VarnishRowsOff());
}

// Decides for each channel whether it stays empty in this pass. A negative cover is a normal pass,
// where white channels are blanked if white is not printed; otherwise cover is the repeat number.
// White channels are the last WhiteColorNo ones: with 6 channels and 2 white, these are 4 and 5.
// The setting stays in the packers, so it must be renewed before a pass of another kind.
void CLumentaPrint::SetBlankChannels(int cover) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const int colours = Packers() ? Packers()->PackerCount() : 0;
    for (int j = 0; j < colours && j < h.ColorNo; ++j) {
        const bool white = j >= h.ColorNo - h.WhiteColorNo;
        std::int32_t blank = 0;
        if (cover < 0) {
            blank = h.IfPrintWhite == 0 && white ? 1 : 0;
        } else if (white) {
            // A channel goes blank once it has had its number of covers. With 1 for colour and 3
            // for white, repeat 1 blanks the colours while white still prints in repeats 1 and 2.
            blank =
                cover >= (m.IfUsePassCoverForWhite == 1 ? m.PassCoverNumForWhite : m.PassCoverNumForColor);
        } else {
            blank = cover >= m.PassCoverNumForColor;
        }
        Transfer(j)->SetBlankChannel(blank);
    }
}

// Leaves m_nStepIndex one entry past m_nCurStep, which lets the loops read one step ahead. With a
// modulo of 4 and index 3, entry 3 becomes current and the index wraps to 0. The table must not be
// empty.
void CLumentaPrint::AdvanceStep(std::int32_t stepModulo) {
    // The old step has to be counted before it is replaced below.
    m_nFedLines = Clamp32(std::int64_t{m_nFedLines} + m_nCurStep);
    FlipOutputBuffers();
    const std::int32_t modulo = std::clamp(stepModulo, 1, m_nStepCount);
    m_nStepIndex %= modulo;
    m_nCurStep = m_pSteps[static_cast<std::size_t>(m_nStepIndex)];
    m_nStepIndex = (m_nStepIndex + 1) % modulo;
}

// Returns false when the wait ended in a stop; the reasons are copied into the loop state, where
// the caller picks the stop path and StopPathB finds its resume data.
bool CLumentaPrint::WaitForFreeBuffer(int sliceMs, bool pump, LoopState& loop, bool coverLoop) {
    passloop::Stops stops;
    const bool free = passloop::WaitForFreeBuffer(
        *this, sliceMs, pump, coverLoop, stops,
        [this](std::int32_t& lines, std::uint8_t& quiet) { return CheckPassStop(lines, quiet); });
    loop.stopA = stops.stopA;
    loop.stopB = stops.stopB;
    loop.resumeLines = stops.resumeLines;
    loop.quiet = stops.quiet;
    return free;
}

// Sets how far the media moves for this pass. When blank lines are ignored, the shared code works
// out the feeds under the feed lock; otherwise no run of blanks is gathered and the record carries
// its own feed. PassIndex must already be in the record, since the cases below test it.
void CLumentaPrint::FillBlankFeeds(LoopState& loop, device::PassCommandRecord& r, bool lastPass) {
    const auto& m = Param().MachineSettings;
    CDataTransfer* first = Transfer(0);
    if (first->IgnoreBlank != 0) {
        if (loop.cover && !loop.newPass)
            return; // a repeat keeps the feeds of the pass it repeats
        std::unique_lock lock = FeedLock();
        passloop::FillBlankFeeds(*first, r, loop.blankFeed, m_nCurStep, lastPass);
        return;
    }
    r.BlankRunStart = 0;
    r.HasSkippedFeed = 0;
    r.SkippedFeedPulses = 0;
    if (loop.cover) {
        r.FeedPulses = !loop.newPass || r.PassIndex == 0 ? FirstFeedPulses(-1) : 0;
        return;
    }
    r.FeedPulses = FirstFeedPulses(-1);
    // The ink test replaces the normal feed with a fixed one at every InkTestBlankPass-th pass.
    // With 4, passes 4, 8 and 12 feed; 10 mm at 0.5 mm per pulse gives 20 pulses. The check for a
    // positive count also keeps the remainder from dividing by zero.
    if (m.InkTestIfUse == 1) {
        const double mm = GetAdjustedMmPerPulseY(Param());
        const bool feeds =
            r.PassIndex != 0 && m.InkTestBlankPass > 0 && r.PassIndex % m.InkTestBlankPass == 0;
        r.FeedPulses = feeds && mm > 0 ? Clamp32(static_cast<std::int64_t>(m.InkTestStepLength / mm)) : 0;
    }
}

// Runs after AdvanceStep and before FlipDirections: fed lines and step are already the new ones,
// while the stroke direction is still that of the pass being described.
void CLumentaPrint::FillRecord(LoopState& loop, int i) {
    const auto& m = Param().MachineSettings;
    device::PassCommandRecord& r = JobFrame()->Device()->PassRecord();
    CDataTransfer* first = Transfer(0);
    const TaskRecord& t = *JobTask();
    const bool interleave = t.InterpolationIndex != 0;
    const std::int32_t u = first->GetPassWidth();
    r.LinesFed = m_nFedLines;
    r.PassWidth = interleave && !loop.cover ? u / 2 : u;
    r.HeadLineBytes = first->ImageBytes - first->BlankLeftBytes - first->BlankRightBytes;
    r.ResolutionX = t.PrintXResolution;
    r.StartColumn = first->GetPassStartColumn();
    r.ForwardStroke = first->Forward;
    r.PassIndex = i;
    r.TravelPulses = first->GetPassTravelPulses();
    r.DotBits = JobBitsPerPixel();
    // The two halves of an interleaved line are offset from each other: even passes get no shift,
    // odd ones a shift from the file's resolution. RasterRes 720 and a file at 360 give 720 * 4 /
    // 360 = 8.
    if (interleave && !loop.cover)
        r.FireShift = i % 2 == 0 || t.FileXResolution <= 0
                          ? 0
                          : Clamp32(std::int64_t{m.RasterRes} * 4 / t.FileXResolution);
    if (t.DirectionIndex == 1)
        r.ReturnTravelPulses = first->GetPrintedTravelPulses();
    // Arc tables are read from the job's start index on. The feed offset is set under the feed
    // lock and before FillBlankFeeds asks the same packer for its pulses. The beam offset is split
    // into direction and size, so -0.5 gives direction 0 and the pulses of 0.5.
    if (m.ArcIfInArcPrintMode == 1) {
        if (i == 0)
            ReturnFromArcPasses(100 - ArcStartIndex());
        const int k = i + ArcStartIndex();
        {
            std::unique_lock lock = FeedLock();
            first->SetFeedOffsetMm(GetArcYOffset(k));
        }
        const double z = GetArcBeamOffset(k);
        r.ZDirection = z >= 0 ? 1 : 0;
        r.ZPulses = first->MmToZPulses(std::fabs(z));
        r.ArcAnglePulses = GetArcAnglePulses(k);
    }
    FillBlankFeeds(loop, r, i + 1 == loop.total);
    r.BackFeedPulses = 0;
    // In the cover loop the media step belongs to the last repeat: with a PassCoverNum of 3,
    // repeats 0 and 1 carry 0 and repeat 2 carries the step.
    if (loop.cover)
        r.StepLines = !loop.newPass && loop.coverIndex + 1 == m.PassCoverNum ? m_nCurStep : 0;
    else
        r.StepLines = m_nCurStep;
}

// The order matters: the record takes the current stroke before the directions flip for the next
// pass, and the copy carry is applied after FillRecord, which clears BackFeedPulses. A carry of
// -300 becomes a back feed of 300; +300 is added to the normal feed.
void CLumentaPrint::CompletePass(device::CZorVanDeviceInterface& device, LoopState& loop, int i,
                                 std::int32_t& resultB, std::int32_t sendWords, bool lastPass) {
    FillRecord(loop, i);
    FlipDirections();
    device::PassCommandRecord& r = device.PassRecord();
    // the first pass of a further copy carries the feed between the copies
    if (IsMultiCopy() && i == 0) {
        if (resultB < 0)
            r.BackFeedPulses = -resultB;
        else
            r.FeedPulses = Clamp32(std::int64_t{r.FeedPulses} + resultB);
    }
    // May overwrite resultB with the carry for the next copy, so the carry of the previous copy
    // must be used up above; in a copy of one pass both happen in the same call.
    FinishLastPass(loop, i, resultB);
    SetSendWords(sendWords);
    PassPacing(i);
    HandOver(loop, lastPass);
}

// Takes the feed lock itself; the callers here do not hold it.
std::int32_t CLumentaPrint::FirstFeedPulses(std::int32_t n) {
    std::unique_lock lock = FeedLock();
    return Transfer(0)->GetFeedPulses(n);
}

// A packer with a blank pass keeps its direction, so the stroke is saved for the next pass that
// prints.
void CLumentaPrint::FlipDirections() {
    const int colours = Packers() ? Packers()->PackerCount() : 0;
    for (int colour = 0; colour < colours; ++colour) {
        CDataTransfer* p = Transfer(colour);
        if (p->Bidirectional != 0 && p->BlankPass == 0)
            p->Forward = p->Forward ? 0 : 1;
    }
}

// Relies on AdvanceStep having run, so m_nStepIndex names the step after the current one. A next
// step of 128 with 100 lines last read leaves the feed of 28 lines. The floor of zero keeps the
// count apart from the -1 that FillBlankFeeds passes.
void CLumentaPrint::FinishLastPass(LoopState& loop, int i, std::int32_t& resultB) {
    const int passes = loop.total;
    auto remainder = [&] {
        return FirstFeedPulses(
            std::max(0, m_pSteps[static_cast<std::size_t>(m_nStepIndex)] - loop.lastLines));
    };
    if (i + 2 == passes)
        loop.prevPulses = remainder();
    if (i + 1 == passes) {
        const std::int32_t lastPulses = remainder();
        if (IsMultiCopy())
            resultB = GetCopyCarryPulses(loop.lastLines, lastPulses, loop.prevPulses);
    }
}

void CLumentaPrint::SetSendWords(std::int32_t passWidth) {
    SetSendWordCount(passloop::PassSendWords(*this, passWidth));
}

// With IsMakeLog the pass is kept as a picture; otherwise the loop paces itself.
void CLumentaPrint::PassPacing(int i) {
    if (Param().SystemSettings.IsMakeLog != 1) {
        if (m_bPacingSleeps)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassSleepMs));
        return;
    }
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    // The packed layout depends on the output width, and at 32 bits on the head type too; other
    // widths keep no picture.
    switch (Param().MachineSettings.OutputBitWidth) {
    case 16:
        SnapPassData16(colours, i);
        break;
    case 24:
        SnapPassData24(colours, i);
        break;
    case 48:
        SnapPassData48(colours, i);
        break;
    case 32:
        if (HeadTypeCopy() == "Kyocera-KJ4A")
            SnapPassData32KJ4A(colours, i);
        else
            SnapPassData32(colours, i);
        break;
    case 64:
        SnapPassData64(colours, i);
        break;
    default:
        break;
    }
}

// A blank pass is held back unless it is the job's last or the record starts a blank run.
bool CLumentaPrint::HandOver(LoopState& loop, bool lastPass) {
    const device::PassCommandRecord& r = JobFrame()->Device()->PassRecord();
    if (Transfer(0)->BlankPass == 0 || lastPass || r.BlankRunStart == 1) {
        HandOverPass();
        loop.held = false;
    } else {
        loop.held = true;
    }
    return true;
}

// The boards start after the start pass; a job that ends before it starts them at its last pass, or
// its passes would wait for a print that never starts.
bool CLumentaPrint::IsStartPass(const LoopState& loop, int i) const {
    // A job of one pass with S at 1 starts at pass 0 through the second test; with S at 5 and
    // three passes, pass 2 starts it.
    return i == loop.S || (loop.S > i && i + 1 == loop.total);
}

bool CLumentaPrint::StartPrint() {
    return passloop::StartPrint(*this);
}

bool CLumentaPrint::StopPathA() {
    return passloop::StopPathA(*this);
}

bool CLumentaPrint::StopPathB(LoopState& loop, std::int32_t& resultA) {
    passloop::Stops stops{loop.stopA, loop.stopB, loop.resumeLines, loop.quiet};
    return passloop::StopPathB(*this, stops, resultA);
}

bool CLumentaPrint::EndLoop(int sliceMs) {
    return passloop::EndLoop(*this, sliceMs);
}

bool CLumentaPrint::RunPasses(std::int32_t& resultA, std::int32_t& resultB) {
    return RunPassesOf(resultA, resultB, false);
}

// Returns true at once for a plan without passes and false when the frame, device, task, first
// packer or step table is missing. Otherwise the result comes from the stop path taken, a failed
// start or EndLoop.
bool CLumentaPrint::RunPassesOf(std::int32_t& resultA, std::int32_t& resultB, bool outputStatistics) {
    const auto& m = Param().MachineSettings;
    const auto& sys = Param().SystemSettings;
    if (m_nPassCount <= 0)
        return true;
    if (!JobFrame() || !JobFrame()->Device() || !JobTask() || !Transfer(0) || m_pSteps.empty())
        return false;
    device::CZorVanDeviceInterface* device = JobFrame()->Device();
    const TaskRecord& t = *JobTask();
    const bool interleave = t.InterpolationIndex != 0;
    const bool resuming = t.ResumeRequested;

    // Set-up.
    LoopState loop;
    loop.total = m_nPassCount;
    m_bOutputStatistics = outputStatistics;
    // Example: 8 mode passes interleaved give 16. With 500 lines per pass and 400 featherless, the
    // 100 feathered lines take 100 / (400 / 16) = 4 more, so 20, and a PassCoverNum of 2 makes it
    // 40.
    loop.M = ModePasses() * (interleave ? 2 : 1);
    const std::int32_t f = std::max(0, LinesPerPass() - FeatherlessLines());
    if (f > 0 && loop.M > 0 && FeatherlessLines() / loop.M > 0)
        loop.M += static_cast<std::int32_t>(f / (static_cast<double>(FeatherlessLines()) / loop.M));
    if (m.PassCoverNum != 0)
        loop.M *= m.PassCoverNum;
    loop.lastLines = m_pSteps.front();
    loop.S = OutputBytes() < kLargeOutputBytes && !IsRearSide() ? 1 : 0;
    if (resuming) {
        std::int32_t first = 0, resume = 0;
        GetResumeRange(first, resume);
        loop.firstLoad = first;
        loop.S = resume;
    }
    RecordStartTime(JobArea(), loop.total);
    if (OfflineDebugMode() == 0)
        device->ResetDevicePipe();
    loop.B0 = Transfer(0)->Bidirectional;
    const int colours = m.HeadArrangement.ColorNo;

    for (int i = 0; i < m_nPassCount; ++i) {
        const double t0 = NowMs();
        SetBlankChannels(-1);
        if (interleave)
            SetInterleavePass(i);
        const bool skipping = resuming && i < loop.firstLoad;
        // The index is already one past the current step, so this read serves the next pass while
        // LoadPass below still works with m_nCurStep.
        const std::int32_t lines = ReadPass(m_pSteps[static_cast<std::size_t>(m_nStepIndex)], skipping);
        ApplyLineWidth(loop.M);
        if (lines != 0)
            loop.lastLines = lines;
        const double t1 = NowMs();
        ClearPassBuffers();
        // Also done for skipped passes, so the masks stand at the right row when a resumed job
        // starts printing.
        passloop::AdvancePassMasks(*this, m_nCurStep, i);
        if (!skipping)
            LoadPass();
        const double t2 = NowMs();
        // Passes before the resume point advance the step and file position but send nothing. With
        // firstLoad 10 and S 14, passes 0 to 9 are skipped, 10 to 13 loaded without output, and 14
        // is the first printed.
        if (resuming && i < loop.S) {
            AdvanceStep(m_nStepCount);
            if (Transfer(0)->IgnoreBlank != 0)
                for (int c = 0; c < Packers()->PackerCount(); ++c) {
                    Transfer(c)->Bidirectional = 0;
                    Transfer(c)->Forward = 1;
                }
            m_nLastReadLines = lines;
            continue;
        }
        if (resuming && Transfer(0)->IgnoreBlank != 0)
            for (int c = 0; c < Packers()->PackerCount(); ++c)
                Transfer(c)->Bidirectional = loop.B0;
        ConvertPass(colours, i);
        const double t3 = NowMs();
        m_nLastReadLines = lines;
        const std::int32_t u = interleave ? Transfer(0)->GetPassWidth() / 2 : Transfer(0)->GetPassWidth();

        // On failure stopB decides the path, as it is the one that needs the resume data.
        if (!loop.held && !WaitForFreeBuffer(kLoopSliceMs, true, loop, false))
            return loop.stopB ? StopPathB(loop, resultA) : StopPathA();
        // Must come before CompletePass, which reads the new step and fed lines, and after the
        // wait, because it also flips the output buffers.
        AdvanceStep(m_nStepCount);
        CompletePass(*device, loop, i, resultB, u, i + 1 == m_nPassCount);
        if (IsStartPass(loop, i) && !StartPrint())
            return false;
        if (sys.IsDebug != 0) {
            char line[160];
            std::snprintf(line, sizeof line, "Pass %.3d of %.3d :  %.3f sec,  %.3f sec,  %.3f sec,  %.3f sec",
                          i + 1, m_nPassCount, (t1 - t0) / 1000.0, (t2 - t1) / 1000.0, (t3 - t2) / 1000.0,
                          (NowMs() - t0) / 1000.0);
            params::WriteLog(params::kPassTimeLog, line, false);
        }
    }
    return EndLoop(kLoopSliceMs);
}

// Counts single strokes, not planned passes: with a cover of 3, stroke 7 is repeat 1 of planned
// pass 2. Steps cycle over the first cd table entries.
bool CLumentaPrint::RunCoverPasses(std::int32_t& resultA, std::int32_t& resultB) {
    const auto& m = Param().MachineSettings;
    if (m_nPassCount <= 0)
        return true;
    if (!JobFrame() || !JobFrame()->Device() || !JobTask() || !Transfer(0) || m_pSteps.empty())
        return false;
    device::CZorVanDeviceInterface* device = JobFrame()->Device();
    const bool resuming = JobTask()->ResumeRequested;
    const int cover = std::max(m.PassCoverNum, 1);
    const std::int32_t cd = std::clamp<std::int32_t>(YMultiple() * Passes(), 1, m_nStepCount);

    LoopState loop;
    loop.cover = true;
    loop.M = ModePasses() * cover;
    loop.lastLines = m_pSteps.front();
    loop.S = OutputBytes() < kLargeOutputBytes ? 1 : 0;
    if (resuming)
        loop.S = cd - (OutputBytes() >= kLargeOutputBytes ? 1 : 0);
    if (OfflineDebugMode() == 0)
        device->ResetDevicePipe();
    const int colours = m.HeadArrangement.ColorNo;
    const std::int32_t total =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{m_nPassCount} * cover, INT32_MAX));
    loop.total = total;
    RecordStartTime(JobArea(), total);
    std::int32_t lines = 0;

    for (int i = 0; i < total; ++i) {
        loop.coverIndex = i % cover;
        loop.newPass = loop.coverIndex == 0;
        if (loop.newPass) {
            SetBlankChannels(-1);
            lines = ReadPass(m_pSteps[static_cast<std::size_t>(m_nStepIndex % cd)], false);
            ApplyLineWidth(loop.M);
            if (lines != 0)
                loop.lastLines = lines;
            ClearPassBuffers();
            // Masks move once per planned pass, so its repeats use the same ones.
            if (HasRandomMasks()) {
                AdvanceMaskRow(m_nCurStep);
                SelectMaskPlane(i / cover);
            }
            LoadPass();
            if (resuming && i / cover < cd - 1) {
                AdvanceStep(cd);
                m_nLastReadLines = lines;
                continue;
            }
        } else {
            // A repeat reads and loads nothing; it converts the data already loaded again, with
            // the finished channels blanked.
            ClearPassBuffers();
            SetBlankChannels(loop.coverIndex);
        }
        ConvertPass(colours, i);
        m_nLastReadLines = lines;
        const std::int32_t u = Transfer(0)->GetPassWidth();
        if (!loop.held && !WaitForFreeBuffer(kCoverSliceMs, true, loop, true))
            return loop.stopB ? StopPathB(loop, resultA) : StopPathA();
        // A repeat lies on the same lines, so it changes buffers without touching the step or the
        // fed-line count.
        if (loop.newPass) {
            AdvanceStep(cd);
        } else {
            FlipOutputBuffers();
        }
        CompletePass(*device, loop, i, resultB, u, i + 1 == total);
        if (IsStartPass(loop, i) && OfflineDebugMode() == 0 && !StartPrint())
            return false;
    }
    return EndLoop(kCoverSliceMs);
}

bool CLumentaPrint::RunPassesAlt(std::int32_t& resultA, std::int32_t& resultB) {
    // The alternating loop (colour and white on separate strokes of the same lines) is never selected by
    // the job skeleton; it runs the plain loop and records its area in the output archive.
    return RunPassesOf(resultA, resultB, true);
}

bool CLumentaPrint::RunCoverPassesAlt(std::int32_t& resultA, std::int32_t& resultB) {
    return RunCoverPasses(resultA, resultB);
}

void CLumentaPrint::WriteHistory(double area, int printedPasses, int totalPasses) {
    if (!JobTask())
        return;
    // The copies count on the view's record; the view shows every row's counts again.
    if (tasks::CountsCopies(*JobTask(), printedPasses, totalPasses) && JobTaskView())
        JobTaskView()->CountPrintedCopies(ListTask());
    passloop::WriteJobHistory(*this, m_startTime, area, printedPasses, totalPasses);
}

void CLumentaPrint::UpdateOutputStatistics(double area) {
    tasks::UpdateOutputStatistics(area);
}

} // namespace engine
