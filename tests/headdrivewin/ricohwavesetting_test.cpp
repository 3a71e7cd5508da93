/*
 * Works the waveform editor on a simulated machine: a wave is typed in, and the table behind the
 * edits is sent to the board, read back, written to a file, loaded again and drawn. The edits show
 * one wave at a time, and what they hold reaches the table when another wave is chosen or a button
 * uses the table, so the tests do one of these before they look at it. Message boxes are recorded,
 * and handlers stand in for the file dialogs except in one look at the real save dialog.
 */
#include "headdrivewin/ricohwavesetting.h"

#include "device/devicefactory.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace headdrivewin;
using D = CRicohWaveSettingDlg;

class RicohWaveSettingTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        LoadWith({});
        device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
        ASSERT_TRUE(device);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        // The frame gets a plain pointer and the fixture keeps the device; TearDown takes the
        // pointer back before the device is destroyed.
        frame.device = device.get();
        pump = std::make_unique<testsupport::ReplyPump>(*device);
    }
    void TearDown() override {
        // The handlers are set through free functions and refer to locals of the test that have
        // ended by now, so they are removed first.
        ui::SetOpenFileHandler({});
        ui::SetSaveFileHandler({});
        pump.reset();
        frame.device = nullptr;
        device.reset();
        ParamTest::TearDown();
    }
    static void Set(D& dialog, int id, const QString& text) {
        ui::FindControl<QLineEdit>(&dialog, id)->setText(text);
    }
    static QString Get(D& dialog, int id) { return ui::FindControl<QLineEdit>(&dialog, id)->text(); }
    // The click returns when its handler has run, so the message it raised can be checked on the
    // next line.
    static void Click(D& dialog, int id) { ui::FindControl<QPushButton>(&dialog, id)->click(); }
    // Wave 1: times 1, 2, 3, levels 10, 20, 15, NM0 and NM2.
    static void FillWaveOne(D& dialog) {
        const char* times[] = {"1", "2", "3"};
        const char* levels[] = {"10", "20", "15"};
        // Fills the edits of the wave being shown, which is wave 1 in a new dialog. The table is
        // not touched here.
        for (int p = 0; p < 3; ++p) {
            Set(dialog, D::kTimeIds[p], times[p]);
            Set(dialog, D::kLevelIds[p], levels[p]);
        }
        ui::FindControl<QCheckBox>(&dialog, D::kFlagIds[0])->setChecked(true);
        ui::FindControl<QCheckBox>(&dialog, D::kFlagIds[2])->setChecked(true);
    }

    testsupport::SimulatedMachine machine;
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(RicohWaveSettingTest, FieldsGoIntoTheWaveTheyShowedAndTheBoardKeepsTheTable) {
    testsupport::MessageBoxRecorder boxes;
    D dialog(frame, nullptr);
    EXPECT_EQ(Get(dialog, D::IDC_PLATFORM_VOLTAGE), "17.0");
    EXPECT_EQ(ui::FindControl<QComboBox>(&dialog, D::IDC_GREY)->currentText(), "2");
    EXPECT_TRUE(ui::FindControl<QRadioButton>(&dialog, D::IDC_FORMAL)->isChecked());
    FillWaveOne(dialog);
    Set(dialog, D::kTimeIds[3], "  2.5abc"); // the leading number is taken
    // Choosing the second wave first puts the edits into the wave they showed and then loads the
    // new one, so the values stand at the start of the table and the edits turn to 0.00.
    ui::FindControl<QComboBox>(&dialog, D::IDC_WAVE)->setCurrentIndex(1);
    // A reference to the first editor's table, which is compared below with what the second editor
    // reads from the board.
    const auto& table = dialog.Table();
    EXPECT_EQ(table.T[0], 1);
    EXPECT_EQ(table.V[1], 20);
    EXPECT_EQ(table.T[3], 2.5);
    EXPECT_EQ(table.NM[0], 1);
    EXPECT_EQ(table.NM[2], 1);
    EXPECT_EQ(dialog.ShownWave(), 1);
    EXPECT_EQ(Get(dialog, D::kTimeIds[0]), "0.00");
    EXPECT_FALSE(ui::FindControl<QCheckBox>(&dialog, D::kFlagIds[0])->isChecked());

    // Head and sub-number choose where the board keeps the table, so the second editor has to ask
    // with the same pair.
    Set(dialog, D::IDC_HEAD, "3");
    Set(dialog, D::IDC_SUB, "1");
    Set(dialog, D::IDC_START_TIME, "2.5");
    Click(dialog, D::IDC_SEND);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Wave set success!");
    boxes.Clear();

    // a fresh editor reads the same table back from the board
    D other(frame, nullptr);
    Set(other, D::IDC_HEAD, "3");
    Set(other, D::IDC_SUB, "1");
    // A new editor already shows 17.0, so the field is emptied: the 17.0 checked below must come
    // from the answer.
    Set(other, D::IDC_PLATFORM_VOLTAGE, "");
    Click(other, D::IDC_QUERY);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Wave query success!");
    EXPECT_EQ(other.Table().T, table.T);
    EXPECT_EQ(other.Table().V, table.V);
    EXPECT_EQ(other.Table().NM, table.NM);
    EXPECT_EQ(Get(other, D::IDC_PLATFORM_VOLTAGE), "17.0");
    // Compared as a number, so the count of decimals shown does not matter.
    EXPECT_EQ(Get(other, D::IDC_START_TIME).toDouble(), 2.5);
    EXPECT_EQ(Get(other, D::kTimeIds[2]), "3.00");
    EXPECT_EQ(Get(other, D::kLevelIds[2]), "15.00");
    EXPECT_TRUE(ui::FindControl<QCheckBox>(&other, D::kFlagIds[2])->isChecked());
}

TEST_F(RicohWaveSettingTest, ALevelAByteCannotCarryIsRefusedBeforeSend) {
    testsupport::MessageBoxRecorder boxes;
    D dialog(frame, nullptr);
    // Index 2 is wave 3 and level 4 is its point 5, as the message counts both from 1. 25.6 would
    // be 256 tenths, one more than a byte holds.
    ui::FindControl<QComboBox>(&dialog, D::IDC_WAVE)->setCurrentIndex(2);
    Set(dialog, D::kLevelIds[4], "25.6");
    Click(dialog, D::IDC_SEND);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "波形3第5点的时间或电压超出0至25.5，未发送。");
    boxes.Clear();
    // a board that does not answer
    frame.device = nullptr;
    // 25.5 is 255 tenths and passes the check, so both clicks get as far as the device. With none
    // they report a timeout.
    Set(dialog, D::kLevelIds[4], "25.5");
    Click(dialog, D::IDC_SEND);
    Click(dialog, D::IDC_QUERY);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Wave set timeout!");
    EXPECT_EQ(boxes.Shown()[1].text, "Wave query timeout!");
}

TEST_F(RicohWaveSettingTest, ExportedTableImportsBackAndCapitalsAreIgnored) {
    testsupport::MessageBoxRecorder boxes;
    {
        // the save dialog itself proposes "wave.csv"; cancelling it writes nothing
        D dialog(frame, nullptr);
        QString proposed;
        // The real dialog runs its own event loop inside the click. The timer repeats until the
        // dialog is up, then notes the proposed name and rejects it, which lets the click return.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                proposed = save->selectedFiles().value(0);
                save->reject();
            }
        });
        look.start(10);
        Click(dialog, D::IDC_EXPORT);
        look.stop();
        EXPECT_EQ(QFileInfo(proposed).fileName(), "wave.csv");
        EXPECT_TRUE(boxes.Shown().empty());
    }
    const std::string file = (folder / "wave.csv").string();
    // Takes the place of the save dialog and answers with the path above.
    ui::SetSaveFileHandler([&](ui::FileFilter) { return std::optional(file); });
    D dialog(frame, nullptr);
    FillWaveOne(dialog);
    // The wave is not changed first: Export takes the edits as they stand, as the 20.00 loaded at
    // the end of the import shows.
    Click(dialog, D::IDC_EXPORT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Save File Success");

    D fresh(frame, nullptr);
    std::string chosen = (folder / "WAVE.CSV").string();
    // `chosen` is held by reference, so assigning to it later changes what the next Import gets.
    ui::SetOpenFileHandler([&](ui::FileFilter) { return std::optional(chosen); });
    {
        // A full copy of the exported file, so nothing but the capitals in its name can be the
        // reason to ignore it. The block closes both streams, which writes the copy out before
        // Import reads it.
        std::ifstream in(file);
        std::ofstream out(chosen);
        out << in.rdbuf();
    }
    Click(fresh, D::IDC_IMPORT);
    EXPECT_EQ(fresh.Table().T[0], 0) << "an extension in capitals is not taken";
    chosen = file;
    Click(fresh, D::IDC_IMPORT);
    EXPECT_EQ(fresh.Table().T, dialog.Table().T);
    EXPECT_EQ(fresh.Table().V, dialog.Table().V);
    EXPECT_EQ(fresh.Table().NM, dialog.Table().NM);
    EXPECT_EQ(Get(fresh, D::kLevelIds[1]), "20.00");

    // The folder in this path does not exist, so the file cannot be created.
    ui::SetSaveFileHandler(
        [&](ui::FileFilter) { return std::optional((folder / "none" / "x.csv").string()); });
    Click(dialog, D::IDC_EXPORT);
    // Earlier messages are still recorded, so the last one is looked at.
    EXPECT_EQ(boxes.Shown().back().text, "Save File Failed");
}

TEST_F(RicohWaveSettingTest, TheSelectedWaveIsDrawnRed) {
    D dialog(frame, nullptr);
    // The place of the pixel checked below follows from the size of the graph, so the dialog is
    // given a fixed one.
    dialog.resize(1000, 700);
    // wave 1: one flat step at level 10 for 10 µs
    Set(dialog, D::kTimeIds[0], "10");
    Set(dialog, D::kLevelIds[0], "10");
    // Generate puts the edits into the drawing without a change of wave.
    Click(dialog, D::IDC_GENERATE);
    auto* graph = dialog.findChild<QWidget*>("RicohWaveGraph");
    ASSERT_TRUE(graph);
    dialog.show();
    QApplication::processEvents();
    // the geometry of the paint: 11 time units across, 14 volt units up
    const int L = 70, R = graph->width() - 50, T = 30;
    // The baseline of the upper of two plots: with a height of 430 it is 430 - 200 - 50 = 180.
    const int Bu = graph->height() - (graph->height() - T) / 2 - 50;
    // Time 5 at level 10, halfway along the step. A width of 780 gives 660 / 11 * 5 = 300 and x =
    // 370; a height of 430 gives 150 / 14 * 10 = 100 and y = 80. Dividing first keeps whole pixels
    // for a unit.
    const QPoint middle(L + (R - L) / 11 * 5, Bu - (Bu - T) / 14 * 10);
    const QImage selected = graph->grab().toImage();
    EXPECT_EQ(selected.pixelColor(middle), QColor(255, 0, 0));
    // Wave 1 is still drawn at the same place when wave 2 is selected, but in its own colour.
    ui::FindControl<QComboBox>(&dialog, D::IDC_WAVE)->setCurrentIndex(1);
    const QImage other = graph->grab().toImage();
    EXPECT_EQ(other.pixelColor(middle), QColor(61, 125, 68));
    other.save(QString::fromStdString((folder / "graph.png").string()));
}

TEST_F(RicohWaveSettingTest, CtrlLettersRunFrameCommandsAndArrowsJog) {
    D dialog(frame, nullptr);
    dialog.show();
    auto* edit = ui::FindControl<QLineEdit>(&dialog, D::kTimeIds[0]);
    edit->setFocus();
    // Left would move the cursor to 1 if the key reached the edit.
    edit->setCursorPosition(2);
    auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, code, modifiers);
        QApplication::sendEvent(edit, &event);
    };
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    key(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(edit->cursorPosition(), 2);
    const auto calls = frame.Calls();
    // The frame is given Windows key codes: 17 is Ctrl, 82 is R and 37 the left arrow. The command
    // for Ctrl+R runs before its KeyDown is passed on, and R has no KeyUp because its release is
    // not sent.
    EXPECT_EQ(calls, (std::vector<std::string>{"KeyDown 17", "RunCommand 32784", "KeyDown 82", "KeyUp 17",
                                               "KeyDown 37", "KeyUp 37"}));
}

} // namespace
