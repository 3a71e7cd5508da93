/*
 * Checks the arithmetic and mappings behind the setup panel on a PrintParam held in memory, with
 * no file or device. The functions either take panel input, such as an origin, a white mode item
 * or row ticks, into the settings, or turn settings into what the panel shows. The white tests
 * call Layout() first, because rows and head indexes mean something only once the head arrangement
 * is filled.
 */
#include "settings/setuppanel.h"

#include "params/printparam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

// Heads numbered row by row: "row,group" for `colours` rows of `groups` groups.
void Layout(PrintParam& p, int colours, int white, int groups) {
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = colours;
    h.WhiteColorNo = white;
    h.GroupNo = groups;
    h.HeadArrayOrder.clear();
    // Groups are the outer loop, so head (r, g) lies at index g * colours + r. With 6 colours,
    // head (4, 1) is entry 10.
    for (int g = 0; g < groups; ++g)
        for (int r = 0; r < colours; ++r)
            h.HeadArrayOrder.push_back(std::to_string(r) + "," + std::to_string(g));
    h.IsPrinted.assign(h.HeadArrayOrder.size(), 0);
}

TEST(SetupPanelOrigin, RoundsPinsAndRefusesWithoutWriting) {
    // This is not plain rounding to three decimals, which would give 12.346. Digits past the third
    // are dropped, yet 1.99996 still comes out as 2.
    EXPECT_FLOAT_EQ(RoundOriginValue(12.34567f), 12.345f);
    EXPECT_FLOAT_EQ(RoundOriginValue(1.99996f), 2.0f);

    PrintParam p;
    auto& m = p.MachineSettings;
    m.IfUseLocatPins = 1;
    m.XLocatPins = 100;
    m.OriginPos = 150;
    m.MaxOrigin = 0;
    m.MaxPrintWidth = 2500;
    // With locating pins the shown origin counts from the pins: 150 - 100 = 50. Applying 50 adds
    // the 100 back, so showing and applying cancel out.
    EXPECT_FLOAT_EQ(OriginForDisplay(p).x, 50.0f);
    ASSERT_TRUE(ApplyOrigin(p, 50.0f, 0.0f, true, false));
    EXPECT_DOUBLE_EQ(m.OriginPos, 150.0);
    EXPECT_EQ(m.Origin, 1);

    m.IfUseLocatPins = 0;
    m.MaxOrigin = 10;
    m.OriginPos = 77;
    // The range runs from MaxOrigin to MaxOrigin + MaxPrintWidth, here 10 to 2510. These two
    // values lie just outside it, and 2510 itself is accepted.
    for (float refused : {9.9f, 2510.5f}) {
        EXPECT_FALSE(ApplyOrigin(p, refused, 0.0f, false, false)) << refused;
        EXPECT_DOUBLE_EQ(m.OriginPos, 77.0);
    }
    EXPECT_TRUE(ApplyOrigin(p, 2510.0f, 0.0f, false, false));
    EXPECT_DOUBLE_EQ(m.OriginPos, 2510.0);
    EXPECT_EQ(m.Origin, 0);

    // A refused Y leaves X and its switch as they were.
    m.PrintVer = 5;
    m.MaxVerticalLength = 1000;
    m.OriginX = 0;
    // X = 100 would be valid, but Y = 1200 exceeds the 1000 allowed. Both have to be checked
    // before either is written.
    EXPECT_FALSE(ApplyOrigin(p, 100.0f, 1200.0f, true, true));
    EXPECT_DOUBLE_EQ(m.OriginPos, 2510.0);
    EXPECT_EQ(m.OriginX, 0);
    EXPECT_TRUE(ApplyOrigin(p, 100.0f, 300.0f, false, true));
    EXPECT_DOUBLE_EQ(m.OriginPosY, 300.0);
    // With PrintVer 5, Origin follows the last argument: the fourth is false here and Origin is
    // still 1. In the earlier calls it followed the fourth.
    EXPECT_EQ(m.Origin, 1);
}

TEST(SetupPanelWhite, ModesRoundTripPerLayout) {
    struct Case {
        const char* name;
        int cwc;
        int item;
        int style;
        int cwcStyle;
        int half;
    };
    // In CWC mode the style is 4 in all three cases and CWCModeStyle tells the items apart. In the
    // plain layout, items 8 and 9 are styles 3 and 2 with the half flag set, and item 5 is its own
    // style.
    const Case cases[] = {
        {"cwc cover", 1, 0, 4, 1, 0},   {"cwc underlay", 1, 1, 4, 2, 0}, {"cwc other", 1, 4, 4, 0, 0},
        {"plain 8", 0, 8, 3, 0, 1},     {"plain 9", 0, 9, 2, 0, 1},      {"plain 5", 0, 5, 5, 0, 0},
    };
    for (const auto& c : cases) {
        PrintParam p;
        Layout(p, 6, 1, 2);
        auto& h = p.MachineSettings.HeadArrangement;
        h.PrintHeadRowCWCMode = c.cwc;
        SaveWhiteMode(p, c.item);
        EXPECT_EQ(h.WhiteHeadPrintStyle, c.style) << c.name;
        EXPECT_EQ(h.CWCModeStyle, c.cwcStyle) << c.name;
        EXPECT_EQ(h.WhiteHalfEnhance, c.half) << c.name;
        EXPECT_EQ(WhiteModeSelection(p, h.WhiteHeadPrintStyle), c.item) << c.name;
    }
}

TEST(SetupPanelWhite, CaptionsAndMarks) {
    PrintParam p;
    Layout(p, 12, 8, 1);
    auto& h = p.MachineSettings.HeadArrangement;
    h.PrintHeadRowWCVMode = 1;
    std::vector<std::string> items = {"盖面", "打底", "a", "b", "c", "d", "e", "f", "g", "h"};
    ApplyWcvCaption(p, items);
    // The second call must neither swap the captions back nor add another suffix, so the result
    // has to come from the settings and not from toggling the list.
    ApplyWcvCaption(p, items);
    EXPECT_EQ(items[0], "打底(WCV)");
    EXPECT_EQ(items[1], "盖面");
    h.PrintHeadRowWCVMode = 0;
    ApplyWcvCaption(p, items);
    EXPECT_EQ(items[0], "盖面");
    EXPECT_EQ(items[1], "打底");

    h.PrintHeadRowCWCMode = 1;
    MarkUnavailableWhiteModes(p, items);
    MarkUnavailableWhiteModes(p, items);
    EXPECT_EQ(items[0], "盖面");
    EXPECT_EQ(items[2], "a(N/A)");
    EXPECT_EQ(items[4], "c");
    EXPECT_EQ(items[9], "h(N/A)");
    h.PrintHeadRowCWCMode = 0;
    h.WhiteHeadVerPos = 1;
    MarkUnavailableWhiteModes(p, items);
    EXPECT_EQ(items[4], "c(N/A)");
    h.WhiteHeadVerPos = 0;
    // Marks are taken off again once the settings allow the mode, so one list can be passed
    // through repeatedly.
    MarkUnavailableWhiteModes(p, items);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(items[static_cast<std::size_t>(i)].find("(N/A)"), std::string::npos) << i;
}

TEST(SetupPanelWhite, RowsIntoIsPrintedSkippingMissingHeads) {
    PrintParam p;
    Layout(p, 6, 2, 2); // white rows 4 and 5
    auto& h = p.MachineSettings.HeadArrangement;
    h.HeadArrayOrder[5] = "9,9"; // head (5, 0) absent: GetHeadIndex gives -1
    // The row ticks start at the first white row, so the first two stand for rows 4 and 5; the
    // last flag covers the colour rows. Row 5 still reaches its group 1 head, entry 11.
    SaveWhiteRows(p, {{true, true, false, false}, true});
    // group 0: colours 0-3 printed, row 4 printed, the absent head untouched
    EXPECT_EQ(h.IsPrinted, (IntList{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}));
    const auto loaded = LoadWhiteRows(p);
    EXPECT_TRUE(loaded.rows[0]);
    EXPECT_FALSE(loaded.rows[1]); // its group-0 head is missing
    EXPECT_TRUE(loaded.colour);

    h.IsPrinted.resize(3); // a short list: nothing beyond it is read or written
    SaveWhiteRows(p, {{false, false, false, false}, false});
    EXPECT_EQ(h.IsPrinted, (IntList{0, 0, 0}));
}

TEST(SetupPanelCarriage, PulsesTargetsHeightsAndTension) {
    // 30 / 0.005 = 6000 pulses, and 20000 - 6000 = 14000. A distance of 120 needs 24000 pulses,
    // more than the 20000 there are, so it has no target.
    const auto p = CarriagePulses(30, 0.005);
    ASSERT_TRUE(p);
    EXPECT_EQ(CarriageTarget(20000, *p), 14000);
    EXPECT_FALSE(CarriageTarget(20000, *CarriagePulses(120, 0.005)));
    EXPECT_FALSE(CarriagePulses(30, 0));
    // A negative difference is shown as 0. Otherwise it is scaled: (20000 - 14000) * 0.005 = 30.
    EXPECT_DOUBLE_EQ(CarriageHeight(30000, 31000, 0.005), 0);
    EXPECT_DOUBLE_EQ(CarriageHeight(0, 100, 0.005), 0);
    EXPECT_EQ(FormatCarriageHeight(CarriageHeight(20000, 14000, 0.005)), "30.00mm");

    // The shown extra is the stored value less the second argument, held at 0. Storing adds it
    // back and counts a negative entry as 0, so -5 with 30 gives 30.
    EXPECT_DOUBLE_EQ(RvExtraShown(50, 80), 0);
    EXPECT_DOUBLE_EQ(RvExtraStored(0, 80), 80);
    EXPECT_DOUBLE_EQ(RvExtraStored(-5, 30), 30);
    EXPECT_EQ(TensionPulses(150, 0.01), 15000);
    EXPECT_FALSE(TensionPulses(150, 0));
    EXPECT_FALSE(LoosenLengthAccepted(150));
    EXPECT_TRUE(LoosenLengthAccepted(100));
}

} // namespace
