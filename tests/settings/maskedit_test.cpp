// The feather-mask editor's rules: per-colour and overall stores, the label ranges, new names.

#include "settings/maskedit.h"

#include <gtest/gtest.h>

namespace {

namespace st = settings;

// Colour 2 takes the typed values while its neighbours and the overall values stay as they were.
// The feather line is stored even in a per-colour save, and its 5000 is cut to the limit of 320
// passed in. Reading back with the flag off still gives the overall start percentage.
TEST(MaskEditRules, PerColourSaveChangesOnlyThatColour) {
    const OneMaskConfig mask = DefaultMaskConfig();
    const st::MaskValues typed{3, 60, 40, 5, 6, 20};
    const OneMaskConfig saved = st::StoreMaskValues(mask, true, 2, typed, {1, 2, 5000, 3}, 320);
    EXPECT_EQ(saved.spcMaskKind[2], 3);
    EXPECT_EQ(saved.spcStartPercent[2], 60);
    EXPECT_EQ(saved.spcNiose[2], 20);
    for (int c : {0, 1, 3, 4})
        EXPECT_EQ(saved.spcStartPercent[c], mask.spcStartPercent[c]) << c;
    EXPECT_EQ(saved.nStartPercent, mask.nStartPercent);
    EXPECT_EQ(saved.nSpColorMode, 1);
    EXPECT_EQ(saved.nFeatherLine, 320);
    const auto shown = st::ShownMaskValues(saved, true, 2);
    EXPECT_EQ(shown.startPercent, 60);
    EXPECT_EQ(st::ShownMaskValues(saved, false, 2).startPercent, mask.nStartPercent);
}

// Values outside a range are moved to its nearest end, not refused: kind 9 becomes 5, start 500
// becomes 100, scale -3 becomes 0, the sizes 0 and 1000 become 1 and 100, and noise 1 becomes 8.
TEST(MaskEditRules, OverallSaveHoldsTheLabelRanges) {
    const OneMaskConfig saved =
        st::StoreMaskValues(DefaultMaskConfig(), false, 0, {9, 500, -3, 0, 1000, 1}, {0, 0, -5, 0}, 320);
    EXPECT_EQ(saved.nMaskKind, 5);
    EXPECT_EQ(saved.nStartPercent, 100);
    EXPECT_EQ(saved.nAddScale, 0);
    EXPECT_EQ(saved.nBigX, 1);
    EXPECT_EQ(saved.nBigY, 100);
    EXPECT_EQ(saved.nNiose, 8);
    EXPECT_EQ(saved.nFeatherLine, 0);
    EXPECT_EQ(saved.nSpColorMode, 0);
}

// Names are compared exactly, so a different case counts as a free name. A tab or a line break
// inside the name makes it invalid.
TEST(MaskEditRules, NewNamesMustBeFreeAndPlain) {
    const std::vector<std::string> names = {"Normal", "Pure"};
    EXPECT_EQ(st::CheckNewMaskName("Normal", names), st::NameRefusal::Exists);
    EXPECT_EQ(st::CheckNewMaskName("normal", names), st::NameRefusal::None);
    EXPECT_EQ(st::CheckNewMaskName("a\tb", names), st::NameRefusal::Invalid);
    EXPECT_EQ(st::CheckNewMaskName("a\nb", names), st::NameRefusal::Invalid);
    EXPECT_EQ(st::CheckNewMaskName("", names), st::NameRefusal::None);
    EXPECT_EQ(st::CheckNewMaskName("", {"Normal", ""}), st::NameRefusal::Exists);
}

} // namespace
