// The mask list: the built-in masks and their names by language, reading and writing "MaskDatas.ini",
// the limits of the feather line count, applying a mask and refusing names that would break the file.

#include "headdata/masklist.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

using testsupport::ParamTest;

namespace {

// Both lists follow the order of the built-in masks, so an index here is also a mask index. The
// spelling must match exactly, because a file entry with such a name is recognised as the built-in
// mask.
const std::vector<std::string> kChinese = {"常规模式", "无羽化模式", "色块模式"};
const std::vector<std::string> kOther = {"Noramal", "NoFeather", "PureColor"};

// The shared list and the applied mask outlive a single test, so the fixture resets both; the file
// lives in the test's own folder.
class MaskListTest : public ParamTest {
protected:
    // Drops the shared list, so that the next GetMaskConfigList call builds one from the settings
    // of its own test, and puts the applied record back to its defaults.
    void TearDown() override {
        DestroyMaskConfigList();
        SetAppliedMask({});
        ParamTest::TearDown();
    }

    // The basic printer with the given head arrangement; language 0 is "CHS", 1 "ENG".
    PrintParam& Machine(int headHoleNo, int groupNo, int language) {
        // The row limit follows from these two numbers as headHoleNo x groupNo / 2. A second call
        // rewrites the system file and loads it again, which is how a test changes language or
        // head size midway.
        Printer p = BasicPrinter("P1");
        p.keys["HeadHoleNo"] = std::to_string(headHoleNo);
        p.keys["GroupNo"] = std::to_string(groupNo);
        WriteSystemFile({p}, {{"Language", std::to_string(language)}});
        return Load();
    }

    // A separate list on the same file, independent of the shared one. Calling it after Save shows
    // what a new start would read.
    CMaskConfigList FreshList() {
        CMaskConfigList list(folder / "MaskDatas.ini");
        list.Load();
        return list;
    }

    static std::vector<std::string> Names(const CMaskConfigList& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(list.GetMask(i).Name);
        return names;
    }

    std::string Key(const std::string& key) {
        // The fallback text tells an absent key from one that is present but empty.
        return platform::profile::GetString(folder / "MaskDatas.ini", "SetMask", key, "<missing>");
    }
};

// Compares the mask's own values as two tuples and the channel tables whole, so a difference in
// one channel is enough to fail.
void ExpectSameMask(const OneMaskConfig& a, const OneMaskConfig& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(std::tie(a.nMaskKind, a.nStartPercent, a.nAddScale, a.nBigX, a.nBigY, a.nNiose, a.nFeatherMode,
                       a.nFeatherBoost, a.nFeatherLine, a.nSCMode, a.nSpColorMode),
              std::tie(b.nMaskKind, b.nStartPercent, b.nAddScale, b.nBigX, b.nBigY, b.nNiose, b.nFeatherMode,
                       b.nFeatherBoost, b.nFeatherLine, b.nSCMode, b.nSpColorMode));
    EXPECT_EQ(static_cast<const MaskChannelTables&>(a).spcMaskKind, b.spcMaskKind);
    EXPECT_EQ(a.spcStartPercent, b.spcStartPercent);
    EXPECT_EQ(a.spcAddScale, b.spcAddScale);
    EXPECT_EQ(a.spcBigX, b.spcBigX);
    EXPECT_EQ(a.spcBigY, b.spcBigY);
    EXPECT_EQ(a.spcNiose, b.spcNiose);
}

// The machine settings are given values of their own before the list is built, so the test can
// tell which mask fields are taken from them: boost 3 and solid colour mode 2 turn up in the first
// mask.
TEST_F(MaskListTest, WithoutAFileTheBuiltInMasksAreNamedByLanguageAndTheFirstIsApplied) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        PrintParam& p = Machine(320, 2, language);
        p.MachineSettings.FeatherBoostMode = 3;
        p.MachineSettings.SolidColorMode = 2;
        p.MachineSettings.FeatherSetting.FeatherLinesList = {0, 40, 80, 120};
        // Without this the second turn of the loop would get the list built for the first
        // language.
        DestroyMaskConfigList();
        CMaskConfigList* list = GetMaskConfigList();

        EXPECT_EQ(Names(*list), language == 0 ? kChinese : kOther);
        OneMaskConfig normal = list->GetMask(0);
        EXPECT_EQ(normal.nFeatherMode, 1);
        EXPECT_EQ(normal.nFeatherBoost, 3);
        EXPECT_EQ(normal.nFeatherLine, 160); // half of the limit 320 x 2 / 2
        EXPECT_EQ(normal.nSCMode, 2);
        OneMaskConfig noFeather = list->GetMask(1);
        EXPECT_EQ(std::tie(noFeather.nBigX, noFeather.nBigY, noFeather.nFeatherMode, noFeather.nFeatherLine),
                  std::make_tuple(0, 0, 0, 0));
        // The channel tables have to follow the mask's own values, so the last of the five
        // channels is zero as well.
        EXPECT_EQ(noFeather.spcBigX[4], 0);
        OneMaskConfig pure = list->GetMask(2);
        EXPECT_EQ(std::tie(pure.nMaskKind, pure.nStartPercent, pure.nFeatherBoost, pure.nFeatherLine),
                  std::make_tuple(5, 95, 1, 80));
        EXPECT_EQ(pure.spcMaskKind[3], 5);
        EXPECT_EQ(pure.spcStartPercent[0], 95);

        // built-in 1 applied at start-up, into the applied values and the feather settings
        AppliedMaskRecord applied = GetAppliedMask();
        EXPECT_EQ(std::tie(applied.nMaskKind, applied.nStartPercent, applied.nAddScale, applied.nBigX),
                  std::make_tuple(0, 100, 50, 4));
        EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherMode, 1);
        // Applying puts the one line count of the mask into all four entries, replacing 0, 40, 80
        // and 120.
        EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherLinesList, (IntList{160, 160, 160, 160}));
        EXPECT_FALSE(folder.Exists("MaskDatas.ini")) << "the built-in masks are not written by loading";
    }
}

// Saves under one language and loads under the other: the file holds fixed keys for the built-in
// names, and loading turns them into the names of the current language.
TEST_F(MaskListTest, BuiltInMasksRoundTripUnderLanguageNeutralKeys) {
    Machine(320, 2, 0);
    CMaskConfigList list = FreshList();
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Key("TotalMaskNum"), "3");
    EXPECT_EQ(Key("Name0"), "default__________99999999999991");
    EXPECT_EQ(Key("Name1"), "default__________99999999999992");
    EXPECT_EQ(Key("Name2"), "default__________99999999999993");
    // Save leaves the default index out of the file.
    EXPECT_EQ(Key("DefaultMaskNum"), "<missing>");
    // The key joins the table name, a two-digit channel and the mask index: channel 04 of mask 1,
    // the mask without feathering, whose nBigY is 0.
    EXPECT_EQ(Key("spcBigY_041"), "0");

    Machine(320, 2, 1);
    CMaskConfigList again = FreshList();
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_EQ(Names(again), kOther);
    for (int i = 0; i < 3; ++i) {
        OneMaskConfig expected = list.GetMask(i);
        // Only the name may differ; the head size is the same in both runs, so the feather line
        // counts agree too.
        expected.Name = kOther[i];
        ExpectSameMask(again.GetMask(i), expected);
    }
}

TEST_F(MaskListTest, EnglishBuiltInNamesKeepTheirSpellingOnAChineseSystemUntilSaved) {
    Machine(320, 2, 0);
    // Brackets are accepted in a name that comes from the file, although AddMask and SetMask
    // refuse them.
    folder.Write("MaskDatas.ini", "[SetMask]\nTotalMaskNum=2\nName0=Noramal\nName1=My [old] mask\n");
    CMaskConfigList list = FreshList();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Noramal", "My [old] mask"}));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Key("Name0"), "default__________99999999999991");
    EXPECT_EQ(Key("Name1"), "My [old] mask");
    // The fixed key written by Save is what makes the name Chinese on this second load; the user's
    // own name is untouched.
    EXPECT_EQ(Names(FreshList()), (std::vector<std::string>{"常规模式", "My [old] mask"}));
}

// Mask 0 checks what absent keys fall back to, mask 1 how text is turned into numbers.
TEST_F(MaskListTest, KeysAreReadWithTheirDefaultsAndNumberRules) {
    Machine(320, 2, 1);
    folder.Write("MaskDatas.ini", "[SetMask]\n"
                                  "TotalMaskNum=2\n"
                                  "Name0=Plain\n"
                                  "nMaskKind0=5\n"
                                  "nAddScale0=62.9\n"
                                  "nBigX0=7\n"
                                  "spcBigX_030=9\n"
                                  "Name1=Words\rhidden\n"
                                  "nMaskKind1=cosine\n"
                                  "nAddScale1=-3.7\n"
                                  "nStartPercent1=\n"
                                  "nNiose1=12 dots\n");
    CMaskConfigList list = FreshList();
    ASSERT_EQ(list.GetCount(), 2);
    OneMaskConfig plain = list.GetMask(0);
    // The fraction of 62.9 is cut, not rounded. Start percent 100, nBigY 4 and nNiose 8 are
    // defaults, as the file has no keys for them.
    EXPECT_EQ(std::tie(plain.nMaskKind, plain.nStartPercent, plain.nAddScale, plain.nBigX, plain.nBigY,
                       plain.nNiose, plain.nFeatherLine),
              std::make_tuple(5, 100, 62, 7, 4, 8, 0));
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(plain.spcMaskKind[c], 5) << "channel values default to the mask's own";
        EXPECT_EQ(plain.spcAddScale[c], 62);
        // Only channel 3 has a key of its own (spcBigX_030); the others take the 7 of the mask.
        EXPECT_EQ(plain.spcBigX[c], c == 3 ? 9 : 7);
    }
    OneMaskConfig words = list.GetMask(1);
    EXPECT_EQ(words.Name, "Words") << "a lone carriage return ends the value";
    // A word without digits gives 0, -3.7 is cut towards zero to -3, and "12 dots" gives its
    // leading 12. The empty start percent gives 0, not the default 100 that an absent key would
    // give.
    EXPECT_EQ(std::tie(words.nMaskKind, words.nAddScale, words.nStartPercent, words.nNiose),
              std::make_tuple(0, -3, 0, 12));
}

TEST_F(MaskListTest, FeatherLineCountsAreHeldToTheRowLimit) {
    Machine(1280, 4, 1);
    // 1280 x 4 / 2 = 2560.
    EXPECT_EQ(GetMaskRowLimit(), 2560);
    EXPECT_EQ(FreshList().GetMask(2).nFeatherLine, 128) << "built-in 3 is held to 128 feather lines";

    PrintParam& p = Machine(320, 2, 1);
    // Starting values that no mask here would produce, so the 320s found later can only come from
    // ApplyMask.
    p.MachineSettings.FeatherSetting.FeatherLinesList = {0, 1, 2, 3};
    CMaskConfigList list = FreshList();
    OneMaskConfig m = list.GetMask(0);
    // SetMask holds the count between 0 and the limit of 320 x 2 / 2 = 320, so 500 and -3 are
    // moved to the ends and 200 stays.
    for (auto [asked, stored] : {std::pair{500, 320}, {-3, 0}, {200, 200}}) {
        m.nFeatherLine = asked;
        ASSERT_TRUE(list.SetMask(0, m));
        EXPECT_EQ(list.GetMask(0).nFeatherLine, stored) << asked;
    }

    // a count read from the file is capped only when applied
    folder.Write("MaskDatas.ini",
                 "[SetMask]\nTotalMaskNum=1\nName0=Wide\nnFeatherLine0=999\nnFeatherMode0=2\n");
    CMaskConfigList wide = FreshList();
    // Loading keeps the number as written, so a reader of the list can meet a count above the
    // limit.
    EXPECT_EQ(wide.GetMask(0).nFeatherLine, 999);
    wide.ApplyMask(0);
    EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherLinesList, (IntList{320, 320, 320, 320}));
    EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherMode, 2);
}

TEST_F(MaskListTest, TheDefaultIndexSelectsTheLastMaskWhenTooHighAndNothingWhenNegative) {
    Machine(320, 2, 1);
    // No TotalMaskNum is given, so the three built-in masks are used and index 9 is brought down
    // to 2.
    folder.Write("MaskDatas.ini", "[SetMask]\nDefaultMaskNum=9\n");
    CMaskConfigList* list = GetMaskConfigList();
    EXPECT_EQ(list->GetDefaultMaskIndex(), 2);
    EXPECT_EQ(GetAppliedMask().nMaskKind, 5) << "mask 2, the big-point mask, is applied";

    ASSERT_TRUE(list->SetDefaultMaskIndex(1));
    EXPECT_EQ(list->GetDefaultMaskIndex(), 1);
    // The list is dropped so that the next call reads the new file, and the record is cleared so
    // that the mask applied above cannot be taken for one applied now.
    DestroyMaskConfigList();
    SetAppliedMask({});
    folder.Write("MaskDatas.ini", "[SetMask]\nDefaultMaskNum=-1\n");
    list = GetMaskConfigList();
    EXPECT_EQ(list->GetDefaultMaskIndex(), -1);
    AppliedMaskRecord untouched = GetAppliedMask();
    // These are the values of an empty record; the first built-in mask would have left an
    // nAddScale of 50 and an nBigX of 4.
    EXPECT_EQ(std::tie(untouched.nStartPercent, untouched.nAddScale, untouched.nBigX, untouched.nBigY),
              std::make_tuple(100, 0, 2, 2));
}

TEST_F(MaskListTest, RemovingAndSavingRenumbersTheMasksBehind) {
    Machine(320, 2, 1);
    CMaskConfigList list = FreshList();
    OneMaskConfig extra = DefaultMaskConfig();
    extra.Name = "Extra";
    extra.nBigX = 17;
    ASSERT_TRUE(list.AddMask(extra));
    // This first save puts four masks into the file, so the shorter save below leaves keys of
    // index 3 behind.
    ASSERT_TRUE(list.Save());
    // Extra moves from index 3 to 2. Its nBigX of 17 shows that the values move along with the
    // name.
    list.RemoveMask(1);
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Key("TotalMaskNum"), "3");
    EXPECT_EQ(Key("Name2"), "Extra");
    EXPECT_EQ(Key("nBigX2"), "17");
    EXPECT_EQ(Key("Name3"), "Extra") << "keys past the count stay; the count bounds the reading";
    EXPECT_EQ(Names(FreshList()), (std::vector<std::string>{"Noramal", "PureColor", "Extra"}));
}

// A line break would split the entry in the file, and a bracket could pass for a section header,
// so adding and changing both refuse them.
TEST_F(MaskListTest, NamesWithLineBreaksOrBracketsAreRefused) {
    Machine(320, 2, 1);
    CMaskConfigList list = FreshList();
    for (const char* name : {"two\nlines", "cr\rname", "[SetMask]", "a]b"}) {
        OneMaskConfig m = DefaultMaskConfig();
        m.Name = name;
        EXPECT_FALSE(list.AddMask(m)) << name;
        EXPECT_FALSE(list.SetMask(0, m)) << name;
    }
    // A refused call must leave the list as it was, in both count and content.
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetMask(0).Name, "Noramal");
    OneMaskConfig fine = DefaultMaskConfig();
    // Parentheses, a percent sign and an equals sign are allowed, and the equals sign comes back
    // as part of the name.
    fine.Name = "Fine (60%) = ok";
    EXPECT_TRUE(list.SetMask(0, fine));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(FreshList().GetMask(0).Name, "Fine (60%) = ok");
    // an empty name is kept and read back as one
    ASSERT_TRUE(list.AddMask(DefaultMaskConfig()));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Names(FreshList()),
              (std::vector<std::string>{"Fine (60%) = ok", "NoFeather", "PureColor", ""}));
}

TEST_F(MaskListTest, AFailedSaveLeavesTheOldFileWhole) {
    Machine(320, 2, 1);
    folder.Write("MaskDatas.ini", "[SetMask]\nTotalMaskNum=1\nName0=Kept\n");
    CMaskConfigList list = FreshList();
    // Makes the list differ from the file, so a write that got through would show in the final
    // comparison.
    list.RemoveMask(0);
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(list.Save());
    EXPECT_FALSE(list.SetDefaultMaskIndex(0));
    // The switch is global and has to be turned back before other tests write. The checks above
    // are EXPECT, which carry on after a failure, so this line is still reached.
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("MaskDatas.ini"), "[SetMask]\nTotalMaskNum=1\nName0=Kept\n");
}

TEST_F(MaskListTest, BadIndexesAndTheCopyRulesOfTheChannelTables) {
    Machine(320, 2, 1);
    CMaskConfigList list = FreshList();

    // An index outside the list gives a default mask instead of failing, both below zero and at
    // the count itself.
    ExpectSameMask(list.GetMask(-1), DefaultMaskConfig());
    ExpectSameMask(list.GetMask(3), DefaultMaskConfig());
    std::string name = "unchanged";
    // Here a bad index leaves the caller's string as it is.
    list.GetMaskName(3, name);
    EXPECT_EQ(name, "unchanged");
    list.GetMaskName(2, name);
    EXPECT_EQ(name, "PureColor");
    EXPECT_FALSE(list.SetMask(3, DefaultMaskConfig()));
    // The record starts with nAddScale 0, and the two calls with bad indexes must leave it there.
    SetAppliedMask({});
    list.ApplyMask(3);
    list.ApplyMask(-1);
    EXPECT_EQ(GetAppliedMask().nAddScale, 0);

    // entries 5-15 travel with whole copies (adding, applying) but not through GetMask or SetMask
    OneMaskConfig m = DefaultMaskConfig();
    m.Name = "Wide tables";
    m.spcNiose[15] = 77;
    m.spcMaskKind[5] = 3;
    ASSERT_TRUE(list.AddMask(m));
    EXPECT_EQ(list.GetMask(3).spcNiose[15], 0);
    OneMaskConfig changed = list.GetMask(3);
    // Entry 15 lies beyond the five channels that SetMask copies, so this 1 is dropped, while the
    // 150 in entry 4 is taken over.
    changed.spcNiose[15] = 1;
    changed.spcNiose[4] = 150;
    ASSERT_TRUE(list.SetMask(3, changed));
    list.ApplyMask(3);
    AppliedMaskRecord applied = GetAppliedMask();
    // The 77 given to AddMask is still stored, although GetMask showed 0 for it and SetMask was
    // offered 1.
    EXPECT_EQ(applied.spcNiose[15], 77);
    EXPECT_EQ(applied.spcMaskKind[5], 3);
    EXPECT_EQ(applied.spcNiose[4], 150);
}

// The count from the file decides how many masks are built, so it is limited to 1000 whatever the
// file says.
TEST_F(MaskListTest, AnImpossibleMaskCountIsCut) {
    Machine(320, 2, 1);
    folder.Write("MaskDatas.ini", "[SetMask]\nTotalMaskNum=2147483647\nName5=Sixth\n");
    CMaskConfigList list = FreshList();
    EXPECT_EQ(list.GetCount(), 1000);
    EXPECT_EQ(list.GetMask(5).Name, "Sixth");
    // Index 999 is the last one kept. It has no keys in the file and so holds the defaults.
    EXPECT_EQ(list.GetMask(999).nStartPercent, 100);
}

} // namespace
