/*
 * Answers questions about the head layout of a print record: which head sits at a row and group,
 * which channel name a row has, which white layouts the machine matches, and how far heads are
 * offset. Most head lookups go through HeadCoord, which turns the texts of HeadArrayOrder into
 * checked coordinates, and the layout tests build on those lookups and on the merge bits. The
 * packet builder packs the calibration tables into signed bytes for the boards. Functions taking a
 * record do the work; the overloads without one apply them to the process-wide record or return a
 * fallback.
 */
#include "params/headlayout.h"

#include "params/settingslog.h"
#include "params/textutil.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>

namespace {

// Also the row number that ChannelNameToRow returns for an unknown name, one past the last slot.
constexpr int kChannelSlots = 16;
constexpr int kMaxMergeBit = 15; // merge bits name a bit of the head's 16-bit data word

using ChannelTable = std::array<std::string, kChannelSlots>;

// Lets callers read lists of whatever length the settings gave: a negative index and one past the
// end both yield the fallback. The index is 64 bits wide so that computed positions do not wrap
// before the test.
template <typename List> auto EntryOr(const List& list, long long index, typename List::value_type fallback) {
    return index >= 0 && index < static_cast<long long>(list.size()) ? list[static_cast<size_t>(index)]
                                                                     : fallback;
}

// The groups a head of `row` may sit in: the colour-white-colour carriage numbers its white heads after
// the first two colour groups, so a white row runs from group 2 to GroupNo + 1.
long long GroupsOfRow(const HeadArrangementRecord& h, int row) {
    // The result is an exclusive upper limit. With ColorNo 6, WhiteColorNo 2, GroupNo 4 and the
    // carriage mode on, rows 4 and 5 get 6 and rows 0 to 3 get 4.
    const bool whiteRow = row >= h.ColorNo - h.WhiteColorNo;
    return h.GroupNo + (h.PrintHeadRowCWCMode == 1 && whiteRow ? 2LL : 0LL);
}

// The coordinate of head `index`; false when the entry is missing, past the head count or outside the
// rows and groups of the layout.
bool HeadCoord(const PrintParam& p, size_t index, int& row, int& group) {
    // The position in HeadArrayOrder is the head number. Row and group may have been overwritten
    // even when the result is false, so use them after true.
    const auto& h = Heads(p);
    if (index >= h.HeadArrayOrder.size() || index >= static_cast<size_t>(GetHeadCount(p)))
        return false;
    ParseIntPair(h.HeadArrayOrder[index], row, group);
    return row >= 0 && row < h.ColorNo && group >= 0 && group < GroupsOfRow(h, row);
}

// A head that exists and has no merge partner.
bool IsFree(const PrintParam& p, int row, int group) {
    int head = GetHeadIndex(p, row, group);
    return head >= 0 && GetMergePartner(p, head) == kNoMergePartner;
}

// A missing head is neither free nor merged, so this is not the opposite of IsFree.
bool IsMerged(const PrintParam& p, int row, int group) {
    int head = GetHeadIndex(p, row, group);
    return head >= 0 && GetMergePartner(p, head) != kNoMergePartner;
}

// Tests every pairing of the given rows and groups. One missing head is enough for false, so an
// incomplete arrangement matches no layout that asks for free heads.
bool AllFree(const PrintParam& p, std::initializer_list<int> rows, std::initializer_list<int> groups) {
    for (int row : rows)
        for (int group : groups)
            if (!IsFree(p, row, group))
                return false;
    return true;
}

// What every two-white-row layout needs: two white rows level with the colour rows.
bool TwoWhiteRowsLevel(const PrintParam& p) {
    const auto& h = Heads(p);
    return h.WhiteColorNo == 2 && h.WhiteHeadVerPos == 0 && GetMaxVerOffset(p) == 0;
}

// The first four names are common to the supported counts of 4, 5, 6 and 8; the caller filters out
// other counts. The special eight-colour machine has "Br" in slot 7 instead of "O".
void FillColourNames(ChannelTable& t, int colours, bool specialEight) {
    static const char* const four[] = {"K", "C", "M", "Y"};
    std::copy(std::begin(four), std::end(four), t.begin());
    if (colours == 5)
        t[4] = "Gr";
    if (colours == 6) {
        t[4] = "LC";
        t[5] = "LM";
    }
    if (colours == 8) {
        static const char* const extra[] = {"B", "G", "R", "O"};
        std::copy(std::begin(extra), std::end(extra), t.begin() + 4);
        if (specialEight)
            t[7] = "Br";
    }
}

// The white names after the colours, and "?" for the slots after them up to slot 9.
void FillWhiteNames(ChannelTable& t, int colours, int whites) {
    // White rows follow the colours directly, so the slot is the row number. Six colours and two
    // whites give W1 in slot 6, W2 in slot 7 and "?" in slots 8 and 9. A single white is plain "W"
    // without a number. The largest case, four colours and eight whites, ends at slot 11 and stays
    // inside the table.
    if (colours < 4 || colours > 6)
        return;
    if (whites == 1) {
        t[static_cast<size_t>(colours)] = "W";
    } else if ((whites >= 2 && whites <= 4) || (whites == 8 && colours == 4)) {
        for (int i = 0; i < whites; ++i)
            t[static_cast<size_t>(colours + i)] = "W" + std::to_string(i + 1);
    } else {
        return;
    }
    for (int slot = colours + whites; slot <= 9; ++slot)
        t[static_cast<size_t>(slot)] = "?";
}

// ColorNo includes the white rows, so they are subtracted to get the colours. The upper-case form
// serves lookups by name, where "Gr" has to be compared as "GR"; the other form is for display.
ChannelTable BuildChannelTable(const PrintParam& p, bool upperCase) {
    const auto& h = Heads(p);
    int colours = h.ColorNo - h.WhiteColorNo;
    ChannelTable t;
    if (colours == 4 || colours == 5 || colours == 6 || colours == 8)
        FillColourNames(t, colours, p.MachineSettings.SpecialEightColor != 0);
    FillWhiteNames(t, colours, h.WhiteColorNo);
    if (upperCase)
        for (auto& name : t)
            for (auto& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Starting at 0 means that an empty list, or one with nothing but negative values, gives 0.
template <typename List> auto MaxFromZero(const List& list) {
    typename List::value_type best = 0;
    for (auto v : list)
        best = std::max(best, v);
    return best;
}

// The low byte that the boards take for a calibration value, clamped into a signed byte.
uint8_t CaliByte(int32_t value, int& clamped) {
    // 200 becomes 127 and adds one to the count; -5 fits and becomes the byte 0xFB.
    int32_t v = std::clamp<int32_t>(value, INT8_MIN, INT8_MAX);
    if (v != value)
        ++clamped;
    return static_cast<uint8_t>(static_cast<int8_t>(v));
}

// Bytes h x C + k of a horizontal-error table; groups or entries that do not exist give 0.
uint8_t* PutHoriErrBytes(uint8_t* out, const HoriErrTable& table, int heads, int combinations, int& clamped) {
    // The table is stored by combination and then head, while the packet runs by head and then
    // combination, hence the swapped indexes. Combinations from kHoriErrCombinations on are sent
    // as 0, so the byte count still matches the size the caller computed.
    for (int h = 0; h < heads; ++h)
        for (int k = 0; k < combinations; ++k) {
            int32_t v = k < kHoriErrCombinations ? EntryOr(table[static_cast<size_t>(k)], h, 0) : 0;
            *out++ = CaliByte(v, clamped);
        }
    return out;
}

// Takes the first `passes` entries, which are feather row 0 of a step table; the other feather
// rows are not sent. A short table is filled up with 0.
uint8_t* PutStepBytes(uint8_t* out, const IntList& table, int passes, int& clamped) {
    for (int i = 0; i < passes; ++i)
        *out++ = CaliByte(EntryOr(table, i, 0), clamped);
    return out;
}

const char* const kCaliParamTooLongText = "校准参数超长，保存失败！";

// The callers name the result type explicitly so that the fallback and the call agree on it.
// Without a current record the call is not made.
template <typename Result, typename Call> Result OnCurrentRecord(Result fallback, Call call) {
    const PrintParam* p = CurrentPrintParam();
    return p ? call(*p) : fallback;
}

} // namespace

// The product is formed in 64 bits and saturated, so absurd settings give a large count instead of
// a wrapped one. A negative product gives 0 heads.
int GetHeadCount(const PrintParam& p) {
    const auto& h = Heads(p);
    return std::max(0, platform::Saturate32(static_cast<long long>(h.ColorNo) * h.GroupNo));
}

int GetSpeedResolutionCombinations(const PrintParam& p) {
    const auto& lists = p.PrintModeLists;
    return platform::Saturate32(static_cast<long long>(lists.SpeedDisplayList.size()) *
                                static_cast<long long>(lists.HoriPrintResolutionList.size()));
}

// Entries that HeadCoord rejects are passed over. If two heads claim the same place, the lower
// head number wins; -1 means that no head sits there.
int GetHeadIndex(const PrintParam& p, int row, int group) {
    for (size_t i = 0; i < Heads(p).HeadArrayOrder.size(); ++i) {
        int r = 0, g = 0;
        if (HeadCoord(p, i, r, g) && r == row && g == group)
            return static_cast<int>(i);
    }
    return -1;
}

// Appends to the list without clearing it, and the result is true even when the group has no
// heads, so look at the list to see what was found. Heads from number 256 on are left out because
// they do not fit a byte.
bool FindHeadsInGroup(const PrintParam& p, int group, std::vector<uint8_t>& heads) {
    // head numbers travel as one byte
    for (size_t i = 0; i < Heads(p).HeadArrayOrder.size() && i <= UINT8_MAX; ++i) {
        int r = 0, g = 0;
        if (HeadCoord(p, i, r, g) && g == group)
            heads.push_back(static_cast<uint8_t>(i));
    }
    return true;
}

// MergeBit holds two entries per head and the second is the one read: head 3 uses entry 7. A
// missing entry or a value outside 0 to 15 counts as no partner, and a head of -1 falls through to
// the same answer.
int GetMergePartner(const PrintParam& p, int head) {
    int bit = EntryOr(Heads(p).MergeBit, 2LL * head + 1, kNoMergePartner);
    return bit >= 0 && bit <= kMaxMergeBit ? bit : kNoMergePartner;
}

// Shifts a head's vertical error so that it is measured from the extreme of its group. With errors
// 5, -3 and 8 in a group and 5 being the asked row, the white-forward case gives 8 - 5 = 3 and the
// other gives 5 - (-3) = 8. A row without a head in the group counts as error 0.
int GetRelativeVerErr(const PrintParam& p, int row, int group) {
    const auto& verErr = p.MachineSettings.Calibration.VerErr;
    std::vector<uint8_t> heads;
    FindHeadsInGroup(p, group, heads);
    long long own = 0;
    // Starting at 0 keeps the reference from going below zero when every error in the group is
    // negative.
    long long largest = 0;
    // The starting value merely has to be non-negative, since the result uses the smallest error
    // just when it is below 0.
    long long smallest = 999;
    for (uint8_t head : heads) {
        int r = 0, g = 0;
        HeadCoord(p, head, r, g);
        long long v = EntryOr(verErr, head, 0);
        if (r == row)
            own = v;
        largest = std::max(largest, v);
        smallest = std::min(smallest, v);
    }
    if (p.MachineSettings.WhiteForwardFlag == 1)
        return platform::Saturate32(largest - own);
    return platform::Saturate32(smallest < 0 ? own - smallest : own);
}

// Gives 0 both for a row without a head in the group and for a head that VerOffset does not cover,
// so callers cannot tell the two apart.
int GetHeadVerOffset(const PrintParam& p, int row, int group) {
    std::vector<uint8_t> heads;
    FindHeadsInGroup(p, group, heads);
    int offset = 0;
    for (uint8_t head : heads) {
        int r = 0, g = 0;
        HeadCoord(p, head, r, g);
        if (r == row)
            offset = EntryOr(p.MachineSettings.Calibration.VerOffset, head, 0);
    }
    return offset;
}

// The comparison is exact against upper-case names, so the caller must pass upper case, as
// ConvertColorLabelToCoord does. An unknown name gives kChannelSlots, which is no valid row.
int ChannelNameToRow(const PrintParam& p, std::string_view name) {
    ChannelTable t = BuildChannelTable(p, true);
    for (int slot = 0; slot < kChannelSlots; ++slot)
        if (t[static_cast<size_t>(slot)] == name)
            return slot;
    return kChannelSlots;
}

// The row is held to the layout as well as to the table, so the slots past the last row are not
// shown.
std::string ChannelRowToName(const PrintParam& p, int row) {
    if (row < 0 || row >= Heads(p).ColorNo || row >= kChannelSlots)
        return "?";
    return BuildChannelTable(p, false)[static_cast<size_t>(row)];
}

// The group goes through as text and is not parsed, so whatever stood in the label is kept.
std::string FormatCoordText(int row, std::string_view groupText) {
    return std::to_string(row) + "," + std::string(groupText);
}

std::string FormatLabelText(std::string_view name, int group) {
    return std::string(name) + "," + std::to_string(group);
}

// With six colours "lc,2" becomes "4,2". An unknown name gives row 16, which ChannelRowToName
// shows as "?" on the way back.
std::string ConvertColorLabelToCoord(const PrintParam& p, std::string_view label) {
    std::string upper(label);
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string name, groupText;
    SplitStringPair(upper, name, groupText);
    return FormatCoordText(ChannelNameToRow(p, name), groupText);
}

std::string ConvertCoordToColorLabel(const PrintParam& p, std::string_view coord) {
    int row = 0, group = 0;
    ParseIntPair(coord, row, group);
    return FormatLabelText(ChannelRowToName(p, row), group);
}

// Accepts eight or six rows, two of them white, on 6 or 12 groups. Without checkMerge the counts
// and levels decide alone. With it, the heads of the first white row, row 6 of eight, must also
// exist unmerged in the groups listed.
bool IsTwoWhiteRowLayout(const PrintParam& p, bool checkMerge) {
    const auto& h = Heads(p);
    if (!TwoWhiteRowsLevel(p) || (h.ColorNo != 8 && h.ColorNo != 6))
        return false;
    int firstWhite = h.ColorNo - 2;
    if (h.GroupNo == 6)
        return !checkMerge || AllFree(p, {firstWhite}, {0, 4});
    if (h.GroupNo == 12)
        return !checkMerge || AllFree(p, {firstWhite}, {0, 2, 8, 10});
    return false;
}

// The eight-group counterpart checks both white rows: with eight rows that is rows 6 and 7 in
// groups 0, 4 and 6. LayerCount in the calibration sets relies on this to choose four layers.
bool IsTwoWhiteRowLayout8(const PrintParam& p, bool checkMerge) {
    const auto& h = Heads(p);
    if (!TwoWhiteRowsLevel(p) || (h.ColorNo != 8 && h.ColorNo != 6) || h.GroupNo != 8)
        return false;
    return !checkMerge || AllFree(p, {h.ColorNo - 2, h.ColorNo - 1}, {0, 4, 6});
}

// The colour rows must be unmerged in groups 6 and 7, while the last white row is the reverse:
// free in groups 0 to 5 and merged in 6 and 7. The first white row is not looked at, and the row
// count is not limited to 6 or 8.
bool IsTwoWhiteRowEdgeLayout8(const PrintParam& p) {
    const auto& h = Heads(p);
    if (!TwoWhiteRowsLevel(p) || h.GroupNo != 8)
        return false;
    for (int row = 0; row <= h.ColorNo - 3; ++row)
        if (!AllFree(p, {row}, {6, 7}))
            return false;
    int last = h.ColorNo - 1;
    return AllFree(p, {last}, {0, 1, 2, 3, 4, 5}) && IsMerged(p, last, 6) && IsMerged(p, last, 7);
}

// The white heads overlap the colour heads when they are shifted by less than the full height of
// all groups. With HeadHoleNo 1000 and GroupNo 2, a position of 500 gives 1, -500 gives 2, and
// 2000 or more either way gives 0, as does a level position.
int GetWhiteOverlapMode(const PrintParam& p) {
    const auto& h = Heads(p);
    long long v = h.WhiteHeadVerPos;
    long long nozzles = static_cast<long long>(h.HeadHoleNo) * h.GroupNo;
    if (v == 0 || std::llabs(v) >= nozzles)
        return 0;
    return v > 0 ? 1 : 2;
}

// Negative offsets do not count, as the search starts from 0.
int GetMaxVerOffset(const PrintParam& p) {
    return MaxFromZero(p.MachineSettings.Calibration.VerOffset);
}

int GetMaxHeadLevel(const PrintParam& p) {
    // a level is counted from 0 and there are no more levels than heads; other values name no level
    const auto& levels = Heads(p).HeadLevelList;
    // With 12 heads the levels 0 to 11 count and a 12 is passed over.
    int heads = GetHeadCount(p);
    int best = 0;
    for (size_t i = 0; i < levels.size() && i < static_cast<size_t>(heads); ++i)
        if (levels[i] < heads)
            best = std::max(best, levels[i]);
    return best;
}

int GetMaxInkOrder(const PrintParam& p) {
    return MaxFromZero(Heads(p).HeadPrintInkOrder);
}

double GetMaxHeadHoriPos(const PrintParam& p) {
    return MaxFromZero(Heads(p).HeadHoriPosList);
}

namespace {

// Appends the heads whose horizontal position equals the one that `better` prefers over all others.
template <typename Better>
void AppendHeadsAtExtremeHoriPos(const PrintParam& p, IntList& heads, Better better) {
    // The extreme comes from the list itself, not from 0 as in GetMaxHeadHoriPos, so wholly
    // negative positions work too. Comparing doubles for equality is sound because the extreme is
    // a copy of one of the entries. Results are appended to what the caller's list already holds.
    const auto& positions = Heads(p).HeadHoriPosList;
    if (positions.empty())
        return;
    double extreme = *std::min_element(positions.begin(), positions.end(), better);
    for (size_t h = 0; h < positions.size(); ++h)
        if (positions[h] == extreme)
            heads.push_back(static_cast<int32_t>(h));
}

} // namespace

void GetHeadsAtMinHoriPos(const PrintParam& p, IntList& heads) {
    AppendHeadsAtExtremeHoriPos(p, heads, std::less<double>());
}

void GetHeadsAtMaxHoriPos(const PrintParam& p, IntList& heads) {
    AppendHeadsAtExtremeHoriPos(p, heads, std::greater<double>());
}

// The finite test is needed for infinity, which would pass the comparison with 0.
bool IsPulseSize(double mmPerPulse) {
    return std::isfinite(mmPerPulse) && mmPerPulse > 0;
}

// One unit of the correction is 1/4000 of the pulse size and a positive value makes it smaller: 40
// turns 0.01 mm into 0.0099 mm. The divisor is a double so that small corrections are not lost to
// integer division.
double GetAdjustedMmPerPulseY(const PrintParam& p) {
    const auto& m = p.MachineSettings;
    return m.MmPerPulseY - (m.AjustForMmPerPulseY / 4000.0) * m.MmPerPulseY;
}

// On entry `length` is the room in the buffer, on success the bytes used; a refusal leaves both as
// they were. The parts follow each other without gaps: negative errors, positive errors, steps,
// micro steps. With 12 heads, 6 combinations and 8 passes that is (72 + 8) x 2 = 160 bytes.
bool BuildCaliDataPacket(const PrintParam& p, uint8_t* buffer, int& length) {
    const auto& c = p.MachineSettings.Calibration;
    long long heads = GetHeadCount(p);
    long long combinations = GetSpeedResolutionCombinations(p);
    long long passes = static_cast<long long>(p.PrintModeLists.ToTalPassList.size());
    long long required = (heads * combinations + passes) * 2;
    if (!buffer || length < required) {
        platform::ShowMessageBox("", kCaliParamTooLongText);
        return false;
    }
    int clamped = 0;
    // The casts lose nothing here: the first two counts were int values already, and the size
    // check has bounded the pass count by half the buffer length.
    int h = static_cast<int>(heads), k = static_cast<int>(combinations), n = static_cast<int>(passes);
    uint8_t* out = PutHoriErrBytes(buffer, c.HoriNagetiveErr, h, k, clamped);
    out = PutHoriErrBytes(out, c.HoriPositiveErr, h, k, clamped);
    out = PutStepBytes(out, c.StepPass, n, clamped);
    PutStepBytes(out, c.StepPassMicro, n, clamped);
    // Clamping does not fail the call; one log line gives the number of values for the whole
    // packet.
    if (clamped)
        params::LogSettingsFault("calibration packet: " + std::to_string(clamped) +
                                 " values outside -128..127 were clamped to a byte");
    length = static_cast<int>(required);
    return true;
}

// The same on the process-wide record.

int GetHeadIndex(int row, int group) {
    return OnCurrentRecord<int>(-1, [&](const PrintParam& p) { return GetHeadIndex(p, row, group); });
}
bool FindHeadsInGroup(int group, std::vector<uint8_t>& heads) {
    // The fallback is true like the result on a record, and the list stays as it was.
    return OnCurrentRecord<bool>(true,
                                 [&](const PrintParam& p) { return FindHeadsInGroup(p, group, heads); });
}
int GetRelativeVerErr(int row, int group) {
    return OnCurrentRecord<int>(0, [&](const PrintParam& p) { return GetRelativeVerErr(p, row, group); });
}
int GetHeadVerOffset(int row, int group) {
    return OnCurrentRecord<int>(0, [&](const PrintParam& p) { return GetHeadVerOffset(p, row, group); });
}
int ChannelNameToRow(std::string_view name) {
    // No record looks to the caller like an unknown name.
    return OnCurrentRecord<int>(kChannelSlots,
                                [&](const PrintParam& p) { return ChannelNameToRow(p, name); });
}
std::string ChannelRowToName(int row) {
    return OnCurrentRecord<std::string>(std::string("?"),
                                        [&](const PrintParam& p) { return ChannelRowToName(p, row); });
}
std::string ConvertColorLabelToCoord(std::string_view label) {
    return OnCurrentRecord<std::string>(
        std::string(), [&](const PrintParam& p) { return ConvertColorLabelToCoord(p, label); });
}
std::string ConvertCoordToColorLabel(std::string_view coord) {
    return OnCurrentRecord<std::string>(
        std::string(), [&](const PrintParam& p) { return ConvertCoordToColorLabel(p, coord); });
}
bool IsTwoWhiteRowLayout(bool checkMerge) {
    return OnCurrentRecord<bool>(false,
                                 [&](const PrintParam& p) { return IsTwoWhiteRowLayout(p, checkMerge); });
}
bool IsTwoWhiteRowLayout8(bool checkMerge) {
    return OnCurrentRecord<bool>(false,
                                 [&](const PrintParam& p) { return IsTwoWhiteRowLayout8(p, checkMerge); });
}
bool IsTwoWhiteRowEdgeLayout8() {
    return OnCurrentRecord<bool>(false, [&](const PrintParam& p) { return IsTwoWhiteRowEdgeLayout8(p); });
}
int GetWhiteOverlapMode() {
    return OnCurrentRecord<int>(0, [&](const PrintParam& p) { return GetWhiteOverlapMode(p); });
}
int GetMaxVerOffset() {
    return OnCurrentRecord<int>(0, [&](const PrintParam& p) { return GetMaxVerOffset(p); });
}
int GetMaxHeadLevel() {
    return OnCurrentRecord<int>(0, [&](const PrintParam& p) { return GetMaxHeadLevel(p); });
}
int GetMaxInkOrder() {
    return OnCurrentRecord<int>(0, [&](const PrintParam& p) { return GetMaxInkOrder(p); });
}
double GetMaxHeadHoriPos() {
    return OnCurrentRecord<double>(0.0, [&](const PrintParam& p) { return GetMaxHeadHoriPos(p); });
}
void GetHeadsAtMinHoriPos(IntList& heads) {
    if (const PrintParam* p = CurrentPrintParam())
        GetHeadsAtMinHoriPos(*p, heads);
}
void GetHeadsAtMaxHoriPos(IntList& heads) {
    if (const PrintParam* p = CurrentPrintParam())
        GetHeadsAtMaxHoriPos(*p, heads);
}
double GetAdjustedMmPerPulseY() {
    return OnCurrentRecord<double>(0.0, [&](const PrintParam& p) { return GetAdjustedMmPerPulseY(p); });
}
bool BuildCaliDataPacket(uint8_t* buffer, int& length) {
    // Without a record this returns false with no message, unlike the case of a buffer that is too
    // small.
    return OnCurrentRecord<bool>(false,
                                 [&](const PrintParam& p) { return BuildCaliDataPacket(p, buffer, length); });
}

namespace params {

// Overrides the style from the settings for machines built this way and leaves it alone for
// others. The tests read the head order, merge bits and vertical offsets, so those must be in the
// record before this runs.
void ApplyTwoWhiteRowStyleRule(PrintParam& p) {
    if (IsTwoWhiteRowLayout(p, true) || IsTwoWhiteRowLayout8(p, true))
        p.MachineSettings.HeadArrangement.WhiteHeadPrintStyle = 4;
}

} // namespace params
