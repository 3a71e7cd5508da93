// The Konica horizontal alignment pattern drawn without a device: its plan by head levels, its feeds,
// the scales of each pass and the row width.

#include "tests/testprint/levels_fixture.h"

#include "params/headlayout.h"
#include "testprint/konicafactory.h"
#include "testprint/passsnapshot.h"

#include <algorithm>

namespace {

class KonicaHoriTest : public testsupport::LevelFamilyTest {
protected:
    void Draw() {
        testprint::CKonicaTestFactroty f(param);
        ASSERT_NE(LevelFamilyTest::Draw(f, 0), nullptr);
    }
};

TEST_F(KonicaHoriTest, FourGroupsOnTwoLevels) {
    Layout(4, 4, 256, 1);
    Draw();
    ASSERT_EQ(passes.size(), 26u);
    EXPECT_EQ(bytes, 809);
    EXPECT_EQ(Fed(), (std::vector<int>{3, 7, 11, 15, 17, 19, 21, 23, 25}));
    for (const auto& s : passes) {
        if (s.feedRows != 0) {
            EXPECT_EQ(s.feedRows, 512);
        }
    }
    const int k = order[0], c = order[1], m = order[2];
    // Pass 0: references of K and C on band C of K's group 0, in sets at 20 and 2380.
    for (int n : {36, 60, 84}) {
        EXPECT_TRUE(Prints(0, k, 0, n, 20, 2380)) << n;
        EXPECT_TRUE(Prints(0, k, 0, n, 2380, 4740)) << n;
    }
    EXPECT_FALSE(Prints(0, k, 0, 100, 0, 6000));
    EXPECT_FALSE(Prints(0, c, 0, 60, 0, 6000));
    // Pass 2: band A verniers of group 0; K's own is left out. Pass 3: band B, K's too.
    EXPECT_FALSE(Prints(2, k, 0, 30, 0, 6000));
    EXPECT_TRUE(Prints(2, c, 0, 30, 2380, 4740));
    EXPECT_FALSE(Prints(2, c, 0, 80, 0, 6000));
    EXPECT_TRUE(Prints(3, k, 0, 80, 20, 2380));
    EXPECT_TRUE(Prints(3, c, 0, 80, 2380, 4740));
    // Pass 6: the second pair, M in set 0.
    EXPECT_TRUE(Prints(6, m, 0, 30, 20, 2380));
    EXPECT_FALSE(Prints(6, k, 0, 30, 0, 6000));
    // Pass 18: the reference row of group 2 on K and the verniers of group 2.
    EXPECT_TRUE(Prints(18, k, 0, 60, 20, 2380));
    EXPECT_TRUE(Prints(18, c, 2, 30, 2380, 4740));
    EXPECT_TRUE(Prints(25, m, 3, 80, 20, 2380));
}

TEST_F(KonicaHoriTest, SixColoursDrawLightScalesInTheThirdSet) {
    Layout(6, 4, 256, 1);
    Draw();
    const int k = order[0], lc = order[4], lm = order[5];
    EXPECT_EQ(bytes, (200 * 2 + 3 * (19 * 50 + 18 * 120) + 40) / 8 + 2);
    EXPECT_TRUE(Prints(0, k, 0, 60, 4740, 7100));
    EXPECT_TRUE(Prints(2, lc, 0, 30, 4740, 7100));
    EXPECT_TRUE(Prints(6, lm, 0, 30, 4740, 7100));
}

TEST_F(KonicaHoriTest, OtherLevelLayouts) {
    struct Case {
        int groups, levels;
        std::size_t passes;
        std::vector<int> fed;
        std::int32_t feed;
        bool drawn;
    } cases[] = {
        {2, 1, 16, {3, 7, 9, 13}, 256, true},
        {3, 2, 20, {3, 7, 9, 11, 13, 15, 17, 19}, 256, true},
        {6, 2, 36, {3, 7, 11, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33}, 512, true},
        {4, 0, 16, {}, 0, false},
        {4, 2, 16, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups, level " << c.levels);
        Layout(4, c.groups, 256, c.levels);
        Draw();
        ASSERT_EQ(passes.size(), c.passes);
        EXPECT_EQ(Fed(), c.fed);
        std::int64_t dots = 0;
        for (const auto& s : passes) {
            dots += s.DotCount();
            if (s.feedRows != 0) {
                EXPECT_EQ(s.feedRows, c.feed);
            }
        }
        EXPECT_EQ(dots > 0, c.drawn);
    }
}

TEST_F(KonicaHoriTest, UnknownColourCountKeepsTheFactoryWidth) {
    Layout(9, 4, 256, 1);
    testprint::CKonicaTestFactroty f(param);
    f.m_nXResolution = 720;
    f.PrepareTask(0, 1);
    ASSERT_NE(f.CreatePattern(0), nullptr);
    EXPECT_EQ(f.m_Task.BytesPerLine, 800);
}

TEST_F(KonicaHoriTest, NoMarksWhenTheNewPictureIsOff) {
    Layout(4, 4, 256, 1);
    Draw();
    std::int64_t withMarks = 0;
    for (const auto& s : passes)
        withMarks += s.DotCount();
    param->MachineSettings.NewTestPicNotUse = 1;
    Draw();
    std::int64_t without = 0;
    for (const auto& s : passes)
        without += s.DotCount();
    EXPECT_LT(without, withMarks);
}

} // namespace
