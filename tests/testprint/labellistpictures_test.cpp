// The label-list horizontal alignments of the four families as tools/testprintpng draws them for a
// small layout (four colours, two groups of 256 nozzles), against the stored pictures.

#include "tests/testprint/testprint_fixture.h"

#include "imaging/image.h"

#include <cstdlib>

namespace {

class LabelListPictureTest : public testsupport::TestPrintTest {};

TEST_F(LabelListPictureTest, EachFamilyDrawsItsAlignmentAsStored) {
    // The shipped glyph fonts, so that the pictures read as the print would.
    const auto fonts = folder / "fonts";
    ASSERT_EQ(std::system((std::string(GLYPHFONTS_PATH) + " " + fonts.string() + " >/dev/null 2>&1").c_str()),
              0);
    for (const char* family : {"twobit", "wcv", "rowcross", "km1024"}) {
        SCOPED_TRACE(family);
        const std::string name = std::string(family) + "_code0_small.png";
        const auto out = folder / name;
        const std::string command = std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --family " +
                                    family + " --code 0 --step 2 --fonts " + fonts.string() +
                                    " ColorNo=4 GroupNo=2 HeadHoleNo=256 PrintHeadRowWCVMode=1 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        imaging::Image picture, stored;
        ASSERT_TRUE(picture.Load(out));
        ASSERT_TRUE(stored.Load(std::filesystem::path(TESTPRINT_DATA) / name));
        ASSERT_EQ(picture.Width(), stored.Width());
        ASSERT_EQ(picture.Height(), stored.Height());
        bool same = true;
        for (int y = 0; same && y < picture.Height(); ++y)
            for (int x = 0; same && x < picture.Width(); ++x)
                same = stored.Pixel(x, y) == picture.Pixel(x, y);
        EXPECT_TRUE(same) << "this run drew " << out.string();
    }
}

} // namespace
