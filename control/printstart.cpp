/*
 * Works out how wide a job is and where the carriage starts. JobShapeOf reduces the task to the
 * values that matter, JobWidthUnits adds up copies, gaps and colour strip in units of eight
 * pixels, and ComputeXStart takes that total and places the job by OriginPrintStyle, at the
 * carriage origin or at the media. Lengths are worked out in millimetres and become X-axis pulses
 * at the end. A false result means that the job cannot be placed or that the operator declined it.
 */
#include "control/printstart.h"

#include "control/refusals.h"
#include "params/jobvalues.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace control {

namespace {

constexpr int kMoreCopiesThanMedia = 22;
constexpr int kStripWithMedia = 27;
constexpr int kMediumNarrower = 989;
constexpr int kWiderThanMedia = 4147;
constexpr std::size_t kMediaPositions = 6;

// Entry `i` of a settings list, 0 past its end.
double At(const std::vector<std::int32_t>& list, std::size_t i) {
    return i < list.size() ? list[i] : 0;
}

bool Refuse(int stringId) {
    platform::ShowMessageBox("", res::LoadString(stringId));
    return false;
}

// The gaps of several media side by side: all six positions, whatever the copy count.
std::int64_t MediaGapUnits(const MachineSettingsRecord& m, const JobShape& job) {
    const double imageMm = static_cast<double>(job.BytesPerLine) * 8 / job.XResolution * 25.4;
    std::int64_t sum = 0;
    // Each gap is the paper left over beside the image on the medium before it plus the set gap.
    // Paper of 500 mm, an image of 400 mm and a gap of 20 mm give 120 mm, which is 425 units at a
    // resolution of 720. Without a paper width the set gap counts alone.
    for (std::size_t i = 1; i < kMediaPositions; ++i) {
        const double paper = At(m.PaperWidthList, i - 1);
        const double gap =
            paper != 0 ? paper - imageMm + At(m.MultiTaskGapHoriList, i) : At(m.MultiTaskGapHoriList, i);
        sum += ToInt32(gap / 25.4 * job.XResolution * 0.125);
    }
    return sum;
}

// The gap before each copy from the task gap list; copies past the list take its last gap.
std::int64_t CopyGapUnits(const PrintParam& param, const JobShape& job) {
    const std::size_t listed = param.MachineSettings.TaskGapHoriList.size() + 1;
    // JobWidthUnits asks for gaps from two copies on, so the cast to an unsigned count cannot wrap
    // and the vectors are not empty.
    const std::size_t count = std::min(static_cast<std::size_t>(job.HorizontalCopies), listed);
    std::vector<std::int32_t> gaps(count), units(count);
    GetTaskGapOffsets(param, gaps, units, static_cast<int>(count), 1, job.XResolution);
    std::int64_t sum = 0;
    for (std::int32_t u : units)
        sum += u;
    // With two listed gaps and five copies, count is 3 and the last gap is added 5 - 3 = 2 more
    // times.
    if (count >= 2)
        sum +=
            static_cast<std::int64_t>(job.HorizontalCopies - static_cast<std::int64_t>(count)) * units.back();
    return sum;
}

// The division relies on ComputeXStart having refused a pulse length that is not above 0.
std::int32_t Pulses(double mm, double mmPerPulse) {
    return ToInt32(mm / mmPerPulse);
}

// The start of a job placed by the measured media edge.
std::int32_t MeasuredEdgeStart(const MachineSettingsRecord& m, std::int32_t measuredMediaStart) {
    const double offset = static_cast<double>(m.SensorToUvDist) - m.HeadToSensorDist - m.MaxAccDist;
    // The sum is made in 64 bits, so an extreme measurement is held at the int32 limit instead of
    // overflowing.
    return platform::Saturate32(static_cast<std::int64_t>(Pulses(offset, m.MmPerPulseX)) +
                                measuredMediaStart);
}

bool OriginStyle0(const PrintParam& param, std::int32_t totalUnits, const JobShape& job,
                  std::int32_t measuredMediaStart, XStartForm form, std::int32_t& start) {
    const auto& m = param.MachineSettings;
    // Subtracted from an origin to get the carriage position. OriginPos 500, MaxAccDist 100,
    // HeadToSensorDist 50 and 0.25 mm per pulse give (500 - 150) / 0.25 = 1400 pulses.
    const double base = static_cast<double>(m.MaxAccDist) + m.HeadToSensorDist;
    if (m.Origin != 1) {
        start = MeasuredEdgeStart(m, measuredMediaStart);
        return true;
    }
    if (form == XStartForm::ContinuousGroup) {
        start = Pulses(m.OriginPos - base, m.MmPerPulseX);
        return true;
    }
    if (m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1) {
        if (m.MultiOriginIndex == 0) {
            start = Pulses(m.OriginPos - base, m.MmPerPulseX);
            return true;
        }
        if (m.MultiOriginIndex != 1)
            return RefuseWithDetail(kOutOfBounds, "MultiOriginIndex is neither 0 nor 1.");
        // the job ends at the second origin; its width at the resolution the rows are packed with
        const std::int64_t divisor =
            m.RasterRes > 0 ? static_cast<std::int64_t>(m.RasterRes) * 4 / job.XResolution : 0;
        if (divisor <= 0)
            return RefuseWithDetail(kOutOfBounds, "RasterRes " + std::to_string(m.RasterRes) +
                                                      " is too low for the job's X resolution " +
                                                      std::to_string(job.XResolution) + ".");
        // The divisor was cut to a whole number, so this can differ from the job's resolution:
        // RasterRes 600 and a job at 720 give 2400 / 720 = 3 and an effective 800. Using 720 here
        // would place the left edge for a wider job than the rows make.
        const double effective = static_cast<double>(m.RasterRes) * 4 / static_cast<double>(divisor);
        const double widthMm = static_cast<double>(totalUnits) * 8 / effective * 25.4;
        start = Pulses(m.OriginPosX02 - base - widthMm, m.MmPerPulseX);
        return true;
    }
    // A printer that supports several origins gets no margin, even when only one is in use.
    double margin = 0;
    if (m.MultiOriginIfSupport != 1 && m.CurrentPrinter.PrinterSeries == "RV" &&
        param.ReversePrintFlag == 0 && m.RVIfUseMargin == 1)
        margin = m.RVMarginX;
    start = Pulses(m.OriginPos - base + margin, m.MmPerPulseX);
    return true;
}

// The media checks of several media side by side: copies, each medium's width, the colour strip.
bool MediaFitTheCopies(const MachineSettingsRecord& m, const JobShape& job) {
    if (job.HorizontalCopies > m.NumOfPaper)
        return Refuse(kMoreCopiesThanMedia);
    const double oneCopyMm = UnitsToMm(OneCopyWidthUnits(job), job.XResolution);
    for (std::size_t i = 0; i < kMediaPositions; ++i) {
        const double paper = At(m.PaperWidthList, i);
        // A width of 0 marks a position without a medium, which is passed over. The number in the
        // message counts from 1.
        if (paper != 0 && paper < oneCopyMm) {
            platform::ShowMessageBox("", std::to_string(i + 1) + res::LoadString(kMediumNarrower));
            return false;
        }
    }
    if (m.Strip == 1)
        return Refuse(kStripWithMedia);
    return true;
}

bool OriginStyle1(const PrintParam& param, std::int32_t totalUnits, const JobShape& job,
                  std::int32_t measuredMediaStart, std::int32_t& start) {
    const auto& m = param.MachineSettings;
    const double base = static_cast<double>(m.MaxAccDist) + m.HeadToSensorDist;
    const bool customMargin = m.IfTypeset == 1 && m.TypesetStyle == -1;
    if (m.Origin == 1 && !MediaFitTheCopies(m, job))
        return false;
    const double width = UnitsToMm(totalUnits, job.XResolution);
    double media = 0;
    for (std::size_t i = 0; i < kMediaPositions; ++i)
        media += At(m.MultiTaskGapHoriList, i) + At(m.PaperWidthList, i);
    // Up to just under 1 mm of excess still fits: 1000.5 mm on 1000 mm of media and gaps raises no
    // question.
    const bool fits = width - media < 1;
    const double first = At(m.PaperPosList, 0);
    if (m.Origin == 1) {
        if (!fits &&
            platform::ShowMessageBox("", res::LoadString(kWiderThanMedia), platform::MessageButtons::YesNo) !=
                platform::MessageAnswer::Yes)
            return false;
        double mm = first - base;
        // The custom margin applies whether or not the job fits, while centring needs a job that
        // fits. A first medium at 100 mm, 500 mm wide, with a job of 300 mm, puts the left edge at
        // 100 + (500 - 300) / 2 = 200 mm.
        if (customMargin)
            mm = m.CustomRigthMargin + first - base;
        else if (fits && m.IfTypeset == 1 && m.TypesetStyle == 1)
            mm = first + (At(m.PaperWidthList, 0) - width) / 2 - base;
        // any other layout (the third one included) starts at the first media position
        start = std::max(Pulses(mm, m.MmPerPulseX), 0);
    } else {
        start = MeasuredEdgeStart(m, measuredMediaStart);
    }
    // This check also holds for a start taken from the measured edge, which skipped the media
    // checks above.
    if (customMargin) {
        const double imageMm =
            static_cast<double>(job.BytesPerLine) * job.WidthFraction * 8 / job.XResolution * 25.4;
        for (std::size_t j = 0; j < kMediaPositions; ++j) {
            const double paper = At(m.PaperWidthList, j);
            if (paper != 0 && imageMm > paper - m.CustomRigthMargin) {
                char text[160];
                std::snprintf(
                    text, sizeof text,
                    "The image is %.1f mm wide; medium %zu is %.0f mm wide less CustomRigthMargin %d mm.",
                    imageMm, j + 1, paper, m.CustomRigthMargin);
                return RefuseWithDetail(kOutOfBounds, text);
            }
        }
    }
    // Turns the final pulses back into a position, so the limits are tested on the start after
    // truncation and after the hold at 0. With a base of 150, 1400 pulses of 0.25 mm give 350 +
    // 150 = 500 mm.
    const double left = std::trunc(start * m.MmPerPulseX) + base;
    if (left < m.MaxOrigin || left + width > static_cast<double>(m.MaxOrigin) + m.MaxPrintWidth)
        return RefuseWithDetail(kOutOfBounds, AcrossDetail(m, left, left + width));
    return true;
}

} // namespace

JobShape JobShapeOf(const TaskRecord& task) {
    JobShape job;
    job.BytesPerLine = task.BytesPerLine;
    job.BitsPerPixel = task.GreyBits;
    job.WidthFraction = task.CutEnabled ? task.CutWidthFraction : 1.0;
    job.HorizontalCopies = task.HorizontalCopies;
    job.XResolution = task.PrintXResolution;
    return job;
}

std::int32_t OneCopyWidthUnits(const JobShape& job) {
    const std::int32_t bits = std::max(job.BitsPerPixel, 1);
    // The cut is applied to the bytes before the division: 3000 bytes, a fraction of 0.5 and 2
    // bits per pixel give 1500 / 2 = 750 units, or 6000 pixels.
    return ToInt32(static_cast<double>(job.BytesPerLine) * job.WidthFraction) / bits;
}

double UnitsToMm(std::int64_t units, std::int32_t xResolution) {
    if (xResolution <= 0)
        return 0;
    // For example, 900 units at a resolution of 720 are 7200 pixels, 10 inches or 254 mm.
    return static_cast<double>(units) * 8 / xResolution * 25.4;
}

bool JobWidthUnits(const PrintParam& param, const JobShape& job, std::int32_t& units) {
    const auto& m = param.MachineSettings;
    if (job.XResolution <= 0)
        return false;
    const std::int64_t one = OneCopyWidthUnits(job);
    std::int64_t total = one;
    if (job.HorizontalCopies >= 2) {
        // Media gaps apply to media placement at a fixed origin only; a media-placed job that
        // starts at the measured edge uses the task gap list.
        const std::int64_t gaps =
            m.OriginPrintStyle == 1 && m.Origin == 1 ? MediaGapUnits(m, job) : CopyGapUnits(param, job);
        total = gaps + job.HorizontalCopies * one;
    }
    if (m.Strip == 1) {
        const std::int64_t strip =
            ToInt32((static_cast<double>(m.StripWidth) + m.StripTrueWidth) / 25.4 * job.XResolution * 0.125);
        // Position 2 counts the strip twice, and a value outside 0 to 2 adds nothing to the width.
        if (m.StripPos == 0 || m.StripPos == 1)
            total += strip;
        else if (m.StripPos == 2)
            total += 2 * strip;
    }
    units = platform::Saturate32(total);
    return true;
}

bool ComputeXStart(const PrintParam& param, const JobShape& job, std::int32_t totalUnits,
                   std::int32_t measuredMediaStart, XStartForm form, std::int32_t& start) {
    const auto& m = param.MachineSettings;
    // The negated comparison refuses NaN too, which a test for <= 0 would let through.
    if (!(m.MmPerPulseX > 0))
        return RefuseWithDetail(kOutOfBounds, "MmPerPulseX is not above 0.");
    if (job.XResolution <= 0)
        return RefuseWithDetail(kOutOfBounds, "The job has no X resolution.");
    if (m.OriginPrintStyle == 0)
        return OriginStyle0(param, totalUnits, job, measuredMediaStart, form, start);
    if (m.OriginPrintStyle == 1)
        return OriginStyle1(param, totalUnits, job, measuredMediaStart, start);
    // no other placement is known
    return RefuseWithDetail(kOutOfBounds,
                            "OriginPrintStyle is neither 0 (carriage origin) nor 1 (media origin).");
}

bool TaskFileUnchanged(const TaskRecord& task) {
    // The times are compared for equality, so a file replaced by an older one counts as changed
    // too. The contents are not read for the comparison.
    const FileStatusRecord now = ReadFileStatus(task.FilePath);
    return now.CreationTime == task.FileStatus.CreationTime &&
           now.LastWriteTime == task.FileStatus.LastWriteTime && now.Size == task.FileStatus.Size;
}

} // namespace control
