/*
 * Brings the machine to the start of a job: bars and media feed, then the Y position, then
 * scraping or purging, then the board set-up. PositionBars takes this whole path, or hands over to
 * RunPrePrintSteps when several origins are in use, which leaves out the bars and the feed. The
 * steps run strictly in turn, and the first one that fails or is refused ends the preparation with
 * false. In offline debug mode both paths report success without moving anything. Positions are
 * computed in millimetres and divided by the Y pulse length to give pulses.
 */
#include "control/preprint.h"

#include "control/printstart.h"
#include "control/refusals.h"
#include "control/taskvalidation.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/slicedwait.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace control {

namespace {

// A position the settings cannot give (a zero pulse length or resolution): the job is not started.
bool RefusePosition(const char* why) {
    return RefuseWithDetail(kOutOfBounds, why);
}

bool PacketBoards(const PrintParam& param) {
    const std::string& boards = param.MachineSettings.OutputInterface;
    return boards == "UV_USB_V3" || boards == "UV_PCIE_V3";
}

} // namespace

PrePrintSteps::PrePrintSteps(machine::MachineGate& gate, PrePrintHooks hooks)
    : gate_(gate), hooks_(std::move(hooks)) {}

// The settings hook must be set and return a non-null pointer; unlike the device, it is used here
// without a check.
const PrintParam& PrePrintSteps::Settings() const {
    return *hooks_.settings();
}

device::CZorVanDeviceInterface* PrePrintSteps::Device() const {
    return hooks_.device ? hooks_.device() : nullptr;
}

void PrePrintSteps::Sleep(int ms) {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits without a time limit: true once the event is signalled, false when the wait ends for
// another reason, such as the gate. Queued messages are handled after each slice without a signal,
// so the window stays responsive.
bool PrePrintSteps::WaitPumped(machine::ReplyEvent& event) {
    const auto slice = [this, &event](int ms) {
        if (hooks_.wait ? hooks_.wait(event, ms) : event.Wait(ms))
            return true;
        if (hooks_.pumpMessages)
            hooks_.pumpMessages();
        return false;
    };
    return machine::WaitSliced(slice, {.limit = platform::kNoWaitLimit,
                                       .slice = std::chrono::milliseconds(kWaitSliceMs),
                                       .gate = &gate_,
                                       .countSlices = true}) == machine::WaitEnd::Done;
}

bool PrePrintSteps::MoveBar(int bar, int direction, int timeoutMs, const char* timeoutText, int settleMs) {
    auto* device = Device();
    machine::CommandTransaction transaction{
        [device, bar, direction] { return device ? device->SendCommand(353, bar, direction, -1, -1, 0) : 0; },
        timeoutMs,
        {},
        hooks_.wait};
    // Every result other than a reply shows the timeout text and stops the preparation, so the
    // next bar never moves before this one has answered.
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied) {
        platform::ShowMessageBox("", timeoutText);
        return false;
    }
    Sleep(settleMs);
    return true;
}

// Needs p above 0, which PositionBars checks first. Margin and lead length are converted to pulses
// separately and sent as one feed: with p 0.25, a margin of 10 mm and a length of 50 mm give 40 +
// 200 = 240 pulses.
void PrePrintSteps::FeedToStart(double p) {
    const auto& m = Settings().MachineSettings;
    auto* device = Device();
    if (!device)
        return;
    const std::int64_t margin = m.RVIfUseMargin == 1 ? ToInt32(m.RVMarginY / p) : 0;
    double before = m.RVBeforePrintLength;
    // With a media direction set, a separate feed over the media length plus the bar width comes
    // first, and the reverse lead length replaces the normal one in the second feed.
    if (m.RVMediaDir != 0) {
        device->SendFeedStep(ToInt32((m.RVMediaLength + m.RVPosBarWidth) / p), 1);
        Sleep(200);
        before = m.RVBeforePrintLengthRev;
    }
    const std::int64_t extra = m.RVMoveBeforePrintIfUse == 1 ? ToInt32(before / p) : 0;
    device->SendFeedStep(ToInt32(static_cast<double>(margin + extra)), 0);
}

bool PrePrintSteps::MoveY(std::int32_t target) {
    // Both events are cleared before the commands, so that a signal from an earlier move cannot
    // pass for the end of this one. Only MotionDoneEvent is waited for here.
    machine::MotionDoneEvent.Reset();
    machine::PassMotionDoneEvent.Reset();
    if (auto* device = Device()) {
        device->SendCommand(3082, 6, -1, -1, -1, 0);
        device->SendCommand(3073, target, -1, -1, -1, 0);
    }
    return WaitPumped(machine::MotionDoneEvent);
}

bool PrePrintSteps::ScrapeOrPurge() {
    const PrintParam& param = Settings();
    const auto& m = param.MachineSettings;
    // Without the hook the mode counts as 1, which leaves out scraping. Scraping takes precedence:
    // once mode 2 and ScrapeBfPrint are both set, the purge setting is not looked at.
    const int scraper = hooks_.scraperMode ? hooks_.scraperMode() : 1;
    if (scraper == 2 && m.ScrapeBfPrint == 1) {
        // the packet boards have no scraping command: a wait for its end would only end with the machine
        if (PacketBoards(param)) {
            params::WriteLog("command.log", "scraping before printing: no scraping command on these boards");
            return true;
        }
        if (!gate_.RequestOperation(machine::op::kScrape))
            return false;
        machine::ScrapeDoneEvent.Reset();
        if (auto* device = Device())
            device->SendCommand(3097, -1, -1, -1, -1, 0);
        return WaitPumped(machine::ScrapeDoneEvent);
    }
    if (m.TarsCleaningBeforePrinting == 1) {
        if (!gate_.RequestOperation(machine::op::kPurge))
            return false;
        std::atomic<std::uint8_t> abort{0};
        int code = 0;
        // Without a purge hook the step counts as failed. The result code stays here; the caller
        // learns only true or false.
        return hooks_.purgeHeads && hooks_.purgeHeads(machine::op::kPurge, &abort, code);
    }
    return true;
}

bool PrePrintSteps::Finish() {
    if (hooks_.sendBoardSetup)
        hooks_.sendBoardSetup();
    Sleep(100);
    return true;
}

bool PrePrintSteps::PositionBars(const TaskRecord& task) {
    const PrintParam& param = Settings();
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    // Comes before the offline check because RunPrePrintSteps makes that check itself.
    if (m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1)
        return RunPrePrintSteps();
    if (param.SystemSettings.OfflineDebugMode != 0)
        return true;
    // May be 0 here; it is checked only where a position needs it, so a job that uses no Y pulses
    // is not refused for it. The form !(p > 0) also catches NaN.
    const double p = GetAdjustedMmPerPulseY(param);
    const std::string& series = m.CurrentPrinter.PrinterSeries;
    if ((series == "RV" || series == "TK") && param.ReversePrintFlag == 0) {
        if (!(p > 0))
            return RefusePosition("MmPerPulseY gives no Y pulse length.");
        if (m.TightenPaperTurnOnFansBfPrint == 1 && hooks_.sendSeriesAxisSetup)
            hooks_.sendSeriesAxisSetup();
        if (m.RVIfUsePositionBar == 1 && !MoveBar(1, 1, kLocationBarMs, "Location bar Time out!", 550))
            return false;
        if (m.RVAutoFrontBarBfPrint == 1 && !MoveBar(2, 1, kFrontBarMs, "Front bar Time out!", 200))
            return false;
        if (m.RVAutoDownRearBarBfPrint == 1 && !MoveBar(3, 0, kRearBarMs, "Rear bar Time out!", 200))
            return false;
        // Last, when every bar in use has answered and had its settling time.
        FeedToStart(p);
    }
    if (series == "VY" && m.TightenPaperTurnOnFansBfPrint == 1 && hooks_.sendSeriesAxisSetup)
        hooks_.sendSeriesAxisSetup();
    // A resumed task skips the Y move but still goes through scraping or purging and the board
    // set-up.
    if (m.PrintVer == 5 && m.OriginY != 0 && !task.ResumeRequested) {
        std::int32_t target = 0;
        if (m.ArcIfInArcPrintMode != 0) {
            target = ToInt32(m.ArcYBalancePos);
        } else {
            const int ratio = ResolutionRatio(param, task.PrintYResolution);
            const double linesPerInch = static_cast<double>(ratio) * m.RealPrinterResolution;
            if (!(p > 0) || !(linesPerInch > 0))
                return RefusePosition(
                    "MmPerPulseY or PrinterResolution is 0: no Y position can be computed.");
            double offset = GetMaxVerOffset(param);
            if (h.IfPrintWhite == 1)
                offset = std::max(offset, std::abs(static_cast<double>(h.WhiteHeadVerPos)));
            // N rows span N - 1 gaps, hence the - 1. With HeadHoleNo 180, GroupNo 2, offset 1 and
            // resolution 360 this is (360 + 1 - 1) / 360 * 25.4 = 25.4 mm.
            double span =
                (static_cast<double>(h.HeadHoleNo) * h.GroupNo + offset - 1) / m.RealPrinterResolution * 25.4;
            const bool wcvWithoutWhite = h.PrintHeadRowWCVMode == 1 && h.IfPrintWhite != 1;
            // In this mode one third of the span counts, 25.4 mm becoming about 8.47 mm; the same
            // third is added to the start further down, in either print direction.
            if (wcvWithoutWhite)
                span /= 3;
            const int lines =
                JobLines(task, task.CutHeightFraction, ratio, m.RealPrinterResolution, m.TaskGap);
            std::int64_t w = ToInt32(m.OriginPosY / p);
            if (param.ReversePrintFlag != 0) {
                // A reverse print starts beyond the far end of the image: 720 lines at 720 lines
                // per inch are 25.4 mm, and a span of 25.4 mm makes it 50.8 mm past the origin.
                w += ToInt32((lines / linesPerInch * 25.4 + span) / p);
                if (std::abs(m.ReverseYOffset) > 0.000001)
                    w += ToInt32(m.ReverseYOffset / p);
            }
            if (wcvWithoutWhite)
                w += ToInt32(span / p);
            // The sum is kept in 64 bits and limited only here; a negative result, say -40,
            // becomes 0.
            target = std::max(0, platform::Saturate32(w));
        }
        if (!MoveY(target))
            return false;
    }
    if (!ScrapeOrPurge())
        return false;
    return Finish();
}

bool PrePrintSteps::RunPrePrintSteps() {
    const PrintParam& param = Settings();
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    if (param.SystemSettings.OfflineDebugMode != 0)
        return true;
    if (m.PrintVer == 5 && m.OriginY != 0) {
        const double p = GetAdjustedMmPerPulseY(param);
        const bool second = m.MultiOriginIndex == 1;
        // The first origin in arc mode takes its target straight from ArcYBalancePos and needs
        // neither value. The second origin always needs both, because its target replaces the arc
        // position.
        if ((second || m.ArcIfInArcPrintMode == 0) && (!(p > 0) || !(m.RealPrinterResolution > 0)))
            return RefusePosition("MmPerPulseY or PrinterResolution is 0: no Y position can be computed.");
        std::int32_t target =
            m.ArcIfInArcPrintMode != 0 ? ToInt32(m.ArcYBalancePos) : ToInt32(m.OriginPosY / p);
        if (second) {
            // the second origin: its own start below the whole head span
            int offset = GetMaxVerOffset(param);
            if (h.IfPrintWhite == 1)
                offset = std::max(offset, h.WhiteHeadVerPos);
            const double span =
                (static_cast<double>(h.HeadHoleNo) * h.GroupNo + offset) / m.RealPrinterResolution * 25.4;
            // Origin and span become whole pulses separately, the span rounded to the nearest:
            // with p 0.25, an origin of 100 mm gives 400 and a span of 25.4 mm gives 101.6,
            // rounded to 102, so the target is 502.
            target = ToInt32(static_cast<double>(ToInt32(m.OriginPosY02 / p)) + std::trunc(span / p + 0.5));
        }
        if (!MoveY(target))
            return false;
    }
    // MoveY has waited for the end of the motion, so scraping or purging begins with Y at rest.
    if (!ScrapeOrPurge())
        return false;
    return Finish();
}

} // namespace control
