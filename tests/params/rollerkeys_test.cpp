// The roller, alarm, lamp segment, loading, cleaning, double-sided, arc, carriage and roll-to-flat keys:
// read defaults against range defaults, list completion and the keys the savers must keep.

#include "params/inifile.h"
#include "params/keytable.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

using testsupport::ParamTest;

namespace {

// Adds a lookup by key name to the fixture, so that the tables of cases below can name a key as
// text instead of naming a member of the record.
class RollerKeyTest : public ParamTest {
protected:
    // The value of an integer or real key as loaded.
    static double Value(PrintParam& p, const char* name) {
        // ASSERT_NE cannot be used in a function that returns a value, so an unknown name is
        // recorded with EXPECT_NE and answered with a number that no case expects, which avoids
        // the null dereference.
        const params::KeyDescriptor* key = params::FindKey(name);
        EXPECT_NE(key, nullptr) << name;
        if (!key)
            return -12345;
        // The field holds a function that picks the member out of the record. Only integer and
        // real keys may come here: std::get throws for the other kinds, and a key with a form of
        // its own has no function to call.
        if (auto* f = std::get_if<params::IntRef>(&key->field))
            return (*f)(p);
        return std::get<params::RealRef>(key->field)(p);
    }
};

// A missing key and a rejected value are separate cases because they can give different results:
// RVIfUseMargin is 1 when missing but 0 when the file says 5.
struct RollerKeyCase {
    const char* key;
    const char* text; // nullptr: the key is missing
    double expected;
};

TEST_F(RollerKeyTest, MissingKeyAndOutOfRangeValue) {
    // Many rows come in pairs around a limit: RVBeforePrintLength keeps 9990 and turns 9991 into
    // 0. A rejected value is replaced by the key's own substitute, not moved to the nearest limit:
    // SegUVOneSegLength gives 15 for both 0.4 and 120, and CarriageUp2MM gives 1 for 150 although
    // 100 is accepted.
    const RollerKeyCase cases[] = {
        // rollers and print modes
        {"RVIfUseMargin", nullptr, 1},
        {"RVIfUseMargin", "5", 0},
        {"RVAutoFrontBarBfPrint", nullptr, 1},
        {"RVIfUsePositionBar", nullptr, 1},
        {"RVAutoFrontBarAfterPrint", nullptr, 1},
        {"RVAutoFrontBarAfterPrint", "2", 1},
        {"RVAutoDownRearBarBfPrint", nullptr, 0},
        {"RVBeforePrintLength", "9990", 9990},
        {"RVBeforePrintLength", "9991", 0},
        {"RVPosBarWidth", "9999", 9999},
        {"ReverseYOffset", "-9999.5", 0},
        {"ReverseYOffset", "-9999", -9999},
        {"AjustForMmPerPulseY", "-99999", -99999},
        {"AjustForMmPerPulseY", "-100000", 0},
        {"StripThickness", "101", 0},
        {"XbdFeatherMode", "99", 99},
        // lamp segments and loading
        {"SegUVOneSegLength", "0.4", 15},
        {"SegUVOneSegLength", "0.5", 0.5},
        {"SegUVOneSegLength", "120", 15},
        {"SegUVOneSegLength", nullptr, 15},
        {"SegUVLength", nullptr, 0},
        {"SegUVLength", "1200", 300},
        {"SegUVExcessLength", "301", 0},
        {"SegUVAutoCtrl", "2", 0},
        {"AFIfHave", "5", 5},
        {"AFIfHave", "100", 0},
        {"AFUnloadFeedPos", "99999999", 99999999},
        {"WaveSetIndex", "100", 0},
        // cleaning
        {"ScrapeInt", "11", 1},
        {"ScrapeInt", "10", 10},
        {"ScrapeInkPressSec", "0", 1},
        {"ScrapePass", "0", 0},
        {"TarsMediaType", "6", 0},
        {"TarsMediaType", "5", 5},
        {"OmbrBeltWasherOnTime", "1000000", 1},
        {"OmbrBeltWasherOnTime", "999999", 999999},
        {"TarsFWFlushDelay", "1000000", 1},
        // double-sided, arc, carriage, rollers
        {"DbPrtShiftLR", "-5", 0},
        {"DbPrtShiftLR", "1000000", 1000000},
        {"NewTestPicNotUse", nullptr, 0},
        {"NewTestPicNotUse", "2", 1},
        {"CarriageUp2MM", nullptr, 0},
        {"CarriageUp2MM", "150", 1},
        {"CarriageUp2MM", "100", 100},
        {"BitsPerPixel", nullptr, 1},
        {"BitsPerPixel", "0", 1},
        {"BitsPerPixel", "2", 2},
        {"BitsPerPixel", "100", 1},
        {"InkTestBlankPass", "0", 1},
        {"ArcCopies", "101", 0},
        {"ArcRadius", "-1", 0},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so a value from one row cannot reach the next. A null text
        // leaves the map empty, which is how a missing key is expressed.
        std::map<std::string, std::string> keys;
        if (c.text)
            keys[c.key] = c.text;
        PrintParam& p = LoadWith(keys);
        EXPECT_EQ(Value(p, c.key), c.expected) << c.key << "=" << (c.text ? c.text : "(missing)");
    }
}

TEST_F(RollerKeyTest, CleaningKeysMissingGiveTheStartOfTheirRange) {
    // The cleaning keys whose missing value is 1; the rest of the cleaning table must read as 0.
    const std::set<std::string> startAtOne = {"ScrapeInt",
                                              "ScrapeInkPressSec",
                                              "TarsCleaningDuringPrintingFreq",
                                              "TarsCleaningDuringPrintingTimes",
                                              "TarsFWFlushTimes",
                                              "TarsFWWipingTimes",
                                              "TarsFWSprayTimes",
                                              "TarsFWFlushTime",
                                              "TarsFWCoverUp",
                                              "TarsFWCoverDown",
                                              "TarsFWUpDelay",
                                              "TarsFWDownDelay",
                                              "TarsFWFlushDelay",
                                              "OmbrBeltWasherOnTime",
                                              "OmbrBeltWasherOffTime"};
    PrintParam& p = LoadWith({});
    size_t ones = 0;
    for (const auto& key : params::ScrapingCleaningKeys()) {
        bool one = startAtOne.count(key.name) > 0;
        // The loop runs over the key table, not over the set, so a name in the set that the table
        // lacks would go unnoticed. Counting the matches and comparing with the size of the set
        // catches it.
        ones += one;
        EXPECT_EQ(Value(p, key.name), one ? 1 : 0) << key.name;
    }
    EXPECT_EQ(ones, startAtOne.size());
}

TEST_F(RollerKeyTest, ShortLoadingListsAreReplacedNotCompleted) {
    // Null means that the list is missing from the file. The switches need at least eight entries
    // and the positions at least four.
    struct Case {
        const char* switches;
        const char* positions;
        IntList expectedSwitches;
        DoubleList expectedPositions;
    } cases[] = {
        {"1,0,1", "10.5&20", IntList(8, 0), DoubleList(4, 0.0)},
        {nullptr, nullptr, IntList(8, 0), DoubleList(4, 0.0)},
        {"1,1,1,1&1,1,1,1", "1.5,2,3&4.25", IntList(8, 1), {1.5, 2, 3, 4.25}},
        {"1,0,1,0,1,0,1,0,1", "1,2,3,4,5", {1, 0, 1, 0, 1, 0, 1, 0, 1}, {1, 2, 3, 4, 5}},
    };
    // Too short a list loses even the entries it had: 1,0,1 becomes eight zeros, not 1,0,1
    // followed by five zeros. Longer lists are kept whole, nine switches and five positions in the
    // last case. Commas and ampersands separate entries alike, even mixed in one list.
    for (const auto& c : cases) {
        std::map<std::string, std::string> lists;
        if (c.switches)
            lists["AFPartitionSwitch"] = c.switches;
        if (c.positions)
            lists["AFPrintOriginPos"] = c.positions;
        auto& af = LoadWith({}, lists).MachineSettings.AutoFeeding;
        EXPECT_EQ(af.AFPartitionSwitch, c.expectedSwitches) << (c.switches ? c.switches : "(missing)");
        EXPECT_EQ(af.AFPrintOriginPos, c.expectedPositions) << (c.positions ? c.positions : "(missing)");
    }
}

TEST_F(RollerKeyTest, LampSegmentListsArePaddedAndPowersRaised) {
    // Builds an expected list by padding a copy of the head with the fill value up to the given
    // size; a head longer than that would be cut.
    auto with = [](IntList head, size_t size, int32_t fill) {
        head.resize(size, fill);
        return head;
    };
    // Thirty-two switches, two more than the padded length, to show that a longer list is not cut
    // to thirty.
    std::string thirtyTwo = "1";
    for (int i = 1; i < 32; ++i)
        thirtyTwo += ",1";
    // powers past the thirtieth segment are kept as they are
    std::string lowTail = "50";
    // Starts at 1 because the first 50 is already there. After the loop there are thirty powers,
    // so the 3 and the 0 land at places 31 and 32.
    for (int i = 1; i < 30; ++i)
        lowTail += "&50";
    lowTail += "&3&0";

    auto& s = LoadWith({}, {{"SegUVPowerList_L", "5,50"},
                            {"SegUVPowerList_R", lowTail},
                            {"SegUVSwitchList_L", "1,1&0,1"},
                            {"SegUVSwitchList_R", thirtyTwo}})
                  .MachineSettings.LampSegments;
    // The 5 is raised to 10, the 50 is kept, and 28 tens fill the list up to thirty.
    EXPECT_EQ(s.SegUVPowerList_L, with({10, 50}, 30, 10));
    IntList expectedR(30, 50);
    // Both tail values are below 10 and still come back unchanged, since raising stops after the
    // thirtieth entry.
    expectedR.insert(expectedR.end(), {3, 0});
    EXPECT_EQ(s.SegUVPowerList_R, expectedR);
    EXPECT_EQ(s.SegUVSwitchList_L, with({1, 1, 0, 1}, 30, 0));
    EXPECT_EQ(s.SegUVSwitchList_R, IntList(32, 1));

    // A second load without the other three lists: they must come back as plain fill, 10 for
    // powers and 0 for switches, and not keep the 32 entries of the first load. A written 0 among
    // the first thirty powers is raised like any other low value.
    auto& t = LoadWith({}, {{"SegUVPowerList_L", "20,20,20,0"}}).MachineSettings.LampSegments;
    EXPECT_EQ(t.SegUVPowerList_L, with({20, 20, 20, 10}, 30, 10));
    EXPECT_EQ(t.SegUVPowerList_R, IntList(30, 10));
    EXPECT_EQ(t.SegUVSwitchList_R, IntList(30, 0));
}

TEST_F(RollerKeyTest, LoadingListsAreWrittenInTheSaversForms) {
    // Full lists of eight and four entries, because shorter ones would be replaced by zeros on
    // loading and nothing of the input would be left to write.
    PrintParam& p =
        LoadWith({}, {{"AFPartitionSwitch", "1,0,1,0,1,0,1,1"}, {"AFPrintOriginPos", "1.5,0,-2,3"}});
    {
        // The inner block ends the life of the ini object before the file is read back.
        CIniFile file("out.ini");
        params::PrinterSections sections("P1");
        EXPECT_TRUE(params::WriteKeys(file, sections, p, {"AFPartitionSwitch", "AFPrintOriginPos"}));
    }
    std::string text = folder.Read("out.ini");
    // Read with commas, written with ampersands. In the real list a zero is written as a bare 0,
    // while the other values get four decimals.
    EXPECT_NE(text.find("AFPartitionSwitch=1&0&1&0&1&0&1&1"), std::string::npos) << text;
    EXPECT_NE(text.find("AFPrintOriginPos=1.5000&0&-2.0000&3.0000"), std::string::npos) << text;
}

// These are edited by dialogs but named by none of the savers' orders: the daily save writes them after
// the ordered keys.
TEST(MachineKeys, KeysEditedOutsideTheSaveOrdersBelongToTheDailySave) {
    for (const char* name : {"DbPrtShiftLR", "DbPrtShiftUpDown", "DbPrtRotateLUp", "DbPrtRotateRUp",
                             "DbPrtShiftLR_Real", "DbPrtShiftUpDown_Real", "DbPrtRotateLUp_Real",
                             "DbPrtRotateRUp_Real", "AFIfHave", "AFIfUse", "HeightBetweenWheelAndFlat"}) {
        const params::KeyDescriptor* key = params::FindKey(name);
        ASSERT_NE(key, nullptr) << name;
        // A key can belong to several savers, so its flags are tested for the daily bit.
        // AFShakeSwitch below is compared for equality because it must belong to the daily save
        // alone.
        EXPECT_TRUE(key->savers & params::kSaveDaily) << name;
    }
    EXPECT_EQ(params::FindKey("AFShakeSwitch")->savers, params::kSaveDaily);
}

// Every name of every saver's order is a key of that saver, so no listed key is silently skipped.
TEST(MachineKeys, EverySaverOrderNamesKeysOfThatSaver) {
    for (auto saver :
         {params::kSaveDaily, params::kSaveMachine, params::kSaveList, params::kSavePrintSetup}) {
        auto order = SaverOrder(saver);
        // An empty order would let the loop below pass without checking a single name.
        EXPECT_FALSE(order.empty()) << saver;
        for (const char* name : order) {
            const params::KeyDescriptor* key = params::FindKey(name);
            ASSERT_NE(key, nullptr) << name;
            EXPECT_TRUE(key->savers & saver) << name << " is not a key of saver " << saver;
        }
    }
}

} // namespace
