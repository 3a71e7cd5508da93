#pragma once

// The base of every print job. One engine object runs exactly one job: a print thread or a test-print
// factory creates it, sets its test-print flag, calls Print once and deletes it. The base sizes the
// buffers, starts the pass sender and runs the end of the job; the derived engine plans the passes and
// fills each pass through its slots.
//
// The engine runs on any thread. It reads the settings it was handed (never the process-wide record)
// and reaches the main window and the task list only through the frame and task-view services.

#include "device/deviceinterface.h"
#include "engine/featherset.h"
#include "engine/passstages.h"
#include "engine/pipeline.h"
#include "machine/slicedwait.h"
#include "params/jobvalues.h"
#include "params/printparam.h"
#include "platform/events.h"
#include "platform/saturate.h"
#include "tasks/taskrecord.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CLoadData;
class CDataTransfer;
struct PackerJob;
struct PassMaskPlanes;

namespace machine {
class FrameServices;
class TaskViewServices;
} // namespace machine

namespace engine {

// A value computed from the job's settings as a whole number; not finite gives 0.
inline int Truncated(double value) {
    return platform::SaturateFinite<int>(value);
}

class CPrint;
class CRipStreamBuffer;
class TestPrintAccess;
struct CPrintTestPeer;

// The packers of a job, one per colour, as the head data layer provides them.
enum class PackerKind {
    Konica, // the current board generation
    Lumenta,
};

class PackerProvider {
public:
    virtual ~PackerProvider() = default;
    // Creates `count` packers of `kind` and initialises packer i (its Init) for colour i with the engine,
    // its task, its loader, the pattern-job flag and the arc distance. False when they cannot be made.
    virtual bool CreatePackers(CPrint& engine, PackerKind kind, int count, double arcDistance) = 0;
    // Row width in bit columns of the first packer.
    virtual std::int64_t GetRowWidthBits() = 0;
    // Destroys the packers (the engine's deletion).
    virtual void ReleasePackers() = 0;
    // Feed in Y pulses of a pass that advances `stepLines` image lines, by the first packer; nothing
    // when the packers do not compute it (the pass loop's value then stays).
    virtual std::optional<std::int32_t> GetFeedPulses(std::int32_t /*stepLines*/) { return std::nullopt; }
    // The packers made, in colour order; none where the provider does not hand them out.
    virtual int PackerCount() const { return 0; }
    virtual CDataTransfer* Packer(int /*colour*/) { return nullptr; }
    // The lock of the first packer's feed state when GetFeedPulses runs on another thread than the pass
    // loop (the pass monitor's); none where the provider computes no feeds.
    virtual std::mutex* FeedMutex() { return nullptr; }
    // Bytes of each output buffer the engine hands the packing slots (told once the buffers exist).
    virtual void SetOutputBufferBytes(std::int64_t /*bytes*/) {}
};

// The pieces of a job that are built on the engine: its packers, the random pass-mask builders, the
// pass sender thread.
struct EngineParts {
    PackerProvider* packers = nullptr;
    // Builds the random pass masks for `bitsPerPixel` (1 or 2) into the engine's mask planes; left empty,
    // the engine's own BuildRandomPassMasks1Bit / 2Bit.
    std::function<void(CPrint& engine, int bitsPerPixel)> buildRandomPassMasks;
    // The pass sender's thread procedure: 0 when it ran to its end, 1 when it left on an abort. It
    // sets PassSenderDoneEvent when it ends. Empty: PassSenderProc.
    std::function<int(CPrint& engine)> passSender;
};

class CPrint {
public:
    static constexpr int kMaskPlaneRows = 3200;
    static constexpr int kMaskPlaneRowBytes = 240;
    static constexpr int kMaskPlaneSize = kMaskPlaneRows * kMaskPlaneRowBytes; // 768,000
    static constexpr int kArcEntries = static_cast<int>(::kArcTableSize);      // 305
    static constexpr int kDefaultStepFeatherIndex = 0;

    // `param` is the settings the job runs with; it outlives the engine. `taskView` is null for test
    // prints. The job prints its own copy of `task` (with a task view, copied from the view's record
    // under the view's lock); the record itself serves only to name the task to the view.
    CPrint(machine::FrameServices* frame, machine::TaskViewServices* taskView, TaskRecord* task,
           std::uint8_t multiCopy, std::int32_t startOffset, std::uint8_t patternJob, const PrintParam& param,
           EngineParts parts = {});
    virtual ~CPrint();
    CPrint(const CPrint&) = delete;
    CPrint& operator=(const CPrint&) = delete;

    // Slots 1 to 4 share one empty body here.
    virtual void ReadStreamHeader() {}
    virtual void PlanPasses() {}
    virtual void PlanPassesTwoFiles() {}
    virtual void PrepareLeadIn() {}
    // Slots 5 to 8 take the two result cells of Print; true when the job ran to its end.
    virtual bool RunPasses(std::int32_t& resultA, std::int32_t& resultB) = 0;
    virtual bool RunPassesAlt(std::int32_t& resultA, std::int32_t& resultB) = 0;
    virtual bool RunCoverPasses(std::int32_t& resultA, std::int32_t& resultB) = 0;
    virtual bool RunCoverPassesAlt(std::int32_t& resultA, std::int32_t& resultB) = 0;
    virtual int GetPassCount() = 0;

    // Runs the job. False when the job was refused (nothing started: Refused() tells) or the pass loop
    // returned false; true otherwise. The job's history line is written at its end, with the passes the
    // boards confirmed.
    bool Print(std::int32_t& resultA, std::int32_t& resultB);

    // A job refused before anything went to the boards: logs `why`, shows `message` (nothing when it is
    // empty) and marks the job refused. False, for the callers' returns.
    bool RefuseJob(const std::string& why, const std::string& message);
    bool Refused() const { return m_bPlanRefused != 0; }
    // A job given up on the way: the abort flag is raised and the reason logged; the first reason meant
    // for the operator (`show`) is kept to be shown once the job has ended, as "Print job stopped:
    // <reason>.". A machine that went away shows itself in the machine state.
    void StopJob(const std::string& reason, bool show = true);
    // The same with the system's own message for the operator, and `logText` for the log.
    void StopJobWithMessage(const std::string& message, const std::string& logText);
    // What the operator is shown about the job given up; empty when nothing is to be shown.
    std::string StopReason() const;
    // The pass monitor's count of passes handled (blank passes fed, head-data passes commanded) and of
    // those the boards confirmed (the data taken by the heads), as pass indexes + 1.
    void PassHandled(std::int32_t passIndex, bool awaitsData);
    void PassesConfirmed();
    std::int32_t ConfirmedPasses() const { return m_nConfirmedPasses.load(); }
    // A stop was asked for: the job given up, the boards told to stop, or a cancel not yet taken up.
    bool StopAsked() const;
    // The bounds of a wait of the job's threads: `limit`, slices of `sliceMs`, the stop above and the
    // machine's state.
    machine::WaitBounds JobWait(std::chrono::milliseconds limit, int sliceMs) const;

    bool RunPassLoop(std::int32_t& resultA, std::int32_t& resultB);
    void AdvanceMaskRow(int rows);
    // The pass-mask planes of the job's passes, 1 bit or 2 bits a dot: with IsAutoMaskGen 0 fixed
    // patterns in the colour planes, else every dot in one random pass (and, with thicker ink, in further
    // passes) of the colour and the white planes. Sets the mask offsets, pass count and thickness copies.
    void BuildRandomPassMasks1Bit();
    void BuildRandomPassMasks2Bit();
    // Builds the job's feather masks for feather mode 1 (random), 2 (wave) or 3 (curve); another mode
    // builds nothing. Jobs that use the older packer always get the row stores it fills. False when the
    // set could not be allocated (it is then empty). The last argument is kept for the callers and
    // changes nothing.
    bool BuildFeatherMasks(int rows, int rowBytes, int featherMode, double xDpi, double waveLengthMm,
                           int wantRowStores, int whiteOverlap, int unused = 0);
    // The packer generation the job's colours use.
    PackerKind JobPackerKind() const;
    double GetArcYOffset(int i) const;
    double GetArcBeamOffset(int i) const;
    std::int32_t GetArcAnglePulses(int i) const;
    std::uint8_t* GetCard2Buffer32(int i);
    std::uint8_t* GetCard2Buffer64(int i);
    void ClearPassBuffers();

    // Decides at a pass boundary or a slice of the end wait whether the job goes on, by the machine
    // state handed in. True to go on (PrintGoFlag 2), false to stop (PrintGoFlag 1); `abortReason` is set
    // to 1 only when the machine went away or a purge failed.
    bool WaitForPrintResume(std::uint8_t machineState, std::uint8_t& abortReason);
    // Lift, start position and height detection on machines of an odd PrintVer; true when done.
    bool MoveToPrintStart();
    // Pauses the boards' print and restarts it; true when both were confirmed.
    bool PauseAndRestartPrint();
    // Sends the job settings taken before the first pass (TakeJobSettings); false when the device
    // rejects them or the task's speed index is not in the speed list.
    bool SendJobSettings();
    // The job's settings from its task, taken before the sender starts: kept for the pass items and
    // written into the device's job record, which no thread changes while the job's threads run. False
    // (the direction alone kept) when the task's speed index is not in the speed list.
    bool TakeJobSettings();
    const device::JobPrintSettings& JobSettings() const { return m_jobSettings; }
    // The time the job's passes spent in each stage, on every thread of the job.
    PassStageClock& StageClock() { return m_stageClock; }
    const PassStageClock& StageClock() const { return m_stageClock; }
    // What the pass sender and the monitors take of the job when they start.
    PassThreadJob ThreadJob() const;
    // Hands the pass just filled to the sender: the device's pass record, the data of output buffer
    // m_nSendIndex (m_nSendWords words) and the job settings, as one item.
    void HandOverPass();
    // Winds an arc job back over its last `passes` passes.
    void ReturnFromArcPasses(int passes);
    // Extra travel in image lines of the vertically staggered heads over `n` interleave positions.
    std::int32_t GetVerticalSpan(std::int32_t n) const;
    // The pass monitor computes feeds on the first packer too: a pass loop takes the packers' feed state
    // under this lock (an empty lock when the packers need none).
    std::unique_lock<std::mutex> FeedLock();
    // Feed pulses from the end of one copy to the start of the next: from the last pass's pulses when
    // `useLast` is non-zero, else from the pass before's.
    std::int32_t GetCopyCarryPulses(std::int32_t useLast, std::int32_t lastPulses,
                                    std::int32_t prevPulses) const;

    // The raster-stream link, on the user-interface thread. Opening allocates the chunk buffer, takes
    // and empties the loader's ring and maps the shared block read-only; a block that is missing, empty,
    // not the user's own or writable by others is not mapped, and every chunk is then refused.
    void OpenRipSharedMemory();
    void OpenRipSharedMemory(const char* blockName);
    // Copies `n` bytes from the start of the shared block into the ring, in pieces of the chunk size.
    // False when the stream is stopped, the link is closed, no block is mapped, there is no ring, `n` is
    // negative or larger than the block, or a chunk is already being received (a message dispatched
    // while the ring is full). A receive that waits for room leaves once the link is closed (the job
    // ended) or the job took nothing for kRipReceiveStallLimit.
    bool ReceiveRipChunk(std::int64_t n);
    // The job has ended: chunks are refused from now on and a receive waiting for room leaves.
    void CloseRipLink() { m_bRipLinkClosed = true; }

    // Pass snapshots: the pass in buffer m_nSendIndex of the member's width (m_nSendWords words) decoded
    // into a picture in the folder GRF of the program folder. `channels` is the pass's colour channel
    // count, `passIndex` the pass as the loop counts it from 0. Nothing is returned: a snapshot that
    // cannot be drawn or saved leaves the pass alone.
    void SnapPassData16(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData24(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData48(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData32KJ4A(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData32EightColor(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData32(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData64(std::int32_t channels, std::int32_t passIndex);
    void SnapPassData32Alt(std::int32_t channels, std::int32_t passIndex);
    // What a pass loop does once a pass is packed and before the sender gets it: with IsMakeLog 1 the
    // snapshot member that OutputBitWidth and the head model choose, otherwise a pause of 200 ms (the
    // test print's 100 ms).
    enum class SnapCaller { TaskList, RasterStream, TestPrint };
    void SnapPassOrPause(std::int32_t channels, std::int32_t passIndex, SnapCaller caller);
    // Bit b of a 16- or 32-bit word, or of a word of 3 or 6 bytes stored low byte first; false for a
    // negative b or one past the word.
    static bool TestBit16(std::uint16_t word, int b);
    static bool TestBit32(std::uint32_t word, int b);
    static bool TestBitAt32(const std::uint8_t* word, int b);
    static bool TestBitAt64(const std::uint8_t* word, int b);

    // The first card's output buffer of index i of the current width (nullptr when there is none).
    std::uint8_t* OutputBuffer(int i);
    // Random pass-mask plane `i` of set A or B; nullptr past the planes.
    std::uint8_t* MaskPlaneA(int i);
    std::uint8_t* MaskPlaneB(int i);
    int MaskPlaneCount() const { return static_cast<int>(m_pMaskPlanesA.size()); }
    // The packers' view of the job (engine/packerjob.h): it points at the members that change pass by
    // pass, which outlive the packers.
    PackerJob PackerView();
    PassMaskPlanes PassMaskView() const;
    // Byte `column` of pass row `row` in the current pass-mask plane (the white one for kind 1), read
    // with wrap-around; 0xFF when the job has no random pass masks.
    std::uint8_t GetPassMaskByte(int row, int column, int kind) const;
    const PrintParam& Param() const { return *m_pParam; }
    // The step-feather row the job's packers use (the settings record is not written by a job).
    int StepFeatherIndex() const { return m_nStepFeatherIndex; }

    // What the job's threads and helpers read of the job; fixed before the pass loop starts unless said.
    machine::FrameServices* JobFrame() const { return m_pFrame; }
    machine::TaskViewServices* JobTaskView() const { return m_pTaskView; }
    // The job's own copy of its task (null without a task), and the view's record that names it.
    TaskRecord* JobTask() const { return m_pTask; }
    const TaskRecord* ListTask() const { return m_pListTask; }
    CLoadData* JobLoader() const { return m_pLoader; }
    PackerProvider* Packers() const { return m_pTransfers; }
    bool IsTestPrint() const { return m_bTestPrint != 0; }
    // Set by whoever runs the job, before Print: 1 makes Print run RunPasses and goes to the boards
    // with the job settings.
    void SetTestPrint(std::uint8_t flag) { m_bTestPrint = flag; }
    bool IsRearSide() const { return m_bRearSide != 0; }
    bool IsPatternJob() const { return m_bPatternJob != 0; }
    std::int32_t JobBitsPerPixel() const { return m_nBitsPerPixel; }
    std::int32_t OfflineDebugMode() const { return m_nOfflineDebugMode; }
    std::int32_t StartOffset() const { return m_nStartOffset; }
    std::int32_t GroupCopy() const { return m_nGroups; }
    const std::string& HeadTypeCopy() const { return m_strHeadType; }
    std::int32_t VarnishRowsOff() const { return m_nVarnishRowsOff; }
    std::int32_t Passes() const { return m_nPasses; }
    std::int32_t PlannedPasses() const { return m_nPlannedPasses; }
    std::int32_t YMultiple() const { return m_nYMultiple; }
    std::int32_t LinesPerPass() const { return m_nLinesPerPass; }
    std::int32_t ImageLinesPerPass() const { return m_nImageLinesPerPass; }
    std::int32_t FeatherlessLines() const { return m_nFeatherlessLines; }
    const FeatherSetting& Feather() const { return m_feather; }
    const FeatherMaskSet& FeatherMasks() const { return m_featherMasks; }
    // The output buffers: words and bytes of each, the one being filled and the one handed over, and
    // the words of the pass handed over.
    std::int64_t OutputWords() const { return m_nOutputWords; }
    std::int64_t OutputBytes() const { return m_nOutputBytes; }
    std::int32_t FillIndex() const { return m_nFillIndex; }
    std::int32_t SendIndex() const { return m_nSendIndex; }
    std::int64_t SendWords() const { return m_nSendWords; }
    // Output buffer `index` of `outputBitWidth` bits of the first card (0) or the second (1, for 32 and 64
    // bits only); empty when the job has none.
    std::span<const std::uint8_t> OutputBufferOf(int outputBitWidth, int card, int index) const;
    // The pass work buffer (the pass's channel table) of the first card (0) or the second (1). In a job
    // whose colours all fill and pack a window at a time it holds only the windows of that (see
    // PassTablesAreWindows), which clear their own rows: it is then neither whole nor cleared.
    std::span<std::uint8_t> PassWorkBuffer(int card) { return card == 0 ? m_pRowBuffer : m_pRowBufferCard2; }
    // The same table whole, for a colour filled into it and packed in two steps: tables that held only
    // the windows are made whole and cleared, and stay whole (cleared by each pass) for the rest of the
    // job. Empty, with the job stopped, when the memory cannot be had.
    std::span<std::uint8_t> WholePassTable(int card);
    bool PassTablesAreWindows() const { return m_bWindowTables; }
    // The random pass masks: built for the job, the cycle's passes, the plane and row the pass reads.
    bool HasRandomMasks() const { return m_bRandomMasks != 0; }
    std::int32_t MaskPasses() const { return m_nMaskPasses; }
    std::int32_t MaskPlaneSize() const { return m_nMaskPlaneSize; }
    std::int32_t MaskRowBytes() const { return m_nMaskRowBytes; }
    std::int32_t MaskPlaneIndex() const { return m_nMaskPlaneIndex; }
    std::int32_t MaskRowOffset() const { return m_nMaskRowOffset; }
    std::int32_t Mask2Thickness() const { return m_nMask2Thickness; }
    // The plane of pass `pass` of the mask cycle becomes the one the packers read.
    void SelectMaskPlane(int pass) { m_nMaskPlaneIndex = m_nPasses > 0 ? pass % m_nPasses : 0; }
    // How long the job waits for the boards to answer, report a motion or take a pass's data; tests of
    // silent boards shorten it before Print.
    std::chrono::milliseconds BoardReplyLimit() const { return m_boardReplyLimit; }
    void SetBoardReplyLimit(std::chrono::milliseconds limit) { m_boardReplyLimit = limit; }
    void SetMonitorWaits(const MonitorWaits& waits) { m_monitorWaits = waits; }
    // The pass loop's start pass sent the print start: the boards print the carriage moves that come
    // after it. The monitor sends no pass's line commands before (a carriage move before it is a plain
    // move, answered as if a pass's data were taken).
    void MarkPrintStartSent() { m_printStartSent.Set(); }
    bool WaitPrintStartSent(int ms) { return m_printStartSent.Wait(ms); }

protected:
    // The end of a job whose pass loop ran: its history line (or output statistics) for the passes the
    // boards confirmed. Test prints write none.
    virtual void RecordJobEnd(std::int32_t /*confirmedPasses*/) {}
    // The test-print interface of the job (what a test-pattern engine reaches of the base).
    TestPrintAccess TestJob();

    // What a derived engine changes of the base while it plans and runs its passes; it reads the rest
    // through the public accessors.
    // The packers go before the loader they read and before the engine that owns them.
    void ReleasePackers();
    // The row loader the derived engine made (nullptr once it goes).
    void SetJobLoader(CLoadData* loader) { m_pLoader = loader; }
    // A copy of a multi-copy job, and the arc table entry its first pass starts at.
    bool IsMultiCopy() const { return m_bMultiCopy != 0; }
    std::int32_t ArcStartIndex() const { return m_nArcStartIndex; }
    // The interleaved pass the packers place next.
    void SetInterleavePass(std::int32_t pass) { m_nInterleavePass = pass; }
    // The row bytes of the feather masks' zone, after the loader's row width changed.
    void SetFeatherZoneRowBytes(std::int32_t bytes) { m_featherMasks.ZoneRowBytes = bytes; }
    // The output buffers: the first pass fills buffer 0; after each pass the buffer just filled becomes
    // the one handed over and the other is filled next; the pass handed over holds `words` words.
    void FillFirstBuffer() { m_nFillIndex = 0; }
    void FlipOutputBuffers() {
        m_nSendIndex = m_nFillIndex;
        m_nFillIndex = m_nFillIndex == 0 ? 1 : 0;
    }
    void SetSendWordCount(std::int64_t words) { m_nSendWords = words; }
    // The first card's output buffer `index` of `outputBitWidth` bits, to be filled; nullptr when the
    // job has none.
    std::uint8_t* FillBufferOf(int outputBitWidth, int index);

private:
    friend class TestPrintAccess;
    // Tests and fuzz targets set up the members a case needs through it (tests/support/print_peer.h).
    friend struct CPrintTestPeer;

    // Members, in the order of the job record. Sizes are 64-bit where a wide pass exceeds 2^31 bytes.
    // m_pTask is the job's own copy of its task (null without a task).
    TaskRecord* m_pTask = nullptr;
    std::int32_t m_nPasses = 0;
    PackerProvider* m_pTransfers = nullptr; // one packer per colour, made by Print
    std::int32_t m_nVarnishRowsOff = 0;
    const PrintParam* m_pParam = nullptr;
    std::uint8_t m_bPatternJob = 0;
    std::uint8_t m_bMultiCopy = 0;
    std::int32_t m_nStartOffset = 0;
    CLoadData* m_pLoader = nullptr;
    std::int32_t m_nYMultiple = 0;
    std::int32_t m_nLinesPerPass = 0;
    std::int32_t m_nGroups = 0;
    std::int32_t m_nMaskPlaneSize = 0;
    std::int32_t m_nMaskPlaneIndex = 0;
    std::int32_t m_nMaskRowOffset = 0;
    std::int32_t m_nMaskPasses = 0;
    std::int32_t m_nMask2Thickness = 100;
    std::int32_t m_nMask4Thickness = 100;
    std::int32_t m_nMask2WThickness = 0;
    std::int32_t m_nMask4WThickness = 0;
    // One plane per pass of the job in each set.
    std::vector<std::vector<std::uint8_t>> m_pMaskPlanesA;
    std::vector<std::vector<std::uint8_t>> m_pMaskPlanesB;
    std::int32_t m_nImageLinesPerPass = 0;
    std::int32_t m_nMaskRowBytes = kMaskPlaneRowBytes;
    machine::FrameServices* m_pFrame = nullptr;
    machine::TaskViewServices* m_pTaskView = nullptr;
    std::int32_t m_bRearSide = 0;
    std::array<std::vector<std::uint8_t>, 2> m_pOut16;
    std::array<std::vector<std::uint8_t>, 2> m_pOut32;
    std::array<std::vector<std::uint8_t>, 2> m_pOut24;
    std::array<std::vector<std::uint8_t>, 2> m_pOut48;
    std::array<std::vector<std::uint8_t>, 2> m_pOut64;
    std::array<std::uint8_t*, 2> m_pOut32Card2View{};
    std::vector<std::uint8_t> m_pRowBuffer;
    std::int64_t m_nRowBufferSize = 0; // bytes of a whole table
    bool m_bWindowTables = false;      // the tables hold only the fused fill and pack's windows
    std::array<std::vector<std::uint8_t>, 2> m_pOut32Card2;
    std::vector<std::uint8_t> m_pRowBufferCard2;
    std::array<std::vector<std::uint8_t>, 2> m_pOut64Card2;
    std::array<std::uint8_t*, 2> m_pOut64Card2View{};
    std::int64_t m_nOutputWords = 0;
    std::int64_t m_nSendWords = 0;
    std::int32_t m_nFillIndex = 0;
    std::int32_t m_nSendIndex = 0;
    std::uint8_t m_bRandomMasks = 0;
    std::int32_t m_nOfflineDebugMode = 0;
    std::int64_t m_nOutputBytes = 0;
    std::string m_strHeadType;
    std::int32_t m_nBitsPerPixel = 1;
    // The raster-stream link: shared-memory handle and mapped view, the loader's ring (not owned) and
    // the chunk buffer.
    int m_hRipMapping = -1;
    void* m_pRipView = nullptr;
    std::size_t m_nRipViewSize = 0;
    CRipStreamBuffer* m_pRipStream = nullptr;
    std::vector<std::uint8_t> m_pRipChunk;
    std::int32_t m_nRipChunkSize = 0;
    bool m_bRipReceiving = false;
    std::atomic<bool> m_bRipLinkClosed{false};
    FeatherSetting m_feather;
    FeatherMaskSet m_featherMasks;
    std::int32_t m_nFeatherlessLines = 0;
    // The pass loop's count of interleaved passes, which the packers read as their interleave phase.
    std::atomic<std::int32_t> m_nInterleavePass{0};
    std::uint8_t m_bTestPrint = 0;
    std::unique_ptr<ArcOffsetTable> m_pArcYOffsets;
    std::unique_ptr<ArcOffsetTable> m_pArcBeamOffsets;
    std::unique_ptr<ArcPulseTable> m_pArcAnglePulses;
    std::int32_t m_nArcStartIndex = 0;
    // The pass count as the planning left it, taken before the pass loop starts (a cover pass loop
    // multiplies m_nPasses while the monitor starts).
    std::int32_t m_nPlannedPasses = 0;
    // Set by a planning that refused the job (it said why); Print then starts nothing.
    std::uint8_t m_bPlanRefused = 0;
    // The task view's record of the task, as the name of the task in calls to the view; never read.
    const TaskRecord* m_pListTask = nullptr;
    // How long the job waits for the boards to answer, report a motion or take a pass's data; tests of
    // silent boards shorten it.
    std::chrono::milliseconds m_boardReplyLimit = kBoardReplyLimit;
    MonitorWaits m_monitorWaits{};
    platform::ManualResetEvent m_printStartSent;

    using BufferPair = std::array<std::vector<std::uint8_t>, 2>;
    // The output buffer pairs of one width: the first card's, and for 32 and 64 bits the second card's
    // with its view; all null for a width the card does not take.
    struct WidthBuffers {
        BufferPair* firstCard = nullptr;
        BufferPair* secondCard = nullptr;
        std::array<std::uint8_t*, 2>* secondCardView = nullptr;
    };
    WidthBuffers BuffersOfWidth(int outputBitWidth);
    void FreeOutputBuffers();
    bool AllocateOutputBuffers();
    void EmptyDebugFolder();
    bool EndJob(bool loopResult);
    // Waits for `event` in slices, at most `limit` (an operator's pause not counted); after each timed-out
    // slice asks WaitForPrintResume until it first answers false (an abort reason then sets the abort
    // flag). `stopOnRefusal` ends the wait there; a lost machine ends it too.
    machine::WaitEnd WaitWatchingResume(platform::AutoResetEvent& event, int sliceMs, bool stopOnRefusal,
                                        std::chrono::milliseconds limit);
    // The pass sender's end, at most `limit`; past it the job is given up and the sender told so.
    void WaitForSender(std::chrono::milliseconds limit);
    void SendJobEnd();
    void BuildPassMasks(int bitsPerDot);

    // False, after saying why, when the job asks for more output cards than the device has bound.
    bool CheckOutputCards();

    EngineParts m_parts;
    int m_nStepFeatherIndex = kDefaultStepFeatherIndex;
    bool m_bMaskPlanesMissing = false;
    TaskRecord m_jobTask;
    device::JobPrintSettings m_jobSettings{};
    bool m_bJobSettingsTaken = false;
    bool m_bJobSpeedKnown = false;
    mutable std::mutex m_stopMutex;
    std::string m_strStopReason; // under m_stopMutex
    std::atomic<std::int32_t> m_nHandledPasses{0};
    std::atomic<std::int32_t> m_nConfirmedPasses{0};
    std::atomic<bool> m_bAwaitingData{false};
    PassStageClock m_stageClock;
};

// What a test-pattern engine changes of its engine base (CPrint::TestJob). Beside it the pattern reads
// the job through the base's public accessors (the task copy, Param, Packers, the copies of GroupNo, the
// bits per pixel, the head type, the X start and OfflineDebugMode, the removed-row count, the test-print
// flag, the output buffers with their fill and send indexes and words, the pass work buffers) and runs
// the public job operations (Print, the pass-loop slots, WaitForPrintResume, SendJobSettings,
// MoveToPrintStart, the snapshots, HandOverPass). The base's members stay its own.
class TestPrintAccess {
public:
    // A test print prints the factory's task itself, not a copy: the pattern sets the task's width and
    // passes after the engine was made.
    void PrintTaskItself(TaskRecord* task) { print_.m_pTask = task; }
    // The packers go before the pattern that owns them.
    void ReleasePackers();
    // The job's feather setting, which a pattern may build itself.
    FeatherSetting& Feather() { return print_.m_feather; }
    // A pattern that cannot be laid out refuses the job after telling the operator.
    void MarkRefused() { print_.m_bPlanRefused = 1; }
    // The buffer just filled becomes the one handed over, holding `words` words; the other is filled next.
    void HandOverFilledBuffer(std::int64_t words);

private:
    friend class CPrint; // made by CPrint::TestJob
    explicit TestPrintAccess(CPrint& print) : print_(print) {}

    CPrint& print_;
};

} // namespace engine
