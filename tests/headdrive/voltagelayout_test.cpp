/*
 * Checks the voltage tab from the print record to the commands for the board. VoltageCellOf places
 * a colour and group in the eight by eight grid, FilledVoltageCells puts the stored tenths there
 * as volts, and StoredVoltageList turns edited cells back into tenths. BuildVoltageSend takes the
 * same cells and the channels in VoltBit and yields either one block or a list of commands,
 * depending on the layout, head type and output interface. Values are held to the record's voltage
 * range first and to one byte only when sent.
 */
#include "headdrive/voltagelayout.h"

#include "params/printparam.h"
#include "tests/support/installed_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace hd = headdrive;
using hd::CellIndex;

// A record with a head layout of `colours` x `groups`, HeadArrayOrder in row-major order.
PrintParam RangedLayout(int colours, int whites, int groups) {
    PrintParam p;
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = colours;
    h.WhiteColorNo = whites;
    h.GroupNo = groups;
    for (int a = 0; a < colours; ++a)
        for (int j = 0; j < groups; ++j)
            h.HeadArrayOrder.push_back(std::to_string(a) + "," + std::to_string(j));
    auto& v = p.MachineSettings.VoltageAndInk;
    v.MinJetVoltageVal = 10;
    v.MaxJetVoltageVal = 30;
    p.MachineSettings.OutputInterface = "UV_PCIE_V3";
    return PrintParam(p); // the record copies only explicitly
}

std::vector<int> EnabledCells(const PrintParam& p) {
    std::vector<int> cells;
    const auto enabled = hd::EnabledVoltageCells(p);
    for (int i = 0; i < hd::kGridCells; ++i)
        if (enabled[static_cast<std::size_t>(i)])
            cells.push_back(i);
    return cells;
}

// Takes each row with its columns and sorts the indexes, because EnabledCells delivers them in
// ascending order and the vectors are compared element by element.
std::vector<int> Cells(std::initializer_list<std::pair<int, std::initializer_list<int>>> rows) {
    std::vector<int> cells;
    for (const auto& [row, columns] : rows)
        for (int column : columns)
            cells.push_back(CellIndex(row, column));
    std::sort(cells.begin(), cells.end());
    return cells;
}

// A stored 0 means never set and shows the middle, (10 + 30) / 2 = 20. An entry missing from a
// short list shows 15.0 instead, and a cell outside the layout stays at 0.
TEST(VoltageLayout, TheFillShowsStoredTenthsAndTheMiddleForHeadsNeverSet) {
    PrintParam p = RangedLayout(4, 0, 2);
    p.MachineSettings.VoltageAndInk.Voltage = {120, 0, 205};
    const auto cells = hd::FilledVoltageCells(p);
    EXPECT_FLOAT_EQ(cells[CellIndex(hd::kRowK, 0)], 12.0f);
    EXPECT_FLOAT_EQ(cells[CellIndex(hd::kRowK, 1)], 20.0f) << "0 is the middle of 10-30";
    EXPECT_FLOAT_EQ(cells[CellIndex(hd::kRowC, 0)], 20.5f);
    EXPECT_FLOAT_EQ(cells[CellIndex(hd::kRowC, 1)], 15.0f) << "past the end of a short list";
    EXPECT_FLOAT_EQ(cells[CellIndex(hd::kRowK, 2)], 0.0f) << "outside the layout";

    // a head HeadArrayOrder does not name shows the middle of the range
    p.MachineSettings.HeadArrangement.HeadArrayOrder[7] = "9,9";
    p.MachineSettings.VoltageAndInk.MaxJetVoltageVal = 25;
    EXPECT_FLOAT_EQ(hd::FilledVoltageCells(p)[CellIndex(hd::kRowY, 1)], 17.5f);
}

TEST(VoltageLayout, StepsAndRevertsStayWithinTheRange) {
    const hd::VoltageRange range{10, 30};
    // Three steps of 0.1 lead from 12.5 to 12.2. Repeated steps in float can end slightly beside
    // that, so the result is compared in tenths.
    float value = 12.5f;
    for (int i = 0; i < 3; ++i)
        value = hd::SteppedVoltage(value, -1, range);
    EXPECT_EQ(hd::VoltageTenths(value), 122);
    EXPECT_FLOAT_EQ(hd::SteppedVoltage(30, 1, range), 30);
    EXPECT_FLOAT_EQ(hd::SteppedVoltage(10, -1, range), 10);
    // An empty result means the value is within the range and nothing needs reverting. Otherwise
    // the value held at focus comes back, itself limited: 40 becomes 30.
    EXPECT_FALSE(hd::RevertedVoltage(12.3f, 20, range));
    EXPECT_EQ(hd::RevertedVoltage(31, 12.3f, range), 12.3f);
    EXPECT_EQ(hd::RevertedVoltage(5, 40, range), 30) << "the value at focus is held to the range too";
}

// The cells are limited before conversion: 31 becomes 300 tenths and 9 becomes 100. A head without
// a cell stores 0, which the fill later reads as never set, so it is not raised to the minimum.
TEST(VoltageLayout, OkStoresEachPositionFromItsCellHeldToTheRange) {
    PrintParam p = RangedLayout(4, 0, 2);
    hd::CellValues cells{};
    cells[CellIndex(hd::kRowK, 0)] = 31;
    cells[CellIndex(hd::kRowK, 1)] = 12.3f;
    cells[CellIndex(hd::kRowC, 0)] = 9;
    p.MachineSettings.HeadArrangement.HeadArrayOrder[3] = "1,9"; // no cell: 0
    const IntList stored = hd::StoredVoltageList(p, cells);
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored[0], 300);
    EXPECT_EQ(stored[1], 123);
    EXPECT_EQ(stored[2], 100);
    EXPECT_EQ(stored[3], 0);
    // A named object, so that the language is still installed when the text is fetched on the next
    // line.
    const testsupport::InstalledLanguage english(testsupport::kEnglishLibraryPath);
    EXPECT_EQ(hd::VoltageTabTexts(p)[0], "Head voltage setting(10V-30V)");
}

// White colours come last, so with ten colours and four white the first white is colour 6. In row
// W the column is white index x columns per white + group: white 1 group 1 gives 1 x 4 + 1 = 5
// with four groups, but 1 x 2 + 1 = 3 with dummy groups. In colour-white-colour mode groups 2 and
// 3 count as 0 and 1, so colour 5 group 3 gives 1 x 2 + 1 = 3.
TEST(VoltageLayout, CellMapFollowsTheWhiteModes) {
    struct Case {
        const char* name;
        int colours, whites, groups;
        int cwc, wcv, verPos;
        int colour, group;
        int cell; // -1: none
    };
    const Case cases[] = {
        {"eight colours: colour 7 in row O", 8, 0, 2, 0, 0, 0, 7, 1, CellIndex(hd::kRowO, 1)},
        {"eight, two white: white 1 after two columns", 8, 2, 2, 0, 0, 0, 7, 1, CellIndex(hd::kRowW, 3)},
        {"four white columns with four groups", 8, 2, 4, 0, 0, 0, 7, 1, CellIndex(hd::kRowW, 5)},
        {"dummy groups: two white columns", 8, 2, 4, 0, 0, 3, 7, 1, CellIndex(hd::kRowW, 3)},
        {"colour-white-colour: groups 2 and 3", 8, 4, 4, 1, 0, 0, 5, 3, CellIndex(hd::kRowW, 3)},
        {"colour-white-colour: group 0 has no cell", 8, 4, 4, 1, 0, 0, 5, 0, -1},
        {"white-colour-varnish, twelve colours", 12, 8, 2, 0, 1, 0, 9, 1, CellIndex(hd::kRowLm, 3)},
        {"the first white of ten colours", 10, 4, 2, 0, 0, 0, 6, 0, CellIndex(hd::kRowW, 0)},
        {"a colour the layout lists nowhere", 12, 0, 1, 0, 0, 0, 5, 0, -1},
        {"a column past the grid", 4, 0, 9, 0, 0, 0, 0, 8, -1},
    };
    for (const Case& c : cases) {
        PrintParam p = RangedLayout(c.colours, c.whites, c.groups);
        auto& h = p.MachineSettings.HeadArrangement;
        h.PrintHeadRowCWCMode = c.cwc;
        h.PrintHeadRowWCVMode = c.wcv;
        h.WhiteHeadVerPos = c.verPos;
        const auto cell = hd::VoltageCellOf(p, c.colour, c.group);
        // An absent cell becomes -1, so that one table covers placements with and without a cell.
        EXPECT_EQ(cell.value_or(-1), c.cell) << c.name;
    }
}

TEST(VoltageLayout, TheLayoutChooserLeavesTheLayoutsCellsEnabled) {
    EXPECT_EQ(EnabledCells(RangedLayout(4, 0, 2)),
              Cells({{hd::kRowK, {0, 1}}, {hd::kRowC, {0, 1}}, {hd::kRowM, {0, 1}}, {hd::kRowY, {0, 1}}}));
    EXPECT_EQ(
        EnabledCells(RangedLayout(6, 2, 1)),
        Cells({{hd::kRowK, {0}}, {hd::kRowC, {0}}, {hd::kRowM, {0}}, {hd::kRowY, {0}}, {hd::kRowW, {0, 1}}}));
    // For a layout the chooser does not know, the whole grid stays enabled rather than being
    // closed.
    EXPECT_EQ(EnabledCells(RangedLayout(9, 0, 1)).size(), 64u) << "an unlisted colour count";
    EXPECT_EQ(EnabledCells(RangedLayout(8, 0, 6)).size(), 64u);
    EXPECT_EQ(EnabledCells(RangedLayout(8, 2, 6)).size(), 56u) << "every row but O";

    // six colours in six groups with varnish: Lm heads whose second half is unused take no voltage
    PrintParam varnish = RangedLayout(6, 0, 6);
    varnish.MachineSettings.HeadArrangement.IfHasOil = 1;
    varnish.MachineSettings.HeadArrangement.MergeBit.assign(72, 0);
    // MergeBit has two entries for each head, 2 x 36 = 72. This is the second entry of colour 5
    // group 2, index 2 x 32 + 1 = 65, and -1 marks that half as unused. Only column 2 of row Lm is
    // disabled by it.
    varnish.MachineSettings.HeadArrangement.MergeBit[2 * (5 * 6 + 2) + 1] = -1;
    const auto enabled = hd::EnabledVoltageCells(varnish);
    EXPECT_FALSE(enabled[CellIndex(hd::kRowLm, 2)]);
    EXPECT_TRUE(enabled[CellIndex(hd::kRowLm, 1)]);
}

// Besides its text a label has a kind: Hidden takes the row's label away, and Keep leaves it as it
// stands.
TEST(VoltageLayout, RowLabelsFollowTheLayout) {
    PrintParam eight = RangedLayout(8, 0, 1);
    eight.MachineSettings.SpecialEightColor = 1;
    const auto labels = hd::VoltageRowLabels(eight);
    std::vector<std::string> texts;
    for (const auto& l : labels)
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"B", "G", "R", "Br"}));
    PrintParam varnish = RangedLayout(6, 2, 4);
    varnish.MachineSettings.HeadArrangement.OilColorNo = 1;
    EXPECT_EQ(hd::VoltageRowLabels(varnish)[2].kind, hd::RowLabel::Kind::Hidden);
    EXPECT_EQ(hd::VoltageRowLabels(RangedLayout(4, 0, 1))[0].kind, hd::RowLabel::Kind::Keep);
}

// Pair n is made of channels 2n and 2n + 1, and only the first decides whether it goes out.
// Channels 3 and 9 do have heads, but their pairs start with 2 and 8, which have none, so both are
// left out.
TEST(VoltageSet, PairsGoOutWhenTheirFirstChannelHasAVoltage) {
    PrintParam p = RangedLayout(4, 0, 2);
    p.MachineSettings.CurrentPrinter.HeadManufacturer = "KM1024";
    // channels 2 and 8 belong to no head: pairs 1 and 4 stay out
    p.MachineSettings.VoltageAndInk.VoltBit = {0, 1, 9, 3, 4, 5, 6, 7};
    auto cells = hd::FilledVoltageCells(p); // 15.0 everywhere: the list is empty
    cells[CellIndex(hd::kRowK, 0)] = 21.5f;
    cells[CellIndex(hd::kRowK, 1)] = 22;
    cells[CellIndex(hd::kRowM, 0)] = 25.6f; // held to what one byte carries
    cells[CellIndex(hd::kRowM, 1)] = 40;    // held to the range first
    const auto send = hd::BuildVoltageSend(p, cells);
    ASSERT_FALSE(send.block);
    struct Sent {
        int number, value, second;
    };
    // Pair 2 is channels 4 and 5, the two M heads. 25.6 gives 256 tenths and is cut to 255; 40 is
    // first held to 30 volts, 300 tenths, and then cut to 255 as well.
    const Sent expected[] = {{0, 215, 220}, {2, 255, 255}, {3, 150, 150}};
    ASSERT_EQ(send.commands.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(send.commands[i].number, expected[i].number);
        EXPECT_EQ(send.commands[i].value, expected[i].value);
        EXPECT_EQ(send.commands[i].second, expected[i].second);
    }
}

TEST(VoltageSet, OlderBoardsTakeTheBlockAndSingleChannelsGoOneByOne) {
    PrintParam p = RangedLayout(4, 0, 1);
    // The colours lead to channels out of order: K to 3, C to 0, M to 40 and Y to 1.
    p.MachineSettings.VoltageAndInk.VoltBit = {3, 0, 40, 1};
    hd::CellValues cells{};
    cells[CellIndex(hd::kRowK, 0)] = 25.6f;
    cells[CellIndex(hd::kRowC, 0)] = 12.3f;
    cells[CellIndex(hd::kRowM, 0)] = 20; // channel 40: past the block
    cells[CellIndex(hd::kRowY, 0)] = 5;  // below the range
    p.MachineSettings.OutputInterface = "UV_USB";
    const auto block = hd::BuildVoltageSend(p, cells);
    ASSERT_TRUE(block.block);
    // 256 tenths would wrap to 0 in one byte, so the value has to be limited before it is
    // narrowed.
    EXPECT_EQ(block.blockBytes[3], 255) << "25.6 V is not sent as 0";
    EXPECT_EQ(block.blockBytes[0], 123);
    EXPECT_EQ(block.blockBytes[1], 100);

    p.MachineSettings.OutputInterface = "UV_USB_V3";
    const auto table = hd::BuildVoltageSend(p, cells);
    // The table is in channel order, 0, 1, 3, 40, not in head order, and unlike the block it has
    // room for channel 40. A second value of -1 says that the command carries one channel only.
    ASSERT_EQ(table.commands.size(), 4u);
    EXPECT_EQ(table.commands[0].number, 0);
    EXPECT_EQ(table.commands[0].value, 123);
    EXPECT_EQ(table.commands[0].second, -1);
    EXPECT_EQ(table.commands[3].number, 40);
}

TEST(VoltageSet, TheLayoutDecidesWhatGoesOut) {
    PrintParam eight = RangedLayout(8, 0, 1);
    eight.MachineSettings.OutputInterface = "UV_USB";
    eight.MachineSettings.VoltageAndInk.VoltBit = {0, 1, 2, 3, 4, 5, 6, 7};
    auto cells = hd::FilledVoltageCells(eight);
    // Row O is colour 7 on channel 7. 99 is held to 30 volts and the resulting 300 tenths to 255.
    cells[CellIndex(hd::kRowO, 0)] = 99; // row O is held to the range like the others
    const auto send = hd::BuildVoltageSend(eight, cells);
    EXPECT_FALSE(send.block) << "the eight-colour layout always sends the channel table";
    ASSERT_EQ(send.commands.size(), 8u);
    EXPECT_EQ(send.commands[7].value, 255);

    PrintParam twelve = RangedLayout(12, 0, 2);
    // Every head gets a channel, so it is the twelve-colour layout, and not a missing assignment,
    // that leaves nothing to send.
    twelve.MachineSettings.VoltageAndInk.VoltBit.assign(24, 1);
    const auto nothing = hd::BuildVoltageSend(twelve, hd::FilledVoltageCells(twelve));
    EXPECT_TRUE(nothing.commands.empty());
    EXPECT_FALSE(nothing.block);
}

} // namespace
