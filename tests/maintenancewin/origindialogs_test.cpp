// The origin page's maintenance dialogs, offscreen.

#include "maintenancewin/origindialogs.h"

#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using namespace maintenancewin;
using OriginDialogWindowTest = testsupport::ParamTest;

// Takes the dialog as an argument because these tests keep theirs as locals; the fixture holds
// none.
template <typename W> W* Control(QWidget* dialog, int id) {
    return ui::FindControl<W>(dialog, id);
}

TEST_F(OriginDialogWindowTest, DualOriginEnablesItsFieldsWithItsBoxAndJogsTheFrame) {
    LoadWith({{"MultioriginIfInUse", "0"}, {"MultiOriginYStayPos", "250"}});
    testsupport::FrameLinkRecorder frame;
    CDlgMultiOriginSetup dialog(frame, false, 130, 40);
    dialog.show();
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1785)->text(), "250");
    EXPECT_FALSE(Control<QLineEdit>(&dialog, 1780)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(&dialog, 1170)->isVisibleTo(&dialog)); // the Z origin is never shown
    // A real click, so the handler that enables the fields runs as it would for the operator.
    Control<QCheckBox>(&dialog, 1778)->click();
    for (int id : {1780, 1169, 1171, 1172, 1785})
        EXPECT_TRUE(Control<QLineEdit>(&dialog, id)->isEnabled()) << id;
    Control<QLineEdit>(&dialog, 1785)->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Goes to a focused edit field, yet the frame must get the key for its jog and not the text
    // cursor.
    QApplication::sendEvent(Control<QLineEdit>(&dialog, 1785), &down);
    EXPECT_EQ(frame.Calls(), std::vector<std::string>{"KeyDown 37"});
    Control<QPushButton>(&dialog, ui::IDOK)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GetPrintParam()->MachineSettings.MultioriginIfInUse, 1);
    // Nothing edited the first origin, so the 130 given to the constructor comes back.
    EXPECT_FLOAT_EQ(dialog.Origin1X(), 130);
}

TEST_F(OriginDialogWindowTest, LocatingPinsOnAnEvenGenerationHaveNoY) {
    // PrintVer 4 is even, so the Y field is disabled and shows 0 in place of the loaded 25.
    LoadWith({{"PrintVer", "4"}, {"YLocatPins", "25"}, {"XLocatPins", "130"}, {"MaxOrigin", "120"}});
    CLocatPinsOrigin dialog;
    EXPECT_FALSE(Control<QLineEdit>(&dialog, 1076)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1076)->text(), "0");
    Control<QLineEdit>(&dialog, 1694)->setText("50");
    Control<QPushButton>(&dialog, ui::IDOK)->click();
    // The loaded X of 130 lies above MaxOrigin and is stored as 120; the 50 typed in 1694 does not
    // alter that.
    EXPECT_EQ(GetPrintParam()->MachineSettings.XLocatPins, 120);
}

TEST_F(OriginDialogWindowTest, TheMediaWidthLayoutRadios) {
    LoadWith({{"TypesetStyle", "-1"}, {"CustomRigthMargin", "30"}});
    CEdgeSetting dialog;
    auto* alignment = Control<QComboBox>(&dialog, 1188);
    // A TypesetStyle of -1 opens on this radio, with the alignment disabled and edit 1187 enabled.
    // The other radio swaps the two.
    EXPECT_TRUE(Control<QRadioButton>(&dialog, 1190)->isChecked());
    EXPECT_FALSE(alignment->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(&dialog, 1187)->isEnabled());
    alignment->setCurrentIndex(2);
    Control<QRadioButton>(&dialog, 1189)->click();
    EXPECT_EQ(alignment->currentIndex(), 0); // "标准" starts at "居左"
    EXPECT_FALSE(Control<QLineEdit>(&dialog, 1187)->isEnabled());
    // Leaves the combo without a selection. Storing its index unchanged would give -1, which is
    // the style of the other radio, so 0 is expected.
    alignment->setCurrentIndex(-1);
    Control<QPushButton>(&dialog, ui::IDOK)->click();
    EXPECT_EQ(GetPrintParam()->MachineSettings.TypesetStyle, 0);
}

} // namespace
