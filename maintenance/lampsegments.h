#pragma once

// The rules of the UV lamp segment dialog (1056, `CDialogSetLightSegment`): segmented LED lamps are cut
// along their length into segments of "SegUVOneSegLength" mm that the boards switch and dim one by one;
// the dialog edits 30 rows per lamp and enables those the lamp's length covers.

#include "control/uvlamps.h"
#include "machine/valuenotice.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

namespace maintenance {

inline constexpr int kLampSegmentRows = control::kMaxUvLampSegments;
inline constexpr int kMinSegmentPercent = control::kMinUvSegmentPower;
inline constexpr int kMaxSegmentPercent = control::kMaxUvSegmentPower;
inline constexpr const char* kLampTooLongText = "UV lamp too long!";

// The rows a lamp of `length` mm covers: ceil(length / segment length); above 30, below 0 or no number
// at all: 30.
int SegmentRowCount(double length, double segmentLength);

// The dialog's values: the automatic switch, the lamp's length and its excess beyond the first head
// row, and each row's switch and power for the left and the right lamp.
struct LampSegmentValues {
    bool autoCtrl = false;
    double length = 0;
    double excess = 0;
    std::array<bool, kLampSegmentRows> leftOn{}, rightOn{};
    std::array<int, kLampSegmentRows> leftPower{}, rightPower{};
};

LampSegmentValues LampSegmentValuesOf(const PrintParam& p);

// Apply: the automatic switch is taken; a length of more than 30 segments is refused with "UV lamp too
// long!" (false) and nothing else stored. Otherwise the length, the excess and the rows the length
// covers are stored (powers within 10-100) and the settings saved; the rows beyond keep their values.
bool StoreLampSegments(PrintParam& p, const LampSegmentValues& values);

// The powers of the rows the stored length covers whose edits `left` and `right` (as typed) do not hold
// the power stored: held to 10-100, or read by their leading number.
std::vector<machine::StoredOtherwise>
LampPowersStoredOtherwise(const PrintParam& p, const std::array<std::string, kLampSegmentRows>& left,
                          const std::array<std::string, kLampSegmentRows>& right);

// An edit read as an integer: its leading number after blanks, 0 when it has none.
int LeadingInteger(std::string_view text);

} // namespace maintenance
