// The byte layout of a colour's pass rows and the head records: margins for the head positions and
// calibration errors, strips, row sets, nozzle-to-row maps and head windows.

#include "headdata/datatransfer.h"
#include "headdata/packerlimits.h"
#include "params/headlayout.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/saturate.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cstdlib>
#include <new>

using headdata::Fits32;
using headdata::TruncSat;

namespace {

template <typename List>
typename List::value_type EntryOr(const List& list, std::int64_t i, typename List::value_type fallback) {
    return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(i)]
                                                                : fallback;
}

// Distance of the head type's nozzle rows that the head span covers beyond the head positions.
double HeadTypeDistanceMm(const std::string& type) {
    if (type == "Polaris512")
        return 1.016;
    if (type == "KM1024i" || type == "KM1024a")
        return 0.846;
    if (type == "SG1024-2C")
        return 7.112;
    if (type == "Kyocera-KJ4A")
        return 12.176;
    return 0;
}

// Entry `head` of calibration list `k`; 0 when the list or the entry does not exist.
int CalibrationEntry(const HoriErrTable& table, int k, int head) {
    if (k < 0 || k >= kHoriErrCombinations)
        return 0;
    return EntryOr(table[static_cast<std::size_t>(k)], head, 0);
}

} // namespace

int CDataTransfer::CalibrationListIndex() const {
    int r = Task->PrintXResolution;
    // An interpolated job uses the list of half its resolution; SetHorizontalOffsets doubles the
    // errors to match.
    if (Task->InterpolationIndex != 0)
        r /= 2;
    // The lists run through the resolutions of one speed, then the next: with 4 resolutions,
    // resolution index 1 at speed index 2 gives list 9. A negative result falls back to list 0,
    // and one past the table reads as error 0 in CalibrationEntry.
    const std::int64_t k =
        FindHoriResolutionIndex(*Param, r) +
        std::int64_t{Task->SpeedIndex} *
            static_cast<std::int64_t>(Param->PrintModeLists.HoriPrintResolutionList.size());
    return k < 0 ? 0 : platform::Saturate32(k);
}

// Works out the row width, then the number of rows, then allocates the rows and sets up the heads.
// The order matters: the strip start bits need the error margins, and HeadChannel::Setup needs
// LastRowIndex. The head windows are not set here but by LayOutRowWindows.
bool CDataTransfer::InitHeadLayout() {
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const auto& cal = m.Calibration;
    const TaskRecord& t = *Task;
    const double x = t.PrintXResolution;
    auto perPixel = [this](std::int64_t v) { return BitsPerPixel > 1 ? v * BitsPerPixel : v; };

    Heads.assign(static_cast<std::size_t>(Groups), HeadChannel{});
    FirstPassOfGroup.assign(static_cast<std::size_t>(Groups), 1);
    BlankStartColumn.assign(static_cast<std::size_t>(Groups), -1);

    const double span = GetMaxHeadHoriPos(*Param) + HeadTypeDistanceMm(HeadType);
    // The extra byte covers the rest that the division drops. A span of 25.4 mm at 600 dpi is 600
    // bits, so 76 bytes; at two bits per pixel it is 1200 bits and 151 bytes.
    HeadSpanBytes = platform::Saturate32(perPixel(TruncSat(span / 25.4 * x)) / 8 + 1);

    RowCount = h.HeadHoleNo * YMultiple * h.GroupNo;
    LastRowIndex = RowCount - 1;

    const std::int64_t ink = perPixel(m.StripTrueWidth);
    const std::int64_t area = perPixel(std::int64_t{m.StripTrueWidth} + m.StripWidth);
    StripInkBytes = TruncSat(static_cast<double>(ink) / 25.4 * x * 0.125);
    StripAreaBytes = TruncSat(static_cast<double>(area) / 25.4 * x * 0.125);

    // These are reset because SetStripStartBits fills in only the sides in use and sets no width
    // at all with the strip off.
    LeftStripBytes = RightStripBytes = NegativeErrorBytes = PositiveErrorBytes = 0;
    StripSide = t.IsGroup ? 0 : m.StripPos;

    // Error margins: the heads at the outer positions with their worst errors of the job's list.
    const int k = CalibrationListIndex();
    IntList outer;
    GetHeadsAtMinHoriPos(*Param, outer);
    if (!outer.empty()) {
        // Errors of both directions count, as the margins serve forward and reverse passes alike.
        // A worst error of -20 bits needs 20 / 8 + 1 = 3 bytes; one of zero or above needs no
        // margin on this side.
        std::int64_t smallest = INT64_MAX;
        for (int head : outer)
            smallest = std::min<std::int64_t>({smallest, CalibrationEntry(cal.HoriNagetiveErr, k, head),
                                               CalibrationEntry(cal.HoriPositiveErr, k, head)});
        smallest = perPixel(smallest);
        NegativeErrorBytes = smallest < 0 ? platform::Saturate32(-smallest / 8 + 1) : 0;
    }
    outer.clear();
    GetHeadsAtMaxHoriPos(*Param, outer);
    if (!outer.empty()) {
        std::int64_t largest = INT64_MIN;
        for (int head : outer)
            largest = std::max<std::int64_t>({largest, CalibrationEntry(cal.HoriNagetiveErr, k, head),
                                              CalibrationEntry(cal.HoriPositiveErr, k, head)});
        largest = perPixel(largest);
        PositiveErrorBytes = largest > 0 ? platform::Saturate32(largest / 8 + 1) : 0;
    }
    if (HeadType == "KM1024i") {
        const int extra = (t.PrintXResolution / 30) / 8 + 1;
        NegativeErrorBytes += extra;
        PositiveErrorBytes += extra;
    }

    // The first call sets the strip widths that enter the total below. If HeadSpanBytes then grows
    // by one, the margin moves and the start bits have to be computed again.
    SetStripStartBits();
    if (HeadType == "Kyocera-KJ4A") {
        const std::int64_t total = std::int64_t{HeadSpanBytes} + NegativeErrorBytes + PositiveErrorBytes +
                                   ImageBytes + LeftStripBytes + RightStripBytes;
        // This head's windows span an even number of bytes.
        if (total % 2 != 0) {
            ++HeadSpanBytes;
            SetStripStartBits();
        }
    }
    // A margin lies on each side of the row. With a span of 76 bytes, errors of 3 and 2, an image
    // of 1000 bytes and a left strip of 30, the margin is 81 and the row 1000 + 162 + 30 = 1192
    // bytes. The width must also fit 32 bits when counted in bits, as the window positions are.
    const std::int64_t margin = std::int64_t{HeadSpanBytes} + NegativeErrorBytes + PositiveErrorBytes;
    const std::int64_t rowBytes = std::int64_t{ImageBytes} + 2 * margin + LeftStripBytes + RightStripBytes;
    if (!Fits32(rowBytes * 8) || StripInkBytes < 0 || StripAreaBytes < 0)
        return Refuse("pass row width outside its range");
    RowBufferBytes = static_cast<std::int32_t>(rowBytes);

    WhiteShiftRows = 0;
    if (h.WhiteColorNo > 0 && Loader) {
        const int v = h.WhiteHeadVerPos;
        // The white colours are the last ones: with ColorNo 6 and WhiteColorNo 2 they are colours
        // 4 and 5. At most one side, white or the rest, is shifted.
        const bool white = Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo;
        bool shifted = false;
        if (h.IfPrintWhite == 1 && h.WhiteHeadPrintStyle == 0)
            shifted = v >= 0 ? white : !white;
        else if (h.IfPrintWhite == 1)
            shifted = !white;
        else
            shifted = v >= 0 && white;
        if (shifted && v != 0) {
            if (CaliYDpi <= 0)
                return Refuse("no calibration resolution for the white head's offset");
            // The sign of v has done its part in choosing who moves, so only the size counts here.
            // An offset of 300 at a CaliYDpi of 300 becomes 600 rows at a YDpi of 600.
            WhiteShiftRows = TruncSat(std::abs(static_cast<double>(v)) * YDpi / CaliYDpi);
        }
    }

    std::int64_t lineOffset = 0;
    if (t.ColorOffsetFlag != 0)
        lineOffset = std::int64_t{YMultiple} * GetRelativeVerErr(*Param, Colour, 0);
    if (Loader) {
        std::int64_t o = GetHeadVerOffset(*Param, Colour, 0);
        if (ReverseImage(*Param))
            o = std::int64_t{GetMaxVerOffset(*Param)} - o;
        if (h.PrintHeadRowWCVMode == 1 && h.IfPrintWhite == 0)
            o = 0;
        lineOffset += YMultiple * o;
        if ((HeadType == "Ricoh Gen5" || HeadType == "Ricoh Gen6") && m.RicohInternalShift == 1) {
            const int head = GetHeadIndex(*Param, Colour, 0);
            if (head % 4 == (ReverseImage(*Param) ? 2 : 0))
                lineOffset += YMultiple / 2;
        }
    }
    const std::int64_t extra =
        ExtraVerOffsetMm != 0 ? TruncSat(t.PrintYResolution * ExtraVerOffsetMm / 25.4) : 0;
    const std::int64_t bufferRows = std::int64_t{WhiteShiftRows} + lineOffset + extra + RowCount;
    if (!Fits32(lineOffset) || !Fits32(bufferRows))
        return Refuse("vertical offsets outside their range");
    // The nozzle rows reach down to LastRowIndex; offsets that take rows away would leave them outside.
    if (bufferRows < RowCount)
        return Refuse("vertical offsets leave fewer rows than the heads print");
    // The limit counts each row's vector object as well as its bytes, and is checked before the
    // rows are allocated.
    if (bufferRows * (RowBufferBytes + static_cast<std::int64_t>(sizeof(std::vector<std::uint8_t>))) >
        RowSetLimitBytes)
        return Refuse("pass rows too large");
    ColorLineOffset = static_cast<std::int32_t>(lineOffset);
    BufferRowCount = static_cast<std::int32_t>(bufferRows);
    ExtraRowCount = BufferRowCount - 2 * h.HeadHoleNo * YMultiple;

    try {
        const std::vector<std::uint8_t> zero(static_cast<std::size_t>(RowBufferBytes), 0);
        Rows.assign(static_cast<std::size_t>(BufferRowCount), zero);
        if (h.IfPrintWhite == 1) {
            const bool white = Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo;
            const int style = h.WhiteHeadPrintStyle;
            if (((style == 4 || style == 7) && !white) || style == 5)
                SecondRows.assign(static_cast<std::size_t>(BufferRowCount), zero);
            if (style == 5 && Colour == 0)
                ThirdRows.assign(static_cast<std::size_t>(BufferRowCount), zero);
        }
    } catch (const std::bad_alloc&) {
        Rows.clear();
        SecondRows.clear();
        return Refuse("no memory for the pass rows");
    }

    for (int g = 0; g < Groups; ++g) {
        HeadChannel& head = Heads[static_cast<std::size_t>(g)];
        head.Setup(this, Task, Colour, g, Loader == nullptr);
        // After this check the nozzle maps point into Rows only. A group without a head has an
        // empty map and passes.
        for (std::int32_t row : head.NozzleRow)
            if (row < 0 || row >= BufferRowCount)
                return Refuse("head " + std::to_string(head.HeadIndex) +
                              " has a nozzle outside the pass rows");
    }
    return true;
}

// From left to right a row holds margin, left strip, image, right strip and margin. With a margin
// of 81 bytes, an image of 1000, strip areas of 30 and ink of 20 on both sides, the left ink fills
// bytes 81 to 100, the image starts at 111 and the right ink fills 1121 to 1140. Both blank parts
// thus lie next to the image.
void CDataTransfer::SetStripStartBits() {
    LeftStripStartBit = RightStripStartBit = -1;
    if (StripOn != 1)
        return;
    const std::int64_t margin = std::int64_t{HeadSpanBytes} + NegativeErrorBytes + PositiveErrorBytes;
    if (StripSide == 0) {
        LeftStripBytes = StripAreaBytes;
        LeftStripStartBit = platform::Saturate32(margin * 8);
    } else if (StripSide == 1) {
        RightStripBytes = StripAreaBytes;
        RightStripStartBit = platform::Saturate32((margin + ImageBytes + StripAreaBytes - StripInkBytes) * 8);
    } else {
        LeftStripBytes = RightStripBytes = StripAreaBytes;
        LeftStripStartBit = platform::Saturate32(margin * 8);
        RightStripStartBit = platform::Saturate32(
            (margin + ImageBytes + 2 * std::int64_t{StripAreaBytes} - StripInkBytes) * 8);
    }
}

void CDataTransfer::LayOutRowWindows(std::int32_t imageBytes) {
    const std::int64_t margin = std::int64_t{HeadSpanBytes} + NegativeErrorBytes + PositiveErrorBytes;
    ImageStartByte = platform::Saturate32(LeftStripBytes + margin);
    // A window holds image, strips and one margin, while the row has two; the second margin is the
    // room in which windows shift by head position and error.
    RowWidthBits =
        platform::Saturate32((std::int64_t{RightStripBytes} + imageBytes + LeftStripBytes + margin) * 8);
    WindowBase = platform::Saturate32((std::int64_t{HeadSpanBytes} + PositiveErrorBytes) * 8);
    WindowBaseEnd = platform::Saturate32(std::int64_t{WindowBase} + RowWidthBits - 1);
    for (HeadChannel& head : Heads) {
        // A head further along starts its window earlier by its position. With a WindowBase of
        // 624, PositionBits 100 and ForwardError 4 the window starts at bit 520. The reverse
        // window is built from its high end with its own error and has the same width.
        head.FwdLow = platform::Saturate32(std::int64_t{WindowBase} - head.PositionBits - head.ForwardError);
        head.FwdHigh = platform::Saturate32(std::int64_t{head.FwdLow} + RowWidthBits - 1);
        head.RevHigh = platform::Saturate32(std::int64_t{WindowBase} + RowWidthBits - 1 - head.PositionBits -
                                            head.ReverseError);
        head.RevLow = platform::Saturate32(std::int64_t{head.RevHigh} - RowWidthBits + 1);
    }
}

bool CDataTransfer::SetImageRowBytes(std::int32_t imageBytes) {
    // A narrower image reuses the allocated rows, and only the windows are laid out anew. A wider
    // one is refused because the rows were sized for ImageBytes.
    if (imageBytes < 0 || imageBytes > ImageBytes)
        return false;
    LayOutRowWindows(imageBytes);
    return true;
}

void HeadChannel::Setup(CDataTransfer* owner, const TaskRecord* task, int colour, int group, bool noLoader) {
    Colour = colour;
    Group = group;
    Task = task;
    Owner = owner;
    Param = owner->Param;
    const auto& h = Param->MachineSettings.HeadArrangement;
    BitsPerPixel = std::max(1, task->GreyBits);
    HeadIndex = GetHeadIndex(*Param, colour, group);
    GroupCount = h.GroupNo;
    Nozzles = h.HeadHoleNo;
    YMultiple = owner->YMultiple;
    // Clearing the map and the count first leaves a channel without a head with no rows, which
    // makes NozzleRowOf return null and CopyBitmapToNozzles refuse.
    NozzleRow.clear();
    NozzleRowCount = 0;
    // A group that the head order does not place has no head: it reads no per-head list and prints
    // no row.
    if (HeadIndex < 0)
        return;
    Level = GetLevel();
    SetHorizontalOffsets();
    SetMergeMasks();

    NozzleRowCount = Nozzles;
    const int levels = GetMaxHeadLevel(*Param) + 1;
    // Each level gets an equal share of the nozzles. With 512 nozzles, 4 groups and 2 levels a
    // level has 2048 / 2 = 1024, so a head at level 1 with ink order 1 gets RowBase 1025. A
    // reversed image counts level and order from the other end.
    const std::int64_t total = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    const int inkOrder = EntryOr(h.HeadPrintInkOrder, HeadIndex, 0);
    std::int64_t e = 0;
    if (ReverseImage(*Param)) {
        e = GetMaxHeadLevel(*Param) - Level;
        RowBase = platform::Saturate32((total / levels) * e + GetMaxInkOrder(*Param) - inkOrder);
    } else {
        e = Level;
        RowBase = platform::Saturate32((total / levels) * e + inkOrder);
    }
    // Nozzle 0 takes the head's highest row index and later nozzles count down. Continuing the
    // example at YMultiple 2, LastRowIndex is 4095 and nozzle 0 lands on 4095 - 2 * 1025 = 2045.
    // The pitch is 4 / 2 * 2 = 4, so nozzle 511 lands on row 1.
    std::int64_t top = std::int64_t{owner->LastRowIndex} - std::int64_t{YMultiple} * RowBase;
    const int solid = Param->MachineSettings.SolidColorMode;
    if (h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite != 1 && !noLoader &&
        Param->MachineSettings.FeatherSetting.FeatherMode != 0 && e >= 2) {
        if (solid == 1)
            top -= 1;
        else if ((solid == 2 || solid == 3) && YMultiple == 4)
            top -= 2;
        else if ((solid == 2 || solid == 3) && YMultiple == 6)
            top -= 3;
    }
    const std::int64_t pitch =
        levels > 1 ? std::int64_t{h.GroupNo / levels} * YMultiple : std::int64_t{h.GroupNo} * YMultiple;
    NozzleRow.resize(static_cast<std::size_t>(Nozzles));
    for (int n = 0; n < Nozzles; ++n)
        NozzleRow[static_cast<std::size_t>(n)] = platform::Saturate32(top - n * pitch);
}

int HeadChannel::GetLevel() const {
    return EntryOr(Param->MachineSettings.HeadArrangement.HeadLevelList, HeadIndex, 0);
}

void HeadChannel::SetHorizontalOffsets() {
    const auto& m = Param->MachineSettings;
    const double x = Task->PrintXResolution;
    PositionBits = TruncSat(EntryOr(m.HeadArrangement.HeadHoriPosList, HeadIndex, 0.0) / 25.4 * x);
    const int k = Owner->CalibrationListIndex();
    BidiShift = Colour >= 0 && Colour < static_cast<int>(m.Calibration.BidiErr.size())
                    ? m.Calibration.BidiErr[static_cast<std::size_t>(Colour)]
                    : 0;
    std::int64_t forward = CalibrationEntry(m.Calibration.HoriPositiveErr, k, HeadIndex);
    std::int64_t reverse = CalibrationEntry(m.Calibration.HoriNagetiveErr, k, HeadIndex);
    // The list belongs to half the resolution, so an error of 3 pixels there is 6 here, or 12 bits
    // at two bits per pixel.
    if (Task->InterpolationIndex != 0) {
        forward *= 2;
        reverse *= 2;
    }
    const int b = BitsPerPixel > 1 ? BitsPerPixel : 1;
    PositionBits = platform::Saturate32(std::int64_t{PositionBits} * b);
    BidiShift = platform::Saturate32(std::int64_t{BidiShift} * b);
    ForwardError = platform::Saturate32(forward * b);
    ReverseError = platform::Saturate32(reverse * b);
}

void HeadChannel::SetMergeMasks() {
    const auto& merge = Param->MachineSettings.HeadArrangement.MergeBit;
    // Two entries belong to each head: head 3 reads entries 6 and 7. A bit of 5 gives the mask
    // 0x0020.
    const int a = EntryOr(merge, 2 * std::int64_t{HeadIndex}, -1);
    const int b = EntryOr(merge, 2 * std::int64_t{HeadIndex} + 1, -1);
    // Merge bits name a bit of a 16-bit word; any other entry merges nothing.
    auto mask = [](int bit) {
        return bit >= 0 && bit <= 15 ? static_cast<std::uint16_t>(1u << bit) : std::uint16_t{0};
    };
    // Only -1, or a missing entry, sets this flag. An entry such as 16 yields an empty mask but
    // leaves the flag at 0.
    NoFirstMergeBit = a == -1 ? 1 : 0;
    FirstMergeMask = mask(a);
    SecondMergeMask = mask(b);
}
