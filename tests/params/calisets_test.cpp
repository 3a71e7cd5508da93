// Calibration sets and the operations on the calibration values: storing, loading and deleting sets,
// copying the horizontal-error sets, the feather row of a job, the outermost heads, print types and
// speed lists.

#include "params/calisets.h"
#include "params/headlayout.h"
#include "params/paramload.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/params/layout_fixture.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::MessageBoxRecorder;

namespace {

// The text of the refusal while no language table is installed; the test that uses it later
// installs an English entry in its place.
const char* const kNoValidParameters = "导入校准参数失败：指定的参数文件无有效参数！";

// Loads a printer with known calibration values and gives the tests two ways to its set file:
// through the set functions, or as plain text with SetFile and WriteSetFile. These two name the
// file of printer "P1", so a test that loads a printer of another name has to check its file by
// path.
class CaliSetTest : public testsupport::LayoutTest {
protected:
    // Printer "P1": four heads in one group, two speeds by one resolution (two combinations), two total
    // pass counts, and calibration values of its own; `keys` and `listKeys` change it.
    PrintParam& LoadPrinter(Keys keys = {}, Keys listKeys = {}) {
        // merge moves in those keys the caller has not given, so a test's own entries win over the
        // defaults here and in the list below.
        keys.merge(Keys{{"AjustForMmPerPulseY", "12"},
                        {"HoriTestType", "1"},
                        {"BitsPerPixel", "3"}}); // no stored set replaces the working horizontal errors
        listKeys.merge(Keys{{"SpeedDisplayList", "Low&High"},
                            {"ToTalPassList", "4&8"},
                            {"HoriPositiveErr", "1,2,3,4&5,6,7,8"},
                            {"HoriNagetiveErr", "-1,-2,-3,-4&-5,-6,-7,-8"},
                            {"HoriPositiveErr02_2bit", "9,9,9,9"},
                            {"VerErr", "3&4"},
                            {"VerOffset", "7&7&7&7"},
                            {"BidiErr", "5&6"},
                            {"StepPass", "10,11&12,13"},
                            {"StepPassMicro_CWC", "1,1"},
                            {"StepForWholeFlat", "0.5&1.25"}});
        return LoadWith(keys, listKeys);
    }

    std::string SetFile() const { return folder.Read("test/P1_CALI.ini"); }
    void WriteSetFile(const std::string& text) const { folder.Write("test/P1_CALI.ini", text); }

    // Drops the result of ReadCaliList, so a missing file and an empty list both come back as an
    // empty vector.
    static StringList Names() {
        StringList names;
        ReadCaliList(names);
        return names;
    }
    static CalibrationRecord& Cali() { return CurrentPrintParam()->MachineSettings.Calibration; }
};

// Every value a set holds, cleared in the record.
void ClearSetValues(PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    p.MachineSettings.AjustForMmPerPulseY = 0;
    for (auto& group : c.HoriPositiveErr)
        group.assign(group.size(), 0);
    // From here the tables are treated in two ways: some are emptied and others set to zero at
    // their old length, so that a load has to bring back lengths as well as values.
    c.HoriPositiveErr02_2bit[0].clear();
    for (IntList* table : StepTables(c))
        table->assign(table->size(), 0);
    c.StepForWholeFlat.assign(c.StepForWholeFlat.size(), 0.0);
    c.VerErr.clear();
    c.StepPass_FeatherLinesList.clear();
}

TEST_F(CaliSetTest, ASavedSetLoadsBackWhatWasSaved) {
    PrintParam& p = LoadPrinter();
    auto& c = p.MachineSettings.Calibration;
    // A value unlike the default second row, so that the comparison after loading cannot pass on
    // default rows worked out anew.
    c.StepPass_FeatherLinesList[1] = 99;
    // A copy taken after the edit and before the clearing; `c` refers to the live record and
    // changes with it.
    const CalibrationRecord saved = c;
    ASSERT_TRUE(SaveCaliSet("Paper"));
    std::string text = SetFile();
    EXPECT_NE(text.find("[CALISYS]\nCaliList=Paper\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Paper_TestParameters]\nAjustForMmPerPulseY=12\nHoriPositiveErr=1,2,3,4&5,6,7,8&&&"),
              std::string::npos)
        << text;
    // The set holds the completed tables, not the printer file's short texts: five feather rows by
    // two total passes here, and one VerErr value per head below.
    EXPECT_NE(text.find("\nStepPass=10,11&12,13&0,0&0,0&0,0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStepForWholeFlat=0.5000&1.2500&0&"), std::string::npos) << text;
    EXPECT_NE(text.find("\nVerErr=3&4&0&0\n"), std::string::npos) << text;

    ClearSetValues(p);
    // These two get values that differ from the saved ones, or the checks that a load leaves them
    // alone would prove nothing.
    c.VerOffset = {1, 1, 1, 1};
    c.HoriTestType = 0;
    ASSERT_TRUE(LoadCaliSet("Paper"));
    EXPECT_EQ(p.MachineSettings.AjustForMmPerPulseY, 12);
    EXPECT_EQ(c.HoriPositiveErr, saved.HoriPositiveErr);
    EXPECT_EQ(c.HoriNagetiveErr, saved.HoriNagetiveErr);
    EXPECT_EQ(c.HoriPositiveErr02_2bit, saved.HoriPositiveErr02_2bit);
    EXPECT_EQ(c.StepPass_FeatherLinesList, saved.StepPass_FeatherLinesList);
    EXPECT_EQ(c.StepPass, saved.StepPass);
    EXPECT_EQ(c.StepPassMicro_CWC, saved.StepPassMicro_CWC);
    EXPECT_EQ(c.StepForWholeFlat, saved.StepForWholeFlat);
    EXPECT_EQ(c.VerErr, saved.VerErr);
    // the values a set does not hold stay with the printer
    EXPECT_EQ(c.VerOffset, (IntList{1, 1, 1, 1}));
    EXPECT_EQ(c.HoriTestType, 0);
    EXPECT_EQ(c.BidiErr, saved.BidiErr);
}

TEST_F(CaliSetTest, TheListOfSets) {
    LoadPrinter();
    StringList none;
    EXPECT_FALSE(ReadCaliList(none)); // no file yet
    ASSERT_TRUE(SaveCaliSet("Paper"));
    ASSERT_TRUE(SaveCaliSet("Vinyl"));
    ASSERT_TRUE(SaveCaliSet("Paper"));
    EXPECT_EQ(Names(), (StringList{"Paper", "Vinyl"})); // saved twice, listed once

    ASSERT_TRUE(DeleteCaliSet("Paper"));
    EXPECT_EQ(Names(), (StringList{"Vinyl"}));
    // Deleting takes out the section along with the list entry, and the other set keeps both.
    EXPECT_EQ(SetFile().find("Paper_TestParameters"), std::string::npos);
    EXPECT_NE(SetFile().find("[Vinyl_TestParameters]"), std::string::npos);

    ASSERT_TRUE(DeleteCaliSet("Vinyl"));
    // The stale name shows that the list is emptied even when the function returns false.
    StringList names{"stale"};
    EXPECT_FALSE(ReadCaliList(names));
    EXPECT_TRUE(names.empty());
    // After the last deletion the file remains, with an empty list in it.
    EXPECT_NE(SetFile().find("[CALISYS]\nCaliList=\n"), std::string::npos) << SetFile();
    EXPECT_EQ(SetFile().find("_TestParameters"), std::string::npos);
}

TEST_F(CaliSetTest, ASetThatCannotBeLoadedChangesNothing) {
    // `toldOperator` separates two kinds of refusal. A name the list does not hold fails without a
    // message, even if its section exists; a listed set without a section or without
    // HoriPositiveErr brings up a message box and leaves the `logged` line.
    struct Case {
        const char* what;
        const char* file;
        const char* name;
        bool toldOperator;
        const char* logged = "";
    };
    const Case cases[] = {
        {"no file", nullptr, "Paper", false},
        {"not listed, though its section exists",
         "[CALISYS]\nCaliList=Vinyl\n[Paper_TestParameters]\nHoriPositiveErr=7,7,7,7\nVerErr=9\n", "Paper",
         false},
        {"compared exactly", "[CALISYS]\nCaliList=Paper\n[Paper_TestParameters]\nHoriPositiveErr=7\n",
         "paper", false},
        {"no horizontal errors", "[CALISYS]\nCaliList=Paper\n[Paper_TestParameters]\nVerErr=9&9\n", "Paper",
         true,
         "Settings: the calibration set Paper of CaliList not loaded: test/P1_CALI.ini "
         "[Paper_TestParameters] "
         "has no HoriPositiveErr"},
        {"listed without a section", "[CALISYS]\nCaliList=Paper\n", "Paper", true,
         "Settings: the calibration set Paper of CaliList not loaded: test/P1_CALI.ini has no "
         "[Paper_TestParameters]"},
    };
    for (const auto& c : cases) {
        PrintParam& p = LoadPrinter();
        const CalibrationRecord before = p.MachineSettings.Calibration;
        // The case without a file must stay first, because the later ones leave their set file
        // behind for the next round.
        if (c.file)
            WriteSetFile(c.file);
        MessageBoxRecorder boxes;
        EXPECT_FALSE(LoadCaliSet(c.name)) << c.what;
        // Several of these files hold a VerErr of 9, so an unchanged value shows that a refused
        // set is not taken over in part.
        EXPECT_EQ(p.MachineSettings.Calibration.VerErr, before.VerErr) << c.what;
        EXPECT_EQ(p.MachineSettings.Calibration.HoriPositiveErr, before.HoriPositiveErr) << c.what;
        ASSERT_EQ(boxes.Shown().size(), c.toldOperator ? 1u : 0u) << c.what;
        if (c.toldOperator) {
            EXPECT_EQ(boxes.Shown()[0].text, kNoValidParameters);
            EXPECT_NE(CommandLog().find(c.logged), std::string::npos) << c.what << "\n" << CommandLog();
        }
    }
    // the operator reads the refusal in the installed language
    WriteSetFile("[CALISYS]\nCaliList=Paper\n");
    const res::StringEntry english[] = {{res::kNoValidCaliParameters, "no valid parameters"}};
    res::SetLanguageTable(english);
    MessageBoxRecorder boxes;
    EXPECT_FALSE(LoadCaliSet("Paper"));
    // Taken out before the ASSERT below, which leaves the function when it fails and would
    // otherwise pass the English entry on to later tests.
    res::SetLanguageTable({});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "no valid parameters");
}

TEST_F(CaliSetTest, NamesThatCannotNameASetAreRefused) {
    LoadPrinter();
    MessageBoxRecorder boxes;
    // "&" separates the names in CaliList, and brackets enclose the section header that is built
    // from the name, so a set with such a name could not be found again.
    for (const char* name : {"", "a&b", "[x", "x]", "a=b", "a/b", "a\\b", "tab\tname", " lead", "trail "}) {
        EXPECT_FALSE(IsValidCaliSetName(name)) << name;
        EXPECT_FALSE(SaveCaliSet(name)) << name;
    }
    // Both calls run for each of the ten names, yet there are ten boxes: a refused name brings one
    // message, not two.
    EXPECT_EQ(boxes.Shown().size(), 10u);
    EXPECT_FALSE(folder.Exists("test/P1_CALI.ini"));
    for (const char* name : {"Paper", "PVC 0.5mm", "薄膜", "a-b_c.d"})
        EXPECT_TRUE(IsValidCaliSetName(name)) << name;

    // the file compares section names without case: "paper" would overwrite "Paper"
    ASSERT_TRUE(SaveCaliSet("Paper"));
    EXPECT_FALSE(SaveCaliSet("paper"));
    EXPECT_EQ(Names(), (StringList{"Paper"}));
    auto shown = boxes.Shown();
    // The ten boxes from above plus one for "paper"; saving "Paper" and testing the valid names
    // showed none.
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_NE(shown.back().text.find("in other letter case exists already"), std::string::npos);
}

TEST_F(CaliSetTest, ThePrinterNameNamesOneFileInTheTestFolder) {
    // Writes the system file directly instead of calling LoadPrinter, since this test is about the
    // printer's name.
    WriteSystemFile({BasicPrinter("../X:1/2")});
    Load();
    ASSERT_TRUE(SaveCaliSet("Paper"));
    // The slashes and the colon become underscores while the dots stay, so "../X:1/2" turns into a
    // plain file name and cannot lead out of the test folder.
    EXPECT_TRUE(folder.Exists("test/.._X_1_2_CALI.ini"));
}

TEST_F(CaliSetTest, ASetOfAnotherHeadCountIsPlacedByItsGroups) {
    struct Case {
        const char* colorNo;
        const char* groupNo;
        const char* headOrder;
        std::vector<IntList> groups;
    };
    // saved on eight heads, two groups of values
    const Case cases[] = {
        {"4",
         "3",
         "0,0&1,0&2,0&3,0&0,1&1,1&2,1&3,1&0,2&1,2&2,2&3,2",
         {{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}, {9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0}}},
        {"4", "1", "0,0&1,0&2,0&3,0", {{1, 2, 3, 4}, {9, 9, 9, 9}}},
    };
    // Heads are colours times groups. With 4 x 3 = 12 heads each stored group of eight is followed
    // by four zeros; with 4 x 1 = 4 heads its first four values remain. The 9s stay in the second
    // group both times, because the "&" decides where a group begins, not the count of values.
    for (const auto& c : cases) {
        PrintParam& p =
            LoadPrinter({{"ColorNo", c.colorNo}, {"GroupNo", c.groupNo}}, {{"HeadArrayOrder", c.headOrder}});
        WriteSetFile(
            "[CALISYS]\nCaliList=Old\n[Old_TestParameters]\nHoriPositiveErr=1,2,3,4,5,6,7,8&9,9,9,9,9,9,9,9\n"
            "VerErr=1&2\n");
        ASSERT_TRUE(LoadCaliSet("Old")) << c.groupNo;
        const auto& cali = p.MachineSettings.Calibration;
        EXPECT_EQ(cali.HoriPositiveErr[0], c.groups[0]) << c.groupNo;
        EXPECT_EQ(cali.HoriPositiveErr[1], c.groups[1]) << c.groupNo;
        // The file holds no negative errors, so the group becomes zeros and does not keep the
        // printer's -5 to -8.
        EXPECT_EQ(cali.HoriNagetiveErr[1], IntList(c.groups[1].size(), 0)) << c.groupNo;
        EXPECT_TRUE(cali.HoriPositiveErr[2].empty()) << c.groupNo; // beyond the two combinations
        // VerErr has two values in the file and is brought to one per head as well.
        EXPECT_EQ(cali.VerErr.size(), c.groups[0].size()) << c.groupNo;
    }
}

TEST_F(CaliSetTest, ALoadedSetIsCompletedForTheCurrentPrinter) {
    PrintParam& p = LoadPrinter({{"FeatherMode", "1"}, {"GroupNo", "4"}, {"ColorNo", "1"}},
                                {{"FeatherLinesList", "0,600"}, {"HeadArrayOrder", "0,0&0,1&0,2&0,3"}});
    // Three hundred ones for a table of 500, so that indices 299 and 300 below lie on either side
    // of the point where the loaded values end and the zeros begin.
    std::string wholeFlat = "1";
    for (int i = 1; i < 300; ++i)
        wholeFlat += "&1";
    WriteSetFile(
        "[CALISYS]\nCaliList=Old\n[Old_TestParameters]\nHoriPositiveErr=1\nStepPass=5,6\nStepForWholeFlat=" +
        wholeFlat + "\n");
    ASSERT_TRUE(LoadCaliSet("Old"));
    const auto& c = p.MachineSettings.Calibration;
    // b = 4 x 1280 / 32 = 160; the first row is the feather setting the set was made with
    EXPECT_EQ(c.StepPass_FeatherLinesList, (IntList{600, 320, 640, 1280, 2559}));
    // Five feather rows by two total passes. A set without feather rows keeps its step row in row
    // 0, and that row takes the 600 that FeatherMode 1 selects; loading a printer file moves the
    // steps to the nearest row instead.
    EXPECT_EQ(c.StepPass, (IntList{5, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.StepPassMicroRoller_CWKWC, IntList(10, 0));
    ASSERT_EQ(c.StepForWholeFlat.size(), 500u);
    EXPECT_EQ(c.StepForWholeFlat[299], 1.0);
    EXPECT_EQ(c.StepForWholeFlat[300], 0.0);
    // The printer had 3 and 4 here and 12 for AjustForMmPerPulseY below. A value missing from the
    // set is replaced by zero, not kept.
    EXPECT_EQ(c.VerErr, IntList(4, 0));
    EXPECT_EQ(c.HoriPositiveErr[0], (IntList{1, 0, 0, 0}));
    EXPECT_EQ(p.MachineSettings.AjustForMmPerPulseY, 0);
}

TEST_F(CaliSetTest, AFailedWriteIsReportedAndLeavesTheSetFileWhole) {
    LoadPrinter();
    ASSERT_TRUE(SaveCaliSet("Paper"));
    std::string before = SetFile();
    // The failure switch outlasts this test unless it is turned off, so both results are kept in
    // variables and checked after that.
    platform::profile::SetWriteFailureForTesting(true);
    bool saved = SaveCaliSet("Vinyl");
    bool deleted = DeleteCaliSet("Paper");
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(deleted);
    // The whole text is compared, which covers the list as well as the sections: neither "Vinyl"
    // added nor "Paper" removed.
    EXPECT_EQ(SetFile(), before);
}

TEST_F(CaliSetTest, StoredHorizontalErrorSets) {
    struct Case {
        const char* what;
        int bitsPerPixel;
        int heightIndex;
        // CopyHoriErrSet(1) copies the working errors into the stored set chosen by the printer's
        // depth and height index, and CopyHoriErrSet(0) copies the other way. LoadHoriErrSet gets
        // the job's depth as its argument instead.
        std::function<void()> call;
        // Names the one table that a case may change; the loop below holds the other tables to
        // their earlier content.
        HoriErrTable CalibrationRecord::*changed; // null: nothing changes
        IntList expected;
    };
    // The 9s come from the HoriPositiveErr02_2bit of the fixture. It gives no HoriPositiveErr01,
    // so the 1-bit job at height 0 loads the zeros that set was completed with.
    const Case cases[] = {
        {"store into the 2-bit set of height 1",
         2,
         1,
         [] { CopyHoriErrSet(1); },
         &CalibrationRecord::HoriPositiveErr02_2bit,
         {1, 2, 3, 4}},
        {"load the 2-bit set of height 1",
         2,
         1,
         [] { CopyHoriErrSet(0); },
         &CalibrationRecord::HoriPositiveErr,
         {9, 9, 9, 9}},
        {"no set for 4 bits", 4, 1, [] { CopyHoriErrSet(1); }, nullptr, {}},
        {"a 1-bit job on a 2-bit printer",
         2,
         0,
         [] { LoadHoriErrSet(1); },
         &CalibrationRecord::HoriPositiveErr,
         {0, 0, 0, 0}},
        {"a 2-bit job on a 1-bit printer", 1, 1, [] { LoadHoriErrSet(2); }, nullptr, {}},
        {"a 2-bit job on a 2-bit printer",
         2,
         1,
         [] { LoadHoriErrSet(2); },
         &CalibrationRecord::HoriPositiveErr,
         {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        PrintParam& p = LoadPrinter({{"HoriTestHeightIndex", "1"}});
        // Depth and height are set after loading, on a printer loaded with 3 bits. With the depth
        // in the file, the load itself would already copy a stored set over the working errors.
        p.MachineSettings.BitsPerPixel = c.bitsPerPixel;
        p.MachineSettings.Calibration.HoriTestHeightIndex = c.heightIndex;
        const CalibrationRecord before = p.MachineSettings.Calibration;
        c.call();
        const auto& after = p.MachineSettings.Calibration;
        for (auto table : {&CalibrationRecord::HoriPositiveErr, &CalibrationRecord::HoriPositiveErr02_2bit,
                           &CalibrationRecord::HoriPositiveErr01}) {
            if (table == c.changed)
                EXPECT_EQ((after.*table)[0], c.expected) << c.what;
            else
                EXPECT_EQ(after.*table, before.*table) << c.what;
        }
    }
}

TEST_F(CaliSetTest, TheFeatherRowOfAJob) {
    struct Case {
        std::map<std::string, std::string> keys;
        int lines;
        int layered;
        int row;
    };
    // rows 0, 320, 640, 1280, 2559
    const Case cases[] = {
        {{}, 600, 0, 2},
        {{}, 480, 0, 1}, // 320 and 640 are equally near: the earlier row
        {{}, 5000, 0, 4},
        {{{"WhiteColorNo", "1"}, {"IfPrintWhite", "1"}, {"WhiteHeadPrintStyle", "2"}}, 300, 1, 2},
        {{{"WhiteColorNo", "1"}, {"IfPrintWhite", "1"}, {"WhiteHeadPrintStyle", "2"}}, 300, 0, 1},
        {{{"WhiteColorNo", "1"}, {"IfPrintWhite", "1"}, {"WhiteHeadPrintStyle", "5"}}, 256, 1, 3},
        {{{"PrintHeadRowCWCMode", "1"}}, 200, 1, 2},
    };
    // A layered job is looked up with more lines than it is given. With print style 2, 300 lines
    // go to row 1 (320) when not layered and to row 2 (640) when layered, as twice 300 is 600. The
    // last two cases rise as well: 256 and 200 are both nearest to 320 by themselves, but rows 3
    // and 2 are expected. A count beyond the last row, such as 5000, takes the last row.
    for (const auto& c : cases) {
        auto keys = c.keys;
        keys["GroupNo"] = "4";
        keys["ColorNo"] = "1";
        LoadPrinter(keys, {{"HeadArrayOrder", "0,0&0,1&0,2&0,3"}});
        EXPECT_EQ(FindStepFeatherLinesIndex(c.lines, c.layered), c.row)
            << c.lines << " layered " << c.layered;
    }
    // Without feather rows there is nothing to compare with, and the answer is row 0, not an error
    // value.
    Cali().StepPass_FeatherLinesList.clear();
    EXPECT_EQ(FindStepFeatherLinesIndex(600, 0), 0);
}

TEST_F(CaliSetTest, HeadsAtTheOutermostHorizontalPositions) {
    // Heads 0 and 2 share the smallest position and both count; head 3 alone has the largest.
    LoadPrinter({}, {{"HeadHoriPosList", "0&12.5&0&30"}});
    // An entry that is there beforehand, to show what the call does with the list it gets.
    IntList heads{7};
    GetHeadsAtMinHoriPos(heads);
    EXPECT_EQ(heads, (IntList{7, 0, 2})); // appended, not replaced
    heads.clear();
    GetHeadsAtMaxHoriPos(heads);
    EXPECT_EQ(heads, (IntList{3}));

    // Without positions neither call adds a head, so the list still holds the 3 from before.
    CurrentPrintParam()->MachineSettings.HeadArrangement.HeadHoriPosList.clear();
    GetHeadsAtMinHoriPos(heads);
    GetHeadsAtMaxHoriPos(heads);
    EXPECT_EQ(heads, (IntList{3}));
}

TEST_F(CaliSetTest, PrintTypesAndSpeedLists) {
    PrintParam& p = LoadPrinter({}, {{"ResolutionList", "720*600&1440*600&720*600"},
                                     {"PrintTypeParamList", "1,0,0&2,0,0&0,1,0"},
                                     {"HoriPrintResolutionList", "720&1440"},
                                     {"TotalSpeedList", "1,2,3&4,5"},
                                     {"TotalSpeedListFor2Bits", "7&8,9"}});
    // The first number of a print type is an index into ResolutionList. Type 0 points to entry 1,
    // 1440*600; type 1 to entry 2 and type 2 to entry 0, which are both 720*600, so the search for
    // 720 by 600 stops at type 1.
    EXPECT_EQ(FindPrintTypeIndex(720, 600), 1); // the first of two print types of that resolution
    EXPECT_EQ(FindPrintTypeIndex(1440, 600), 0);
    EXPECT_EQ(FindPrintTypeIndex(360, 600), -1);

    // A reference to the printer's own list, which the calls below replace, so it shows the
    // outcome of the latest one.
    const auto& speeds = p.PrintModeLists.SpeedList;
    // 1440 is the second horizontal resolution, so the second "&" part of TotalSpeedList is taken:
    // "4,5".
    EXPECT_TRUE(SelectSpeedList(1440, 1));
    EXPECT_EQ(speeds, (StringList{"4", "5"}));
    EXPECT_TRUE(SelectSpeedList(360, 1)); // not listed: the first entry
    EXPECT_EQ(speeds, (StringList{"1", "2", "3"}));
    // The second argument is the job's depth: 2 switches to TotalSpeedListFor2Bits, whose second
    // part is "8,9".
    EXPECT_TRUE(SelectSpeedList(1440, 2));
    EXPECT_EQ(speeds, (StringList{"8", "9"}));
    p.MachineSettings.BitsPerPixel = 2;
    EXPECT_TRUE(SelectSpeedListAt(1, 1)); // the job's bits, not the printer's
    EXPECT_EQ(speeds, (StringList{"4", "5"}));
    // The call returns false but still fills the list: "7" is the first part of the 2-bit list,
    // and 2 is the depth the printer was given above.
    EXPECT_FALSE(SelectSpeedListAt(-1, -1));
    EXPECT_EQ(speeds, (StringList{"7"}));
}

} // namespace
