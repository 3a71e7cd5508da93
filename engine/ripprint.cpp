/*
 * Prints a job whose lines arrive as a stream while it runs. Planning needs the header read first;
 * it builds a cyclic table of media steps and derives the pass count from it. The lead-in queues
 * blank lines and reads the first step, and then each turn of the pass loop reads lines, loads and
 * packs a pass, waits for a free buffer, fills the device's pass record and hands the buffer over.
 * Reading stays one step ahead of loading; m_nStepIndex, m_nCurStep and m_nLastReadLines carry
 * that offset from planning through the lead-in into the loop.
 */
#include "engine/ripprint.h"

#include "engine/colourpacking.h"
#include "engine/passloop.h"
#include "engine/transferpackers.h"

#include "device/commandcodes.h"
#include "device/deviceinterface.h"
#include "engine/pipeline.h"
#include "headdata/channeltable.h"
#include "headdata/datatransfer.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/slicedwait.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/logwriter.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/history.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace engine {

namespace {

using passloop::AbortSet;
using passloop::Clamp32;
using passloop::kLoopSliceMs;
using passloop::NowMs;

// An infinite count (a pass geometry without a step) stays the largest.
std::int32_t ClampReal(double v) {
    return std::isinf(v) && v > 0 ? INT32_MAX : platform::SaturateFinite<std::int32_t>(v);
}

// Fills sub-cycle i's last entry with q + adjust[i] over the C sub-cycles of D entries.
void LastOfSubCycles(std::vector<std::int32_t>& steps, std::int32_t C, std::int32_t D, std::int32_t q,
                     std::initializer_list<std::int32_t> adjust) {
    // An adjustment beyond the last sub-cycle is dropped. With D = 3, sub-cycle 1 ends at entry 5.
    std::int32_t i = 0;
    for (std::int32_t a : adjust) {
        if (i >= C)
            break;
        steps[static_cast<std::size_t>(i * D + D - 1)] = q + a;
        ++i;
    }
}

} // namespace

// Gives C sub-cycles of D steps, each q = B / D lines with the remainder dropped, and then shifts
// the last step of each sub-cycle. The shifts of a table add up to 0, so a full cycle still feeds
// C * D * q lines. C = 2, D = 4, J = 100 without feathering gives 25, 25, 25, 24, 25, 25, 25, 26.
std::vector<std::int32_t> BuildRipStepTable(std::int32_t C, std::int32_t D, std::int32_t J, std::int32_t K,
                                            std::int32_t featherMode, std::int32_t groupNo) {
    const std::int32_t B = featherMode != 0 ? K : J;
    // B < D would make q 0, and PlanPasses divides by q; the empty table tells it to refuse the
    // job.
    if (C < 1 || D < 1 || B < D || std::int64_t{C} * D > 4096)
        return {};
    const std::int32_t q = B / D;
    std::vector<std::int32_t> steps(static_cast<std::size_t>(C * D), q);
    auto interleaveLast = [&] {
        // When a sub-cycle feeds a multiple of C lines, equal steps would bring each one back to
        // the same lines modulo C. One line less moves it on by one, and the last sub-cycle adds C
        // - 1 to make up for it. With C = 1 the step stays q.
        for (std::int32_t i = 0; i < C; ++i)
            steps[static_cast<std::size_t>(i * D + D - 1)] = (i + 1) % C != 0 ? q - 1 : q - 1 + C;
    };
    if (featherMode != 0) {
        if (K % C == 0)
            interleaveLast();
    } else if (J % C != 0) {
        // Group counts in neither list keep equal steps, as do other values of C that do not
        // divide J.
        if (C == 6 && (groupNo == 1 || groupNo == 2 || groupNo == 4 || groupNo == 8))
            LastOfSubCycles(steps, C, D, q, {-1, 0, 0, 1, 0, 0});
        else if (C == 6 && (groupNo == 3 || groupNo == 6 || groupNo == 12))
            LastOfSubCycles(steps, C, D, q, {-2, -2, -1, 2, 2, 1});
    } else if (C == 4) {
        LastOfSubCycles(steps, C, D, q, {-2, 1, 2, -1});
    } else {
        interleaveLast();
    }
    return steps;
}

int RipPackWorker(RipPackJob* job) {
    if (job->Packers && job->FirstColour < job->Colours)
        for (int c = job->FirstColour; c < job->EndColour; ++c)
            if (CDataTransfer* p = job->Packers->Packer(c))
                p->PackPass16(job->Out16, job->Pass, nullptr, 0);
    // The event is set even when there was nothing to pack, because PackPass waits for it whenever
    // it started a worker.
    if (RipPackEvents && job->EventIndex >= 0 && job->EventIndex < static_cast<int>(RipPackEvents->size()))
        (*RipPackEvents)[static_cast<std::size_t>(job->EventIndex)]->Set();
    return 0;
}

// What one run of the pass loop carries from turn to turn. `S` is the index of the pass after
// which printing starts, and `held` says that the last pass was not handed over, so the next one
// needs no wait for a buffer.
struct CRipPrint::LoopState {
    std::int32_t S = 0;
    std::int32_t lastLines = 0;
    std::int32_t blankFeed = 0;
    bool held = false;
    passloop::Stops stops;
};

// The base is built before the members, so it takes the plain pointer while `ownedPackers` still
// holds the object; moving the owner into the member afterwards does not change the address.
CRipPrint::CRipPrint(machine::FrameServices* frame, machine::TaskViewServices* taskView,
                     std::uint8_t multiCopy, std::int32_t startOffset, std::uint8_t patternJob,
                     const PrintParam& param, EngineParts parts, std::unique_ptr<PackerProvider> ownedPackers)
    : CPrint(frame, taskView, taskView ? taskView->PrintingTask() : nullptr, multiCopy, startOffset,
             patternJob, param, passloop::WithPackers(std::move(parts), ownedPackers.get())),
      m_ownedPackers(std::move(ownedPackers)), m_loader(std::make_unique<CRipLoadFromDefault>(param)) {
    SetJobLoader(m_loader.get());
    // The loader's waits for the stream also end when the job is cancelled or the machine goes away.
    m_loader->StopRequested = [this] { return StopRequested(); };
    const std::int32_t version = param.MachineSettings.PrintVer;
    if (JobTask())
        JobTask()->ColorOffsetFlag = version >= 3 && version <= 5 ? 1 : 0;
}

CRipPrint::~CRipPrint() {
    // The packers go before the loader they read and before their owner; the link's mapping goes with
    // the base.
    ReleasePackers();
    // The loader is a member and dies before the base does, so the base must not keep its pointer.
    SetJobLoader(nullptr);
}

std::unique_ptr<CPrint> CreateRipEngine(machine::FrameServices* frame, machine::TaskViewServices* taskView,
                                        std::int32_t startOffset, const PrintParam& param) {
    return std::make_unique<CRipPrint>(frame, taskView, 0, startOffset, 0, param, EngineParts{},
                                       std::make_unique<TransferPackers>());
}

// Also runs inside the loader's waits for the stream. Without a frame only the abort flags count;
// with one, a machine state up to kConnecting or a cancel request ends the job too.
bool CRipPrint::StopRequested() const {
    if (AbortSet())
        return true;
    if (!JobFrame())
        return false;
    const std::uint8_t state = JobFrame()->Gate().MachineState();
    return state <= machine::state::kConnecting || state == machine::state::kCancelRequested;
}

bool CRipPrint::Refuse(const char* why, int messageId) {
    return RefuseJob(std::string("stream: ") + why,
                     messageId != 0 ? res::LoadString(messageId) : std::string());
}

// PackPass and RunPasses use the result unchecked for each colour below Colours(), so the provider
// must have a packer for every one of them.
CDataTransfer* CRipPrint::Transfer(int colour) const {
    return Packers() && colour < Packers()->PackerCount() ? Packers()->Packer(colour) : nullptr;
}

// Printing white takes the machine's channel count, otherwise the task's colour count applies; the
// clamp keeps both within the packers there are.
int CRipPrint::Colours() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const int n = h.IfPrintWhite != 0 ? h.ColorNo : (JobTask() ? JobTask()->ColorCount : 0);
    return std::clamp(n, 0, Packers() ? Packers()->PackerCount() : 0);
}

void CRipPrint::ReadStreamHeader() {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // Two groups of 512 holes make 1024 lines; the product is taken in 64 bits and clamped, so it
    // cannot wrap.
    const std::int32_t linesPerPass = Clamp32(std::int64_t{h.GroupNo} * h.HeadHoleNo);
    m_header = m_loader->ReadHeader("", linesPerPass, Param().MachineSettings.IgnoreBlank);
    m_bHeaderRead = m_loader->LastFault() == LoadFault::None;
}

// Checks run before anything is computed, and each refusal returns early. The pass count comes
// from the lines to print plus the run-out, divided by the mean step, with corrections added after
// that.
void CRipPrint::PlanPasses() {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    if (!m_bHeaderRead) {
        // Stopped before its header came, nothing to tell; a damaged header is the stream's fault.
        const bool damaged =
            m_loader->LastFault() == LoadFault::BadHeader || m_loader->LastFault() == LoadFault::NoMemory;
        Refuse("no usable stream header", damaged ? res::kRipHeaderError : 0);
        return;
    }
    // Cover passes print each pass again without feeding; the stream's loop has no such form, and a
    // job that printed nothing must not end as printed.
    if (!IsTestPrint() && m.PassCoverNum > 1) {
        Refuse("cover passes are not printed from a stream", res::kPrintModeNotSupported);
        return;
    }
    const std::int32_t C = YMultiple(), D = Passes(), J = LinesPerPass(), K = FeatherlessLines();
    m_pSteps = BuildRipStepTable(C, D, J, K, Feather().FeatherMode, h.GroupNo);
    m_nStepIndex = 0;
    if (m_pSteps.empty()) {
        Refuse("the pass geometry gives no media step", res::kPrintModeNotSupported);
        return;
    }
    const std::int32_t B = Feather().FeatherMode != 0 ? K : J;
    // At least 1 here, because a smaller value would have given an empty table above.
    const std::int32_t q = B / D;

    const std::int64_t G = std::int64_t{GetVerticalSpan(C)} + std::int64_t{C} * J;
    std::int64_t L = JobTask() ? JobTask()->LineCount : m_loader->Lines;
    if (JobTask() && JobTask()->ResumeRequested)
        L -= JobTask()->ResumeStart;
    // The cut replaces the resume reduction and does not add to it: 10000 lines cut from 3000
    // leave 7000, whatever ResumeStart is.
    if (JobTask() && JobTask()->CutEnabled)
        L = std::int64_t{JobTask()->LineCount} - JobTask()->CutFirstLine;
    // With L = 10000, G = 200 and q = 25 this gives 408 passes; the lamp correction below makes
    // that 409 or 407, before any extra passes.
    m_nPassCount = ClampReal(std::ceil(static_cast<double>(L + G) / q));

    const std::int32_t N = static_cast<std::int32_t>(m_pSteps.size());
    // Joins each pair of steps into its first entry: 25, 25, 25, 24 becomes 50, 0, 49, 0. The sum
    // of the table stays the same, so the pass count from q still fits; with an odd number of
    // entries the last one is left alone.
    if (m.ImproveMaskRev == 1 && JobTask() && JobTask()->DirectionIndex == 0 && D > 1)
        for (std::int32_t i = 1; i < N; i += 2) {
            m_pSteps[static_cast<std::size_t>(i - 1)] += m_pSteps[static_cast<std::size_t>(i)];
            m_pSteps[static_cast<std::size_t>(i)] = 0;
        }

    m_nPassCount = Clamp32(std::int64_t{m_nPassCount} + (m.UVLampCtrl != 0 ? 1 : -1));
    m_nFedLines = 0;
    const std::int32_t E = h.IfPrintWhite != 0 ? m.ExtraPassAfterPrint : m.ExtraPassForColor;
    if (E > 0)
        m_nPassCount = Clamp32(std::int64_t{m_nPassCount} + E);

    // The index moves past the current step at once. PrepareLeadIn reads the lines of m_nCurStep,
    // and the first turn of RunPasses reads those of the step after it.
    m_nCurStep = m_pSteps[static_cast<std::size_t>(m_nStepIndex)];
    m_nStepIndex = (m_nStepIndex + 1) % N;

    if (Feather().FeatherMode != 0) {
        const bool whiteOverlap = h.GroupNo == 4 && h.WhiteColorNo == 4 && h.WhiteHeadVerPos != 0 &&
                                  h.IfPrintWhite == 1 && GetMaxHeadLevel(Param()) == 1;
        // The mask covers the lines that overlap: J = 100 and K = 80 give 20, and K above J gives
        // 0.
        BuildFeatherMasks(std::max(0, J - K), JobWidthBytes(), Feather().FeatherMode,
                          JobTask() ? JobTask()->PrintXResolution : 0, Feather().FeatherWaveLength, 0,
                          whiteOverlap ? 1 : 0, 0);
    }
}

std::int32_t CRipPrint::JobWidthBytes() const {
    const std::int64_t b = m_loader->LineBytes;
    return passloop::JobWidthBytes(*this, b, b, Param().MachineSettings.OriginPrintStyle != 0);
}

// Works out how many blank lines go ahead of the image, queues them and reads the first step. L
// gathers the passes needed for the lamp, the white heads and the extra passes, but it counts only
// when the first packer skips blanks.
void CRipPrint::PrepareLeadIn() {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const std::int32_t C = YMultiple(), D = Passes(), J = LinesPerPass(), K = FeatherlessLines();
    const double perPass = D > 0 ? static_cast<double>(K) / D : 0.0;
    // The number of passes that feed C * J lines: C = 2, J = 100, K = 80 and D = 4 feed 20 lines a
    // pass and give 10. The white styles below take this 1, 2, 3 or 4 times. A zero K or D gives 0
    // instead of a division by zero.
    const double r = perPass > 0 ? C * static_cast<double>(J) / perPass : 0.0;
    std::int64_t L = m.UVLampCtrl == 1 ? 2 : 0;
    if (h.IfPrintWhite == 1) {
        switch (h.WhiteHeadPrintStyle) {
        case 2:
        case 3:
            L += ClampReal(std::ceil(r));
            break;
        case 4:
        case 6:
            L += ClampReal(std::ceil(2 * r));
            break;
        case 5:
            L += ClampReal(std::ceil(4 * r));
            break;
        case 7:
            L += ClampReal(std::ceil(3 * r));
            break;
        case 0:
        case 1:
            if (h.WhiteHeadVerPos != 0)
                L += ClampReal(std::ceil(r));
            break;
        default:
            break;
        }
    }
    const std::int32_t E = h.IfPrintWhite != 0 ? m.ExtraPassAfterPrint : m.ExtraPassForColor;
    if (E > 0)
        L += E;
    const std::int64_t CD = std::int64_t{C} * D;
    const CDataTransfer* first = Transfer(0);
    std::int64_t Q = CD;
    if (first && first->IgnoreBlank != 0) {
        const bool V = h.IfPrintWhite == 1 && h.WhiteHeadVerPos != 0;
        // With L = 12 and C * D = 8, feathering and offset white heads queue 12 + 4 * 8 = 44
        // lines; with neither it is 12 + 8 = 20.
        Q = L + (Feather().FeatherMode != 0 ? (V ? 4 : 2) : (V ? 2 : 1)) * CD;
    }
    // The cap of 1048576 lines bounds the queue however large the geometry makes Q.
    m_loader->QueueBlankLines(Clamp32(std::min<std::int64_t>(Q, 1 << 20)), 1);
    // A cancelled job leaves before the stream read, so it neither waits for lines nor shows as
    // printing.
    if (JobFrame() && JobFrame()->Gate().MachineState() == machine::state::kCancelRequested)
        return;
    // The count goes to the first LoadNextPass, which runs after RunPasses has already read the
    // following step.
    m_nLastReadLines = m_loader->ReadStreamLines(m_nCurStep);
    FillFirstBuffer();
    SetTaskState(res::kTaskPrinting);
}

void CRipPrint::SetTaskState(int id) {
    passloop::SetTaskState(*this, id);
}

// Notes what the history entry needs and marks it as due; RecordJobEnd writes it.
void CRipPrint::RecordStartTime(double area, std::int32_t totalPasses) {
    m_startTime = passloop::LocalStartTime();
    m_jobRecord = {true, area, totalPasses};
}

void CRipPrint::RecordJobEnd(std::int32_t confirmedPasses) {
    if (!m_jobRecord.due)
        return;
    // Cleared before writing, so a second call for the same job adds no second entry.
    m_jobRecord.due = false;
    const std::int32_t total = m_jobRecord.totalPasses;
    // Confirmed passes are held within the total: 12 of 10 count as 10, and a negative count as 0.
    WriteHistory(m_jobRecord.area, std::clamp(confirmedPasses, 0, std::max(total, 0)), total);
}

double CRipPrint::JobArea() const {
    // The stream is one copy along the media.
    return passloop::JobArea(*this, false);
}

void CRipPrint::WriteHistory(double area, int printedPasses, int totalPasses) {
    // Unlike a task-list job, a streamed job counts no printed copies.
    passloop::WriteJobHistory(*this, m_startTime, area, printedPasses, totalPasses);
}

bool CRipPrint::CheckPassStop(std::int32_t& resumeLines, std::uint8_t& quiet) {
    return passloop::CheckPassStop(*this, m_nFedLines, resumeLines, quiet);
}

bool CRipPrint::RunCoverPasses(std::int32_t& resultA, std::int32_t& resultB) {
    // Planning refuses such a job; a test print that gets here has its passes run once each.
    return RunPasses(resultA, resultB);
}

bool CRipPrint::WaitForEarlierJob() {
    device::CZorVanDeviceInterface* device = JobFrame()->Device();
    // Reset before the command goes out; resetting afterwards could wipe out an answer that came
    // at once.
    machine::PrintFinishedEvent.Reset();
    device->SendCommand(device::kPrintEndCommand, -1, -1, -1, -1, 0);
    const machine::WaitEnd end =
        machine::WaitForEvent(machine::PrintFinishedEvent, {.limit = std::chrono::milliseconds(kJobEndWaitMs),
                                                            .slice = std::chrono::milliseconds(kLoopSliceMs),
                                                            .stop = AbortSet,
                                                            .gate = &JobFrame()->Gate()});
    // Only these two ends fail the start, and they raise the abort flag as well; a timeout is
    // logged and the job goes on.
    if (end == machine::WaitEnd::Stopped || end == machine::WaitEnd::MachineLost) {
        machine::PrintAbortFlags[machine::kAbortJob] = 1;
        return false;
    }
    // Boards without an open job need not answer: go on, but say so.
    if (end == machine::WaitEnd::TimedOut)
        params::WriteLog(params::kCommandLog, "Stream job: no print end reported before the start");
    return true;
}

// Packs one loaded pass into the current fill buffer by one of three routes: FillAndPackColours
// where it takes the pass, shared whole-pass tables otherwise, and plain 16-bit packing for
// PrintVer below 3.
void CRipPrint::PackPass(int colours, int pass) {
    SetPackerPacing(Packers(), m_bPacingSleeps);
    const auto& m = Param().MachineSettings;
    const int fill = FillIndex() == 0 ? 0 : 1;
    if (m.PrintVer >= 3) {
        // True means the pass is already packed, and running the tables as well would do the work
        // twice.
        if (FillAndPackColours(*this, colours, pass))
            return;
        // The colours fill the whole tables, then colour 0 packs them.
        const bool dual = m.OutputCardNum == 2;
        const std::span<std::uint8_t> first = WholePassTable(0);
        // Stays empty with one card; only the dual calls are handed the second table.
        const std::span<std::uint8_t> other = dual ? WholePassTable(1) : std::span<std::uint8_t>();
        PassChannelTable table{first.data(), static_cast<std::int64_t>(first.size())};
        PassChannelTable second{other.data(), static_cast<std::int64_t>(other.size())};
        std::uint8_t* out = OutputBuffer(fill);
        auto pack = [&](CDataTransfer& p, int number) {
            switch (m.OutputBitWidth) {
            case 16:
                return p.PackPass16(out, number, &table, VarnishRowsOff());
            case 24:
                return p.PackPass24(out, number, &table, VarnishRowsOff());
            case 48:
                return p.PackPass48(out, number, &table, VarnishRowsOff());
            case 32:
                if (dual)
                    return p.PackPass32Dual(out, GetCard2Buffer32(fill), number, &table, &second,
                                            VarnishRowsOff());
                // Without a second card the wide formats pack only when the card count is exactly
                // 1; any other count yields false.
                return m.OutputCardNum == 1 && p.PackPass32(out, number, &table, VarnishRowsOff());
            case 64:
                if (dual)
                    return p.PackPass64Dual(out, GetCard2Buffer64(fill), number, &table, &second,
                                            VarnishRowsOff());
                return m.OutputCardNum == 1 && p.PackPass64(out, number, &table, VarnishRowsOff());
            default:
                return false;
            }
        };
        for (int c = 0; c < colours; ++c)
            pack(*Transfer(c), pass);
        // -1 instead of a pass number asks for the packing, so this call has to come after every
        // colour has filled the tables.
        if (colours > 0)
            pack(*Transfer(0), -1);
        return;
    }
    // The older packers: 16-bit words, half of the colours on a worker when there is a second processor.
    std::uint8_t* out = FillBufferOf(16, fill);
    // hardware_concurrency may return 0 when the count is unknown; it is then taken as one
    // processor and no worker starts.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<platform::AutoResetEvent>> events;
    for (unsigned k = 1; k < processors; ++k)
        events.push_back(std::make_unique<platform::AutoResetEvent>());
    // Set before the worker starts, because the worker reads it to find its event, and cleared
    // after the join, because the events are local to this call.
    RipPackEvents = &events;
    int split = colours;
    std::thread worker;
    RipPackJob job;
    if (processors > 1) {
        // Five colours split into 0 and 1 here and 2 to 4 on the worker; a single colour goes to
        // the worker altogether.
        split = colours / 2;
        job = RipPackJob{0, pass, colours, split, colours, out, nullptr, Packers()};
        worker = std::thread([&job] { RipPackWorker(&job); });
    }
    for (int c = 0; c < split; ++c)
        Transfer(c)->PackPass16(out, pass, nullptr, 0);
    if (worker.joinable()) {
        events[0]->Wait(-1);
        // `job` lives on this stack and the worker holds a pointer to it, so the function must not
        // return before the join.
        worker.join();
    }
    RipPackEvents = nullptr;
}

bool CRipPrint::WaitForFreeBuffer(LoopState& loop) {
    return passloop::WaitForFreeBuffer(
        *this, kLoopSliceMs, true, false, loop.stops,
        [this](std::int32_t& lines, std::uint8_t& quiet) { return CheckPassStop(lines, quiet); });
}

// Runs after the step has moved on and before the stroke direction turns. LinesFed thus includes
// the step this pass was loaded with, StepLines is the step that follows it, and ForwardStroke is
// the direction of this very pass.
void CRipPrint::FillRecord(LoopState& loop, int i) {
    device::PassCommandRecord& r = JobFrame()->Device()->PassRecord();
    CDataTransfer* first = Transfer(0);
    r.LinesFed = m_nFedLines;
    r.PassWidth = first->GetPassWidth();
    r.HeadLineBytes = first->ImageBytes;
    r.ResolutionX = JobTask() ? JobTask()->PrintXResolution : 0;
    r.StartColumn = first->GetPassStartColumn();
    r.ForwardStroke = first->Forward;
    r.PassIndex = i;
    r.TravelPulses = first->GetPassTravelPulses();
    r.DotBits = JobBitsPerPixel();
    if (JobTask() && JobTask()->DirectionIndex == 1)
        r.ReturnTravelPulses = first->GetPrintedTravelPulses();
    // Held until the function returns, so the feed fields are filled as one set under the lock.
    std::unique_lock lock = FeedLock();
    r.FeedPulses = first->GetFeedPulses(-1);
    r.BackFeedPulses = 0;
    r.StepLines = m_nCurStep;
    // Without blank skipping there are no runs to report; the record is filled in place, so these
    // fields are written as zeros and not left as they were.
    if (first->IgnoreBlank == 0) {
        r.BlankRunStart = 0;
        r.HasSkippedFeed = 0;
        r.SkippedFeedPulses = 0;
        return;
    }
    passloop::FillBlankFeeds(*first, r, loop.blankFeed, m_nCurStep, i + 1 == m_nPassCount);
}

// Runs the planned passes and returns false when it cannot start or a start step fails; a stop
// while waiting for a buffer returns what its stop path gives.
bool CRipPrint::RunPasses(std::int32_t& resultA, std::int32_t& /*resultB*/) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    if (m_nPassCount <= 0)
        return passloop::EndLoop(*this, kLoopSliceMs);
    if (!JobFrame() || !JobFrame()->Device() || !Transfer(0) || m_pSteps.empty())
        return false;
    LoopState loop;
    loop.lastLines = m_pSteps.front();
    // Small output on the front side starts printing after the second pass, anything else after
    // the first.
    loop.S = OutputBytes() < passloop::kLargeOutputBytes && !IsRearSide() ? 1 : 0;
    const int colours = Colours();
    // Comes before the wait for the earlier job, so a job stopped in that wait still has its
    // history entry due.
    RecordStartTime(JobArea(), m_nPassCount);
    if (OfflineDebugMode() == 0 && !WaitForEarlierJob())
        return false;
    const std::int32_t stepModulo = static_cast<std::int32_t>(m_pSteps.size());

    for (int i = 0; i < m_nPassCount; ++i) {
        const double t0 = NowMs();
        for (int c = 0; c < colours; ++c)
            Transfer(c)->SetBlankChannel(0);
        // These lines belong to the next pass, not to the one loaded in this turn. For steps of 25
        // and 24 the lead-in has read 25; this turn reads 24 and loads the 25.
        const std::int32_t lines =
            m_loader->ReadStreamLines(m_pSteps[static_cast<std::size_t>(m_nStepIndex)]);
        passloop::CheckLoaderRead(*this);
        if (lines != 0)
            loop.lastLines = lines;
        const double t1 = NowMs();
        ClearPassBuffers();
        passloop::AdvancePassMasks(*this, m_nCurStep, i);
        // Takes the line count of the previous read, which is why m_nLastReadLines is updated only
        // after the pass is loaded and packed.
        for (int c = 0; c < colours; ++c)
            Transfer(c)->LoadNextPass(m_nCurStep, m_nLastReadLines, 0);
        const double t2 = NowMs();
        PackPass(colours, i);
        const double t3 = NowMs();
        m_nLastReadLines = lines;
        const std::int32_t u = Transfer(0)->GetPassWidth();

        // A held pass never gave its buffer away, so there is nothing to wait for. Otherwise a
        // failed wait leaves by the stop path that was recorded.
        if (!loop.held && !WaitForFreeBuffer(loop))
            return loop.stops.stopB ? passloop::StopPathB(*this, loop.stops, resultA)
                                    : passloop::StopPathA(*this);

        // Must come before m_nCurStep is replaced below, since it adds the step this pass was
        // loaded with.
        m_nFedLines = Clamp32(std::int64_t{m_nFedLines} + m_nCurStep);
        FlipOutputBuffers();
        m_nStepIndex %= stepModulo;
        m_nCurStep = m_pSteps[static_cast<std::size_t>(m_nStepIndex)];
        m_nStepIndex = (m_nStepIndex + 1) % stepModulo;

        FillRecord(loop, i);
        for (int c = 0; c < colours; ++c) {
            CDataTransfer* p = Transfer(c);
            // A blank pass keeps the direction for the next one; turning comes after FillRecord,
            // which reports the stroke of this pass.
            if (p->Bidirectional != 0 && p->BlankPass == 0)
                p->Forward = p->Forward ? 0 : 1;
        }
        const bool lastPass = i + 1 == m_nPassCount;

        // A width of 1000 with 512 holes and no blank holes gives 512000 words, or 256000 with
        // merged bits. Heads of 128 holes count double: 128000 becomes 256000.
        std::int64_t words =
            std::int64_t{u} * (std::int64_t{h.HeadHoleNo} + h.PreBlankHoleNo + h.PostBlankHoleNo);
        if (!h.MergeBit.empty() && h.MergeBit.front() != -1)
            words /= 2;
        if (h.HeadHoleNo == 128)
            words *= 2;
        SetSendWordCount(words);
        if (Param().SystemSettings.IsMakeLog != 1 && m_bPacingSleeps)
            std::this_thread::sleep_for(std::chrono::milliseconds(passloop::kPassSleepMs));

        const device::PassCommandRecord& r = JobFrame()->Device()->PassRecord();
        // A blank pass is kept back unless it is the last one or the record gives a blank run
        // start of 1, so the blank passes in between send nothing.
        if (Transfer(0)->BlankPass == 0 || lastPass || r.BlankRunStart == 1) {
            HandOverPass();
            loop.held = false;
        } else {
            loop.held = true;
        }

        // Start comes after the hand-over, so a pass that was due for sending is already on its
        // way.
        if (i == loop.S && OfflineDebugMode() == 0 && !passloop::StartPrint(*this))
            return false;
        if (Param().SystemSettings.IsDebug != 0) {
            char line[128];
            // The four times are reading the stream, clearing and loading, packing, and the whole
            // turn, which also includes the wait for a buffer and the pacing sleep.
            std::snprintf(line, sizeof line, "Pass %.3d of %.3d :  %.3f sec,  %.3f sec,  %.3f sec,  %.3f sec",
                          i + 1, m_nPassCount, (t1 - t0) / 1000.0, (t2 - t1) / 1000.0, (t3 - t2) / 1000.0,
                          (NowMs() - t0) / 1000.0);
            params::WriteLog(params::kPassTimeLog, line, false);
        }
    }
    return passloop::EndLoop(*this, kLoopSliceMs);
}

} // namespace engine
