// The review tools: the glyph fonts the project ships, drawn by tools/glyphfonts, and the "as printed"
// pictures of patterns, in-process and through tools/testprintpng, against stored pictures.

#include "tests/testprint/storedpicture.h"
#include "tests/testprint/testprint_fixture.h"

#include "imaging/image.h"
#include "testprint/passsnapshot.h"
#include "testprint/vqfactory.h"

#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/wait.h>

namespace {

using testsupport::ExpectStoredPicture;
using testsupport::RunTool;
using testsupport::StandInPattern;

class PictureTest : public testsupport::TestPrintTest {};

// Binary mode keeps every byte as stored. A file that does not open gives an empty vector rather
// than an error, and the size check in the font test is what reports it.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one font file must hold: `cells` blocks of `cellBytes` each. The colour label fonts have
// two cell sizes, taken from `labelParts`, so for them neither number is read and cellBytes is 0.
struct FontFile {
    const char* name;
    int cells, cellBytes;
    std::vector<int> blank; // cells that name nothing
};

TEST_F(PictureTest, TheShippedGlyphFontsHaveTheirCells) {
    const auto fonts = folder / "fonts";
    // The fonts are drawn afresh before anything is read, and a non-zero exit ends the test here,
    // since every later check needs those files.
    ASSERT_EQ(RunTool(std::string(GLYPHFONTS_PATH) + " " + fonts.string() + " --sheet " +
                      (fonts / "sheet.png").string()),
              0);
    // These fonts start at character 32, as the 'T' lookup below shows, so cell 0 is the space and
    // cell 95 is character 127. Both must be empty.
    std::vector<int> space{0, 95};
    const FontFile files[] = {
        {"ZiMoCH.bin", 116, 0, {}},
        {"ZiMoCL.bin", 116, 0, {}},
        {"ZiMoCM.bin", 116, 0, {}},
        {"ZiMoCS.bin", 116, 0, {}},
        {"ZiMoWH.bin", 16, 20 * 32, {0}},
        {"ZiMoWL.bin", 16, 10 * 32, {0}},
        {"ZiMoWM.bin", 16, 7 * 32, {0}},
        {"ZiMoWS.bin", 16, 5 * 32, {0}},
        {"DiGiH.bin", 41, 15 * 20, {}},
        {"DiGiL.bin", 41, 10 * 20, {}},
        {"DiGiM.bin", 41, 7 * 20, {}},
        {"DiGiS.bin", 41, 5 * 20, {}},
        {"DiGiSS.bin", 10, 2 * 12, {}},
        {"ZimoASC3220.bin", 96, 4 * 20, space},
        {"ZimoASC4828.bin", 96, 6 * 28, space},
        {"ZimoASC6432.bin", 96, 8 * 32, space},
        {"ZimoASC6420.bin", 96, 8 * 20, space},
        {"ZimoASC9628.bin", 96, 12 * 28, space},
        {"ZimoASC12832.bin", 96, 16 * 32, space},
    };
    // The colour label fonts: 16 name cells, then 100 number cells.
    const std::map<std::string, std::pair<int, int>> labelParts = {
        {"ZiMoCH.bin", {20, 10}}, {"ZiMoCL.bin", {10, 6}}, {"ZiMoCM.bin", {7, 4}}, {"ZiMoCS.bin", {5, 3}}};
    for (const FontFile& f : files) {
        SCOPED_TRACE(f.name);
        const auto bytes = ReadBytes(fonts / f.name);
        std::vector<std::pair<std::size_t, std::size_t>> cells; // offset, size
        // Label fonts mix two widths, so their offsets cannot come from one cell size. ZiMoCH has
        // 16 names of 20 * 32 = 640 bytes, then 100 numbers of 10 * 32 = 320.
        if (const auto parts = labelParts.find(f.name); parts != labelParts.end()) {
            for (int n = 0; n < 16; ++n)
                cells.push_back(
                    {static_cast<std::size_t>(n * parts->second.first * 32), parts->second.first * 32u});
            // Numbers start where the names end. In ZiMoCH that is 16 * 640 = 10240, so number 99
            // starts at 10240 + 99 * 320 = 41920 and the file ends at 42240.
            for (int d = 0; d < 100; ++d)
                cells.push_back({16u * parts->second.first * 32 + d * parts->second.second * 32u,
                                 parts->second.second * 32u});
        } else {
            for (int c = 0; c < f.cells; ++c)
                cells.push_back(
                    {static_cast<std::size_t>(c * f.cellBytes), static_cast<std::size_t>(f.cellBytes)});
        }
        // The cells lie end to end, so the end of the last one is the exact file size. A mismatch
        // has to stop the test, because the iterators below would run past the end of a shorter
        // file.
        ASSERT_EQ(bytes.size(), cells.back().first + cells.back().second);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto begin = bytes.begin() + static_cast<long>(cells[c].first);
            const bool inked =
                std::any_of(begin, begin + static_cast<long>(cells[c].second), [](auto b) { return b; });
            const bool named = std::count(f.blank.begin(), f.blank.end(), static_cast<int>(c)) == 0;
            // Compares both ways: a cell listed in `blank` must be all zero, and any other cell
            // must have at least one non-zero byte.
            EXPECT_EQ(inked, named) << "cell " << c;
        }
    }
    // Upright in the printed picture: the line that goes to the highest nozzle is the glyph's top, so
    // the top bar of a "T" is stored last.
    const auto text = ReadBytes(fonts / "ZimoASC6432.bin");
    // The glyph starts at (84 - 32) * 256 = 13312. The loop above has checked this file's size, so
    // all 32 lines of 8 bytes can be read.
    const auto t = text.begin() + ('T' - 32) * 8 * 32;
    auto ink = [&t](int line) {
        int dots = 0;
        for (int b = 0; b < 8; ++b)
            dots += std::popcount(static_cast<unsigned>(t[line * 8 + b]));
        return dots;
    };
    // Closes in on the inked lines from both ends, as the glyph need not fill its cell. The bound
    // is tested before `ink` is called. An empty cell would leave first at 32 and last at -1,
    // which the next assertion rejects.
    int first = 0, last = 31;
    while (first < 32 && ink(first) == 0)
        ++first;
    while (last >= 0 && ink(last) == 0)
        --last;
    ASSERT_LT(first, last);
    // The bar is much wider than the stem, so its line must hold more than twice the dots of the
    // line at the other end. A glyph stored top first would have the bar at `first` and fail.
    EXPECT_GT(ink(last), 2 * ink(first));
    imaging::Image sheet;
    EXPECT_TRUE(sheet.Load(fonts / "sheet.png"));
}

TEST_F(PictureTest, TheStandInPatternAsPrinted) {
    StandInPattern pattern(PatternFor());
    ExpectStoredPicture(testprint::DrawAsPrinted(pattern), "standin_asprinted.png");
}

TEST_F(PictureTest, TheGenericHeadFiguresAsPrinted) {
    // A small layout: four colours, two groups of 128 nozzles.
    testsupport::SetUpTestLayout(*param, 4, 2, 128);
    const std::pair<testprint::TestPrintCode, const char*> figures[] = {
        {testprint::code::kNozzleCheck, "generic_stairs_small.png"},
        {testprint::code::kVertArrange, "generic_vertical_small.png"},
        {testprint::code::kSkew, "generic_skew_small.png"},
        {testprint::code::kBidiEffect, "generic_bidi_small.png"},
    };
    // Each figure gets a new factory, since PrepareTask fits the factory's task to one code before
    // CreatePattern is called. The resolution and font folder are set first, so both calls see
    // them.
    for (const auto& [code, name] : figures) {
        SCOPED_TRACE(name);
        testprint::CVqTestFactrory factory(param);
        factory.m_nXResolution = 720;
        factory.m_Options.fontFolder = folder.Path();
        factory.PrepareTask(code, 1);
        auto pattern = factory.CreatePattern(code);
        ASSERT_NE(pattern, nullptr);
        ExpectStoredPicture(testprint::DrawAsPrinted(*pattern, 2), name);
    }
}

TEST_F(PictureTest, TestPrintPngDrawsTheGenericAlignmentAsStored) {
    const auto out = folder / "code0.png";
    // The exit status is asserted before the picture is loaded, so a refusal by the tool shows as
    // such and not as a missing or differing file.
    ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --code 0 --step 2 --fonts " +
                      folder.Path().string() + " ColorNo=4 GroupNo=1 HeadHoleNo=128"),
              0);
    imaging::Image picture;
    ASSERT_TRUE(picture.Load(out));
    ExpectStoredPicture(picture, "generic_code0_small.png");
}

// The tool answers --help with its usage and exits non-zero on misuse, writing nothing; a picture too large
// to draw dot for dot names the step that draws it.
TEST_F(PictureTest, TestPrintPngAnswersHelpAndRefusesMisuse) {
    const auto tool = std::string(TESTPRINTPNG_PATH);
    const auto said = folder / "said.txt";
    // Runs the tool from inside the folder, so a relative name such as x.png would land where the
    // checks look for it. Both output streams go to said.txt, which each run overwrites.
    const auto run = [&](const std::string& arguments) {
        const int status = std::system(("cd " + folder.Path().string() + " && " + tool + " " + arguments +
                                        " >" + said.string() + " 2>&1")
                                           .c_str());
        // `system` returns a wait status, not an exit code, so it is unpacked here; -1 stands for
        // a shell that did not end by exiting.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // `ok` tells whether the exit code must be 0, and `says` is text the output must contain. Only
    // the two help calls succeed. A call without a picture name brings the usage, while the other
    // refusals name an option or the code.
    const struct {
        const char* arguments;
        bool ok;
        const char* says;
    } cases[] = {
        {"--help", true, "usage: testprintpng"},  {"-h", true, "usage: testprintpng"},
        {"", false, "usage: testprintpng"},       {"--code 0", false, "usage: testprintpng"},
        {"x.png --code abc", false, "--code"},    {"x.png --code", false, "--code"},
        {"x.png --step 0", false, "--step"},      {"x.png --bogus 1", false, "--bogus"},
        {"x.png --code 99", false, "no code 99"}, {"x.png --code 15", false, "--step "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int code = run(c.arguments);
        EXPECT_EQ(code == 0, c.ok) << code;
        EXPECT_NE(folder.Read("said.txt").find(c.says), std::string::npos) << folder.Read("said.txt");
        // The option names are looked for as files too, which catches a tool that takes its first
        // argument for the picture's name. Nothing is removed between cases, so a leftover file
        // also fails the cases after it.
        for (const char* written : {"x.png", "--help", "-h", "--code"})
            EXPECT_FALSE(std::filesystem::exists(folder / written)) << written;
    }
}

// The head lists have one entry for each of the 4 * 2 = 8 heads. Levels alternate 0, 1 by group,
// and the ink order is 0 throughout because a level with one group has a single place.
// SetUpLevelLayout computes the same values for levels = 1.
TEST_F(PictureTest, TestPrintPngDrawsTheKonicaAlignmentAsStored) {
    // Two groups of 128 nozzles on two levels, one group each.
    const auto out = folder / "konica0.png";
    ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                      " --family konica --code 0 --step 2" + " --fonts " + folder.Path().string() +
                      " ColorNo=4 GroupNo=2 HeadHoleNo=128 ToTalPassList=1,2 HeadLevelList=0,1,0,1,0,1,0,1" +
                      " HeadPrintInkOrder=0,0,0,0,0,0,0,0"),
              0);
    imaging::Image picture;
    ASSERT_TRUE(picture.Load(out));
    ExpectStoredPicture(picture, "konica_code0_small.png");
}

// VerOffset has one entry per head, two for each colour, so entries 4 to 7 belong to the last two
// colours. Only the first pair in the loop's list names its type: the list's type is deduced from
// it, and the bare braces after it convert to that.
TEST_F(PictureTest, TestPrintPngDrawsTheVerOffsetFiguresAsStored) {
    // Four colours in two groups of 128 nozzles, M and Y 64 nozzles along the feed.
    for (const auto& [code, name] :
         {std::pair{0, "veroffset_code0_small.png"}, {1, "veroffset_code1_small.png"}}) {
        SCOPED_TRACE(name);
        const auto out = folder / name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                          " --family veroffset --code " + std::to_string(code) + " --step 2 --fonts " +
                          folder.Path().string() +
                          " ColorNo=4 GroupNo=2 HeadHoleNo=128 VerOffset=0,0,0,0,64,64,64,64"),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, name);
    }
}

TEST_F(PictureTest, TestPrintPngDrawsThePolarisFiguresAsStored) {
    for (const auto& [code, name] :
         {std::pair{0, "polaris_code0_small.png"}, {1, "polaris_code1_small.png"}}) {
        SCOPED_TRACE(name);
        const auto out = folder / name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --family polaris --code " +
                          std::to_string(code) + " --step 2 --fonts " + folder.Path().string() +
                          " ColorNo=4 GroupNo=2 HeadHoleNo=256"),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, name);
    }
}

// The family is run on a four-colour layout here, so the pictures hold its drawing for ColorNo=4
// and not for eight channels.
TEST_F(PictureTest, TestPrintPngDrawsTheEightColourFiguresAsStored) {
    for (const auto& [code, name] :
         {std::pair{0, "eightcolor_code0_small.png"}, {1, "eightcolor_code1_small.png"}}) {
        SCOPED_TRACE(name);
        const auto out = folder / name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                          " --family eightcolor --code " + std::to_string(code) + " --step 2 --fonts " +
                          folder.Path().string() + " ColorNo=4 GroupNo=2 HeadHoleNo=256"),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, name);
    }
}

TEST_F(PictureTest, TestPrintPngDrawsTheKonicaAndFourWhiteChecksAsStored) {
    // Konica: four colours of two groups of 128 nozzles on two levels. Four-white: four colours and two
    // white channels on two groups, the whites 30 nozzles along; eight-white: four colours and eight.
    const std::string konica = " ColorNo=4 GroupNo=2 HeadHoleNo=128 ToTalPassList=1,2 "
                               "HeadLevelList=0,1,0,1,0,1,0,1 HeadPrintInkOrder=0,0,0,0,0,0,0,0";
    // ColorNo counts the whites: 6 is four colours and two whites, and 12 below is four and eight.
    // Each key string begins with a space because it is joined straight to the font folder's path.
    const std::string fourWhite = " ColorNo=6 WhiteColorNo=2 GroupNo=2 HeadHoleNo=128 WhiteHeadVerPos=30";
    const std::string eightWhite = " ColorNo=12 WhiteColorNo=8 GroupNo=2 HeadHoleNo=128";
    // Picture names are listed and not built from family and code, because fourwhite code 5
    // appears twice with different layouts. `keys` refers to the strings above without copying
    // them, so they must outlive the table.
    const struct {
        const char* family;
        int code;
        const std::string& keys;
        const char* name;
    } figures[] = {
        {"konica", 1, konica, "konica_code1_small.png"},
        {"konica", 6, konica, "konica_code6_small.png"},
        {"konica", 9, konica, "konica_code9_small.png"},
        {"konica", 14, konica, "konica_code14_small.png"},
        {"fourwhite", 1, fourWhite, "fourwhite_code1_small.png"},
        {"fourwhite", 5, fourWhite, "fourwhite_code5_small.png"},
        {"fourwhite", 5, eightWhite, "eightwhite_code5_small.png"},
        {"fourwhite", 6, fourWhite, "fourwhite_code6_small.png"},
        {"fourwhite", 9, fourWhite, "fourwhite_code9_small.png"},
        {"fourwhite", 14, fourWhite, "fourwhite_code14_small.png"},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.name);
        const auto out = folder / f.name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --family " + f.family +
                          " --code " + std::to_string(f.code) + " --step 2 --fonts " +
                          folder.Path().string() + f.keys),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, f.name);
    }
}

// ToTalPassList is not given here, unlike for the other Konica pictures, so these two codes are
// drawn with the tool's own starting value.
TEST_F(PictureTest, TestPrintPngDrawsTheKonicaVerticalFiguresAsStored) {
    // Two groups of 128 nozzles on two levels, one group each.
    for (const auto& [code, name] :
         {std::pair{5, "konica_code5_small.png"}, {10, "konica_code10_small.png"}}) {
        SCOPED_TRACE(name);
        const auto out = folder / name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --family konica --code " +
                          std::to_string(code) + " --step 2 --fonts " + folder.Path().string() +
                          " ColorNo=4 GroupNo=2 HeadHoleNo=128 HeadLevelList=0,1,0,1,0,1,0,1" +
                          " HeadPrintInkOrder=0,0,0,0,0,0,0,0"),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, name);
    }
}

TEST_F(PictureTest, TestPrintPngDrawsTheExtraWhiteAlignmentAsStored) {
    // Six colours and two whites in line, two groups of 128 nozzles.
    const auto out = folder / "xwhite0.png";
    ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                      " --family xwhite --code 0 --step 2" + " --fonts " + folder.Path().string() +
                      " ColorNo=8 WhiteColorNo=2 GroupNo=2 HeadHoleNo=128"),
              0);
    imaging::Image picture;
    ASSERT_TRUE(picture.Load(out));
    ExpectStoredPicture(picture, "xwhite_code0_small.png");
}

TEST_F(PictureTest, TestPrintPngDrawsTheFourWhiteAlignmentsAsStored) {
    // An offset white row on two groups of 128 nozzles (layout E), and six channels with dummy white
    // heads on four groups of 256 (layout C: the dummy heads' scales stand well up the head).
    const std::pair<const char*, const char*> layouts[] = {
        {"fourwhite_code0_small.png",
         " ColorNo=6 WhiteColorNo=2 GroupNo=2 HeadHoleNo=128 WhiteHeadVerPos=-30"},
        {"fourwhite_pairs_small.png",
         " ColorNo=6 WhiteColorNo=2 GroupNo=4 HeadHoleNo=256 WhiteHeadNoDummy=1"},
    };
    for (const auto& [name, keys] : layouts) {
        SCOPED_TRACE(name);
        const auto out = folder / name;
        // HeadHoleNo=128 comes first and each layout then gives its own, so the 256 of the second
        // layout relies on the later key taking effect.
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                          " --family fourwhite --code 0" + " --step 2 --fonts " + folder.Path().string() +
                          " HeadHoleNo=128" + keys),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, name);
    }
}

} // namespace
