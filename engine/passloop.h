#pragma once

// The steps the pass loops of the task-list and the raster-stream engine share: the stop check at a
// pass boundary, the wait for a free output buffer, the blank-pass feeds of the pass record, the start
// of the boards' print, the two stop paths, the end wait and the job's history line.

#include "platform/saturate.h"

#include <array>
#include <cstdint>
#include <functional>

class CDataTransfer;

namespace device {
struct PassCommandRecord;
}
namespace machine {
class FrameServices;
}

namespace engine {

class CPrint;
class PackerProvider;
struct EngineParts;

namespace passloop {

inline constexpr double kMmPerInch = 25.4;
inline constexpr int kLoopSliceMs = 100;
inline constexpr int kStartMotionSliceMs = 2000;
inline constexpr int kPassSleepMs = 200;
// Output buffers from this size on start the boards after the first pass, smaller ones after the second.
inline constexpr std::int64_t kLargeOutputBytes = 0x100000;

inline std::int32_t Clamp32(std::int64_t v) {
    return platform::Saturate32(v);
}
double NowMs();
bool MachineLost(machine::FrameServices* frame);
bool AbortSet();

// The parts of an engine whose packers are `owned` unless the parts bring their own.
EngineParts WithPackers(EngineParts parts, PackerProvider* owned);
// Moves the random pass masks on to pass `pass` after a step of `step` lines.
void AdvancePassMasks(CPrint& job, std::int32_t step, int pass);

// How a wait or a check ended the pass loop, and what stop path B reports.
struct Stops {
    bool stopA = false; // the abort flag was found set
    bool stopB = false; // the job was stopped at a pass boundary
    std::int32_t resumeLines = 0;
    std::uint8_t quiet = 0;
};

// The job start for the history line: year, month, day, hour, minute, second; the hour is -1 when the
// local time is not known.
std::array<std::int32_t, 6> LocalStartTime();
// The job's area in square metres (the task's vertical copies counted when `withVerticalCopies`).
double JobArea(const CPrint& job, bool withVerticalCopies);
// The job's width in bytes for the feather masks, from `lineBytes` of one copy (`loaderBytes` when the
// copies are placed by the six paper origins, `sixOrigins`).
std::int32_t JobWidthBytes(const CPrint& job, std::int64_t lineBytes, std::int64_t loaderBytes,
                           bool sixOrigins);
// Appends the job's history line.
void WriteJobHistory(const CPrint& job, const std::array<std::int32_t, 6>& start, double area,
                     int printedPasses, int totalPasses);
// What the job's history line needs once its pass loop has started (beside its start time): the area
// and the passes the loop runs. Written at the job's end with the passes the boards confirmed.
struct JobRecord {
    bool due = false;
    double area = 0;
    std::int32_t totalPasses = 0;
};
// Asks whether the job goes on at a pass boundary; on a stop moves `fedLines` back to the resume
// point (not before 0), reports it and the quiet byte and marks the task held.
bool CheckPassStop(CPrint& job, std::int32_t& fedLines, std::int32_t& resumeLines, std::uint8_t& quiet);
// Waits for a free output buffer in `sliceMs` slices. False with `stops` set when the job is given up.
bool WaitForFreeBuffer(CPrint& job, int sliceMs, bool pump, bool coverLoop, Stops& stops,
                       const std::function<bool(std::int32_t&, std::uint8_t&)>& checkStop);
// The blank-pass feeds of the record of a job that skips blank passes.
void FillBlankFeeds(CDataTransfer& first, device::PassCommandRecord& r, std::int32_t& blankFeed,
                    std::int32_t curStep, bool lastPass);
// Words of a pass of `passWidth` columns for the sender.
std::int64_t PassSendWords(const CPrint& job, std::int32_t passWidth);
// The start pass: the start position, the wait for its motion (ended by a lost machine or a given-up
// job), the job settings and the print start. False, with the abort flag, when the start failed.
bool StartPrint(CPrint& job);
// After a read of the job's lines: a loader that failed while the job prints (a read error, a file cut
// under it, a stream that stopped coming) gives the job up with the system's message. False then.
bool CheckLoaderRead(CPrint& job);
// Stop path A (the job was cancelled) and B (stopped at a pass boundary); both return false.
bool StopPathA(CPrint& job);
bool StopPathB(CPrint& job, const Stops& stops, std::int32_t& resultA);
// The wait for the sender to take the last pass, ended by a lost machine or a given-up job; then the
// task is ready. True.
bool EndLoop(CPrint& job, int sliceMs);
void SetTaskState(CPrint& job, int id);

} // namespace passloop
} // namespace engine
