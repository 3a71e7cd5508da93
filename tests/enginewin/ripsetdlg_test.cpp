// The raster-stream settings dialog offscreen: the size it shows from the stream's header, the lists
// it offers and the answers OK, Cancel and the close box leave for the main window.

#include "enginewin/ripsetdlg.h"
#include "enginewin/ripsetrules.h"
#include "params/printparam.h"
#include "ui/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <climits>

using namespace enginewin;

namespace {

// The answers live in variables outside the dialog, which is where the tests read them; the
// constructor below resets them before each test, so no test sees the choices of another.
class RipSetDlgTest : public ::testing::Test {
protected:
    RipSetDlgTest() {
        param.MachineSettings.PrinterResolution = 300;
        param.MachineSettings.RealPrinterResolution = 300;
        param.PrintModeLists.PrintTypeDisplayList = {"720*600", "720*900", "1440*600"};
        param.PrintModeLists.SpeedDisplayList = {"低速", "高速"};
        param.PrintModeLists.DirectionList = {"双向", "单向"};
        header.XResolution = 600;
        header.YResolution = 600;
        header.Width = 2400;
        header.Lines = 6000;
        header.Colours = 4;
        // OK leaves 1 and Cancel or closing leaves 0, so -1 shows that no answer has been given
        // yet.
        RipSetResult = -1;
        // 7 is beyond the end of all three lists, so an index found here later must have been
        // stored by the dialog.
        RipSetPrintMode = RipSetSpeed = RipSetDirection = 7;
    }
    template <typename W> W* Control(QWidget* dialog, int id) { return ui::FindControl<W>(dialog, id); }

    PrintParam param;
    RipFileHeader header;
};

TEST_F(RipSetDlgTest, SizeFollowsTheHeaderAndDamagedValuesShowZero) {
    // 2400 px at 600 dpi: int(101.6); 6000 lines at 2 x 300 lines an inch: 254.
    EXPECT_EQ(RipStreamSizeText(header, param), "101 * 254");
    struct Case {
        const char* what;
        int32_t x, y, width, printerResolution;
        const char* text;
    };
    // Each case damages one side and expects the other to keep its value. RealPrinterResolution
    // stays 300 throughout, so the 0 height comes from PrinterResolution alone. INT32_MAX pixels
    // at 1 dpi times 25.4 is past the int range, and the width stops at 2147483647 instead of
    // wrapping.
    for (const Case& c : {Case{"no X resolution", 0, 600, 2400, 300, "0 * 254"},
                          Case{"no printer resolution", 600, 600, 2400, 0, "101 * 0"},
                          Case{"huge width", 1, 600, INT32_MAX, 300, "2147483647 * 254"}}) {
        RipFileHeader h = header;
        h.XResolution = c.x;
        h.YResolution = c.y;
        h.Width = c.width;
        // This changes the fixture's own param, so every case names its printer resolution rather
        // than inheriting the last one.
        param.MachineSettings.PrinterResolution = c.printerResolution;
        EXPECT_EQ(RipStreamSizeText(h, param), c.text) << c.what;
    }
}

TEST_F(RipSetDlgTest, OkKeepsTheChoicesAndCancelOrCloseLeavesThem) {
    CRipSetDlg dialog(param, header);
    dialog.show();
    auto* mode = Control<QComboBox>(&dialog, CRipSetDlg::IDC_PRINT_MODE);
    auto* speed = Control<QComboBox>(&dialog, CRipSetDlg::IDC_SPEED);
    auto* direction = Control<QComboBox>(&dialog, CRipSetDlg::IDC_DIRECTION);
    // The pointers are dereferenced from here on, so a missing control has to end the test.
    ASSERT_TRUE(mode && speed && direction);
    EXPECT_EQ(Control<QLineEdit>(&dialog, CRipSetDlg::IDC_SIZE)->text(), "101 * 254");
    EXPECT_TRUE(Control<QLineEdit>(&dialog, CRipSetDlg::IDC_SIZE)->isReadOnly());
    EXPECT_EQ(mode->count(), 3);
    EXPECT_EQ(speed->itemText(1), "高速");
    EXPECT_EQ(direction->itemText(1), "单向");

    mode->setCurrentIndex(2);
    EXPECT_EQ(Control<QLineEdit>(&dialog, CRipSetDlg::IDC_SIZE)->text(), "101 * 254")
        << "another print mode does not change the size";
    speed->setCurrentIndex(1);
    direction->setCurrentIndex(0);
    Control<QAbstractButton>(&dialog, CRipSetDlg::IDOK)->click();
    EXPECT_EQ(RipSetResult, 1);
    EXPECT_EQ(RipSetPrintMode, 2);
    EXPECT_EQ(RipSetSpeed, 1);
    EXPECT_EQ(RipSetDirection, 0);
    EXPECT_FALSE(dialog.isVisible());

    // Shown again for the next stream: Cancel and the close box answer 0 and keep the choices.
    RipSetResult = -1;
    // Index 0 differs from the 2 that OK stored, so a Cancel that saved the selection would show
    // up below.
    mode->setCurrentIndex(0);
    dialog.show();
    Control<QAbstractButton>(&dialog, CRipSetDlg::IDCANCEL)->click();
    EXPECT_EQ(RipSetResult, 0);
    EXPECT_EQ(RipSetPrintMode, 2);
    EXPECT_FALSE(dialog.isVisible());
    // Cancel has just left 0, the same answer closing must give; without this reset the check
    // after close() would pass on the old value.
    RipSetResult = -1;
    dialog.show();
    dialog.close();
    EXPECT_EQ(RipSetResult, 0) << "a closed dialog must not leave the main window waiting";
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RipSetDlgTest, GoesOnceWithItsParent) {
    // The frame is on the heap so that the test chooses when it dies. Deleting a QWidget deletes
    // its children, and the QPointer turns null once the dialog is destroyed.
    auto* frame = new QWidget;
    QPointer<CRipSetDlg> dialog = new CRipSetDlg(param, header, frame);
    dialog->show();
    // Hiding comes first, so the parent deletes a dialog that was already shown and dismissed.
    dialog->hide();
    delete frame;
    EXPECT_TRUE(dialog.isNull());
}

} // namespace
