/*
 * Checks which lines of a head a colour feathers and which mask planes it applies there. Tests
 * change the head arrangement in param, make a packer, and read the band vectors and mask pointers
 * that Init, BuildFeatherBands and SelectMasks leave in it. MaskShift is set on the packer before
 * BuildFeatherBands, which places the B bands with it. The mask builder is shared by the whole
 * process, so tests that create one leave it to the fixture's destructor.
 */
#include "headdata/feathermask.h"
#include "tests/headdata/packer_fixture.h"

using testsupport::PackerTest;

namespace {

class FeatherBandTest : public PackerTest {
protected:
    FeatherBandTest() {
        auto& h = param.MachineSettings.HeadArrangement;
        h.HeadHoleNo = 128; // N = 512: thirds 170, 340, 510; fifths 102 .. 510; quarters 128 .. 512
        h.WhiteColorNo = 1; // colour 3 is white
    }
    // Two tests create the process-wide builder, and MaskPairsByColour starts by expecting none,
    // so it is freed after each test, including those that made none.
    ~FeatherBandTest() override { DestroyFeatherMaskBuilder(); }

    // Returns the A starts of one colour; the other three vectors are checked against them, so the
    // table cases list starts alone. With 20 lines and a shift of 236 a pair spans 256 lines, half
    // of N. A start of 408 gives B from 644 to 664, past N and not wrapped.
    std::vector<std::int32_t> Starts(int colour) {
        auto t = Make(colour);
        EXPECT_TRUE(initResult);
        t->MaskShift = 236;
        t->BuildFeatherBands(20);
        EXPECT_EQ(t->BandAEnd.size(), t->BandAStart.size());
        for (size_t i = 0; i < t->BandAStart.size(); ++i) {
            EXPECT_EQ(t->BandAEnd[i], t->BandAStart[i] + 20);
            EXPECT_EQ(t->BandBStart[i], t->BandAStart[i] + 236);
            EXPECT_EQ(t->BandBEnd[i], t->BandAStart[i] + 256);
        }
        return t->BandAStart;
    }
};

using Bands = std::vector<std::int32_t>;

TEST_F(FeatherBandTest, WithoutWhiteOneBandAndAHalfBand) {
    FeatherSetting feather;
    feather.FeatherMode = 1;
    feather.FeatherLinesList = {0, 20, 40, 60};
    featherlessLines = 236;
    auto t = std::make_unique<testsupport::TestPacker>();
    PackerJob job = Job();
    job.Feather = &feather;
    // Init builds the bands itself when a feather mode is set. The half band has half the length
    // and half the shift: A runs from 256 to 266, and B starts at 256 + 236 / 2 = 374.
    ASSERT_TRUE(t->Init(job, &task, nullptr, 0, 0, 0));
    EXPECT_EQ(t->BandAStart, Bands{0});
    EXPECT_EQ(t->BandAEnd, Bands{20});
    EXPECT_EQ(t->BandBStart, Bands{236});
    EXPECT_EQ(t->BandBEnd, Bands{256});
    EXPECT_EQ(t->HalfBandAStart, Bands{256});
    EXPECT_EQ(t->HalfBandAEnd, Bands{266});
    EXPECT_EQ(t->HalfBandBStart, Bands{374});
    EXPECT_EQ(t->HalfBandBEnd, Bands{384});

    // Without a feather mode Init builds no band.
    feather.FeatherMode = 0;
    auto plain = std::make_unique<testsupport::TestPacker>();
    ASSERT_TRUE(plain->Init(job, &task, nullptr, 0, 0, 0));
    EXPECT_TRUE(plain->BandAStart.empty());
    EXPECT_TRUE(plain->HalfBandAStart.empty());
}

TEST_F(FeatherBandTest, ColourWhiteColourRowsCloseEachRegionWithMaskB) {
    param.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    auto t = Make();
    t->MaskShift = 236;
    t->BuildFeatherBands(20);
    EXPECT_EQ(t->BandAStart, (Bands{0, 340}));
    EXPECT_EQ(t->BandAEnd, (Bands{20, 360}));
    // Each region is 512 / 3 = 170 lines and B ends with its region: 170 - 20 = 150 and 510 - 20 =
    // 490. The shift of 236 plays no part here.
    EXPECT_EQ(t->BandBStart, (Bands{150, 490}));
    EXPECT_EQ(t->BandBEnd, (Bands{170, 510}));
    EXPECT_EQ(t->HalfBandAStart.size(), 1u);
}

TEST_F(FeatherBandTest, BandsByWhitePrintStyle) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.IfPrintWhite = 1;
    struct Case {
        int style;
        bool reverse, enhance, oil;
        int colour;
        Bands starts;
    } cases[] = {
        {0, false, false, false, 0, {0}},      {1, true, false, false, 3, {0}},
        {2, false, true, false, 0, {0, 256}},  {2, false, false, false, 0, {0}},
        {2, false, true, false, 3, {256}},     {2, true, true, false, 0, {256, 0}},
        {2, true, true, false, 3, {0}},        {3, false, true, false, 0, {256, 0}},
        {3, false, true, false, 3, {0}},       {3, true, true, false, 0, {0, 256}},
        {3, true, true, false, 3, {256}},      {4, false, true, false, 1, {0, 340, 170}},
        {4, false, true, false, 3, {170}},     {4, true, true, false, 1, {2, 342, 172}},
        {4, true, false, false, 3, {172}},     {5, false, false, false, 0, {0, 408, 204}},
        {5, false, false, false, 1, {0, 408}}, {5, false, false, false, 3, {102, 306}},
        {5, true, false, false, 2, {2, 410}},  {6, false, false, false, 1, {170}},
        {6, false, false, false, 3, {0}},      {6, true, false, true, 3, {340}},
        {7, false, false, false, 0, {0, 256}}, {7, false, false, false, 3, {128}},
        {7, false, false, true, 3, {384}},     {7, true, false, false, 0, {128, 384}},
        {7, true, false, false, 3, {256}},     {7, true, false, true, 3, {0}},
        {8, false, true, false, 0, {}},        {8, false, true, false, 3, {}},
    };
    // All four settings are written for each case, so nothing carries over. The order of the
    // starts counts: style 2 with enhance gives 0 then 256, and reversed 256 then 0. Reversing
    // styles 4 and 5 moves the starts by 2, the 512 - 510 lines that thirds and fifths leave over.
    for (const auto& c : cases) {
        h.WhiteHeadPrintStyle = c.style;
        h.WhiteHalfEnhance = c.enhance ? 1 : 0;
        param.MachineSettings.WhiteForwardFlag = c.reverse ? 1 : 0;
        h.OilHeadIndexList = c.oil ? IntList{0} : IntList{};
        EXPECT_EQ(Starts(c.colour), c.starts)
            << "style " << c.style << " reverse " << c.reverse << " colour " << c.colour;
    }
}

TEST_F(FeatherBandTest, TwoWhiteRowsOfEightGroupsUseQuarters) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.IfPrintWhite = 1;
    h.WhiteHeadPrintStyle = 4;
    h.WhiteHalfEnhance = 1;
    auto t = Make(1);
    // Set after Make and before the bands are built, since BuildFeatherBands reads it. Without the
    // flag the same settings give colour 1 the starts 0, 340 and 170.
    t->TwoWhiteRow8 = 1;
    t->BuildFeatherBands(20);
    EXPECT_EQ(t->BandAStart, (Bands{0, 256, 128}));
}

TEST_F(FeatherBandTest, OilRows) {
    auto t = Make();
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(t->IsOilRow(channel), 0) << channel;
    // The packer made above sees these changes, so a row is judged from the settings at the time
    // of the call. The list counts within the white colours: with two of them, 2 and 3, index 1 is
    // colour 3.
    param.MachineSettings.HeadArrangement.WhiteColorNo = 2;
    param.MachineSettings.HeadArrangement.OilHeadIndexList = {1};
    EXPECT_EQ(t->IsOilRow(2), 0);
    EXPECT_EQ(t->IsOilRow(3), 1);
}

TEST_F(FeatherBandTest, MaskPairsByColour) {
    auto t = Make(1);
    EXPECT_EQ(t->SelectMasks(0), 0); // no builder
    EXPECT_EQ(t->MaskA, nullptr);

    ASSERT_TRUE(CreateFeatherMaskBuilder(20, 4));
    const CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    param.MachineSettings.HeadArrangement.ColorNo = 8;
    param.MachineSettings.HeadArrangement.WhiteColorNo = 2;
    for (int i = 0; i < 16; ++i) {
        param.MachineSettings.HeadArrangement.HeadArrayOrder.push_back(std::to_string(4 + i / 4) + "," +
                                                                       std::to_string(i % 4));
    }
    const int pairs[] = {kFeatherK, kFeatherC, kFeatherM, kFeatherY,
                         kFeatherC, kFeatherM, kFeatherW, kFeatherW};
    // SelectMasks(1) picks by colour and SelectMasks(0) takes the K pair, so the second call must
    // replace what the first one chose.
    for (int colour = 0; colour < 8; ++colour) {
        auto p = Make(colour);
        ASSERT_TRUE(initResult) << colour;
        EXPECT_EQ(p->SelectMasks(1), 1);
        EXPECT_EQ(p->MaskA, &builder->FirstMask(pairs[colour])) << colour;
        EXPECT_EQ(p->MaskB, &builder->SecondMask(pairs[colour])) << colour;
        EXPECT_EQ(p->SelectMasks(0), 1);
        EXPECT_EQ(p->MaskA, &builder->FirstMask(kFeatherK)) << colour;
    }
    // A test print takes the K pair whatever the builder was built with.
    EXPECT_EQ(Make(2)->MaskA, &builder->FirstMask(kFeatherK));
}

TEST_F(FeatherBandTest, FeatherModeTwoTakesTheJobsMasks) {
    ASSERT_TRUE(CreateFeatherMaskBuilder(20, 4));
    FeatherMaskPlane jobA(20, 4), jobB(20, 4);
    // One table has rows and the other none, which is why JobMask2 comes out null below although a
    // table was given.
    MaskRowTable cwc1(3, std::vector<std::uint8_t>(4)), empty;
    FeatherSetting feather;
    feather.FeatherMode = 2;
    feather.FeatherLinesList = {0, 20, 20, 20};
    PackerJob job = Job();
    job.Feather = &feather;
    job.Masks.MaskA = &jobA;
    job.Masks.MaskB = &jobB;
    job.Masks.CwcMask = {&cwc1, &empty, nullptr, nullptr};
    job.Masks.HalfMaskA = &cwc1;
    testsupport::TestPacker t;
    ASSERT_TRUE(t.Init(job, &task, nullptr, 0, 0, 0));
    EXPECT_EQ(t.MaskA, &jobA);
    EXPECT_EQ(t.MaskB, &jobB);
    EXPECT_EQ(t.JobMask1, &cwc1);
    EXPECT_EQ(t.JobMask2, nullptr); // a table the set lacks
    EXPECT_EQ(t.JobMask5, &cwc1);
    EXPECT_EQ(t.JobMask6, nullptr);
}

} // namespace
