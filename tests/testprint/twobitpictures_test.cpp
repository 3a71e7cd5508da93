// The two-bit and white-colour-varnish checks as tools/testprintpng draws them for small layouts (two-bit:
// four colours, two groups of 256 nozzles, at one and two bits a dot; white-colour-varnish: twelve
// channels of which eight white and varnish, two groups), against the stored pictures.

#include "tests/testprint/storedpicture.h"
#include "tests/testprint/testprint_fixture.h"

namespace {

using testsupport::ExpectStoredPicture;
using testsupport::RunTool;

class TwoBitPictureTest : public testsupport::TestPrintTest {};

TEST_F(TwoBitPictureTest, EachPatternAsStored) {
    constexpr const char* kTwoBit =
        "--family twobit HeadManufacturer=Ricoh\\ Gen5 ColorNo=4 GroupNo=2 HeadHoleNo=256";
    constexpr const char* kWcv =
        "--family wcv ColorNo=12 WhiteColorNo=8 GroupNo=2 HeadHoleNo=256 PrintHeadRowWCVMode=1";
    struct Case {
        const char* layout;
        int code, bits;
        const char* name;
    } cases[] = {
        {kTwoBit, 1, 1, "twobit_code1_small.png"},   {kTwoBit, 1, 2, "twobit_code1_2bit_small.png"},
        {kTwoBit, 6, 1, "twobit_code6_small.png"},   {kTwoBit, 6, 2, "twobit_code6_2bit_small.png"},
        {kTwoBit, 14, 1, "twobit_code14_small.png"}, {kTwoBit, 14, 2, "twobit_code14_2bit_small.png"},
        {kWcv, 1, 1, "wcv_code1_small.png"},         {kWcv, 5, 1, "wcv_code5_small.png"},
        {kWcv, 6, 1, "wcv_code6_small.png"},         {kWcv, 14, 1, "wcv_code14_small.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = folder / c.name;
        ASSERT_EQ(RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() + " --code " +
                          std::to_string(c.code) + " --bits " + std::to_string(c.bits) +
                          " --step 2 --fonts " + folder.Path().string() + " " + c.layout),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, c.name);
    }
}

} // namespace
