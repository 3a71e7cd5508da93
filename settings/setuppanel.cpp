/*
 * Turns stored machine settings into the values the panel shows, and typed values back into
 * settings or pulse counts. Everything works in memory on the PrintParam it is given; nothing here
 * saves it or moves the machine. The white-row functions look heads up with GetHeadIndex and reach
 * IsPrinted through Flag and SetFlag, so a head without an entry reads as off and a write to it is
 * dropped. For the carriage, CarriagePulses turns a height into pulses, CarriageTarget turns those
 * into a position, and CarriageHeight goes back from position to height.
 */
#include "settings/setuppanel.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/textutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace settings {

namespace {

const MachineSettingsRecord& M(const PrintParam& p) {
    return p.MachineSettings;
}
MachineSettingsRecord& M(PrintParam& p) {
    return p.MachineSettings;
}
const HeadArrangementRecord& H(const PrintParam& p) {
    return p.MachineSettings.HeadArrangement;
}
HeadArrangementRecord& H(PrintParam& p) {
    return p.MachineSettings.HeadArrangement;
}

// When this holds, SaveWhiteRows writes white flags in groups 0 and 1 and leaves those of groups 2
// and 3 as they are.
bool LimitedGroups(const PrintParam& p) {
    return H(p).GroupNo == 4 && (H(p).ColorNo == 6 || H(p).ColorNo == 8 || H(p).ColorNo == 10) &&
           H(p).WhiteHeadVerPos != 0 && H(p).WhiteHeadNoDummy != 1;
}

// White rows come last: ColorNo 8 with WhiteColorNo 2 gives 6, so rows 6 and 7 are white and rows
// 0 to 5 are colour.
int FirstWhiteRow(const PrintParam& p) {
    return H(p).ColorNo - H(p).WhiteColorNo;
}

// A head number that names an entry of IsPrinted; -1 and numbers beyond the list name none.
bool HasFlag(const PrintParam& p, int head) {
    return head >= 0 && head < static_cast<int>(H(p).IsPrinted.size());
}
bool Flag(const PrintParam& p, int head) {
    return HasFlag(p, head) && H(p).IsPrinted[static_cast<std::size_t>(head)] != 0;
}
void SetFlag(PrintParam& p, int head, bool on) {
    if (HasFlag(p, head))
        H(p).IsPrinted[static_cast<std::size_t>(head)] = on ? 1 : 0;
}

void Mark(std::string& item) {
    if (item.find(kNotAvailable) == std::string::npos)
        item += kNotAvailable;
}
// Cuts from the marker to the end of the text, so anything that follows the marker goes too.
void Unmark(std::string& item) {
    if (const auto at = item.find(kNotAvailable); at != std::string::npos)
        item.erase(at);
}

} // namespace

float RoundOriginValue(float value) {
    // Only the last half of a ten-thousandth is lifted, the rest is cut toward zero: 12.34996
    // becomes 12.35, but 12.3456 becomes 12.345.
    return std::trunc((value + 0.00005f) * 1000.0f) / 1000.0f;
}

OriginView OriginForDisplay(const PrintParam& p) {
    const bool pins = M(p).IfUseLocatPins == 1;
    return {static_cast<float>(pins ? M(p).OriginPos - M(p).XLocatPins : M(p).OriginPos),
            static_cast<float>(pins ? M(p).OriginPosY - M(p).YLocatPins : M(p).OriginPosY)};
}

bool ApplyOrigin(PrintParam& p, float x, float y, bool xOn, bool yOn) {
    const bool pins = M(p).IfUseLocatPins == 1;
    // The stored origin includes the pin offset that OriginForDisplay takes off, so showing a
    // value and applying it again adds the same offset back.
    const double xStored = pins ? x + M(p).XLocatPins : x;
    const double yStored = pins ? y + M(p).YLocatPins : y;
    // MaxOrigin is the lower limit here and the print width is counted from it: with 50 and 1800
    // the stored x may run from 50 to 1850.
    if (xStored < M(p).MaxOrigin || xStored > static_cast<double>(M(p).MaxOrigin) + M(p).MaxPrintWidth)
        return false;
    if (yStored < 0)
        return false;
    const bool twoAxes = M(p).PrintVer == 5;
    // This check takes y as typed, without the pin offset, while the check above takes the stored
    // y.
    if (twoAxes && (y < 0.0f || y > static_cast<float>(M(p).MaxVerticalLength)))
        return false;
    M(p).OriginPos = xStored;
    M(p).OriginX = xOn ? 1 : 0;
    if (twoAxes) {
        M(p).OriginPosY = yStored;
        M(p).OriginY = yOn ? 1 : 0;
    } else {
        // Without the second axis the Y switch is forced off whatever yOn says, and OriginPosY
        // keeps its old value.
        M(p).OriginY = 0;
    }
    M(p).Origin = M(p).OriginX != 0 || M(p).OriginY != 0 ? 1 : 0;
    return true;
}

// One head stands for each box: the one in group 0, or in group 2 under CWC. In the wcv128 layout
// a box covers two rows, so box 1 is read from the third white row. Boxes beyond WhiteColorNo stay
// false in the other layouts.
WhiteRowBoxes LoadWhiteRows(const PrintParam& p) {
    WhiteRowBoxes boxes;
    const int fw = FirstWhiteRow(p);
    const bool wcv = WhiteLayoutOf(p).wcv128;
    for (int w = 0; w < 4; ++w) {
        if (wcv)
            boxes.rows[static_cast<std::size_t>(w)] = Flag(p, GetHeadIndex(p, fw + 2 * w, 0));
        else if (w < H(p).WhiteColorNo)
            boxes.rows[static_cast<std::size_t>(w)] =
                Flag(p, GetHeadIndex(p, fw + w, H(p).PrintHeadRowCWCMode == 1 ? 2 : 0));
    }
    boxes.colour = Flag(p, 0);
    return boxes;
}

void SaveWhiteRows(PrintParam& p, const WhiteRowBoxes& boxes) {
    const int fw = FirstWhiteRow(p);
    if (WhiteLayoutOf(p).wcv128) {
        for (int g = 0; g < H(p).GroupNo; ++g)
            for (int row = 0; row < 8; ++row)
                SetFlag(p, GetHeadIndex(p, fw + row, g), boxes.rows[static_cast<std::size_t>(row / 2)]);
    } else {
        const int groups = LimitedGroups(p) ? std::min(2, H(p).GroupNo) : H(p).GroupNo;
        for (int w = 0; w < 4 && w < H(p).WhiteColorNo; ++w) {
            for (int g = 0; g < groups; ++g) {
                if (H(p).PrintHeadRowCWCMode == 1 && g != 2 && g != 3)
                    SetFlag(p, GetHeadIndex(p, fw, g), false);
                else
                    SetFlag(p, GetHeadIndex(p, fw + w, g), boxes.rows[static_cast<std::size_t>(w)]);
            }
        }
    }
    const int heads =
        std::min<int>(H(p).ColorNo * H(p).GroupNo, static_cast<int>(H(p).HeadArrayOrder.size()));
    // The position in HeadArrayOrder is also the head number in IsPrinted, and the entry there
    // tells the row and group of that head.
    for (int i = 0; i < heads; ++i) {
        int row = 0;
        int group = 0;
        ParseIntPair(H(p).HeadArrayOrder[static_cast<std::size_t>(i)], row, group);
        // White heads were set above; the colour box must not overwrite them.
        if (row >= fw)
            continue;
        // Under CWC the colour heads of groups 2 and 3 are switched off even when the colour box
        // is ticked.
        SetFlag(p, i, H(p).PrintHeadRowCWCMode == 1 && (group == 2 || group == 3) ? false : boxes.colour);
    }
}

void MarkUnavailableWhiteModes(const PrintParam& p, std::vector<std::string>& items) {
    const int count = std::min<int>(kWhiteModeItems, static_cast<int>(items.size()));
    auto at = [&items](int i) -> std::string& { return items[static_cast<std::size_t>(i)]; };
    const bool cwc = H(p).PrintHeadRowCWCMode == 1;
    // Item 4 stays available in these layouts, items 2, 3, 5, 6 and 7 do not, and items 8 and 9
    // are refused under CWC alone.
    if (cwc || IsTwoWhiteRowLayout(p, true) || IsTwoWhiteRowLayout8(p, true)) {
        for (int i = 2; i < count; ++i) {
            if (i == 4)
                Unmark(at(i));
            else if (i >= 8)
                cwc ? Mark(at(i)) : Unmark(at(i));
            else
                Mark(at(i));
        }
    } else if (H(p).WhiteHeadVerPos != 0) {
        for (int i = 2; i < count; ++i)
            Mark(at(i));
    } else {
        for (int i = 2; i < count; ++i)
            Unmark(at(i));
    }
}

void ApplyWcvCaption(const PrintParam& p, std::vector<std::string>& items) {
    if (items.size() < 2)
        return;
    constexpr std::string_view kWcv = "(WCV)";
    const std::string& first = items[0];
    const auto open = first.rfind('(');
    // The caption counts only at the very end of the first item; finding it there shows that the
    // swap is already done.
    const bool captioned = open != std::string::npos && std::string_view(first).substr(open) == kWcv;
    if (H(p).PrintHeadRowWCVMode == 1 && !captioned) {
        // `first` refers to items[0] itself, so items[1] has to take its text before items[0] is
        // replaced. "A", "B" become "B(WCV)", "A".
        std::string underlay = items[1] + std::string(kWcv);
        items[1] = first;
        items[0] = std::move(underlay);
    } else if (H(p).PrintHeadRowWCVMode != 1 && captioned) {
        // The bare text is copied out first, since the next assignment overwrites what `first`
        // refers to.
        std::string underlay = first.substr(0, open);
        items[0] = items[1];
        items[1] = std::move(underlay);
    }
}

bool CarriageButtonsUsable(const PrintParam& p) {
    static constexpr std::string_view kFixedSeries[] = {"WQ",  "BLW", "QXA",        "QXD",      "QX",
                                                        "QXE", "NJ",  "KyoceraQXA", "KyoceraWQ"};
    return M(p).CarriageIfInstall == 1 &&
           std::find(std::begin(kFixedSeries), std::end(kFixedSeries), M(p).CurrentPrinter.PrinterSeries) ==
               std::end(kFixedSeries);
}

// Written as "not greater than 0" so that a NaN pulse size is refused as well.
std::optional<int> CarriagePulses(double mm, double mmPerPulse) {
    if (!(mmPerPulse > 0))
        return std::nullopt;
    // The added half rounds positive heights to the nearest pulse: 20 mm at 0.03 mm gives 667.17,
    // cut to 667.
    const double pulses = mm / mmPerPulse + 0.5;
    // Keeps the cast to int within range; NaN and infinity fail this test too.
    if (!(std::abs(pulses) < 2e9))
        return std::nullopt;
    return static_cast<int>(pulses);
}

std::optional<int> CarriageTarget(int travel, int pulses) {
    // Widened before subtracting, because negative pulses could push the result past the int
    // range. Travel 12000 with 333 pulses gives target 11667.
    const long long target = static_cast<long long>(travel) - pulses;
    if (target < 0 || target > 0x7fffffff)
        return std::nullopt;
    return static_cast<int>(target);
}

double CarriageHeight(int travel, int position, double mmPerPulse) {
    if (travel == 0)
        return 0;
    // Height grows as the position number falls: travel 12000 at position 11667 with 0.03 mm per
    // pulse gives 9.99 mm.
    const double height = (static_cast<double>(travel) - position) * mmPerPulse;
    return height < 0 ? 0 : height;
}

std::string FormatCarriageHeight(double mm) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2fmm", mm);
    return text;
}

double RvExtraShown(double value, double defaultValue) {
    return std::max(0.0, value - defaultValue);
}

// Undoes RvExtraShown for values at or above the default: 7.5 with default 5 shows 2.5 and is
// stored as 7.5. A value of 4 shows 0 and would be stored as 5.
double RvExtraStored(double extra, double defaultValue) {
    return defaultValue + std::max(0.0, extra);
}

std::optional<int> TensionPulses(double length, double mmPerPulse) {
    if (!(mmPerPulse > 0))
        return std::nullopt;
    // No half is added here, so a part of a pulse is dropped: 20 at 0.03 gives 666, where
    // CarriagePulses gives 667.
    const double pulses = length / mmPerPulse;
    if (!(std::abs(pulses) < 2e9))
        return std::nullopt;
    return static_cast<int>(pulses);
}

bool LoosenLengthAccepted(int length) {
    return length >= 0 && length <= 100;
}

} // namespace settings
