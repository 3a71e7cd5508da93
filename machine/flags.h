#pragma once

// Process-wide flags shared between the threads: zero at start, each read and written as a whole and
// polled by its readers, which tolerate seeing a change one poll late.

#include <array>
#include <atomic>
#include <cstdint>

namespace machine {

// Stop flags, set by the main window's close; a thread answers by setting its end event.
inline std::atomic<std::uint8_t> FeedbackStopFlag{0};   // also set by reply 1000; a new frame clears it
inline std::atomic<std::uint8_t> AutoDetectStopFlag{0}; // the hot-folder thread
// 1 stops every wait and read of the raster-stream link and the stream loader.
inline std::atomic<std::uint8_t> RipStopFlag{0};

// [0] the job is given up; [1] the pass loop has finished and the sender stops taking passes.
inline std::array<std::atomic<std::uint8_t>, 2> PrintAbortFlags{};
inline constexpr std::size_t kAbortJob = 0;
inline constexpr std::size_t kPassLoopFinished = 1;

// The engine's pass wait: deciding, give the job up, go on.
inline std::atomic<std::int32_t> PrintGoFlag{0};
inline constexpr std::int32_t kPrintGoDeciding = 0;
inline constexpr std::int32_t kPrintGoStop = 1;
inline constexpr std::int32_t kPrintGoOn = 2;

inline std::atomic<std::uint8_t> AllPassesSentFlag{0};     // the pass sender has sent its last pass
inline std::atomic<std::int32_t> LoopRunningFlag{0};       // a loop print runs (LoopPrintRunningFlag)
inline std::atomic<std::int32_t> StartPositionSentFlag{0}; // the pass loop has sent the start position

// Loop printing of a group: set while a group prints, and the index of the sub-task being printed.
inline std::atomic<std::int32_t> GroupPrintReadyFlag{0};
inline std::atomic<std::int32_t> GroupSubTaskIndex{0};
// The sub-task whose copies the loop has just printed, how many, and the index the task list last
// credited to the group file (-1: none).
inline std::atomic<std::int32_t> LoopDoneSubTaskIndex{-1};
inline std::atomic<std::int32_t> LoopDoneSubTaskCopies{0};
inline std::atomic<std::int32_t> LoopCreditedSubTaskIndex{-1};

// Board alarms as the feedback monitor leaves them.
inline std::atomic<std::int32_t> MediaOutAlarmFlag{0};
inline std::atomic<std::int32_t> WasteTankAlarmFlag{0};
inline std::atomic<std::int32_t> CollisionAlarmFlag{0};
inline std::atomic<std::int32_t> DoorOpenFlag{0};
inline std::atomic<std::int32_t> SafetyGratingFlag{0};
inline std::atomic<std::int32_t> EcpTimeoutFlag{0};
inline std::atomic<std::int32_t> PressRollerAlarmFlag{0};
inline std::atomic<std::int32_t> WaterFlowAlarmFlag{0};
inline std::array<std::atomic<std::int32_t>, 7> BoardErrorFlags{};
// The boards report every printed pass: the pass monitor waits for PassPrintedEvent after each pass
// (the engine's PassPrintedReplyFlag).
inline std::atomic<std::int32_t> PassReportFlag{0};

// The preview view's low-ink pause: the flag while a level is below 6 %, and the stage (0 after a print
// starts, 1 once the view has paused for low ink, 2 once Continue has asked about it).
inline std::atomic<std::int32_t> InkLowFlag{0};
inline std::atomic<std::int32_t> InkLowPauseStage{0};

// 0 while the legacy reply poller shall run, 1 when it shall stop.
inline std::atomic<std::uint8_t> UsbReplyRunFlag{0};

// Layered printing: set while the layered job runs (the Print command then prints its job task), and
// set by the Print command when a print was granted, for the layered worker.
inline std::atomic<std::int32_t> LaminationRunningFlag{0};
inline std::atomic<std::int32_t> LayerPrintStartedFlag{0};

// The print command's results for the hot-folder thread.
inline std::atomic<std::int32_t> PrintCancelledFlag{0};
inline std::atomic<std::uint8_t> PrintAcceptedFlag{0};

} // namespace machine
