/*
 * Rejects the dialog after an edit and expects the stored position to stand, then confirms the
 * same edit with OK and expects it in memory, with a reload applying the loader's own rule.
 */
#include "calibrationwin/reddotdialog.h"

#include "params/printparam.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using RedDotTest = testsupport::ParamTest;

TEST_F(RedDotTest, OkStoresAndSavesClosingStoresNothing) {
    LoadWith({{"XRedDotPos", "35"}, {"YRedDotPos", "40"}});
    {
        // Scoped so the rejected dialog is gone before the second one is built on the same
        // settings.
        calibrationwin::CReddotCalibration dialog;
        EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, 1605)->text(), "35");
        ui::FindControl<QLineEdit>(&dialog, 1076)->setText("-3");
        dialog.reject();
    }
    EXPECT_EQ(GetPrintParam()->MachineSettings.YRedDotPos, 40);
    calibrationwin::CReddotCalibration dialog;
    ui::FindControl<QLineEdit>(&dialog, 1076)->setText("-3");
    ui::FindControl<QPushButton>(&dialog, ui::IDOK)->click();
    EXPECT_EQ(GetPrintParam()->MachineSettings.YRedDotPos, -3);
    // stored as typed; the loader puts 0 in its place next time
    EXPECT_EQ(Load().MachineSettings.YRedDotPos, 0);
    EXPECT_EQ(GetPrintParam()->MachineSettings.XRedDotPos, 35);
}

} // namespace
