/*
 * Checks the conversions between the system settings pages and the parameters: list texts, the
 * grid of print modes, the head table and the choice of printer. Most tests load parameters with a
 * few keys of their own, turn them into what a page shows, edit that, store it and compare the
 * resulting lists. The printer tests write the configuration files before loading, because the
 * printer list is read from them. The head colour and basic choice tests work without parameters.
 */
#include "settings/basicsettings.h"
#include "settings/headtable.h"
#include "settings/modegrid.h"
#include "settings/printercatalog.h"
#include "settings/systemlists.h"

#include "params/headlayout.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::ParamTest;

class SystemListsTest : public ParamTest {};

TEST_F(SystemListsTest, EditableLinesSplitAtTheirSeparatorsAndDropEmptyPieces) {
    PrintParam& p = LoadWith({}, {{"PassList", "4&8"}, {"StripWidthList", "5"}});
    // Each number names the text box a line comes from: 1088 is the strip widths, 1084 the passes,
    // 1081 the total speeds and 1087 the total passes. The number also decides which separators
    // count.
    settings::StoreListLines(p, {{1088, "10,20&30"}, {1084, "&&4&"}, {1081, "1&2"}, {1087, "x,y&3"}});
    EXPECT_EQ(p.PrintModeLists.StripWidthList, (IntList{10, 20, 30}));
    EXPECT_EQ(p.PrintModeLists.PassList, (StringList{"4"}));
    EXPECT_EQ(p.PrintModeLists.TotalSpeedList, (StringList{"1", "2"}));
    // the total pass list splits at "&" only
    EXPECT_EQ(p.PrintModeLists.ToTalPassList, (StringList{"x,y", "3"}));
    // Text that is no number becomes 0 and is not dropped, so the entries after it keep their
    // positions.
    settings::StoreListLines(p, {{1088, "7,abc&9"}});
    EXPECT_EQ(p.PrintModeLists.StripWidthList, (IntList{7, 0, 9}));
    // a box not handed in keeps its list
    EXPECT_EQ(p.PrintModeLists.PassList, (StringList{"4"}));
}

TEST_F(SystemListsTest, LinesShowEveryListJoinedWithRealsInFixedDecimals) {
    PrintParam& p = LoadWith({}, {{"HeadHoriPosList", "0&12.26"}, {"HeadVerPosList", "1.5&0"}});
    // Keyed by control number, so the size check below counts distinct numbers; two lines sharing
    // one would make it fall short.
    std::map<int, std::string> lines;
    for (const auto& line : settings::ListLines(p))
        lines[line.control] = line.text;
    EXPECT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[1078], "720*600&720*900");
    EXPECT_EQ(lines[1083], "0,0,0&1,0,0");
    // The decimals depend on the list: one for the horizontal positions, so 12.26 shows as 12.3,
    // and four for the vertical ones. Zero is a bare "0" in both.
    EXPECT_EQ(lines[1092], "0&12.3");
    EXPECT_EQ(lines[1096], "1.5000&0");
}

class ModeGridTest : public ParamTest {
protected:
    PrintParam& LoadModes(const std::string& resolutions, const std::string& params,
                          const std::string& names) {
        return LoadWith({{"PrinterResolution", "300"}}, {{"ResolutionList", resolutions},
                                                         {"PrintTypeParamList", params},
                                                         {"PrintTypeDisplayList", names},
                                                         {"PassList", "1&2&4&8"}});
    }
};

TEST_F(ModeGridTest, ResolutionsGoInOrderOfHorizontalThenVerticalDpi) {
    PrintParam& p = LoadModes("360*600&720*600&720*900", "0,0,0", "a");
    const settings::ModeGrid grid = settings::ModeGridFromParams(p);
    struct Case {
        const char* h;
        const char* v;
        int column;
        bool exists;
    };
    // The grid has 360*600, 720*600 and 720*900 as columns 0 to 2. For a missing resolution, the
    // column is where it would be inserted: 540*600 goes before column 1, and 720*1200 at the end.
    // The comparison is by number; as text, "1200" would come before "600".
    for (const Case& c :
         {Case{"540", "600", 1, false}, Case{"720", "1200", 3, false}, Case{"720", "600", 1, true},
          Case{"180", "300", 0, false}, Case{"720", "800", 2, false}}) {
        const auto place = settings::PlaceResolution(grid, c.h, c.v);
        EXPECT_EQ(place.column, c.column) << c.h << "*" << c.v;
        EXPECT_EQ(place.exists, c.exists) << c.h << "*" << c.v;
    }
}

TEST_F(ModeGridTest, EntriesLandInTheirRowsAndStoreBackWithNamesKeepingModesNoRowShows) {
    // A mode entry a,b,c starts with the index of its resolution, and the display names run
    // parallel to the entries. The five modes here include two, "bad" and "bad2", that fit no row.
    PrintParam& p =
        LoadModes("360*600&720*600", "0,0,2&1,2,2&1,3,1&0,4,1&1,1,0", "plain&fine&random4&bad&bad2");
    settings::ModeGrid grid = settings::ModeGridFromParams(p);
    ASSERT_EQ(grid.size(), 2u);
    // b = 0 shows in row 1 whatever c is
    EXPECT_TRUE(grid[0].cells[0].ticked);
    EXPECT_EQ(grid[0].cells[0].text, "plain");
    EXPECT_TRUE(grid[1].cells[3].ticked); // row 4: b 2, c 2
    EXPECT_EQ(grid[1].cells[3].text, "fine");
    EXPECT_TRUE(grid[1].cells[6].ticked); // row 7: b 3, c 1
    // b 4 and (1, 0) have no row
    int ticked = 0;
    for (const auto& column : grid)
        ticked += static_cast<int>(std::count_if(column.cells.begin(), column.cells.end(),
                                                 [](const settings::ModeCell& c) { return c.ticked; }));
    // Three of the five modes have a tick. The other two are held only in the parameters, so
    // storing has to pick them up from there.
    EXPECT_EQ(ticked, 3);

    grid[1].cells[3].text.clear(); // row 4 under 720*600: automatic name
    settings::StoreModeGrid(p, grid);
    EXPECT_EQ(p.PrintModeLists.ResolutionList, (StringList{"360*600", "720*600"}));
    // the modes no row shows stay with their resolution, after its shown ones
    EXPECT_EQ(p.PrintModeLists.PrintTypeParamList, (StringList{"0,0,0", "0,4,1", "1,2,2", "1,3,1", "1,1,0"}));
    // The names are reordered together with their modes. The emptied cell is named from its
    // resolution and pass count: b = 2 picks 4 from PassList, and 4 * 600 / 300 = 8.
    EXPECT_EQ(p.PrintModeLists.PrintTypeDisplayList,
              (StringList{"plain", "bad", "720*600(8 pass)", "random4", "bad2"}));
}

TEST_F(ModeGridTest, NoTicksLeaveEmptyModeListsAndKeepEveryColumn) {
    PrintParam& p = LoadModes("360*600&720*600", "0,0,0", "a");
    settings::ModeGrid grid = settings::ModeGridFromParams(p);
    // The cell keeps its text "a"; the tick alone decides whether a mode is stored.
    grid[0].cells[0].ticked = false;
    settings::StoreModeGrid(p, grid);
    EXPECT_TRUE(p.PrintModeLists.PrintTypeParamList.empty());
    EXPECT_TRUE(p.PrintModeLists.PrintTypeDisplayList.empty());
    // A resolution stays in the list even when no mode uses it any longer.
    EXPECT_EQ(p.PrintModeLists.ResolutionList.size(), 2u);
}

TEST_F(ModeGridTest, EntriesThatCannotBeShownOrNamedAreSkippedAndLogged) {
    // resolution 5 has no column; "1,," is not three numbers; a name list shorter than the modes
    PrintParam& p = LoadModes("720*600", "5,0,0&1,,&0,2,2", "x");
    // Cleared after loading, so the messages found below come from building and storing the grid.
    ClearCommandLog();
    settings::ModeGrid grid = settings::ModeGridFromParams(p);
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_TRUE(grid[0].cells[3].ticked);
    // Names go by position in the mode list: "x" belongs to the skipped first entry, and the third
    // has none. It must not slide down to the first mode that can be shown.
    EXPECT_EQ(grid[0].cells[3].text, "");
    EXPECT_NE(CommandLog().find("which has no column"), std::string::npos);

    // no PassList entry for b, or no PrinterResolution: the header alone, logged
    p.PrintModeLists.PassList = {"1"};
    // b = 2 needs a third PassList entry and there is one in all, so the stored name is just the
    // resolution.
    settings::StoreModeGrid(p, grid);
    EXPECT_EQ(p.PrintModeLists.PrintTypeDisplayList, (StringList{"720*600"}));
    p.PrintModeLists.PassList = {"1", "2", "4"};
    p.MachineSettings.PrinterResolution = 0;
    // The pass list is long enough again, so the missing PrinterResolution alone makes the
    // automatic name empty.
    EXPECT_EQ(settings::AutoModeName(p, "720*600", 2), "");
    EXPECT_NE(CommandLog().find("no pass count"), std::string::npos);
}

class HeadTableTest : public ParamTest {};

TEST_F(HeadTableTest, ShortListsReadZeroAndGrowOnStore) {
    // page 0 raised ColorNo x GroupNo to 4 x 2 over lists made for 4 heads
    PrintParam& p =
        LoadWith({}, {{"MergeBit", "0,1&2,3&4,5&6,7"}, {"VoltBit", "1&2"}, {"HeadHoriPosList", "1.5"}});
    // Changing the count directly leaves the loaded lists at their old lengths, which is the state
    // the table has to cope with.
    p.MachineSettings.HeadArrangement.GroupNo = 2;
    const int n = settings::HeadPositionCount(p);
    ASSERT_EQ(n, 8);
    EXPECT_TRUE(settings::HeadListsShort(p, n));
    settings::HeadTableTexts texts = settings::HeadTableFromParams(p, n);
    ASSERT_EQ(texts[1].size(), 8u);
    // This row shows the second bit of each MergeBit pair: head 1 has the pair 2,3 and shows "3".
    // Head 7 lies past the loaded pairs and shows "0".
    EXPECT_EQ(texts[1][1], "3");
    EXPECT_EQ(texts[1][7], "0");
    EXPECT_EQ(texts[6][1], "2");
    EXPECT_EQ(texts[6][5], "0");
    EXPECT_EQ(texts[7][0], "1.500");
    EXPECT_EQ(texts[7][3], "0");
    texts[1][7] = "9";
    texts[0][6] = "M,1";
    // Row 3 holds the IsPrinted values. Text that is no number is stored as 0, as IsPrinted[7]
    // shows below.
    texts[3][7] = "no number";
    settings::StoreHeadTable(p, texts, n);
    const auto& heads = p.MachineSettings.HeadArrangement;
    // Two bits for each of the 8 heads. The edited bit of head 7 is at 2 * 7 + 1 = 15.
    ASSERT_EQ(heads.MergeBit.size(), 16u);
    EXPECT_EQ(heads.MergeBit[0], 0); // the first bit of a pair is never touched
    EXPECT_EQ(heads.MergeBit[15], 9);
    EXPECT_EQ(heads.HeadArrayOrder.size(), 8u);
    // The table shows a colour label, but the list holds a coordinate, so the text is converted
    // when stored and has to convert back to the same label.
    EXPECT_EQ(heads.HeadArrayOrder[6], ConvertColorLabelToCoord(p, "M,1"));
    EXPECT_EQ(ConvertCoordToColorLabel(p, heads.HeadArrayOrder[6]), "M,1");
    EXPECT_EQ(heads.IsPrinted.size(), 8u);
    EXPECT_EQ(heads.IsPrinted[7], 0);
    // No cell of this row was edited, yet its list grew from 2 to 8: storing brings the lists up
    // to the head count whether or not they changed.
    EXPECT_EQ(p.MachineSettings.VoltageAndInk.VoltBit.size(), 8u);
    EXPECT_FALSE(settings::HeadListsShort(p, n));
}

TEST_F(HeadTableTest, NoHeadsGiveNoColumnsAndLongListsAreNotCut) {
    PrintParam& p = LoadWith({}, {{"IsPrinted", "1&1&1&1&1&1"}});
    EXPECT_TRUE(settings::HeadTableFromParams(p, 0)[0].empty());
    // Four columns are stored over a list of six, and the entries past the fourth stay.
    settings::StoreHeadTable(p, settings::HeadTableFromParams(p, 4), 4);
    EXPECT_EQ(p.MachineSettings.HeadArrangement.IsPrinted.size(), 6u);
}

TEST(ColorHeadCell, ColoursByTheNameBeforeTheComma) {
    struct Case {
        const char* label;
        int special;
        settings::CellColours colours;
    };
    // The number after the comma plays no part. Unknown names turn grey, and matching is exact:
    // "k" is not "K", and "W10" is unknown although "W3" is white. The second field matters for
    // "G", which is green with 1 and grey with 0.
    const Case cases[] = {{"K,0", 0, {34, 24, 21, true}},      {"LC,2", 0, {126, 206, 244, false}},
                          {"W3,0", 0, {255, 255, 255, false}}, {"W,1", 0, {255, 255, 255, false}},
                          {"G,0", 1, {0, 255, 0, false}},      {"G,0", 0, {128, 128, 128, false}},
                          {"Gr,0", 0, {0, 255, 0, false}},     {"Br,0", 0, {160, 82, 45, true}},
                          {"k,0", 0, {128, 128, 128, false}},  {"W10,0", 0, {128, 128, 128, false}}};
    for (const Case& c : cases) {
        const auto got = settings::ColorHeadCell(c.label, c.special);
        EXPECT_EQ(std::tuple(got.red, got.green, got.blue, got.whiteText),
                  std::tuple(c.colours.red, c.colours.green, c.colours.blue, c.colours.whiteText))
            << c.label;
    }
}

class PrinterCatalogTest : public ParamTest {
protected:
    static Printer Make(const std::string& name, const std::string& head, int colors, int groups,
                        const std::string& series = {}) {
        Printer p = BasicPrinter(name);
        p.keys["ColorNo"] = std::to_string(colors);
        p.keys["GroupNo"] = std::to_string(groups);
        p.keys["HeadManufacturer"] = head;
        // Without a series the key is left out altogether, not written empty.
        if (!series.empty())
            p.keys["PrinterSeries"] = series;
        std::string order;
        // Colours change fastest: 3 colours and 4 groups give "0,0&1,0&2,0&0,1" and so on, 12
        // heads in all.
        for (int i = 0; i < colors * groups; ++i)
            order += (i ? "&" : "") + std::to_string(i % colors) + "," + std::to_string(i / colors);
        p.listKeys["HeadArrayOrder"] = order;
        return p;
    }
    // The list has the system file's printers first, though it is written last here: entry 0 is
    // Gen5, 1 and 2 are the two printers called Twin, and 3 is Other. Tests use these indexes
    // directly.
    void WriteFolder() {
        WriteCfgFile("b.ini", {Make("Twin", "KM1024i", 6, 2, "S2"), Make("Other", "Xaar1201", 8, 1, "S2")});
        WriteSystemFile({Make("Gen5", "Ricoh Gen5", 3, 4, "S1"), Make("Twin", "KM512", 4, 1, "S1")});
    }
};

TEST_F(PrinterCatalogTest, GridRowsHeadTextsAndFilters) {
    WriteFolder();
    Load();
    const auto entries = LoadPrinterList();
    ASSERT_EQ(entries.size(), 4u);
    const auto rows = settings::PrinterRows(entries, {}, true);
    ASSERT_EQ(rows.size(), 4u);
    // The number after the x is the colour count, 3, not the 12 heads that 3 colours in 4 groups
    // make.
    EXPECT_EQ(rows[0].cells[4], "Ricoh Gen5 x3");
    EXPECT_EQ(rows[2].cells[0], "Twin");
    EXPECT_EQ(rows[2].cells[4], "KM1024i x6");
    EXPECT_EQ(rows[3].cells[4], "Xaar1201 x8");
    // the first of two printers of one name wins
    EXPECT_EQ(settings::FindPrinterEntry(entries, "Twin"), 1);
    EXPECT_EQ(settings::FindPrinterEntry(entries, "None"), -1);

    const auto sets = settings::BuildFilterSets(entries);
    EXPECT_EQ(sets[0], (std::set<std::string>{"S1", "S2"}));
    // An empty choice filters nothing. Slot 0 holds the series and slot 1 the head, and a row has
    // to match every slot that is filled.
    settings::PrinterFilterChoice choice;
    choice[0] = "S2";
    EXPECT_EQ(settings::PrinterRows(entries, choice, false).size(), 2u);
    choice[1] = "KM1024i";
    const auto filtered = settings::PrinterRows(entries, choice, false);
    ASSERT_EQ(filtered.size(), 1u);
    // `entry` is the index in the full list, not the row in the filtered one, so a selected row
    // still leads to the right printer.
    EXPECT_EQ(filtered[0].entry, 2);
    // the show-all flag ignores the filters
    EXPECT_EQ(settings::PrinterRows(entries, choice, true).size(), 4u);
}

TEST_F(PrinterCatalogTest, SwitchAndCancelRestoreBothKeys) {
    WriteFolder();
    PrintParam& p = Load();
    const auto entries = LoadPrinterList();
    // Taken before the switch, since the restore below needs the old pair of file and index.
    const settings::PrinterAtStart start = settings::CurrentPrinterAtStart(p);
    ASSERT_TRUE(settings::SwitchCurrentPrinter(p, entries[3]));
    // A printer is identified by two keys, its file and its place in that file. Entry 3 is the
    // second printer of b.ini, hence index 1; the system file is written as "0".
    EXPECT_EQ(p.SystemSettings.PrinterIni, "b.ini");
    EXPECT_EQ(p.SystemSettings.Printer, 1);
    EXPECT_EQ(CurrentPrinterName(p), "Other");
    EXPECT_NE(folder.Read("quillon.ini").find("PrinterIni=b.ini"), std::string::npos);

    EXPECT_TRUE(settings::RestorePrinterAtStart(p, start));
    EXPECT_EQ(p.SystemSettings.PrinterIni, "0");
    EXPECT_EQ(p.SystemSettings.Printer, 0);
    EXPECT_EQ(CurrentPrinterName(p), "Gen5");
    EXPECT_NE(folder.Read("quillon.ini").find("PrinterIni=0"), std::string::npos);
    // The current printer already is the one from the start, so there is nothing to restore and
    // the result is false.
    EXPECT_FALSE(settings::RestorePrinterAtStart(p, start));
}

TEST_F(PrinterCatalogTest, AnEntryNamingAFileOutsideCfgIsRefused) {
    WriteFolder();
    PrintParam& p = Load();
    PrinterListEntry entry;
    entry.File = "../quillon.ini";
    EXPECT_FALSE(settings::SwitchCurrentPrinter(p, entry));
    // The refusal comes before any key is changed, so the printer in use stays selected.
    EXPECT_EQ(p.SystemSettings.PrinterIni, "0");
}

TEST(BasicSettings, OutputBitWidthItemsAndDirectionFallback) {
    EXPECT_EQ(settings::OutputBitWidthItem(16), 0);
    EXPECT_EQ(settings::OutputBitWidthItem(24), 2);
    EXPECT_EQ(settings::OutputBitWidthItem(64), 4);
    // A width with no item gives an empty optional; 0 could not signal that, because it is the
    // item for 16.
    EXPECT_FALSE(settings::OutputBitWidthItem(40).has_value());
    // Ties the test to the size of the table: adding or removing a locked control means changing
    // this number too.
    EXPECT_EQ(std::size(settings::kLockedControls), 43u);
    for (const auto& choice : settings::BasicChoices()) {
        // 7 matches no item of any choice. Controls 1701 and 1702 then fall back to their first
        // item, and the others report -1 for no selection.
        const int fallback = choice.control == 1701 || choice.control == 1702 ? 0 : -1;
        EXPECT_EQ(settings::ChoiceItem(choice, 7), fallback) << choice.control;
        EXPECT_EQ(settings::ChoiceItem(choice, 1), 1);
    }
}

} // namespace
