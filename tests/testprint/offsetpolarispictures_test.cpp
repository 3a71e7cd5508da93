// The extra-white, vertical-offset and Polaris patterns after their horizontal ones as tools/testprintpng
// draws them for small layouts (four colours on two head groups), against the stored pictures.

#include "tests/testprint/storedpicture.h"
#include "tests/testprint/testprint_fixture.h"

namespace {

using testsupport::ExpectStoredPicture;
using testsupport::RunTool;

class OffsetPolarisPictureTest : public testsupport::TestPrintTest {};

TEST_F(OffsetPolarisPictureTest, EachPatternAsStored) {
    // Extra white: two groups of 128. Vertical offset: the same with M and Y 64 nozzles along the feed.
    // Polaris: two groups of 256.
    const std::string xwhite = " ColorNo=4 GroupNo=2 HeadHoleNo=128";
    const std::string veroffset = " ColorNo=4 GroupNo=2 HeadHoleNo=128 VerOffset=0,0,0,0,64,64,64,64";
    const std::string polaris = " ColorNo=4 GroupNo=2 HeadHoleNo=256";
    const struct {
        const char* family;
        int code;
        const std::string& keys;
    } figures[] = {
        {"xwhite", 1, xwhite},       {"xwhite", 5, xwhite},       {"xwhite", 6, xwhite},
        {"xwhite", 9, xwhite},       {"xwhite", 14, xwhite},      {"veroffset", 2, veroffset},
        {"veroffset", 3, veroffset}, {"veroffset", 4, veroffset}, {"veroffset", 5, veroffset},
        {"veroffset", 6, veroffset}, {"veroffset", 9, veroffset}, {"veroffset", 14, veroffset},
        {"polaris", 5, polaris},     {"polaris", 6, polaris},     {"polaris", 9, polaris},
        {"polaris", 14, polaris},    {"polaris", 16, polaris},
    };
    for (const auto& f : figures) {
        const std::string name = std::string(f.family) + "_code" + std::to_string(f.code) + "_small.png";
        SCOPED_TRACE(name);
        const auto out = folder / name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --family " + f.family +
                          " --code " + std::to_string(f.code) + " --step 2 --fonts " +
                          folder.Path().string() + f.keys),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, name);
    }
}

} // namespace
