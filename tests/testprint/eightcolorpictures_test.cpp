// The eight-colour family's patterns as tools/testprintpng draws them for a small layout (four colours,
// two groups of 256 nozzles), against the stored pictures.

#include "tests/testprint/storedpicture.h"
#include "tests/testprint/testprint_fixture.h"

namespace {

using testsupport::ExpectStoredPicture;
using testsupport::RunTool;

class EightColorPictureTest : public testsupport::TestPrintTest {};

// Each case runs the tool as its own process and compares the picture it writes with the stored
// one of the same name, so a case needs a unique name.
TEST_F(EightColorPictureTest, EachPatternAsStored) {
    struct Case {
        int code;
        // Goes into the shell line as it stands, so a blank inside a value must be escaped, as in
        // the head maker of the 2-bit case.
        const char* options;
        const char* name;
    } cases[] = {
        {2, "", "eightcolor_code2_small.png"},
        {3, "", "eightcolor_code3_small.png"},
        {4, "", "eightcolor_code4_small.png"},
        {5, "", "eightcolor_code5_small.png"},
        {6, "--time 1797582605", "eightcolor_code6_small.png"},
        {6, "--time 1797582605 --bits 2 --debug 1 HeadManufacturer=Ricoh\\ Gen5 OneDropVol=7pl",
         "eightcolor_code6_debug2bit_small.png"},
        {9, "", "eightcolor_code9_small.png"},
        {10, "", "eightcolor_code10_small.png"},
        {14, "", "eightcolor_code14_small.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = folder / c.name;
        // TZ=UTC together with the fixed --time keeps a printed time independent of the machine. A
        // failed run ends the whole test here, before a picture that may not exist is loaded.
        ASSERT_EQ(RunTool("TZ=UTC " + std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                          " --family eightcolor --code " + std::to_string(c.code) + " --step 2 --fonts " +
                          folder.Path().string() + " " + c.options + " ColorNo=4 GroupNo=2 HeadHoleNo=256"),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        ExpectStoredPicture(picture, c.name);
    }
}

} // namespace
