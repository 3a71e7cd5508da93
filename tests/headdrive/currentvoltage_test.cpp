/*
 * Checks the text grid that shows each head's present voltage. A print record is built with a
 * chosen colour, white and group layout, InitialVoltageTexts marks the cells that layout uses with
 * "N/A", and ShowCurrentVoltages then overwrites the cells whose head leads to a channel in the
 * voltage table. The fill has to come first, because the refresh leaves a cell it cannot resolve
 * as it was. Expected cells are compared as index lists, so both sides must be in ascending order.
 */
#include "headdrive/currentvoltage.h"

#include "params/printparam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hd = headdrive;
using hd::CellIndex;

// Head number and channel are the same here: with four groups, colour 1 group 2 is head 6 on
// channel 6. Tests that need a broken assignment overwrite single entries afterwards.
PrintParam Layout(int colours, int whites, int groups) {
    PrintParam p;
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = colours;
    h.WhiteColorNo = whites;
    h.GroupNo = groups;
    for (int a = 0; a < colours; ++a)
        for (int j = 0; j < groups; ++j) {
            h.HeadArrayOrder.push_back(std::to_string(a) + "," + std::to_string(j));
            // channels in head-number order
            p.MachineSettings.VoltageAndInk.VoltBit.push_back(a * groups + j);
        }
    return PrintParam(p); // the record copies only explicitly
}

// The cells holding `text`, as indexes.
std::vector<int> CellsWith(const hd::CellTexts& texts, const std::string& text) {
    std::vector<int> cells;
    for (int i = 0; i < hd::kGridCells; ++i)
        if (texts[static_cast<std::size_t>(i)] == text)
            cells.push_back(i);
    return cells;
}

std::vector<int> Block(int lastRow, int columns) {
    std::vector<int> cells;
    for (int row = 0; row <= lastRow; ++row)
        for (int column = 0; column < columns; ++column)
            cells.push_back(CellIndex(row, column));
    return cells;
}

// Sixteen heads use 16 of the 64 cells, which leaves 48 empty. The table holds tenths of a volt,
// so 215 reads "21.5". Row Y column 3 is channel 15, whose zero is shown as "0.0" and not left as
// "N/A".
TEST(CurrentVoltage, FourByFourIsPrefilledAndShowsEachHeadsChannel) {
    const PrintParam p = Layout(4, 0, 4);
    hd::CellTexts texts = hd::InitialVoltageTexts(p);
    EXPECT_EQ(CellsWith(texts, "N/A"), Block(hd::kRowY, 4));
    EXPECT_EQ(CellsWith(texts, "").size(), 48u);

    hd::VoltageTable table{};
    table[0] = 200;
    table[1] = 215;
    table[2] = 255;
    hd::ShowCurrentVoltages(p, table, texts);
    EXPECT_EQ(texts[CellIndex(hd::kRowK, 0)], "20.0");
    EXPECT_EQ(texts[CellIndex(hd::kRowK, 1)], "21.5");
    EXPECT_EQ(texts[CellIndex(hd::kRowK, 2)], "25.5");
    EXPECT_EQ(texts[CellIndex(hd::kRowY, 3)], "0.0");
    EXPECT_EQ(CellsWith(texts, "N/A").size(), 0u);
}

TEST(CurrentVoltage, CellsNoPlacementReachesKeepTheirText) {
    PrintParam p = Layout(4, 0, 8);
    p.MachineSettings.VoltageAndInk.VoltBit[1] = -1;             // head (0,1)
    p.MachineSettings.VoltageAndInk.VoltBit[2] = 128;            // past the table
    p.MachineSettings.HeadArrangement.HeadArrayOrder[3] = "7,7"; // head (0,3) is named nowhere
    hd::CellTexts texts = hd::InitialVoltageTexts(p);
    EXPECT_EQ(CellsWith(texts, "N/A"), Block(hd::kRowY, 8));
    hd::VoltageTable table{};
    table.fill(180);
    // The second refresh works on texts the first has already changed, so a kept cell must survive
    // repetition too.
    for (int refresh = 0; refresh < 2; ++refresh)
        hd::ShowCurrentVoltages(p, table, texts);
    std::vector<int> kept = {CellIndex(hd::kRowK, 1), CellIndex(hd::kRowK, 2), CellIndex(hd::kRowK, 3)};
    // The fill marks all eight columns of these rows, but the refresh is expected to leave columns
    // 6 and 7 alone. With the three broken heads that makes 11 kept cells, and 32 - 11 = 21 cells
    // showing "18.0".
    for (int row = hd::kRowK; row <= hd::kRowY; ++row)
        for (int column : {6, 7})
            kept.push_back(CellIndex(row, column));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(CellsWith(texts, "N/A"), kept);
    EXPECT_EQ(CellsWith(texts, "18.0").size(), 32u - kept.size());
}

TEST(CurrentVoltage, EightColoursWithoutWhiteFillEveryRow) {
    PrintParam p = Layout(8, 0, 2);
    p.MachineSettings.SpecialEightColor = 1;
    const hd::CellTexts texts = hd::InitialVoltageTexts(p);
    EXPECT_EQ(CellsWith(texts, "N/A"), Block(hd::kRowO, 2));
    const auto labels = hd::VoltageRowLabels(p);
    EXPECT_EQ(labels[3].text, "Br");
}

TEST(CurrentVoltage, ColourWhiteColourShowsTheMiddleWhiteHeads) {
    PrintParam p = Layout(8, 4, 4);
    p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    hd::VoltageTable table{};
    // Each channel carries its own number as its voltage, so a cell's text tells which channel it
    // was read from: "1.8" is channel 18, colour 4 group 2.
    for (std::size_t ch = 0; ch < table.size(); ++ch)
        table[ch] = static_cast<std::int32_t>(ch);
    hd::CellTexts texts = hd::InitialVoltageTexts(p);
    hd::ShowCurrentVoltages(p, table, texts);
    // W0..W7: heads 2 and 3 of colours 4 to 7 (head number = channel = colour x 4 + group)
    std::vector<std::string> row;
    for (int column = 0; column < 8; ++column)
        row.push_back(texts[static_cast<std::size_t>(CellIndex(hd::kRowW, column))]);
    EXPECT_EQ(row, (std::vector<std::string>{"1.8", "1.9", "2.2", "2.3", "2.6", "2.7", "3.0", "3.1"}));
}

TEST(CurrentVoltage, WhiteFillsStayWithinTheGrid) {
    // white index -1 (five colours, no white rows) and runs past the white sequence write nothing outside
    for (const PrintParam& p : {Layout(5, 0, 8), Layout(12, 8, 8), Layout(7, 0, 4)}) {
        const hd::CellTexts texts = hd::InitialVoltageTexts(p);
        EXPECT_GT(CellsWith(texts, "N/A").size(), 0u);
    }
    // One white colour with eight groups takes the whole of row W, in addition to the four colour
    // rows.
    const hd::CellTexts fiveWhite = hd::InitialVoltageTexts(Layout(5, 1, 8));
    std::vector<int> expected = Block(hd::kRowY, 8);
    for (int column = 0; column < 8; ++column)
        expected.push_back(CellIndex(hd::kRowW, column));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(CellsWith(fiveWhite, "N/A"), expected);
}

} // namespace
