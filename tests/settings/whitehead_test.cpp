// The white head page's and the varnish dialog's rules on head layouts built in the settings record.

#include "settings/whitehead.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace st = settings;

// Builds head layouts straight in the loaded settings record, runs the white page and varnish
// functions on them, and reads the record back. A test calls Layout first, then loads the page's
// values, edits that copy and stores it, so the record changes only at the store. Printed then
// looks a head up by row and group. The functions for texts and control states need no store: they
// are called with the record, and with the edited values where those count, and their results are
// compared directly.
class WhiteHeadTest : public testsupport::ParamTest {
protected:
    // `rows` x `groups` heads in row order; a CWC layout's white rows hold groups 2 to groups + 1.
    PrintParam& Layout(int rows, int white, int groups, bool cwc = false) {
        // Each layout starts from a fresh load, so fields not set below hold what the load gives
        // them.
        PrintParam& p = LoadWith({});
        auto& h = p.MachineSettings.HeadArrangement;
        h.ColorNo = rows;
        h.WhiteColorNo = white;
        h.GroupNo = groups;
        h.PrintHeadRowCWCMode = cwc ? 1 : 0;
        // The loop below only appends, so entries left by the load would shift each head's
        // position in the list.
        h.HeadArrayOrder.clear();
        for (int r = 0; r < rows; ++r)
            for (int g = 0; g < groups; ++g) {
                // White rows are the last ones: with 8 rows and 2 white, rows 6 and 7.
                const bool whiteRow = r >= rows - white;
                // An entry is the text "row,group". With 5 rows, 1 white and 6 groups in CWC mode,
                // rows 0 to 3 get groups 0 to 5 and row 4 gets groups 2 to 7.
                h.HeadArrayOrder.push_back(std::to_string(r) + "," +
                                           std::to_string(cwc && whiteRow ? g + 2 : g));
            }
        // 7 is neither on (1) nor off (0), so a head still at 7 after a store was not written by
        // it.
        h.IsPrinted.assign(static_cast<std::size_t>(rows * groups), 7);
        return p;
    }
    // Gives -1 for a head the layout does not have. The list access itself is unchecked, so ask
    // only for heads that have an entry in IsPrinted.
    static int Printed(const PrintParam& p, int row, int group) {
        const int i = GetHeadIndex(p, row, group);
        return i < 0 ? -1 : p.MachineSettings.HeadArrangement.IsPrinted[static_cast<std::size_t>(i)];
    }
};

TEST_F(WhiteHeadTest, TheWhiteRowBoxesWriteTheirRowsInEveryGroupOrTheFrontTwo) {
    PrintParam& p = Layout(8, 2, 4);
    st::WhitePageValues v = st::LoadWhitePage(p);
    // Box 0 stands for the first white row, here row 6, and box 1 for row 7. The other two boxes
    // have no row in this layout.
    v.whiteRows = {true, false, false, false};
    v.colourHeads = true;
    st::StoreWhitePage(p, v);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(Printed(p, 6, g), 1) << g;
        EXPECT_EQ(Printed(p, 7, g), 0) << g;
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(Printed(p, r, g), 1);
    }
    // white heads shifted: only groups 0 and 1
    p.MachineSettings.HeadArrangement.IsPrinted.assign(32, 7);
    // The marker 7 was put back in all 32 entries (8 x 4) before this second store, so groups 2
    // and 3 can be seen to keep it.
    v.verPos = 5;
    st::StoreWhitePage(p, v);
    EXPECT_EQ(Printed(p, 6, 1), 1);
    EXPECT_EQ(Printed(p, 7, 0), 0);
    EXPECT_EQ(Printed(p, 6, 2), 7);
    EXPECT_EQ(Printed(p, 7, 3), 7);
}

TEST_F(WhiteHeadTest, TheCwcLayoutPrintsWhiteOnlyInGroupsTwoAndThree) {
    PrintParam& p = Layout(5, 1, 6, true);
    st::WhitePageValues v = st::LoadWhitePage(p);
    v.whiteRows[0] = true;
    v.colourHeads = true;
    // The page's index is not the stored number: mode 1 is stored as CWC style 2, and style 7 is
    // read back as mode 4.
    v.printMode = 1;
    st::StoreWhitePage(p, v);
    EXPECT_EQ(Printed(p, 4, 2), 1);
    EXPECT_EQ(Printed(p, 4, 3), 1);
    EXPECT_EQ(Printed(p, 4, 4), 0);
    EXPECT_EQ(Printed(p, 4, 5), 0);
    // In this mode the colour rows are limited too: group 1 of row 0 prints while group 2, where
    // the white heads print, is off.
    EXPECT_EQ(Printed(p, 0, 2), 0);
    EXPECT_EQ(Printed(p, 0, 1), 1);
    const auto& h = p.MachineSettings.HeadArrangement;
    EXPECT_EQ(h.CWCModeStyle, 2);
    EXPECT_EQ(h.WhiteHeadPrintStyle, 4);
    p.MachineSettings.HeadArrangement.CWCModeStyle = 7;
    EXPECT_EQ(st::LoadWhitePage(p).printMode, 4);
}

TEST_F(WhiteHeadTest, PrintModesRoundTripAndTheWcvLayoutCountsGroupsInPairs) {
    PrintParam& p = Layout(5, 1, 2);
    auto& h = p.MachineSettings.HeadArrangement;
    st::WhitePageValues v = st::LoadWhitePage(p);
    // One page index is spread over two fields, style 3 and the enhance flag 1, and loading has to
    // join them to 8 again.
    v.printMode = 8; // "双喷正面"
    v.shrinkLeft = -2.5;
    st::StoreWhitePage(p, v);
    EXPECT_EQ(h.WhiteHeadPrintStyle, 3);
    EXPECT_EQ(h.WhiteHalfEnhance, 1);
    // A negative shrink of -2.5 is stored as 0.
    EXPECT_EQ(h.WhiteShrinkLeft, 0);
    EXPECT_EQ(st::LoadWhitePage(p).printMode, 8);

    // 8 white rows of 12 are rows 4 to 11. In the WCV layout a box drives two of them: box 0 rows
    // 4 and 5, box 1 rows 6 and 7.
    PrintParam& w = Layout(12, 8, 2);
    w.MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
    st::WhitePageValues wv = st::LoadWhitePage(w);
    wv.groupsInUse = 3;
    wv.whiteRows = {false, true, false, false};
    st::StoreWhitePage(w, wv);
    // The page counts pairs and the record counts rows, so 3 becomes 6. Reading an odd 7 drops the
    // remainder and gives 3 again.
    EXPECT_EQ(w.MachineSettings.HeadArrangement.NumOfWhiteInUse, 6);
    EXPECT_EQ(Printed(w, 6, 1), 1); // rows 6 and 7 follow box 1519
    EXPECT_EQ(Printed(w, 7, 0), 1);
    EXPECT_EQ(Printed(w, 4, 0), 0);
    w.MachineSettings.HeadArrangement.NumOfWhiteInUse = 7;
    EXPECT_EQ(st::LoadWhitePage(w).groupsInUse, 3);
    const auto items = st::PrintModeItems(w, {"盖面", "打底", "a", "b", "c", "d", "e", "f", "g", "h"});
    // This layout swaps the first two texts and tags the one that comes first.
    EXPECT_EQ(items[0], "打底(WCV)");
    EXPECT_EQ(items[1], "盖面");
    const auto rows = st::WhiteRowTexts(w, {"1号白色", "2号白色", "3号白色", "4号白色"}, true);
    EXPECT_EQ(rows[0], "1号白色(W)");
    EXPECT_EQ(rows[2], "3号白色"); // no varnish groups listed
}

TEST_F(WhiteHeadTest, UnavailableModesAreTaggedByLayoutAndPosition) {
    PrintParam& p = Layout(5, 1, 2);
    std::vector<std::string> base = {"盖面",       "打底",     "半幅盖面",   "半幅打底", "彩白彩",
                                     "彩白黑白彩", "白彩光油", "彩白彩光油", "双喷正面", "双喷背面"};
    EXPECT_EQ(st::PrintModeItems(p, base), base);
    // At position 10 just the first two of the ten modes stay available.
    p.MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
    auto items = st::PrintModeItems(p, base);
    EXPECT_EQ(items[1], "打底");
    for (std::size_t i = 2; i < 10; ++i)
        EXPECT_EQ(items[i], base[i] + "(N/A)");
    // tagged once, and untagged again
    p.MachineSettings.HeadArrangement.WhiteHeadVerPos = 0;
    // The input still carries the tags from position 10. Two passes giving the plain texts show
    // that old tags are removed before new ones are decided.
    EXPECT_EQ(st::PrintModeItems(p, st::PrintModeItems(p, items)), base);
    p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    items = st::PrintModeItems(p, base);
    EXPECT_EQ(items[4], "彩白彩");
    EXPECT_EQ(items[9], "双喷背面(N/A)");
}

TEST_F(WhiteHeadTest, TheDataSourceAndAllDecideTheColourBoxes) {
    PrintParam& p = Layout(8, 2, 1); // a special layout: LC and LM too
    st::WhitePageValues v = st::LoadWhitePage(p);
    v.printWhite = true;
    v.dataSource = 1;
    v.all = true;
    // Looks one control up in the list of id and state pairs. An id that is not listed fails the
    // test, as it would otherwise pass for a disabled control.
    const auto enabled = [&](int id) {
        bool on = false;
        bool found = false;
        for (const auto& [c, state] : st::WhiteControlStates(p, v))
            if (c == id)
                on = state, found = true;
        EXPECT_TRUE(found) << id;
        return on;
    };
    // With data source 1 the All box and the single colour boxes are both off, although `all` is
    // set.
    EXPECT_FALSE(enabled(st::kAllBox));
    EXPECT_FALSE(enabled(1650));
    v.dataSource = 0;
    EXPECT_TRUE(enabled(st::kAllBox));
    // While All is on, the single colours cannot be picked; toggling it off below frees them.
    EXPECT_FALSE(enabled(1655));
    st::ToggleAllColours(st::WhiteLayoutOf(p), v);
    EXPECT_FALSE(v.all);
    EXPECT_FALSE(v.base[5]);
    EXPECT_TRUE(enabled(1655));
    // 1519 is the second white row's box and 1520 the third's, and this layout has two white rows.
    EXPECT_TRUE(enabled(1519));
    EXPECT_FALSE(enabled(1520));
    v.printWhite = false;
    EXPECT_FALSE(enabled(1522));
}

TEST_F(WhiteHeadTest, VarnishGroupsAndDensity) {
    PrintParam& p = Layout(5, 1, 1);
    auto& h = p.MachineSettings.HeadArrangement;
    // Out of order on purpose: the page turns the list into four flags, and storing writes it back
    // ascending as 1, 3.
    h.OilHeadIndexList = {3, 1};
    h.OilInkThickness = 0;
    // Opening changes the record too: a thickness of 0 becomes 8 there. The list index is one less
    // than the thickness, hence 7.
    st::VarnishValues v = st::OpenVarnish(p);
    EXPECT_EQ(h.OilInkThickness, 8);
    EXPECT_EQ(v.density, 7);
    EXPECT_EQ(v.groups, (std::array<bool, 4>{false, true, false, true}));
    st::StoreVarnish(p, v);
    EXPECT_EQ(h.OilHeadIndexList, (IntList{1, 3}));
    // The tags passed in are out of date. Groups 1 and 3 are listed, so the second text keeps its
    // tag, the third loses it and the fourth gains it.
    const auto rows = st::WhiteRowTexts(p, {"1号白色", "2号白色(V)", "3号白色(V)", "4号白色"}, false);
    EXPECT_EQ(rows[1], "2号白色(V)");
    EXPECT_EQ(rows[2], "3号白色");
    EXPECT_EQ(rows[3], "4号白色(V)");
    v.groups.fill(false);
    st::StoreVarnish(p, v);
    EXPECT_TRUE(h.OilHeadIndexList.empty());
    // densities the lists do not have show no selection
    h.OilInkThickness = 20;
    // The smallest int, written as a subtraction because 2147483648 does not fit an int. Taking 1
    // from it for the list index would overflow.
    h.WhiteInkThickness = -2147483647 - 1;
    EXPECT_EQ(st::OpenVarnish(p).density, -1);
    EXPECT_EQ(st::LoadWhitePage(p).density, -1);
}

TEST_F(WhiteHeadTest, HeadsOutsideTheListAreLeftAlone) {
    PrintParam& p = Layout(6, 2, 2);
    // Of 12 heads the first 9 keep an entry. Position 8 is row 4, group 0; the three white heads
    // after it have none, and the store must neither write past the end nor lengthen the list.
    p.MachineSettings.HeadArrangement.IsPrinted.resize(9); // the last white heads have no entry
    st::WhitePageValues v = st::LoadWhitePage(p);
    v.whiteRows = {true, true, false, false};
    v.colourHeads = true;
    st::StoreWhitePage(p, v);
    EXPECT_EQ(p.MachineSettings.HeadArrangement.IsPrinted.size(), 9u);
    EXPECT_EQ(Printed(p, 4, 0), 1);
}

} // namespace
