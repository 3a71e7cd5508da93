/*
 * Checks how calibration values pass from their text form into tables sized for the loaded
 * printer, and back into text. The CalibrationForms tests call the parsers and formatters on local
 * tables and need no printer. The CalibrationTest ones go through LoadCalibration, which writes
 * and loads a settings file, and then read the current record through Cali(). The sizes they
 * expect come from that printer: an error group has one value per head, a step table has feather
 * rows times total passes. The later tests also save and inspect the file itself.
 */
#include "params/calibration.h"
#include "params/keytable.h"
#include "params/paramload.h"
#include "params/paramsave.h"

#include "tests/params/layout_fixture.h"
#include <filesystem>

#include <gtest/gtest.h>

using testsupport::LayoutTest;

namespace {

// Four heads (four rows, one group), two speeds at one horizontal resolution, three total passes.
class CalibrationTest : public LayoutTest {
protected:
    // emplace leaves an existing key alone, so a test can replace one of these three lists by
    // passing the key itself. Both maps are taken by value, so the caller's stay unchanged.
    PrintParam& LoadCalibration(Keys keys, Keys listKeys) {
        listKeys.emplace("SpeedDisplayList", "slow&fast");
        listKeys.emplace("ToTalPassList", "4&8&16");
        listKeys.emplace("HeadArrayOrder", testsupport::GridOrder(4, 1));
        return LoadWith(keys, listKeys);
    }
    // Looks the record up on each call, so it follows a reload where a kept reference might not.
    CalibrationRecord& Cali() { return CurrentPrintParam()->MachineSettings.Calibration; }
};

IntList Zeros(size_t n) {
    return IntList(n, 0);
}

TEST(CalibrationForms, HorizontalErrorsArePlacedByTheirGroups) {
    // The "&" fixes where a group begins, and each of the first two groups is then cut or filled
    // with zeros to the head count. With 4 heads "1,2&3,4,5,6" gives 1,2,0,0 and 3,4,5,6, while
    // the 5 and 6 of "1,2,3,4,5,6&7" are dropped and do not spill into the second group.
    struct Case {
        const char* text;
        int heads;
        IntList group0, group1, group3;
    } cases[] = {
        {"1,2,3,4&5,6,7,8", 4, {1, 2, 3, 4}, {5, 6, 7, 8}, {}},
        {"1,2&3,4,5,6", 4, {1, 2, 0, 0}, {3, 4, 5, 6}, {}},
        {"1,2,3,4,5,6&7", 4, {1, 2, 3, 4}, {7, 0, 0, 0}, {}},
        {"1,2,3,4&5,6,7,8", 6, {1, 2, 3, 4, 0, 0}, {5, 6, 7, 8, 0, 0}, {}}, // more heads than the file
        {"1,2,3,4&5,6,7,8", 2, {1, 2}, {5, 6}, {}},                         // fewer heads
        {"&5,6,7,8&&9", 4, {0, 0, 0, 0}, {5, 6, 7, 8}, {9}}, // groups past C are kept but not completed
        {"", 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        HoriErrTable table;
        table[5] = {99}; // stale
        params::ReadHoriErrTable(table, c.text, c.heads, "HoriPositiveErr");
        // The 2 is the number of groups to complete, so a group 3 read as "9" keeps its single
        // value.
        params::CompleteHoriErrTable(table, c.heads, 2);
        EXPECT_EQ(table[0], c.group0) << c.text << " with " << c.heads << " heads";
        EXPECT_EQ(table[1], c.group1) << c.text << " with " << c.heads << " heads";
        EXPECT_EQ(table[3], c.group3) << c.text << " with " << c.heads << " heads";
        // The text has no sixth group, so reading must have emptied it; otherwise values of an
        // earlier file would survive a reload.
        EXPECT_TRUE(table[5].empty());
    }

    HoriErrTable table;
    // Sixteen groups with the values 1 to 16, one group more than the table has. Group index g
    // holds g + 1, so the last index, 14, must hold 15.
    std::string sixteen = "1";
    for (int g = 1; g < 16; ++g)
        sixteen += "&" + std::to_string(g + 1);
    params::ReadHoriErrTable(table, sixteen, 4, "HoriPositiveErr");
    EXPECT_EQ(table[14], (IntList{15})); // the sixteenth group has no storage

    // The table still holds the long text here, so the empty tail expected below also shows that a
    // read starts from cleared groups.
    params::ReadHoriErrTable(table, "1,2&3,4,5,6", 4, "HoriPositiveErr");
    params::CompleteHoriErrTable(table, 4, 2);
    // Fifteen groups take fourteen separators: one between the two completed groups and thirteen
    // for the empty ones after them.
    EXPECT_EQ(params::FormatHoriErrTable(table), "1,2,0,0&3,4,5,6" + std::string(13, '&'));
}

TEST(CalibrationForms, StepTablesBidiAndRowExchange) {
    // The two numbers are rows and passes. Values beyond rows x passes are left out, a short table
    // ends where its values end, and zero rows give an empty text.
    EXPECT_EQ(params::FormatStepTable({1, 2, 3, 4, 5, 6}, 2, 3), "1,2,3&4,5,6");
    EXPECT_EQ(params::FormatStepTable({1, 2, 3, 4, 5, 6, 7}, 2, 3), "1,2,3&4,5,6"); // rows x passes only
    EXPECT_EQ(params::FormatStepTable({1, 2, 3, 4}, 2, 3), "1,2,3&4");
    EXPECT_EQ(params::FormatStepTable({1, 2, 3}, 0, 3), "");

    std::array<int32_t, 8> bidi;
    // The 9s mark the entries a text does not reach, which must keep their value.
    bidi.fill(9);
    params::ReadBidiErr(bidi, "1&2&3");
    EXPECT_EQ(bidi, (std::array<int32_t, 8>{1, 2, 3, 9, 9, 9, 9, 9}));
    params::ReadBidiErr(bidi, "4,5");
    EXPECT_EQ(bidi[0], 4);
    EXPECT_EQ(bidi[1], 2); // "," does not separate values of this key
    params::ReadBidiErr(bidi, "1&2&3&4&5&6&7&8&9&10");
    EXPECT_EQ(params::FormatBidiErr(bidi), "1&2&3&4&5&6&7&8");

    CalibrationRecord c;
    for (IntList* table : StepTables(c))
        *table = {1, 2, 10, 20, 100, 200};
    c.StepPass_CWKWC = {1, 2, 10, 20};
    // With two passes a row r starts at index 2r, so exchanging rows 0 and 2 swaps 1,2 with
    // 100,200. The short table stays as it is and makes the result false, but it does not hold
    // back the exchange in the others.
    EXPECT_FALSE(params::ExchangeStepRows(c, 2, 0, 2)); // one table lacks row 2
    EXPECT_EQ(c.StepPass, (IntList{100, 200, 10, 20, 1, 2}));
    EXPECT_EQ(c.StepPass_CWKWC, (IntList{1, 2, 10, 20}));
    // Rows 0 and 1 exist in the short table too, so this succeeds. The second call undoes the
    // first, which is why the table below still shows the earlier exchange of rows 0 and 2.
    EXPECT_TRUE(params::ExchangeStepRows(c, 2, 1, 0));
    EXPECT_TRUE(params::ExchangeStepRows(c, 2, 1, 0));
    EXPECT_EQ(c.StepPassMicroRoller_CW, (IntList{100, 200, 10, 20, 1, 2}));
    EXPECT_TRUE(params::ExchangeStepRows(c, 0, 0, 7)); // no passes: nothing to exchange
}

TEST_F(CalibrationTest, ScalarKeysAndHeightLabels) {
    struct Case {
        Keys keys;
        const char* labels;
        int type, height, white;
        StringList expected;
    } cases[] = {
        {{}, nullptr, 0, 0, 0, {"1mm", "2mm", "3mm"}},
        {{{"HoriTestType", "5"}, {"HoriTestHeightIndex", "3"}, {"WhiteStepCheckType", "-1"}},
         "a&b",
         1,
         0,
         0,
         {"1mm", "2mm", "3mm"}},
        {{{"HoriTestType", "1"}, {"HoriTestHeightIndex", "2"}, {"WhiteStepCheckType", "4"}},
         "a&b&c",
         1,
         2,
         4,
         {"a", "b", "c"}},
        {{}, "a&b&c&d", 0, 0, 0, {"1mm", "2mm", "3mm"}},
    };
    // Values out of range are replaced, not kept: type 5 reads as 1, height index 3 and check type
    // -1 read as 0. Three labels are taken over; with two, four or none the list falls back to
    // 1mm, 2mm, 3mm.
    for (const auto& c : cases) {
        Keys list;
        if (c.labels)
            list["HoriTestHeightList"] = c.labels;
        LoadCalibration(c.keys, list);
        EXPECT_EQ(Cali().HoriTestType, c.type);
        EXPECT_EQ(Cali().HoriTestHeightIndex, c.height);
        EXPECT_EQ(Cali().WhiteStepCheckType, c.white);
        EXPECT_EQ(Cali().HoriTestHeightList, c.expected) << (c.labels ? c.labels : "(missing)");
    }
}

TEST_F(CalibrationTest, WorkingHorizontalErrorsComeFromTheStoredSetOfTheJob) {
    // The digits of a stored key are the height index plus one, and the suffix gives the depth: 03
    // serves 1 bit at index 2, and 02_2bit serves 2 bits at index 1. The keys without digits fill
    // the working tables, over which the chosen set is copied.
    Keys stored = {{"HoriPositiveErr", "1,2&3,4,5,6&&8"}, {"HoriNagetiveErr", "-1"},
                   {"HoriPositiveErr01", "11"},           {"HoriPositiveErr03", "31,32,33,34&35"},
                   {"HoriNagetiveErr03", "-31"},          {"HoriPositiveErr02_2bit", "221,222,223,224,225"}};
    struct Case {
        const char* bits;
        const char* height;
        IntList positive0, positive1, negative0;
    } cases[] = {
        {"4", "2", {1, 2, 0, 0}, {3, 4, 5, 6}, {-1, 0, 0, 0}}, // no set for this depth: as read
        {"1", "2", {31, 32, 33, 34}, {35, 0, 0, 0}, {-31, 0, 0, 0}},
        {"1", "0", {11, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"2", "1", {221, 222, 223, 224}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // A stored set that the file lacks is still copied, as zeros: at 1 bit and height 0 there is
    // no negative 01 text, so the -1 read into the working table becomes 0.
    for (const auto& c : cases) {
        LoadCalibration({{"BitsPerPixel", c.bits}, {"HoriTestHeightIndex", c.height}}, stored);
        EXPECT_EQ(Cali().HoriPositiveErr[0], c.positive0) << c.bits << " bits, height " << c.height;
        EXPECT_EQ(Cali().HoriPositiveErr[1], c.positive1) << c.bits << " bits, height " << c.height;
        EXPECT_EQ(Cali().HoriNagetiveErr[0], c.negative0) << c.bits << " bits, height " << c.height;
        EXPECT_EQ(Cali().HoriPositiveErr[3], (IntList{8})); // the stored group is empty: nothing copied
        EXPECT_EQ(Cali().HoriPositiveErr02_2bit[0], (IntList{221, 222, 223, 224}));
        // This key is not in the file at all, yet its groups for the two speeds are completed to
        // one zero per head.
        EXPECT_EQ(Cali().HoriNagetiveErr03_2bit[1], Zeros(4));
    }
}

TEST_F(CalibrationTest, PerHeadListsFeatherRowsAndStepTablesAreCompleted) {
    LoadCalibration({{"GroupNo", "4"}}, {{"VerErr", "1&2"},
                                         {"VerOffset", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"},
                                         {"StepPass", "1,2"},
                                         {"StepForWholeFlat", "0.5,1&2"}});
    EXPECT_EQ(Cali().VerErr.size(), 16u);
    EXPECT_EQ(Cali().VerErr[1], 2);
    EXPECT_EQ(Cali().VerOffset.size(), 17u); // a longer list stays whole
    // The default rows grow with the group number: four groups give 320, 640, 1280 and 2559, where
    // one group gives 80, 160, 320 and 639 in the written form tested further down.
    EXPECT_EQ(Cali().StepPass_FeatherLinesList, (IntList{0, 320, 640, 1280, 2559}));
    // Five feather rows by three total passes make 15 entries, and the two values given fill the
    // start of row 0.
    IntList stepPass = Zeros(15);
    stepPass[0] = 1;
    stepPass[1] = 2;
    EXPECT_EQ(Cali().StepPass, stepPass);
    for (IntList* table : StepTables(Cali()))
        EXPECT_EQ(table->size(), 15u);
    // The length is fixed at 500 whatever the file gives. Both "," and "&" separate values here,
    // so the 2 of "0.5,1&2" is the third entry.
    ASSERT_EQ(Cali().StepForWholeFlat.size(), 500u);
    EXPECT_EQ(Cali().StepForWholeFlat[2], 2.0);

    // Feather rows present in the file are kept and the two missing ones take their defaults. The
    // per-head lists of the first load must be gone as well.
    LoadCalibration({{"GroupNo", "4"}}, {{"StepPass_FeatherLinesList", "0,100,200"}, {"StepPass", "1,2"}});
    EXPECT_EQ(Cali().StepPass_FeatherLinesList, (IntList{0, 100, 200, 1280, 2559}));
    EXPECT_EQ(Cali().VerErr, Zeros(16));
    EXPECT_EQ(Cali().VerOffset, Zeros(16));
}

TEST_F(CalibrationTest, SingleStepRowOfAnOlderFileMovesToItsFeatherRow) {
    struct Case {
        const char* featherMode;
        const char* featherLines;
        const char* featherRows; // nullptr: an older file without feather rows
        int row;                 // where 5, 6, 7 end up
    } cases[] = {
        {"1", "0,600", nullptr, 2}, {"2", "0,0,2000", nullptr, 4},
        {"1", "0,100", nullptr, 0}, {"1", "0,160", nullptr, 0}, // a tie keeps the earlier row
        {"0", "9,600", nullptr, 0}, {"1", "0,600", "0,320,640,1280,2559", 0},
        {"3", "0,600", nullptr, 0}, // a feather mode out of range reads as 0
    };
    // FeatherMode picks an entry of FeatherLinesList, and the step row moves to the feather row
    // nearest to it. Mode 1 of "0,600" gives 600, which is 40 from 640 but 280 from 320, hence row
    // 2; 2000 is nearer to 2559 than to 1280, hence row 4. When the file names its feather rows,
    // the steps stay in row 0.
    for (const auto& c : cases) {
        Keys list = {{"FeatherLinesList", c.featherLines},
                     {"StepPass", "5,6,7"},
                     {"StepPassMicroRoller_CWKWC", "5,6,7"}};
        if (c.featherRows)
            list["StepPass_FeatherLinesList"] = c.featherRows;
        LoadCalibration({{"GroupNo", "4"}, {"FeatherMode", c.featherMode}}, list);
        // A row has three entries, one per total pass, so row 2 puts 5, 6, 7 at indices 6 to 8.
        IntList expected = Zeros(15);
        for (int i = 0; i < 3; ++i)
            expected[3 * static_cast<size_t>(c.row) + static_cast<size_t>(i)] = 5 + i;
        EXPECT_EQ(Cali().StepPass, expected) << c.featherMode << " / " << c.featherLines;
        EXPECT_EQ(Cali().StepPassMicroRoller_CWKWC, expected) << c.featherMode << " / " << c.featherLines;
        EXPECT_EQ(Cali().StepPassMicro, Zeros(15));
    }
}

TEST_F(CalibrationTest, WrittenFormsAndTheirRoundTrip) {
    LoadCalibration({{"BitsPerPixel", "4"}}, {{"HoriPositiveErr", "1,2&3,4,5,6"},
                                              {"HoriNagetiveErr03_2bit", "-7"},
                                              {"VerErr", "1&2"},
                                              {"BidiErr", "1&2&3"},
                                              {"StepPass_CWC", "1,2"},
                                              {"StepForWholeFlat", "0.5"}});
    EXPECT_EQ(Cali().BidiErr, (std::array<int32_t, 8>{1, 2, 3, 0, 0, 0, 0, 0})); // found without the blank
    PrintParam& p = *CurrentPrintParam();
    // A copy, because the load at the end refills the record it is compared with.
    CalibrationRecord before = Cali();

    // written over the file's own texts, then read back
    {
        // The writer is flushed and goes out of scope before the file is opened again, so the
        // checks below read what reached the disk.
        CIniFile file("quillon.ini");
        params::PrinterSections sections("P1");
        ASSERT_TRUE(
            params::WriteKeys(file, sections, p,
                              {"HoriPositiveErr", "HoriNagetiveErr03_2bit", "HoriTestHeightList", "BidiErr",
                               "VerErr", "StepPass_FeatherLinesList", "StepPass_CWC", "StepForWholeFlat"}));
        ASSERT_TRUE(file.Flush());
    }
    CIniFile out("quillon.ini");
    EXPECT_EQ(out.GetString("P1_LIST", "HoriPositiveErr"), "1,2,0,0&3,4,5,6" + std::string(13, '&'));
    EXPECT_EQ(out.GetString("P1_LIST", "HoriNagetiveErr03_2bit"), "-7,0,0,0&0,0,0,0" + std::string(13, '&'));
    EXPECT_EQ(out.GetString("P1_LIST", "HoriTestHeightList"), "1mm&2mm&3mm");
    EXPECT_EQ(out.GetString("P1_LIST", "VerErr"), "1&2&0&0");
    EXPECT_EQ(out.GetString("P1_LIST", "StepPass_FeatherLinesList"), "0&80&160&320&639");
    EXPECT_EQ(out.GetString("P1_LIST", "StepPass_CWC"), "1,2,0&0,0,0&0,0,0&0,0,0&0,0,0");
    // A zero is written as a bare 0 and 0.5 with four decimals, so the text is "0.5000" followed
    // by 499 zeros.
    std::string flat = "0.5000";
    for (int i = 1; i < 500; ++i)
        flat += "&0";
    EXPECT_EQ(out.GetString("P1_LIST", "StepForWholeFlat"), flat);
    // The raw text is searched because it shows the spelling of the key: at the start of a line
    // and directly before the equals sign.
    EXPECT_NE(folder.Read("quillon.ini").find("\nBidiErr=1&2&3&0&0&0&0&0\n"), std::string::npos);

    Load();
    EXPECT_EQ(Cali().HoriPositiveErr, before.HoriPositiveErr);
    EXPECT_EQ(Cali().HoriNagetiveErr03_2bit, before.HoriNagetiveErr03_2bit);
    EXPECT_EQ(Cali().BidiErr, before.BidiErr);
    EXPECT_EQ(Cali().StepPass_CWC, before.StepPass_CWC);
    EXPECT_EQ(Cali().StepForWholeFlat, before.StepForWholeFlat);
}

// A printer file whose pass list and feather rows hold 200,000 entries each (about 800 KB) loads with
// capped tables and says so in the log; the tables claim no more than a few times the file's size, and
// a save writes them back at that size.
TEST_F(CalibrationTest, HugeListsLoadCappedAndLogged) {
    std::string passes = "1", rows = "0";
    for (int i = 1; i < 200000; ++i) {
        passes += "&1";
        rows += "&7";
    }
    WriteWith({}, {{"ToTalPassList", passes}, {"StepPass_FeatherLinesList", rows}});
    const auto fileSize = std::filesystem::file_size(folder / "quillon.ini");

    PrintParam& p = Load();
    ASSERT_EQ(p.PrintModeLists.ToTalPassList.size(), kMaxListEntries);
    // The entry limit is spent in whole rows: 32768 entries / 4096 passes leaves 8 feather rows.
    const size_t keptRows = params::kMaxStepTableEntries / kMaxListEntries;
    EXPECT_EQ(Cali().StepPass_FeatherLinesList.size(), keptRows);
    size_t tableBytes = 0;
    for (IntList* table : StepTables(Cali())) {
        EXPECT_EQ(table->size(), keptRows * kMaxListEntries);
        // Capacity is counted, not size, so that memory reserved and left unused would show up
        // too. At its exact size a table takes 32768 x 4 = 131072 bytes.
        tableBytes += table->capacity() * sizeof(int32_t);
    }
    EXPECT_LT(tableBytes, 4 * fileSize);

    // Two limits apply one after the other: both lists are cut to 4096 entries, then the feather
    // rows to 8 because of the step tables.
    const std::string log = CommandLog();
    EXPECT_NE(log.find("ToTalPassList: more than 4096 entries"), std::string::npos) << log;
    EXPECT_NE(log.find("StepPass_FeatherLinesList: more than 4096 entries"), std::string::npos) << log;
    EXPECT_NE(log.find("StepPass_FeatherLinesList: 4096 rows x 4096 passes exceed 32768 step table entries; "
                       "only the first 8 rows are kept"),
              std::string::npos)
        << log;

    ASSERT_TRUE(SaveParam());
    EXPECT_LT(std::filesystem::file_size(folder / "quillon.ini"), 4 * fileSize);
}

} // namespace
