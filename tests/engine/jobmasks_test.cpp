/*
 * Checks the masks that share a job's dots among its passes and the feather masks that blend the
 * edges between passes. The fixture holds the settings and the task, each test adjusts them and
 * makes an idle engine, and the engine's build calls fill planes or tables that are then read back
 * bit by bit. Some tests check rules, such as each dot going to one pass; others compare checksums
 * and the generator's end state with recorded values. The random builds draw from a process-wide
 * generator, so its seed must be fixed before a build whose exact bytes matter. Vector units must
 * reproduce the plain results bit for bit.
 */
#include "engine/packerjob.h"
#include "engine/print.h"
#include "engine/randompassmasks.h"
#include "headdata/feathermask.h"
#include "headdata/masklist.h"
#include "headdata/maskrandom.h"
#include "params/logwriter.h"
#include "tasks/taskrecord.h"
#include "tests/support/idle_engine.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <functional>

namespace {

using engine::CPrint;

// Baseline job for the tests: all four thicknesses at 100, which puts a dot in one pass only, and
// a fixed seed so that statistical checks cannot fail by chance. The seed lives outside the
// fixture, so the destructor releases it; otherwise later tests in the process would inherit it.
struct JobMasks : testsupport::ProgramFolderTest {
    PrintParam param;
    TaskRecord task;

    JobMasks() {
        auto& m = param.MachineSettings;
        m.PrinterResolution = 360;
        m.HeadArrangement.HeadHoleNo = 512;
        m.HeadArrangement.GroupNo = 2;
        m.HeadArrangement.ColorNo = 4;
        m.PrintVer = 3;
        for (int* t : {&m.Mask2TimesThickness, &m.Mask4TimesThickness, &m.Mask2WTimesThickness,
                       &m.Mask4WTimesThickness})
            *t = 100;
        task.PassCount = 2;
        task.PrintXResolution = 720;
        task.PrintYResolution = 360;
        task.GreyBits = 1;
        headdata::FixMaskRandomSeed(4711);
    }
    ~JobMasks() override { headdata::ReleaseMaskRandomSeed(); }

    // Engines are given the address of the one task held here, so a further call also changes the
    // task that earlier engines point to. Settings in param have to be in place before the call.
    std::unique_ptr<testsupport::IdleEngine> Make(int passes, int bits = 1) {
        task.PassCount = passes;
        task.GreyBits = bits;
        return std::make_unique<testsupport::IdleEngine>(nullptr, nullptr, &task, 0, 0, 0, param);
    }

    // The passtime.txt lines of the day.
    std::string PassTimeLog() const {
        // Flush first, so that lines still waiting in the log writer are in the files when they
        // are read.
        params::FlushLog();
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "test"))
            if (entry.path().filename().string().ends_with("passtime.txt"))
                all += testsupport::ReadFile(entry.path());
        return all;
    }
};

std::uint8_t Byte(CPrint& e, bool colour, int plane, int row, int k) {
    return (colour ? e.MaskPlaneA(plane) : e.MaskPlaneB(plane))[row * CPrint::kMaskPlaneRowBytes + k];
}

// IsAutoMaskGen is left unset here, which selects the fixed patterns instead of random ones. The
// same bytes are expected from the 1-bit and the 2-bit build, and the white planes must be zero.
TEST_F(JobMasks, FixedPatternsWriteTheColourPlanesOnly) {
    struct Case {
        int passes, row, k;
        std::vector<std::uint8_t> planes;
    };
    // With 2 and 4 passes the pattern depends on the row alone: row 0 of 2 passes gives plane 0
    // 0xAA and row 1 gives it 0x55. With 3 and 5 passes whole bytes go to plane (row + byte) mod
    // passes. In each case the planes are disjoint and together make 0xFF. A case must list one
    // byte for each pass, because the loop below indexes them by pass.
    const Case cases[] = {
        {2, 0, 17, {0xAA, 0x55}},
        {2, 1, 239, {0x55, 0xAA}},
        {4, 1, 5, {0x11, 0x88, 0x44, 0x22}},
        {4, 3199, 0, {0x44, 0x22, 0x11, 0x88}}, // 3199 mod 4 = 3
        {3, 0, 0, {0xFF, 0, 0}},
        {3, 0, 1, {0, 0xFF, 0}},
        {3, 2, 2, {0, 0xFF, 0}}, // (2 + 2) mod 3 = 1
        {1, 7, 9, {0xFF}},
        {5, 3199, 239, {0, 0, 0, 0xFF, 0}}, // (3199 + 239) mod 5 = 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passes << " passes, row " << c.row << ", byte " << c.k);
        for (int bits : {1, 2}) {
            auto e = Make(c.passes, bits);
            bits == 1 ? e->BuildRandomPassMasks1Bit() : e->BuildRandomPassMasks2Bit();
            EXPECT_EQ(e->MaskPasses(), c.passes);
            // 768000 bytes are 3200 rows of 240, so the cases with row 3199 and byte 239 reach the
            // last byte of the plane.
            EXPECT_EQ(e->MaskPlaneSize(), 768000);
            for (int p = 0; p < c.passes; ++p) {
                EXPECT_EQ(Byte(*e, true, p, c.row, c.k), c.planes[p]) << "plane " << p;
                EXPECT_EQ(Byte(*e, false, p, c.row, c.k), 0) << "white plane " << p;
            }
        }
    }
}

// Counts, over the whole tile, how many colour planes hold each dot; the white planes must agree with
// the colour planes when `sameWhite`.
struct DotCounts {
    std::int64_t dots = 0;
    std::int64_t inOne = 0;     // dots in exactly one colour plane
    std::int64_t inAll = 0;     // dots in every colour plane
    std::int64_t planeHits = 0; // sum over dots of the colour planes holding it
    // Counts differing bytes over all passes, not dots, so it is only useful compared with zero.
    std::int64_t whiteDiffers = 0;
    // Dots held by no white plane or by more than one.
    std::int64_t whiteNotOne = 0;
    std::int64_t brokenDots = 0; // 2-bit dots with one bit of two
};

// Walks the dots of each byte from the high bit down by shifting dotMask: at 2 bits the masks are
// 0xC0, 0x30, 0x0C and 0x03. A dot counts as held by a plane if either of its bits is set, which
// is why half-set dots need a count of their own. That count covers the colour planes only.
DotCounts Count(CPrint& e, int passes, int bits) {
    DotCounts c;
    const int dotMask = bits == 2 ? 0xC0 : 0x80;
    for (int i = 0; i < CPrint::kMaskPlaneSize; ++i) {
        for (int d = 0; d < 8 / bits; ++d) {
            const int m = dotMask >> (d * bits);
            int colour = 0, white = 0;
            for (int p = 0; p < passes; ++p) {
                const int cb = e.MaskPlaneA(p)[i] & m, wb = e.MaskPlaneB(p)[i] & m;
                // a 2-bit dot is whole or absent
                c.brokenDots += cb != 0 && cb != m;
                colour += cb != 0;
                white += wb != 0;
            }
            ++c.dots;
            c.inOne += colour == 1;
            c.inAll += colour == passes;
            c.planeHits += colour;
            c.whiteNotOne += white != 1;
        }
        for (int p = 0; p < passes; ++p)
            c.whiteDiffers += e.MaskPlaneA(p)[i] != e.MaskPlaneB(p)[i];
    }
    return c;
}

// At thickness 100 no dot may be lost or doubled, so inOne has to equal the number of dots
// exactly: 6144000 at 1 bit and 3072000 at 2. White must be a byte copy of colour, which holds
// because both have the same thickness here.
TEST_F(JobMasks, RandomMasksOfDefaultThicknessGiveEveryDotToExactlyOnePass) {
    param.SystemSettings.IsAutoMaskGen = 1;
    for (int passes : {2, 3, 4, 8})
        for (int bits : {1, 2}) {
            SCOPED_TRACE(testing::Message() << passes << " passes, " << bits << " bits");
            auto e = Make(passes, bits);
            bits == 1 ? e->BuildRandomPassMasks1Bit() : e->BuildRandomPassMasks2Bit();
            const DotCounts c = Count(*e, passes, bits);
            EXPECT_EQ(c.dots, std::int64_t{CPrint::kMaskPlaneSize} * 8 / bits);
            EXPECT_EQ(c.inOne, c.dots);
            EXPECT_EQ(c.whiteDiffers, 0);
            EXPECT_EQ(c.brokenDots, 0);
            // and the passes share the dots evenly
            std::int64_t last = 0;
            // The last plane is the one measured, since it would show a remainder left over by an
            // uneven split. Counting bits instead of dots gives the same share at 2 bits, as the
            // dots are whole.
            for (int i = 0; i < CPrint::kMaskPlaneSize; ++i)
                last += std::popcount(e->MaskPlaneA(passes - 1)[i]);
            EXPECT_NEAR(static_cast<double>(last) / (std::int64_t{CPrint::kMaskPlaneSize} * 8), 1.0 / passes,
                        0.005);
        }
}

// The thickness draw g runs from 1 to 100 and a dot gains further passes when g is below the
// threshold. With 2 passes the threshold is the thickness less 100, and the comparison is strict:
// 150 gives g < 50, 49 draws of 100, and 120 gives 19. Colour and white have separate settings, so
// raising one must leave the other in exactly one pass.
TEST_F(JobMasks, ThicknessAddsDotsToFurtherPassesInProportion) {
    param.SystemSettings.IsAutoMaskGen = 1;
    auto& m = param.MachineSettings;
    m.Mask2TimesThickness = 200; // g < 100: 99 of the 100 thickness draws
    m.Mask4TimesThickness = 400; // g < 100 as well; the subset adds 12/7 passes on average
    {
        auto e = Make(2);
        e->BuildRandomPassMasks1Bit();
        EXPECT_EQ(e->Mask2Thickness(), 200);
        const DotCounts c = Count(*e, 2, 1);
        EXPECT_NEAR(static_cast<double>(c.inAll) / c.dots, 0.99, 0.002);
        EXPECT_EQ(c.whiteNotOne, 0) << "the white planes keep their own thickness of 100";
    }
    {
        auto e = Make(4, 2);
        e->BuildRandomPassMasks2Bit();
        const DotCounts c = Count(*e, 4, 2);
        // A thickened dot adds one of the 7 non-empty subsets of the other 3 passes. Three subsets
        // have one pass, three have two and one has three, so the average is (3 + 6 + 3) / 7 =
        // 12/7. Only the full subset puts the dot in all 4 passes, hence 0.99 / 7 in the next
        // check.
        EXPECT_NEAR(static_cast<double>(c.planeHits) / c.dots, 1 + 0.99 * 12 / 7, 0.01);
        EXPECT_NEAR(static_cast<double>(c.inAll) / c.dots, 0.99 / 7, 0.005);
        EXPECT_EQ(c.whiteNotOne, 0);
    }
    m.Mask2TimesThickness = 150;
    m.Mask2WTimesThickness = 120;
    auto e = Make(2);
    e->BuildRandomPassMasks1Bit();
    const DotCounts c = Count(*e, 2, 1);
    EXPECT_NEAR(static_cast<double>(c.inAll) / c.dots, 0.49, 0.004);
    // the white planes: one pass for 81 draws of 100, both for 19
    EXPECT_NEAR(static_cast<double>(c.whiteNotOne) / c.dots, 0.19, 0.004);
}

// The seed is fixed once, in the fixture, yet the second build equals the first. With a fixed seed
// a build therefore starts again from the seed instead of continuing where the last one stopped.
TEST_F(JobMasks, AFixedSeedRepeatsTheRandomMasks) {
    param.SystemSettings.IsAutoMaskGen = 1;
    auto first = Make(4);
    auto second = Make(4);
    first->BuildRandomPassMasks1Bit();
    second->BuildRandomPassMasks1Bit();
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(std::equal(first->MaskPlaneA(p), first->MaskPlaneA(p) + CPrint::kMaskPlaneSize,
                               second->MaskPlaneA(p)));
    EXPECT_EQ(first->MaskRowOffset(), 0);
}

// The random pass masks of a fixed seed, recorded: every plane's bytes and the generator's state after
// the build, by pass count, bits a dot and thickness (colour and white alike). The draws go to the dots
// as they always have, however the build goes through them.
TEST_F(JobMasks, FixedSeedsGiveTheRecordedPassMasks) {
    param.SystemSettings.IsAutoMaskGen = 1;
    struct Case {
        int passes, bits, thickness2, thickness4;
        std::uint64_t digest;
        std::uint32_t state;
    };
    // The end states show how many draws a build uses. Both 1-bit cases with 4 passes end in
    // 0x291a5267 although one has thickness 250 and the other 100, so a thickness draw is taken
    // even when it cannot add a pass. Skipping it as a shortcut would shift the draws after it and
    // break these records.
    const Case cases[] = {
        {1, 1, 100, 100, 0xf1b2dddf33cc3383, 0x86119267}, {2, 1, 100, 100, 0x372abcf4313eb25b, 0x86119267},
        {2, 1, 160, 100, 0x22c80454dd5400c7, 0x86119267}, {2, 2, 200, 100, 0xa5d656fe664fce1f, 0x2308d267},
        {3, 1, 100, 100, 0x36eb7a7ab0ec43f3, 0x86119267}, {4, 1, 100, 250, 0x96eb7b715f8ba0f4, 0x291a5267},
        {4, 2, 100, 400, 0x363747caeb8f1364, 0xcc8d3267}, {4, 1, 100, 100, 0x9a4dd4c3887af3ab, 0x291a5267},
        {8, 1, 100, 100, 0xfb05445c303a6ef3, 0x86119267}, {8, 2, 100, 100, 0xec2b5e5f332ec623, 0x2308d267},
    };
    for (const Case& c : cases) {
        auto& m = param.MachineSettings;
        m.Mask2TimesThickness = m.Mask2WTimesThickness = c.thickness2;
        m.Mask4TimesThickness = c.thickness4;
        // White is set 60 below colour when colour is thickened: 250 gives 190 and 400 gives 340.
        // A build that mixed up the two settings would then miss the digest.
        m.Mask4WTimesThickness = c.thickness4 == 100 ? 100 : c.thickness4 - 60;
        auto e = Make(c.passes, c.bits);
        c.bits == 2 ? e->BuildRandomPassMasks2Bit() : e->BuildRandomPassMasks1Bit();
        // The recorded digests match only with this start value and with the planes visited in the
        // order below.
        std::uint64_t digest = 1469598103934665603u; // FNV-1a over the planes, colour then white
        for (const bool colour : {true, false})
            for (int p = 0; p < c.passes; ++p) {
                const std::uint8_t* plane = colour ? e->MaskPlaneA(p) : e->MaskPlaneB(p);
                for (int i = 0; i < CPrint::kMaskPlaneSize; ++i)
                    digest = (digest ^ plane[i]) * 1099511628211u;
            }
        EXPECT_EQ(digest, c.digest) << c.passes << " passes, " << c.bits << " bits";
        EXPECT_EQ(headdata::ProcessMaskRandom().State(), c.state)
            << c.passes << " passes, " << c.bits << " bits";
    }
}

// Every unit this machine runs fills the bytes of the plain fill and leaves the generator where it
// does: on the recorded cases, on planes that end inside a vector, and on thresholds past the draw.
TEST(RandomPassMasks, EveryUnitFillsThePlanesOfThePlainFill) {
    constexpr int kTile = CPrint::kMaskPlaneSize;
    struct Case {
        int passes, bits, size;
        // Thresholds for the draw, not thicknesses: colour and white for 2 passes, then colour and
        // white for 4. They match the recorded cases above: 160 becomes 60 for 2 passes, while 400
        // becomes (400 - 100) / 3 = 100 for 4 passes, and its white 340 becomes 80.
        engine::PassMaskThickness t;
    };
    // 1013 is no multiple of 32 or 64; it leaves 21 bytes after the last full AVX2 vector and 53
    // after the last AVX-512 one, so the tail code runs too. With draws from 1 to 100, thresholds
    // such as -7 and -3 never add a pass, and 101, 250 and 1000 do so on every draw.
    const Case cases[] = {
        {1, 1, kTile, {0, 0, 0, 0}},     {2, 1, kTile, {0, 0, 0, 0}},    {2, 1, kTile, {60, 60, 0, 0}},
        {2, 2, kTile, {100, 100, 0, 0}}, {3, 1, kTile, {0, 0, 0, 0}},    {4, 1, kTile, {0, 0, 50, 30}},
        {4, 2, kTile, {0, 0, 100, 80}},  {4, 1, kTile, {0, 0, 0, 0}},    {8, 1, kTile, {0, 0, 0, 0}},
        {8, 2, kTile, {0, 0, 0, 0}},     {2, 1, 1013, {-7, 250, 0, 0}},  {4, 2, 1013, {0, 0, 101, 2}},
        {4, 1, 1013, {0, 0, -3, 1000}},  {5, 1, 1013, {40, 40, 40, 40}}, {16, 2, 1013, {0, 0, 0, 0}},
    };
    using Planes = std::vector<std::vector<std::uint8_t>>;
    // Runs one unit on refilled planes with a generator of its own, so that each run starts from
    // the same state and the returned end states can be compared. A fill that only set bits and
    // never cleared them would leave the stale pattern visible.
    auto fill = [](const Case& c, engine::PassMaskUnit unit, Planes& colour, Planes& white) {
        // stale bytes in the planes, as a job's second build finds them
        colour.assign(c.passes, std::vector<std::uint8_t>(c.size, 0x5A));
        white.assign(c.passes, std::vector<std::uint8_t>(c.size, 0xA5));
        std::vector<std::uint8_t*> a, b;
        for (int k = 0; k < c.passes; ++k) {
            a.push_back(colour[k].data());
            b.push_back(white[k].data());
        }
        headdata::MaskRandom rng(4711);
        engine::FillRandomPassMasks(a, b, c.size, c.bits, c.t, rng, unit);
        return rng.State();
    };
    const std::vector<engine::PassMaskUnit> units = engine::PassMaskUnitsHere();
    const char* const kUnitNames[] = {"plain", "avx2", "avx512"};
    for (const Case& c : cases) {
        Planes plainColour, plainWhite, colour, white;
        const std::uint32_t plainState = fill(c, engine::PassMaskUnit::Plain, plainColour, plainWhite);
        // Starts at 1 because the plain unit is expected first in the list and has just been run
        // as the reference. On a machine that offers no other unit the loop does nothing.
        for (std::size_t u = 1; u < units.size(); ++u) {
            SCOPED_TRACE(testing::Message() << kUnitNames[static_cast<int>(units[u])] << ", " << c.passes
                                            << " passes, " << c.bits << " bits, " << c.size << " bytes");
            EXPECT_EQ(fill(c, units[u], colour, white), plainState);
            EXPECT_TRUE(colour == plainColour);
            EXPECT_TRUE(white == plainWhite);
        }
    }
}

// Each dot of row j of the zone (row bytes wide) is in exactly one of `a` and `b`, as a whole dot of
// `bits`; the slack past the row stays clear.
using RowOf = std::function<const std::uint8_t*(int)>;

// An AND of zero and an OR of 0xFF together mean that each bit is in exactly one mask. For 2-bit
// dots it is then enough to look at the first mask, since the second is its complement. A failing
// ASSERT leaves this helper only; the calling test goes on.
void ExpectComplementary(const RowOf& a, const RowOf& b, int rows, int rowBytes, int bits, int slack) {
    for (int j = 0; j < rows; ++j) {
        const std::uint8_t* ra = a(j);
        const std::uint8_t* rb = b(j);
        for (int k = 0; k < rowBytes; ++k) {
            ASSERT_EQ(ra[k] & rb[k], 0) << "row " << j << " byte " << k;
            ASSERT_EQ(ra[k] | rb[k], 0xFF) << "row " << j << " byte " << k;
        }
        for (int k = rowBytes; k < rowBytes + slack; ++k)
            ASSERT_EQ(ra[k] | rb[k], 0);
        if (bits == 2)
            for (int k = 0; k < rowBytes; ++k)
                for (int s = 0; s < 8; s += 2) {
                    const int v = ra[k] >> s & 3;
                    ASSERT_TRUE(v == 0 || v == 3) << "a 2-bit dot holds value 3 or nothing";
                }
    }
}

// The curve of mode 3 reports kind 2, the same as the wave, so BuiltKind does not tell these two
// modes apart.
TEST_F(JobMasks, FeatherModesBuildComplementaryMasksOfTheirKind) {
    struct Case {
        int mode, bits;
        double waveMm;
        int builtKind;
    };
    const Case cases[] = {
        {1, 1, 5, 1}, {1, 2, 5, 1}, {2, 1, 5, 2}, {2, 2, 5, 2},
        {3, 1, 5, 2}, {3, 2, 5, 2}, {2, 1, 0, 2}, // a wave shorter than a dot
        {3, 2, 0, 2},                             // a curve of no length still advances
    };
    constexpr int kRows = 40, kRowBytes = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << ", " << c.bits << " bits, " << c.waveMm << " mm");
        auto e = Make(4, c.bits);
        ASSERT_TRUE(e->BuildFeatherMasks(kRows, kRowBytes, c.mode, 720, c.waveMm, 0, 0));
        const engine::FeatherMaskSet& set = e->FeatherMasks();
        EXPECT_EQ(set.BuiltKind, c.builtKind);
        EXPECT_EQ(set.ZoneRows, kRows);
        EXPECT_EQ(set.ZoneRowBytes, kRowBytes);
        ASSERT_NE(set.MaskA, nullptr);
        // The set points at the builder's own table instead of holding a copy.
        EXPECT_EQ(set.MaskA, &GetFeatherMaskBuilder()->FirstMask(kFeatherK));
        // the curve draws 1 bit a column whatever the job
        ExpectComplementary([&](int j) { return set.MaskA->Row(j); },
                            [&](int j) { return set.MaskB->Row(j); }, kRows, kRowBytes,
                            c.mode == 3 ? 1 : c.bits,
                            c.mode == 1 ? 0 : kFeatherRowSlack); // the generator's tile runs into the slack
        EXPECT_TRUE(set.CwcMask1.empty());
        EXPECT_TRUE(set.HalfMaskA.empty());
        EXPECT_TRUE(set.RowStore1.empty());
        if (c.mode >= 2) { // the edge: the first row is all B's, the last all A's
            EXPECT_EQ(set.MaskB->Row(0)[0], 0xFF);
            EXPECT_EQ(set.MaskA->Row(kRows - 1)[kRowBytes - 1], 0xFF);
        }
    }
    // The mode 1 build comes first because a new engine has nothing to clear. Mode 0 counts as a
    // success and must reset the sizes and the kind left by the build before it.
    auto e = Make(4);
    ASSERT_TRUE(e->BuildFeatherMasks(kRows, kRowBytes, 1, 720, 5, 0, 0));
    ASSERT_TRUE(e->BuildFeatherMasks(kRows, kRowBytes, 0, 720, 5, 0, 0));
    EXPECT_EQ(e->FeatherMasks().ZoneRows, 0);
    EXPECT_EQ(e->FeatherMasks().ZoneRowBytes, 0);
    EXPECT_EQ(e->FeatherMasks().BuiltKind, 0);
}

// In the CWC layout a random build also fills the split tables. Masks 3 and 4 repeat 1 and 2, and
// the half masks cover half the rows, 15 of 30. The applied mask record set here supplies the text
// "Big point 6x3" in the log line.
TEST_F(JobMasks, RandomFeatherSplitsTheCwcAndHalfMasksAndLogsItsMode) {
    param.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    AppliedMaskRecord applied;
    applied.nMaskKind = 5;
    applied.nBigX = 6;
    applied.nBigY = 3;
    SetAppliedMask(applied);
    constexpr int kRows = 30, kRowBytes = 50;
    for (int bits : {1, 2}) {
        auto e = Make(4, bits);
        ASSERT_TRUE(e->BuildFeatherMasks(kRows, kRowBytes, 1, 720, 5, 0, 1));
        const engine::FeatherMaskSet& set = e->FeatherMasks();
        ASSERT_EQ(set.CwcMask1.size(), static_cast<std::size_t>(kRows));
        ASSERT_EQ(set.HalfMaskA.size(), static_cast<std::size_t>(kRows / 2));
        EXPECT_EQ(set.CwcMask1, set.CwcMask3);
        EXPECT_EQ(set.CwcMask2, set.CwcMask4);
        // The inner function keeps a reference to a table inside the set, so the engine that owns
        // the set must stay alive while it is used.
        auto rowOf = [](const engine::MaskRowTable& t) { return [&t](int j) { return t[j].data(); }; };
        ExpectComplementary(rowOf(set.CwcMask1), rowOf(set.CwcMask2), kRows, kRowBytes, bits,
                            kFeatherRowSlack);
        ExpectComplementary(rowOf(set.HalfMaskA), rowOf(set.HalfMaskB), kRows / 2, kRowBytes, bits,
                            kFeatherRowSlack);
        // the split runs from the second mask at the top to the first at the bottom
        int topB = 0, bottomB = 0;
        for (int k = 0; k < kRowBytes; ++k) {
            topB += std::popcount(set.CwcMask2[0][k]);
            bottomB += std::popcount(set.CwcMask2[kRows - 1][k]);
        }
        // Both counts are out of 400 bits, 50 bytes of one row. The factor 4 leaves room for the
        // random draws while still catching a split that is flat or upside down.
        EXPECT_GT(topB, bottomB * 4);
        // The job holds addresses of the engine's tables, not copies, so it must not be used after
        // the engine is gone.
        const PackerJob job = engine::PackerJobOf(*e);
        EXPECT_EQ(job.Masks.CwcMask[3], &set.CwcMask4);
        EXPECT_EQ(job.Masks.HalfMaskB, &set.HalfMaskB);
    }
    const std::string log = PassTimeLog();
    EXPECT_NE(log.find("Feather build time: "), std::string::npos) << log;
    EXPECT_NE(log.find(" sec,  Mode: Big point 6x3"), std::string::npos) << log;
    // The applied mask is kept outside the fixture, so it is put back to a default record for the
    // tests that follow.
    SetAppliedMask(AppliedMaskRecord{});
}

// Row stores are built when PrintVer is below 3 and the mode is not 0; mode 0 gives none even to
// the older packer. When they are not built, the job must carry null pointers for all three, not
// pointers to empty stores. Each store has 10 tables, one row for each zone row, with the slack
// included in the row length.
TEST_F(JobMasks, JobsOfTheOlderPackerAlwaysGetTheirRowStores) {
    constexpr int kRows = 24, kRowBytes = 64;
    for (int printVer : {2, 3})
        for (int mode : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "PrintVer " << printVer << ", mode " << mode);
            param.MachineSettings.PrintVer = printVer;
            auto e = Make(2);
            ASSERT_TRUE(e->BuildFeatherMasks(kRows, kRowBytes, mode, 720, 5, 0, 0));
            const engine::FeatherMaskSet& set = e->FeatherMasks();
            const bool wanted = printVer < 3 && mode != 0;
            EXPECT_EQ(set.HasRowStores != 0, wanted);
            const PackerJob job = engine::PackerJobOf(*e);
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(job.Masks.RowStores[s] != nullptr, wanted);
            if (!wanted)
                continue;
            for (const auto* store : {&set.RowStore1, &set.RowStore2, &set.RowStore3}) {
                ASSERT_EQ(store->size(), 10u);
                for (const engine::MaskRowTable& colour : *store) {
                    ASSERT_EQ(colour.size(), static_cast<std::size_t>(kRows));
                    EXPECT_GE(colour[kRows - 1].size(),
                              static_cast<std::size_t>(kRowBytes + kFeatherRowSlack));
                }
            }
        }
    // a caller may still ask for them on the current packer
    param.MachineSettings.PrintVer = 3;
    auto e = Make(2);
    ASSERT_TRUE(e->BuildFeatherMasks(kRows, kRowBytes, 2, 720, 5, 1, 0));
    EXPECT_EQ(e->FeatherMasks().RowStore3.size(), 10u);
}

// 2^30 rows of 2^30 bytes come to 2^60 bytes, more than can be allocated and far past a 32-bit
// product. The build must report this by returning false, with no half-filled tables left in the
// set. The shared builder is gone afterwards as well, so GetFeatherMaskBuilder can return null.
TEST_F(JobMasks, AZoneThatCannotBeAllocatedLeavesTheSetEmpty) {
    param.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    auto e = Make(2);
    EXPECT_FALSE(e->BuildFeatherMasks(1 << 30, 1 << 30, 2, 720, 5, 0, 1));
    const engine::FeatherMaskSet& set = e->FeatherMasks();
    EXPECT_EQ(set.ZoneRows, 0);
    EXPECT_EQ(set.MaskA, nullptr);
    EXPECT_TRUE(set.CwcMask1.empty());
    EXPECT_EQ(GetFeatherMaskBuilder(), nullptr);
}

// Feather masks of a fixed seed, as checksums of every table a build fills, and the generator's state
// after them: the draw order stays bit-identical through any rework of the loops.
TEST_F(JobMasks, FixedSeedsGiveTheRecordedFeatherMasks) {
    // The seed comes last with a default so that only the cases that need a particular draw
    // sequence have to name one.
    struct Case {
        int mode, bits, rows, rowBytes;
        uint64_t checksum;
        uint32_t state;
        uint32_t seed = 4711;
    };
    const Case cases[] = {
        {1, 1, 37, 70, 430028557600954177ull, 341690237u},
        {1, 2, 37, 70, 11550932989756545653ull, 136956149u},
        {2, 1, 37, 70, 2920973653414415137ull, 1881072539u},
        {2, 2, 37, 70, 15717135778321744685ull, 3761810233u},
        {3, 1, 37, 70, 11752355775459881389ull, 712861761u},
        // zones a power of two high, odd widths, tall zones whose splits meet repeated draws, tiny zones
        {1, 1, 64, 37, 529185041816380651ull, 3624605253u},
        {1, 2, 64, 37, 13647078645117277151ull, 932075699u},
        {1, 1, 512, 161, 15532632726376333653ull, 1458779105u},
        {1, 2, 256, 83, 17189808018329448937ull, 701662932u},
        {1, 1, 3, 5, 13761923316197777085ull, 3125228633u},
        {2, 1, 512, 203, 14990533562098877915ull, 2324617405u},
        {2, 2, 200, 203, 402496211539598399ull, 4273531965u},
        {2, 1, 1, 9, 4097038950065074260ull, 296408527u},
        {3, 1, 512, 150, 9083284687580722955ull, 467189287u},
        {3, 2, 100, 45, 13170994994374733729ull, 1590225716u},
        {3, 1, 2, 11, 4061250035567662643ull, 60245195u},
        // seeds whose split repeats a draw in the first and the last row of columns, and whose first draw
        // is the 0 a split starts from
        {1, 1, 2, 300, 3675287011689215671ull, 1902681917u, 3164},
        {1, 1, 2, 300, 6590448290009862999ull, 3404790995u, 13812},
    };
    const char* const kUnitNames[] = {"plain", "avx2", "avx512"};
    for (const engine::PassMaskUnit unit : engine::PassMaskUnitsHere())
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kUnitNames[static_cast<int>(unit)] << ", mode " << c.mode
                                            << ", " << c.bits << " bits, " << c.rows << " x " << c.rowBytes);
            // Set again for each case and unit, because the seeds differ and each unit has to
            // reach the same checksum and end state from the same start.
            headdata::FixMaskRandomSeed(c.seed);
            // as the engine builds them in the CWC layout, where the random build splits its columns too
            engine::FeatherMaskSet set;
            // The layout and the unit are set before the build, which reads them. The set is built
            // directly, without an engine, so that the test can choose the unit.
            set.CwcLayout = 1;
            set.Unit = unit;
            // BuildCurve takes no bit depth, so for mode 3 the bits of a case appear only in the
            // trace.
            ASSERT_TRUE(c.mode == 1   ? set.BuildRandom(c.rows, c.rowBytes, 0, c.bits, 1)
                        : c.mode == 2 ? set.BuildWave(c.rows, c.rowBytes, 720, 3, 0, c.bits)
                                      : set.BuildCurve(c.rows, c.rowBytes, 720, 3, 0));
            uint64_t hash = 1469598103934665603ull;
            auto add = [&](const uint8_t* row, std::size_t bytes) {
                for (std::size_t k = 0; k < bytes; ++k)
                    hash = (hash ^ row[k]) * 1099511628211ull;
            };
            // The rows of the two masks are hashed in turn, with their slack, so a change in what
            // a vector loop writes past the row also changes the checksum. Split tables that a
            // mode leaves empty add nothing to it.
            for (int j = 0; j < c.rows; ++j) {
                add(set.MaskA->Row(j), c.rowBytes + kFeatherRowSlack);
                add(set.MaskB->Row(j), c.rowBytes + kFeatherRowSlack);
            }
            for (const engine::MaskRowTable* t :
                 {&set.CwcMask1, &set.CwcMask2, &set.CwcMask3, &set.CwcMask4, &set.HalfMaskA, &set.HalfMaskB})
                for (const auto& row : *t)
                    add(row.data(), row.size());
            EXPECT_EQ(hash, c.checksum);
            // The end state catches a build that takes an extra draw after the last byte, which
            // the checksum alone would miss.
            EXPECT_EQ(headdata::ProcessMaskRandom().State(), c.state);
        }
}

} // namespace
