#include "platform/programfolder.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

TEST(ProgramFolder, FollowsQuillonHome) {
    testsupport::ProgramFolder folder;
    EXPECT_EQ(platform::ProgramFolder(), folder.Path());
}

TEST(ProgramFolder, PathBelowTakesEitherSeparatorAndNeverClimbs) {
    std::filesystem::path base = "/p";
    EXPECT_EQ(platform::PathBelow(base, "quillon.ini"), "/p/quillon.ini");
    EXPECT_EQ(platform::PathBelow(base, "\\cfg\\a.ini"), "/p/cfg/a.ini");
    EXPECT_EQ(platform::PathBelow(base, "cfg//a.ini"), "/p/cfg/a.ini");
    EXPECT_EQ(platform::PathBelow(base, "..\\..\\etc\\passwd"), "/p/etc/passwd");
}

TEST(ProgramFolder, SafeFileNames) {
    struct Case {
        const char* name;
        bool safe;
        const char* reduced;
    } cases[] = {
        {"Printer-1.ini", true, "Printer-1.ini"},
        {"", false, "_"},
        {"..", false, "_"},
        {"a/b", false, "a_b"},
        {"a\\b", false, "a_b"},
        {"c:x", false, "c_x"},
        {"a\nb", false, "a_b"},
        {"打印机", true, "打印机"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsSafeFileName(c.name), c.safe) << c.name;
        EXPECT_EQ(platform::SafeFileName(c.name), c.reduced) << c.name;
    }
}
