#include "platform/profile.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

using platform::profile::IniDocument;
using testsupport::ProgramFolderTest;

namespace {

IniDocument Doc(std::string_view text) {
    IniDocument d;
    d.Parse(text);
    return d;
}

} // namespace

TEST(Profile, NamesMatchWithoutCaseAndSurroundingBlanks) {
    auto d = Doc("[ Printer A ]\n  MergeBit  = 1&2 \nOther=x\n");
    EXPECT_EQ(d.Get("printer a", "MergeBit "), "1&2");
    EXPECT_EQ(d.Get("PRINTER A", "mergebit"), "1&2");
    EXPECT_FALSE(d.Get("Printer", "MergeBit").has_value());
    EXPECT_FALSE(d.Get("Printer A", "Merge").has_value());
}

TEST(Profile, FirstSectionAndKeyWin) {
    auto d = Doc("[S]\nk=1\nk=2\n[s]\nk=3\n");
    EXPECT_EQ(d.Get("S", "k"), "1");
}

TEST(Profile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    const char* text = "; machine file\n[A]\nx=1\n# note\nunknown=keep\n\n[B]\ny=2\n";
    auto d = Doc(text);
    ASSERT_TRUE(d.Set("a", "X", "42"));
    EXPECT_EQ(d.Serialize(), "; machine file\n[A]\nx=42\n# note\nunknown=keep\n\n[B]\ny=2\n");
}

TEST(Profile, WriteAppendsKeyAtSectionEndAndSectionAtFileEnd) {
    auto d = Doc("[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(d.Set("A", "z", "3"));
    ASSERT_TRUE(d.Set("C", "w", "4"));
    EXPECT_EQ(d.Serialize(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
}

TEST(Profile, WindowsLineEndsStayWindowsLineEnds) {
    auto d = Doc("[A]\r\nx=1\r\n");
    ASSERT_TRUE(d.Set("A", "y", "2"));
    EXPECT_EQ(d.Serialize(), "[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(d.Get("A", "x"), "1");
}

TEST(Profile, OutsideTextCannotInjectLinesSectionsOrKeys) {
    auto d = Doc("[A]\nx=1\n");
    const std::string before = d.Serialize();
    EXPECT_FALSE(d.Set("A", "x", "1\n[Evil]\nk=v"));
    EXPECT_FALSE(d.Set("A", "x", "1\rk=v"));
    EXPECT_FALSE(d.Set("A", "k=v", "1"));
    EXPECT_FALSE(d.Set("A", "[B", "1"));
    EXPECT_FALSE(d.Set("A", "  ", "1"));
    EXPECT_FALSE(d.Set("A]\n[B", "k", "1"));
    EXPECT_EQ(d.Serialize(), before);
}

TEST(Profile, DeleteSectionRemovesItsLinesOnly) {
    auto d = Doc("[A]\nx=1\n[B]\ny=2\n[C]\nz=3\n");
    EXPECT_TRUE(d.DeleteSection("b"));
    EXPECT_FALSE(d.DeleteSection("b"));
    EXPECT_EQ(d.Serialize(), "[A]\nx=1\n[C]\nz=3\n");
}

TEST_F(ProgramFolderTest, LongValuesRoundTripWhole) {
    auto file = folder / "big.ini";
    std::string value(20000, '7');
    ASSERT_TRUE(platform::profile::WriteString(file, "S", "k", value));
    EXPECT_EQ(platform::profile::GetString(file, "S", "k"), value);
}

TEST_F(ProgramFolderTest, SingleCallFormsOnFiles) {
    auto file = folder / "a.ini";
    EXPECT_EQ(platform::profile::GetString(file, "S", "k", "def"), "def");
    EXPECT_EQ(platform::profile::GetInt(file, "S", "k", 7), 7);
    ASSERT_TRUE(platform::profile::WriteString(file, "S", "k", "  -12abc"));
    EXPECT_EQ(platform::profile::GetInt(file, "S", "k", 7), -12);
    ASSERT_TRUE(platform::profile::WriteString(file, "S", "e", ""));
    EXPECT_EQ(platform::profile::GetInt(file, "S", "e", 7), 7);
    EXPECT_TRUE(platform::profile::DeleteSection(file, "S"));
    EXPECT_EQ(platform::profile::GetString(file, "S", "k", "gone"), "gone");
}

TEST(Profile, IntegerTextRule) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"42", 42},
                 {"  +7", 7},
                 {"-3x", -3},
                 {"abc", 0},
                 {"", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::profile::ParseProfileInt(c.text), c.value) << c.text;
}

TEST_F(ProgramFolderTest, FailedSaveLeavesTheOldFileWhole) {
    folder.Write("ro/a.ini", "[S]\nk=old\n");
    auto dir = folder / "ro";
    std::filesystem::permissions(dir,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (platform::profile::WriteString(dir / "a.ini", "S", "k", "new"))
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_EQ(folder.Read("ro/a.ini"), "[S]\nk=old\n");
}

TEST_F(ProgramFolderTest, WriteFailureSeamKeepsTheOldFile) {
    folder.Write("a.ini", "[S]\nk=old\n");
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(platform::profile::WriteString(folder / "a.ini", "S", "k", "new"));
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("a.ini"), "[S]\nk=old\n");
}
