/*
 * Checks how typed text, single steps, arrow buttons and keys act together in a SpinEdit. A step
 * takes the number in the line edit, holds it to the range, adds the delta and writes the result
 * back, and Stepped reports the delta even if the text stays the same. Once a step handler is set,
 * it takes over the change of text, while Stepped still fires.
 */
#include "ui/spinedit.h"

#include "ui/controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

// sendEvent delivers before it returns, so the text can be compared right after the call.
void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(SpinEdit, StepsTheTypedIntegerWithinItsRangeAndReportsEveryPress) {
    QWidget window;
    auto* cell = new ui::SpinEdit(1135, 1136, &window);
    cell->SetRange(-100, 100);
    EXPECT_EQ(ui::FindControl<QLineEdit>(&window, 1135), cell->Edit());
    EXPECT_EQ(ui::FindControl<ui::SpinButton>(&window, 1136), cell->Spin());
    std::vector<int> steps;
    QObject::connect(cell, &ui::SpinEdit::Stepped, [&](int delta) { steps.push_back(delta); });

    struct Case {
        const char* typed;
        int delta;
        const char* shown;
    };
    // A typed number outside the range is brought to the bound before the delta is added: 150 with
    // -1 becomes 100 and then 99, not 149 held to 100.
    const Case cases[] = {
        {"7", 1, "8"},        {"-3", -1, "-4"},  {"99", 1, "100"},  {"100", 1, "100"}, // stops at the bound
        {"-100", -1, "-100"}, {"150", 1, "100"}, {"150", -1, "99"}, {"-250", -1, "-100"},
    };
    for (const auto& c : cases) {
        cell->Edit()->setText(c.typed);
        cell->Step(c.delta);
        EXPECT_EQ(cell->Edit()->text(), c.shown) << c.typed << " " << c.delta;
    }
    EXPECT_EQ(steps.size(), std::size(cases)) << "a press at a bound is reported too";

    // The last row above left the spin at -100, so a step of 1 gives -99; another last row would
    // change this expectation.
    cell->Edit()->setText("abc"); // no number: the step starts where the spin last was
    cell->Step(1);
    EXPECT_EQ(cell->Edit()->text(), "-99");
    cell->Edit()->setText("150"); // typed, not stepped: left as typed
    EXPECT_EQ(cell->Edit()->text(), "150");
}

TEST(SpinEdit, ArrowsAndUpDownKeysPressTheSpinAHandlerMayTakeTheStepOver) {
    QWidget window;
    auto* cell = new ui::SpinEdit(1142, 1137, &window);
    cell->SetRange(-120, 120);
    cell->Edit()->setText("5");
    cell->Spin()->Up()->click();
    EXPECT_EQ(cell->Edit()->text(), "6");
    cell->Spin()->Down()->click();
    cell->Spin()->Down()->click();
    EXPECT_EQ(cell->Edit()->text(), "4");
    Key(cell->Edit(), Qt::Key_Up);
    EXPECT_EQ(cell->Edit()->text(), "5");

    std::vector<int> taken;
    int reported = 0;
    cell->SetStepHandler([&](int delta) { taken.push_back(delta); });
    QObject::connect(cell, &ui::SpinEdit::Stepped, [&] { ++reported; });
    cell->Edit()->setText("0.0125");
    cell->Spin()->Up()->click();
    Key(cell->Edit(), Qt::Key_Down);
    EXPECT_EQ(taken, (std::vector<int>{1, -1}));
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(cell->Edit()->text(), "0.0125") << "the handler's step leaves the text to the handler";

    cell->Spin()->setEnabled(false);
    cell->Spin()->Up()->click();
    // The edit is still enabled and receives the key, so the key path has to respect the spin's
    // state too.
    Key(cell->Edit(), Qt::Key_Up);
    EXPECT_EQ(taken.size(), 2u) << "a disabled spin does not move";
}

} // namespace
