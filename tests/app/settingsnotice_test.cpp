// Damaged settings files at start-up: the operator sees why, once, in the settings' language, before
// anything is saved over them.

#include "params/paramload.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class SettingsNoticeTest : public testsupport::ProgramTest {};

TEST_F(SettingsNoticeTest, DamagedSettingsAreShownOnceAtStartUp) {
    struct Case {
        const char* name;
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
        ASSERT_FALSE(shown.empty()) << c.name;
        EXPECT_TRUE(shown.front().text.starts_with(c.message)) << shown.front().text;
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

} // namespace
