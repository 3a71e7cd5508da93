#include "res/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LanguageReset {
    ~LanguageReset() { res::SetLanguageTable({}); }
};

TEST(Strings, BuiltInTextsByIdAndUnknownIdsEmpty) {
    EXPECT_EQ(res::LoadString(192), "未联机");
    EXPECT_EQ(res::LoadString(200), "功能无效!");
    EXPECT_EQ(res::LoadString(32918), "刮墨");
    EXPECT_EQ(res::LoadString(188), "打印");
    EXPECT_EQ(res::LoadString(0), "");
    EXPECT_EQ(res::LoadString(-1), "");
    EXPECT_EQ(res::LoadString(201), "");
}

TEST(Strings, LanguageTableOverridesAndFallsBack) {
    LanguageReset reset;
    {
        // The table is copied: its storage may go away after installation.
        std::string ready = "Ready";
        const res::StringEntry table[] = {{193, ready.c_str()}, {194, nullptr}, {193, "Ready!"}};
        res::SetLanguageTable(table);
    }
    EXPECT_EQ(res::LoadString(193), "Ready!");
    EXPECT_EQ(res::LoadString(194), "移动"); // skipped entry falls back
    EXPECT_EQ(res::LoadString(4171), "保湿");
    EXPECT_EQ(res::LoadBaseString(193), "就绪");
    res::SetLanguageTable({});
    EXPECT_EQ(res::LoadString(193), "就绪");
}

// The words of the settings' display lists are shown in an installed language, whichever language the
// settings file writes them in; the machine's own names stay as they are.
TEST(Strings, ListWordsShowInTheInstalledLanguage) {
    LanguageReset reset;
    const std::vector<std::string> directions{"Bidirectional", "单向", "Kendi yönü"};
    EXPECT_EQ(res::ListEntryTexts(directions), directions) << "the built-in texts show the files as written";
    const res::StringEntry turkish[] = {{res::DialogTextId(128, res::kStaticTexts + 303), "Çift yönlü"},
                                        {res::DialogTextId(128, res::kStaticTexts + 304), "Tek yönlü"}};
    res::SetLanguageTable(turkish);
    EXPECT_EQ(res::ListEntryTexts(directions),
              (std::vector<std::string>{"Çift yönlü", "Tek yönlü", "Kendi yönü"}));
    EXPECT_EQ(res::ListEntryText("Tek yönlü"), "Tek yönlü");
    EXPECT_EQ(res::ListEntryText("Slow"), "慢速") << "a word without the language's text falls back";
    EXPECT_EQ(res::ListEntryText(""), "");
}

} // namespace
