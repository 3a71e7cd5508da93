/*
 * Decides which head each cell of the two horizontal panels stands for, and moves error values
 * between the panels and the calibration lists. MakeLines holds the placement rules as a table;
 * FindPlacementLine picks the first line that fits the printer, a Placer writes head rows and
 * groups into a HoriGridLayout, and LayoutHoriGrid then turns each pair into a head number and
 * settles whether the cell takes typing. LoadHoriGrid and StoreHoriGrid only follow the head
 * numbers of such a layout, so it has to be made before either is called, and made again when the
 * head arrangement changes.
 */
#include "calibration/horigrid.h"

#include "params/calibration.h"
#include "params/calisets.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/settingslog.h"

#include <algorithm>
#include <string>

namespace calibration {

namespace {

using P = Placement;
using C = Condition;

constexpr NumberSet kAnyWhites = Numbers({0, 1, 2, 3, 4, 5, 6, 7, 8});
constexpr NumberSet kNotOneWhite = kAnyWhites & ~Numbers({1});
constexpr NumberSet kColourPanelRows = Numbers({0, 1, 2, 3, 4, 5, 6, 7});

// A group count of 0 stands for the printer's GroupNo and is resolved in Placer::Place. The panel
// rows stay 0 because a plain head row is its own panel row.
PlacementStep Plain(int firstRow, int rows, int groups = 0) {
    return {P::Plain, firstRow, rows, 0, 0, groups, false};
}
// The white rows next to each other in W (and on in O up to `lastPanelRow`), shifted in the
// colour-white-colour layout.
PlacementStep SideW(int lastPanelRow = kRowW, int groups = 0) {
    return {P::SideBySide, kFirstWhiteRow, kWhiteHeadRows, kRowW, lastPanelRow, groups, true};
}
// The pair width comes from Place, which passes 2 itself and does not read the group count given
// here. Four white rows fill columns 0 to 7 of W.
PlacementStep PairsW() {
    return {P::Pairs, kFirstWhiteRow, kWhiteHeadRows, kRowW, kRowW, 2, true};
}
// One panel row for each white row; kAnyWhites ends at 8, so a matching line cannot run past W8.
PlacementStep OwnRows() {
    return {P::WhiteRows, kFirstWhiteRow, kWhiteHeadRows, kRowW1, kRowW1 + 7, 0, false};
}
PlacementStep Side(int firstRow, int rows, int panelRow, int lastPanelRow) {
    return {P::SideBySide, firstRow, rows, panelRow, lastPanelRow, 0, false};
}
constexpr NumberSet N(std::initializer_list<int> numbers) {
    return Numbers(numbers);
}

// The order is part of the data, since the first matching line wins. A line with a narrower
// condition must stand before the Always line for the same counts: with ColorNo 8, four white rows
// and six groups, the OffsetNotCw1RowVx line puts the white rows in pairs, and only when it fails
// does the next line lay out all eight rows plainly. The twelve-row line for any group count
// likewise has to follow those for two and four groups.
std::vector<PlacementLine> MakeLines() {
    const NumberSet anyGroups = N({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const NumberSet wo = N({kRowW, kRowO});
    const int colours = kColourHeadRows;
    // clang-format off
    return {
        // ColorNo, WhiteColorNo, condition, GroupNo, placement; locked rows, second-bit rows, open
        {kEightWhite, kAnyWhites, C::Always, N({1, 2, 3, 4, 6, 8}), {Plain(0, colours), OwnRows()}},
        // the white rows have 8 columns: groups 8 to 11 of them have no cell
        {kEightWhite, kAnyWhites, C::Always, N({12}), {Plain(0, colours), OwnRows()}, 0, 0, true},

        {4, kAnyWhites, C::Always, N({1, 2, 3, 4, 6, 8, 12}), {Plain(0, 4)}},

        {5, N({1}), C::Always, N({1, 2, 4, 6}), {Plain(0, 4), SideW()}},
        {5, kNotOneWhite, C::Always, N({1, 2, 4, 6}), {Plain(0, colours), SideW(kRowO)}, 0, 0, true},

        {6, N({0}), C::HasOil, N({6}), {Plain(0, 6)}, 0, N({kRowLm})},
        {6, N({0}), C::Always, N({1, 2, 4, 6, 8, 12}), {Plain(0, 6)}},
        {6, N({1}), C::Always, N({1, 2, 4}), {Plain(0, 5), SideW()}},
        {6, N({2}), C::Always, N({1, 2}), {Plain(0, 4), SideW()}},
        {6, N({2}), C::Always, N({4}), {Plain(0, 6)}},
        {6, N({2}), C::Always, N({6, 8, 12}), {Plain(0, 6)}, 0, N({kRowLc, kRowLm})},

        {7, N({1}), C::Always, N({1, 2, 4}), {Plain(0, 6), SideW()}},
        {7, kNotOneWhite, C::Always, N({1, 2, 4}), {Plain(0, colours), SideW(kRowO)}, 0, 0, true},

        {8, N({0}), C::Always, N({2, 4, 6, 8}), {Plain(0, 8)}},
        {8, N({2}), C::Always, N({1, 2, 4}), {Plain(0, 6), SideW()}},
        {8, N({2}), C::Varnish, N({6, 8}), {Plain(0, 8)}, 0, wo},
        // without varnish the second white row of six groups is the unused varnish row
        {8, N({2}), C::NoVarnish, N({6}), {Plain(0, 7)}, 0, N({kRowW}), true},
        {8, N({2}), C::NoVarnish, N({8}), {Plain(0, 8)}, 0, wo, true},
        {8, N({2}), C::Always, N({12}), {Plain(0, 8)}, 0, wo},
        {8, N({4}), C::Always, N({1, 2}), {Plain(0, 4), SideW()}},
        {8, N({4}), C::Offset, N({4}), {Plain(0, 4), PairsW()}},
        {8, N({4}), C::Level, N({4}), {Plain(0, 8)}, N({kRowO}), kColourPanelRows},
        {8, N({4}), C::OffsetNotCw1RowVx, N({6}), {Plain(0, 4), PairsW()}},
        {8, N({4}), C::Always, N({6}), {Plain(0, 8)}, 0, kColourPanelRows},

        // eight colour rows fill K to O: the two white rows go to W1 and W2, whose 8 columns leave
        // groups 8 to 11 of twelve without a cell, as in the eight-white arrangement
        {10, N({2}), C::Always, N({1, 2, 4, 6, 8, 12}), {Plain(0, 8), OwnRows()}, 0, 0, true},
        {10, N({4}), C::Always, N({1}), {Plain(0, 6), SideW()}, 0, 0, true},
        {10, N({4}), C::Always, N({2}), {Plain(0, 6), SideW()}},
        {10, N({4}), C::Always, N({4, 6}), {Plain(0, 6), PairsW()}},
        // four groups of each row: two white rows in W, two in O
        {10, N({4}), C::Always, N({8}), {Plain(0, 6, 4), SideW(kRowO, 4)}, 0, 0, true},

        // twelve rows: K to Y plain; for two groups the eight rows after them four a row in Lc and Lm, for
        // four groups one row each in Lc and Lm and two in W (eight white rows come here only with WCV:
        // without it they are the eight-white arrangement)
        {12, N({2, 8}), C::Always, N({2}), {Plain(0, 4), Side(4, 8, kRowLc, kRowLm)}, 0, 0, true},
        {12, N({2, 8}), C::Always, N({4}), {Plain(0, 4), Plain(4, 2), Side(6, 2, kRowW, kRowW)}, 0, 0, true},
        {12, N({2, 8}), C::Always, anyGroups, {Plain(0, 4)}, 0, 0, true},
    };
    // clang-format on
}

// Offset and Level are exact opposites, so of the two lines for ColorNo 8 with four white rows and
// four groups exactly one matches. Varnish and NoVarnish split the same way on OilColorNo being 1,
// while HasOil reads a different field.
bool Holds(const PrintParam& p, Condition condition) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const bool offset = h.WhiteHeadVerPos != 0 || GetMaxVerOffset(p) > 0;
    switch (condition) {
    case C::Always:
        return true;
    case C::Varnish:
        return h.OilColorNo == 1;
    case C::NoVarnish:
        return h.OilColorNo != 1;
    case C::HasOil:
        return h.IfHasOil != 0;
    case C::Offset:
        return offset;
    case C::Level:
        return !offset;
    case C::OffsetNotCw1RowVx:
        return offset && h.PrintHead2RowCW1RowVXMode != 1;
    }
    // Reached only by a value without a case above; a condition added to the enumeration but not
    // here would never match.
    return false;
}

// Fills the cells of one line for a printer; cells it leaves alone keep row -1.
class Placer {
public:
    // The difference is taken in long long because the eight-white lines match without looking at
    // ColorNo, so an extreme setting could overflow an int.
    Placer(const PrintParam& p, HoriGridLayout& layout) : layout_(layout) {
        const auto& h = p.MachineSettings.HeadArrangement;
        groups_ = h.GroupNo;
        firstWhite_ = static_cast<long long>(h.ColorNo) - h.WhiteColorNo;
        whites_ = h.WhiteColorNo;
        shift_ = h.PrintHeadRowCWCMode == 1 ? 2 : 0;
    }

    // The value -1 means the first white row in firstRow but the colour row count in rows, so each
    // field is compared with its own constants. With ColorNo 6 and WhiteColorNo 1, SideW starts at
    // head row 5 and takes one row.
    void Place(const PlacementStep& step) {
        const long long first = step.firstRow == kFirstWhiteRow ? firstWhite_ : step.firstRow;
        const long long rows = step.rows == kColourHeadRows  ? firstWhite_
                               : step.rows == kWhiteHeadRows ? whites_
                                                             : step.rows;
        // GroupNo is at least 1 here because the matched line's group set contains it and no set
        // holds 0; the division further down relies on that.
        const int groups = step.groups > 0 ? step.groups : groups_;
        const int shift = step.cwcShift ? shift_ : 0;
        // The cap keeps the loop short and n within int however large ColorNo is; a negative count
        // places nothing.
        for (long long i = 0; i < std::min<long long>(rows, kPanelRows); ++i) {
            const long long row = first + i;
            const int n = static_cast<int>(i);
            switch (step.kind) {
            case P::Plain:
                // Head row 8 would otherwise land in panel row 8, which is W1 and belongs to the
                // white rows.
                if (row < kColourRows)
                    PlaceRun(static_cast<int>(row), 0, row, groups, 0);
                break;
            case P::SideBySide: {
                // a row of 8 or fewer groups keeps to columns 0 to 7, the columns such layouts have
                const int usable = groups_ <= 8 ? kWhiteColumns : kColourColumns;
                // How many head rows fit in one panel row. With GroupNo 8 and a step of 4 groups
                // it is 8 / 4 = 2: white rows 0 and 1 take W from columns 0 and 4, rows 2 and 3
                // take O. The lower bound of 1 keeps the divisions by it valid when the groups are
                // wider than the usable columns.
                const int perPanelRow = std::max(1, usable / groups);
                const int panelRow = step.panelRow + n / perPanelRow;
                // Head rows that would need a panel row beyond the step's last one are dropped.
                if (panelRow <= step.lastPanelRow)
                    PlaceRun(panelRow, n % perPanelRow * groups, row, groups, shift);
                break;
            }
            case P::Pairs:
                PlaceRun(step.panelRow, 2 * n, row, 2, shift);
                break;
            case P::WhiteRows:
                PlaceRun(step.panelRow + n, 0, row, groups, 0);
                break;
            }
        }
    }

private:
    // Groups firstGroup .. firstGroup + count - 1 of `row` in columns from `column` on.
    void PlaceRun(int panelRow, int column, long long row, int count, int firstGroup) {
        // Checked before the narrowing cast below, since first white rows are computed in long
        // long and may be negative.
        if (row < 0 || row > INT32_MAX)
            return;
        for (int j = 0; j < count; ++j) {
            const int cell = CellIndex(panelRow, column + j);
            // Columns only grow, so the rest of the run is outside the grid too: twelve groups in
            // W1 stop after column 7.
            if (cell < 0)
                return;
            auto& c = layout_.cells[static_cast<std::size_t>(cell)];
            c.row = static_cast<int>(row);
            c.group = firstGroup + j;
        }
    }

    // Belongs to the caller and is filled in place, so it must outlive the Placer.
    HoriGridLayout& layout_;
    int groups_ = 0;
    long long firstWhite_ = 0;
    long long whites_ = 0;
    int shift_ = 0;
};

// Does no bounds check of its own; the list number must already be known to lie within the table.
std::size_t ListSize(const HoriErrTable& table, int list) {
    return table[static_cast<std::size_t>(list)].size();
}

constexpr int kColourCells = kColourRows * kColourColumns;

// The row part of CellIndex in reverse: cell 20 gives 20 / 12 = 1 (C), cell 104 gives 8 + (104 -
// 96) / 8 = 9 (W2).
int PanelRowOf(int cell) {
    return cell < kColourCells ? cell / kColourColumns : kColourRows + (cell - kColourCells) / kWhiteColumns;
}

// The refresh takes columns 8 to 11 of K to O from layouts of 8 groups or fewer, and W1 to W8 from every
// line that places no white rows there.
bool RefreshTurnsOff(const PlacementLine& line, int groups, int cell) {
    if (cell < kColourCells)
        return groups <= 8 && cell % kColourColumns >= kWhiteColumns;
    return std::none_of(line.steps.begin(), line.steps.end(),
                        [](const PlacementStep& s) { return s.kind == P::WhiteRows; });
}

} // namespace

const std::vector<PlacementLine>& HoriPlacementLines() {
    // Built on the first call and kept until the program ends, which is what keeps the pointers
    // returned by FindPlacementLine valid.
    static const std::vector<PlacementLine> lines = MakeLines();
    return lines;
}

const PlacementLine* FindPlacementLine(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    // The flag overrides ColorNo entirely, so an eight-white printer is matched by its white and
    // group counts alone.
    const int colorNo = h.EightWhiteFlag != 0 ? kEightWhite : h.ColorNo;
    for (const PlacementLine& line : HoriPlacementLines()) {
        // Contains is false for counts outside 0 to 31, so odd settings simply match no line.
        if (line.colorNo == colorNo && Contains(line.whites, h.WhiteColorNo) &&
            Contains(line.groups, h.GroupNo) && Holds(param, line.condition))
            return &line;
    }
    return nullptr;
}

int HoriListIndex(const PrintParam& param, int speedIndex, int resolutionIndex) {
    const long long resolutions = static_cast<long long>(param.PrintModeLists.HoriPrintResolutionList.size());
    // An empty resolution list makes every resolution index fail here.
    if (speedIndex < 0 || resolutionIndex < 0 || resolutionIndex >= resolutions)
        return -1;
    // With 3 resolutions, speed 2 and resolution 1 give list 2 * 3 + 1 = 7. The product is formed
    // in long long, so a large speed index reaches the limit check instead of overflowing.
    const long long list = speedIndex * resolutions + resolutionIndex;
    if (list >= kHoriErrCombinations) {
        params::LogSettingsFault("Horizontal calibration: speed " + std::to_string(speedIndex) +
                                 " at resolution " + std::to_string(resolutionIndex) + " gives list " +
                                 std::to_string(list) + ", past the " + std::to_string(kHoriErrCombinations) +
                                 " lists: nothing shown or stored");
        return -1;
    }
    return static_cast<int>(list);
}

HoriGridLayout LayoutHoriGrid(const PrintParam& param, int list) {
    HoriGridLayout layout;
    const PlacementLine* line = FindPlacementLine(param);
    // The untouched layout has list -1 and no head in any cell, which LoadHoriGrid takes as
    // nothing to load.
    if (!line || list < 0 || list >= kHoriErrCombinations)
        return layout;
    layout.list = list;
    Placer placer(param, layout);
    for (const PlacementStep& step : line->steps)
        placer.Place(step);
    const auto& c = param.MachineSettings.Calibration;
    // The shorter of the two lists sets the limit, because one head number indexes both the
    // forward and the reverse value.
    const auto entries = std::min(ListSize(c.HoriPositiveErr, list), ListSize(c.HoriNagetiveErr, list));
    const int groups = param.MachineSettings.HeadArrangement.GroupNo;
    for (int cell = 0; cell < kPanelCells; ++cell) {
        auto& shown = layout.cells[static_cast<std::size_t>(cell)];
        if (shown.row < 0)
            continue;
        const int head = GetHeadIndex(param, shown.row, shown.group);
        if (head < 0 || static_cast<std::size_t>(head) >= entries) {
            // The whole cell is reset, not just its head, so that after this loop a cell has a row
            // exactly when it has a head.
            shown = {};
            continue;
        }
        shown.head = head;
        const int panelRow = PanelRowOf(cell);
        // Rows in lockedRows are closed whatever their heads; in secondBitRows only the heads
        // without a merge partner are, so one panel row can mix open and closed cells.
        const bool locked =
            Contains(line->lockedRows, panelRow) ||
            (Contains(line->secondBitRows, panelRow) && GetMergePartner(param, head) == kNoMergePartner);
        shown.editable = !locked && !RefreshTurnsOff(*line, groups, cell);
    }
    return layout;
}

void LoadHoriGrid(const PrintParam& param, const HoriGridLayout& layout, PanelValues forward,
                  PanelValues reverse) {
    if (layout.list < 0)
        return;
    const auto& c = param.MachineSettings.Calibration;
    const auto& positive = c.HoriPositiveErr[static_cast<std::size_t>(layout.list)];
    const auto& negative = c.HoriNagetiveErr[static_cast<std::size_t>(layout.list)];
    for (std::size_t cell = 0; cell < layout.cells.size(); ++cell) {
        const int head = layout.cells[cell].head;
        // Checked again because the layout is a snapshot and the lists may have another length by
        // now.
        if (head < 0 || static_cast<std::size_t>(head) >= std::min(positive.size(), negative.size()))
            continue;
        forward[cell] = positive[static_cast<std::size_t>(head)];
        reverse[cell] = negative[static_cast<std::size_t>(head)];
    }
}

// The heads come from `shown` but the destination from `list`, so values on screen can go into a
// list other than the one they were loaded from. Cells closed to typing are written as well.
bool StoreHoriGrid(PrintParam& param, const HoriGridLayout& shown, int list, ConstPanelValues forward,
                   ConstPanelValues reverse) {
    if (list < 0 || list >= kHoriErrCombinations)
        return false;
    auto& c = param.MachineSettings.Calibration;
    auto& positive = c.HoriPositiveErr[static_cast<std::size_t>(list)];
    auto& negative = c.HoriNagetiveErr[static_cast<std::size_t>(list)];
    for (std::size_t cell = 0; cell < shown.cells.size(); ++cell) {
        const int head = shown.cells[cell].head;
        if (head < 0 || static_cast<std::size_t>(head) >= std::min(positive.size(), negative.size()))
            continue;
        positive[static_cast<std::size_t>(head)] = forward[cell];
        negative[static_cast<std::size_t>(head)] = reverse[cell];
    }
    // Has to follow the loop, so that the stored set receives the values just written.
    CopyHoriErrSet(param, 1);
    return true;
}

// Changes only the working lists. Panel values are copies, so LoadHoriGrid has to run again before
// the panels show the refreshed numbers.
void LoadStoredHoriSet(PrintParam& param) {
    auto& c = param.MachineSettings.Calibration;
    params::LoadStoredHoriErrSet(c, param.MachineSettings.BitsPerPixel, c.HoriTestHeightIndex,
                                 GetHeadCount(param));
}

} // namespace calibration
