/*
 * Checks that emptying a folder removes its files but not its sub-folders, and that hexadecimal
 * text is read with a separate report of its validity.
 */
#include "params/helpers.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class DeleteFilesInFolderTest : public testsupport::ProgramFolderTest {};

TEST_F(DeleteFilesInFolderTest, DeletesFilesReadOnlyIncludedAndLeavesSubFolders) {
    folder.Write("GRF/a.bmp", "a");
    folder.Write("GRF/locked.bmp", "b");
    folder.Write("GRF/keep/inner.bmp", "c");
    // Leaves only the owner's read right, so the deletion has to cope with a file that is not
    // writable.
    std::filesystem::permissions(folder / "GRF/locked.bmp", std::filesystem::perms::owner_read);

    params::DeleteFilesInFolder(folder / "GRF");

    EXPECT_FALSE(folder.Exists("GRF/a.bmp"));
    EXPECT_FALSE(folder.Exists("GRF/locked.bmp"));
    EXPECT_TRUE(folder.Exists("GRF/keep/inner.bmp"));
}

TEST_F(DeleteFilesInFolderTest, EmptyOrMissingFolderDoesNothing) {
    folder.Write("x.txt", "x");
    // An empty path must not end up meaning the program folder, where x.txt lies.
    params::DeleteFilesInFolder({});
    params::DeleteFilesInFolder(folder / "missing");
    EXPECT_TRUE(folder.Exists("x.txt"));
}

TEST(HexToInt, ReadsEitherCaseAndReportsOtherCharacters) {
    struct Case {
        const char* text;
        int value;
        bool valid;
    } cases[] = {
        {"ff", 255, true},      {"FF", 255, true},
        {"aB", 0xAB, true},     {"1g", 16, false},
        {"g1", 1, false},       {"0", 0, true},
        {"", 0, false},         {"7fffffff", INT_MAX, true},
        {"ffffffff", -1, true}, {"123456789", 0x23456789, true}, // only the last eight digits count
        {" 10", 16, false},
    };
    // A bad character counts as digit 0 and clears the flag: "1g" is 1 * 16 + 0 = 16.
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it unset fails.
        bool valid = !c.valid;
        EXPECT_EQ(params::HexToInt(c.text, &valid), c.value) << '"' << c.text << '"';
        EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
    }
    // The flag pointer may be omitted.
    EXPECT_EQ(params::HexToInt("10"), 16);
}

} // namespace
