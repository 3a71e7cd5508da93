#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Test folders come and go while other threads read the folder: each reader sees one whole folder, and
// a nested folder gives the outer one back when it goes.
TEST(ProgramFolder, IsSetForTheProcessAndReadSafelyFromOtherThreads) {
    const auto outside = platform::ProgramFolder();
    testsupport::ProgramFolder outer;
    std::atomic<bool> stop{false};
    std::atomic<int> foreign{0};
    std::thread reader([&] {
        while (!stop.load()) {
            auto seen = platform::ProgramFolder().string();
            foreign += seen.find("quillon-test-") == std::string::npos;
        }
    });
    for (int i = 0; i < 50; ++i) {
        testsupport::ProgramFolder inner;
        EXPECT_EQ(platform::ProgramFolder(), inner.Path());
    }
    stop = true;
    reader.join();
    EXPECT_EQ(foreign.load(), 0);
    EXPECT_EQ(platform::ProgramFolder(), outer.Path());
    EXPECT_EQ(platform::SetProgramFolder({}), outer.Path());
    EXPECT_EQ(platform::ProgramFolder(), outside);
    platform::SetProgramFolder(outer.Path());
}

// A library that shows a box where no test expects one fails the test instead of passing silently.
TEST(ProgramFolder, ABoxNoTestExpectsFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::ProgramFolder folder;
            platform::ShowMessageBox("", "surprise");
        },
        "unexpected message box \"\": surprise");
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
