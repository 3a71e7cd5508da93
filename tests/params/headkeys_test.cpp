// The head arrangement keys and the print-mode lists as the reader takes them and the savers write them.

#include "params/headlayout.h"
#include "params/keytable.h"
#include "tests/params/layout_fixture.h"

#include <gtest/gtest.h>

using testsupport::LayoutTest;

TEST_F(LayoutTest, HeadKeyRanges) {
    // The limits of some keys depend on others. With 256 holes a head, 300 blank holes before give
    // 0, while 256 after are kept. AdjustHoleNo may reach holes times groups: 256 * 4 = 1024 is
    // kept and 1025 gives 0. A value out of range and a missing key can differ:
    // OilInkThickness=120 gives 8, a missing one 0.
    struct Case {
        Keys keys;
        const char* key; // the key checked; missing from `keys` means missing from the file
        int expected;
        // A pointer to the record's field lets one loop check fields of the same type by name.
        int32_t HeadArrangementRecord::*field;
    } cases[] = {
        {{{"OilInkThickness", "120"}}, "OilInkThickness", 8, &HeadArrangementRecord::OilInkThickness},
        {{}, "OilInkThickness", 0, &HeadArrangementRecord::OilInkThickness},
        {{}, "IfHasOil", 0, &HeadArrangementRecord::IfHasOil},
        {{{"IfHasOil", "5"}}, "IfHasOil", 1, &HeadArrangementRecord::IfHasOil},
        {{{"HeadHoleNo", "256"}, {"PreBlankHoleNo", "300"}},
         "PreBlankHoleNo",
         0,
         &HeadArrangementRecord::PreBlankHoleNo},
        {{{"HeadHoleNo", "256"}, {"PostBlankHoleNo", "256"}},
         "PostBlankHoleNo",
         256,
         &HeadArrangementRecord::PostBlankHoleNo},
        {{{"HeadHoleNo", "256"}, {"GroupNo", "4"}, {"AdjustHoleNo", "1024"}},
         "AdjustHoleNo",
         1024,
         &HeadArrangementRecord::AdjustHoleNo},
        {{{"HeadHoleNo", "256"}, {"GroupNo", "4"}, {"AdjustHoleNo", "1025"}},
         "AdjustHoleNo",
         0,
         &HeadArrangementRecord::AdjustHoleNo},
        {{{"WhiteColorNo", "1"}, {"WhiteHeadVerPos", "-9999"}},
         "WhiteHeadVerPos",
         -9999,
         &HeadArrangementRecord::WhiteHeadVerPos},
        {{{"WhiteColorNo", "1"}, {"WhiteHeadVerPos", "-10000"}},
         "WhiteHeadVerPos",
         0,
         &HeadArrangementRecord::WhiteHeadVerPos},
        {{{"PrintHeadRowWCVMode", "3"}},
         "PrintHeadRowWCVMode",
         0,
         &HeadArrangementRecord::PrintHeadRowWCVMode},
        {{{"CWCModeStyle", "9"}}, "CWCModeStyle", 9, &HeadArrangementRecord::CWCModeStyle},
    };
    // Each case is loaded afresh with only its own keys added. The key's name serves the failure
    // message alone.
    for (const auto& c : cases)
        EXPECT_EQ(LoadWith(c.keys).MachineSettings.HeadArrangement.*c.field, c.expected) << c.key;

    auto& cal = LoadWith({}).MachineSettings.Calibration;
    EXPECT_EQ(cal.CaliLineWidthVer, 1); // the read default 0 lies outside 1..99
    // 99 is the upper end of the range and is itself allowed.
    EXPECT_EQ(LoadWith({{"CaliLineWidthHori", "99"}}).MachineSettings.Calibration.CaliLineWidthHori, 99);
}

TEST_F(LayoutTest, HeadListsAndTheMergeBitKeySpellings) {
    // The number list splits at both ',' and '&', the text list at '|', and both skip empty
    // entries: "1.5,2&&3" gives three numbers and "a|b||c" three texts.
    auto& h = LoadWith({{"ColorNo", "2"}, {"GroupNo", "2"}}, {{"HeadArrayOrder", "0,0&0,1&1,0&1,1"},
                                                              {"OilHeadsParam", "a|b||c"},
                                                              {"HeadHoriPosList", "1.5,2&&3"},
                                                              {"Temperature", "30,32,34"}})
                  .MachineSettings.HeadArrangement;
    EXPECT_EQ(h.HeadArrayOrder.size(), 4u);
    // Row and column are looked up in the order list just loaded: "1,0" is its third entry, so the
    // index is 2.
    EXPECT_EQ(GetHeadIndex(1, 0), 2);
    EXPECT_EQ(h.OilHeadsParam, (StringList{"a", "b", "c"}));
    EXPECT_EQ(h.HeadHoriPosList, (DoubleList{1.5, 2, 3}));
    // A short list is filled with zeros up to eight entries. This reads the current parameters,
    // which the load above has set.
    EXPECT_EQ(CurrentPrintParam()->MachineSettings.Temperature, (IntList{30, 32, 34, 0, 0, 0, 0, 0}));

    // Eight is a minimum and not a cap, so ten entries stay ten.
    EXPECT_EQ(LoadWith({}, {{"Temperature", "1,2,3,4,5,6,7,8,9,10"}}).MachineSettings.Temperature.size(),
              10u);
    // The reader takes the key with a trailing space and in lower case too, so files with either
    // spelling keep their values.
    for (const char* spelling : {"MergeBit", "MergeBit ", "mergebit"})
        EXPECT_EQ(LoadWith({}, {{spelling, "-1,2&3"}}).MachineSettings.HeadArrangement.MergeBit,
                  (IntList{-1, 2, 3}))
            << "'" << spelling << "'";
}

TEST_F(LayoutTest, PrintModeLists) {
    auto& lists = LoadWith({{"PrintTypeID", "1"}}, {{"StripWidthList", "5,10&15"},
                                                    {"PrintTypeParamList", "0,1,0&2,3,1"},
                                                    {"InkLevelBitList", "1&&2"},
                                                    {"DirectionList", "a & b"}})
                      .PrintModeLists;
    EXPECT_EQ(lists.StripWidthList, (IntList{5, 10, 15}));
    // An entry here is a group of numbers, so only '&' separates entries and the commas stay
    // inside them.
    EXPECT_EQ(lists.PrintTypeParamList, (StringList{"0,1,0", "2,3,1"}));
    EXPECT_EQ(lists.InkLevelBitList, (IntList{1, 2}));
    EXPECT_EQ(lists.DirectionList, (StringList{"a ", " b"})); // entries are not trimmed
    // 2 is no valid switch value and falls back to 0; the 1 of the second key is kept and checked
    // below from the same load.
    EXPECT_EQ(LoadWith({}, {{"IfAutoIncData", "2"}, {"IfDumpDexData", "1"}}).PrintModeLists.IfAutoIncData, 0);
    EXPECT_EQ(CurrentPrintParam()->PrintModeLists.IfDumpDexData, 1);
}

TEST_F(LayoutTest, SpeedListFollowsTheHorizontalResolutionOfThePrintType) {
    // The first number of a print type picks a resolution, whose horizontal part is looked up in
    // HoriPrintResolutionList; the position found there picks the speed entry. Print type 0 names
    // 720*600, 720 is entry 1, and entry 1 of TotalSpeedList is "4,5". With two bits the same
    // position picks "8,9" from the other list.
    Keys lists = {{"ResolutionList", "720*600&1440*600&360*600"},
                  {"PrintTypeParamList", "0,0,0&1,0,0&2,0,0&9,0,0&1,0"},
                  {"HoriPrintResolutionList", "360&720"},
                  {"TotalSpeedList", "1,2,3&4,5"},
                  {"TotalSpeedListFor2Bits", "7&8,9"}};
    struct Case {
        const char* printType;
        const char* bits;
        bool twoBitList;
        StringList expected;
    } cases[] = {
        {"0", "1", true, {"4", "5"}},
        {"1", "1", true, {"1", "2", "3"}}, // 1440 is not listed: entry 0
        {"2", "1", true, {"1", "2", "3"}},
        {"0", "2", true, {"8", "9"}},
        {"0", "2", false, {"4", "5"}}, // no two-bit speeds: the one-bit list
        {"3", "1", true, {}},          // a print type naming no resolution leaves the list empty
        {"4", "1", true, {}},          // an incomplete print type likewise
    };
    for (const auto& c : cases) {
        // A copy, because erasing the key from the shared set would take it from the later cases
        // too.
        Keys l = lists;
        if (!c.twoBitList)
            l.erase("TotalSpeedListFor2Bits");
        EXPECT_EQ(
            LoadWith({{"PrintTypeID", c.printType}, {"BitsPerPixel", c.bits}}, l).PrintModeLists.SpeedList,
            c.expected)
            << "print type " << c.printType << ", " << c.bits << " bits";
    }
}

TEST_F(LayoutTest, TensionPresetsAreCompletedAndBounded) {
    // A preset has seven fields: the list fills a short one with zeros and cuts a long one. The
    // table keeps what was cut, so "A,1,2,3,4,5,6,7,8" has nine fields there but seven in the
    // list. A missing key and the lone "5,1,20" both give the two default presets.
    struct Case {
        const char* text; // nullptr: missing
        StringList list;
        size_t firstTableEntry;
    } cases[] = {
        {nullptr, {"0,2,30,30,30,30,0", "1,1,50,50,50,50,0"}, 7},
        {"5,1,20", {"0,2,30,30,30,30,0", "1,1,50,50,50,50,0"}, 7},
        {"Film,3,40&B", {"Film,3,40,0,0,0,0", "B,0,0,0,0,0,0"}, 7},
        {"A,1,2,3,4,5,6,7,8&B,1", {"A,1,2,3,4,5,6", "B,1,0,0,0,0,0"}, 9},
    };
    for (const auto& c : cases) {
        Keys l;
        if (c.text)
            l["TightenPaperList"] = c.text;
        auto& lists = LoadWith({}, l).PrintModeLists;
        EXPECT_EQ(lists.TightenPaperList, c.list) << (c.text ? c.text : "(missing)");
        EXPECT_EQ(lists.TightenPaperTable[0].size(), c.firstTableEntry) << (c.text ? c.text : "(missing)");
    }

    // 101 presets, P0 to P100, are one more than the cap, so P99 must be the last one kept.
    std::string many = "P0,1";
    for (int i = 1; i < 101; ++i)
        many += "&P" + std::to_string(i) + ",1";
    auto& lists = LoadWith({}, {{"TightenPaperList", many}}).PrintModeLists;
    EXPECT_EQ(lists.TightenPaperList.size(), 100u);
    EXPECT_EQ(lists.TightenPaperList.back(), "P99,1,0,0,0,0,0");
    // The table is cut along with the list, and the same index reaches the same preset in both.
    EXPECT_EQ(lists.TightenPaperTable[99][0], "P99");
}

TEST_F(LayoutTest, HeadAndModeKeysAreWrittenInTheSaversForms) {
    // MergeBit is read here under its spelling with a trailing space and must come back without
    // it.
    PrintParam& p = LoadWith({{"WhiteShrinkLeft", "1.5"}}, {{"MergeBit ", "-1,2"},
                                                            {"HeadHoriPosList", "0,12.25"},
                                                            {"TotalSpeedList", "1,2&3"},
                                                            {"Temperature", "30"}});
    {
        CIniFile file("out.ini");
        // SpeedList and TightenPaperList are not in the file that was read. They show that values
        // worked out at the load, or taken from defaults, are written too.
        ASSERT_TRUE(params::WriteKeys(file, params::PrinterSections("P1"), p,
                                      {"MergeBit", "HeadHoriPosList", "TotalSpeedList", "Temperature",
                                       "WhiteShrinkLeft", "SpeedList", "TightenPaperList"}));
        ASSERT_TRUE(file.Flush());
    }
    std::string text = folder.Read("out.ini");
    // The line ends on both sides make each match a whole line, so "SpeedList=" cannot be found
    // inside "ToTalSpeedList=". Number lists are joined with '&' whatever separator was read,
    // 12.25 in a list gets four decimals, and the single value 1.5 gets two.
    for (const char* line : {"\nMergeBit=-1&2\n", "\nHeadHoriPosList=0&12.2500\n", "\nToTalSpeedList=1,2&3\n",
                             "\nTemperature=30&0&0&0&0&0&0&0\n", "\nWhiteShrinkLeft=1.50\n",
                             "\nSpeedList=1&2\n", "\nTightenPaperList=0,2,30,30,30,30,0&1,1,50,50,50,50,0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}
