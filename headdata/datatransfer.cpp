/*
 * Sets up one colour's packer for a job and turns the resulting geometry into carriage travel and
 * a start column. Init stores the settings and task, resets what a previous job left, then runs
 * the layout steps in a fixed order, because later steps read members that earlier ones filled. A
 * failed check logs its reason and makes Init return false with the members only partly filled.
 * The travel methods divide by the X resolution and pulse size checked on the way, so they need an
 * Init that returned true.
 */
#include "headdata/datatransfer.h"

#include "headdata/feathermask.h"
#include "headdata/packerlimits.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/saturate.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

using headdata::Fits32;
using headdata::TruncSat;

// Values 1, 2 and anything above 3 share the middle count of 8.
int PackingWorkerCount(int fullCpuMode) {
    if (fullCpuMode <= 0)
        return 4;
    if (fullCpuMode == 3)
        return 16;
    return 8;
}

// Returns false so that a check can log and leave in one statement. The text names Colour, so Init
// stores that before its first check.
bool CDataTransfer::Refuse(const std::string& why) const {
    params::WriteLog(params::kCommandLog, "Colour " + std::to_string(Colour) + ": " + why + "; job refused");
    return false;
}

bool CDataTransfer::Init(const PackerJob& job, TaskRecord* task, CLoadData* loader, int colour,
                         std::uint8_t jobFlag, double extraVerOffsetMm) {
    Loader = loader;
    Task = task;
    Colour = colour;
    Param = job.Param ? job.Param : GetPrintParam();
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;

    WorkerCount = PackingWorkerCount(Param->SystemSettings.FullCPUMode);
    // Only colour 0 writes the line, so a job with several colours logs it once.
    if (colour == 0) {
        char line[96];
        std::snprintf(line, sizeof line, "ROTATE_THREAD_NUM %d,  CPU level %d", WorkerCount,
                      Param->SystemSettings.FullCPUMode);
        params::WriteLog(params::kPassTimeLog, line, false);
    }
    // Nothing above this check reads the task; from here on it is dereferenced freely.
    if (!task)
        return Refuse("no task");
    if (colour < 0 || colour >= h.ColorNo)
        return Refuse("colour outside ColorNo");

    BitsPerPixel = std::max(1, task->GreyBits);
    // The packer is reused from job to job. Rows, blank state and above all the pulse fraction in
    // FeedCarry would otherwise run on into the new job.
    Rows.clear();
    SecondRows.clear();
    ThirdRows.clear();
    WhiteShiftRows = 0;
    BlankStartColumn.clear();
    BlankPass = 0;
    FirstPassOfGroup.clear();
    PassLines = 0;
    FeedCarry = 0;
    BlankLeftBytes = BlankRightBytes = 0;
    ExtraColumnsPending = 0;
    ExtraColumns = 0;
    FeedOffsetMm = 0;
    BlankChannel = 0;
    JobFlag = jobFlag;
    ExtraVerOffsetMm = extraVerOffsetMm;
    MaskShift = job.FeatherlessLines;
    // These copies hold pointers, not mask data: the job's tables and counters must outlive the
    // packer's use of them.
    JobMasks = job.Masks;
    PassMasks = job.PassMasks;
    InterleavePass = job.InterleavePass;

    HeadType = m.CurrentPrinter.HeadManufacturer;
    MaxHeadLevel = GetMaxHeadLevel(*Param);
    StripOn = m.Strip;
    IgnoreBlank = loader ? m.IgnoreBlank : 0;
    ImageWidthPixels = loader ? task->PixelWidth : 0;
    TwoWhiteRow8 = IsTwoWhiteRowLayout8(*Param, true) ? 1 : 0;
    TwoWhiteRow = IsTwoWhiteRowLayout(*Param, true) ? 1 : 0;

    SetResolutions();
    // The head layout is tried only once the image geometry has passed, as it builds on sizes
    // checked there.
    if (!SetImageGeometry() || !InitHeadLayout())
        return false;
    LayOutRowWindows();
    SetSplitPoints();
    const int featherMode = job.Feather ? job.Feather->FeatherMode : 0;
    JobFeatherMode = featherMode;
    JobFeatherLines = 0;
    if (featherMode != 0) {
        const auto& lines = job.Feather->FeatherLinesList;
        // The mode is the index into the line list. A negative mode or one past the list gives 0
        // lines, yet the bands are still built, with height 0.
        JobFeatherLines = featherMode > 0 && featherMode < static_cast<int>(lines.size())
                              ? lines[static_cast<std::size_t>(featherMode)]
                              : 0;
        BuildFeatherBands(JobFeatherLines);
    }
    StripRowFirst = StripRowLast = -1;
    WhiteOverlap = GetWhiteOverlapMode(*Param) != 0 ? 1 : 0;
    TotalNozzles = h.GroupNo * h.HeadHoleNo;
    Levels = MaxHeadLevel + 1;
    NozzlesPerLevel = TotalNozzles / Levels;
    GroupsPerLevel = h.GroupNo / Levels;
    CopyHeadTables();
    const CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    SelectMasks(loader && builder ? builder->PerChannelFlag() : 0);
    return true;
}

// Cuts the nozzle stack into thirds, quarters and fifths. With 1440 nozzles in the white layout,
// style 7 gives 480 * 2 / 3 * 4 = 1280, style 6 keeps 1440 and the other styles give 960.
void CDataTransfer::SetSplitPoints() {
    const auto& h = Param->MachineSettings.HeadArrangement;
    int n = h.HeadHoleNo * h.GroupNo;
    if (h.PrintHead2RowCW1RowVXMode == 1 && h.IfPrintWhite == 1) {
        if (h.WhiteHeadPrintStyle == 7)
            n = ((n / 3) * 2 / 3) * 4;
        else if (h.WhiteHeadPrintStyle != 6)
            n = (n / 3) * 2;
    }
    // Dividing before multiplying keeps the parts equal, so the last point can fall short of n:
    // 1000 gives 333, 666 and 999.
    Third1 = n / 3;
    Third2 = 2 * (n / 3);
    Third3 = 3 * (n / 3);
    Fifth1 = n / 5;
    Fifth2 = 2 * (n / 5);
    Fifth3 = 3 * (n / 5);
    Fifth4 = 4 * (n / 5);
    Fifth5 = 5 * (n / 5);
    Quarter1 = n / 4;
    Quarter2 = 2 * (n / 4);
    Quarter3 = 3 * (n / 4);
    Quarter4 = 4 * (n / 4);
}

void CDataTransfer::CopyHeadTables() {
    const auto& h = Param->MachineSettings.HeadArrangement;
    // Cleared first, because a settings list shorter than its table fills just the front and the
    // rest must read 0 rather than the last job's values.
    IsPrintedTable.fill(0);
    MergeBitTable.fill(0);
    InkOrderTable.fill(0);
    HeadIndexOfGroup.fill(0);
    std::copy_n(h.IsPrinted.begin(), std::min<std::size_t>(h.IsPrinted.size(), kTableEntries),
                IsPrintedTable.begin());
    std::copy_n(h.MergeBit.begin(), std::min<std::size_t>(h.MergeBit.size(), kMergeBitEntries),
                MergeBitTable.begin());
    std::copy_n(h.HeadPrintInkOrder.begin(), std::min<std::size_t>(h.HeadPrintInkOrder.size(), kTableEntries),
                InkOrderTable.begin());
    for (int g = 0; g < std::min(Groups, kTableEntries); ++g)
        HeadIndexOfGroup[static_cast<std::size_t>(g)] = GetHeadIndex(*Param, Colour, g);
}

void CDataTransfer::SetResolutions() {
    const auto& m = Param->MachineSettings;
    XDpi = Task->PrintXResolution;
    const int pr = m.PrinterResolution;
    // Rounds the ratio to a whole multiple, then scales by the real resolution: 1200 over 600
    // gives 2, so a real 635 makes 1270. The test on pr is needed because this step runs before
    // SetImageGeometry refuses a value of 0 or less.
    YDpi = pr > 0 ? TruncSat(static_cast<double>(Task->PrintYResolution) / pr + 0.5) * m.RealPrinterResolution
                  : 0;
    CaliXDpi = m.CaliResolutionX;
    CaliYDpi =
        pr > 0 ? TruncSat(static_cast<double>(m.CaliResolutionY) / pr + 0.5) * m.RealPrinterResolution : 0;
}

bool CDataTransfer::SetImageGeometry() {
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const TaskRecord& t = *Task;
    Forward = 1;
    Bidirectional = t.DirectionIndex != 1 ? 1 : 0;
    if (t.PrintXResolution <= 0)
        return Refuse("X resolution not above 0");
    if (m.PrinterResolution <= 0)
        return Refuse("PrinterResolution not above 0");
    if (t.PassCount < 1)
        return Refuse("pass count below 1");
    if (!IsPulseSize(m.MmPerPulseX))
        return Refuse("MmPerPulseX not above 0");

    const std::int64_t copies = t.HorizontalCopies;
    const std::int64_t lineBytes = t.BytesPerLine;
    // Both ends count, so bytes 10 to 19 are 10 bytes. The sum is done in 64 bits and its range is
    // checked further down.
    const std::int64_t cutWidth = std::int64_t{t.CutLastByte} - t.CutFirstByte + 1;
    std::int64_t image = 0;
    if (copies <= 1) {
        image = t.CutEnabled ? cutWidth : lineBytes;
    } else if (m.OriginPrintStyle == 1 && m.Origin == 1) {
        // Six paper positions, whatever the copy count.
        const auto six = PaperPositionGapBytes(false);
        const std::int64_t gaps = std::accumulate(six.begin(), six.end(), std::int64_t{0});
        image = copies * lineBytes + gaps;
    } else {
        // The gap list's last entry stands for every copy past it, so the gaps are asked only that far.
        const std::size_t asked = static_cast<std::size_t>(
            std::min<std::int64_t>(copies, static_cast<std::int64_t>(m.TaskGapHoriList.size()) + 1));
        std::vector<std::int32_t> gapMm(asked), gapBytes(asked);
        GetTaskGapOffsets(*Param, gapMm, gapBytes, static_cast<int>(asked), BitsPerPixel, t.PrintXResolution);
        std::int64_t gaps = std::accumulate(gapBytes.begin(), gapBytes.end(), std::int64_t{0});
        // With 5 copies and a list of 2 gaps, 3 entries were asked for and the last one is added
        // twice more. At least one entry exists here, since this branch has 2 or more copies.
        gaps += (copies - static_cast<std::int64_t>(asked)) * gapBytes.back();
        image = gaps + copies * (t.CutEnabled ? cutWidth : lineBytes);
    }
    // A cut whose last byte lies well before its first makes the size negative and is caught here.
    if (image < 0 || !Fits32(image))
        return Refuse("image bytes outside their range");
    ImageBytes = static_cast<std::int32_t>(image);

    NozzlesPerHead = h.HeadHoleNo;
    Groups = h.GroupNo;
    // Rounds to nearest: 300 over 600 still gives 1, while anything lower gives 0 and is refused
    // below.
    YMultiple = TruncSat(static_cast<double>(t.PrintYResolution) / m.PrinterResolution + 0.5);
    Passes = t.PassCount;
    // The per-group tables have kTableEntries places, hence the upper limit on groups.
    if (h.HeadHoleNo < 1 || h.GroupNo < 1 || h.GroupNo > kTableEntries)
        return Refuse("no heads in the layout");
    if (YMultiple < 1)
        return Refuse("Y resolution below half the nozzle resolution");
    if (!Fits32(std::int64_t{h.HeadHoleNo} * h.GroupNo * YMultiple))
        return Refuse("more pass rows than a layout holds");
    // The 32-bit product cannot overflow, as the check above covered it with a multiple of at
    // least 1. A remainder of the division by the pass count is dropped.
    RowsPerPassStep = h.HeadHoleNo * h.GroupNo / Passes;
    PulseMmX = m.MmPerPulseX;
    PulseMmY = GetAdjustedMmPerPulseY(*Param);
    PulseMmZ = m.MmPerPulseZ;
    PulseMmS = m.MmPerPulseS;
    return true;
}

// Adds an acceleration distance at both ends to the printed width. For example, 14400 bit columns
// at 2 bits are 7200 pixels, at 720 dpi 254 mm; with 50 mm at each end that is 354 mm, or 708
// pulses of 0.5 mm.
std::int32_t CDataTransfer::TravelPulses(std::int64_t columns) const {
    const auto& m = Param->MachineSettings;
    if (BitsPerPixel > 1)
        columns /= BitsPerPixel;
    double mm = columns / XDpi * 25.4;
    if (m.IfSpacePrint == 1)
        mm += m.SpaceAfterPic + m.SpaceBeforePic;
    return TruncSat((2.0 * m.MaxAccDist + mm) / PulseMmX);
}

std::int32_t CDataTransfer::GetPrintedTravelPulses() const {
    // A wholly blank pass needs no move, so even the acceleration distances are left out.
    if (IgnoreBlank != 0 && PrintedWidth == 0)
        return 0;
    return TravelPulses(PrintedWidth);
}

std::int32_t CDataTransfer::GetPassTravelPulses() {
    if (IgnoreBlank != 0 && PassWidth == 0 && ExtraColumns == 0)
        return 0;
    std::int64_t columns = PassWidth;
    if (ExtraColumnsPending)
        columns += ExtraColumns;
    // Cleared even when the columns were not added, so a second call for the same pass can return
    // a shorter travel. Call it once per pass.
    ExtraColumns = 0;
    return TravelPulses(columns);
}

std::int32_t CDataTransfer::GetPassStartColumn() const {
    const auto& m = Param->MachineSettings;
    int r = Task->PrintXResolution;
    if (Task->InterpolationIndex != 0)
        r /= 2;
    // Subtracting a negative quotient adds the acceleration distance: 50 mm at 720 dpi is 1417.3
    // columns, which gives 1418 with the leading 1.
    std::int64_t s = 1 - std::int64_t{TruncSat(m.MaxAccDist * static_cast<double>(r) / -25.4)};
    if (m.IfSpacePrint == 1)
        s += TruncSat(m.SpaceBeforePic * static_cast<double>(r) / 25.4);
    // When the head windows have narrowed, the start moves by as much as the first head's window
    // did, measured at the low end for the current direction.
    if (!Heads.empty()) {
        const HeadChannel& head = Heads.front();
        std::int64_t shift =
            Forward ? std::int64_t{head.CurFwdLow} - head.FwdLow : std::int64_t{head.CurRevLow} - head.RevLow;
        // Window positions count bit columns while the start counts pixels.
        if (BitsPerPixel > 1)
            shift /= BitsPerPixel;
        s += shift;
    }
    return platform::Saturate32(s);
}
