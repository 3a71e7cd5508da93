// The step from one pass to the next: moving the pass rows under the heads, loading the rows that came
// free, the head windows of a pass that skips blank columns, and the media feed of the pass.

#include "headdata/datatransfer.h"
#include "headdata/loaddata.h"
#include "headdata/packerlimits.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/printparam.h"
#include "platform/saturate.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using headdata::TruncSat;

namespace {

// Every copy of a multi-copy job is placed: each byte of its flag is 0xAA.
constexpr std::int32_t kCopyEnabled = static_cast<std::int32_t>(0xAAAAAAAAu);

// An index outside the list reads as 0, so short or damaged calibration lists give no correction
// instead of a bad access.
std::int32_t ListEntry(const IntList& list, std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(i)] : 0;
}

// The number an entry of ToTalPassList starts with; 0 when it starts with none.
std::int64_t LeadingNumber(const std::string& text) {
    // from_chars does not skip blanks itself.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    std::int64_t v = 0;
    // Text without a leading number, or with one too large, leaves v at 0; "8 Pass" gives 8.
    std::from_chars(text.data() + i, text.data() + text.size(), v);
    return v;
}

// Points into the calibration record and owns nothing, so it must not outlive that record.
struct StepLists {
    const IntList* lines;
    const IntList* micro;
};

// Picks the pair of step lists by the white print style. Callers pass 0 when white does not count,
// which falls to the plain pair.
StepLists FlatStepLists(const CalibrationRecord& c, int style) {
    switch (style) {
    case 2:
    case 3:
        return {&c.StepPass_CW, &c.StepPassMicro_CW};
    case 4:
    case 6:
    case 7:
        return {&c.StepPass_CWC, &c.StepPassMicro_CWC};
    case 5:
        return {&c.StepPass_CWKWC, &c.StepPassMicro_CWKWC};
    default:
        return {&c.StepPass, &c.StepPassMicro};
    }
}

StepLists RollerStepLists(const CalibrationRecord& c, int style) {
    switch (style) {
    case 2:
    case 3:
        return {&c.StepPassRoller_CW, &c.StepPassMicroRoller_CW};
    case 4:
        return {&c.StepPassRoller_CWC, &c.StepPassMicroRoller_CWC};
    case 5:
        return {&c.StepPassRoller_CWKWC, &c.StepPassMicroRoller_CWKWC};
    // These two styles share the lists of the flat feed.
    case 6:
    case 7:
        return {&c.StepPass_CWC, &c.StepPassMicro_CWC};
    default:
        return {&c.StepPassRoller, &c.StepPassMicroRoller};
    }
}

} // namespace

// Moves rows lo + s .. hi - 1 down by s through swaps, so no row data is copied. Rows A B C D E
// with s of 2 become C D E B A: the last s places hold used rows in no useful order, which the
// caller must refill. A step as long as the range or longer moves nothing, as no row in it would
// be kept.
void CDataTransfer::RotateRows(RowSet& rows, std::int64_t lo, std::int64_t hi, std::int64_t s) {
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(rows.size()));
    if (s <= 0 || s >= hi - lo)
        return;
    for (std::int64_t j = lo + s; j < hi; ++j)
        rows[static_cast<std::size_t>(j - s)].swap(rows[static_cast<std::size_t>(j)]);
}

// Gaps in bytes before paper positions 1 to 5; entry 0 stays 0. For example, 900 bytes at 720 dpi
// are 254 mm wide; on 300 mm paper with 10 mm extra, the plain form gives 300 - 254 + 10 = 56 mm,
// or 198 bytes. The typeset form uses half the sum of two neighbouring paper widths instead of one
// width, and gives no gap when the extra is 0.
std::array<std::int32_t, 6> CDataTransfer::PaperPositionGapBytes(bool typesetForm) const {
    const auto& m = Param->MachineSettings;
    const double x = Task->PrintXResolution;
    const double widthMm = x > 0 ? static_cast<double>(Task->BytesPerLine) * 8 / x * 25.4 : 0;
    std::array<std::int32_t, 6> gaps{};
    for (int i = 1; i < 6; ++i) {
        const std::int64_t extra = ListEntry(m.MultiTaskGapHoriList, i);
        const std::int64_t paper = ListEntry(m.PaperWidthList, i - 1);
        double mm = 0;
        if (typesetForm)
            mm = extra != 0 ? static_cast<double>((ListEntry(m.PaperWidthList, i) + paper) / 2 -
                                                  TruncSat(widthMm) + extra)
                            : 0;
        else
            mm = paper == 0 ? static_cast<double>(extra)
                            : TruncSat(static_cast<double>(paper) - widthMm + extra);
        // Millimetres to dots, then eight dots to a byte; the fraction of a byte is dropped.
        gaps[static_cast<std::size_t>(i)] = TruncSat(mm / 25.4 * x * 0.125);
    }
    return gaps;
}

// Fills s rows from `first` on, either with one image or with several copies side by side. The
// number of gaps decides how many copies the loader is asked to place, so both limits below act by
// shortening that list.
std::int32_t CDataTransfer::PlaceNewLines(RowSet& rows, std::int32_t first, std::int32_t s, std::int32_t a,
                                          std::int32_t sourceFile, std::int32_t whiteFlag) {
    const auto& m = Param->MachineSettings;
    const std::int32_t side = Task->MirrorIndex;
    const std::int64_t copies = Task->HorizontalCopies;
    if (copies <= 1)
        return Loader->FillPassRows(rows, first, s, ImageStartByte, Colour, a, side, sourceFile, whiteFlag);

    std::vector<std::int32_t> gaps;
    if (m.OriginPrintStyle == 1 && m.Origin == 1) {
        // Six paper positions: a seventh copy across has no position.
        const auto six = PaperPositionGapBytes(m.IfTypeset == 1 && m.TypesetStyle == 1);
        gaps.assign(six.begin(), six.begin() + std::min<std::int64_t>(copies, 6));
    } else {
        // A copy takes at least one byte of the row, so more copies than image bytes cannot be placed.
        const std::int64_t count = std::min<std::int64_t>(copies, std::max<std::int64_t>(ImageBytes, 1));
        std::vector<std::int32_t> gapMm(static_cast<std::size_t>(count));
        gaps.resize(static_cast<std::size_t>(count));
        GetTaskGapOffsets(*Param, gapMm, gaps, static_cast<int>(count), BitsPerPixel, Task->PrintXResolution);
    }
    // One flag for each gap, so the two lists always have the same length.
    const std::vector<std::int32_t> enabled(gaps.size(), kCopyEnabled);
    return Loader->FillPassRowsTypeset(rows, first, s, ImageStartByte, Colour,
                                       static_cast<std::int32_t>(gaps.size()), gaps, enabled, a, side,
                                       sourceFile, whiteFlag);
}

// Advances the channel by s rows: the kept rows move down, the freed places are loaded, strips are
// drawn, and only then are the blank state, head windows and pass width worked out. The order
// matters because each stage reads what the one before it left.
std::int32_t CDataTransfer::LoadNextPass(std::int32_t s, std::int32_t a, std::int32_t k) {
    // Stored before the job check, because the feed methods use it as the line count when called
    // with -1.
    PassLines = s;
    if (!Param || !Task)
        return 0; // no job laid out
    const auto& h = Param->MachineSettings.HeadArrangement;
    const std::int64_t b = BufferRowCount;
    const std::int64_t f = std::int64_t{h.AdjustHoleNo} * YMultiple;
    const int c = h.ColorNo - h.WhiteColorNo;
    const int style = h.WhiteHeadPrintStyle;

    std::int64_t first = b - s;
    // The modes differ in which end of the buffer holds f rows that stay put. With b = 1000, f =
    // 100 and s = 200, mode 1 moves rows 100-899 and loads from 700, mode 2 moves 0-899 and loads
    // from 700, and mode 3 moves 100-999 and loads from 800.
    switch (h.AdjustHoleMode) {
    case 1:
        RotateRows(Rows, f, b - f, s);
        first = b - f - s;
        break;
    case 2:
        RotateRows(Rows, 0, b - f, s);
        first = b - f - s;
        break;
    case 3:
        RotateRows(Rows, f, b, s);
        break;
    default:
        // A non-zero k keeps the first k x YMultiple rows in place; the new lines still go to the
        // end of the buffer.
        if (k != 0) {
            RotateRows(Rows, std::int64_t{k} * YMultiple, b, s);
            break;
        }
        RotateRows(Rows, 0, b, s);
        if (h.IfPrintWhite == 1) {
            // The same style and colour tests pick the sets to load further down; a set must be
            // moved and loaded alike or its rows would no longer match the main set.
            if (((style == 4 || style == 7) && Colour < c) || style == 5)
                RotateRows(SecondRows, 0, b, s);
            if (style == 5 && Colour == 0)
                RotateRows(ThirdRows, 0, b, s);
        }
        break;
    }
    const std::int32_t firstRow = platform::Saturate32(first);

    std::int32_t result = 0;
    if (Loader) {
        // When several sets are loaded, the value returned is that of the last load.
        result = PlaceNewLines(Rows, firstRow, s, a, 0, 0);
        if (h.IfPrintWhite == 1) {
            if ((style == 4 || style == 7) && Colour < c && !SecondRows.empty())
                result = PlaceNewLines(SecondRows, firstRow, s, a, 1, 0);
            if (style == 5) {
                if (!SecondRows.empty())
                    result = PlaceNewLines(SecondRows, firstRow, s, a, 1, 0);
                if (Colour == 0 && !ThirdRows.empty())
                    result = PlaceNewLines(ThirdRows, firstRow, s, a, 0, 1);
            }
        }
    }

    if (StripOn) {
        const auto& m = Param->MachineSettings;
        // Height setting 0 follows `a` only with UVLampCtrl at 1, setting 1 always uses 1, and
        // other settings use `a`.
        const int draw = m.StripHeight == 0 ? (m.UVLampCtrl == 1 ? a : 1) : m.StripHeight == 1 ? 1 : a;
        for (int g = 0; g < Groups; ++g) {
            DrawStrip(s, draw, g, nullptr);
            if (!SecondRows.empty())
                DrawStrip(s, draw, g, &SecondRows);
            if (!ThirdRows.empty())
                DrawStrip(s, draw, g, &ThirdRows);
        }
    }

    // Must come before UpdateHeadWindows, which reads the margins, BlankPass and NextWindowBlank
    // set here.
    if (IgnoreBlank && Loader)
        UpdateBlankState();
    UpdateHeadWindows();

    // Both window ends are printed columns, hence the + 1; a blank pass keeps width 0. The first
    // head stands for the whole channel.
    PassWidth = 0;
    if (!BlankPass && !Heads.empty()) {
        const HeadChannel& head = Heads.front();
        PassWidth = Forward ? platform::Saturate32(std::int64_t{head.CurFwdHigh} - head.CurFwdLow + 1)
                            : platform::Saturate32(std::int64_t{head.CurRevHigh} - head.CurRevLow + 1);
    }
    return result;
}

void CDataTransfer::UpdateBlankState() {
    if (Loader->IsWindowBlank()) {
        BlankLeftBytes = BlankRightBytes = 0;
        BlankPass = 1;
        ExtraColumns = 0;
    } else {
        BlankPass = 0;
        Loader->GetWindowMargins(BlankLeftBytes, BlankRightBytes);
        // On the mirrored side the image's left margin lies at the right of the travel, so the two
        // change places.
        if (Task->MirrorIndex == 1)
            std::swap(BlankLeftBytes, BlankRightBytes);
        // Margins are counted in bytes of eight columns; the one that counts is at the end where
        // this pass starts.
        ExtraColumns = platform::Saturate32(8 * std::int64_t{Forward ? BlankLeftBytes : BlankRightBytes});
    }
    NextWindowBlank = Loader->IsNextWindowBlank() ? 1 : 0;
}

// Sets the columns each head covers in this pass. Without blank skipping they are the full
// windows. With it, a pass starts where the last printed pass left the head, or at the image
// margin if a blank pass came between; FirstPassOfGroup and BlankStartColumn carry that memory
// from pass to pass.
void CDataTransfer::UpdateHeadWindows() {
    const std::int64_t l = 8 * std::int64_t{BlankLeftBytes};
    const std::int64_t r = 8 * std::int64_t{BlankRightBytes};
    for (HeadChannel& head : Heads) {
        if (!IgnoreBlank) {
            head.CurFwdLow = head.FwdLow;
            head.CurFwdHigh = head.FwdHigh;
            head.CurRevHigh = head.RevHigh;
            head.CurRevLow = head.RevLow;
            continue;
        }
        // A head whose group lies outside the state tables keeps the window it had.
        const auto g = static_cast<std::size_t>(head.Group);
        if (g >= FirstPassOfGroup.size() || g >= BlankStartColumn.size())
            continue;
        std::uint8_t& firstPass = FirstPassOfGroup[g];
        std::int32_t& blankStart = BlankStartColumn[g];
        if (!Bidirectional) {
            // The window collapses to one column, and -1 records that the next printed pass has no
            // earlier start to take over.
            if (BlankPass) {
                head.CurFwdLow = head.CurFwdHigh = head.FwdLow;
                PrintedWidth = 0;
                blankStart = -1;
                firstPass = 1;
                continue;
            }
            if (blankStart == -1) {
                head.CurFwdLow = platform::Saturate32(head.FwdLow + l);
                ExtraColumnsPending = 1;
                ExtraColumns = platform::Saturate32(l);
                firstPass = 0;
            } else {
                head.CurFwdLow = blankStart;
                ExtraColumns = 0;
                ExtraColumnsPending = 0;
            }
            head.CurFwdHigh = platform::Saturate32(head.FwdHigh - r);
            // Start of the next pass, chosen from this pass's margin or the full edge when a blank
            // window follows. With FwdLow 1000, FwdHigh 5000 and margins of 80 and 160 columns, a
            // fresh pass runs from 1080 to 4840 and leaves 1080 here, giving a printed width of
            // 3761.
            blankStart = NextWindowBlank ? head.FwdLow : platform::Saturate32(head.FwdLow + l);
            PrintedWidth = platform::Saturate32(std::int64_t{head.CurFwdHigh} - blankStart + 1);
        } else if (Forward) {
            if (BlankPass) {
                head.CurFwdLow = head.CurFwdHigh = head.FwdLow;
                firstPass = 1;
            } else if (firstPass) {
                ExtraColumnsPending = 1;
                firstPass = 0;
                head.CurFwdLow = platform::Saturate32(head.FwdLow + l);
                ExtraColumns = platform::Saturate32(l);
            } else {
                // The far end of the previous reverse pass.
                ExtraColumnsPending = 0;
                // The two error terms turn a reverse column into a forward one: a reverse end at
                // 1080 with ReverseError 12 and ForwardError 8 gives a forward start at 1084. The
                // reverse branch applies them with the signs exchanged.
                head.CurFwdLow = platform::Saturate32(std::int64_t{head.CurRevLow} + head.ReverseError -
                                                      head.ForwardError);
                ExtraColumns = platform::Saturate32(std::int64_t{head.CurFwdLow} - head.FwdLow);
            }
            // A blank window ahead makes the pass run to its full edge; otherwise it stops at the
            // right margin.
            head.CurFwdHigh = NextWindowBlank ? head.FwdHigh : platform::Saturate32(head.FwdHigh - r);
        } else {
            if (BlankPass) {
                head.CurRevHigh = head.CurRevLow = head.RevHigh;
                firstPass = 1;
            } else if (firstPass) {
                ExtraColumnsPending = 1;
                firstPass = 0;
                head.CurRevHigh = platform::Saturate32(head.RevHigh - r);
            } else {
                ExtraColumnsPending = 0;
                head.CurRevHigh = platform::Saturate32(std::int64_t{head.CurFwdHigh} + head.ForwardError -
                                                       head.ReverseError);
            }
            head.CurRevLow = NextWindowBlank ? head.RevLow : platform::Saturate32(head.RevLow + l);
            // Distance from the full right edge to the actual start, as a reverse pass begins on
            // the right; it is 0 for a blank pass.
            ExtraColumns = platform::Saturate32(std::int64_t{head.RevHigh} - head.CurRevHigh);
        }
    }
    // Has to follow the loop, which has just copied the full reverse window into the fields read
    // here.
    if (!IgnoreBlank && !Bidirectional && !Heads.empty())
        PrintedWidth =
            platform::Saturate32(std::int64_t{Heads.front().CurRevHigh} - Heads.front().CurRevLow + 1);
}

// Media feed for n lines, by the roller or the flat drive. With n of -1 it gives the feed for the
// last loaded pass without touching the carried fraction, so it can be asked for repeatedly.
std::int32_t CDataTransfer::GetFeedPulses(std::int32_t n) {
    if (!Param || !Task)
        return 0;
    const auto& m = Param->MachineSettings;
    if (m.RollerFlatIfInstall == 1 && m.RollerFlatMode == 1)
        return GetRollerFeedPulses(n);
    const auto& h = m.HeadArrangement;
    // The flat feed uses the white lists only when WhiteStepCheckType is set as well; the roller
    // feed does not look at that setting.
    const bool white = h.IfPrintWhite != 0 && h.WhiteColorNo > 0 && m.Calibration.WhiteStepCheckType != 0;
    const StepLists lists = FlatStepLists(m.Calibration, white ? h.WhiteHeadPrintStyle : 0);
    return FeedPulsesFrom(lists.lines, lists.micro, GetAdjustedMmPerPulseY(*Param), PulseMmY, n);
}

std::int32_t CDataTransfer::GetRollerFeedPulses(std::int32_t n) {
    if (!Param || !Task)
        return 0;
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const bool white = h.IfPrintWhite != 0 && h.WhiteColorNo > 0;
    const StepLists lists = RollerStepLists(m.Calibration, white ? h.WhiteHeadPrintStyle : 0);
    return FeedPulsesFrom(lists.lines, lists.micro, m.MmPerPulseS, PulseMmS, n);
}

// Adds the length of n lines and the calibration step, then divides by the length of a pulse. Both
// callers have checked Param and Task, which are used here unchecked. StepLines and StepMicro are
// refreshed even when the result is 0.
std::int32_t CDataTransfer::FeedPulsesFrom(const std::vector<std::int32_t>* lineSteps,
                                           const std::vector<std::int32_t>* microSteps, double microUnit,
                                           double pulseMm, std::int32_t n) {
    const auto& m = Param->MachineSettings;
    const StringList& totals = Param->PrintModeLists.ToTalPassList;
    const std::int64_t listLength = static_cast<std::int64_t>(totals.size());
    std::int64_t t = Task->TotalPassIndex;
    const bool interleave = Task->InterpolationIndex != 0;
    // An interleaved job takes the steps of the entry with twice its pass number: "4" looks for
    // the first entry starting with 8. Without such an entry the index stays as it was.
    if (interleave && t >= 0 && t < listLength) {
        const std::int64_t doubled = 2 * LeadingNumber(totals[static_cast<std::size_t>(t)]);
        for (std::int64_t i = 0; i < listLength; ++i)
            if (LeadingNumber(totals[static_cast<std::size_t>(i)]) == doubled) {
                t = i;
                break;
            }
    }
    // An index outside the lists (damaged settings) feeds by the lines alone.
    const std::int64_t e = t >= 0 && t < listLength ? t + listLength * m.Calibration.StepFeatherIndex : -1;
    // The step lists hold one block of listLength entries for each feather index: with 6 entries,
    // t = 3 and feather index 2, entry 3 + 6 x 2 = 15 is read.
    StepLines = ListEntry(*lineSteps, e);
    StepMicro = ListEntry(*microSteps, e);

    const bool carry = n != -1;
    if (n == -1)
        n = PassLines;
    if (n == 0)
        return 0;
    if (!IsPulseSize(pulseMm))
        return 0;

    double lineMm = YDpi > 0 ? n / YDpi * 25.4 : 0;
    if (FeedOffsetMm != 0)
        lineMm += FeedOffsetMm;
    // StepMicro counts twentieths of microUnit, so 20 adds one whole unit; StepLines counts lines
    // at the real printer resolution.
    double stepMm = microUnit * StepMicro / 20;
    if (m.RealPrinterResolution > 0)
        stepMm += StepLines / m.RealPrinterResolution * 25.4;
    const std::int64_t jobPasses = std::int64_t{Task->PassCount} * (interleave ? 2 : 1);
    if (jobPasses > 1 && m.ImproveMaskRev == 1 && Task->DirectionIndex == 0)
        stepMm *= 2;
    double p = (lineMm + stepMm) / pulseMm;
    // Leaves before FeedCarry is touched, since an infinite or NaN value stored there would spoil
    // all later feeds.
    if (!std::isfinite(p))
        return 0;
    if (!carry)
        return std::max(TruncSat(p), 0);
    // The fraction cut off one feed is added to the next, so rounding does not build up over a
    // job: two feeds of 100.6 pulses give 100 with 0.6 carried, then 101 with 0.2 carried.
    p += FeedCarry;
    const std::int32_t q = TruncSat(p);
    FeedCarry = p - q;
    return std::max(q, 0);
}

// Cuts off the fraction and carries nothing over; a negative distance gives 0.
std::int32_t CDataTransfer::MmToZPulses(double mm) const {
    if (!IsPulseSize(PulseMmZ))
        return 0;
    return std::max(TruncSat(mm / PulseMmZ), 0);
}
