#include "engine/print.h"

#include "device/commandcodes.h"
#include "device/deviceinterface.h"
#include "device/pciedevice.h"
#include "engine/colourpacking.h"
#include "engine/jobgeometry.h"
#include "engine/passsender.h"
#include "engine/pipeline.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "params/calisets.h"
#include "params/logwriter.h"
#include "platform/largebuffer.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr int kSenderSliceMs = 500;
constexpr int kDataReceivedSliceMs = 200;
// The system's colour-count refusal, and the text of a job that cannot have its memory.
constexpr int kColourCountText = 207;
constexpr const char* kNoMemoryText = "Not enough memory for this print job!";
// The largest pass buffer of the widest machine (two of them, and two more for a second card).
constexpr std::int64_t kMaxPassBufferBytes = std::int64_t{4} << 30;

std::vector<std::vector<std::uint8_t>> MakePlanes(int count) {
    return std::vector<std::vector<std::uint8_t>>(static_cast<std::size_t>(count),
                                                  std::vector<std::uint8_t>(CPrint::kMaskPlaneSize));
}

} // namespace

CPrint::CPrint(machine::FrameServices* frame, machine::TaskViewServices* taskView, TaskRecord* task,
               std::uint8_t multiCopy, std::int32_t startOffset, std::uint8_t patternJob,
               const PrintParam& param, EngineParts parts)
    : m_pTransfers(parts.packers), m_parts(std::move(parts)) {
    if (!m_parts.passSender)
        m_parts.passSender = PassSenderProc;
    // The job takes its own copy of its task: the view's records may change or go while it prints.
    m_pListTask = task;
    if (task && (taskView ? taskView->CopyTask(task, m_jobTask) : (m_jobTask = *task, true)))
        m_pTask = &m_jobTask;
    // The side of a double-sided job.
    if (m_pTask)
        m_bRearSide = IsRearSideFile(m_pTask->FilePath) ? 1 : 0;
    // A group loop print runs the view's sub-task of the loop's current index.
    if (m_pTask && m_pTask->IsGroup && machine::GroupPrintReadyFlag != 0 && taskView) {
        TaskRecord* sub = taskView->GroupSubTask(machine::GroupSubTaskIndex);
        if (sub && taskView->CopyTask(sub, m_jobTask))
            m_pListTask = sub;
    }

    // The job's services, flags and settings; its resolution multiple and pass count from the task.
    m_pFrame = frame;
    m_pTaskView = taskView;
    m_bMultiCopy = multiCopy;
    m_nStartOffset = std::max(startOffset, 0);
    m_bPatternJob = patternJob;
    m_pParam = &param;
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    // InterpolationIndex is the task's ColumnInterleave flag.
    const bool interleave = m_pTask && m_pTask->InterpolationIndex != 0;
    if (m_pTask) {
        m_nBitsPerPixel = std::max(1, m_pTask->GreyBits);
        if (m.PrinterResolution > 0)
            m_nYMultiple = platform::Saturate32(static_cast<std::int64_t>(
                std::trunc(static_cast<double>(m_pTask->PrintYResolution) / m.PrinterResolution + 0.5)));
        m_nPasses = platform::Saturate32(std::int64_t{m_pTask->PassCount} * (interleave ? 2 : 1));
    }
    m_nGroups = h.GroupNo;
    m_featherMasks.CwcLayout = h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite == 0 ? 1 : 0;
    m_strHeadType = m.CurrentPrinter.HeadManufacturer;

    // The rows of a pass and whether the job builds random pass masks.
    const PassNozzleRows rows = ComputePassRows(param);
    m_nVarnishRowsOff = rows.varnishRowsOff;
    m_bRandomMasks = m_nPasses > 1 && m_pTask && m_pTask->FeatherFlag == 1 ? 1 : 0;

    // The feather setting and the lines a pass advances after feathering.
    const int featherPasses =
        platform::Saturate32(std::int64_t{m_nYMultiple} * m_nPasses * (interleave ? 2 : 1));
    const int mode = BuildFeatherSetting(param, m_feather, featherPasses, true);
    const std::int32_t featherLines =
        mode >= 0 && static_cast<std::size_t>(mode) < m_feather.FeatherLinesList.size()
            ? m_feather.FeatherLinesList[mode]
            : 0;
    const FeatherRows feathered = ApplyFeatherLines(param, rows.lines, featherLines);
    m_nLinesPerPass = feathered.linesPerPass;
    m_nFeatherlessLines = feathered.featherlessLines;

    // The job keeps its step-feather row itself.
    if (!m_bPatternJob)
        m_nStepFeatherIndex = FindStepFeatherLinesIndex(param, featherLines, 1);

    // The offline mode, the image lines of a pass and the pass-mask planes.
    m_nOfflineDebugMode = param.SystemSettings.OfflineDebugMode;
    m_nImageLinesPerPass = platform::Saturate32(std::int64_t{m_nYMultiple} * m_nFeatherlessLines);
    // Two planes of 768,000 bytes a pass: a pass count no print mode has is refused before they are
    // had (a count the system cannot hold would end the process rather than the allocation).
    if (m_nPasses < 0 || m_nPasses > 2 * kMaxPassCount) {
        m_bMaskPlanesMissing = true;
    } else {
        try {
            const int planes = std::max(m_nPasses, 1);
            m_pMaskPlanesA = MakePlanes(planes);
            m_pMaskPlanesB = MakePlanes(planes);
        } catch (const std::exception&) {
            m_pMaskPlanesA.clear();
            m_pMaskPlanesB.clear();
            m_bMaskPlanesMissing = true;
        }
    }
    // The planes are filled by the job's own builders unless another one is plugged in.
    if (!m_parts.buildRandomPassMasks)
        m_parts.buildRandomPassMasks = [](CPrint& engine, int bitsPerPixel) {
            if (bitsPerPixel == 2)
                engine.BuildRandomPassMasks2Bit();
            else
                engine.BuildRandomPassMasks1Bit();
        };
}

CPrint::~CPrint() {
    if (m_pTransfers)
        m_pTransfers->ReleasePackers();
    if (m_pRipView)
        munmap(m_pRipView, m_nRipViewSize);
    if (m_hRipMapping >= 0)
        close(m_hRipMapping);
    m_pRipStream = nullptr;
    m_featherMasks.Free();
    ReleaseFeatherSetting(m_feather);
}

bool CPrint::Print(std::int32_t& resultA, std::int32_t& resultB) {
    // Plan the passes (a streamed job reads its header first).
    if (m_pFrame && m_pFrame->IsRipStreamActive())
        ReadStreamHeader();
    PlanPasses();
    if (m_bPlanRefused)
        return false;
    // A new job: no abort, the pass loop not finished.
    machine::PrintAbortFlags[machine::kAbortJob] = 0;
    machine::PrintAbortFlags[machine::kPassLoopFinished] = 0;
    // No buffers of an earlier job.
    FreeOutputBuffers();

    const auto& m = m_pParam->MachineSettings;
    // The arc tables of an arc job.
    double arcDistance = 0.0;
    if (m.ArcIfInArcPrintMode == 1) {
        m_pArcYOffsets = std::make_unique<ArcOffsetTable>();
        m_pArcBeamOffsets = std::make_unique<ArcOffsetTable>();
        m_pArcAnglePulses = std::make_unique<ArcPulseTable>();
        int steps = 0;
        GetArcPassOffsets(m_pParam, *m_pArcYOffsets, *m_pArcBeamOffsets, *m_pArcAnglePulses,
                          platform::Saturate32(std::int64_t{m_nYMultiple} * m_nPasses), steps, arcDistance);
        m_nArcStartIndex = 100 - steps;
    }

    if (m_bMaskPlanesMissing && (m_nPasses < 0 || m_nPasses > 2 * kMaxPassCount))
        return RefuseJob("the task's " + std::to_string(m_nPasses) + " passes are more than a print mode has",
                         res::LoadString(res::kPrintModeNotSupported));
    if (m_bMaskPlanesMissing)
        return RefuseJob("no memory for the pass masks of " + std::to_string(m_nPasses) + " passes",
                         kNoMemoryText);
    if (!m_parts.passSender)
        return RefuseJob("no pass sender", kNoMemoryText);
    if (!CheckOutputCards())
        return false;

    // The random pass masks, timed.
    if (m_bRandomMasks && m_parts.buildRandomPassMasks) {
        const auto start = std::chrono::steady_clock::now();
        m_parts.buildRandomPassMasks(*this, m_nBitsPerPixel == 2 ? 2 : 1);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        char line[64];
        std::snprintf(line, sizeof line, "Mask build time: %.3f sec", ms / 1000.0);
        params::WriteLog(params::kPassTimeLog, line, false);
    }

    // One packer per colour.
    if (m_pTransfers) {
        const auto& h = m.HeadArrangement;
        const bool konica = JobPackerKind() == PackerKind::Konica;
        const int count = konica || h.IfPrintWhite != 0 ? h.ColorNo : (m_pTask ? m_pTask->ColorCount : 0);
        if (!m_pTransfers->CreatePackers(*this, JobPackerKind(), count, arcDistance))
            return RefuseJob("the heads' " + std::to_string(count) + " colours cannot be packed",
                             res::LoadString(kColourCountText));
    }

    // The output buffers: an unsupported width (or buffers that cannot be had) ends here, with nothing
    // started.
    if (!AllocateOutputBuffers())
        return false;
    if (m_pTransfers)
        m_pTransfers->SetOutputBufferBytes(m_nOutputBytes);

    // The lead-in of the derived engine.
    PrepareLeadIn();

    // The sender, then the first buffer may be filled.
    machine::PrintGoFlag = machine::kPrintGoOn;
    m_nPlannedPasses = GetPassCount();
    // Cleared here rather than by the monitor at its start, which a fast pass loop may already have
    // passed with its start move.
    machine::StartPositionSentFlag = 0;
    m_printStartSent.Reset();
    PassSenderDoneEvent.Reset();
    TakeJobSettings();
    PassRecordQueue.ClearAll();
    std::thread sender([this] { m_parts.passSender(*this); });
    PassBufferFreeEvent.Set();

    // No pass snapshots of an earlier job.
    EmptyDebugFolder();

    // The pass loop and the job's end, then the job's line with what the boards confirmed.
    const bool loopResult = RunPassLoop(resultA, resultB);
    const bool result = EndJob(loopResult);
    sender.join();
    RecordJobEnd(m_nConfirmedPasses.load());
    return result;
}

bool CPrint::RefuseJob(const std::string& why, const std::string& message) {
    m_bPlanRefused = 1;
    params::WriteLog(params::kCommandLog, "Print job refused: " + why);
    if (!message.empty())
        platform::ShowMessageBox("", message);
    return false;
}

void CPrint::StopJob(const std::string& reason, bool show) {
    machine::PrintAbortFlags[machine::kAbortJob] = 1;
    params::WriteLog(params::kCommandLog, "Print job stopped: " + reason);
    std::lock_guard lock(m_stopMutex);
    if (show && m_strStopReason.empty())
        m_strStopReason = "Print job stopped: " + reason + ".";
}

void CPrint::StopJobWithMessage(const std::string& message, const std::string& logText) {
    machine::PrintAbortFlags[machine::kAbortJob] = 1;
    params::WriteLog(params::kCommandLog, "Print job stopped: " + logText);
    std::lock_guard lock(m_stopMutex);
    if (m_strStopReason.empty())
        m_strStopReason = message;
}

std::string CPrint::StopReason() const {
    std::lock_guard lock(m_stopMutex);
    return m_strStopReason;
}

bool CPrint::StopAsked() const {
    if (machine::PrintAbortFlags[machine::kAbortJob] != 0 || machine::PrintGoFlag == machine::kPrintGoStop)
        return true;
    return m_pFrame && m_pFrame->Gate().MachineState() == machine::state::kCancelRequested;
}

machine::WaitBounds CPrint::JobWait(std::chrono::milliseconds limit, int sliceMs) const {
    return {.limit = limit,
            .slice = std::chrono::milliseconds(sliceMs),
            .stop = [this] { return StopAsked(); },
            .gate = m_pFrame ? &m_pFrame->Gate() : nullptr};
}

void CPrint::PassHandled(std::int32_t passIndex, bool awaitsData) {
    const std::int32_t through = passIndex + 1;
    if (through > m_nHandledPasses.load())
        m_nHandledPasses = through;
    if (awaitsData)
        m_bAwaitingData = true;
    else if (!m_bAwaitingData)
        m_nConfirmedPasses = m_nHandledPasses.load();
}

void CPrint::PassesConfirmed() {
    m_bAwaitingData = false;
    m_nConfirmedPasses = m_nHandledPasses.load();
}

bool CPrint::CheckOutputCards() {
    const int wanted = m_pParam->MachineSettings.OutputCardNum == 2 ? 2 : 1;
    auto* pcie = m_pFrame ? dynamic_cast<device::CDevicePCIE*>(m_pFrame->Device()) : nullptr;
    if (!pcie || m_nOfflineDebugMode != 0)
        return true;
    const int bound = (pcie->PrimaryCard() ? 1 : 0) + (pcie->SecondaryCard() ? 1 : 0);
    if (bound >= wanted)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "The print settings name %d output cards, the computer has %d!", wanted,
                  bound);
    return RefuseJob(text, text);
}

bool CPrint::RunPassLoop(std::int32_t& resultA, std::int32_t& resultB) {
    if (!m_bTestPrint && m_pParam->MachineSettings.PassCoverNum > 1)
        return RunCoverPasses(resultA, resultB);
    return RunPasses(resultA, resultB);
}

bool CPrint::EndJob(bool loopResult) {
    machine::PrintAbortFlags[machine::kPassLoopFinished] = 1;
    // A pass loop that gave the job up stops the card's transfer at once.
    if (!loopResult && m_pFrame && m_pFrame->Device())
        m_pFrame->Device()->StopSendingPrintData();
    if (!loopResult || m_nOfflineDebugMode != 0) {
        // The sender ends once it sees the pass loop finished; its own waits are sliced.
        WaitForSender(kJobEndLimit);
        SendJobEnd();
        return loopResult;
    }
    if (WaitWatchingResume(PassSenderDoneEvent, kSenderSliceMs, false, kJobEndLimit) !=
        machine::WaitEnd::Done)
        WaitForSender(kJobEndLimit);
    if (machine::PrintAbortFlags[machine::kAbortJob] == 0 && machine::PrintGoFlag != machine::kPrintGoStop) {
        // The last pass is confirmed once the boards have taken its data.
        const auto& m = m_pParam->MachineSettings;
        const bool oneWay = m_pTask && m_pTask->DirectionIndex == 1;
        const auto limit = std::max(
            m_boardReplyLimit,
            std::chrono::milliseconds(std::max(0, oneWay ? m.DataTimeoutUnbidi : m.DataTimeoutBidi)));
        switch (WaitWatchingResume(machine::DataReceivedEvent, kDataReceivedSliceMs, true, limit)) {
        case machine::WaitEnd::Done:
            PassesConfirmed();
            break;
        case machine::WaitEnd::TimedOut:
            StopJob("the boards did not take the data of the last pass");
            break;
        default:
            break;
        }
    }
    SendJobEnd();
    return true;
}

void CPrint::WaitForSender(std::chrono::milliseconds limit) {
    if (machine::WaitForEvent(PassSenderDoneEvent,
                              {.limit = limit, .slice = std::chrono::milliseconds(kSenderSliceMs)}) ==
        machine::WaitEnd::Done)
        return;
    // Every wait of the sender and the monitor watches the abort flag: raised, they leave within a slice.
    StopJob("the pass sender did not end");
    if (m_pFrame && m_pFrame->Device())
        m_pFrame->Device()->StopSendingPrintData();
    while (machine::WaitForEvent(PassSenderDoneEvent, {.limit = kBoardReplyLimit}) != machine::WaitEnd::Done)
        params::WriteLog(params::kCommandLog, "Print: still waiting for the pass sender to end");
}

machine::WaitEnd CPrint::WaitWatchingResume(platform::AutoResetEvent& event, int sliceMs, bool stopOnRefusal,
                                            std::chrono::milliseconds limit) {
    bool asking = true;
    bool refused = false;
    machine::WaitBounds bounds{.limit = limit, .slice = std::chrono::milliseconds(sliceMs)};
    // The sender's end is waited for even when the machine went away (its own waits end then); the
    // boards' confirmation is not.
    if (stopOnRefusal && m_pFrame)
        bounds.gate = &m_pFrame->Gate();
    // A job stopped meanwhile (a cancel) no longer waits for the boards' confirmation.
    bounds.stop = [&refused, stopOnRefusal] {
        return refused || (stopOnRefusal && machine::PrintGoFlag == machine::kPrintGoStop);
    };
    bounds.between = [&] {
        if (!asking)
            return;
        std::uint8_t abortReason = 0;
        const std::uint8_t state = m_pFrame ? m_pFrame->Gate().MachineState() : 0;
        if (WaitForPrintResume(state, abortReason))
            return;
        asking = false;
        if (abortReason != 0) {
            machine::PrintAbortFlags[machine::kAbortJob] = 1;
            refused = stopOnRefusal;
        }
    };
    const machine::WaitEnd end = machine::WaitForEvent(event, bounds);
    if (end == machine::WaitEnd::MachineLost)
        machine::PrintAbortFlags[machine::kAbortJob] = 1;
    return end;
}

void CPrint::SendJobEnd() {
    if (m_pFrame && m_pFrame->Device())
        m_pFrame->Device()->SendCommand(device::kPrintEndCommand, -1, -1, -1, -1, -1);
    PassBufferFreeEvent.Reset();
    PassDataReadyEvent.Reset();
    PassRecordQueue.ClearAll();
}

void CPrint::HandOverPass() {
    PassItem item;
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    if (device)
        item.record = device->PassRecord();
    item.words = m_nSendWords;
    item.job = m_jobSettings;
    const auto& m = m_pParam->MachineSettings;
    if (std::uint8_t* buffer = OutputBuffer(m_nSendIndex)) {
        std::int64_t bytes = PassByteCount(m_nSendWords, m.OutputBitWidth, m.CurrentPrinter.HeadManufacturer);
        bytes = std::clamp<std::int64_t>(bytes, 0, m_nOutputBytes);
        item.first = {buffer, static_cast<std::size_t>(bytes)};
        if (TwoCardOutput(m.OutputBitWidth, m.OutputCardNum)) {
            std::uint8_t* second =
                m.OutputBitWidth == 32 ? GetCard2Buffer32(m_nSendIndex) : GetCard2Buffer64(m_nSendIndex);
            if (second)
                item.second = {second, item.first.size()};
        }
    }
    PassRecordQueue.Hand(std::move(item));
}

PackerKind CPrint::JobPackerKind() const {
    return m_pParam->MachineSettings.PrintVer >= 3 ? PackerKind::Konica : PackerKind::Lumenta;
}

bool CPrint::BuildFeatherMasks(int rows, int rowBytes, int featherMode, double xDpi, double waveLengthMm,
                               int wantRowStores, int whiteOverlap, int /*unused*/) {
    m_featherMasks.ZoneRows = 0;
    m_featherMasks.ZoneRowBytes = 0;
    m_featherMasks.BuiltKind = 0;
    // The older packer copies its feather rows into the row stores whatever its callers ask for.
    if (featherMode >= 1 && featherMode <= 3 && JobPackerKind() == PackerKind::Lumenta)
        wantRowStores = 1;
    const int bits = m_nBitsPerPixel == 2 ? 2 : 1;
    switch (featherMode) {
    case 1:
        return m_featherMasks.BuildRandom(rows, rowBytes, wantRowStores, bits, whiteOverlap);
    case 2:
        return m_featherMasks.BuildWave(rows, rowBytes, xDpi, waveLengthMm, wantRowStores, bits);
    case 3:
        return m_featherMasks.BuildCurve(rows, rowBytes, xDpi, waveLengthMm, wantRowStores);
    default:
        return true;
    }
}

void CPrint::AdvanceMaskRow(int rows) {
    // Steps from the step tables may be negative; the offset stays a row of the planes.
    std::int64_t row = (static_cast<std::int64_t>(m_nMaskRowOffset) + rows) % kMaskPlaneRows;
    if (row < 0)
        row += kMaskPlaneRows;
    m_nMaskRowOffset = static_cast<std::int32_t>(row);
}

double CPrint::GetArcYOffset(int i) const {
    return m_pArcYOffsets && i >= 0 && i < kArcEntries ? (*m_pArcYOffsets)[i] : 0.0;
}

double CPrint::GetArcBeamOffset(int i) const {
    return m_pArcBeamOffsets && i >= 0 && i < kArcEntries ? (*m_pArcBeamOffsets)[i] : 0.0;
}

std::int32_t CPrint::GetArcAnglePulses(int i) const {
    return m_pArcAnglePulses && i >= 0 && i < kArcEntries ? (*m_pArcAnglePulses)[i] : 0;
}

std::uint8_t* CPrint::GetCard2Buffer32(int i) {
    return m_pOut32Card2View[i == 0 ? 0 : 1];
}

std::uint8_t* CPrint::GetCard2Buffer64(int i) {
    return m_pOut64Card2View[i == 0 ? 0 : 1];
}

CPrint::WidthBuffers CPrint::BuffersOfWidth(int outputBitWidth) {
    switch (outputBitWidth) {
    case 16:
        return {&m_pOut16, nullptr, nullptr};
    case 24:
        return {&m_pOut24, nullptr, nullptr};
    case 48:
        return {&m_pOut48, nullptr, nullptr};
    case 32:
        return {&m_pOut32, &m_pOut32Card2, &m_pOut32Card2View};
    case 64:
        return {&m_pOut64, &m_pOut64Card2, &m_pOut64Card2View};
    default:
        return {};
    }
}

std::uint8_t* CPrint::OutputBuffer(int i) {
    return FillBufferOf(m_pParam->MachineSettings.OutputBitWidth, i);
}

std::uint8_t* CPrint::FillBufferOf(int outputBitWidth, int index) {
    BufferPair* pair = BuffersOfWidth(outputBitWidth).firstCard;
    if (!pair)
        return nullptr;
    auto& buffer = (*pair)[index == 0 ? 0 : 1];
    return buffer.empty() ? nullptr : buffer.data();
}

std::uint8_t* CPrint::MaskPlaneA(int i) {
    return i >= 0 && i < MaskPlaneCount() ? m_pMaskPlanesA[i].data() : nullptr;
}

std::uint8_t* CPrint::MaskPlaneB(int i) {
    return i >= 0 && i < static_cast<int>(m_pMaskPlanesB.size()) ? m_pMaskPlanesB[i].data() : nullptr;
}

void CPrint::ClearPassBuffers() {
    const PassStageClock::Span span(m_stageClock, PassStage::Fill);
    const auto& m = m_pParam->MachineSettings;
    const int index = m_nFillIndex == 0 ? 0 : 1;
    auto zero = [](std::vector<std::uint8_t>& buffer) { std::fill(buffer.begin(), buffer.end(), 0); };
    const WidthBuffers buffers = BuffersOfWidth(m.OutputBitWidth);
    if (buffers.firstCard)
        zero((*buffers.firstCard)[index]);
    if (buffers.secondCard && m.OutputCardNum == 2)
        zero((*buffers.secondCard)[index]);
    // The windows of the fused fill and pack clear the rows they fill; only whole tables, which the
    // colours fill before the pack reads them, start each pass cleared.
    if (m_bWindowTables)
        return;
    zero(m_pRowBuffer);
    if (m.OutputCardNum == 2)
        zero(m_pRowBufferCard2);
}

std::span<std::uint8_t> CPrint::WholePassTable(int card) {
    if (m_bWindowTables) {
        const bool twoCards = m_pParam->MachineSettings.OutputCardNum == 2;
        const auto bytes = static_cast<std::size_t>(m_nRowBufferSize);
        try {
            // A fresh table: the windows' rows left in the old one would be read as this pass's.
            std::vector<std::uint8_t>().swap(m_pRowBuffer);
            m_pRowBuffer.assign(bytes, 0);
            std::vector<std::uint8_t>().swap(m_pRowBufferCard2);
            if (twoCards)
                m_pRowBufferCard2.assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            std::vector<std::uint8_t>().swap(m_pRowBuffer);
            std::vector<std::uint8_t>().swap(m_pRowBufferCard2);
            StopJobWithMessage(kNoMemoryText, "no memory for channel tables of " + std::to_string(bytes) +
                                                  " bytes");
        }
        m_bWindowTables = false;
    }
    return PassWorkBuffer(card);
}

void CPrint::FreeOutputBuffers() {
    for (auto* pair : {&m_pOut16, &m_pOut32, &m_pOut24, &m_pOut48, &m_pOut64, &m_pOut32Card2, &m_pOut64Card2})
        for (auto& buffer : *pair)
            std::vector<std::uint8_t>().swap(buffer);
    m_pOut32Card2View = {};
    m_pOut64Card2View = {};
    std::vector<std::uint8_t>().swap(m_pRowBuffer);
    std::vector<std::uint8_t>().swap(m_pRowBufferCard2);
    m_nOutputWords = 0;
    m_nOutputBytes = 0;
    m_nRowBufferSize = 0;
    m_bWindowTables = false;
}

bool CPrint::AllocateOutputBuffers() {
    const auto& m = m_pParam->MachineSettings;
    const std::int64_t rowWidth = m_pTransfers ? m_pTransfers->GetRowWidthBits() : 0;
    const int xres = m_pTask ? m_pTask->PrintXResolution : 0;
    const auto sizing = SizeOutputBuffers(*m_pParam, rowWidth, xres, m_nBitsPerPixel);
    if (!sizing)
        return RefuseJob("output bit width " + std::to_string(m.OutputBitWidth) + " not supported",
                         res::LoadString(res::kPrintModeNotSupported));
    const bool twoCards = m.OutputCardNum == 2;
    // Sizes come from the task and the settings files: a size no machine has is refused before it is
    // had (the system would end the process rather than the allocation).
    if (sizing->outputBytes > kMaxPassBufferBytes || sizing->rowBufferBytes > kMaxPassBufferBytes)
        return RefuseJob("pass buffers of " + std::to_string(sizing->outputBytes) + " bytes", kNoMemoryText);
    const auto bytes = static_cast<std::size_t>(sizing->outputBytes);
    // A job whose colours all fill and pack a window at a time needs of the channel tables only the
    // memory of those windows; whole tables come only for a colour packed in two steps.
    const std::optional<std::int64_t> windowBytes = FusedTableBytes(*this);
    const std::int64_t tableBytes = windowBytes ? *windowBytes : sizing->rowBufferBytes;
    // The buffers are taken before they are zeroed, so that they can be zeroed on huge pages: one fault
    // per 2 MB instead of one per 4 KB, and fewer misses of the address cache while the rows are packed.
    auto take = [](std::vector<std::uint8_t>& buffer, std::size_t n) {
        buffer.reserve(n);
        platform::PreferHugePages(buffer.data(), n);
        buffer.assign(n, 0);
    };
    try {
        auto allocate = [&](std::array<std::vector<std::uint8_t>, 2>& pair) {
            for (auto& buffer : pair)
                take(buffer, bytes);
        };
        const WidthBuffers buffers = BuffersOfWidth(m.OutputBitWidth);
        allocate(*buffers.firstCard);
        if (twoCards && buffers.secondCard) {
            allocate(*buffers.secondCard);
            *buffers.secondCardView = {(*buffers.secondCard)[0].data(), (*buffers.secondCard)[1].data()};
        }
        take(m_pRowBuffer, static_cast<std::size_t>(tableBytes));
        if (twoCards)
            take(m_pRowBufferCard2, static_cast<std::size_t>(tableBytes));
    } catch (const std::bad_alloc&) {
        FreeOutputBuffers();
        return RefuseJob("no memory for pass buffers of " + std::to_string(bytes) + " bytes", kNoMemoryText);
    }
    m_nOutputWords = sizing->outputWords;
    m_nOutputBytes = sizing->outputBytes;
    m_nRowBufferSize = sizing->rowBufferBytes;
    m_bWindowTables = windowBytes.has_value();
    return true;
}

void CPrint::EmptyDebugFolder() {
    namespace fs = std::filesystem;
    const fs::path folder = platform::ProgramFolder() / "GRF";
    std::error_code ec;
    // A link in place of the folder is not followed, nor is a link inside it.
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entryEc;
        if (fs::is_regular_file(it->symlink_status(entryEc)))
            fs::remove(it->path(), entryEc);
    }
}

std::unique_lock<std::mutex> CPrint::FeedLock() {
    std::mutex* mutex = m_pTransfers ? m_pTransfers->FeedMutex() : nullptr;
    return mutex ? std::unique_lock(*mutex) : std::unique_lock<std::mutex>();
}

} // namespace engine

namespace engine {

TestPrintAccess CPrint::TestJob() {
    return TestPrintAccess(*this);
}

void CPrint::ReleasePackers() {
    if (m_pTransfers)
        m_pTransfers->ReleasePackers();
    m_pTransfers = nullptr;
}

void TestPrintAccess::ReleasePackers() {
    print_.ReleasePackers();
}

void TestPrintAccess::HandOverFilledBuffer(std::int64_t words) {
    print_.FlipOutputBuffers();
    print_.SetSendWordCount(words);
}

} // namespace engine

namespace engine {

std::span<const std::uint8_t> CPrint::OutputBufferOf(int outputBitWidth, int card, int index) const {
    const BufferPair* pair = nullptr;
    switch (outputBitWidth) {
    case 16:
        pair = card == 0 ? &m_pOut16 : nullptr;
        break;
    case 24:
        pair = card == 0 ? &m_pOut24 : nullptr;
        break;
    case 48:
        pair = card == 0 ? &m_pOut48 : nullptr;
        break;
    case 32:
        pair = card == 0 ? &m_pOut32 : &m_pOut32Card2;
        break;
    case 64:
        pair = card == 0 ? &m_pOut64 : &m_pOut64Card2;
        break;
    default:
        break;
    }
    if (!pair)
        return {};
    const auto& buffer = (*pair)[index == 0 ? 0 : 1];
    return {buffer.data(), buffer.size()};
}

PassThreadJob CPrint::ThreadJob() const {
    PassThreadJob job;
    job.frame = m_pFrame;
    job.taskView = m_pTaskView;
    job.task = m_pTask;
    job.listTask = m_pListTask;
    job.param = m_pParam;
    job.packers = m_pTransfers;
    job.testPrint = m_bTestPrint != 0;
    job.rearSide = m_bRearSide != 0;
    job.offline = m_nOfflineDebugMode != 0;
    job.bitsPerPixel = m_nBitsPerPixel;
    job.outputBytes = m_nOutputBytes;
    job.plannedPasses = m_nPlannedPasses;
    job.replyLimit = m_boardReplyLimit;
    job.monitorWaits = m_monitorWaits;
    job.settings = m_jobSettings;
    return job;
}

} // namespace engine
