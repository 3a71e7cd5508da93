// The general print page's save mapping on records loaded by the fixture.

#include "settings/printcommon.h"

#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace {

namespace st = settings;

class PrintCommonTest : public testsupport::ParamTest {
protected:
    // The values are set on the loaded record, not through keys. Print version 6 keeps saves from
    // yielding a flash command, and the number of white colours decides whether the white cover
    // settings count.
    PrintParam& Record(int white = 0) {
        PrintParam& p = LoadWith({});
        auto& m = p.MachineSettings;
        m.HeadArrangement.HeadHoleNo = 320;
        m.HeadArrangement.GroupNo = 4;
        m.HeadArrangement.WhiteColorNo = white;
        m.FeatherSetting.FeatherLinesList = {0, 10, 20, 30};
        m.PrintVer = 6;
        m.OutputInterface = "UV_USB";
        return p;
    }
};

TEST_F(PrintCommonTest, FlashFrequencyKeepsTenthsAndAtLeastOneSecond) {
    PrintParam& p = Record();
    p.MachineSettings.FlashFrequency = 45;
    auto v = st::LoadCommonPage(p);
    EXPECT_EQ(st::FlashText(v.flashTenths), "4.5");
    st::SaveCommonPage(p, v);
    EXPECT_EQ(p.MachineSettings.FlashFrequency, 45);

    // The field counts tenths, so the floor of one second is stored as 10. Zero and negative input
    // are raised to it, not rejected.
    for (int tenths : {0, -30}) {
        v.flashTenths = tenths;
        st::SaveCommonPage(p, v);
        EXPECT_EQ(p.MachineSettings.FlashFrequency, 10) << tenths;
    }
    EXPECT_EQ(st::ParseFlashText(" 4.5 "), 45);
    EXPECT_EQ(st::ParseFlashText("3"), 30);
    EXPECT_FALSE(st::ParseFlashText("abc"));
    EXPECT_FALSE(st::ParseFlashText(""));
    // This text is a valid number, but its tenths do not fit an int, so it has to be refused
    // before the conversion.
    EXPECT_FALSE(st::ParseFlashText("1e300"));
}

TEST_F(PrintCommonTest, FeatherLinesAreLimitedToHalfTheNozzleRows) {
    PrintParam& p = Record();
    // 320 holes times 4 groups, halved, gives 640.
    EXPECT_EQ(st::FeatherLineMax(p), 640);
    auto v = st::LoadCommonPage(p);
    v.featherMode = 2;
    for (auto [typed, stored] : {std::pair{900, 640}, {-5, 0}, {100, 100}}) {
        v.featherLines = typed;
        // The line count goes into the list entry of the selected mode, here index 2, after being
        // limited to 0 through 640.
        st::SaveCommonPage(p, v);
        EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherLinesList[2], stored) << typed;
    }
    v.featherMode = 7; // out of range: mode 0
    st::SaveCommonPage(p, v);
    EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherMode, 0);
}

TEST_F(PrintCommonTest, CoverPassesWithAndWithoutWhiteHeads) {
    struct Case {
        int white;
        bool check;
        int color, whiteCount, expectCover, expectWhite, expectFlag;
    };
    // White heads with the box ticked make the white count the effective one. Unticked, the colour
    // count is effective but the white count is still stored. Without white heads the tick is
    // ignored and the white count follows the colour count.
    for (const Case& c :
         {Case{2, true, 3, 5, 5, 5, 1}, Case{2, false, 3, 5, 3, 5, 0}, Case{0, true, 3, 5, 3, 3, 0}}) {
        PrintParam& p = Record(c.white);
        auto v = st::LoadCommonPage(p);
        // The page holds zero-based list indexes while the record holds pass counts, hence the 1
        // taken off here.
        v.cover = c.color - 1;
        v.whiteCover = c.whiteCount - 1;
        v.whiteCoverOn = c.check;
        st::SaveCommonPage(p, v);
        const auto& m = p.MachineSettings;
        EXPECT_EQ(m.PassCoverNum, c.expectCover);
        EXPECT_EQ(m.PassCoverNumForColor, 3);
        EXPECT_EQ(m.PassCoverNumForWhite, c.expectWhite);
        EXPECT_EQ(m.IfUsePassCoverForWhite, c.expectFlag);
        const auto back = st::LoadCommonPage(p);
        EXPECT_EQ(back.whiteControlsEnabled, c.white > 0);
        // In the first case PassCoverNum is 5, yet the page must show index 2, so the colour count
        // is what has to come back.
        EXPECT_EQ(back.cover, 2);
    }
}

TEST_F(PrintCommonTest, CoverCountsOutsideTheListShowItsNearestItem) {
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    // The list has 20 items, so counts 1 to 20 map to indexes 0 to 19. The lowest int must be
    // limited before 1 is subtracted, as the subtraction would overflow.
    for (auto [passes, shown] : {std::pair{kLowest, 0}, {0, 0}, {1, 0}, {20, 19}, {25, 19}, {kHighest, 19}}) {
        PrintParam& p = Record();
        p.MachineSettings.PassCoverNum = passes;
        EXPECT_EQ(st::LoadCommonPage(p).cover, shown) << passes;
    }
}

TEST_F(PrintCommonTest, PrintModeSetsResolutionAndPass) {
    PrintParam& p = Record();
    p.PrintModeLists.PrintTypeParamList = {"0,1,0", "1,2,0", "1"};
    p.PrintModeLists.ResolutionList = {"360*600", "720*1200"};
    auto v = st::LoadCommonPage(p);
    // Entry 1 is "1,2,0": its first number picks the resolution at index 1, "720*1200", which is
    // split into X and Y, and its second is the pass.
    v.printType = 1;
    st::SaveCommonPage(p, v);
    const auto& m = p.MachineSettings;
    EXPECT_EQ(m.PrintTypeID, 1);
    EXPECT_EQ(m.Resolution, 1);
    EXPECT_EQ(m.PassID, 2);
    EXPECT_EQ(m.CurResolutionX, 720);
    EXPECT_EQ(m.CurResolutionY, 1200);
    v.printType = 2; // entry lacks its pass: the resolution part is taken, the pass stays
    st::SaveCommonPage(p, v);
    EXPECT_EQ(m.Resolution, 1);
    EXPECT_EQ(m.PassID, 2);
}

TEST_F(PrintCommonTest, FlashCommandOnlyForOlderBoards) {
    PrintParam& p = Record();
    auto v = st::LoadCommonPage(p);
    v.flashTenths = 45;
    v.flashIntensity = 3;
    // The returned command is optional and empty unless both conditions hold: an older print
    // version and an interface other than UV_PCIE. Intensity index 3 goes out as 70 percent, and
    // the frequency stays in tenths.
    EXPECT_FALSE(st::SaveCommonPage(p, v));
    p.MachineSettings.PrintVer = 4;
    const auto command = st::SaveCommonPage(p, v);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->frequency, 45);
    EXPECT_EQ(command->percent, 70);
    p.MachineSettings.OutputInterface = "UV_PCIE";
    EXPECT_FALSE(st::SaveCommonPage(p, v));
}

} // namespace
