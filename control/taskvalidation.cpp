/*
 * Decides whether a task may be printed with the current settings and reports a failed rule in a
 * message box. ValidateTask applies the settings rules, fixes ReversePrintFlag, compares colour
 * counts and then runs the width and length checks; with multi-origin in use it hands over to
 * ValidateTaskMultiOrigin first. The geometry checks convert image lines and pulses to millimetres
 * and measure through the boards where no fixed origin is set. They answer with a bool and leave
 * the reason in BoundsDetail for the box. ReversePrintFlag has to be settled before them, because
 * it selects the feed direction and the margin.
 */
#include "control/taskvalidation.h"

#include "control/refusals.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace control {

namespace {

// The right edge of a job printed from `left`: its width and, with space printing, the spaces around it.
double JobRightEdge(const MachineSettingsRecord& m, double left, double widthMm) {
    double right = left + widthMm;
    // From left 100 with width 500 and spaces of 10 and 20 the edge is 630; without space printing
    // it is 600.
    if (m.IfSpacePrint == 1)
        right += m.SpaceBeforePic + m.SpaceAfterPic;
    return right;
}

// String ids for Refuse, apart from kUvLampLate, which is asked as a yes/no question and refuses
// only when the answer is not Yes.
constexpr int kFileMissing = 15;
constexpr int kBadCopies = 205;
constexpr int kColourMismatch = 207;
constexpr int kDualStationOrigin = 4176;
constexpr int kCoverWithSkipBlank = 4184;
constexpr int kWhiteWithSkipBlank = 4185;
constexpr int kReverseWithResume = 4194;
constexpr int kModeUnsupported = 4203;
constexpr int kUvLampLate = 4204;
constexpr std::uint8_t kStateReady = 2;
constexpr const char* kPinsWorking = "Location pin is working!";

// Both limits belong to the range. A NaN fails the comparisons, so a value that could not be
// computed counts as outside.
bool InRange(double v, double low, double high) {
    return v >= low && v <= high;
}

} // namespace

int JobLines(const TaskRecord& task, double fraction, int ratio, double realResolution, int gap) {
    const double copies = task.VerticalCopies;
    double lines = std::trunc(task.LineCount * fraction);
    if (copies >= 2)
        lines = std::trunc(task.LineCount * fraction * copies) +
                std::trunc(ratio * realResolution * gap / 25.4 * (copies - 1));
    // no count at all (NaN) is the smallest, as a count far below the range is
    return std::isnan(lines) ? std::numeric_limits<int>::min() : platform::SaturateCast<int>(lines);
}

// Rounds to the nearest whole ratio: 1080 over 720 is 1.5 and gives 2, 1000 over 720 gives 1. The
// 0 for a missing printer resolution makes LinesToMm refuse later.
int ResolutionRatio(const PrintParam& param, int yResolution) {
    const int printer = param.MachineSettings.PrinterResolution;
    if (printer <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(yResolution) / printer + 0.5);
}

// The record is held by reference, so it must outlive the validator, and a settings change is seen
// by the next check.
TaskValidator::TaskValidator(PrintParam& param, ValidationHooks hooks)
    : param_(param), hooks_(std::move(hooks)) {}

// Returns false so that a caller can show the box and leave in one statement.
bool TaskValidator::Refuse(int stringId) const {
    platform::ShowMessageBox("", res::LoadString(stringId));
    return false;
}

bool TaskValidator::Note(std::string detail) {
    BoundsDetail = std::move(detail);
    return false;
}

// The detail text is built only when the range test fails; a job that fits leaves BoundsDetail as
// the check cleared it.
bool TaskValidator::NoteMachine(double e, double r) {
    return WithinMachine(e, r) || Note(AcrossDetail(param_.MachineSettings, e, r));
}

// A missing device gives the same answer as a missing reply, so callers have one failure path.
// Read `reply` only after true.
bool TaskValidator::Query(int command, device::BoardReplyState& reply) {
    device::CZorVanDeviceInterface* device = hooks_.device ? hooks_.device() : nullptr;
    if (!device)
        return false;
    // The reader fills the caller's `reply` by reference, from the hook if there is one, otherwise
    // from the shared record.
    machine::CommandTransaction transaction{
        [device, command] { return device->SendCommand(command, -1, -1, -1, -1, -1); }, kMeasureTimeoutMs,
        [this, &reply] { reply = hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest(); },
        hooks_.wait};
    return machine::RunCommand(machine::CommandReplyEvent, transaction) == machine::CommandResult::Replied;
}

// The pulse count becomes millimetres and is then shifted by the sensor distance: 20000 pulses at
// 0.01 mm with a distance of 50 give an edge of 250 mm. On failure the outputs and
// MeasuredMediaStart keep their former values.
bool TaskValidator::MeasureMediaEdge(double& edgeMm, std::int32_t& pulses) {
    device::BoardReplyState reply;
    if (!Query(3011, reply))
        return Note("The boards did not report the media edge (command 3011) in time.");
    pulses = reply.XPosition;
    MeasuredMediaStart = pulses;
    edgeMm = pulses * param_.MachineSettings.MmPerPulseX + param_.MachineSettings.SensorToUvDist;
    return true;
}

int TaskValidator::ResolutionRatio(const TaskRecord& task) const {
    return control::ResolutionRatio(param_, task.PrintYResolution);
}

// The divisor is in lines per inch, hence the factor 25.4: ratio 2 with a real resolution of 360
// gives 720, so 1440 lines are 50.8 mm. The negated test also refuses NaN.
bool TaskValidator::LinesToMm(int lines, const TaskRecord& task, double& mm) {
    const double perMm = ResolutionRatio(task) * param_.MachineSettings.RealPrinterResolution;
    if (!(perMm > 0))
        return Note("The job's Y resolution against PrinterResolution and RealPrinterResolution gives no "
                    "length.");
    mm = lines / perMm * 25.4;
    return true;
}

bool TaskValidator::FeedPerPass(const TaskRecord& task, double& feed) {
    const auto& m = param_.MachineSettings;
    const auto& passList = param_.PrintModeLists.ToTalPassList;
    // The index is tested for below zero first, since the cast to an unsigned type would turn a
    // negative one into a huge number.
    if (task.TotalPassIndex < 0 || static_cast<std::size_t>(task.TotalPassIndex) >= passList.size())
        return false;
    const std::string& text = passList[static_cast<std::size_t>(task.TotalPassIndex)];
    int passes = 0;
    // Reads the leading digits of the mode's text. Text that does not start with a number leaves
    // `passes` at 0, which is refused below before it can be a divisor.
    std::from_chars(text.data(), text.data() + text.size(), passes);
    if (passes <= 0 || !(m.RealPrinterResolution > 0))
        return Note("The print mode gives no pass count, or RealPrinterResolution is 0.");
    // The height printed by the heads is split over the passes: 1000 holes in 2 groups at 1000 per
    // inch are 50.8 mm, so 4 passes feed 12.7 mm each.
    feed = static_cast<double>(m.HeadArrangement.HeadHoleNo) * m.HeadArrangement.GroupNo /
           m.RealPrinterResolution * 25.4 / passes;
    return true;
}

// Start and end must both lie on the machine: MaxOrigin 100 with MaxPrintWidth 2500 accepts 100 to
// 2600, limits included.
bool TaskValidator::WithinMachine(double e, double r) const {
    const auto& m = param_.MachineSettings;
    const double low = m.MaxOrigin;
    const double high = static_cast<double>(m.MaxOrigin) + m.MaxPrintWidth;
    return InRange(e, low, high) && InRange(r, low, high);
}

bool TaskValidator::WithinStyle1(double e, double r) const {
    const auto& m = param_.MachineSettings;
    if (m.MediaLimit != 1)
        return WithinMachine(e, r);
    // The tolerance EdgeRefuseWidth widens only the far side: MediaPos 200, MediaWidth 1000 and a
    // tolerance of 5 accept 200 to 1205.
    const double low = m.MediaPos;
    const double high = static_cast<double>(m.MediaPos) + m.MediaWidth + m.EdgeRefuseWidth;
    return InRange(e, low, high) && InRange(r, low, high);
}

// The detail has to name the limit that WithinStyle1 applied, so the same MediaLimit test picks
// the text.
bool TaskValidator::NoteStyle1(double e, double r) {
    const auto& m = param_.MachineSettings;
    if (WithinStyle1(e, r))
        return true;
    return Note(m.MediaLimit == 1 ? AcrossMediaDetail(m, e, r) : AcrossDetail(m, e, r));
}

// The media-placed form, shared by every width check: the start edge from the first paper position
// with a fixed origin, else measured.
bool TaskValidator::WidthStyle1(double widthMm) {
    const auto& m = param_.MachineSettings;
    double e = 0;
    if (m.Origin == 1) {
        // Must come before the first element is read, as indexing an empty list is undefined.
        if (m.PaperPosList.empty())
            return Note("No media position is set (PaperPosList is empty).");
        e = m.PaperPosList[0];
    } else {
        std::int32_t pulses = 0;
        if (!MeasureMediaEdge(e, pulses))
            return false;
    }
    const double r = JobRightEdge(m, e, widthMm);
    return NoteStyle1(e, r);
}

namespace {

constexpr const char* kNoFeedPosition = "The boards did not report the feed position (command 3072) in time.";

// A job printed back from `start` that needs `needed` mm of feed behind it.
std::string BackDetail(double start, double needed) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The job needs %.1f mm of feed back from %.1f mm; it would end below 0 mm.", needed, start);
    return text;
}

constexpr const char* kNoXResolution = "The job has no X resolution.";
constexpr const char* kOriginStyleUnknown =
    "OriginPrintStyle is neither 0 (carriage origin) nor 1 (media origin).";

// The job width in millimetres (unrounded); false without an X resolution.
bool WidthMm(int width, const TaskRecord& task, double& mm) {
    // A width unit stands for 8 dots: 800 units are 6400 dots, and at 640 dots per inch that is
    // 254 mm. The test keeps zero from becoming the divisor.
    if (task.PrintXResolution <= 0)
        return false;
    mm = static_cast<double>(width) * 8 / task.PrintXResolution * 25.4;
    return true;
}

} // namespace

// Only "UV_PCIE_V3" is checked here; other interfaces take the form that also compares the
// carriage travel.
bool TaskValidator::CheckPrintWidth(int width, const TaskRecord& task) {
    const auto& m = param_.MachineSettings;
    if (m.OutputInterface != "UV_PCIE_V3")
        return CheckPrintWidthUsb(width, task);
    BoundsDetail.clear();
    double exact = 0;
    if (!WidthMm(width, task, exact))
        return Note(kNoXResolution);
    // Whole millimetres are compared, so a fraction at the end cannot refuse a job: 254.9 counts
    // as 254.
    const double w = std::trunc(exact);
    if (m.OriginPrintStyle == 1)
        return WidthStyle1(w);
    if (m.OriginPrintStyle != 0)
        return Note(kOriginStyleUnknown);
    double e = m.OriginPos;
    if (m.Origin != 1) {
        std::int32_t pulses = 0;
        if (!MeasureMediaEdge(e, pulses))
            return false;
    }
    const double r = JobRightEdge(m, e, w);
    return NoteMachine(e, r);
}

bool TaskValidator::CheckPrintWidthUsb(int width, const TaskRecord& task) {
    const auto& m = param_.MachineSettings;
    BoundsDetail.clear();
    double exact = 0;
    if (!WidthMm(width, task, exact))
        return Note(kNoXResolution);
    const double w = std::trunc(exact);
    device::BoardReplyState reply;
    // Asked before the style is looked at, so a missing reply also refuses a media-placed job,
    // although that job does not use the travel.
    if (!Query(3515, reply))
        return Note("The boards did not report the carriage travel (command 3515) in time.");
    const std::int32_t travel = hooks_.xTravel ? hooks_.xTravel(reply) : 0;
    if (m.OriginPrintStyle == 1)
        return WidthStyle1(w);
    if (m.OriginPrintStyle != 0)
        return Note(kOriginStyleUnknown);
    // Needed by the divisions below; media-placed jobs have already returned and do not depend on
    // it.
    if (!(m.MmPerPulseX > 0))
        return Note("MmPerPulseX is not above 0.");
    const double spaces = m.IfSpacePrint == 1 ? m.SpaceBeforePic + m.SpaceAfterPic : 0;
    const double margin =
        m.CurrentPrinter.PrinterSeries == "RV" && param_.ReversePrintFlag == 0 && m.RVIfUseMargin == 1
            ? m.RVMarginX
            : 0;
    // `e` is the job's start edge in millimetres, `p` the pulse where the carriage must start to
    // be up to speed there.
    double e = 0;
    double p = 0;
    if (m.Origin == 1) {
        // The small addition keeps a stored 99.99999 from being truncated to 99.
        e = std::trunc(m.OriginPos + 0.0001 + margin);
        // With `e` at 500, a head distance of 50, a run-up of 100 and 0.5 mm per pulse, the
        // carriage starts at pulse 700.
        p = std::trunc((e - m.HeadToSensorDist - m.MaxAccDist) / m.MmPerPulseX);
    } else {
        double measured = 0;
        std::int32_t pulses = 0;
        if (!MeasureMediaEdge(measured, pulses))
            return false;
        e = std::trunc(measured);
        // The measured pulses are used directly and only the distances are converted, so the start
        // is not rounded through millimetres.
        p = pulses + std::trunc((m.SensorToUvDist - m.HeadToSensorDist - m.MaxAccDist) / m.MmPerPulseX);
    }
    // Without a reported travel the pulse range cannot be tested, so the configured machine width
    // decides.
    if (travel < 1)
        return NoteMachine(e, e + w + spaces);
    // The run takes the unrounded width, the acceleration distance at both ends, the largest head
    // offset and 5 mm. Width 300, run-up 100 and offset 45 make 550 mm, or 1100 pulses at 0.5 mm;
    // from pulse 700 the end is 1800.
    double end = p + std::trunc((exact + 2.0 * m.MaxAccDist + GetMaxHeadHoriPos(param_) + 5) / m.MmPerPulseX);
    if (m.IfSpacePrint == 1)
        end += std::trunc((m.SpaceAfterPic + m.SpaceBeforePic) / m.MmPerPulseX);
    // The limits themselves are refused: both ends must lie strictly between 0 and the travel.
    if (p > 0 && p < travel && end > 0 && end < travel)
        return true;
    char text[200];
    std::snprintf(
        text, sizeof text,
        "The carriage would run from pulse %.0f to pulse %.0f; its travel reported by the boards is "
        "0 to %d pulses.",
        p, end, travel);
    return Note(text);
}

bool TaskValidator::CheckPrintWidthMultiOrigin(int width, const TaskRecord& task) {
    const auto& m = param_.MachineSettings;
    BoundsDetail.clear();
    // Checked first, so the branches below may treat an index that is not 0 as 1.
    if (m.MultiOriginIndex != 0 && m.MultiOriginIndex != 1)
        return Note("MultiOriginIndex is neither 0 nor 1.");
    double exact = 0;
    if (!WidthMm(width, task, exact))
        return Note(kNoXResolution);
    const double w = std::trunc(exact);
    if (m.OriginPrintStyle == 1)
        return WidthStyle1(w);
    if (m.OriginPrintStyle != 0)
        return Note(kOriginStyleUnknown);
    const double spaces = m.IfSpacePrint == 1 ? m.SpaceBeforePic + m.SpaceAfterPic : 0;
    double e = 0;
    double r = 0;
    if (m.Origin == 1 && m.MultiOriginIndex == 1) {
        // The job ends at the second origin.
        e = m.OriginPosX02 - w;
        // The second origin fixes the right end, so the spaces extend the job to the left: origin
        // 2000, width 500 and spaces of 30 in total occupy 1470 to 2000.
        r = e + w;
        e -= spaces;
    } else {
        if (m.Origin == 1) {
            e = m.OriginPos;
        } else {
            std::int32_t pulses = 0;
            if (!MeasureMediaEdge(e, pulses))
                return false;
        }
        r = e + w + (m.MultiOriginIndex == 0 ? spaces : 0);
    }
    return NoteMachine(e, r);
}

bool TaskValidator::CheckPrintLength(int lines, const TaskRecord& task) {
    const auto& m = param_.MachineSettings;
    BoundsDetail.clear();
    double feed = 0;
    double job = 0;
    // Must run before the span is computed: FeedPerPass also ensures that RealPrinterResolution,
    // the divisor there, is above 0.
    if (!FeedPerPass(task, feed) || !LinesToMm(lines, task, job))
        return false;
    double offset = GetMaxVerOffset(param_);
    // The white head may be offset to either side, so its distance counts without its sign.
    if (m.HeadArrangement.IfPrintWhite == 1)
        offset = std::max(offset, std::abs(static_cast<double>(m.HeadArrangement.WhiteHeadVerPos)));
    // From the first row to the last there is one step fewer than rows: 1000 rows with offset 1 at
    // 500 per inch span 50.8 mm.
    const double span =
        (static_cast<double>(m.HeadArrangement.HeadHoleNo) * m.HeadArrangement.GroupNo + offset - 1) /
        m.RealPrinterResolution * 25.4;
    const bool reverse = param_.ReversePrintFlag != 0;
    double start = 0;
    if (m.OriginY == 0) {
        device::BoardReplyState reply;
        if (!Query(3072, reply))
            return Note(kNoFeedPosition);
        start = reply.YPosition * GetAdjustedMmPerPulseY(param_);
    } else {
        start = m.OriginPosY;
        if (reverse) {
            // A reversed job starts at its far end and prints back to OriginPosY: origin 100, span
            // 50 and job 1000 start at 1150. A start beyond the feed axis returns here, before
            // JobStartMm and the hooks are touched.
            start = m.OriginPosY + span + job;
            if (start > m.MaxVerticalLength)
                return Note(AlongDetail(m, m.OriginPosY, span + job));
        }
    }
    // Backwards the job may end exactly at 0; forwards one more pass of feed must fit before
    // MaxVerticalLength.
    const bool accepted =
        reverse ? start - (job + span) >= 0 : m.MaxVerticalLength >= start + job + span + feed;
    if (!accepted)
        Note(reverse ? BackDetail(start, job + span) : AlongDetail(m, start, job + span + feed));
    // Runs for an accepted job and for one refused by the test above, so a changed JobStartMm does
    // not mean acceptance.
    if (hooks_.resetFeedCorrection)
        hooks_.resetFeedCorrection();
    JobStartMm = start;
    if (hooks_.jobStart)
        hooks_.jobStart(start);
    return accepted;
}

bool TaskValidator::CheckPrintLengthMultiOrigin(int lines, const TaskRecord& task) {
    const auto& m = param_.MachineSettings;
    BoundsDetail.clear();
    if (m.MultiOriginIndex != 0 && m.MultiOriginIndex != 1)
        return Note("MultiOriginIndex is neither 0 nor 1.");
    double feed = 0;
    double job = 0;
    if (!FeedPerPass(task, feed) || !LinesToMm(lines, task, job))
        return false;
    const int offset = std::max(GetMaxVerOffset(param_), m.HeadArrangement.WhiteHeadVerPos);
    const double span =
        (static_cast<double>(m.HeadArrangement.HeadHoleNo) * m.HeadArrangement.GroupNo + offset) /
        m.RealPrinterResolution * 25.4;
    double start = 0;
    if (m.OriginY == 1) {
        // The second origin is printed from further along by the head span, because that station
        // feeds back.
        start = m.MultiOriginIndex == 0 ? m.OriginPosY : std::trunc(span) + m.OriginPosY02;
    } else {
        device::BoardReplyState reply;
        if (!Query(3072, reply))
            return Note(kNoFeedPosition);
        start = reply.YPosition * GetAdjustedMmPerPulseY(param_);
    }
    start = std::trunc(start);
    const bool reverse = param_.ReversePrintFlag != 0;
    // One pass of feed is included here: start 1200, job 1000, span 50 and feed 10 leave 140,
    // which fits. Truncation lets a shortfall below one millimetre pass.
    const bool fitsBack = std::trunc(start - (job + span + feed)) >= 0;
    bool accepted = false;
    if (!reverse)
        accepted = m.MaxVerticalLength >= std::trunc(job + start + span + feed);
    else
        accepted = m.MultiOriginIndex == 0 ? fitsBack : start <= m.MaxVerticalLength && fitsBack;
    if (!accepted)
        Note(reverse ? BackDetail(start, job + span + feed) : AlongDetail(m, start, job + span + feed));
    // Only the first origin resets the correction and stores its start; for the second, JobStartMm
    // keeps the value it had.
    if (m.MultiOriginIndex == 0) {
        if (hooks_.resetFeedCorrection)
            hooks_.resetFeedCorrection();
        JobStartMm = start;
        if (hooks_.jobStart)
            hooks_.jobStart(start);
    }
    return accepted;
}

// Compares the file's channels `t` with the machine's colours without white, `c`. The first mode
// that applies decides, so the order of the tests matters.
bool TaskValidator::ColourCountMatches(const TaskRecord& task, bool shortForm) const {
    const auto& h = param_.MachineSettings.HeadArrangement;
    const std::int64_t c = static_cast<std::int64_t>(h.ColorNo) - h.WhiteColorNo;
    const std::int64_t t = task.ColorCount;
    // Without white the counts must agree, except that a 4-colour file also runs on 8 colours.
    if (h.IfPrintWhite != 1)
        return t == c || (c == 8 && t == 4);
    if (h.WhiteHeadDataSource == 0)
        return t == c;
    // The multi-origin form accepts exactly one channel more than the colours and ignores the row
    // modes.
    if (shortForm)
        return t == c + 1;
    if (h.PrintHeadRowWCVMode == 1)
        return t == c + 2;
    if (h.PrintHeadRowCWCMode == 1)
        return t >= c && t <= c + 2;
    if (h.PrintHead2RowCW1RowVXMode == 1)
        return t == c + 1 || t == c + 2;
    // Without a vertical head offset, 6 colours of which 2 are white give `c` 4 and accept 5 or 6
    // channels; with an offset the last line demands 6.
    if (GetMaxVerOffset(param_) < 1) {
        if (c == 4 && h.ColorNo == 6)
            return t == 5 || t == 6;
        if (c == 6 && h.ColorNo == 8)
            return t == 7 || t == 8;
        return t == c + 1;
    }
    return t == c + 2;
}

bool TaskValidator::FileCopiesAndCover(const TaskRecord& task) const {
    const auto& m = param_.MachineSettings;
    const bool exists = hooks_.fileExists ? hooks_.fileExists(task.FilePath) : [&] {
        // The error-code form does not throw; a path that cannot be examined counts as missing.
        std::error_code error;
        return std::filesystem::exists(task.FilePath, error);
    }();
    if (!exists)
        return Refuse(kFileMissing);
    if (task.VerticalCopies < 1 || task.HorizontalCopies < 1)
        return Refuse(kBadCopies);
    if (m.PassCoverNum > 1 && m.IgnoreBlank == 1)
        return Refuse(kCoverWithSkipBlank);
    return true;
}

// The box comes before the state change, so the status is set to ready after the box call returns.
bool TaskValidator::RefuseLength() const {
    RefuseWithDetail(kOutOfBounds, BoundsDetail);
    if (hooks_.setState)
        hooks_.setState(kStateReady, res::kStateReady);
    return false;
}

bool TaskValidator::ValidateTask(const TaskRecord& task, int width) {
    auto& m = param_.MachineSettings;
    const auto& h = m.HeadArrangement;
    // Leaves before the lamp question and the white rules, which the multi-origin form does not
    // apply.
    if (m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1)
        return ValidateTaskMultiOrigin(task, width);
    const bool covered = hooks_.uvLampRangeCovered ? hooks_.uvLampRangeCovered() : IsUvLampRangeCovered();
    if (!covered && platform::ShowMessageBox("", res::LoadString(kUvLampLate),
                                             platform::MessageButtons::YesNo) != platform::MessageAnswer::Yes)
        return false;
    if (!FileCopiesAndCover(task))
        return false;
    // Refused only while none of these flags is set; a single one, such as bCheckK, lets the task
    // through.
    if (h.IfPrintWhite == 1 && h.WhiteHeadDataSource == 0 && m.IgnoreBlank == 1 && m.bCheckALL == 0 &&
        m.bCheckK == 0 && m.bCheckC == 0 && m.bCheckM == 0 && m.bCheckY == 0 && m.bCheckLC == 0 &&
        m.bCheckLM == 0)
        return Refuse(kWhiteWithSkipBlank);
    if (h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite != 1) {
        const int ratio = ResolutionRatio(task);
        if (ratio != 4 && ratio != 6)
            return Refuse(kModeUnsupported);
    }
    // The first matching case sets the direction; when none matches, the flag keeps its earlier
    // value. A white head at a negative position gives 0 whatever its print style.
    if (h.IfPrintWhite == 1 && h.WhiteHeadVerPos != 0)
        param_.ReversePrintFlag = h.WhiteHeadPrintStyle == 1 && h.WhiteHeadVerPos > 0;
    else if (h.IfPrintWhite == 1 && h.PrintHeadRowWCVMode == 1)
        param_.ReversePrintFlag = h.WhiteHeadPrintStyle == 1;
    else if (m.PrintVer == 5 || m.CurrentPrinter.PrinterSeries == "RV")
        param_.ReversePrintFlag = m.ForcePrintYDir != 0;
    // Has to follow the assignments above, since resuming is refused only for the direction just
    // chosen.
    if (param_.ReversePrintFlag != 0 && task.ResumeRequested)
        return Refuse(kReverseWithResume);
    if (!ColourCountMatches(task, false))
        return Refuse(kColourMismatch);
    // Offline mode ends the validation before the boards are asked to measure.
    if (param_.SystemSettings.OfflineDebugMode != 0)
        return true;
    if (!CheckPrintWidth(width, task)) {
        // Cleared before the refusal is shown, and for a width refusal only.
        machine::LoopRunningFlag = 0;
        return RefuseWithDetail(kOutOfBounds, BoundsDetail);
    }
    if (m.PrintVer == 5) {
        // Only the part of the image selected by CutHeightFraction is measured, with its copies
        // and gaps.
        const int lines =
            JobLines(task, task.CutHeightFraction, ResolutionRatio(task), m.RealPrinterResolution, m.TaskGap);
        if (!CheckPrintLength(lines, task))
            return RefuseLength();
    }
    return true;
}

bool TaskValidator::ValidateTaskMultiOrigin(const TaskRecord& task, int width) {
    auto& m = param_.MachineSettings;
    // Only the pins of the selected origin block the task; those of the other origin do not
    // matter.
    if ((m.MultiOriginIndex == 0 && Origin1PinsUp) || (m.MultiOriginIndex == 1 && Origin2PinsUp)) {
        platform::ShowMessageBox("", kPinsWorking);
        return false;
    }
    if (!FileCopiesAndCover(task))
        return false;
    if (m.PrintVer == 5 && m.MultiOriginIfSupport == 1) {
        if (m.MultioriginIfInUse == 1) {
            // Both axes need fixed origins here; the station index then sets the direction,
            // forward for 0 and reversed for 1.
            if (m.Origin != 1 || m.OriginY != 1)
                return Refuse(kDualStationOrigin);
            param_.ReversePrintFlag = m.MultiOriginIndex != 0;
        } else {
            param_.ReversePrintFlag = 0;
        }
    }
    // Offline mode skips the colour comparison as well, since that follows here; in ValidateTask
    // it comes earlier.
    if (param_.SystemSettings.OfflineDebugMode != 0)
        return true;
    if (!ColourCountMatches(task, true))
        return Refuse(kColourMismatch);
    if (!CheckPrintWidthMultiOrigin(width, task))
        return RefuseWithDetail(kOutOfBounds, BoundsDetail);
    if (m.PrintVer == 5) {
        // The whole image counts: the fraction is 1.0 and CutHeightFraction is not applied.
        const int lines = JobLines(task, 1.0, ResolutionRatio(task), m.RealPrinterResolution, m.TaskGap);
        if (!CheckPrintLengthMultiOrigin(lines, task))
            return RefuseLength();
    }
    return true;
}

} // namespace control
