/*
 * Runs one exchange function in both directions: with ui::StoreValues it parses edit texts into
 * members, with ui::ShowValues it writes members into the edits. Storing walks the bindings in
 * order and ends at the first bad text, which gets one message and the focus. Members bound
 * earlier are by then already changed.
 */
#include "ui/exchange.h"

#include "tests/support/messagebox_recorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

// A dialog's exchange function: one binding of each kind.
struct Members {
    // No case types -7, so a member still at -7 was not stored.
    int size = -7;
    int count = -7;
    double length = -7;
    float distance = -7;
    std::string name = "old";

    // The order of the calls is the order of checking, and the position in e matches badEdit in
    // the cases. The size is held to 1 to 65536 and the name to 4 characters.
    void Exchange(ui::DataExchange& dx, QLineEdit* e[5]) {
        dx.Int(e[0], size, 1, 65536)
            .Int(e[1], count)
            .Real(e[2], length)
            .Real(e[3], distance)
            .Text(e[4], name, 4);
    }
};

TEST(DataExchange, StoringStopsAtTheFirstBadValueWithItsMessageAndFocus) {
    struct Case {
        const char* texts[5];
        int badEdit; // -1: all stored
        const char* message;
    };
    const Case cases[] = {
        {{" 4 ", "-12", "2.5", "1.5", "abcd"}, -1, ""},
        {{"x", "1", "1", "1", "a"}, 0, "请输入一个整数。"},
        {{"1.5", "1", "1", "1", "a"}, 0, "请输入一个整数。"},
        {{"65537", "1", "1", "1", "a"}, 0, "请输入一个在 1 和 65536 之间的整数。"},
        {{"0", "1", "1", "1", "a"}, 0, "请输入一个在 1 和 65536 之间的整数。"},
        {{"4", "", "1", "1", "a"}, 1, "请输入一个整数。"},
        {{"4", "1", "1,5", "1", "a"}, 2, "请输入一个数字。"},
        {{"4", "1", "1", "1e39", "a"}, 3, "请输入一个数字。"}, // past a single-precision member
        {{"4", "1", "1", "1", "abcde"}, 4, "请输入不超过 4 个字符。"},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case keeps the count of shown messages to that case.
        testsupport::MessageBoxRecorder recorder;
        QWidget window;
        QLineEdit* edits[5];
        for (int i = 0; i < 5; ++i)
            edits[i] = new QLineEdit(c.texts[i], &window);
        window.show();
        Members m;
        ui::StoreValues store;
        m.Exchange(store, edits);
        EXPECT_EQ(store.Ok(), c.badEdit < 0) << c.texts[0];
        if (c.badEdit < 0) {
            EXPECT_EQ(m.size, 4);
            EXPECT_EQ(m.count, -12);
            EXPECT_DOUBLE_EQ(m.length, 2.5);
            EXPECT_FLOAT_EQ(m.distance, 1.5f);
            EXPECT_EQ(m.name, "abcd");
            EXPECT_TRUE(recorder.Shown().empty());
            continue;
        }
        ASSERT_EQ(recorder.Shown().size(), 1u) << "one message, for the first bad value only";
        EXPECT_EQ(recorder.Shown()[0].text, c.message);
        EXPECT_EQ(window.focusWidget(), edits[c.badEdit]);
        // the members from the bad one on keep their values
        EXPECT_EQ(m.name, "old");
        // The size is bound first, so it keeps -7 only if edit 0 is the bad one. With "1,5" in
        // edit 2, size is already 4 while name is still "old".
        EXPECT_EQ(m.size == -7, c.badEdit == 0);
    }
}

TEST(DataExchange, ShowingWritesEveryMemberAndLeavesUnchangedTextsAlone) {
    QWidget window;
    QLineEdit* edits[5];
    for (auto*& edit : edits)
        edit = new QLineEdit(&window);
    // This text is what 42 turns into, and the counter is connected afterwards, so it counts
    // changes made by the exchange alone.
    edits[0]->setText("42");
    int changes = 0;
    QObject::connect(edits[0], &QLineEdit::textChanged, [&] { ++changes; });
    Members m{42, -3, 0.0125, 1.5f, "名称"};
    ui::ShowValues show;
    m.Exchange(show, edits);
    EXPECT_TRUE(show.Ok());
    EXPECT_EQ(changes, 0) << "an unchanged text raises no change notice";
    EXPECT_EQ(edits[1]->text(), "-3");
    EXPECT_EQ(edits[2]->text(), "0.0125");
    EXPECT_EQ(edits[3]->text(), "1.5");
    EXPECT_EQ(edits[4]->text(), QString::fromUtf8("名称"));
}

} // namespace
