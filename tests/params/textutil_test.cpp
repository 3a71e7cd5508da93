/*
 * Checks helpers that split, join, format, parse and clamp values against literal results. The
 * split and pair helpers write into arguments passed to them, so some tests hand in leftovers to
 * show that old contents are replaced. The cases also pin down odd input: empty pieces vanish from
 * lists, and text without a number reads as zero.
 */
#include "params/textutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TextUtil, SplittingDropsEmptyPiecesAndKeepsBlanks) {
    struct Case {
        const char* text;
        const char* separators;
        StringList expected;
    } cases[] = {
        {"1,2&3", ",&", {"1", "2", "3"}},
        {"1,2&3", "&", {"1,2", "3"}},
        {"&&a&&b&", "&", {"a", "b"}},
        {"&&", "&", {}},
        {"", "&", {}},
        {" a & b ", "&", {" a ", " b "}},
        {"x|y", "|", {"x", "y"}},
    };
    for (const auto& c : cases) {
        // The leftover entry shows that the list is replaced, not appended to, even where "&&"
        // yields no pieces.
        StringList out = {"stale"};
        EXPECT_TRUE(SplitToStringList(out, c.text, c.separators));
        EXPECT_EQ(out, c.expected) << c.text << " at " << c.separators;
    }
}

TEST(TextUtil, NumberListsConvertEachPiece) {
    IntList ints = {99};
    // Either separator splits, leaving 12, x and -3; x keeps its place as 0 instead of being
    // dropped.
    SplitToIntList(ints, ",,12,x&&-3", ",&");
    EXPECT_EQ(ints, (IntList{12, 0, -3}));
    SplitToIntList(ints, "", ",&");
    EXPECT_TRUE(ints.empty());
    DoubleList doubles;
    SplitToDoubleList(doubles, "1.5&-2e1,abc", ",&");
    EXPECT_EQ(doubles, (DoubleList{1.5, -20.0, 0.0}));
}

TEST(TextUtil, Joining) {
    EXPECT_EQ(JoinStringList({"a", "b", "c"}, "&"), "a&b&c");
    EXPECT_EQ(JoinStringList({}, "&"), "");
    EXPECT_EQ(JoinIntList({1, -2, 30}, "&"), "1&-2&30");
    // Zero is written "0" whatever the decimals, while 1 becomes "1.0".
    EXPECT_EQ(JoinDoubleList({1, 0, -2.5}, ",", 1), "1.0,0,-2.5");
}

TEST(TextUtil, FormatFixedDouble) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.5, 2, "1.50"},
        {0.05, 2, "0.05"},
        {12.0, 0, "12."},
        {-0.5, 2, "-0.50"},
        {0.0, 3, "0"},
        {-0.0, 2, "0"},
        {0.0125, 10, "0.0125000000"},
        {1234.56789, 4, "1234.5679"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixedDouble(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

TEST(TextUtil, Pairs) {
    int a = -1, b = -1;
    ParseIntPair("12,-3", a, b);
    EXPECT_EQ(std::pair(a, b), std::pair(12, -3));
    // With no comma the sole number goes to the second output and the first becomes 0, replacing
    // the 12 left from above.
    ParseIntPair("7", a, b);
    EXPECT_EQ(std::pair(a, b), std::pair(0, 7));
    ParseIntPair("a,b", a, b);
    EXPECT_EQ(std::pair(a, b), std::pair(0, 0));
    std::string s1, s2;
    SplitStringPair("K,12", s1, s2);
    EXPECT_EQ(std::pair(s1, s2), std::pair(std::string("K"), std::string("12")));
    // Only the first comma splits, so the rest stays whole as "2,3".
    SplitStringPair("1,2,3", s1, s2);
    EXPECT_EQ(std::pair(s1, s2), std::pair(std::string("1"), std::string("2,3")));
    SplitStringPair("solo", s1, s2);
    EXPECT_EQ(std::pair(s1, s2), std::pair(std::string(), std::string("solo")));
}

TEST(TextUtil, LookupsAndClamps) {
    EXPECT_EQ(FindStringInList({"K", "k"}, "k"), 1);
    EXPECT_EQ(FindStringInList({"K"}, "k"), -1);
    // The last argument is a fallback: 0 lies below 16 and gives 32, not the nearer bound, while
    // 64 is still in range.
    EXPECT_EQ(ClampInt(0, 16, 64, 32), 32);
    EXPECT_EQ(ClampInt(64, 16, 64, 32), 64);
    EXPECT_EQ(ClampDouble(std::numeric_limits<double>::quiet_NaN(), 0, 1, 0.5), 0.5);
    EXPECT_EQ(TextOrDefault("", "N/A"), "N/A");
    EXPECT_EQ(TextOrDefault("x", "N/A"), "x");
}

TEST(TextUtil, NumbersReadTheSameInEveryLocale) {
    // the user interface may run in a locale with a decimal comma
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Parsing with the locale's decimal comma would stop at the point and give 1.
    EXPECT_EQ(TextToDouble(" 1.25abc"), 1.25);
    EXPECT_EQ(FormatDouble(1.25, 2), "1.25");
    // A null result means the locale could not be set, so there is nothing to put back.
    if (old)
        std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(TextToDouble("x1"), 0.0);
    EXPECT_EQ(TextToInt(" -42z"), -42);
}
