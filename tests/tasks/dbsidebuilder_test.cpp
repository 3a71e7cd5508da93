/*
 * Writes small raster files, has the duplex builder make a rear and a front file from each, and
 * checks both byte by byte. The rear holds the mark bands and then the source lines last to first;
 * the front is the rear with its lines in reverse order. Source bytes are computed from line,
 * plane and position, so a check can recompute what an output line should carry without keeping
 * the source. The geometry that locates lines and margins comes from the builder and is read after
 * Build. Geometry, band drawing and file names are also tested on their own.
 */
#include "tasks/dbsidebuilder.h"
#include "tasks/ripfilewriter.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/patternfile.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <utility>

using namespace tasks;

namespace {

// 254 dpi is ten pixels a millimetre: a 4 mm margin is 40 pixels, widened to 64 (8 bytes); a 3 mm band
// is 30 lines.
constexpr DuplexMarkSettings kSmallMarks{3, 4, 2};

// The width shrinks as the depth grows, so a plane of a line stays 24 bits, 3 bytes: 24 pixels of
// one bit or 12 of two.
RipFileHeader SmallHeader(int32_t lines, int32_t colours = 4, int32_t bits = 1) {
    RipRasterGeometry g;
    g.Colours = colours;
    g.Width = 24 / bits;
    g.Lines = lines;
    g.BitsPerPixel = bits;
    g.XResolution = 254;
    g.YResolution = 254;
    return MakeRipHeader(g);
}

// Every byte of the source tells its line, plane and position.
uint8_t SourceByte(int32_t line, int32_t plane, size_t i) {
    return uint8_t(1 + line * 11 + plane * 5 + i * 3);
}

RipPlaneFiller Numbered() {
    return [](int32_t line, int32_t plane, std::span<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = SourceByte(line, plane, i);
    };
}

struct Output {
    RipFileHeader header;
    std::vector<uint8_t> bytes;
    uint64_t lineBytes = 0;
    // Line i starts after the header and holds its planes one after the other. There is no range
    // check, so tests assert the file size before they use the pointer.
    const uint8_t* Line(uint64_t i) const { return bytes.data() + kRipHeaderBytes + i * lineBytes; }
};

Output ReadOutput(const std::filesystem::path& path, const DuplexGeometry& g) {
    Output out;
    out.bytes = testsupport::ReadBytes(path);
    // A file shorter than a header leaves `header` as constructed; the size checks in the tests
    // then report it.
    if (out.bytes.size() >= kRipHeaderBytes)
        out.header = RipFileHeader::Parse(
            std::span<const uint8_t, kRipHeaderBytes>(out.bytes.data(), kRipHeaderBytes));
    out.lineBytes = g.OutputLineBytes();
    return out;
}

// True when the output line carries source line `line` between margins that hold nothing but the marks'
// plane 3.
bool CarriesSourceLine(const uint8_t* out, int32_t line, const DuplexGeometry& g) {
    for (int32_t p = 0; p < g.Colours; ++p) {
        const uint8_t* plane = out + uint64_t(p) * g.BytesPerLine;
        for (int32_t i = 0; i < g.SourceBytesPerLine; ++i)
            if (plane[g.MarginBytes + i] != SourceByte(line, p, i))
                return false;
        // Plane 3 is left out because the crosses are drawn in its margins. In the other planes
        // the left margin is read forwards and the right one backwards from the end of the plane.
        if (p != 3)
            for (uint32_t i = 0; i < g.MarginBytes; ++i)
                if (plane[i] || plane[g.BytesPerLine - 1 - i])
                    return false;
    }
    return true;
}

bool AllZero(const uint8_t* data, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i)
        if (data[i])
            return false;
    return true;
}

class DuplexBuild : public testsupport::ProgramFolderTest {
protected:
    // `lengthAdjust` changes the length of the file but not the line count in its header: a
    // negative value gives a source that ends early.
    std::string Source(const RipFileHeader& h, int64_t lengthAdjust = 0,
                       const std::string& name = "job.prn") {
        auto path = (folder.Path() / name).string();
        EXPECT_TRUE(WriteRipFile(path, h, Numbered(), lengthAdjust));
        return path;
    }
    std::vector<std::pair<int, int>> progress;
    std::mutex progressMutex;
    // The lock covers callbacks that arrive on another thread. The callback holds `this`, so the
    // fixture must outlive the builder, and a test reads `progress` without the lock only once the
    // builder is gone.
    DuplexProgress Recorder() {
        return [this](int kind, int percent) {
            std::lock_guard lock(progressMutex);
            progress.emplace_back(kind, percent);
        };
    }
};

TEST(DuplexGeometryTest, DocumentedExampleAndRefusals) {
    RipRasterGeometry rg;
    rg.Colours = 4;
    rg.Width = 800;
    rg.Lines = 1000;
    rg.XResolution = 720;
    rg.YResolution = 600;
    const RipFileHeader source = MakeRipHeader(rg);
    DuplexGeometry g;
    std::string error;
    ASSERT_TRUE(ComputeDuplexGeometry(source, {50, 40, 3}, g, error)) << error;
    // 40 mm at 720 dpi is 1133.9 pixels, cut to 1133; at one bit each they need 36 words of 32
    // bits, 144 bytes. 50 mm at 600 dpi is 1181.1 lines, cut to 1181. Both margins together add
    // 288 bytes to a line.
    EXPECT_EQ(g.MarginPixels, 1133u);
    EXPECT_EQ(g.MarginBytes, 144u);
    EXPECT_EQ(g.BandLines, 1181u);
    EXPECT_EQ(g.BytesPerLine, uint32_t(source.BytesPerLine) + 288);
    RipFileHeader out = DuplexOutputHeader(source, g);
    // Three bands of 1181 lines add 3543, which makes 4543 lines.
    EXPECT_EQ(out.Lines, 1000 + 3 * 1181);
    EXPECT_EQ(out.Width, int32_t(g.BytesPerLine * 8));
    EXPECT_EQ(out.BitsPerPixel, 0);

    struct Case {
        const char* what;
        RipFileHeader header;
        DuplexMarkSettings marks;
    };
    RipFileHeader threeColours = source;
    threeColours.Colours = 3;
    RipFileHeader noResolution = source;
    noResolution.YResolution = 0;
    RipFileHeader tooManyLines = source;
    // The source count alone still fits in 32 bits; the 3543 band lines push the sum past
    // INT32_MAX.
    tooManyLines.Lines = INT32_MAX - 10;
    for (const Case& c :
         {Case{"band height 0", source, {0, 40, 3}}, Case{"three planes", threeColours, {50, 40, 3}},
          Case{"no Y resolution", noResolution, {50, 40, 3}}, Case{"negative count", source, {50, 40, -1}},
          Case{"line count overflows", tooManyLines, {50, 40, 3}},
          Case{"band too large", source, {50, 40, 3}}}) {
        DuplexMarkSettings marks = c.marks;
        // This case is told by its name, as its table entry has ordinary marks. The height set
        // here is about 47 million lines a band at 600 dpi.
        if (std::string(c.what) == "band too large")
            marks.HeightMm = 2000000;
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check that a
        // refusal gives a reason.
        std::string why;
        EXPECT_FALSE(ComputeDuplexGeometry(c.header, marks, g, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(DuplexGeometryTest, MarkBand) {
    DuplexGeometry g;
    std::string error;
    RipFileHeader h = SmallHeader(10);
    // A 20 mm band: two crosses in the margins and five lines between them, all in plane 3.
    ASSERT_TRUE(ComputeDuplexGeometry(h, {20, 4, 1}, g, error));
    auto band = DrawMarkBand(g);
    auto planeByte = [&](const std::vector<uint8_t>& b, uint32_t line, int plane, uint32_t i) {
        return b[(uint64_t(line) * g.Colours + plane) * g.BytesPerLine + i];
    };
    size_t inked = 0;
    for (uint32_t line = 0; line < g.BandLines; ++line)
        for (int p = 0; p < g.Colours; ++p)
            for (uint32_t i = 0; i < g.BytesPerLine; ++i)
                if (planeByte(band, line, p, i)) {
                    EXPECT_EQ(p, 3);
                    ++inked;
                }
    // Without this an empty band would pass, since the loop above only looks at bytes that are
    // set.
    EXPECT_GT(inked, 0u);
    // The line at 2 mm: rows 18 to 21, from the margin on.
    EXPECT_NE(planeByte(band, 20, 3, g.MarginBytes + 1), 0);
    EXPECT_EQ(planeByte(band, 15, 3, g.MarginBytes + 1), 0);
    // The left cross is centred on the middle of the margin at half the band's height.
    EXPECT_NE(planeByte(band, 100, 3, g.MarginBytes / 2), 0);
    // The right cross mirrors the left one: the margin is 8 bytes, so this is byte 4 counted back
    // from the last byte of the line.
    EXPECT_NE(planeByte(band, 100, 3, g.BytesPerLine - g.MarginBytes / 2 - 1), 0);
    auto flipped = FlipBand(band, g);
    EXPECT_EQ(planeByte(flipped, g.BandLines - 1 - 20, 3, g.MarginBytes + 1),
              planeByte(band, 20, 3, g.MarginBytes + 1));

    // A 10 mm band loses its lowest line; a margin of 0 has no crosses and full-width lines.
    ASSERT_TRUE(ComputeDuplexGeometry(h, {10, 0, 1}, g, error));
    band = DrawMarkBand(g);
    auto rowInked = [&](uint32_t line) { return planeByte(band, line, 3, 0) != 0; };
    EXPECT_TRUE(rowInked(20));               // 2 mm
    EXPECT_TRUE(rowInked(40));               // 2 + 10/5 mm
    EXPECT_FALSE(rowInked(g.BandLines - 1)); // 2 + 4 x 10/5 mm would pass the band's end
    EXPECT_NE(planeByte(band, 20, 3, g.BytesPerLine - 1), 0);
}

TEST(DuplexNames, BesideTheSource) {
    auto n = DuplexNamesFor("/data/jobs/card.prn", false);
    EXPECT_EQ(n.Front, "/data/jobs/card_front.prn");
    EXPECT_EQ(n.Rear, "/data/jobs/card_rear.prn");
    n = DuplexNamesFor("/data/jobs/card.prn", true);
    EXPECT_EQ(n.Front, "/data/jobs/card_front_map.prn");
    // The dot is written even when the source has no extension, so the name ends in one.
    n = DuplexNamesFor("/data/jobs/card", false);
    EXPECT_EQ(n.Rear, "/data/jobs/card_rear.");
    // A bare file name gives no folder to write beside: the result is then a fixed name in the
    // program folder, which `home` provides for this call.
    testsupport::ProgramFolder home;
    n = DuplexNamesFor("card.prn", false);
    EXPECT_EQ(n.Front, home.Path() / "Unknow_front.");
}

TEST_F(DuplexBuild, FrontIsRearReversedInEveryModeAndOrder) {
    // Mapped mode always draws 50 mm bands with 40 mm margins, three times: at ten pixels a millimetre
    // 500 band lines and 52 margin bytes; 1200 lines go in chunks of 500, 500 and 200.
    const auto path = Source(SmallHeader(1200));
    // File-mode results, indexed by order, against which the mapped runs are compared.
    std::vector<uint8_t> reference[2];
    struct Run {
        DuplexStorage mode;
        int order;
    };
    // The file runs must come first, because each mapped run compares itself with the file result
    // of the same order.
    for (Run run : {Run{DuplexStorage::File, 1}, Run{DuplexStorage::File, 0}, Run{DuplexStorage::Mapped, 1},
                    Run{DuplexStorage::Mapped, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(run.mode) << " order " << run.order);
        // A window of one page makes the mapped passes move their views many times.
        CDbSideFileBuilder builder(path, Recorder(), run.mode, {50, 40, 3}, 1);
        ASSERT_TRUE(builder.Build(run.order)) << builder.Error();
        const DuplexGeometry& g = builder.Geometry();
        ASSERT_EQ(g.BandLines, 500u);
        // 40 mm is 400 pixels, widened to 13 words of 32 bits, 416 bits.
        ASSERT_EQ(g.MarginBytes, 52u);
        Output rear = ReadOutput(builder.RearPath(), g), front = ReadOutput(builder.FrontPath(), g);
        // The sizes are asserted before any line is compared, as the loops below read through raw
        // pointers up to the last line.
        ASSERT_EQ(rear.bytes.size(), g.OutputFileBytes());
        ASSERT_EQ(front.bytes.size(), rear.bytes.size());
        EXPECT_EQ(rear.header.Lines, 1200 + 1500);
        EXPECT_EQ(0, std::memcmp(rear.bytes.data(), front.bytes.data(), kRipHeaderBytes));
        const uint64_t lines = g.OutputLines();
        for (uint64_t i = 0; i < lines; ++i)
            ASSERT_EQ(0, std::memcmp(front.Line(i), rear.Line(lines - 1 - i), rear.lineBytes))
                << "line " << i;
        for (int32_t i = 0; i < 1200; ++i) {
            ASSERT_TRUE(CarriesSourceLine(rear.Line(1500 + i), 1199 - i, g)) << "rear line " << 1500 + i;
            ASSERT_TRUE(CarriesSourceLine(front.Line(i), i, g)) << "front line " << i;
        }
        // The crosses repeat in the margins of the image, as in the bands.
        const uint8_t* bandMargin = rear.Line(250) + 3 * g.BytesPerLine;
        // Shows that there is ink to compare; two blank margins would also be equal.
        EXPECT_FALSE(AllZero(bandMargin, g.MarginBytes));
        EXPECT_EQ(0, std::memcmp(rear.Line(1500 + 250) + 3 * g.BytesPerLine, bandMargin, g.MarginBytes));
        if (run.mode == DuplexStorage::File) {
            reference[run.order] = rear.bytes;
        } else {
            EXPECT_EQ(rear.bytes, reference[run.order]) << "mapped differs from file mode";
            EXPECT_EQ(builder.RearPath().filename(), "job_rear_map.prn");
        }
    }
    // The order of building must not change the result.
    EXPECT_EQ(reference[0], reference[1]);
}

TEST_F(DuplexBuild, Progress) {
    const auto path = Source(SmallHeader(70));
    progress.clear();
    {
        // The inner block destroys the builder before the recorded progress is read.
        CDbSideFileBuilder builder(path, Recorder(), DuplexStorage::File, kSmallMarks);
        ASSERT_TRUE(builder.Build(1));
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(2, 100));
    // The first chunk is one band high: 30 * 100 / 70 is 42 after truncation.
    EXPECT_EQ(progress.front(), std::make_pair(0, 42)); // 30 of 70 lines
    progress.clear();
    {
        CDbSideFileBuilder builder(path, Recorder(), DuplexStorage::Mapped, {});
        ASSERT_TRUE(builder.Build(0));
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(1, 100));
    // Kind 2 may come first, then only kind 1: any other kind, or a return to 2, fails the check
    // below. The percentage must rise strictly within a kind, so `last` starts again at -1 when
    // the kind changes.
    int last = -1, kind = 2;
    for (auto [k, percent] : progress) {
        if (k != kind) {
            EXPECT_EQ(k, 1);
            kind = k;
            last = -1;
        }
        EXPECT_GT(percent, last);
        last = percent;
    }
}

TEST_F(DuplexBuild, ShortAndEmptySources) {
    struct Case {
        const char* what;
        int32_t headerLines;
        int64_t lengthAdjust;
        int32_t present;
    };
    // Four planes of 3 bytes.
    const int64_t sourceLine = 4 * 3;
    // The short case loses 15 lines and 5 bytes of its 40 lines: 480 - 185 = 295 bytes, which is
    // 24 whole lines and 7 bytes of a line that counts as absent.
    for (const Case& c : {Case{"short", 40, -15 * sourceLine - 5, 24}, Case{"no lines", 0, 0, 0},
                          Case{"header only, lines promised", 20, -20 * sourceLine, 0}}) {
        SCOPED_TRACE(c.what);
        const auto path = Source(SmallHeader(c.headerLines), c.lengthAdjust);
        CDbSideFileBuilder builder(path, {}, DuplexStorage::File, kSmallMarks);
        ASSERT_TRUE(builder.Build(1)) << builder.Error();
        const DuplexGeometry& g = builder.Geometry();
        Output rear = ReadOutput(builder.RearPath(), g), front = ReadOutput(builder.FrontPath(), g);
        // The output keeps the line count that the header promised, plus two bands of 30 lines,
        // however few lines the source really holds.
        EXPECT_EQ(rear.header.Lines, c.headerLines + 60);
        ASSERT_EQ(rear.bytes.size(), kRipHeaderBytes + uint64_t(c.headerLines + 60) * rear.lineBytes);
        const int32_t missing = c.headerLines - c.present;
        for (int32_t i = 0; i < c.present; ++i) {
            EXPECT_TRUE(CarriesSourceLine(rear.Line(60 + i), c.present - 1 - i, g));
            EXPECT_TRUE(CarriesSourceLine(front.Line(missing + i), i, g));
        }
        // Missing lines are blank over their whole width, so the margins beside them carry no
        // crosses either. With nothing missing the length is 0 and the check passes.
        EXPECT_TRUE(AllZero(rear.Line(60 + c.present), missing * rear.lineBytes));
        EXPECT_TRUE(AllZero(front.Line(0), missing * rear.lineBytes));
        // The bands: upside down after the image in the front file.
        EXPECT_FALSE(AllZero(front.Line(c.headerLines), 60 * rear.lineBytes));
        // The last line of the front file is the first line of the rear.
        EXPECT_EQ(0, std::memcmp(front.Line(c.headerLines + 59), rear.Line(0), rear.lineBytes));
    }
}

TEST_F(DuplexBuild, TwoBitSourceKeepsItsDepth) {
    const auto path = Source(SmallHeader(5, 4, 2));
    CDbSideFileBuilder builder(path, {}, DuplexStorage::File, kSmallMarks);
    ASSERT_TRUE(builder.Build(1)) << builder.Error();
    const DuplexGeometry& g = builder.Geometry();
    // 40 pixels of two bits: 80 bits, widened to three words.
    EXPECT_EQ(g.MarginBytes, 12u);
    Output rear = ReadOutput(builder.RearPath(), g);
    EXPECT_EQ(rear.header.BitsPerPixel, 2);
    // Two bits a pixel make four pixels a byte.
    EXPECT_EQ(rear.header.Width, int32_t(g.BytesPerLine * 4));
    // The first image line after the 60 band lines is the last of the five source lines.
    EXPECT_TRUE(CarriesSourceLine(rear.Line(60), 4, g));
}

TEST_F(DuplexBuild, FailuresLeaveNoOutputs) {
    testsupport::MessageBoxRecorder boxes;
    // Missing source.
    CDbSideFileBuilder missing((folder.Path() / "none.prn").string(), {}, DuplexStorage::File, kSmallMarks);
    EXPECT_FALSE(missing.Build(1));
    EXPECT_FALSE(missing.Error().empty());
    // Three colour planes: nowhere to put the marks.
    CDbSideFileBuilder three(Source(SmallHeader(5, 3), 0, "three.prn"), {}, DuplexStorage::File, kSmallMarks);
    EXPECT_FALSE(three.Build(1));
    EXPECT_FALSE(std::filesystem::exists(three.RearPath()));
    // A header that promises more than any disk holds: the sizes are counted in 64 bits and compared
    // with the free space.
    RipRasterGeometry huge;
    // One line is 8 planes of 200000 bytes, and two thousand million of them make 3.2e15 bytes,
    // far past 32 bits. Only the header is written to disk.
    huge.Colours = 8;
    huge.Width = 8 * 200000;
    huge.Lines = 2000000000;
    huge.XResolution = huge.YResolution = 254;
    const auto hugePath = (folder.Path() / "huge.prn").string();
    auto bytes = MakeRipHeader(huge).Serialise();
    testsupport::WriteFile(hugePath,
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (auto mode : {DuplexStorage::File, DuplexStorage::Mapped}) {
        CDbSideFileBuilder builder(hugePath, {}, mode, kSmallMarks);
        EXPECT_FALSE(builder.Build(1));
        // The reason is checked too, since the file also lacks all its lines and a failure for
        // another cause would prove nothing about the size check.
        EXPECT_NE(builder.Error().find("free space"), std::string::npos) << builder.Error();
        EXPECT_FALSE(std::filesystem::exists(builder.FrontPath()));
    }
    // An output that cannot be created.
    const auto path = Source(SmallHeader(5), 0, "job.prn");
    // A directory that already has the front file's name makes creating that file fail; no rear
    // file may be left behind.
    std::filesystem::create_directory(folder.Path() / "job_front.prn");
    CDbSideFileBuilder blocked(path, {}, DuplexStorage::File, kSmallMarks);
    EXPECT_FALSE(blocked.Build(1));
    EXPECT_FALSE(std::filesystem::exists(blocked.RearPath()));
    // Orders other than 0 and 1 do nothing.
    EXPECT_TRUE(blocked.Build(7));
}

} // namespace
