// Damaged settings files at start-up: the operator sees why, once, in the settings' language, before
// anything is saved over them.

#include "params/paramload.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

// Both tests write a damaged quillon.ini into the fixture's folder, start the program on it
// through StartOnFolder and compare the first recorded message box with the start of the expected
// text. Each walks its table of cases inside one test body, so every turn must close the program
// and destroy the current print parameters before the next file is tried. The recorder has to
// exist before the start, because the notice appears during it.
class SettingsNoticeTest : public testsupport::ProgramTest {};

TEST_F(SettingsNoticeTest, DamagedSettingsAreShownOnceAtStartUp) {
    struct Case {
        const char* name;
        // A std::string because the zeros case is 512 NUL bytes, which a C string would end at the
        // first one.
        std::string text;
        const char* message;
    } cases[] = {
        {"zeros", std::string(512, '\0'),
         "The machine settings could not be loaded from quillon.ini: no [SYSTEM_LIST] section; line 1 holds "
         "a NUL byte: the file is not text."},
        {"nosections", "[SYSTEM]\nPrinter=0\n[SYSTEM_LIST]\nPrinterList=Lost\n",
         "The settings file quillon.ini has no sections [Lost] and [Lost_LIST] for the printer Lost."},
        // in the settings' own language
        {"turkish",
         "[SYSTEM]\nLanguage=2\nPrinter=0\n[SYSTEM_LIST]\nLanguageList=CHS&ENU&TUR\nPrinterList=Lost\n",
         "quillon.ini ayar dosyasında [Lost] ve [Lost_LIST] bölümleri yok (yazıcı: Lost)."},
        {"chinese",
         "[SYSTEM]\nLanguage=0\nPrinter=0\n[SYSTEM_LIST]\nLanguageList=CHS&ENU&TUR\nPrinterList=Lost\n",
         "参数文件 quillon.ini 中没有段 [Lost] 和 [Lost_LIST]（打印机 Lost）。"},
    };
    for (const auto& c : cases) {
        folder.Write("quillon.ini", c.text);
        testsupport::MessageBoxRecorder boxes;
        StartOnFolder(c.name);
        const auto shown = boxes.Shown();
        // Stops the test here, since front() on an empty list is undefined.
        ASSERT_FALSE(shown.empty()) << c.name;
        EXPECT_TRUE(shown.front().text.starts_with(c.message)) << shown.front().text;
        // Counts whole texts equal to the first box: a different box may follow, a repeat of the
        // notice may not.
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const auto& box) { return box.text == shown.front().text; }),
                  1)
            << c.name;
        if (app_)
            app_->ExitInstance();
        app_.reset();
        DestroyPrintParam(CurrentPrintParam()); // the next start loads its own file
    }
}

// The one box says what happens next: without a known board type the program ends, and says so, with
// no second box; settings that give one start the program on what was loaded.
TEST_F(SettingsNoticeTest, TheNoticeSaysWhetherTheProgramGoesOn) {
    // Names P as the printer, so each case decides by what it appends whether [P] and [P_LIST]
    // exist.
    const std::string list = "[SYSTEM]\nPrinter=0\n[SYSTEM_LIST]\nLanguageList=ENU\nPrinterList=P\n";
    struct Case {
        const char* name;
        std::string text; // empty: quillon.ini is a link to an endless device
        bool starts;
        const char* message;
    } cases[] = {
        {"endless device", "", false,
         "The machine settings could not be loaded from quillon.ini: it is not a regular file (a folder, a "
         "device or a pipe).\nQuillon cannot start without them"},
        {"no printer section", list + "[P_LIST]\nResolutionList=720*600\n", false,
         "The settings file quillon.ini has no section [P] for the printer P.\nWithout it the printer has no "
         "board type, and Quillon cannot start"},
        {"unknown board type", list + "[P]\nOutputInterface=UV_PCIE_V9\n[P_LIST]\nResolutionList=720*600\n",
         false, "OutputInterface \"UV_PCIE_V9\" (quillon.ini [P]) is not a known board type"},
        {"no list section", list + "[P]\nOutputInterface=UV_PCIE_V3\n", true,
         "The settings file quillon.ini has no section [P_LIST] for the printer P.\nThat printer now has "
         "default settings"},
    };
    for (const auto& c : cases) {
        // Removes the link itself, not its target. Left in place, the first case's link would send
        // the next case's text to the device.
        std::filesystem::remove(folder / "quillon.ini");
        if (c.text.empty())
            std::filesystem::create_symlink("/dev/urandom", folder / "quillon.ini");
        else
            folder.Write("quillon.ini", c.text);
        testsupport::MessageBoxRecorder boxes;
        const auto start = std::chrono::steady_clock::now();
        const bool started = StartOnFolder(c.name) != nullptr;
        // A read of the endless device that gave up late fails here; one that never gave up would
        // hang the start above.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
        EXPECT_EQ(started, c.starts) << c.name;
        const auto shown = boxes.Shown();
        // Stricter than the test above: a second box fails even with another text, and the last
        // text shown is printed.
        ASSERT_EQ(shown.size(), 1u) << c.name << ": " << (shown.empty() ? "" : shown.back().text);
        EXPECT_TRUE(shown.front().text.starts_with(c.message)) << shown.front().text;
        // A refused start may leave no program to close, but the parameters below are destroyed
        // either way.
        if (app_)
            app_->ExitInstance();
        app_.reset();
        DestroyPrintParam(CurrentPrintParam());
    }
}
} // namespace
