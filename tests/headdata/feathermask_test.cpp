// The feather mask generator under a fixed seed: complementary pairs for every kind and width, the tile
// copied across the row, the ratio cap, the big-point width, the dot adjustment and the zones whose
// ramps would otherwise divide by zero.

#include "headdata/feathercurve.h"
#include "headdata/feathermask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

using headdata::MaskRandom;

namespace {

constexpr uint32_t kSeed = 12345;

// Gives every channel the same values, so a test changes single entries afterwards. start is a
// percentage here, while Build::start is a fraction: 95 becomes a ratio of 0.95.
MaskChannelTables Channels(int kind, int start, int proportion, int bigX, int bigY, int noise) {
    MaskChannelTables t;
    t.spcMaskKind.fill(kind);
    t.spcStartPercent.fill(start);
    t.spcAddScale.fill(proportion);
    t.spcBigX.fill(bigX);
    t.spcBigY.fill(bigY);
    t.spcNiose.fill(noise);
    return t;
}

// Arguments of one whole-mask build.
struct Build {
    int bits = 1;
    int kind = 0;
    // The ramp runs from end at row 0 to start at the last row: 0.75 and 0.25 over three rows give
    // densities of 0.25, 0.5 and 0.75.
    float start = 0.75f;
    float end = 0.25f;
    // 50 adjusts nothing; lower values thin toward the first row and higher ones fill toward the
    // last.
    int proportion = 50;
    int noise = 0;
    int bigX = 4;
    int bigY = 4;
    int perChannel = 0;
    // Kept by the builder even when perChannel is 0: the cap test reads their ratios back from
    // such a build.
    MaskChannelTables channels = Channels(0, 100, 50, 4, 4, 8);
};

class FeatherMaskTest : public ::testing::Test {
protected:
    // Builders draw from this one generator, so a second build in a test goes on where the first
    // stopped. Tests that compare two builds reseed it or use a second generator.
    MaskRandom random{kSeed};

    // rowWidthBytes leaves out the slack: 300 gives rows of 800 bytes. A build that returns false
    // is recorded as a failure, but the builder is still handed back.
    std::unique_ptr<CFeatherMaskBuilder> Built(int rows, int rowWidthBytes, const Build& b) {
        auto builder = std::make_unique<CFeatherMaskBuilder>(rows, rowWidthBytes, random);
        EXPECT_TRUE(builder->BuildFeatherMask(b.bits, b.kind, b.start, b.end, b.proportion, b.noise, b.bigX,
                                              b.bigY, b.perChannel, b.channels));
        return builder;
    }

    // Dots of row j of the first mask of channel c within the 2048-dot tile (1 bit a dot).
    static int TileDots(const CFeatherMaskBuilder& m, int c, int j) {
        int n = 0;
        // Stops after 256 bytes, one tile, since the bytes beyond repeat it and would be counted
        // again. This fits 1 bit a dot only: at 2 bits the tile is 512 bytes.
        for (int k = 0; k < FeatherTileWidth / 8; ++k)
            n += std::popcount(m.FirstMask(c).Row(j)[k]);
        return n;
    }

    static double Density(const CFeatherMaskBuilder& m, int c, int j) {
        return static_cast<double>(TileDots(m, c, j)) / FeatherTileWidth;
    }

    // Looks at every row of the plane, slack bytes included. A plane with no rows gives true.
    static bool RowIsAll(const FeatherMaskPlane& plane, uint8_t value) {
        for (int j = 0; j < plane.Rows(); ++j)
            for (int k = 0; k < plane.RowBytes(); ++k)
                if (plane.Row(j)[k] != value)
                    return false;
        return true;
    }
};

TEST_F(FeatherMaskTest, EveryDotIsInExactlyOneMaskOfEachPair) {
    struct Case {
        const char* name;
        Build build;
    };
    Build perChannel;
    perChannel.perChannel = 1;
    perChannel.channels = Channels(0, 80, 30, 3, 5, 50);
    for (int c = 0; c < 5; ++c)
        perChannel.channels.spcMaskKind[c] = c + 1; // average, cosine, cubic, wave, big point
    std::vector<Case> cases;
    for (int bits : {1, 2})
        for (int kind = 0; kind <= 5; ++kind)
            for (int proportion : {0, 50, 80}) {
                Build b;
                b.bits = bits;
                b.kind = kind;
                b.proportion = proportion;
                b.noise = 40;
                cases.push_back({"whole mask", b});
            }
    cases.push_back({"per channel", perChannel});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " bits " << c.build.bits << " kind " << c.build.kind
                                        << " proportion " << c.build.proportion);
        auto m = Built(37, 300, c.build);
        for (int ch = 0; ch < kFeatherChannels; ++ch)
            for (int j = 0; j < 37; ++j)
                for (int k = 0; k < m->RowBytes(); ++k) {
                    // The pair is compared over the whole row: 0 from the AND means no dot is in
                    // both masks, 0xFF from the OR means none is missing. For a = 0xF0, b must be
                    // 0x0F.
                    uint8_t a = m->FirstMask(ch).Row(j)[k];
                    uint8_t b = m->SecondMask(ch).Row(j)[k];
                    ASSERT_EQ(a & b, 0);
                    ASSERT_EQ(a | b, 0xFF);
                    if (c.build.bits == 2) {
                        // At 2 bits a dot is a pair of bits that are both set or both clear; 01 or
                        // 10 would be a dot masked by half.
                        for (int shift = 0; shift < 8; shift += 2)
                            ASSERT_TRUE(((a >> shift) & 3) == 0 || ((a >> shift) & 3) == 3);
                    }
                }
    }
}

TEST_F(FeatherMaskTest, TheTileIsCopiedAcrossTheRowWithItsSlack) {
    for (int bits : {1, 2}) {
        auto m = Built(9, 300, Build{.bits = bits});
        ASSERT_EQ(m->RowBytes(), 800);
        // 2048 dots take 256 bytes at 1 bit and 512 at 2. 800 is no multiple of either, so the
        // last copy is cut short: at 1 bit, bytes 768 to 799 repeat bytes 0 to 31.
        int tile = bits == 1 ? 256 : 512;
        for (int c = 0; c < kFeatherChannels; ++c)
            for (int j = 0; j < 9; ++j) {
                const uint8_t* row = m->FirstMask(c).Row(j);
                for (int k = tile; k < 800; ++k)
                    ASSERT_EQ(row[k], row[k % tile]) << "bits " << bits << " byte " << k;
            }
    }
    // a row narrower than the tile (2000 dots at 2 bits) gets the dots that fit, every byte of it
    auto narrow = Built(1, 0, Build{.bits = 2, .start = 0.0f, .end = 1.0f});
    ASSERT_EQ(narrow->RowBytes(), 500);
    EXPECT_TRUE(RowIsAll(narrow->FirstMask(kFeatherW), 0xFF));
}

TEST_F(FeatherMaskTest, StartRatiosAreCappedBelowFullDensity) {
    Build b;
    b.start = 1.0f;
    b.end = 0.0f;
    b.perChannel = 0;
    b.channels = Channels(0, 100, 50, 4, 4, 8);
    b.channels.spcStartPercent[1] = 95;
    b.channels.spcStartPercent[2] = -20;
    auto m = Built(2, 10, b);
    EXPECT_EQ(m->StartRatio(), 0.995f);
    // The end rises to 1 - 0.995 in single precision because the start was capped. The start of
    // 0.95 further down needs no cap, and the end given with it, 0.05, is kept as it is.
    EXPECT_EQ(m->EndRatio(), 0.004999995f);
    EXPECT_EQ(m->Channel(0).startRatio, 0.995f);
    EXPECT_EQ(m->Channel(1).startRatio, 0.95f);
    EXPECT_EQ(m->Channel(1).endRatio, 0.050000012f); // 1 - 0.95 in single precision
    EXPECT_EQ(m->Channel(2).startRatio, -0.2f) << "no lower cap";

    b.start = 0.95f;
    b.end = 0.05f;
    m = Built(2, 10, b);
    EXPECT_EQ(m->StartRatio(), 0.95f);
    EXPECT_EQ(m->EndRatio(), 0.05f);
}

TEST_F(FeatherMaskTest, BigPointWidthBecomesADivisorOfTheTile) {
    // The tile is 2048 dots, a power of two, so its divisors are powers of two as well, and the
    // width drops to the nearest one at or below: 100 to 64, 6 to 4. Zero and negative widths give
    // 1, and widths above the tile give 2048.
    for (auto [asked, used] : {std::pair{100, 64}, {0, 1}, {-5, 1}, {6, 4}, {2048, 2048}, {1 << 30, 2048}}) {
        Build b{.kind = 5, .bigX = asked, .bigY = 3};
        EXPECT_EQ(Built(6, 10, b)->BigX(), used) << asked;
        Build c{.perChannel = 1, .channels = Channels(5, 90, 50, asked, 3, 0)};
        EXPECT_EQ(Built(6, 10, c)->Channel(kFeatherY).bigX, used) << asked;
    }
}

TEST_F(FeatherMaskTest, NoiseMovesBigPointsOutOfTheirBlocks) {
    // blocks of 4 dots by 4 rows: without noise every block is whole
    auto wholeBlocks = [](const CFeatherMaskBuilder& m, int c) {
        // Finds the share of 4 by 4 blocks that are all set or all clear. Each byte holds two
        // blocks side by side, its high and low four bits; row j0 sets the value that the three
        // rows below must repeat. This needs 1 bit a dot and at least four rows, as total would
        // otherwise be 0.
        int whole = 0, total = 0;
        for (int j0 = 0; j0 + 4 <= m.Rows(); j0 += 4)
            for (int k = 0; k < 256; ++k)
                for (int half = 0; half < 2; ++half) {
                    int shift = half ? 0 : 4;
                    int first = (m.FirstMask(c).Row(j0)[k] >> shift) & 0xF;
                    bool same = first == 0 || first == 0xF;
                    for (int j = j0 + 1; j < j0 + 4; ++j)
                        same = same && ((m.FirstMask(c).Row(j)[k] >> shift) & 0xF) == first;
                    whole += same;
                    ++total;
                }
        return static_cast<double>(whole) / total;
    };
    auto still = Built(32, 300, Build{.kind = 5, .noise = 0});
    auto moved = Built(32, 300, Build{.kind = 5, .noise = 200});
    for (int c = 0; c < kFeatherChannels; ++c) {
        EXPECT_EQ(wholeBlocks(*still, c), 1.0) << c;
        EXPECT_LT(wholeBlocks(*moved, c), 0.9) << c;
    }
}

TEST_F(FeatherMaskTest, DotProportionThinsRowZeroAndFillsTheLastRow) {
    // flat density 0.5; p 0 removes dots with a chance falling from 1 at row 0 to 0 at the last row,
    // p 100 adds them with a chance rising toward the last row; the M/Lm plane of a random whole mask
    // takes 100 - p
    const int rows = 64;
    struct Case {
        int proportion;
        double firstRow;
        double lastRow;
    };
    for (auto c : {Case{50, 0.5, 0.5}, Case{0, 0.0, 0.5}, Case{100, 0.5, 1.0}}) {
        SCOPED_TRACE(c.proportion);
        auto m = Built(rows, 300, Build{.start = 0.5f, .end = 0.5f, .proportion = c.proportion});
        EXPECT_NEAR(Density(*m, kFeatherK, 0), c.firstRow, 0.05);
        EXPECT_NEAR(Density(*m, kFeatherK, rows - 1), c.lastRow, 0.05);
        // With proportion 0 the M plane takes 100, so its row 0 keeps density 0.5 while K's is
        // emptied; with 100 it takes 0 and its row 0 is emptied. The margin of 0.05 is about 102
        // of the 2048 dots.
        EXPECT_NEAR(Density(*m, kFeatherM, 0),
                    c.proportion == 0     ? 0.5
                    : c.proportion == 100 ? 0.0
                                          : 0.5,
                    0.05);
    }
}

TEST_F(FeatherMaskTest, AverageRowsHoldExactDotCounts) {
    // densities 0.25, 0.5 and 0.75 over three rows: 512, 1024 and 1536 dots in every plane
    auto m = Built(3, 300, Build{.kind = 1, .start = 0.75f, .end = 0.25f});
    for (int c = 0; c < kFeatherChannels; ++c) {
        // Kind 1 puts a set number of dots in a row, so no margin is needed. The counts hold
        // because the proportion stays at 50, which adds and removes nothing.
        EXPECT_EQ(TileDots(*m, c, 0), 512);
        EXPECT_EQ(TileDots(*m, c, 1), 1024);
        EXPECT_EQ(TileDots(*m, c, 2), 1536);
    }
}

TEST_F(FeatherMaskTest, KindsThatLeaveAChannelEmptyPutAllItsDotsInTheSecondMask) {
    for (int kind : {2, 3, 4}) {
        // Proportion 80 adds dots to a drawn plane, yet the W plane must stay empty, and its
        // second mask is still made as the complement, 0xFF throughout.
        auto m = Built(16, 40, Build{.kind = kind, .proportion = 80});
        EXPECT_TRUE(RowIsAll(m->FirstMask(kFeatherW), 0)) << kind;
        EXPECT_TRUE(RowIsAll(m->SecondMask(kFeatherW), 0xFF)) << kind;
        EXPECT_FALSE(RowIsAll(m->FirstMask(kFeatherK), 0)) << kind;
    }
    // a per-channel kind outside 0-5
    Build b{.perChannel = 1, .channels = Channels(0, 90, 50, 4, 4, 8)};
    // A kind out of range is no failure: BuildFeatherMask still returns true, and this channel
    // stays empty while Y, with kind 0, gets its dots.
    b.channels.spcMaskKind[kFeatherM] = 7;
    auto m = Built(16, 40, b);
    EXPECT_EQ(m->PerChannelFlag(), 1);
    EXPECT_TRUE(RowIsAll(m->FirstMask(kFeatherM), 0));
    EXPECT_TRUE(RowIsAll(m->SecondMask(kFeatherM), 0xFF));
    EXPECT_FALSE(RowIsAll(m->FirstMask(kFeatherY), 0));
    // a wave copies its pattern into planes K to Y
    auto wave = Built(16, 40, Build{.kind = 4});
    for (int c = 1; c < 4; ++c)
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(std::memcmp(wave->FirstMask(c).Row(j), wave->FirstMask(kFeatherK).Row(j), 540), 0);
}

TEST_F(FeatherMaskTest, ZonesOfOneRowOrOneBlockRowTakeTheirRowZeroDensity) {
    // a one-row zone has no ramp: every kind takes the density of row 0, the end ratio (the wave
    // ignores the ratios)
    for (int kind : {0, 1, 2, 3, 5}) {
        // The end ratio of 1 stays as given, since a start ratio of 0 needs no cap, so row 0 holds
        // all 2048 dots.
        auto full = Built(1, 300, Build{.kind = kind, .start = 0.0f, .end = 1.0f, .noise = 0});
        EXPECT_EQ(TileDots(*full, kFeatherK, 0), 2048) << kind;
    }
    for (int kind : {0, 1}) {
        auto sparse = Built(1, 300, Build{.kind = kind, .start = 1.0f, .end = 0.0f, .noise = 0});
        // The start of 1 is capped to 0.995, which leaves an end of about 0.005, or 10 dots of
        // 2048; 8 either way allows 3 to 18.
        EXPECT_NEAR(TileDots(*sparse, kFeatherK, 0), 0.005 * 2048, 8) << kind;
    }
    // three rows under big points four rows long: one block row
    auto blocks = Built(3, 300, Build{.kind = 5, .start = 0.0f, .end = 1.0f, .noise = 0});
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(TileDots(*blocks, kFeatherC, j), 2048);
    // an empty zone builds nothing and fails nothing
    auto empty = Built(0, 300, Build{.kind = 5});
    EXPECT_EQ(empty->Rows(), 0);
}

TEST_F(FeatherMaskTest, WidthsOtherThanOneTwoOrEightLeaveBothMasksClear) {
    for (int bits : {0, -1, 3}) {
        // The build still returns true for these widths, so a caller sees no failure. The second
        // mask is clear too, unlike that of an empty channel at a known width, which is 0xFF.
        auto m = Built(4, 20, Build{.bits = bits});
        EXPECT_TRUE(RowIsAll(m->FirstMask(kFeatherK), 0)) << bits;
        EXPECT_TRUE(RowIsAll(m->SecondMask(kFeatherK), 0)) << bits;
    }
    auto bytes = Built(1, 3000, Build{.bits = 8, .start = 0.0f, .end = 1.0f});
    EXPECT_TRUE(RowIsAll(bytes->FirstMask(kFeatherY), 0xFF));
}

TEST_F(FeatherMaskTest, AFixedSeedGivesTheSameMasksAndTheSequenceRunsOn) {
    // Each builder needs a generator of its own with the same seed: on a shared one, b would start
    // drawing where a stopped.
    MaskRandom other{kSeed};
    CFeatherMaskBuilder a(20, 100, random), b(20, 100, other);
    Build k{.kind = 5, .noise = 30};
    a.BuildFeatherMask(1, k.kind, k.start, k.end, 40, k.noise, 4, 4, 0, k.channels);
    b.BuildFeatherMask(1, k.kind, k.start, k.end, 40, k.noise, 4, 4, 0, k.channels);
    for (int c = 0; c < kFeatherChannels; ++c)
        for (int j = 0; j < 20; ++j)
            ASSERT_EQ(std::memcmp(a.FirstMask(c).Row(j), b.FirstMask(c).Row(j), a.RowBytes()), 0);
    EXPECT_NE(random.State(), kSeed) << "the draws advance the shared generator";
    EXPECT_EQ(random.State(), other.State());
}

TEST_F(FeatherMaskTest, MasksHeldBeforeABuildReadItsRowsFromEveryThreadAndARebuildReplacesThem) {
    MaskRandom other{kSeed};
    CFeatherMaskBuilder held(16, 300, random), reference(16, 300, other);
    // the engine keeps its pair from before the build; the packers' workers read it at once
    const FeatherMaskPlane* a = &held.FirstMask(kFeatherC);
    // A build must write into the planes the builder already holds: new planes would leave these
    // two pointers dangling or showing the clear masks.
    const FeatherMaskPlane* b = &held.SecondMask(kFeatherC);
    EXPECT_TRUE(RowIsAll(*a, 0) && RowIsAll(*b, 0)) << "unbuilt masks are clear";
    for (const Build& k : {Build{.bits = 2, .kind = 1}, Build{.bits = 1, .kind = 3}}) {
        // Both builders run the same builds in the same order from equal seeds, so their
        // generators are still in step for the second build.
        for (CFeatherMaskBuilder* m : {&held, &reference})
            ASSERT_TRUE(m->BuildFeatherMask(k.bits, k.kind, k.start, k.end, k.proportion, k.noise, k.bigX,
                                            k.bigY, k.perChannel, k.channels));
        // Readers start after both builds have returned and only read the planes; the counter is
        // all they write together, so it is atomic. The ASSERT above comes before the first thread
        // starts, since leaving the loop with an unjoined thread would end the process.
        std::atomic<int> differing{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&] {
                for (int j = 0; j < 16; ++j)
                    if (std::memcmp(a->Row(j), reference.FirstMask(kFeatherC).Row(j), held.RowBytes()) != 0 ||
                        std::memcmp(b->Row(j), reference.SecondMask(kFeatherC).Row(j), held.RowBytes()) != 0)
                        ++differing;
            });
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ(differing.load(), 0) << "kind " << k.kind;
    }
}

TEST_F(FeatherMaskTest, TheProcessWideBuilderIsMadeAndFreedOnce) {
    ASSERT_TRUE(CreateFeatherMaskBuilder(12, 64));
    ASSERT_NE(GetFeatherMaskBuilder(), nullptr);
    EXPECT_EQ(GetFeatherMaskBuilder()->RowBytes(), 64 + kFeatherRowSlack);
    EXPECT_EQ(GetFeatherMaskBuilder()->BigX(), 2);
    EXPECT_EQ(GetFeatherMaskBuilder()->StartRatio(), 1.0f);
    DestroyFeatherMaskBuilder();
    EXPECT_EQ(GetFeatherMaskBuilder(), nullptr);
    DestroyFeatherMaskBuilder();
    EXPECT_FALSE(CreateFeatherMaskBuilder(1 << 30, 1 << 30)) << "an impossible zone is a failure";
    EXPECT_EQ(GetFeatherMaskBuilder(), nullptr);
}

TEST(FeatherCurve, ClosedCurvesAreSampledFromEachPointToTheNext) {
    std::vector<CurvePoint> points = {{0, 10}, {30, 2}, {60, 18}};
    std::vector<CurveSample> out;
    ASSERT_TRUE(BuildClosedCurve(points, out, 0.25));
    ASSERT_EQ(out.size(), 15u) << "t = 1, 0.75, 0.5, 0.25 and 0 per segment";
    // Each segment has its own first and last sample, so a joint appears twice: out[4] and out[5]
    // are both the second point. The index wraps, so the third segment runs from (60, 18) back to
    // (0, 10).
    for (size_t k = 0; k < 3; ++k) {
        const auto& from = points[k];
        const auto& to = points[(k + 1) % 3];
        EXPECT_EQ(out[k * 5].x, from.x);
        EXPECT_EQ(out[k * 5].y, from.y);
        EXPECT_EQ(out[k * 5 + 4].x, to.x);
        EXPECT_EQ(out[k * 5 + 4].y, to.y);
    }
    BezierSegment s{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // t is 1 at the first point and 0 at the last, which is why the samples above begin with t =
    // 1.
    EXPECT_EQ(CubicBezierX(1, s), 1);
    EXPECT_EQ(CubicBezierY(0, s), 8);
    EXPECT_DOUBLE_EQ(CubicBezierX(0.5, s), 4); // (7 + 3 x 5 + 3 x 3 + 1) / 8

    // None of these steps would bring t from 1 down to 0, so they are refused and the output stays
    // empty.
    for (double step : {0.0, -0.5, std::nan("")}) {
        std::vector<CurveSample> none;
        EXPECT_FALSE(BuildClosedCurve(points, none, step)) << step;
        EXPECT_TRUE(none.empty());
    }
    EXPECT_FALSE(BuildClosedCurve({}, out, 0.5));
}

TEST(FeatherCurve, WaveLengthsAreAtLeastOneDot) {
    struct Case {
        double dpi;
        double mm;
        double wave;
        int curve;
    };
    // The length is dpi x mm / 25.4, held between 1 and 2^20 = 1048576: 720 dpi and 0.02 mm make
    // 0.57 dot and give 1. A NaN gives 1 as well. The curve length is a whole number, 118 for
    // 118.11.
    for (auto c : {Case{720, 25.4, 720, 720}, Case{300, 10, 300 * 10 / 25.4, 118}, Case{720, 0, 1, 1},
                   Case{720, 0.02, 1, 1}, Case{600, -5, 1, 1}, Case{std::nan(""), 5, 1, 1},
                   Case{1e9, 1e9, 1 << 20, 1 << 20}}) {
        EXPECT_DOUBLE_EQ(FeatherWaveLengthDots(c.dpi, c.mm), c.wave) << c.dpi << " " << c.mm;
        EXPECT_EQ(FeatherCurveWaveLengthDots(c.dpi, c.mm), c.curve) << c.dpi << " " << c.mm;
    }
}

// Masks of fixed seeds, as checksums, and the generator's state after them: the draw order and rendering
// stay bit-identical through any rework of the loops (a deliberate change of the order updates these
// values). Proportions below, at and above 50 take the thinning, no adjustment and the filling.
TEST_F(FeatherMaskTest, FixedSeedsGiveTheRecordedMasks) {
    struct Case {
        int bits;
        int kind; // 6: every channel its own kind
        int proportion;
        uint64_t checksum;
        // Follows the draws and not the bit width: kind 0 with proportion 40 ends at the same
        // state at 1, 2 and 8 bits.
        uint32_t state;
    };
    const Case cases[] = {
        {1, 0, 40, 11861514622969022119ull, 0xF246BF26u}, {1, 1, 40, 12115543158777787487ull, 0x7DB1077Cu},
        {1, 2, 40, 14060554883258046679ull, 0x094D0DEBu}, {1, 3, 40, 2797472690521737531ull, 0xE4C1D34Fu},
        {1, 4, 40, 8727924361259276059ull, 0x810FD091u},  {1, 5, 40, 4985424950851380991ull, 0x7C79F437u},
        {1, 6, 40, 879082063699656387ull, 0x06D0A556u},   {2, 0, 40, 4227287027645960703ull, 0xF246BF26u},
        {2, 5, 40, 461008557118522207ull, 0x7C79F437u},   {1, 0, 60, 17157955692668487519ull, 0x9E432A78u},
        {1, 1, 60, 13462231030464233719ull, 0x1DF6437Cu}, {1, 4, 60, 7759058260273532911ull, 0x60A67719u},
        {1, 5, 60, 3759895341172792363ull, 0xC2E4B014u},  {2, 3, 50, 4146671913872466743ull, 0xEB9E5039u},
        {8, 0, 40, 2647652808112318279ull, 0xF246BF26u},
    };
    for (const auto& c : cases) {
        // Built uses the fixture's generator, so it is set back for each case; otherwise a case
        // would depend on those before it.
        random.Seed(kSeed);
        Build b{.bits = c.bits, .kind = c.kind, .proportion = c.proportion, .noise = 40};
        if (c.kind == 6) {
            b.perChannel = 1;
            b.channels = Channels(0, 80, 60, 3, 5, 50);
            for (int ch = 0; ch < 5; ++ch)
                b.channels.spcMaskKind[ch] = 5 - ch;
        }
        auto m = Built(37, 300, b);
        // Each byte is XORed in and the hash multiplied, wrapping at 64 bits as unsigned
        // arithmetic does. The result depends on the order of the bytes, so the nesting of
        // channel, first or second mask, row and byte is part of the recorded values, and so are
        // the slack bytes.
        uint64_t hash = 1469598103934665603ull;
        for (int ch = 0; ch < kFeatherChannels; ++ch)
            for (const FeatherMaskPlane* plane : {&m->FirstMask(ch), &m->SecondMask(ch)})
                for (int j = 0; j < plane->Rows(); ++j)
                    for (int k = 0; k < plane->RowBytes(); ++k)
                        hash = (hash ^ plane->Row(j)[k]) * 1099511628211ull;
        EXPECT_EQ(hash, c.checksum) << "bits " << c.bits << " kind " << c.kind << " proportion " << c.proportion;
        EXPECT_EQ(random.State(), c.state) << "bits " << c.bits << " kind " << c.kind << " proportion "
                                           << c.proportion;
    }
}

// Every unit this machine runs builds the masks of the plain road and leaves the generator where it
// does: each kind with thinning, no adjustment and filling, zones whose rows end inside a vector or are a
// power of two, each width, and every channel on its own values.
TEST_F(FeatherMaskTest, EveryUnitBuildsTheMasksOfThePlainRoad) {
    struct Case {
        int rows;
        Build build;
    };
    Build perChannel{.bits = 2, .perChannel = 1, .channels = Channels(0, 70, 65, 2, 3, 9)};
    for (int c = 0; c < kFeatherChannels; ++c) {
        perChannel.channels.spcMaskKind[c] = 5 - c;
        perChannel.channels.spcAddScale[c] = 20 + 17 * c;
    }
    std::vector<Case> cases;
    // Even kinds get 65 rows and odd ones 64, so some zones have one row left over and others are
    // a power of two. Kind 9 is outside the known kinds.
    for (int kind : {0, 1, 2, 3, 4, 5, 9})
        for (int proportion : {40, 50, 60})
            cases.push_back(
                {kind % 2 == 0 ? 65 : 64,
                 Build{.kind = kind, .start = 0.9f, .end = 0.1f, .proportion = proportion, .noise = 60}});
    cases.push_back({2, Build{.kind = 0, .proportion = 0}});
    cases.push_back({7, Build{.bits = 8, .kind = 5, .proportion = 100, .noise = 5, .bigX = 3, .bigY = 2}});
    cases.push_back({131, Build{.bits = 2, .kind = 4, .proportion = -5}});
    // The proportions 150 here and -5 above lie outside 0 to 100; whatever the plain unit makes of
    // them, the others must match it.
    cases.push_back({33, Build{.kind = 3, .start = 0.2f, .end = 0.8f, .proportion = 150}});
    cases.push_back({24, perChannel});
    const std::vector<headdata::MaskUnit> units = headdata::MaskUnitsHere();
    // Indexed by the value of MaskUnit, so the order must follow the enum.
    const char* const kUnitNames[] = {"plain", "avx2", "avx512"};
    for (const Case& c : cases) {
        auto build = [&](headdata::MaskUnit unit) {
            // Every unit starts from the same seed, and UseUnit comes before the build it is to
            // affect. The generator's end state is returned beside the bytes, because a unit that
            // draws ahead could give the right masks and still leave the sequence in another
            // place.
            random.Seed(kSeed);
            CFeatherMaskBuilder m(c.rows, 300, random);
            m.UseUnit(unit);
            const Build& b = c.build;
            EXPECT_TRUE(m.BuildFeatherMask(b.bits, b.kind, b.start, b.end, b.proportion, b.noise, b.bigX,
                                           b.bigY, b.perChannel, b.channels));
            std::vector<uint8_t> bytes;
            for (int ch = 0; ch < kFeatherChannels; ++ch)
                for (int j = 0; j < c.rows; ++j)
                    bytes.insert(bytes.end(), m.FirstMask(ch).Row(j), m.FirstMask(ch).Row(j) + m.RowBytes());
            return std::pair{bytes, random.State()};
        };
        const auto plain = build(headdata::MaskUnit::Plain);
        // The first unit is taken to be the plain one and is skipped; a machine with no other unit
        // compares nothing.
        for (std::size_t u = 1; u < units.size(); ++u) {
            SCOPED_TRACE(testing::Message() << kUnitNames[static_cast<int>(units[u])] << ", " << c.rows
                                            << " rows, kind " << c.build.kind << ", proportion "
                                            << c.build.proportion << ", bits " << c.build.bits);
            const auto other = build(units[u]);
            EXPECT_TRUE(other.first == plain.first);
            EXPECT_EQ(other.second, plain.second);
        }
    }
}

// The draws made ahead on every unit are the generator's own, for each stride.
TEST(MaskDraws, EveryUnitMakesTheGeneratorsDraws) {
    for (headdata::MaskUnit unit : headdata::MaskUnitsHere()) {
        for (uint32_t stride : {1u, 2u, 7u}) {
            std::vector<uint16_t> made(3 * headdata::kDrawBatch);
            headdata::MakeDrawsEvery(made.data(), made.size(), 4711, stride, unit);
            MaskRandom reference(4711);
            for (std::size_t k = 0; k < made.size(); ++k) {
                ASSERT_EQ(made[k], reference.Next())
                    << "unit " << static_cast<int>(unit) << " stride " << stride << " draw " << k;
                // made[k] is draw k x stride of the generator: stride 7 keeps draws 0, 7 and 14
                // and skips the 6 between them. Stride 1 skips none.
                reference.Skip(stride - 1);
            }
        }
        headdata::DrawStream stream(MaskRandom(4711), unit);
        MaskRandom next(4711);
        for (int k = 0; k < 70000; ++k)
            ASSERT_EQ(stream.Next(), next.Next()) << "unit " << static_cast<int>(unit) << " draw " << k;
        // The stream may draw ahead, but its state must be the one after the 70000 draws handed
        // out, not after those made in advance.
        EXPECT_EQ(stream.State().State(), next.State());
    }
}

} // namespace
