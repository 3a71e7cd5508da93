/*
 * Checks how raster files become preview pictures, at two levels. The PreviewRows tests pass
 * single rows straight to the colour and white conversions and compare exact bytes. The
 * PreviewFiles tests write a raster, run CRipRead over it and load the saved pictures, allowing a
 * tolerance for JPEG loss. Within one test each run writes to the same picture names and refills
 * the same fixture fields, so results have to be read before the next run.
 */
#include "tasks/ripfilewriter.h"
#include "tasks/ripread.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using imaging::Image;
using imaging::Rgb;

namespace {

// Expected colour in the order the row conversion writes it, blue first, although the receiving
// buffer is named rgb. The pictures loaded from files are compared through Rgb, which starts with
// red.
struct Bgr {
    int b, g, r;
};

// One preview pixel from one line of single-byte planes, every sample counting byte 0 once.
PreviewSampling OneByteSampling(int colours) {
    PreviewSampling s;
    s.Colours = colours;
    s.BytesPerLine = 1;
    s.PreviewWidth = 1;
    // Mode 0 fills the order 3, 2, 1, 0, 4, 5, 6, 7, so the first channel, black, reads plane 3.
    InitColorPlaneOrder(s.PlaneOrder, 0);
    return s;
}

// Each test works in a program folder of its own with one raster, job.prn. The usual path is
// Raster, then Make, then Load with the suffix of the picture wanted.
class PreviewFiles : public testsupport::ProgramFolderTest {
protected:
    // Writes job.prn, replacing any earlier one, so a path returned before then leads to the new
    // content. A positive lengthAdjust makes the file longer than its header says, a negative one
    // cuts it short.
    std::string Raster(const RipFileHeader& h, const RipPlaneFiller& fill, int64_t lengthAdjust = 0) {
        auto path = (dir_ / "job.prn").string();
        EXPECT_TRUE(WriteRipFile(path, h, fill, lengthAdjust));
        return path;
    }
    // Returns the code of MakePreviews: 0 for success, 2 for a file that cannot be read, 3 for a
    // refused header or setting and 5 for a file too long for its header. The defaults leave zoom
    // off and the line limit out of reach.
    int Make(const std::string& raster, int zoom = 0, int lineLimit = 1 << 30,
             PreviewInkSettings settings = {}) {
        CRipRead reader(raster, 0, kRect, 0, settings);
        int rc = reader.MakePreviews(Preview(), info, zoom, lineLimit);
        // The reader is local to this call, so its results are copied out here, on failure too;
        // the tests for bad headers need the fault text.
        previewWidth = reader.PreviewWidth();
        previewLines = reader.PreviewLines();
        columnStep = reader.ColumnStep();
        lineStep = reader.LineStep();
        bitsPerPixel = reader.BitsPerPixel();
        detail = reader.FaultDetail();
        return rc;
    }
    // Only the .jpg path is handed to MakePreviews. The _Original and _White pictures are expected
    // beside it under the same stem.
    std::string Preview(const char* suffix = ".jpg") const { return (dir_ / "job_12").string() + suffix; }
    Image Load(const char* suffix) const {
        // A failed load is recorded but does not stop the test, so later checks may run on an
        // image without content.
        Image image;
        EXPECT_TRUE(image.Load(Preview(suffix))) << Preview(suffix);
        return image;
    }

    static constexpr PreviewRect kRect{0, 0, 820, 620}; // a preview area of 780 x 600
    const std::filesystem::path& dir_ = folder.Path();
    OpenedFileInfo info;
    int previewWidth = 0, previewLines = 0, columnStep = 0, lineStep = 0, bitsPerPixel = 0;
    std::string detail;
};

// JPEG is lossy, so channels are compared within a tolerance. The points tested lie away from
// edges between inked and blank areas, where compression smears most.
void ExpectColour(const Image& image, int x, int y, Rgb want, int tolerance = 6) {
    Rgb got = image.Pixel(x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
}

// Each case inks a single plane fully and states both results, so it shows where the ink goes and
// also where it must not. With five planes, plane 4 leaves the colour picture blank and darkens
// only the white one to 89. With one plane there is no plane 3 to read, so black is left out and
// the pixel stays white.
TEST(PreviewRows, InksMixIntoTheColourAndWhitePicturesByPlaneCountAndLayout) {
    struct Case {
        const char* name;
        int colours;
        int inkedPlane;
        bool whiteLayer;
        int special;
        bool whiteFromExtra;
        Bgr colour;
        int white;
    };
    const Case cases[] = {
        {"black is plane 3", 4, 3, false, 0, false, {0, 0, 0}, 255},
        {"cyan is plane 2", 4, 2, false, 0, false, {255, 255, 0}, 255},
        {"yellow is plane 0", 4, 0, false, 0, false, {0, 255, 255}, 255},
        {"5 planes: plane 4 is white only", 5, 4, false, 0, false, {255, 255, 255}, 89},
        {"6 planes: light cyan", 6, 4, false, 0, false, {255, 255, 153}, 255},
        {"6 planes: light magenta", 6, 5, false, 0, false, {255, 153, 255}, 255},
        {"6 planes with white layer: no colour", 6, 4, true, 0, false, {255, 255, 255}, 255},
        {"6 planes: white from plane 4", 6, 4, true, 0, true, {255, 255, 255}, 89},
        {"7 planes: plane 6 is white", 7, 6, false, 0, false, {255, 255, 255}, 89},
        {"8 planes: channel 4 is cyan and magenta", 8, 4, false, 0, false, {255, 0, 0}, 255},
        {"8 planes: channel 5 half black", 8, 5, false, 0, false, {127, 127, 127}, 255},
        {"8 special: channel 5 reads plane 6", 8, 6, false, 1, false, {0, 255, 0}, 255},
        {"8 special: channel 6 reads plane 5", 8, 5, false, 1, false, {0, 0, 204}, 255},
        {"8 planes with white layer: light cyan", 8, 4, true, 0, false, {255, 255, 153}, 255},
        {"8 planes with white layer: plane 6 white only", 8, 6, true, 0, true, {255, 255, 255}, 89},
        {"1 plane: the black plane is missing", 1, 0, false, 0, false, {255, 255, 255}, 255},
    };
    for (const Case& c : cases) {
        PreviewSampling s = OneByteSampling(c.colours);
        s.WhiteLayer = c.whiteLayer;
        s.SpecialEightColor = c.special;
        s.WhiteFromExtraPlanes = c.whiteFromExtra;
        // The swapped order applies only to the special layout with eight planes. It makes channel
        // 5 read plane 6 and channel 6 read plane 5, which is why those two cases ink the opposite
        // plane.
        InitColorPlaneOrder(s.PlaneOrder, c.special == 1 && c.colours == 8 ? 1 : 0);
        // With one byte per plane, the index into the row is the plane number.
        std::vector<uint8_t> row(static_cast<size_t>(c.colours), 0);
        row[static_cast<size_t>(c.inkedPlane)] = 0xFF;
        uint8_t rgb[3], white[3];
        // Full ink takes a component to 0, while partial ink leaves a rest: light cyan keeps 153
        // of 255 in red and half black keeps 127 in all three.
        ConvertPreviewRowRgb(s, row.data(), rgb);
        ConvertPreviewRowWhite(s, row.data(), white);
        EXPECT_EQ(rgb[0], c.colour.b) << c.name;
        EXPECT_EQ(rgb[1], c.colour.g) << c.name;
        EXPECT_EQ(rgb[2], c.colour.r) << c.name;
        EXPECT_EQ(white[0], c.white) << c.name;
    }
}

TEST(PreviewRows, WholeSampledBytesAreCountedAndTwoBitsReadEveryOtherByte) {
    // Both pixels of a 2-pixel row sample byte 0: half its bits set gives half black.
    PreviewSampling s = OneByteSampling(4);
    s.BytesPerLine = 2;
    s.PreviewWidth = 2;
    // Each plane has two bytes here, so plane 3 is bytes 6 and 7. Byte 6 has four of its eight
    // bits set, giving 127; the full byte 7 must not count for either pixel.
    const uint8_t row[8] = {0, 0, 0, 0, 0, 0, 0x0F, 0xFF}; // plane 3 = black
    uint8_t out[6];
    ConvertPreviewRowRgb(s, row, out);
    EXPECT_EQ(out[0], 127);
    // A pixel takes three output bytes, so index 3 is the first component of the second pixel.
    EXPECT_EQ(out[3], 127);
    // Column step 8 with two bits a pixel: pixel 1 (source pixel 8) samples byte 2 x (8 / 8) = 2.
    s.BytesPerLine = 3;
    s.ColumnStep = s.SampleStride = 8;
    s.BitsPerPixel = 2;
    // Plane 3 now covers bytes 9 to 11. Pixel 0 reads byte 9, which is empty, and stays 255; pixel
    // 1 reads two bytes further on, byte 11, and turns black. Ink in byte 10 must not reach pixel
    // 0.
    const uint8_t wide[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    ConvertPreviewRowRgb(s, wide, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 0);
}

TEST_F(PreviewFiles, LengthWindowAcceptsExactAndOneMebibyteMoreAndRefusesOneByteBeyond) {
    RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16});
    // One mebibyte of extra length is still accepted; a single byte more gives code 5.
    for (auto [adjust, rc] : {std::pair<int64_t, int>{0, 0}, {1 << 20, 0}, {(1 << 20) + 1, 5}}) {
        EXPECT_EQ(Make(Raster(h, RipPatternFiller(RipPattern::Solid, h), adjust)), rc) << adjust;
    }
    // Lines missing from a file shorter than its header show blank: the last 8 of 16 lines are cut.
    std::string path = Raster(h, RipPatternFiller(RipPattern::Solid, h), -8 * 4 * 8);
    // The cut removes 8 lines x 4 planes x 8 bytes = 256 of the 512 body bytes. The file is still
    // accepted because a body under 1 MiB has no lower limit on its length.
    ASSERT_EQ(Make(path), 0);
    Image picture = Load("_Original.jpg");
    ExpectColour(picture, 10, 2, {0, 0, 0});
    ExpectColour(picture, 10, 13, {255, 255, 255});
}

TEST_F(PreviewFiles, BadHeadersAreRefusedWithCodeThreeUnreadableFilesWithTwo) {
    struct Case {
        const char* name;
        void (*change)(RipFileHeader&);
    };
    const Case cases[] = {
        {"nine planes", [](RipFileHeader& h) { h.Colours = 9; }},
        {"no planes", [](RipFileHeader& h) { h.Colours = 0; }},
        {"x resolution 0", [](RipFileHeader& h) { h.XResolution = 0; }},
        {"y resolution negative", [](RipFileHeader& h) { h.YResolution = -1; }},
        {"negative lines", [](RipFileHeader& h) { h.Lines = -5; }},
        {"negative bytes per line", [](RipFileHeader& h) { h.BytesPerLine = -8; }},
        {"huge bytes per line", [](RipFileHeader& h) { h.BytesPerLine = INT32_MAX; }},
        {"width beyond the line", [](RipFileHeader& h) { h.Width = 65; }},
    };
    for (const Case& c : cases) {
        // The file is first written from a sound header, and only then are its first 48 bytes
        // replaced. The body therefore stays intact, and the bad values never have to size a file.
        RipFileHeader written = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16});
        auto path = Raster(written, RipPatternFiller(RipPattern::Solid, written));
        RipFileHeader bad = written;
        c.change(bad);
        {
            auto bytes = bad.Serialise();
            // Mode r+b overwrites in place; w would empty the file and lose the body.
            FILE* f = std::fopen(path.c_str(), "r+b");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            // Closing flushes the buffered header, so it has to happen before the reader opens the
            // file.
            std::fclose(f);
        }
        EXPECT_EQ(Make(path, 1), 3) << c.name;
        EXPECT_TRUE(detail.starts_with("The file's header: ")) << c.name << ": " << detail;
    }
    // the settings that let a preview read no line are named, not the file
    RipFileHeader good = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16});
    // A line limit of 0 shares code 3 with the bad headers, so only the fault text tells the user
    // whether the file or the settings are to blame.
    EXPECT_EQ(Make(Raster(good, RipPatternFiller(RipPattern::Solid, good)), 0, 0), 3);
    EXPECT_NE(detail.find("The file has 16 lines, but MaxScanLines of the printer settings is 0"), std::string::npos)
        << detail;
    EXPECT_EQ(Make((dir_ / "missing.prn").string()), 2);
    // One byte short of a full header counts as an unreadable file, code 2, and not as a bad
    // header.
    std::filesystem::resize_file(dir_ / "job.prn", 47);
    EXPECT_EQ(Make((dir_ / "job.prn").string()), 2);
}

TEST_F(PreviewFiles, BitsPerPixelWordOtherThanTwoMeansOneBit) {
    for (auto [word, want] : {std::pair{0, 1}, {3, 1}, {-1, 1}, {1, 1}, {2, 2}}) {
        // The raster is made for two bits, 8 bytes for 32 pixels, so the width fits under either
        // reading. Made for one bit, it would have 4 bytes a line and the word 2 would be refused
        // for its width.
        RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 32, .Lines = 8, .BitsPerPixel = 2});
        h.BitsPerPixel = word;
        ASSERT_EQ(Make(Raster(h, RipPatternFiller(RipPattern::Solid, h))), 0) << word;
        EXPECT_EQ(bitsPerPixel, want) << word;
        EXPECT_EQ(info.BitsPerPixel, want) << word;
    }
}

TEST_F(PreviewFiles, ZoomOffIsOneToOneUpToTheLineLimitZoomOnFollowsThePreviewArea) {
    RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 1440, .Lines = 1440});
    std::string path = Raster(h, RipPatternFiller(RipPattern::Checker, h));
    ASSERT_EQ(Make(path, 0, 100), 0);
    EXPECT_EQ(columnStep, 1);
    EXPECT_EQ(lineStep, 1);
    // The limit cuts the preview to 100 lines, while info goes on reporting the 1440 lines of the
    // file.
    EXPECT_EQ(previewLines, 100);
    EXPECT_EQ(Load("_Original.jpg").Height(), 100);
    EXPECT_EQ(info.Lines, 1440);
    // The thumbnail name is the stem of the preview path followed by tn.bmp.
    EXPECT_EQ(info.ThumbnailName, (dir_ / "job_12tn.bmp").string());

    // 1440 x 1440 dots at 720 dpi are 170 units of 1/85 inch; the 600-pixel-high area gives a scale of
    // 170 / 590 and so steps of ceil(0.288 x 720 / 85) = 3. The small line limit has no effect.
    ASSERT_EQ(Make(path, 1, 100), 0);
    EXPECT_EQ(columnStep, 3);
    EXPECT_EQ(lineStep, 3);
    // A step of 3 over 1440 columns and lines leaves 480 of each.
    EXPECT_EQ(previewWidth, 480);
    EXPECT_EQ(previewLines, 480);
    // The shown picture carries the drop shadow: 6 pixels more on every side; the original does not.
    Image shown = Load(".jpg");
    EXPECT_EQ(shown.Width(), 492);
    EXPECT_EQ(shown.Height(), 492);
    EXPECT_EQ(Load("_Original.jpg").Width(), 480);
    EXPECT_EQ(Load("_White.jpg").Width(), 492);
}

TEST_F(PreviewFiles, FewerThanFourPreviewLinesAreAllConvertedByTheTail) {
    // Lines are converted in bands of four, so three lines leave the band loop without work and
    // every row depends on the code for the remainder.
    RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 40, .Lines = 3});
    ASSERT_EQ(Make(Raster(h, RipPatternFiller(RipPattern::Solid, h))), 0);
    Image picture = Load("_Original.jpg");
    ASSERT_EQ(picture.Height(), 3);
    for (int y = 0; y < 3; ++y)
        ExpectColour(picture, 20, y, {0, 0, 0});
}

TEST_F(PreviewFiles, EightPlaneFileMixesThroughThePlaneOrderIntoTheSavedPicture) {
    // Plane 6 inked: with the special eight-colour layout it is channel 5 (cyan and yellow: green);
    // otherwise channel 6 (a fifth of cyan, full magenta and yellow: red). At 720 dpi every set bit weighs
    // 720 / 360 = 2, so the fifth of cyan shows as 0.4.
    RipFileHeader h = MakeRipHeader({.Colours = 8, .Width = 64, .Lines = 16});
    auto fill = [](int32_t, int32_t plane, std::span<uint8_t> b) {
        if (plane == 6)
            std::fill(b.begin(), b.end(), 0xFF);
    };
    std::string path = Raster(h, fill);
    // The same raster is read twice and only the setting changes, so the difference in colour
    // comes from the plane order and the mixing alone.
    ASSERT_EQ(Make(path, 0, 1 << 30, {.SpecialEightColor = 1}), 0);
    ExpectColour(Load("_Original.jpg"), 30, 8, {0, 255, 0});
    ASSERT_EQ(Make(path, 0, 1 << 30, {.SpecialEightColor = 0}), 0);
    // Red keeps 255 x (1 - 0.4) = 153, while full magenta and yellow take green and blue to 0.
    ExpectColour(Load("_Original.jpg"), 30, 8, {153, 0, 0});
}

TEST_F(PreviewFiles, PreviewDirTurnsEverySavedPictureHalfRound) {
    // Five planes: black and white inked in the top half only.
    RipFileHeader h = MakeRipHeader({.Colours = 5, .Width = 64, .Lines = 16});
    // The ink spans the whole width, so the checks below depend on the row alone and would not
    // notice a missing left-right turn.
    auto fill = [](int32_t line, int32_t plane, std::span<uint8_t> b) {
        if (line < 8 && (plane == 3 || plane == 4))
            std::fill(b.begin(), b.end(), 0xFF);
    };
    std::string path = Raster(h, fill);
    for (int dir : {0, 1}) {
        ASSERT_EQ(Make(path, 0, 1 << 30, {.PreviewDir = dir}), 0);
        // Half a turn moves row 2 of 16 to row 15 - 2 = 13, so the inked and blank rows change
        // places.
        int inked = dir == 0 ? 2 : 13, blank = dir == 0 ? 13 : 2;
        for (const char* suffix : {".jpg", "_Original.jpg"}) {
            Image picture = Load(suffix);
            ExpectColour(picture, 30, inked, {0, 0, 0});
            ExpectColour(picture, 30, blank, {255, 255, 255});
        }
        Image white = Load("_White.jpg");
        // The white picture has to turn together with the colour picture, and its inked half shows
        // as 89 rather than black.
        ExpectColour(white, 30, inked, {89, 89, 89});
        ExpectColour(white, 30, blank, {255, 255, 255});
    }
}

// Each returned path already exists as a file, so the name is taken from then on and a later call
// with the same stem has to find another.
TEST_F(PreviewFiles, UniquePreviewNamesNeverRepeatAndStayInTheirFolder) {
    std::set<std::filesystem::path> names;
    for (int i = 0; i < 50; ++i) {
        auto path = MakeUniquePreviewPath(dir_, "job");
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.parent_path(), dir_);
        EXPECT_EQ(path.extension(), ".jpg");
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_TRUE(names.insert(path).second) << path;
    }
    // A stem that would lead out of the folder and a folder that does not exist both give an empty
    // path, which callers have to check before use.
    EXPECT_TRUE(MakeUniquePreviewPath(dir_, "../job").empty());
    EXPECT_TRUE(MakeUniquePreviewPath(dir_ / "missing", "job").empty());
}

TEST_F(PreviewFiles, WaitWindowStepsOncePerBandAcrossItsWidth) {
    // Writes every call into one string, so the comparison covers the order and number of calls as
    // well as their values. Each plus sign is one finished band.
    struct Recorder : PreviewWaitWindow {
        void CreateWait(int width, int height) override {
            calls += "create " + std::to_string(width) + "x" + std::to_string(height) + ";";
        }
        void SetStep(double step) override {
            calls += "step " + std::to_string(static_cast<int>(step)) + ";";
        }
        void Step() override { calls += "+"; }
        void Destroy() override { calls += "destroy"; }
        std::string calls;
    };
    // Ten preview lines make two bands of four and a tail of two; three lines make no band at all.
    for (auto [lines, want] :
         {std::pair{10, "create 400x20;step 190;++destroy"}, {3, "create 400x20;destroy"}}) {
        RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = lines});
        std::string path = Raster(h, RipPatternFiller(RipPattern::Solid, h));
        // Make has no place for a wait window, so this test builds its own reader and attaches the
        // recorder before the run.
        CRipRead reader(path, 0, kRect, 0, PreviewInkSettings{});
        Recorder recorder;
        reader.SetWaitWindow(&recorder);
        ASSERT_EQ(reader.MakePreviews(Preview(), info, 0, 1 << 30), 0);
        EXPECT_EQ(recorder.calls, want);
    }
}

TEST_F(PreviewFiles, WhiteLayerFlagComesFromTheRowModeOrFromOffsetWhiteHeads) {
    // Six planes with plane 4 inked: light cyan unless the machine prints a white layer, and white in the
    // white picture when the colour count differs from the white count.
    RipFileHeader h = MakeRipHeader({.Colours = 6, .Width = 64, .Lines = 16, .XResolution = 360});
    std::string path = Raster(h, [](int32_t, int32_t plane, std::span<uint8_t> b) {
        if (plane == 4)
            std::fill(b.begin(), b.end(), 0xFF);
    });
    struct Case {
        const char* name;
        PreviewInkSettings settings;
        Rgb colour;
        uint8_t white;
    };
    // The two pictures follow separate rules. Equal counts of 6 leave the white picture blank,
    // while 1 against 6 fills it. The colour loses its light cyan only if the row mode is set or
    // white heads come with an offset; the last case has white heads without one and so keeps the
    // light cyan while the white picture is filled.
    const Case cases[] = {
        {"no white layer", {.WhiteColorNo = 6, .ColorNo = 6}, {153, 255, 255}, 255},
        {"row mode set", {.PrintHeadRowWCVMode = 1, .WhiteColorNo = 1, .ColorNo = 6}, {255, 255, 255}, 89},
        {"offset white heads", {.WhiteColorNo = 1, .ColorNo = 6, .MaxVerOffset = 2}, {255, 255, 255}, 89},
        {"white heads without offset", {.WhiteColorNo = 1, .ColorNo = 6}, {153, 255, 255}, 89},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Make(path, 0, 1 << 30, c.settings), 0) << c.name;
        ExpectColour(Load("_Original.jpg"), 30, 8, c.colour);
        Rgb white = Load("_White.jpg").Pixel(30, 8);
        // The white picture is grey, with equal channels, so checking green alone is enough.
        EXPECT_NEAR(white.g, c.white, 6) << c.name;
    }
}

} // namespace
