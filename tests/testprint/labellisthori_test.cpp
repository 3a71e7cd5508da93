// The label-list horizontal alignment patterns of the two-bit, white-colour-varnish, row-cross and
// KM1024 families: geometry, passes, feeds and which heads draw, without a device.

#include "tests/testprint/testprint_fixture.h"

#include "testprint/labellistfamilies.h"
#include "testprint/labellisthori.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using testprint::CLabelListHori;
using testprint::CTestFactroryBase;

class LabelListHoriTest : public testsupport::TestPrintTest {
protected:
    // Code 0 of family F as RunTestPrint makes it, laid out without a device.
    template <class F> CLabelListHori* Make(std::int32_t bits = 1, std::int32_t xres = 720) {
        factory = std::make_unique<F>(param);
        factory->m_nXResolution = xres;
        factory->PrepareTask(0, bits);
        pattern = factory->CreatePattern(0);
        auto* p = dynamic_cast<CLabelListHori*>(pattern.get());
        if (p && !p->PrepareWithoutDevice())
            return nullptr;
        return p;
    }
    std::vector<std::int32_t> Feeds() {
        std::vector<std::int32_t> feeds;
        for (int i = 0; i < pattern->m_nPassCount; ++i)
            feeds.push_back(pattern->GetPassFeed(i));
        return feeds;
    }
    // Per pass, the channels that hold a dot after the pass is drawn.
    std::vector<std::vector<int>> InkedChannels() {
        std::vector<std::vector<int>> inked;
        for (int pass = 0; pass < pattern->m_nPassCount; ++pass) {
            pattern->DrawPass(pass);
            std::vector<int> channels;
            for (int c = 0; c < pattern->ChannelCount(); ++c) {
                const CDataTransfer& t = *pattern->Transfer(c);
                const bool any = std::any_of(t.Rows.begin(), t.Rows.end(), [](const auto& row) {
                    return std::any_of(row.begin(), row.end(), [](std::uint8_t b) { return b != 0; });
                });
                if (any)
                    channels.push_back(c);
            }
            inked.push_back(channels);
        }
        return inked;
    }
    auto& Heads() { return param->MachineSettings.HeadArrangement; }
    std::unique_ptr<CTestFactroryBase> factory;
    std::unique_ptr<testprint::CTestPrintBase> pattern;
};

std::vector<int> NonZero(const std::vector<std::int32_t>& feeds) {
    std::vector<int> passes;
    for (std::size_t i = 0; i < feeds.size(); ++i)
        if (feeds[i] != 0)
            passes.push_back(static_cast<int>(i));
    return passes;
}

TEST_F(LabelListHoriTest, TwoBitGeometryAndWidth) {
    testsupport::SetUpTestLayout(*param, 4, 4, 320);
    auto* p = Make<testprint::CTwoBitTestFactroty>(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->LabelHeight(), 32);
    EXPECT_EQ(p->BandHeight(), 125);
    EXPECT_EQ(p->m_Hori.Pitch, 120);
    EXPECT_EQ(p->m_Hori.PairWidth, 50);
    EXPECT_EQ(p->LabelStep(), 2170);
    EXPECT_EQ(p->PerList(), 2);
    EXPECT_EQ(p->Task().BytesPerLine, 530);
    EXPECT_EQ(p->m_nPassCount, 14);
    const auto feeds = Feeds();
    EXPECT_EQ(NonZero(feeds), (std::vector<int>{3, 7, 9, 11}));
    EXPECT_EQ(feeds[3], 1000);
    EXPECT_EQ(feeds[7], 1280);

    auto* q = Make<testprint::CTwoBitTestFactroty>(2);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->m_Hori.Pitch, 240);
    EXPECT_EQ(q->m_Hori.StepBits, 2);
    EXPECT_EQ(q->Task().BytesPerLine, 1053);
}

TEST_F(LabelListHoriTest, PassCountsFollowTheGroups) {
    struct Case {
        int groups, cwc;
        int twoBit, rowCross, km;
    } cases[] = {
        {4, 0, 14, 8, 14}, {2, 0, 8, 2, 8},  {1, 0, 4, 1, 4},
        {6, 0, 22, 2, 8},  {6, 1, 12, 2, 8}, {8, 0, 8, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        testsupport::SetUpTestLayout(*param, 4, c.groups, 512);
        Heads().PrintHeadRowCWCMode = c.cwc;
        ASSERT_NE(Make<testprint::CTwoBitTestFactroty>(), nullptr);
        EXPECT_EQ(pattern->m_nPassCount, c.twoBit);
        ASSERT_NE(Make<testprint::CRowCrossTestFactrory>(), nullptr);
        EXPECT_EQ(pattern->m_nPassCount, c.rowCross);
        ASSERT_NE(Make<testprint::CKM1024TestFactroty>(), nullptr);
        EXPECT_EQ(pattern->m_nPassCount, c.km);
        ASSERT_NE(Make<testprint::CWCVTestFactroty>(), nullptr);
        EXPECT_EQ(pattern->m_nPassCount, 12);
    }
}

TEST_F(LabelListHoriTest, RowCrossGeometryFeedsAndWidth) {
    testsupport::SetUpTestLayout(*param, 4, 4, 512);
    auto* p = Make<testprint::CRowCrossTestFactrory>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->BandHeight(), 213);
    EXPECT_EQ(p->LabelStep(), 2590);
    EXPECT_EQ(p->PerList(), 4);
    EXPECT_EQ(p->Task().BytesPerLine, 1277);
    EXPECT_EQ(p->m_Hori.MarkWidth, 0);
    const auto feeds = Feeds();
    EXPECT_EQ(NonZero(feeds), (std::vector<int>{3, 7}));
    EXPECT_EQ(feeds[3], 1704);
    EXPECT_EQ(feeds[7], 4 * 512);

    // Five colours with the white heads offset: the white labels stand in the lists but n is 2.
    testsupport::SetUpTestLayout(*param, 5, 4, 512);
    Heads().WhiteColorNo = 1;
    Heads().WhiteHeadVerPos = 20;
    ASSERT_NE((p = Make<testprint::CRowCrossTestFactrory>()), nullptr);
    EXPECT_EQ(p->PerList(), 2);
    EXPECT_EQ(p->Lists()[0], (std::vector<std::string>{"K,0", "C,0", "W,0"}));
}

TEST_F(LabelListHoriTest, KM1024WidthAndMarks) {
    testsupport::SetUpTestLayout(*param, 4, 4, 512);
    auto* p = Make<testprint::CKM1024TestFactroty>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Task().BytesPerLine, 629);
    EXPECT_EQ(p->m_Hori.MarkWidth, 10);
    const auto inked = InkedChannels();
    // Lists 4 to 7 (head groups 2 and 3) print on passes 8 to 13.
    for (int pass : {8, 10, 11, 12, 13})
        EXPECT_FALSE(inked[static_cast<std::size_t>(pass)].empty()) << pass;

    ASSERT_NE((p = Make<testprint::CKM1024TestFactroty>(1, 1440)), nullptr);
    EXPECT_EQ(p->m_Hori.MarkWidth, 20);
    param->MachineSettings.NewTestPicNotUse = 1;
    ASSERT_NE((p = Make<testprint::CKM1024TestFactroty>()), nullptr);
    EXPECT_EQ(p->m_Hori.MarkWidth, 0);
}

// The scale at StartX of pass 0's first label: the pair bars and, with marks, the centre mark at
// x + 15 .. x + 34 and the outer marks at x - 15 .. x - 11 and x + 60 .. x + 64.
TEST_F(LabelListHoriTest, KM1024MarksStandAroundEachPair) {
    testsupport::SetUpTestLayout(*param, 4, 1, 512);
    auto* p = Make<testprint::CKM1024TestFactroty>();
    ASSERT_NE(p, nullptr);
    p->DrawPass(0);
    // Reference row of list 1 at base 0 on channel 0 (band C, nozzles 36 to 84; the rows run from the
    // last nozzle down), its first pair at x = M = 20.
    const int x = 20;
    const CDataTransfer& t = *p->Transfer(0);
    const auto cols = testsupport::DotColumns(t, t.Rows[static_cast<std::size_t>(511 - 60)]);
    auto has = [&](int a, int b) {
        for (int c = a; c <= b; ++c)
            if (std::find(cols.begin(), cols.end(), c) == cols.end())
                return false;
        return true;
    };
    EXPECT_TRUE(has(x + 15, x + 34));
    EXPECT_TRUE(has(x - 15, x - 11));
    EXPECT_TRUE(has(x + 60, x + 64));
    EXPECT_TRUE(has(x, x));
    EXPECT_FALSE(has(x - 10, x - 10));
    EXPECT_FALSE(has(x + 35, x + 35));
}

TEST_F(LabelListHoriTest, WhichHeadsDrawWhichPass) {
    // Four colours, one group: lists 0 ("K,0", "C,0") and 1 ("M,0", "Y,0").
    testsupport::SetUpTestLayout(*param, 4, 1, 320);
    ASSERT_NE(Make<testprint::CTwoBitTestFactroty>(), nullptr);
    const auto inked = InkedChannels();
    ASSERT_EQ(inked.size(), 4u);
    EXPECT_EQ(inked[0], (std::vector<int>{0}));          // references: channel 0 only
    EXPECT_TRUE(inked[1].empty());                       //
    EXPECT_EQ(inked[2], (std::vector<int>{1, 2, 3}));    // "K,0" gets no lower vernier
    EXPECT_EQ(inked[3], (std::vector<int>{0, 1, 2, 3})); // but an upper one
}

// Six colours with two level white heads on six head groups: the white heads of groups 4 and 5 stand
// in lists 8 to 11 and print their verniers on passes 18 to 21.
TEST_F(LabelListHoriTest, TwoBitSixGroupsPrintTheLastWhitesLate) {
    testsupport::SetUpTestLayout(*param, 6, 6, 320);
    Heads().WhiteColorNo = 2;
    auto* p = Make<testprint::CTwoBitTestFactroty>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_nPassCount, 22);
    EXPECT_EQ(p->Lists()[8], (std::vector<std::string>{"K,4", "C,4", "W1,4"}));
    EXPECT_EQ(p->Lists()[11], (std::vector<std::string>{"M,5", "Y,5", "W2,5"}));
    const auto inked = InkedChannels();
    for (int pass : {18, 19, 20, 21})
        EXPECT_EQ(inked[static_cast<std::size_t>(pass)].back(), 5) << pass;
}

// Six colours whose two white heads stand offset keep "LC" and "LM" in their lists, which the layout has
// no channel for: those labels reach no rows (the third scale of each list stays blank). A colour count
// without lists draws nothing and keeps the factory's width.
TEST_F(LabelListHoriTest, LabelsAndLayoutsWithoutHeadsDrawNothing) {
    testsupport::SetUpTestLayout(*param, 6, 1, 320);
    Heads().WhiteColorNo = 2;
    Heads().WhiteHeadVerPos = 30;
    auto* p = Make<testprint::CTwoBitTestFactroty>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->PerList(), 3);
    ASSERT_EQ(p->Lists()[0][2], "LC,0");
    const int third = 2 * p->LabelStep() + 20;
    for (int pass = 0; pass < p->m_nPassCount; ++pass) {
        p->DrawPass(pass);
        for (int c = 0; c < p->ChannelCount(); ++c) {
            const CDataTransfer& t = *p->Transfer(c);
            for (const auto& row : t.Rows) {
                const auto cols = testsupport::DotColumns(t, row);
                ASSERT_TRUE(cols.empty() || cols.back() < third) << "pass " << pass << " channel " << c;
            }
        }
    }

    testsupport::SetUpTestLayout(*param, 9, 4, 512);
    ASSERT_NE((p = Make<testprint::CRowCrossTestFactrory>()), nullptr);
    EXPECT_EQ(p->PerList(), 0);
    EXPECT_EQ(p->Task().BytesPerLine, 800);
    for (const auto& channels : InkedChannels())
        EXPECT_TRUE(channels.empty());
}

TEST_F(LabelListHoriTest, WhiteColourVarnishRows) {
    testsupport::SetUpTestLayout(*param, 12, 2, 512);
    Heads().WhiteColorNo = 8;
    auto* p = Make<testprint::CWCVTestFactroty>();
    ASSERT_NE(p, nullptr);
    // Arrangement mode 0: twelve passes, nothing drawn.
    for (const auto& channels : InkedChannels())
        EXPECT_TRUE(channels.empty());

    Heads().PrintHeadRowWCVMode = 1;
    ASSERT_NE((p = Make<testprint::CWCVTestFactroty>()), nullptr);
    EXPECT_EQ(p->PerList(), 4);
    EXPECT_EQ(p->Lists()[4], (std::vector<std::string>{"W5,0", "W6,0", "W7,0", "W8,0"}));
    const auto inked = InkedChannels();
    std::vector<int> drawn;
    for (std::size_t i = 0; i < inked.size(); ++i)
        if (!inked[i].empty())
            drawn.push_back(static_cast<int>(i));
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 4, 6, 7, 8, 10, 11}));
    EXPECT_EQ(inked[2], (std::vector<int>{0})); // the white row's references after its verniers

    testsupport::SetUpTestLayout(*param, 10, 2, 512);
    Heads().WhiteColorNo = 4;
    Heads().WhiteHeadVerPos = 30;
    Heads().PrintHeadRowWCVMode = 1;
    ASSERT_NE((p = Make<testprint::CWCVTestFactroty>()), nullptr);
    EXPECT_EQ(p->PerList(), 3);
}

} // namespace
