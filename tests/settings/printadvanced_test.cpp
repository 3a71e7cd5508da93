// The advanced print page's rules: the strip list's order and the values it stores.

#include "settings/printadvanced.h"

#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace st = settings;

TEST(PrintAdvancedRules, StripListShowsItsFirstTwoEntriesSwapped) {
    using L = std::vector<std::string>;
    EXPECT_EQ(st::StripPositionItems({"A", "B", "C"}), (L{"B", "A", "C"}));
    EXPECT_EQ(st::StripPositionItems({"A"}), (L{"A"}));
    EXPECT_TRUE(st::StripPositionItems({}).empty());
}

class PrintAdvancedTest : public testsupport::ParamTest {};

TEST_F(PrintAdvancedTest, ValuesRoundTripThroughTheRecord) {
    PrintParam& p = LoadWith({});
    auto v = st::LoadAdvancedPage(p);
    v.horizontalGaps = "10,20,30";
    v.mask2 = 150;
    v.mask2White = true;
    v.mask2WhiteValue = 900; // not limited here: the tool tip states the range
    v.stripPos = 1;
    st::SaveAdvancedPage(p, v);
    const auto& m = p.MachineSettings;
    EXPECT_EQ(m.TaskGapHoriList, (IntList{10, 20, 30}));
    EXPECT_EQ(m.Mask2TimesThickness, 150);
    EXPECT_EQ(m.Mask2WValue, 1);
    EXPECT_EQ(m.Mask2WTimesThickness, 900);
    EXPECT_EQ(m.StripPos, 1);
    const auto back = st::LoadAdvancedPage(p);
    EXPECT_EQ(back.horizontalGaps, "10,20,30");
    EXPECT_TRUE(back.mask2White);
}

} // namespace
