#pragma once

// The head arrangement: heads found by row and group, rows named by ink channel, the two-white-row
// layouts, and single values derived from the per-head lists.
//
// A head is numbered by the position of its coordinate text ("row,group") in HeadArrayOrder. Values
// read from the file that point outside the layout (a coordinate beyond ColorNo rows or GroupNo groups,
// a position past the head count, a level or merge bit out of its range) count as no head. In the
// colour-white-colour layout (PrintHeadRowCWCMode 1) the white rows hold groups 2 to GroupNo + 1.
//
// Each function comes twice: on a given record (for the reader, which runs during a load) and on the
// process-wide record; the latter gives the "nothing found" value when there is no record.

#include "params/printparam.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The head arrangement of a record.
inline const HeadArrangementRecord& Heads(const PrintParam& record) {
    return record.MachineSettings.HeadArrangement;
}

// ColorNo x GroupNo, white heads included (held to the int range).
int GetHeadCount(const PrintParam& record);
// SpeedDisplayList entries x HoriPrintResolutionList entries.
int GetSpeedResolutionCombinations(const PrintParam& record);

// Head number of the head at row, group; -1 when no head inside the layout has that coordinate.
int GetHeadIndex(const PrintParam& record, int row, int group);
int GetHeadIndex(int row, int group);
// Appends the head numbers of `group` to `heads`; true.
bool FindHeadsInGroup(const PrintParam& record, int group, std::vector<uint8_t>& heads);
bool FindHeadsInGroup(int group, std::vector<uint8_t>& heads);
// Merge partner of head h (second MergeBit entry of the head): a bit 0 to 15, or -1 for none.
int GetMergePartner(const PrintParam& record, int head);
constexpr int kNoMergePartner = -1;

// Vertical error of the head at row, group relative to the other heads of its group.
int GetRelativeVerErr(const PrintParam& record, int row, int group);
int GetRelativeVerErr(int row, int group);
// VerOffset of the head at row, group; 0 when the group has no head on that row.
int GetHeadVerOffset(const PrintParam& record, int row, int group);
int GetHeadVerOffset(int row, int group);

// Row 0 to 15 of a channel name ("K", "GR", "W2" ...; upper case), or 16 when no row has it.
int ChannelNameToRow(const PrintParam& record, std::string_view name);
int ChannelNameToRow(std::string_view name);
// Channel name of a row ("Gr", "Br" in mixed case); "?" for a row outside the layout.
std::string ChannelRowToName(const PrintParam& record, int row);
std::string ChannelRowToName(int row);
// "K,0" -> "0,0"; the group text is kept as written.
std::string ConvertColorLabelToCoord(const PrintParam& record, std::string_view label);
std::string ConvertColorLabelToCoord(std::string_view label);
// "0,0" -> "K,0".
std::string ConvertCoordToColorLabel(const PrintParam& record, std::string_view coord);
std::string ConvertCoordToColorLabel(std::string_view coord);
std::string FormatCoordText(int row, std::string_view groupText);
std::string FormatLabelText(std::string_view name, int group);

// Two white rows beside six or twelve groups; with `checkMerge` the listed white heads must exist and
// have no merge partner.
bool IsTwoWhiteRowLayout(const PrintParam& record, bool checkMerge);
bool IsTwoWhiteRowLayout(bool checkMerge);
// Two white rows beside eight groups; with `checkMerge` groups 0, 4 and 6 of both white rows are free.
bool IsTwoWhiteRowLayout8(const PrintParam& record, bool checkMerge);
bool IsTwoWhiteRowLayout8(bool checkMerge);
// Eight groups whose last row merges its groups 6 and 7 and leaves the rest free.
bool IsTwoWhiteRowEdgeLayout8(const PrintParam& record);
bool IsTwoWhiteRowEdgeLayout8();

// 0: the white heads do not overlap the colour heads; 1: overlap with the white heads shifted forward
// (positive WhiteHeadVerPos); 2: shifted back.
int GetWhiteOverlapMode(const PrintParam& record);
int GetWhiteOverlapMode();

// ReverseImage: 1 when the white heads print colour-white-varnish forward (PrintHeadRowWCVMode,
// IfPrintWhite and WhiteHeadPrintStyle all 1); reverses the vertical head order and the line order. The
// reader keeps it as WhiteForwardFlag.
inline int ReverseImage(const PrintParam& record) {
    return record.MachineSettings.WhiteForwardFlag == 1 ? 1 : 0;
}

// Largest entries, starting from 0.
int GetMaxVerOffset(const PrintParam& record);
int GetMaxVerOffset();
int GetMaxHeadLevel(const PrintParam& record);
int GetMaxHeadLevel();
int GetMaxInkOrder(const PrintParam& record);
int GetMaxInkOrder();
double GetMaxHeadHoriPos(const PrintParam& record);
double GetMaxHeadHoriPos();

// Appends the heads at the smallest (largest) HeadHoriPosList value, in increasing head order; the list
// is not emptied first, and nothing is appended without positions.
void GetHeadsAtMinHoriPos(const PrintParam& record, IntList& heads);
void GetHeadsAtMinHoriPos(IntList& heads);
void GetHeadsAtMaxHoriPos(const PrintParam& record, IntList& heads);
void GetHeadsAtMaxHoriPos(IntList& heads);

// The largest motor pulse size the settings take, in millimetres: far beyond any real motor.
inline constexpr double kMaxMmPerPulse = 100.0;
// True for a pulse size that distances may be divided by: a finite number above 0. The loader keeps any
// other value out of the record; code that divides still asks, since windows write the record too.
bool IsPulseSize(double mmPerPulse);

// MmPerPulseY corrected by AjustForMmPerPulseY (in 1/4000).
double GetAdjustedMmPerPulseY(const PrintParam& record);
double GetAdjustedMmPerPulseY();

// The user-interface string shown when the calibration block does not fit the caller's buffer.

// The calibration block for the boards: the low bytes of the negative and positive horizontal errors
// per head and combination, then the first rows of StepPass and StepPassMicro. `length` is the room in
// `buffer` on entry and the bytes filled on return. Too little room: the operator is told, nothing
// changes and the result is false. Values outside -128 to 127 are clamped and logged.
bool BuildCaliDataPacket(const PrintParam& record, uint8_t* buffer, int& length);
bool BuildCaliDataPacket(uint8_t* buffer, int& length);

namespace params {
// After the layout and the vertical offsets are read: a two-white-row layout prints white as
// colour-white-colour (WhiteHeadPrintStyle 4).
void ApplyTwoWhiteRowStyleRule(PrintParam& record);
} // namespace params
