// The pass monitors: each queued pass record is conducted with the boards (maintenance between passes,
// blank jumps, the data acknowledgement, carriage return, line commands), the task's resume point and
// progress texts follow. The offline monitor waits for no board reply.

#include "device/deviceinterface.h"
#include "engine/passsender.h"
#include "engine/pipeline.h"
#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/slicedwait.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace engine {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace st = machine::state;

// Below this size the monitor stays one record behind the queue, see `lag_`. The value equals
// kLargeOutputBytes, by which the pass loops start the boards after the first or the second pass.
constexpr int kLaggedOutputBytes = 0x100000;
// However long a wait of the monitor may last, it looks this often for a stop, a cancel or a lost
// machine, so that the operator's cancel ends it at once.
constexpr int kStopLookMs = 100;

// kGiveUp ends the monitor quietly, while kGiveUpAbort makes GiveUp raise the abort flag and stop
// the data as well. kGoOn must stay 0, the value that the steps compare with.
enum Exit { kGoOn = 0, kGiveUp = 1, kGiveUpAbort = -1 };

// True when the board type has a frame for the command: packet boards have none for the between-pass
// maintenance codes, and a PCIe device of another board type sends nothing at all.
bool CommandWasSent(int result, const std::string& boardType) {
    // Callers wait for a reply only on true. Waiting after a command that never left would run to
    // the time limit and give the job up.
    if (result <= 0)
        return false;
    return boardType == device::kBoardTypePcieV3 || boardType == device::kBoardTypeUsbV3 ||
           boardType == device::kBoardTypeUsb;
}

// Conducts one job from its first record to its end. Run takes the records from the queue in order
// and passes each through HandleRecord, where maintenance, first-pass start, blank skipping,
// distance commands and the head data handshake follow one another. Each step returns an Exit, and
// anything but kGoOn leads to GiveUp. The object belongs to one thread; what it shares with the
// pass loop and the sender lies in the queue, the events and the flags.
class PassMonitor {
public:
    // The job's parameters must exist, while frame, device and task may be null and are tested
    // where used. `frame_`, `device_`, `param_` and `task_` are built from `job_`, so `job_` has
    // to stay declared before them.
    PassMonitor(CPrint& engine, bool offline)
        : engine_(engine), job_(engine.ThreadJob()), frame_(job_.frame),
          device_(frame_ ? frame_->Device() : nullptr), param_(*job_.param), m_(param_.MachineSettings),
          task_(job_.task), offline_(offline) {}

    int Run();

private:
    void Start();
    int HandleRecord(device::PassCommandRecord& r);
    int Maintenance(const device::PassCommandRecord& r);
    int FirstRecord(device::PassCommandRecord& r);
    int BlankPasses(const device::PassCommandRecord& r);
    void TravelCommands(const device::PassCommandRecord& r);
    int HeadDataPass(device::PassCommandRecord& r);
    // The exit of a purge between passes that did not run through, by its result code.
    int PurgeGivenUp(int code);
    void RearSideShifts(device::PassCommandRecord& r);
    void Progress(const device::PassCommandRecord& r);
    int NormalEnd();
    int GiveUp(int exit);

    // Without a frame the machine counts as disconnected, and therefore as lost.
    std::uint8_t State() const { return frame_ ? frame_->Gate().MachineState() : st::kDisconnected; }
    bool Lost() const { return State() <= st::kConnecting; }
    // Without a device the result is 0, which CommandWasSent reads as not sent.
    int Send(int code, int p1 = -1, int p2 = -1) {
        return device_ ? device_->SendCommand(code, p1, p2, -1, -1, 0) : 0;
    }
    int WaitGoFlag();
    // Waits for `event` at most `limit`: a cancel gives up with `stopExit`, a
    // lost machine or a silent board gives the job up (saying `what` did not come).
    int WaitReply(platform::AutoResetEvent& event, int stopExit, std::chrono::milliseconds limit,
                  const std::string& what);
    // The monitor's exit for the end of one of its waits.
    int ExitOf(machine::WaitEnd end, int stopExit, const std::string& what);
    // The settings' delay before the first pass (up to 100 s), which a stop, a cancel or (but offline) a
    // lost machine ends with the exit of that end; kGoOn once it has run out.
    int DelayBeforePrint();
    bool TestPrint() const { return job_.testPrint; }

    // The engine's operations that its threads share (stop, pass counts, wait bounds); everything the
    // monitor reads of the job is in job_ and the pass items.
    CPrint& engine_;
    const PassThreadJob job_;
    machine::FrameServices* frame_;
    device::CZorVanDeviceInterface* device_;
    const PrintParam& param_;
    const MachineSettingsRecord& m_;
    const TaskRecord* task_;
    bool offline_;

    // The last pass whose line commands went out, kept for the carriage return and for naming the
    // pass in messages. It is valid only with `hasPrevious_`, which stays false offline.
    device::PassCommandRecord previous_{};
    bool hasPrevious_ = false;
    // Number of records handled and also the queue index of the next one. Records stay in the
    // queue until the monitor ends, so the index remains valid.
    std::uint64_t n_ = 0;
    // Records that must lie in the queue beyond the next one before that one is handled, 0 or 1.
    std::size_t lag_ = 0;
    double mmY_ = 0;
    // Mixed units: the beam threshold is in millimetres, the other two distances are in feed
    // pulses.
    int beamThreshold_ = 0, frontBeamDistance_ = 0, positionBarDistance_ = 0;
    int totalPasses_ = 0, dataTimeout_ = 0;
    bool oneWay_ = false;
    int flashInterval_ = 0, purgeInterval_ = 0, scrapeInterval_ = 0;
    // Square metres for the whole job; the two row counts after it are in image lines.
    double totalArea_ = 0;
    int totalRows_ = 0, rowsPerCopy_ = 0;
    // Feed pulses summed since the job's start. Each sum stops growing once its command has gone
    // out, and NormalEnd still needs the last one.
    int autoSum_ = 0, frontSum_ = 0, loopSum_ = 0;
    bool autoSent_ = false, frontSent_ = false, loopSent_ = false;
    // The parts of the rear-side shift already applied, in columns and feed pulses.
    int columnShift_ = 0, feedShift_ = 0;
    Clock::time_point pass1Time_{};
    double secondsPerPass_ = 0, rate_ = 0;
    // Lines fed up to the record before, so it is the line at which a resumed job would start the
    // current pass.
    std::int32_t lastLinesFed_ = 0;
};

// Works out the distances, limits and totals that later steps compare with. It runs before the
// first record, and missing task data or a zero resolution leads to zeros and not to a division by
// zero.
void PassMonitor::Start() {
    const auto& h = m_.HeadArrangement;
    mmY_ = GetAdjustedMmPerPulseY(param_);
    // A pulse length of zero or less gives 0 pulses, so the distance commands then become due at
    // the first feed.
    auto pulsesY = [this](double mm) { return mmY_ > 0 ? Truncated(mm / mmY_) : 0; };
    beamThreshold_ = std::max(0, m_.DisBetweenBeamAndMedia - m_.DisBeforePrint);
    int a = Truncated(m_.RVFrontBeamDis + m_.RVPosBarWidth);
    a = Truncated(a - (m_.RVMediaDir == 0 ? m_.RVBeforePrintLength : m_.RVBeforePrintLengthRev));
    frontBeamDistance_ = std::max(0, pulsesY(a));

    double imageLength = 0;
    const int lines = task_ ? task_->LineCount : 0;
    const int yres = task_ ? task_->PrintYResolution : 0;
    if (m_.PrinterResolution > 0) {
        // The nominal ratio is rounded to a whole multiple and then applied to the real
        // resolution: 600 over 300 is 2, and with a real 300.5 that is 601 lines per inch. An
        // image of 6010 lines is then 254 mm long.
        const double divisor =
            std::trunc(static_cast<double>(yres) / m_.PrinterResolution + 0.5) * m_.RealPrinterResolution;
        if (divisor > 0)
            imageLength = lines / divisor * 25.4;
    }
    // The longer of image and media decides. Media 1000, bar 50 and a shorter image give 1050 mm;
    // a start length of 100 leaves 950, and the extra 200 below makes 1150 mm, or 2300 pulses of
    // 0.5 mm.
    int b = imageLength > m_.RVMediaLength ? Truncated(m_.RVPosBarWidth + imageLength)
                                           : Truncated(m_.RVMediaLength + m_.RVPosBarWidth);
    if (m_.RVMoveBeforePrintIfUse == 1)
        b = Truncated(b - m_.RVBeforePrintLength);
    positionBarDistance_ = std::max(0, pulsesY(b + 200));

    // A cover count of 0 means one run over the image, not none.
    totalPasses_ = job_.plannedPasses * (m_.PassCoverNum != 0 ? m_.PassCoverNum : 1);
    // The job's direction comes with each pass (Run); until the first, the one taken before the job.
    oneWay_ = job_.settings.Unidirectional == 1;
    dataTimeout_ = oneWay_ ? m_.DataTimeoutUnbidi : m_.DataTimeoutBidi;
    flashInterval_ = m_.FlashAlternation;
    purgeInterval_ = m_.PurgeAlternation;
    scrapeInterval_ = m_.ScrapePass;
    // With small output buffers the monitor handles a pass once the next is queued too. Offline,
    // test and rear-side jobs go without this delay.
    lag_ = !offline_ && !TestPrint() && job_.outputBytes < kLaggedOutputBytes && !job_.rearSide ? 1 : 0;
    if (job_.taskView)
        job_.taskView->RefreshDuplexAdjust();

    // Printed area and the image lines fed over the job.
    const int v = task_ ? task_->VerticalCopies : 0;
    const int xres = task_ ? task_->PrintXResolution : 0;
    double width = xres > 0 && task_ ? task_->BytesPerLine * 8.0 / xres * 25.4 / 1000 : 0;
    if (job_.bitsPerPixel > 1)
        width /= job_.bitsPerPixel;
    const int hCopies = task_ ? task_->HorizontalCopies : 0;
    if (hCopies >= 2) {
        const auto& gaps = m_.TaskGapHoriList;
        double gapSum = 0;
        // The last gap in the list serves all further copies: 4 copies with gaps 10 and 20 add 10
        // + 20 + 20 = 50 mm.
        for (int i = 1; i < hCopies && !gaps.empty(); ++i)
            gapSum += gaps[std::min<std::size_t>(static_cast<std::size_t>(i - 1), gaps.size() - 1)];
        width = hCopies * width + gapSum / 1000;
    }
    totalArea_ = v * width * (imageLength / 1000);
    // Head height and white offset in image lines, then the gaps between the copies, then the
    // copies themselves. With 600 lines for the head, a 25.4 mm gap at 600 lines per inch and 3
    // copies of 1000 lines this is 600 + 1200 + 3000 = 4800, so 1600 per copy.
    if (m_.RealPrinterResolution > 0)
        totalRows_ = Truncated((std::abs(h.WhiteHeadVerPos) + h.HeadHoleNo * h.GroupNo) /
                               m_.RealPrinterResolution * yres) +
                     Truncated(m_.TaskGap / 25.4 * yres) * (v - 1) + v * lines;
    rowsPerCopy_ = v > 0 ? totalRows_ / v : totalRows_;

    if (frame_ && (offline_ ? !TestPrint() : m_.UVLedCtrlType == 4))
        frame_->SendUvLampSegments(0, task_, machine::kUvLampSetUpJob);
}

int PassMonitor::WaitGoFlag() {
    // The print thread decides between passes; while the operator holds the job the decision waits for
    // them, otherwise it comes within the boards' reply limit.
    const auto held = [this] {
        const std::uint8_t s = State();
        return s == st::kPauseRequested || s == st::kBoardPaused || s == st::kContinueRequested;
    };
    machine::WaitBounds bounds{.limit = kMaintenanceLimit,
                               .slice = 100ms,
                               .stop = [] { return machine::PrintAbortFlags[machine::kAbortJob] != 0; },
                               .gate = frame_ ? &frame_->Gate() : nullptr,
                               .held = held};
    const machine::WaitEnd end =
        machine::WaitUntil([] { return machine::PrintGoFlag != machine::kPrintGoDeciding; }, bounds);
    if (end != machine::WaitEnd::Done)
        return ExitOf(end, kGiveUp, "the decision to go on");
    return machine::PrintGoFlag == machine::kPrintGoStop ? kGiveUp : kGoOn;
}

// Turns the end of a wait into the monitor's exit and does the reporting for it, so callers just
// pass the result on. `stopExit` matters for a stop without the abort flag; a lost machine and a
// silent board give the job up with the abort exit.
int PassMonitor::ExitOf(machine::WaitEnd end, int stopExit, const std::string& what) {
    switch (end) {
    case machine::WaitEnd::Done:
        return kGoOn;
    case machine::WaitEnd::Stopped:
        // A cancel ends the job as it asks; a job already given up stays so.
        params::WriteLog(params::kCommandLog, "Print job stopped while waiting for " + what);
        return machine::PrintAbortFlags[machine::kAbortJob] != 0 ? kGiveUpAbort : stopExit;
    case machine::WaitEnd::MachineLost:
        engine_.StopJob("the machine was lost while waiting for " + what, false);
        return kGiveUpAbort;
    case machine::WaitEnd::TimedOut:
        engine_.StopJob("the boards did not report " + what + " in time");
        return kGiveUpAbort;
    }
    // Reached just for a value outside the enumeration, and treated as a failure.
    return kGiveUpAbort;
}

// Here the time limit is the wanted end: the pause function returns false each time, so the wait
// runs until the delay is over, and TimedOut is turned into kGoOn. A negative setting counts as no
// delay.
int PassMonitor::DelayBeforePrint() {
    const auto pause = [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    };
    machine::WaitBounds bounds =
        engine_.JobWait(std::chrono::milliseconds(std::max(0, m_.DelayXBeforePrint)), kStopLookMs);
    // offline there are no boards whose state could be lost
    if (offline_)
        bounds.gate = nullptr;
    const machine::WaitEnd end = machine::WaitSliced(pause, bounds);
    return end == machine::WaitEnd::TimedOut ? kGoOn : ExitOf(end, kGiveUpAbort, "the delay before printing");
}

// A stop or a lost machine goes through ExitOf, to be logged and ended like the same event in any
// other wait. Other codes are failures of the purge itself and show a message.
int PassMonitor::PurgeGivenUp(int code) {
    switch (code) {
    case machine::kPurgeStopped:
        return ExitOf(machine::WaitEnd::Stopped, kGiveUp, "the purge between passes");
    case machine::kPurgeMachineLost:
        return ExitOf(machine::WaitEnd::MachineLost, kGiveUp, "the purge between passes");
    default:
        engine_.StopJobWithMessage(std::string(kPurgeErrorText),
                                   "the purge between passes failed (" + std::to_string(code) + ")");
        return kGiveUpAbort;
    }
}

int PassMonitor::WaitReply(platform::AutoResetEvent& event, int stopExit, std::chrono::milliseconds limit,
                           const std::string& what) {
    return ExitOf(machine::WaitForEvent(event, engine_.JobWait(limit, kStopLookMs)), stopExit, what);
}

// Returns at the job's normal end or through GiveUp, which both clear the queue and set
// PassMonitorDoneEvent.
int PassMonitor::Run() {
    Start();
    for (;;) {
        const std::size_t queued = PassRecordQueue.Size();
        // With a lag of 1 and nothing handled, one queued record is not enough and the second
        // releases the first.
        if (queued <= n_ + lag_) {
            if (machine::AllPassesSentFlag != 0) {
                // The last records of a lagging monitor have their data on the card already: their
                // line commands still go out before the job ends.
                if (queued <= n_)
                    return NormalEnd();
                lag_ = 0;
                continue;
            }
            // until the pass loop hands over more or has sent all; the sender's queue wakes the slice
            const auto more = [this] {
                return PassRecordQueue.Size() > n_ + lag_ || machine::AllPassesSentFlag != 0;
            };
            const auto aborted = [] { return machine::PrintAbortFlags[machine::kAbortJob] != 0; };
            // A slice that sees a cancel or a lost machine returns at once, leaving the wait's own
            // tests to name the reason. WaitForMore is not relied on for AllPassesSentFlag, so
            // that flag is read after each slice.
            const auto slice = [&](int ms) {
                if (aborted() || Lost())
                    return false;
                PassRecordQueue.WaitForMore(n_ + lag_, std::chrono::milliseconds(ms));
                return more();
            };
            // No time limit, since the pass loop may be held up for as long as the operator pauses
            // the job.
            const platform::WaitEnd end =
                platform::WaitSliced(slice, {.limit = platform::kNoWaitLimit,
                                             .slice = job_.monitorWaits.nextPassPoll,
                                             .stop = aborted,
                                             .lost = [this] { return Lost(); }});
            if (end == platform::WaitEnd::Stopped)
                return GiveUp(kGiveUp);
            if (end == platform::WaitEnd::MachineLost) {
                engine_.StopJob("the machine was lost while waiting for the next pass", false);
                return GiveUp(kGiveUpAbort);
            }
            continue;
        }
        const PassItemPtr item = PassRecordQueue.At(n_);
        if (!item)
            continue;
        // The pass's own copy of the job's direction, taken before the first pass.
        oneWay_ = item->job.Unidirectional == 1;
        dataTimeout_ = oneWay_ ? m_.DataTimeoutUnbidi : m_.DataTimeoutBidi;
        // A working copy: the steps below change its start column and line feed, and the queued
        // record keeps its values.
        device::PassCommandRecord record = item->record;
        // Any end but a clear go ends the monitor with kGiveUp; for a lost machine or a timeout
        // ExitOf has already called StopJob.
        if (WaitGoFlag() != kGoOn)
            return GiveUp(kGiveUp);
        if (const int exit = HandleRecord(record); exit != kGoOn)
            return GiveUp(exit);
        // The second argument is true for the online passes with travel, the ones for which
        // HeadDataPass goes through the data handshake.
        engine_.PassHandled(record.PassIndex, !offline_ && record.TravelPulses != 0);
        if (!TestPrint())
            Progress(record);
        // Counted up after Progress, which therefore sees 0 for the first record. `lastLinesFed_`
        // also changes last, because HeadDataPass needs the value of the record before.
        ++n_;
        lastLinesFed_ = record.LinesFed;
    }
}

// The order matters. Maintenance comes while the carriage has no new command, the first record
// waits for the boards' start, and a blank run is closed before distances are counted and the pass
// itself is sent.
int PassMonitor::HandleRecord(device::PassCommandRecord& r) {
    const PassStageClock::Span span(engine_.StageClock(), PassStage::Handshake);
    if (!offline_) {
        if (const int exit = Maintenance(r); exit != kGoOn)
            return exit;
    }
    if (n_ == 0) {
        if (const int exit = FirstRecord(r); exit != kGoOn)
            return exit;
    }
    if (m_.IgnoreBlank != 0 && !TestPrint()) {
        if (const int exit = BlankPasses(r); exit != kGoOn)
            return exit;
    }
    TravelCommands(r);
    if (m_.UVLedCtrlType == 4 && m_.LampSegments.SegUVAutoCtrl == 1 && !(task_ && task_->ResumeRequested) &&
        frame_ && !(offline_ && TestPrint())) {
        // After a blank run the lamps have to advance by the whole skipped distance and not by
        // this pass's feed alone.
        const bool jump = m_.IgnoreBlank != 0 && r.HasSkippedFeed == 1;
        frame_->SendUvLampSegments(jump ? r.SkippedFeedPulses : r.FeedPulses, task_, machine::kUvLampAdvance);
    }
    if (r.TravelPulses != 0)
        return HeadDataPass(r);
    // A pass without travel has no head data to wait for, so readiness is signalled at once;
    // HeadDataPass signals it for the others.
    BoardReadyForPassEvent.Set();
    return kGoOn;
}

// Runs the flash, purge, scrape and cleaning steps that fall due before this record, then its back
// feed. Each waits for its end, so the pass does not start into a running operation.
int PassMonitor::Maintenance(const device::PassCommandRecord& r) {
    const std::string& board = m_.OutputInterface;
    // For stay positions 0 and 1 the flash comes one record earlier than for the others. With an
    // interval of 5 it falls before the tenth record (n_ is 9), otherwise before the eleventh (n_
    // is 10).
    const std::uint64_t k = m_.StayPosition == 0 || m_.StayPosition == 1 ? n_ + 1 : n_;
    auto due = [this](std::uint64_t count, int interval) {
        // The interval counts pairs of passes, hence the factor 2. An interval of 0 switches the
        // operation off and also keeps the modulo from dividing by zero; the first record is never
        // due.
        return interval > 0 && n_ > 0 && count % (2 * static_cast<std::uint64_t>(interval)) == 0;
    };
    if (m_.AutoFlash == 1 && frame_ && frame_->ScrapingMode() != machine::kScrapingByBoards &&
        due(k, flashInterval_)) {
        if (board == device::kBoardTypePcieV3 || board == device::kBoardTypeUsbV3) {
            if (!engine_.PauseAndRestartPrint())
                return kGiveUpAbort;
        } else {
            // Cleared before the command, so that an older print start is not taken for this
            // reply.
            machine::PrintStartedEvent.Reset();
            if (CommandWasSent(Send(3045), board)) {
                if (const int exit = WaitReply(machine::PrintStartedEvent, kGiveUpAbort, job_.replyLimit,
                                               "the restart after flashing");
                    exit != kGoOn)
                    return exit;
            }
        }
    }
    if (m_.PrintVer % 2 == 0 && due(n_ + 1, purgeInterval_)) {
        machine::CleanDoneEvent.Reset();
        if (CommandWasSent(Send(3085), board)) {
            if (const int exit =
                    WaitReply(machine::CleanDoneEvent, kGiveUp, kMaintenanceLimit, "the end of the purge");
                exit != kGoOn)
                return exit;
        }
    }
    // RequestOperation stands last in the condition because it changes the machine state, and must
    // not be called unless a scrape is due.
    if (m_.ScrapeInPrint == 1 && due(n_ + 1, scrapeInterval_) && frame_ &&
        frame_->RequestOperation(machine::op::kScrape)) {
        machine::ScrapeDoneEvent.Reset();
        if (CommandWasSent(Send(3097), board)) {
            if (const int exit = WaitReply(machine::ScrapeDoneEvent, kGiveUp, kMaintenanceLimit,
                                           "the end of the scraping");
                exit != kGoOn)
                return exit;
        } else {
            // No scraping reply will restore the state the request left.
            frame_->Gate().SetMachineState(frame_->Gate().PreviousState());
        }
    }
    if (m_.TarsCleanIfInstall != 0 && m_.TarsCleaningDuringPrinting == 1 &&
        due(n_ + 1, m_.TarsCleaningDuringPrintingFreq) && frame_) {
        int code = 0;
        // Gets the abort flag's address to look at during the purge. A result of 0 means it did
        // not run through, and `code` says why.
        if (frame_->PurgeHeads(machine::op::kPurgeInPrint, true,
                               &machine::PrintAbortFlags[machine::kAbortJob], code) == 0)
            return PurgeGivenUp(code);
    }
    if (r.BackFeedPulses > 0)
        Send(3047, r.BackFeedPulses);
    return kGoOn;
}

// Holds the first pass back until the boards are ready for it: start position reached, print start
// sent, pauses over. The optional feed before printing comes after all of these.
int PassMonitor::FirstRecord(device::PassCommandRecord& r) {
    const bool resumed = task_ && task_->ResumeRequested;
    if (offline_) {
        if (m_.StepBfPrint == 1 && !resumed && frame_) {
            std::int32_t x = r.FeedPulses;
            frame_->ApplyFeedCorrection(x);
            std::this_thread::sleep_for(10ms);
        }
        return DelayBeforePrint();
    }
    // The start move's report; one that came before the pass loop sent the start position is an earlier
    // move's. The pass loop's own wait for the move gives the job up when it never comes.
    const machine::WaitEnd started = machine::WaitSliced(
        [](int ms) { return machine::PassMotionDoneEvent.Wait(ms) && machine::StartPositionSentFlag != 0; },
        engine_.JobWait(job_.replyLimit + job_.replyLimit, kStopLookMs));
    if (const int exit = ExitOf(started, kGiveUpAbort, "the start position"); exit != kGoOn)
        return exit;
    // The pass loop sends the job's settings and the print start after that move; the first pass's
    // carriage move must not reach the boards before them.
    const machine::WaitEnd printing =
        machine::WaitSliced([this](int ms) { return engine_.WaitPrintStartSent(ms); },
                            engine_.JobWait(job_.replyLimit + job_.replyLimit, kStopLookMs));
    if (const int exit = ExitOf(printing, kGiveUpAbort, "the print start"); exit != kGoOn)
        return exit;
    std::this_thread::sleep_for(job_.monitorWaits.startPause);
    if (const int exit = DelayBeforePrint(); exit != kGoOn)
        return exit;
    if (frame_ && resumed && task_->MachinePowerLost) {
        // The correction works on a copy, so r.FeedPulses stays as planned for TravelCommands and
        // the lamps, which read it later.
        std::int32_t x = r.FeedPulses;
        frame_->ApplyFeedCorrection(x);
    } else if (frame_ && !resumed && m_.StepBfPrint == 1) {
        std::int32_t x = r.FeedPulses;
        frame_->ApplyFeedCorrection(x);
        if (device_)
            device_->SendFeedStep(x, 0);
    }
    return kGoOn;
}

// A run of blank passes sends at most two things: a pause at its start and, with the first record
// after it, a restart and one feed over the whole distance. Records in the middle of a run pass
// through without a command.
int PassMonitor::BlankPasses(const device::PassCommandRecord& r) {
    if (r.HasSkippedFeed == 1) {
        // A copy again: the feed sent is the corrected one, while the later distance sums use the
        // planned pulses.
        std::int32_t x = r.SkippedFeedPulses;
        if (!offline_ && frame_)
            frame_->ApplyFeedCorrection(x);
        if (m_.BlankJumpPause != 0) {
            if (offline_) {
                Send(3016);
                if (frame_) {
                    // Offline no board will report the new state, so it is set here.
                    frame_->Gate().SetMachineState(st::kPrinting);
                    frame_->ShowStateText(res::kStatePrinting);
                }
                std::this_thread::sleep_for(job_.monitorWaits.blankRunPause);
            } else {
                std::this_thread::sleep_for(job_.monitorWaits.blankRestartPause);
                Send(3016);
                std::this_thread::sleep_for(job_.monitorWaits.blankRestartPause);
                const int restartPoll = static_cast<int>(job_.monitorWaits.blankRestartPoll.count());
                // Online the state has to change to printing before the feed goes out; otherwise
                // the feed would reach boards that are still paused.
                const machine::WaitEnd end =
                    machine::WaitUntil([this] { return State() == st::kPrinting; },
                                       engine_.JobWait(job_.replyLimit, restartPoll));
                if (const int exit = ExitOf(end, kGiveUp, "the restart after a blank run"); exit != kGoOn)
                    return exit;
            }
        }
        if (device_)
            device_->SendFeedStep(x, 0);
        return kGoOn;
    }
    if (r.BlankRunStart == 1 && m_.BlankJumpPause != 0) {
        // Cleared before the pause command, since the reply may come before Send returns.
        machine::BoardPausedEvent.Reset();
        Send(3001);
        if (frame_) {
            // HeadDataPass reads this state: time spent in a blank skip does not count against its
            // data timeout.
            frame_->Gate().SetMachineState(st::kBlankSkip);
            frame_->ShowStateText(res::kStateBlankSkip);
        }
        std::this_thread::sleep_for(job_.monitorWaits.blankRunPause);
        if (offline_)
            return kGoOn;
        if (const int exit =
                WaitReply(machine::BoardPausedEvent, kGiveUp, job_.replyLimit, "the pause of a blank run");
            exit != kGoOn)
            return exit;
        std::this_thread::sleep_for(job_.monitorWaits.blankRunSettle);
    }
    return kGoOn;
}

// Sends up to three commands, each once per job, when the media has been fed past its distance.
// With a threshold of 50 mm, pulses of 0.5 mm and feeds of 40 pulses, the sums are 20, 40 and 60
// mm, so the third record sends it.
void PassMonitor::TravelCommands(const device::PassCommandRecord& r) {
    const bool jump = m_.IgnoreBlank != 0 && r.HasSkippedFeed == 1;
    const int moved = jump ? r.SkippedFeedPulses : r.FeedPulses;
    // Blank passes add to the sums but send nothing; a command that falls due there waits for a
    // pass that travels or closes a blank run.
    const bool printed = jump || r.TravelPulses != 0;
    if ((offline_ || m_.IfAutoControl != 0) && !autoSent_) {
        autoSum_ += moved;
        if (mmY_ * autoSum_ > beamThreshold_ && printed) {
            Send(3059);
            autoSent_ = true;
        }
    }
    if (!offline_ && m_.RVFrontBeamIfUse != 0 && !frontSent_) {
        frontSum_ += moved;
        if (frontSum_ > frontBeamDistance_ && printed) {
            Send(353, 2, 0);
            frontSent_ = true;
        }
    }
    if (machine::LoopRunningFlag != 0 && (offline_ || !TestPrint()) && !loopSent_) {
        loopSum_ += moved;
        if (loopSum_ > positionBarDistance_ && printed) {
            Send(353, 1, 0);
            loopSent_ = true;
        }
    }
}

// Brings the rear side into register in small steps, so that a large setting does not show as a
// jump. The targets are worked out anew for each pass.
void PassMonitor::RearSideShifts(device::PassCommandRecord& r) {
    const int columnStep = offline_ ? 5 : 6;
    const int feedStep = offline_ ? 10 : 100;
    const int xres = task_ ? task_->PrintXResolution : 0;
    const int columnTarget = Truncated(m_.DbPrtShiftLR_Real / 1000.0 / 25.4 * xres + 0.5);
    const int columnDiff = columnTarget - columnShift_;
    // The column shift is an offset from the planned start, so the full amount reached so far is
    // taken off each pass. A target of 15 online goes 6, 12, 15 and stays there.
    columnShift_ += std::clamp(columnDiff, -columnStep, columnStep);
    r.StartColumn -= columnShift_;
    const int feedTarget = mmY_ > 0 ? Truncated(m_.DbPrtShiftUpDown_Real / 1000.0 / mmY_ + 0.5) : 0;
    if (feedTarget != feedShift_) {
        // A feed moves the media for good, so just the new step is added. A target of 250 online
        // adds 100, 100 and 50 pulses, then nothing.
        const int step = std::clamp(feedTarget - feedShift_, -feedStep, feedStep);
        feedShift_ += step;
        r.LineFeedPulses += step;
    }
}

// Order of the handshake: previous data taken, decision to go on, carriage return, feed worked
// out, old replies cleared, line commands sent, resume point saved. BoardReadyForPassEvent is set
// only when all of it went through.
int PassMonitor::HeadDataPass(device::PassCommandRecord& r) {
    if (!offline_) {
        // The boards took the data of the pass before (the first time: the sender's start), which
        // confirms it. Slices while the boards compute a blank skip do not count.
        machine::WaitBounds bounds =
            engine_.JobWait(std::chrono::milliseconds(std::max(dataTimeout_, 0)), kStopLookMs);
        bounds.held = [this] { return State() == st::kBlankSkip; };
        const machine::WaitEnd end = machine::WaitForEvent(machine::DataReceivedEvent, bounds);
        const std::string what = hasPrevious_ ? "the data of pass " + std::to_string(previous_.PassIndex)
                                              : std::string("the first pass's data");
        if (const int exit = ExitOf(end, kGiveUp, what + " taken by the heads"); exit != kGoOn)
            return exit;
        engine_.PassesConfirmed();
    }
    // Asked again because the wait before may have been long and the decision may have changed
    // meanwhile.
    if (WaitGoFlag() != kGoOn)
        return kGiveUp;
    // In one-way printing the carriage has to return before the next pass, along the path of the
    // pass before. The first pass has nothing to return from.
    if (!offline_ && oneWay_ && hasPrevious_) {
        if (device_ && device_->SendCarriageMove(&previous_) == -1) {
            engine_.StopJob("the carriage return could not be sent");
            return kGiveUpAbort;
        }
        // Without this flag no report of the printed pass is awaited. With it, the wait is given
        // the longer of data timeout and reply limit.
        if (machine::PassReportFlag != 0) {
            const machine::WaitEnd end = machine::WaitForEvent(
                machine::PassPrintedEvent,
                engine_.JobWait(std::max(std::chrono::milliseconds(dataTimeout_), job_.replyLimit),
                                kStopLookMs));
            if (const int exit =
                    ExitOf(end, kGiveUp, "pass " + std::to_string(previous_.PassIndex) + " printed");
                exit != kGoOn)
                return exit;
            if (WaitGoFlag() != kGoOn)
                return kGiveUp;
        }
    }
    // The packers' feed replaces the one in the record, so it must come before the rear-side step,
    // which is added on top and would be lost otherwise. An empty answer keeps the record's feed.
    if ((offline_ || m_.InkTestIfUse == 0) && !TestPrint() && job_.packers) {
        if (const auto feed = job_.packers->GetFeedPulses(r.StepLines))
            r.LineFeedPulses = *feed;
    }
    if (job_.rearSide)
        RearSideShifts(r);
    // Applied last, to the sum of feed and shift that is really sent.
    if (frame_)
        frame_->ApplyFeedCorrection(r.LineFeedPulses);
    if (!offline_) {
        // The next pass waits for fresh replies. They are cleared before the send: the boards may answer
        // the line commands before the send returns, and a reply cleared after it would be lost.
        machine::DataReceivedEvent.Reset();
        machine::PassPrintedEvent.Reset();
    }
    // A missing device counts as a failed send. Offline the result is not looked at.
    const int sent = device_ ? device_->SendPassLineCommands(&r) : -1;
    if (!offline_) {
        if (sent == -1) {
            engine_.StopJob("the line commands of pass " + std::to_string(r.PassIndex) +
                            " could not be sent");
            return kGiveUpAbort;
        }
        // Stored after a successful send and with all corrections, so the later carriage return
        // uses the values the boards were given.
        previous_ = r;
        hasPrevious_ = true;
    }
    if (frame_)
        frame_->SetPassCommandsSent(1);
    if (!offline_ && m_.ArcIfInArcPrintMode == 1 && !TestPrint() && device_ &&
        device_->SendPassZMove(&r) == -1) {
        engine_.StopJob("the Z move of pass " + std::to_string(r.PassIndex) + " could not be sent");
        return kGiveUpAbort;
    }
    // Saved once the line commands are out, with the lines fed before this pass, so that a resumed
    // job prints this pass again.
    if (!TestPrint() && job_.taskView)
        job_.taskView->SaveResumePoint(lastLinesFed_, r.PassIndex);
    BoardReadyForPassEvent.Set();
    return kGoOn;
}

// Updates the texts and bars after a handled record. The first record is left out of the timing
// because it includes the start moves and delays; the span from the end of the second to the end
// of the third stands for all passes.
void PassMonitor::Progress(const device::PassCommandRecord& r) {
    const std::uint64_t n = n_;
    if (n == 1)
        pass1Time_ = Clock::now();
    if (n == 2) {
        secondsPerPass_ = std::chrono::duration<double>(Clock::now() - pass1Time_).count();
        // Square metres per hour: 10 sqm in 100 passes of 3.6 seconds take 360 seconds, which is
        // 100 sqm/h.
        if (totalPasses_ > 0 && secondsPerPass_ > 0)
            rate_ = totalArea_ / (totalPasses_ * secondsPerPass_) * 3600;
        if (param_.SystemSettings.WorkRatio > 1 && param_.SystemSettings.WorkRatio < 1.5)
            rate_ *= param_.SystemSettings.WorkRatio;
    }
    auto* view = job_.taskView;
    // Until a pass has been timed the remaining time is -1, which marks it as unknown. After that,
    // 98 passes left at 3.6 seconds give 352.
    const long long remaining =
        n >= 2 ? static_cast<long long>((totalPasses_ - static_cast<double>(n)) * secondsPerPass_) : -1;
    if (view && totalPasses_ > 0 && !TestPrint())
        view->SetPassProgress(static_cast<int>(std::min<std::uint64_t>(n, INT32_MAX)), totalPasses_,
                              remaining);
    if (n >= 2 && view && totalPasses_ > 0) {
        const std::string text = FormatProgressText(remaining, n, totalPasses_, totalArea_, rate_);
        view->SetRemainingTimeText(text);
        if (task_ && !task_->IsGroup) {
            double progress = 0;
            // Progress within the current copy: 2000 lines fed at 1600 per copy is 400 into the
            // second copy, or 0.25. Past the last row it stays at 1, and a task with cutting keeps
            // 0.
            if (task_->CutEnabled)
                progress = 0;
            else if (r.LinesFed > totalRows_)
                progress = 1;
            else if (rowsPerCopy_ > 0)
                progress = static_cast<double>(r.LinesFed % rowsPerCopy_) / rowsPerCopy_;
            view->SetPrintProgress(progress, false);
        }
    }
    if (view && task_) {
        // Counted from 1: 2000 lines at 1600 per copy are in copy 2, shown as "3(2)" for a task of
        // 3 copies.
        const int copy = rowsPerCopy_ > 0 ? r.LinesFed / rowsPerCopy_ + 1 : 1;
        char copies[32];
        std::snprintf(copies, sizeof copies, "%d(%d)", task_->VerticalCopies, copy);
        view->SetTaskCopiesText(job_.listTask, copies);
    }
}

int PassMonitor::NormalEnd() {
    if (!TestPrint() && job_.taskView)
        job_.taskView->SetPrintProgress(0, false);
    // A job too short to reach the position bar distance makes up the rest here: 2300 pulses
    // needed and 1800 fed leave 500 to feed before the command goes out.
    if (machine::LoopRunningFlag != 0 && !loopSent_ && (offline_ || m_.RVIfUsePositionBar == 1) && device_) {
        device_->SendFeedStep(positionBarDistance_ - loopSum_, 0);
        Send(353, 1, 0);
    }
    // Cleared before the event is set, so that a thread waiting for the monitor's end finds no old
    // records.
    PassRecordQueue.Clear();
    PassMonitorDoneEvent.Set();
    if (offline_)
        std::this_thread::sleep_for(job_.monitorWaits.offlineEndPause);
    return 0;
}

// Ends the monitor early and releases the threads that wait for it. Offline no board is involved,
// so clearing the queue and reporting the end is enough.
int PassMonitor::GiveUp(int exit) {
    if (offline_) {
        PassRecordQueue.Clear();
        PassMonitorDoneEvent.Set();
        return exit;
    }
    if (!TestPrint() && job_.taskView)
        job_.taskView->SetPrintProgress(0, false);
    if (exit == kGiveUpAbort) {
        machine::PrintAbortFlags[machine::kAbortJob] = 1;
        if (device_)
            device_->StopSendingPrintData();
    }
    // A pass loop waiting for a free buffer would otherwise sit there until its next check or its
    // limit.
    PassBufferFreeEvent.Set();
    PassRecordQueue.Clear();
    PassMonitorDoneEvent.Set();
    return exit;
}

} // namespace

// Example: 3725 seconds left, 50 of 100 passes, 10 sqm and a rate of 100 give "01: 02: 05(50%
// 5.00/10.00 sqm)(100.00 sqm/h)". With no positive remaining time the text starts at the bracket.
std::string FormatProgressText(long long remainingSeconds, std::uint64_t handled, int totalPasses,
                               double totalArea, double rate) {
    char text[160] = "";
    int used = 0;
    if (remainingSeconds > 0) {
        std::tm span{};
        span.tm_hour = static_cast<int>(remainingSeconds / 3600 % 24);
        span.tm_min = static_cast<int>(remainingSeconds / 60 % 60);
        span.tm_sec = static_cast<int>(remainingSeconds % 60);
        used = static_cast<int>(std::strftime(text, sizeof text, "%H: %M: %S", &span));
    }
    const double done = totalPasses > 0 ? static_cast<double>(handled) / totalPasses : 0;
    // strftime's count leaves out the closing zero, so writing at `used` replaces it and joins the
    // two parts.
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used),
                  "(%d%% %.2f/%.2f sqm)(%.2f sqm/h)", Truncated(done * 100), done * totalArea, totalArea,
                  rate);
    return text;
}

int PassMonitorProc(CPrint& engine) {
    return PassMonitor(engine, false).Run();
}

int OfflinePassMonitorProc(CPrint& engine) {
    return PassMonitor(engine, true).Run();
}

} // namespace engine
