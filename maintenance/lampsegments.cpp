/*
 * Moves the settings of segmented UV lamps between the settings record and a dialog with a fixed
 * number of rows per lamp. The lamp's length divided by the segment length, rounded up, decides
 * how many rows count. Storing checks that number, pads short lists, then writes the covered rows
 * and saves. The comparison of typed and stored powers reads the record, so it belongs after a
 * store.
 */
#include "maintenance/lampsegments.h"

#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace maintenance {

namespace {

// The record's lists hold 30 entries once loaded; a record built otherwise gets them here.
void PadList(IntList& list, std::int32_t value) {
    // Grows a short list and leaves its existing entries alone, so a longer list is not cut.
    if (list.size() < static_cast<std::size_t>(kLampSegmentRows))
        list.resize(static_cast<std::size_t>(kLampSegmentRows), value);
}

std::int32_t At(const IntList& list, int i) {
    return i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : 0;
}

} // namespace

int SegmentRowCount(double length, double segmentLength) {
    const double rows = std::ceil(length / segmentLength);
    // 950 mm in segments of 100 mm is 9.5, so 10 rows. A segment length of 0 gives infinity or
    // NaN, and the negated test catches both before the cast, which is undefined for them.
    if (!(rows >= 0 && rows <= kLampSegmentRows))
        return kLampSegmentRows;
    return static_cast<int>(rows);
}

LampSegmentValues LampSegmentValuesOf(const PrintParam& p) {
    const auto& s = p.MachineSettings.LampSegments;
    LampSegmentValues v;
    v.autoCtrl = s.SegUVAutoCtrl != 0;
    v.length = s.SegUVLength;
    v.excess = s.SegUVExcessLength;
    for (int i = 0; i < kLampSegmentRows; ++i) {
        const auto row = static_cast<std::size_t>(i);
        // Lists may be shorter than the dialog; rows past their end read as off with power 0.
        v.leftOn[row] = At(s.SegUVSwitchList_L, i) != 0;
        v.rightOn[row] = At(s.SegUVSwitchList_R, i) != 0;
        v.leftPower[row] = At(s.SegUVPowerList_L, i);
        v.rightPower[row] = At(s.SegUVPowerList_R, i);
    }
    return v;
}

bool StoreLampSegments(PrintParam& p, const LampSegmentValues& values) {
    auto& s = p.MachineSettings.LampSegments;
    s.SegUVAutoCtrl = values.autoCtrl ? 1 : 0;
    // SegmentRowCount is not used because it turns too many rows into the maximum, which would
    // hide the case to refuse. 3000 mm at 100 mm per segment passes with 30 rows, 3001 mm makes 31
    // and is refused, and so is NaN.
    const double rows = std::ceil(values.length / s.SegUVOneSegLength);
    if (!(rows <= kLampSegmentRows)) {
        platform::ShowMessageBox("", kLampTooLongText);
        return false;
    }
    s.SegUVLength = values.length;
    s.SegUVExcessLength = values.excess;
    // Padding must come before the loop, which writes by index without checking the list's size.
    PadList(s.SegUVSwitchList_L, 0);
    PadList(s.SegUVSwitchList_R, 0);
    PadList(s.SegUVPowerList_L, kMinSegmentPercent);
    PadList(s.SegUVPowerList_R, kMinSegmentPercent);
    auto power = [](int typed) {
        // A typed 5 is stored as 10, and 130 as 100.
        return std::clamp<std::int32_t>(typed, kMinSegmentPercent, kMaxSegmentPercent);
    };
    // A negative length passes the check above; it is stored, but no row is written.
    const int count = rows > 0 ? static_cast<int>(rows) : 0;
    for (int i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(i);
        s.SegUVSwitchList_L[row] = values.leftOn[row] ? 1 : 0;
        s.SegUVSwitchList_R[row] = values.rightOn[row] ? 1 : 0;
        s.SegUVPowerList_L[row] = power(values.leftPower[row]);
        s.SegUVPowerList_R[row] = power(values.rightPower[row]);
    }
    SaveParam();
    return true;
}

std::vector<machine::StoredOtherwise>
LampPowersStoredOtherwise(const PrintParam& p, const std::array<std::string, kLampSegmentRows>& left,
                          const std::array<std::string, kLampSegmentRows>& right) {
    constexpr int kDialog = 1056, kLeftGroup = 0, kRowLabel = 2;
    const auto& s = p.MachineSettings.LampSegments;
    const int rows = SegmentRowCount(s.SegUVLength, s.SegUVOneSegLength);
    std::vector<machine::StoredOtherwise> changed;
    for (int side = 0; side < 2; ++side) {
        const auto& typed = side == 0 ? left : right;
        const IntList& stored = side == 0 ? s.SegUVPowerList_L : s.SegUVPowerList_R;
        // The side is added to the text index, so the right lamp's caption has to follow the left
        // one's directly. Row labels count from 1.
        const std::string lamp =
            res::LoadString(res::DialogTextId(kDialog, res::kStaticTexts + kLeftGroup + side));
        for (int row = 0; row < rows; ++row) {
            const auto r = static_cast<std::size_t>(row);
            const std::int32_t power = At(stored, row);
            if (machine::TypedAsStored(typed[r], power))
                continue;
            const std::string name =
                lamp + " " +
                res::FormatString(res::DialogTextId(kDialog, res::kStaticTexts + kRowLabel), row + 1);
            changed.push_back({kDialog, 0, typed[r], std::to_string(power), name});
        }
    }
    return changed;
}

int LeadingInteger(std::string_view text) {
    // strtol needs a terminated string, which a string_view does not promise, hence the copy. It
    // stops at the first character that is not a digit, so "45%" gives 45.
    const std::string copy(text);
    const long value = std::strtol(copy.c_str(), nullptr, 10);
    // Where long has 64 bits, "3000000000" would not fit an int and becomes 2147483647.
    return static_cast<int>(std::clamp<long>(value, -2147483647L, 2147483647L));
}

} // namespace maintenance
