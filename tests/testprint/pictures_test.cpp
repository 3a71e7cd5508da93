// The "as printed" picture of a pattern against a stored picture.

#include "tests/testprint/testprint_fixture.h"

#include "imaging/image.h"
#include "testprint/passsnapshot.h"


namespace {

using testsupport::StandInPattern;

class PictureTest : public testsupport::TestPrintTest {};

// The picture equals the stored one `name`; a differing or missing picture is written to the temporary
// folder for review.
void ExpectStoredPicture(const imaging::Image& picture, const std::string& name) {
    ASSERT_TRUE(picture.IsValid());
    imaging::Image stored;
    const bool loaded = stored.Load(std::filesystem::path(TESTPRINT_DATA) / name);
    bool same = loaded && stored.Width() == picture.Width() && stored.Height() == picture.Height();
    for (int y = 0; same && y < picture.Height(); ++y)
        for (int x = 0; same && x < picture.Width(); ++x)
            same = stored.Pixel(x, y) == picture.Pixel(x, y);
    if (!same) {
        const auto actual = std::filesystem::temp_directory_path() / name;
        imaging::Image copy = picture;
        copy.SavePng(actual);
        ADD_FAILURE() << name << " differs from the stored picture; this run drew " << actual.string();
    }
}

TEST_F(PictureTest, TheStandInPatternAsPrinted) {
    StandInPattern pattern(PatternFor());
    ExpectStoredPicture(testprint::DrawAsPrinted(pattern), "standin_asprinted.png");
}

} // namespace
