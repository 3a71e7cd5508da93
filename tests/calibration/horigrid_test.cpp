/*
 * Checks how the horizontal offsets of a head arrangement are placed on a grid of panel cells and
 * carried between that grid and the calibration lists. LayoutHoriGrid decides which head a cell
 * shows and whether it takes typing; LoadHoriGrid and StoreHoriGrid move values through that
 * layout, so it has to be made first. The placement tests turn a layout into text with Render and
 * compare it with strings partly built by Plain. The store tests compare whole lists before and
 * after a store, and the last test sweeps thousands of arrangements for rules that do not depend
 * on the placement.
 */
#include "calibration/horigrid.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "tests/calibration/horigrid_fixture.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

namespace cal = calibration;
using testsupport::Arrangement;
using testsupport::ForwardEntry;
using testsupport::Printer;

// The shown cells of a layout, row by row: "Y=3.0-2" is row Y showing groups 0 to 2 of head row 3;
// "_" a column between that shows nothing; "*" after a run that takes no typing.
std::string Render(const cal::HoriGridLayout& layout) {
    std::string out;
    for (int row = 0; row < cal::kPanelRows; ++row) {
        std::string runs;
        // Empty columns are counted first and written once a shown cell follows, so those at the
        // end of a row leave no mark: three groups give K=0.0-2 without a tail.
        int gaps = 0;
        // The loop head has no step because an empty column advances by one and a run by its whole
        // length.
        for (int column = 0; column < cal::ColumnsOfRow(row);) {
            const int cell = cal::CellIndex(row, column);
            const auto& c = layout.cells[static_cast<std::size_t>(cell)];
            if (!layout.Shows(cell)) {
                ++gaps;
                ++column;
                continue;
            }
            // Extends the run while the next cell holds the next group of the same head row with
            // the same editable state. For cells 4.0, 4.1, 5.0, 5.1 the change of row ends the
            // first run, which gives 4.0-1,5.0-1.
            int last = column;
            while (last + 1 < cal::ColumnsOfRow(row)) {
                // The cells of a panel row have consecutive indexes, so the index moves along with
                // the column.
                const auto& next = layout.cells[static_cast<std::size_t>(cell + last + 1 - column)];
                if (next.head < 0 || next.row != c.row || next.group != c.group + last + 1 - column ||
                    next.editable != c.editable)
                    break;
                ++last;
            }
            // Writes the gaps since the last run, also in front of a row's first one, and leaves
            // the counter at 0 for the next.
            for (; gaps > 0; --gaps)
                runs += runs.empty() ? "_" : ",_";
            runs += (runs.empty() ? "" : ",") + std::to_string(c.row) + "." + std::to_string(c.group);
            // A run of one cell gets no range: it reads 2.0, not 2.0-0.
            if (last > column)
                runs += "-" + std::to_string(c.group + last - column);
            if (!c.editable)
                runs += "*";
            column = last + 1;
        }
        // A panel row that shows nothing is left out, so an empty layout gives an empty string.
        if (!runs.empty())
            out += (out.empty() ? "" : " ") + std::string(cal::kRowNames[row]) + "=" + runs;
    }
    return out;
}

// Expected text for the simple placement where panel row r shows head row r: Plain(2, "0-1") gives
// K=0.0-1 C=1.0-1. The count indexes kRowNames directly and must not exceed the names there.
std::string Plain(int rows, const std::string& groups) {
    std::string out;
    for (int r = 0; r < rows; ++r)
        out += (out.empty() ? "" : " ") + std::string(cal::kRowNames[r]) + "=" + std::to_string(r) + "." +
               groups;
    return out;
}

TEST(HoriGridLayout, EveryPlacementLinePlacesItsRows) {
    struct Case {
        Arrangement a;
        std::string cells;
    };
    const std::string w1ToW8 = " W1=4.0-1 W2=5.0-1 W3=6.0-1 W4=7.0-1 W5=8.0-1 W6=9.0-1 W7=10.0-1 W8=11.0-1";
    // The number before the dot is the head row, which need not match the panel row: with 8 rows,
    // 4 of them white, and 1 group, head rows 4 to 7 share panel row W. With merged even groups
    // the odd ones take no typing, which breaks a row into single cells such as 5.0,5.1*,5.2. In
    // the colour-white-colour cases the white groups start at 2, as in W=4.2-3.
    const Case cases[] = {
        {{.colours = 12, .whites = 8, .groups = 2}, Plain(4, "0-1") + w1ToW8},
        {{.colours = 8, .whites = 8, .groups = 3},
         "W1=0.0-2 W2=1.0-2 W3=2.0-2 W4=3.0-2 W5=4.0-2 W6=5.0-2 W7=6.0-2 W8=7.0-2"},
        {{.colours = 12, .whites = 8, .groups = 12},
         Plain(4, "0-11") + " W1=4.0-7 W2=5.0-7 W3=6.0-7 W4=7.0-7 W5=8.0-7 W6=9.0-7 W7=10.0-7 W8=11.0-7"},
        {{.colours = 4, .groups = 3}, Plain(4, "0-2")},
        {{.colours = 4, .whites = 1, .groups = 12}, Plain(4, "0-11")},
        {{.colours = 5, .whites = 1, .groups = 2, .cwc = 1}, Plain(4, "0-1") + " W=4.2-3"},
        {{.colours = 5, .whites = 1, .groups = 6}, Plain(4, "0-5") + " W=4.0-5"},
        {{.colours = 5, .groups = 2}, Plain(5, "0-1")},
        {{.colours = 5, .whites = 2, .groups = 2}, Plain(3, "0-1") + " W=3.0-1,4.0-1"},
        {{.colours = 5, .whites = 2, .groups = 6}, Plain(3, "0-5") + " W=3.0-5 O=4.0-5"},
        {{.colours = 6, .groups = 6, .hasOil = 1, .evenGroupsMerged = true},
         Plain(5, "0-5") + " Lm=5.0,5.1*,5.2,5.3*,5.4,5.5*"},
        {{.colours = 6, .groups = 8}, Plain(6, "0-7")},
        {{.colours = 6, .groups = 12}, Plain(6, "0-11")},
        {{.colours = 6, .whites = 1, .groups = 4}, Plain(5, "0-3") + " W=5.0-3"},
        {{.colours = 6, .whites = 2, .groups = 2}, Plain(4, "0-1") + " W=4.0-1,5.0-1"},
        {{.colours = 6, .whites = 2, .groups = 4}, Plain(6, "0-3")},
        {{.colours = 6, .whites = 2, .groups = 6}, Plain(4, "0-5") + " Lc=4.0-5* Lm=5.0-5*"},
        {{.colours = 7, .whites = 1, .groups = 2}, Plain(6, "0-1") + " W=6.0-1"},
        {{.colours = 7, .groups = 4}, Plain(7, "0-3")},
        {{.colours = 7, .whites = 3, .groups = 4}, Plain(4, "0-3") + " W=4.0-3,5.0-3 O=6.0-3"},
        {{.colours = 8, .groups = 4}, Plain(8, "0-3")},
        {{.colours = 8, .whites = 2, .groups = 4}, Plain(6, "0-3") + " W=6.0-3,7.0-3"},
        {{.colours = 8, .whites = 2, .groups = 6, .varnish = 1}, Plain(6, "0-5") + " W=6.0-5* O=7.0-5*"},
        {{.colours = 8, .whites = 2, .groups = 6, .evenGroupsMerged = true},
         Plain(6, "0-5") + " W=6.0,6.1*,6.2,6.3*,6.4,6.5*"},
        {{.colours = 8, .whites = 2, .groups = 8}, Plain(6, "0-7") + " W=6.0-7* O=7.0-7*"},
        {{.colours = 8, .whites = 2, .groups = 12}, Plain(6, "0-11") + " W=6.0-11* O=7.0-11*"},
        {{.colours = 8, .whites = 4, .groups = 1}, Plain(4, "0") + " W=4.0,5.0,6.0,7.0"},
        {{.colours = 8, .whites = 4, .groups = 4, .maxVerOffset = 3},
         Plain(4, "0-3") + " W=4.0-1,5.0-1,6.0-1,7.0-1"},
        {{.colours = 8, .whites = 4, .groups = 4, .evenGroupsMerged = true},
         "K=0.0,0.1*,0.2,0.3* C=1.0,1.1*,1.2,1.3* M=2.0,2.1*,2.2,2.3* Y=3.0,3.1*,3.2,3.3* "
         "Lc=4.0,4.1*,4.2,4.3* Lm=5.0,5.1*,5.2,5.3* W=6.0,6.1*,6.2,6.3* O=7.0-3*"},
        {{.colours = 8, .whites = 4, .groups = 6, .verPos = 5},
         Plain(4, "0-5") + " W=4.0-1,5.0-1,6.0-1,7.0-1"},
        {{.colours = 8, .whites = 4, .groups = 6, .verPos = 5, .cw1RowVx = 1},
         "K=0.0-5* C=1.0-5* M=2.0-5* Y=3.0-5* Lc=4.0-5* Lm=5.0-5* W=6.0-5* O=7.0-5*"},
        {{.colours = 10, .whites = 2, .groups = 4}, Plain(8, "0-3") + " W1=8.0-3 W2=9.0-3"},
        {{.colours = 10, .whites = 2, .groups = 12}, Plain(8, "0-11") + " W1=8.0-7 W2=9.0-7"},
        {{.colours = 10, .whites = 4, .groups = 1}, Plain(6, "0") + " W=6.0,7.0,8.0,9.0"},
        {{.colours = 10, .whites = 4, .groups = 2}, Plain(6, "0-1") + " W=6.0-1,7.0-1,8.0-1,9.0-1"},
        {{.colours = 10, .whites = 4, .groups = 4, .cwc = 1}, Plain(6, "0-3") + " W=6.2-3,7.2-3,8.2-3,9.2-3"},
        {{.colours = 10, .whites = 4, .groups = 8}, Plain(6, "0-3") + " W=6.0-3,7.0-3 O=8.0-3,9.0-3"},
        {{.colours = 12, .whites = 2, .groups = 2},
         Plain(4, "0-1") + " Lc=4.0-1,5.0-1,6.0-1,7.0-1 Lm=8.0-1,9.0-1,10.0-1,11.0-1"},
        {{.colours = 12, .whites = 8, .groups = 4, .wcv = 1},
         Plain(4, "0-3") + " Lc=4.0-3 Lm=5.0-3 W=6.0-3,7.0-3"},
        {{.colours = 12, .whites = 2, .groups = 6}, Plain(4, "0-5")},
    };
    // Holds addresses, so the check after the loop relies on FindPlacementLine pointing into the
    // same table that HoriPlacementLines returns.
    std::set<const cal::PlacementLine*> used;
    for (const Case& c : cases) {
        const auto p = Printer(c.a);
        // Printer gives the lists one entry per head by default, so the choice of list 1 does not
        // limit the cells.
        const auto layout = cal::LayoutHoriGrid(*p, 1);
        EXPECT_EQ(Render(layout), c.cells)
            << c.a.colours << " rows, " << c.a.whites << " white, " << c.a.groups << " groups";
        used.insert(cal::FindPlacementLine(*p));
    }
    // The reverse check: a line added to the table without a case above that reaches it fails
    // here.
    for (const auto& line : cal::HoriPlacementLines())
        EXPECT_TRUE(used.count(&line))
            << "a line no case reaches: " << line.colorNo << " rows, groups " << line.groups;
}

TEST(HoriGridLayout, ArrangementsWithoutALinePlaceNothing) {
    // Some of these lie close to arrangements that are placed: 8 rows in 12 groups have a line
    // with 2 white rows but not with none. The result is then a null line and an empty layout, not
    // the nearest match.
    for (const Arrangement& a :
         {Arrangement{.colours = 8, .groups = 12}, Arrangement{.colours = 4, .groups = 5},
          Arrangement{.colours = 9, .groups = 2}, Arrangement{.colours = 6, .whites = 3, .groups = 2},
          Arrangement{.colours = 12, .groups = 2}}) {
        const auto p = Printer(a);
        EXPECT_EQ(cal::FindPlacementLine(*p), nullptr);
        EXPECT_EQ(Render(cal::LayoutHoriGrid(*p, 0)), "") << a.colours << " rows, " << a.groups << " groups";
    }
}

TEST(HoriGridLayout, ACellWithoutItsHeadOrEntryShowsNothing) {
    Arrangement a{.colours = 4, .groups = 3};
    auto p = Printer(a);
    auto& order = p->MachineSettings.HeadArrangement.HeadArrayOrder;
    order[4] = "7,7";                                            // no head at 1,1
    order.resize(10);                                            // none at 3,1 and 3,2
    p->MachineSettings.Calibration.HoriNagetiveErr[2].resize(8); // list 2 lacks the reverse entries of 2,2 on
    // With 3 groups, entry 4 of the order is row 1, group 1, and the ten entries kept end with row
    // 3, group 0. The hole in row C keeps its column and shows as a gap, while the heads missing
    // at the end of row Y leave no mark.
    EXPECT_EQ(Render(cal::LayoutHoriGrid(*p, 0)), "K=0.0-2 C=1.0,_,1.2 M=2.0-2 Y=3.0");
    // The reverse list now ends at head 7, row 2, group 1. Heads 8 and 9 disappear although their
    // forward entries exist, so a cell needs an entry in both directions.
    EXPECT_EQ(Render(cal::LayoutHoriGrid(*p, 2)), "K=0.0-2 C=1.0,_,1.2 M=2.0-1");
    EXPECT_EQ(Render(cal::LayoutHoriGrid(*p, -1)), "");
}

class HoriListTest : public testsupport::ParamTest {};

TEST_F(HoriListTest, ListNumberIsSpeedTimesResolutionsPlusResolution) {
    PrintParam p;
    // Five resolutions, so speed 1 at resolution 2 gives 1 x 5 + 2 = 7, and speed 2 at resolution
    // 4 gives 14, the last of the 15 lists.
    SplitToStringList(p.PrintModeLists.HoriPrintResolutionList, "360&540&720&1080&1440", "&");
    EXPECT_EQ(cal::HoriListIndex(p, 1, 2), 7);
    EXPECT_EQ(cal::HoriListIndex(p, 2, 4), 14);
    EXPECT_EQ(cal::HoriListIndex(p, 0, 5), -1) << "no such resolution";
    EXPECT_EQ(cal::HoriListIndex(p, -1, 0), -1);
    EXPECT_EQ(cal::HoriListIndex(p, 1, -1), -1);
    // This has to come before the next call. The indexes refused so far wrote no such message,
    // while speed 3 gives 3 x 5 + 0 = 15, one past the last list, and is logged.
    EXPECT_EQ(CommandLog().find("past the"), std::string::npos);
    EXPECT_EQ(cal::HoriListIndex(p, 3, 0), -1);
    EXPECT_NE(CommandLog().find("speed 3 at resolution 0 gives list 15, past the 15 lists"),
              std::string::npos)
        << CommandLog();
}

TEST(HoriGridStore, LoadingThenStoringChangesNothingAndOneCellOneEntry) {
    Arrangement a{.colours = 8, .whites = 4, .groups = 4, .maxVerOffset = 2, .cwc = 1};
    auto p = Printer(a);
    // Two bits per pixel and height 1 select the stored set that a store must update along with
    // the working lists, here the pair ending in 02_2bit.
    p->MachineSettings.BitsPerPixel = 2;
    p->MachineSettings.Calibration.HoriTestHeightIndex = 1;
    const auto layout = cal::LayoutHoriGrid(*p, 3);
    std::array<int, cal::kPanelCells> forward{}, reverse{};
    // A mark that no list entry equals, to show whether the load writes to cells without a head.
    forward.fill(7777);
    cal::LoadHoriGrid(*p, layout, forward, reverse);
    // The white rows have two groups each on the panel, 2 and 3, so column 3 is the second cell of
    // the second white row. In the head order 5,3 stands at position 21, after five rows of four
    // and 5,2.
    const int cell = cal::CellIndex(cal::kRowW, 3); // white row 5, group 3
    ASSERT_TRUE(layout.Shows(cell));
    const int head = GetHeadIndex(*p, 5, 3);
    EXPECT_EQ(forward[static_cast<std::size_t>(cell)], ForwardEntry(3, head));
    EXPECT_EQ(reverse[static_cast<std::size_t>(cell)], -ForwardEntry(3, head));
    EXPECT_EQ(forward[static_cast<std::size_t>(cal::CellIndex(cal::kRowLc, 0))], 7777) << "shows nothing";

    // A copy, not a reference, since the stores below change the record it is compared with.
    const auto before = p->MachineSettings.Calibration;
    ASSERT_TRUE(cal::StoreHoriGrid(*p, layout, 3, forward, reverse));
    EXPECT_EQ(p->MachineSettings.Calibration.HoriPositiveErr, before.HoriPositiveErr);
    EXPECT_EQ(p->MachineSettings.Calibration.HoriNagetiveErr, before.HoriNagetiveErr);

    forward[static_cast<std::size_t>(cell)] = 42;
    reverse[static_cast<std::size_t>(cell)] = -42;
    // The layout was made for list 3 but the values go to list 5: the layout supplies cells and
    // heads, the argument the list.
    ASSERT_TRUE(cal::StoreHoriGrid(*p, layout, 5, forward, reverse)) << "another speed";
    // Starts from the old tables and replaces the shown heads in list 5. Comparing whole tables
    // then also catches a write to another list or to a head the grid does not show.
    auto expectedPositive = before.HoriPositiveErr;
    auto expectedNegative = before.HoriNagetiveErr;
    for (int c = 0; c < cal::kPanelCells; ++c) {
        if (const int h = layout.cells[static_cast<std::size_t>(c)].head; h >= 0) {
            expectedPositive[5][static_cast<std::size_t>(h)] = forward[static_cast<std::size_t>(c)];
            expectedNegative[5][static_cast<std::size_t>(h)] = reverse[static_cast<std::size_t>(c)];
        }
    }
    const auto& after = p->MachineSettings.Calibration;
    EXPECT_EQ(after.HoriPositiveErr, expectedPositive);
    EXPECT_EQ(after.HoriNagetiveErr, expectedNegative);
    EXPECT_EQ(after.HoriPositiveErr[5][static_cast<std::size_t>(head)], 42);
    // The stored sets began as zeros, so equality with the full working table means that all 15
    // lists were copied, not just list 5.
    EXPECT_EQ(after.HoriPositiveErr02_2bit, after.HoriPositiveErr) << "the stored set of 2 bits, height 1";
    EXPECT_EQ(after.HoriNagetiveErr02_2bit, after.HoriNagetiveErr);
    EXPECT_EQ(after.HoriPositiveErr02[5], IntList(32, 0)) << "the 1-bit set stays";

    const auto kept = p->MachineSettings.Calibration.HoriPositiveErr;
    // A negative list number is refused with false and leaves the working lists as they were.
    EXPECT_FALSE(cal::StoreHoriGrid(*p, layout, -1, forward, reverse));
    EXPECT_EQ(p->MachineSettings.Calibration.HoriPositiveErr, kept);
}

TEST(HoriGridStore, AShortTargetListTakesOnlyTheEntriesItHas) {
    auto p = Printer({.colours = 4, .groups = 2});
    const auto layout = cal::LayoutHoriGrid(*p, 0);
    // Shortened after the layout was made, which therefore still shows all 8 heads, more than the
    // target list holds.
    p->MachineSettings.Calibration.HoriPositiveErr[1].resize(3);
    p->MachineSettings.Calibration.HoriNagetiveErr[1].resize(5);
    std::array<int, cal::kPanelCells> forward{}, reverse{};
    forward.fill(9);
    reverse.fill(-9);
    ASSERT_TRUE(cal::StoreHoriGrid(*p, layout, 1, forward, reverse));
    const auto& c = p->MachineSettings.Calibration;
    EXPECT_EQ(c.HoriPositiveErr[1], (IntList{9, 9, 9}));
    // A head is written when both directions have an entry for it. Heads 3 and 4 are in the
    // reverse list but not in the forward one, so they keep -1003 and -1004.
    EXPECT_EQ(c.HoriNagetiveErr[1], (IntList{-9, -9, -9, -1003, -1004}));
}

TEST(HoriGridStore, TheRefreshTakesTheStoredSetOfGreyLevelAndHeight) {
    auto p = Printer({.colours = 4, .groups = 2});
    auto& c = p->MachineSettings.Calibration;
    c.HoriPositiveErr[14].clear();
    // The stored set starts as a copy of the working lists, so lists not altered below come back
    // with the same values. Height index 2 with 1 bit per pixel selects this set.
    c.HoriPositiveErr03 = c.HoriPositiveErr;
    c.HoriPositiveErr03[0].assign(9, 5); // an entry past the heads stays out
    c.HoriPositiveErr03[14].assign(8, 5);
    c.HoriNagetiveErr03 = c.HoriNagetiveErr;
    c.HoriTestHeightIndex = 2;
    p->MachineSettings.BitsPerPixel = 1;
    cal::LoadStoredHoriSet(*p);
    // 4 rows x 2 groups make 8 heads, so the ninth stored entry is dropped and the working list
    // keeps its length.
    EXPECT_EQ(c.HoriPositiveErr[0], IntList(8, 5));
    EXPECT_TRUE(c.HoriPositiveErr[14].empty()) << "an empty working list stays empty";

    p->MachineSettings.BitsPerPixel = 3;
    // Sixes would appear in the working list if 3 bits fell back to the set used for 1 bit.
    c.HoriPositiveErr03[0].assign(8, 6);
    cal::LoadStoredHoriSet(*p);
    EXPECT_EQ(c.HoriPositiveErr[0], IntList(8, 5)) << "no stored set for 3 bits";
}

// What must hold for every arrangement the settings reader takes.
TEST(HoriGridLayout, EveryArrangementKeepsTheGridRules) {
    // The counts of rows, whites and groups are filled in by the loops, on a copy of the mode
    // taken for each pass.
    const Arrangement modes[] = {{},
                                 {.cwc = 1},
                                 {.wcv = 1},
                                 {.varnish = 1, .hasOil = 1, .evenGroupsMerged = true},
                                 {.verPos = 3, .cw1RowVx = 1},
                                 {.maxVerOffset = 2}};
    int layouts = 0;
    // 12 x 9 x 12 counts, 6 modes and 2 list lengths make 15552 passes. Some have more white rows
    // than rows in total, so the layout must cope with that too.
    for (int colours = 1; colours <= 12; ++colours)
        for (int whites = 0; whites <= 8; ++whites)
            for (int groups = 1; groups <= 12; ++groups)
                for (Arrangement a : modes)
                    for (bool shortLists : {false, true}) {
                        a.colours = colours;
                        a.whites = whites;
                        a.groups = groups;
                        const int heads = colours * groups;
                        // In a short pass the calibration lists keep half their entries, the head
                        // order three quarters and the merge bits a third. With 8 heads that is 4,
                        // 6 and 2, so heads 2 and 3 lack a merge bit, 4 and 5 also a list entry,
                        // and 6 and 7 a place in the order as well.
                        auto p = Printer(a, shortLists ? heads / 2 : -1);
                        auto& h = p->MachineSettings.HeadArrangement;
                        if (shortLists) {
                            h.HeadArrayOrder.resize(h.HeadArrayOrder.size() * 3 / 4);
                            h.MergeBit.resize(h.MergeBit.size() / 3);
                        }
                        const auto layout = cal::LayoutHoriGrid(*p, 4);
                        const std::string what =
                            std::to_string(colours) + " rows, " + std::to_string(whites) + " white, " +
                            std::to_string(groups) + " groups" + (shortLists ? ", short lists" : "");
                        std::set<int> heads_;
                        int firstEditable = -1;
                        for (int cell = 0; cell < cal::kPanelCells; ++cell) {
                            const auto& c = layout.cells[static_cast<std::size_t>(cell)];
                            if (!layout.Shows(cell)) {
                                ASSERT_FALSE(c.editable) << what;
                                continue;
                            }
                            // The insert reports false for a head already seen. Two cells on one
                            // head would write to the same entry, and the later one could undo an
                            // edit made in the other.
                            ASSERT_TRUE(heads_.insert(c.head).second)
                                << what << ": head " << c.head << " twice";
                            ASSERT_EQ(c.head, GetHeadIndex(*p, c.row, c.group)) << what;
                            // Matters in the short passes, where the list ends at half the heads:
                            // a cell past that end would read and write outside it.
                            ASSERT_LT(c.head, static_cast<int>(
                                                  p->MachineSettings.Calibration.HoriNagetiveErr[4].size()))
                                << what;
                            if (c.editable && firstEditable < 0)
                                firstEditable = cell;
                        }
                        ++layouts;
                        std::array<int, cal::kPanelCells> forward{}, reverse{};
                        cal::LoadHoriGrid(*p, layout, forward, reverse);
                        // Both copies are taken before the store, so the comparisons below have
                        // the old values to go by.
                        const auto before = p->MachineSettings.Calibration.HoriPositiveErr[4];
                        const auto beforeReverse = p->MachineSettings.Calibration.HoriNagetiveErr[4];
                        // Raises one forward value by one, in a cell that takes typing. The store
                        // must then alter a single forward entry and no reverse one; where no cell
                        // takes typing, the list must stay as it was.
                        if (firstEditable >= 0)
                            ++forward[static_cast<std::size_t>(firstEditable)];
                        cal::StoreHoriGrid(*p, layout, 4, forward, reverse);
                        const auto& after = p->MachineSettings.Calibration.HoriPositiveErr[4];
                        // Comes before the loop because that indexes the old list by the size of
                        // the new one.
                        ASSERT_EQ(after.size(), before.size()) << what;
                        int changed = 0;
                        for (std::size_t i = 0; i < after.size(); ++i)
                            changed += after[i] != before[i];
                        ASSERT_EQ(changed, firstEditable >= 0 ? 1 : 0) << what;
                        ASSERT_EQ(p->MachineSettings.Calibration.HoriNagetiveErr[4], beforeReverse) << what;
                    }
    // Keeps the test from passing on loops that hardly run; the full sweep reaches 15552.
    EXPECT_GT(layouts, 10000);
}

} // namespace
