/*
 * Ties each print head, given as colour and group, to a cell of the voltage grid, and moves
 * voltages between that grid, the stored list and the board. Table rows chosen by colour, white
 * and group counts say which heads exist. FilledVoltageCells fills the grid, StoredVoltageList
 * reads it back in head order, and BuildVoltageSend sorts it by board channel for SendVoltages.
 * All three must go through VoltageCellOf, or a value shown for one head would be stored or sent
 * for another.
 */
#include "headdrive/voltagelayout.h"

#include "device/deviceinterface.h"
#include "headdrive/groupnos.h"
#include "params/headlayout.h"
#include "params/textutil.h"
#include "res/strings.h"

#include <algorithm>
#include <cmath>

namespace headdrive {

namespace {

constexpr int kChannelTable = 64;
constexpr int kBlockChannels = 32;
constexpr int kMaxByteTenths = 255;

// The groups of a colour range in a layout row.
enum class Groups { All, First, FirstTwo, FirstFour };

// Only All follows GroupNo, held to the grid's width; the other choices give a fixed count, so
// FirstTwo yields groups 0 and 1 even when the machine has four.
std::vector<int> GroupList(Groups groups, int groupNo) {
    const int count = groups == Groups::First       ? 1
                      : groups == Groups::FirstTwo  ? 2
                      : groups == Groups::FirstFour ? 4
                                                    : std::clamp(groupNo, 0, kGridColumns);
    std::vector<int> list;
    for (int g = 0; g < count; ++g)
        list.push_back(g);
    return list;
}

// Colours count from 0 and both ends belong to the range. Left at its defaults it runs from 0 to
// -1, so Holds is false for every colour and loops over it do nothing; None relies on that.
struct ColourRange {
    int first = 0;
    int last = -1; // empty when last < first
    Groups groups = Groups::All;
    bool Holds(int colour) const { return colour >= first && colour <= last; }
};

// One row of the layout tables of the fill and of Set.
struct LayoutRow {
    int colorNo;
    int whiteColorNo; // or kAny
    int oil;          // kAny, kOilOne or kOilNotOne (OilColorNo)
    unsigned groupNos;
    ColourRange plain;
    ColourRange white;
};

constexpr ColourRange None{};

// Heads that get a value when the page is filled; VoltageCellOf also uses these rows to tell plain
// colours from white. A range without a group choice takes all groups. Eight colours, four white,
// in four groups list colours 0 to 3 in groups 0 to 3 and colours 4 to 7 in groups 0 and 1, 24
// heads in all.
constexpr LayoutRow kFillLayouts[] = {
    {4, kAny, kAny, GroupNos({1, 2, 4, 6, 8}), {0, 3}, None},
    {5, kAny, kAny, GroupNos({1, 2, 4}), {0, 3}, {4, 4}},
    {6, 0, kAny, GroupNos({1, 2, 4, 6}), {0, 5}, None},
    {6, 2, kAny, GroupNos({1, 2}), {0, 3}, {4, 5}},
    {6, 2, kOilOne, GroupNos({4, 6}), {0, 5}, None},
    {6, 2, kOilNotOne, GroupNos({4, 6}), {0, 3}, {4, 5}},
    {7, kAny, kAny, GroupNos({1, 2, 4}), {0, 5}, {6, 6}},
    {8, 4, kAny, GroupNos({1, 2}), {0, 3}, {4, 7}},
    {8, 4, kAny, GroupNos({4, 6}), {0, 3}, {4, 7, Groups::FirstTwo}},
    {8, 2, kAny, GroupNos({1, 2, 4}), {0, 5}, {6, 7}},
    {8, 0, kAny, GroupNos({1, 2, 4}), {0, 7}, None},
    {10, kAny, kAny, GroupNos({1}), {0, 5, Groups::First}, {6, 9, Groups::First}},
    {10, kAny, kAny, GroupNos({2, 4}), {0, 5}, {6, 9, Groups::FirstTwo}},
    {12, kAny, kAny, GroupNos({1}), {0, 3, Groups::First}, None},
    {12, kAny, kAny, GroupNos({2}), {0, 3, Groups::FirstTwo}, {4, 11, Groups::FirstTwo}},
    {12, kAny, kAny, GroupNos({4}), {0, 5, Groups::FirstFour}, {6, 9, Groups::FirstTwo}},
};

// Heads whose voltage goes to the board. The ranges can differ from those of the fill: five
// colours in four groups fill colour 4 in groups 0 to 3 but set it in groups 0 and 1. A
// configuration without a row here sets no heads.
constexpr LayoutRow kSetLayouts[] = {
    {4, kAny, kAny, GroupNos({1, 2, 4, 6, 8}), {0, 3}, None},
    {5, kAny, kAny, GroupNos({1}), {0, 3, Groups::First}, {4, 4, Groups::First}},
    {5, kAny, kAny, GroupNos({2, 4, 6, 8}), {0, 3}, {4, 4, Groups::FirstTwo}},
    {6, 0, kAny, GroupNos({1, 2, 4, 6, 8}), {0, 5}, None},
    {6, 2, kAny, GroupNos({1}), {0, 3, Groups::First}, {4, 5, Groups::First}},
    {6, 2, kAny, GroupNos({2, 8}), {0, 3}, {4, 5, Groups::FirstTwo}},
    {6, 2, kOilOne, GroupNos({4, 6}), {0, 5}, None},
    {6, 2, kOilNotOne, GroupNos({4, 6}), {0, 3}, {4, 5, Groups::FirstTwo}},
    {7, kAny, kAny, GroupNos({1, 2, 4, 6, 8}), {0, 5}, {6, 6}},
    {8, 4, kAny, GroupNos({1}), {0, 3, Groups::First}, {4, 7, Groups::First}},
    {8, 4, kAny, GroupNos({2, 4, 6, 8}), {0, 3}, {4, 7, Groups::FirstTwo}},
    {8, 2, kAny, GroupNos({1}), {0, 5, Groups::First}, {6, 7, Groups::First}},
    {8, 2, kAny, GroupNos({2, 6, 8}), {0, 5}, {6, 7, Groups::FirstTwo}},
    {8, 2, kAny, GroupNos({4}), {0, 5, Groups::FirstFour}, {6, 7, Groups::FirstFour}},
    {8, 0, kAny, GroupNos({1, 2, 4, 6, 8}), {0, 7}, None},
    {10, 4, kAny, GroupNos({1}), {0, 5, Groups::First}, {6, 9, Groups::First}},
    {10, 4, kAny, GroupNos({2, 4, 6, 8}), {0, 5}, {6, 9, Groups::FirstTwo}},
    {10, 2, kAny, GroupNos({1}), {0, 3, Groups::First}, {4, 7, Groups::First}},
    {10, 2, kAny, GroupNos({2}), {0, 5, Groups::FirstTwo}, {6, 7, Groups::FirstTwo}},
    {10, 2, kAny, GroupNos({4, 6, 8}), {0, 3}, {4, 7, Groups::FirstTwo}},
};

// The first row that fits wins, and null means that the configuration has none; HeadsOf then lists
// no heads, while VoltageCellOf falls back on the colour counts.
template <std::size_t N> const LayoutRow* FindLayout(const LayoutRow (&table)[N], const PrintParam& p) {
    const auto& h = Heads(p);
    for (const LayoutRow& row : table) {
        const bool oil = row.oil == kAny || (row.oil == kOilOne ? h.OilColorNo == 1 : h.OilColorNo != 1);
        if (row.colorNo == h.ColorNo && (row.whiteColorNo == kAny || row.whiteColorNo == h.WhiteColorNo) &&
            oil && GroupNoIn(row.groupNos, h.GroupNo))
            return &row;
    }
    return nullptr;
}

bool IsEightColourLayout(const PrintParam& p) {
    return Heads(p).ColorNo == 8 && Heads(p).WhiteColorNo == 0;
}

bool IsCwcMode(const PrintParam& p) {
    return Heads(p).PrintHeadRowCWCMode == 1;
}

bool IsWcvTwelve(const PrintParam& p) {
    const auto& h = Heads(p);
    return h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8;
}

// Each cell VoltageCellOf returns has passed this test, so callers can use it as an index without
// one of their own.
std::optional<int> GridCell(int row, int column) {
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns)
        return std::nullopt;
    return CellIndex(row, column);
}

// Cells of one white colour lie side by side and the group picks the one within. In the WCV layout
// with two groups, white 5 in group 1 goes to row Lm, column (5 - 4) × 2 + 1 = 3.
std::optional<int> WhiteCell(const PrintParam& p, int whiteIndex, int group) {
    const auto& h = Heads(p);
    const int w = h.GroupNo == 1 ? 1 : 2;
    // Negative when a layout row counts a colour as white that WhiteColorNo does not: seven
    // colours with WhiteColorNo 0 give 6 - 7 = -1 for colour 6.
    if (whiteIndex < 0)
        return std::nullopt;
    if (IsWcvTwelve(p)) {
        if (whiteIndex < 4)
            return GridCell(kRowLc, whiteIndex * w + group);
        return GridCell(kRowLm, (whiteIndex - 4) * w + group);
    }
    if (IsCwcMode(p)) {
        // only the white heads of groups 2 and 3 print in this mode
        if (group != 2 && !(group == 3 && h.GroupNo != 1))
            return std::nullopt;
        // Groups 2 and 3 move down to columns 0 and 1 of their colour: white 1 in group 3 with
        // four groups lands in column 1 × 2 + 3 - 2 = 3.
        return GridCell(kRowW, whiteIndex * w + group - 2);
    }
    const int columns = h.GroupNo == 1                                                          ? 1
                        : h.GroupNo == 4 && (h.WhiteHeadVerPos == 0 || h.WhiteHeadNoDummy == 1) ? 4
                                                                                                : 2;
    return GridCell(kRowW, whiteIndex * columns + group);
}

std::vector<HeadRef> HeadsOf(const PrintParam& p, const LayoutRow* row, bool shiftCwcWhite) {
    std::vector<HeadRef> heads;
    if (!row)
        return heads;
    const int groupNo = Heads(p).GroupNo;
    for (int a = row->plain.first; a <= row->plain.last; ++a)
        for (int g : GroupList(row->plain.groups, groupNo))
            heads.push_back({a, g});
    // The shift turns groups 0 and 1 into 2 and 3, the ones WhiteCell accepts in CWC mode.
    for (int a = row->white.first; a <= row->white.last; ++a)
        for (int g : GroupList(row->white.groups, groupNo))
            heads.push_back({a, shiftCwcWhite ? g + 2 : g});
    return heads;
}

// Held to the range, as tenths a byte carries.
int SentTenths(float value, VoltageRange range) {
    return std::clamp(VoltageTenths(ClampVoltage(value, range)), 0, kMaxByteTenths);
}

} // namespace

// The whole name has to match, case included, so a variant such as KM512i needs an entry of its
// own. The answer decides whether BuildVoltageSend sends channels in pairs.
bool IsTwoChannelHead(std::string_view type) {
    for (std::string_view twoChannel :
         {"KM512", "KM512i", "KM1024", "KM512-2C", "KM1024i", "SG1024-2C", "SG1024-1C", "Kyocera-KJ4A"})
        if (type == twoChannel)
            return true;
    return false;
}

bool IsTwoChannelHead(const PrintParam& param) {
    return IsTwoChannelHead(param.MachineSettings.CurrentPrinter.HeadManufacturer);
}

std::optional<int> VoltageCellOf(const PrintParam& p, int colour, int group) {
    const auto& h = Heads(p);
    if (colour < 0 || group < 0)
        return std::nullopt;
    // White colours come after the plain ones: with eight colours and four white, colour 5 is
    // white number 1. The counts alone decide only for configurations without a row. The row is
    // asked about the colour, not the group, so the caller answers for the group.
    const int plainColours = h.ColorNo - h.WhiteColorNo;
    const LayoutRow* row = FindLayout(kFillLayouts, p);
    const bool plain = row ? row->plain.Holds(colour) : colour < plainColours;
    const bool white = row ? row->white.Holds(colour) : colour >= plainColours;
    if (plain) {
        // rows W and O carry colours 6 and 7 only in the eight-colour layout
        if (colour > kRowLm && !IsEightColourLayout(p))
            return std::nullopt;
        return GridCell(colour, group);
    }
    if (white)
        return WhiteCell(p, colour - plainColours, group);
    return std::nullopt;
}

std::vector<HeadRef> FillHeads(const PrintParam& param) {
    return HeadsOf(param, FindLayout(kFillLayouts, param), IsCwcMode(param));
}

// The white shift for CWC mode applies only with the channel table. For a block board the white
// heads keep groups 0 and 1, which have no cell in that mode, and BuildVoltageSend passes them
// over.
std::vector<HeadRef> SetHeads(const PrintParam& param, bool channelTable) {
    return HeadsOf(param, FindLayout(kSetLayouts, param), channelTable && IsCwcMode(param));
}

namespace {

// Rows first..last enabled in columns 0 .. n - 1; n = kGroupColumns takes GroupNo. A span left out
// enables nothing.
constexpr int kGroupColumns = -1;
struct EnabledSpan {
    int firstRow = 0;
    int lastRow = -1;
    int columns = 0;
};

struct ChooserRow {
    int colorNo;
    int whiteColorNo;  // or kAny
    unsigned groupNos; // 0: any
    EnabledSpan spans[2];
    bool all = false;
};

// The order matters for eight colours without white: the row for 1, 2 and 4 groups must precede
// the one for any count, which enables the whole grid. White spans can be wider than the group
// count because the white colours share row W: two of them in two groups take 2 × 2 = 4 columns.
constexpr ChooserRow kChooser[] = {
    {4, kAny, GroupNos({1, 2, 4, 6, 8}), {{kRowK, kRowY, kGroupColumns}}},
    {5, kAny, GroupNos({1, 2, 4}), {{kRowK, kRowY, kGroupColumns}, {kRowW, kRowW, kGroupColumns}}},
    {6, 0, GroupNos({1, 2, 4, 6}), {{kRowK, kRowLm, kGroupColumns}}},
    {6, 2, GroupNos({1}), {{kRowK, kRowY, 1}, {kRowW, kRowW, 2}}},
    {6, 2, GroupNos({2}), {{kRowK, kRowY, 2}, {kRowW, kRowW, 4}}},
    {6, 2, GroupNos({4, 6}), {{kRowK, kRowLm, kGroupColumns}}},
    {7, kAny, GroupNos({1, 2, 4}), {{kRowK, kRowW, kGroupColumns}}},
    {8, 4, GroupNos({1}), {{kRowK, kRowY, 1}, {kRowW, kRowW, 1}}},
    {8, 4, GroupNos({2, 4, 6}), {{kRowK, kRowY, kGroupColumns}, {kRowW, kRowW, kGridColumns}}},
    {8, 2, GroupNos({1}), {{kRowK, kRowLm, 1}, {kRowW, kRowW, 2}}},
    {8, 2, GroupNos({2}), {{kRowK, kRowLm, 2}, {kRowW, kRowW, 4}}},
    {8, 2, GroupNos({4}), {{kRowK, kRowLm, 4}, {kRowW, kRowW, kGridColumns}}},
    {8, 0, GroupNos({1, 2, 4}), {{kRowK, kRowO, kGroupColumns}}},
    {8, 0, 0, {}, true},
    {10, kAny, GroupNos({1}), {{kRowK, kRowW, 1}}},
    {10, kAny, GroupNos({2, 4}), {{kRowK, kRowLm, kGroupColumns}, {kRowW, kRowW, kGridColumns}}},
    {12, kAny, GroupNos({1}), {{kRowK, kRowW, 1}}},
    {12, kAny, GroupNos({2}), {{kRowK, kRowY, 2}, {kRowLc, kRowLm, kGridColumns}}},
    {12, kAny, GroupNos({4}), {{kRowK, kRowLm, 4}, {kRowW, kRowW, kGridColumns}}},
};

// The clamp keeps a group count wider than the grid from reaching cells outside it; zero or less
// enables nothing.
void EnableRows(CellFlags& cells, int firstRow, int lastRow, int columns) {
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 0; column < std::clamp(columns, 0, kGridColumns); ++column)
            cells[static_cast<std::size_t>(CellIndex(row, column))] = true;
}

// Every row but O.
bool HasDefaultRows(const HeadArrangementRecord& h) {
    switch (h.ColorNo) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 12:
        return true;
    case 8:
        return h.WhiteColorNo == 2 || h.WhiteColorNo == 4;
    default:
        return false;
    }
}

// Six colours in six groups with varnish: an Lm head whose second half is unused takes no voltage.
void DisableHalfUsedVarnish(const PrintParam& p, CellFlags& cells) {
    const auto& h = Heads(p);
    if (h.ColorNo != 6 || h.GroupNo != 6 || h.IfHasOil == 0)
        return;
    for (int j = 0; j < 6; ++j) {
        // A head has two entries in MergeBit, and -1 in the second marks its second half as
        // unused: head 7 looks at entry 15. A negative position wraps to a meaningless entry
        // number, so position must be tested before entry is used.
        const int position = GetHeadIndex(p, 5, j);
        const auto entry = 2 * static_cast<std::size_t>(position) + 1;
        if (position >= 0 && entry < h.MergeBit.size() && h.MergeBit[entry] == -1)
            cells[static_cast<std::size_t>(CellIndex(kRowLm, j))] = false;
    }
}

} // namespace

CellFlags EnabledVoltageCells(const PrintParam& p) {
    const auto& h = Heads(p);
    CellFlags cells{};
    const ChooserRow* found = nullptr;
    for (const ChooserRow& row : kChooser) {
        if (row.colorNo == h.ColorNo && (row.whiteColorNo == kAny || row.whiteColorNo == h.WhiteColorNo) &&
            GroupNoIn(row.groupNos, h.GroupNo)) {
            found = &row;
            break;
        }
    }
    // Three outcomes: a fitting row enables its spans, a known colour count without a row gets
    // rows K to W, and anything else, like a row marked all, gets every cell.
    if (found && !found->all) {
        for (const EnabledSpan& span : found->spans)
            EnableRows(cells, span.firstRow, span.lastRow,
                       span.columns == kGroupColumns ? h.GroupNo : span.columns);
    } else if (!found && HasDefaultRows(h)) {
        EnableRows(cells, kRowK, kRowW, kGridColumns);
    } else {
        cells.fill(true);
    }
    // Last, because the steps above only switch cells on and would undo it.
    DisableHalfUsedVarnish(p, cells);
    return cells;
}

std::array<RowLabel, 4> VoltageRowLabels(const PrintParam& p) {
    const auto& h = Heads(p);
    auto text = [](const char* t) { return RowLabel{RowLabel::Kind::Text, t}; };
    if ((h.ColorNo == 6 && h.WhiteColorNo == 2 && h.OilColorNo == 1) || IsWcvTwelve(p))
        return {text("W"), text("V"), RowLabel{RowLabel::Kind::Hidden, {}}, RowLabel{}};
    if (IsEightColourLayout(p))
        return {text("B"), text("G"), text("R"), text(p.MachineSettings.SpecialEightColor != 0 ? "Br" : "O")};
    return {};
}

VoltageRange PageVoltageRange(const PrintParam& p) {
    const auto& v = p.MachineSettings.VoltageAndInk;
    return {static_cast<float>(v.MinJetVoltageVal), static_cast<float>(v.MaxJetVoltageVal)};
}

std::array<std::string, 2> VoltageTabTexts(const PrintParam& p) {
    const auto& v = p.MachineSettings.VoltageAndInk;
    constexpr int kVoltageDialog = 285, kSettingTab = 0, kCurrentTab = 1;
    return {res::FormatString(res::DialogTextId(kVoltageDialog, res::kStaticTexts + kSettingTab),
                              v.MinJetVoltageVal, v.MaxJetVoltageVal),
            res::LoadString(res::DialogTextId(kVoltageDialog, res::kStaticTexts + kCurrentTab))};
}

float ClampVoltage(float value, VoltageRange range) {
    if (!std::isfinite(value) || value < range.min)
        return range.min;
    if (value > range.max)
        return range.max;
    return value;
}

int VoltageTenths(float value) {
    // The 0.1 lifts floats that lie just under their tenth: 17.9f times ten is slightly less than
    // 179 and would be cut to 178, while 179.1 gives 179.
    const double tenths = static_cast<double>(value) * 10 + 0.1;
    if (!std::isfinite(tenths))
        return 0;
    return static_cast<int>(std::clamp(tenths, -1e9, 1e9));
}

CellValues FilledVoltageCells(const PrintParam& p) {
    const auto& v = p.MachineSettings.VoltageAndInk;
    // Multiplied by ten before halving, so limits of 10 and 25 give 175 tenths.
    const int middleTenths = (v.MinJetVoltageVal + v.MaxJetVoltageVal) * 10 / 2;
    const VoltageRange range = PageVoltageRange(p);
    CellValues cells{};
    // Heads without a cell are passed over, and cells no head reaches stay 0. Stored values are
    // shown unclamped; the range is applied when they are stored or sent.
    for (const HeadRef& head : FillHeads(p)) {
        const auto cell = VoltageCellOf(p, head.colour, head.group);
        if (!cell)
            continue;
        const int position = GetHeadIndex(p, head.colour, head.group);
        float value = (range.min + range.max) / 2;
        if (position >= 0) {
            // 15.0 V for a head the list does not reach, the middle of the range for one never set
            int tenths = 150;
            if (static_cast<std::size_t>(position) < v.Voltage.size())
                tenths = v.Voltage[static_cast<std::size_t>(position)] == 0
                             ? middleTenths
                             : v.Voltage[static_cast<std::size_t>(position)];
            value = static_cast<float>(tenths) / 10;
        }
        cells[static_cast<std::size_t>(*cell)] = value;
    }
    return cells;
}

float SteppedVoltage(float value, int delta, VoltageRange range) {
    return ClampVoltage(value + static_cast<float>(delta) * 0.1f, range);
}

// No value means that the entry may stand. The value at focus is clamped too, since a filled one
// can lie outside the range.
std::optional<float> RevertedVoltage(float value, float valueAtFocus, VoltageRange range) {
    if (std::isfinite(value) && value >= range.min && value <= range.max)
        return std::nullopt;
    return ClampVoltage(valueAtFocus, range);
}

IntList StoredVoltageList(const PrintParam& p, const CellValues& cells) {
    const auto& h = Heads(p);
    const VoltageRange range = PageVoltageRange(p);
    const std::size_t heads =
        std::min(static_cast<std::size_t>(std::max(GetHeadCount(p), 0)), h.HeadArrayOrder.size());
    IntList list;
    for (std::size_t i = 0; i < heads; ++i) {
        int colour = -1, group = -1;
        ParseIntPair(h.HeadArrayOrder[i], colour, group);
        const bool inLayout = colour >= 0 && colour < h.ColorNo && group >= 0 && group < h.GroupNo;
        const auto cell = inLayout ? VoltageCellOf(p, colour, group) : std::nullopt;
        // A head without a cell still gets an entry, so that entry i stays with head i. Its 0 is
        // what FilledVoltageCells takes for never set.
        list.push_back(cell ? VoltageTenths(ClampVoltage(cells[static_cast<std::size_t>(*cell)], range)) : 0);
    }
    return list;
}

VoltageSend BuildVoltageSend(const PrintParam& p, const CellValues& cells) {
    const auto& type = p.MachineSettings.OutputInterface;
    const bool channelTable =
        type == device::kBoardTypeUsbV3 || type == device::kBoardTypePcieV3 || IsEightColourLayout(p);
    const VoltageRange range = PageVoltageRange(p);
    const IntList& voltBit = p.MachineSettings.VoltageAndInk.VoltBit;
    const int channels = channelTable ? kChannelTable : kBlockChannels;
    // 0 marks a channel that no head uses. If two heads map to one channel, the later in SetHeads'
    // order wins.
    std::array<int, kChannelTable> table{};
    for (const HeadRef& head : SetHeads(p, channelTable)) {
        const auto cell = VoltageCellOf(p, head.colour, head.group);
        const int position = GetHeadIndex(p, head.colour, head.group);
        if (!cell || position < 0 || static_cast<std::size_t>(position) >= voltBit.size())
            continue;
        // VoltBit turns the head's position into its board channel; numbers past the 32 of a block
        // or the 64 of the table are dropped.
        const int channel = voltBit[static_cast<std::size_t>(position)];
        if (channel < 0 || channel >= channels)
            continue;
        const float value = cells[static_cast<std::size_t>(*cell)];
        // the older boards take whole tenths
        table[static_cast<std::size_t>(channel)] =
            channelTable ? SentTenths(value, range)
                         : std::clamp(static_cast<int>(ClampVoltage(value, range) * 10), 0, kMaxByteTenths);
    }
    VoltageSend send;
    send.block = !channelTable;
    if (send.block) {
        for (int ch = 0; ch < kBlockChannels; ++ch)
            send.blockBytes[static_cast<std::size_t>(ch)] =
                static_cast<std::uint8_t>(table[static_cast<std::size_t>(ch)]);
    } else if (IsTwoChannelHead(p)) {
        // Two neighbouring channels make one command: channels 6 and 7 at 180 and 175 tenths
        // become number 3 with both values. The first of the pair decides whether it is sent.
        for (std::size_t k = 0; k < kChannelTable / 2; ++k)
            if (table[2 * k] != 0)
                send.commands.push_back({static_cast<int>(k), table[2 * k], table[2 * k + 1]});
    } else {
        for (std::size_t ch = 0; ch < kChannelTable; ++ch)
            if (table[ch] != 0)
                send.commands.push_back({static_cast<int>(ch), table[ch], -1});
    }
    return send;
}

// A block goes out whole in one transfer; otherwise each command is sent on its own, in rising
// channel order.
void SendVoltages(device::CZorVanDeviceInterface& device, VoltageSend send) {
    if (send.block) {
        device.SendData(kLegacyVoltageBlock, send.blockBytes);
        return;
    }
    for (const VoltageSetCommand& c : send.commands)
        device.SendCommand(kHeadVoltageCommand, c.number, c.value, c.second, -1, 0);
}

} // namespace headdrive
