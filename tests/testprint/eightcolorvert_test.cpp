// The eight-colour vertical test and vertical correction: the block figure, the feed past it and the
// level blocks of each channel; which channel each correction pass measures and names on the ruler, the
// pass counts by layout and the feeds.

#include "tests/testprint/eightcolor_fixture.h"

#include "testprint/eightcolorvert.h"

#include <set>

namespace {

using testsupport::EightColorFamilyTest;

class EightColorVertTest : public EightColorFamilyTest {};

TEST_F(EightColorVertTest, BlocksThenLevelBlocksPerChannel) {
    Layout(4, 4, 256, 2);
    auto p = Drawn(testprint::code::kVertArrange);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(p->Task().ColorOffsetFlag, 0);
    EXPECT_EQ(p->Task().BytesPerLine, 600);
    EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{0, 1034, 0}));
    // Pass 0: K's blocks of 10 lines 13 nozzles apart from nozzle 5, 401 columns each, every 500.
    p->DrawPass(0);
    for (const int n : {5, 122}) {
        const auto line = NozzleColumns(*p, 0, 0, n);
        ASSERT_GE(line.size(), 401u) << n;
        EXPECT_EQ(std::vector<int>(line.begin(), line.begin() + 401), Span(0, 400)) << n;
    }
    EXPECT_TRUE(NozzleColumns(*p, 0, 0, 6).empty());
    p->DrawPass(1);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(RowColumns(*p, c, 300).empty()) << c;
    // Pass 2: level 1's rows narrowed by 50 columns each side, level 0's full, 1000 columns a channel.
    p->DrawPass(2);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        for (const int r : {0, 511})
            EXPECT_EQ(RowColumns(*p, c, r), Span(1000 * c + 50, 1000 * c + 750)) << r;
        for (const int r : {512, 1023})
            EXPECT_EQ(RowColumns(*p, c, r), Span(1000 * c, 1000 * c + 799)) << r;
    }
}

TEST_F(EightColorVertTest, LinesAndWidthsByLayout) {
    struct Case {
        int colours, nozzles;
        std::int32_t pitch, count, bytes;
    } cases[] = {
        {4, 128, 8, 7, 600},
        {5, 256, 13, 10, 720},
        {8, 256, 13, 10, 1280},
        {9, 256, 13, 10, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        Layout(c.colours, 2, c.nozzles);
        auto p = Pattern(testprint::code::kVertArrange);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_VertBlock.LinePitch, c.pitch);
        EXPECT_EQ(p->m_VertBlock.LineCount, c.count);
        EXPECT_EQ(p->Task().BytesPerLine, c.bytes);
    }
    // One level: every channel's block full over all its rows.
    Layout(4, 2, 128);
    auto p = Drawn(testprint::code::kVertArrange);
    ASSERT_TRUE(prepared);
    p->DrawPass(2);
    EXPECT_EQ(RowColumns(*p, 2, 0), Span(2000, 2799));
}

TEST_F(EightColorVertTest, CorrectionMeasuresTheChannelAfterTheRulersOne) {
    Layout(6, 2, 256);
    auto p = Drawn(testprint::code::kVertCorrection);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(p->Task().ColorOffsetFlag, 1);
    EXPECT_EQ(p->Task().BytesPerLine, 650);
    ASSERT_EQ(p->m_nPassCount, 5);
    for (int pass = 0; pass < 5; ++pass) {
        SCOPED_TRACE(pass);
        p->DrawPass(pass);
        for (int c = 1; c < 6; ++c) {
            bool inked = false;
            for (const auto& row : p->Transfer(c)->Rows)
                inked = inked || std::any_of(row.begin(), row.end(), [](std::uint8_t b) { return b != 0; });
            EXPECT_EQ(inked, c == pass + 1) << c;
        }
        // The ruler's label names the measured channel: the test font's name bytes are the cell + 1.
        std::set<int> names;
        for (const auto& row : p->Transfer(0)->Rows)
            for (const std::uint8_t b : row)
                if (b >= 1 && b <= 8)
                    names.insert(b);
        EXPECT_EQ(names, (std::set<int>{pass + 2}));
    }
}

TEST_F(EightColorVertTest, CorrectionPassesAndFeedsByLayout) {
    struct Case {
        const char* what;
        int colours, whites, whitePos, groups, levels, nozzles;
        std::int32_t passes, feed;
    } cases[] = {
        // Two groups: 2 x (10 x 5 + 40 + 32).
        {"four colours", 4, 0, 0, 2, 1, 256, 3, 244},
        {"one group", 4, 0, 0, 1, 1, 512, 3, 274},
        {"four groups, one level", 4, 0, 0, 4, 1, 256, 3, 244},
        {"four groups, two levels", 4, 0, 0, 4, 2, 256, 3, 244},
        {"two groups, two levels", 4, 0, 0, 2, 2, 256, 3, 2 * (10 * 5 + 30 + 32)},
        {"white in line", 5, 1, 0, 2, 1, 256, 4, 244},
        {"white offset", 5, 1, 100, 2, 1, 256, 3, 244},
        {"seven", 7, 0, 0, 2, 1, 256, 6, 244},
        {"eight", 8, 0, 0, 2, 1, 256, 7, 244},
        {"eight, whites offset", 8, 2, 100, 2, 1, 256, 3, 244},
        {"eight groups", 6, 0, 0, 8, 1, 256, 5, 244},
        {"nine", 9, 0, 0, 2, 1, 256, 0, 244},
        {"twelve", 12, 0, 0, 2, 1, 256, 0, 244},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.colours, c.groups, c.nozzles, c.levels);
        auto& h = param->MachineSettings.HeadArrangement;
        h.WhiteColorNo = c.whites;
        h.WhiteHeadVerPos = c.whitePos;
        auto p = Pattern(testprint::code::kVertCorrection);
        ASSERT_NE(p, nullptr);
        p->PlanPasses();
        EXPECT_EQ(p->m_nPassCount, c.passes);
        EXPECT_EQ(p->GetPassFeed(0), c.feed);
    }
}

} // namespace
