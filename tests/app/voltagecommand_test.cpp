// The frame's voltage command on the simulated machine: the service password first, then the head
// voltage dialog, which polls the boards through the frame's device and feedback thread.

#include "headdrive/servicepassword.h"
#include "headdrivewin/dlgpasswordinput.h"
#include "headdrivewin/voltagepages.h"
#include "headdrivewin/voltagesetcrl.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/simmachine_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace hd = headdrive;
using headdrivewin::CVoltageSetCrl;

// Gives every test a running simulated machine and a recorder that answers message boxes with No.
// The machine is a member, so it is up before the test body calls StartProgram.
class VoltageCommandTest : public testsupport::ProgramTest {
protected:
    // Password answers are set through a free function and would outlast the test, so they are
    // emptied here before the program itself is torn down.
    void TearDown() override {
        headdrivewin::SetPasswordAnswers({});
        ProgramTest::TearDown();
    }
    // Runs the command; while its dialog is open, the texts of the current page's first column once the
    // poll has shown K and C, then the dialog is closed.
    std::vector<std::string> RunAndRead(app::CMainFrame* frame) {
        std::vector<std::string> texts;
        // Queued before the command because the dialog is modal: RunCommand comes back only once
        // the dialog closes, so the reading has to happen inside the dialog's own event loop. With
        // no voltage dialog open the cast yields null and texts stays empty.
        QTimer::singleShot(0, [&texts] {
            auto* dialog = qobject_cast<CVoltageSetCrl*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QLineEdit* k0 = dialog->CurrentPage()->Cell(hd::CellIndex(hd::kRowK, 0));
            QLineEdit* c0 = dialog->CurrentPage()->Cell(hd::CellIndex(hd::kRowC, 0));
            // The wait is bounded: after 5 seconds the cells are read as they stand, so a silent
            // poll shows up as N/A in the comparison and the dialog still closes.
            ui::WaitPumpingUntil([&] { return k0->text() != "N/A" && c0->text() != "N/A"; }, 5000);
            texts = {k0->text().toStdString(), c0->text().toStdString()};
            dialog->reject();
        });
        frame->RunCommand(32900);
        // If no dialog ran an event loop, the timer is still pending and holds a reference to the
        // local texts; it has to fire before this function returns.
        QApplication::processEvents();
        return texts;
    }

    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::No};
};

TEST_F(VoltageCommandTest, TheDeliveredPasswordIsReplacedThenTheDialogShowsWhatTheBoardsHold) {
    Printer printer = BasicPrinter("Demo");
    printer.keys["Intercommunication"] = "1";
    printer.keys["HeadManufacturer"] = "KM1024";
    printer.keys["MinJetVoltageVal"] = "15";
    printer.keys["MaxJetVoltageVal"] = "26";
    printer.listKeys["HeadArrayOrder"] = "0,0&1,0&2,0&3,0";
    printer.listKeys["VoltBit"] = "0,1,2,3";
    app::CMainFrame* frame = StartProgram(printer, "voltage");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitForState(frame, machine::state::kReady));
    // Voltages travel in tenths of a volt: 205 and 210 sent here must come back as 20.5 for K and
    // 21.0 for C.
    frame->Device()->SendCommand(hd::kHeadVoltageCommand, 0, 205, 210, -1, 0);
    folder.Write(hd::kPasswordFileName, hd::MakePasswordLine("service", true, hd::kMinPasswordRounds));

    headdrivewin::SetPasswordAnswers(
        {.entry = [] { return std::optional<std::string>("wrong"); }, .newPassword = {}});
    {
        // This inner recorder counts only the boxes of the wrong attempt, so exactly one is
        // expected.
        testsupport::MessageBoxRecorder boxes;
        EXPECT_TRUE(RunAndRead(frame).empty()) << "a wrong password opens nothing";
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(res::kServicePasswordWrong));
    }

    headdrivewin::SetPasswordAnswers(
        {.entry = [] { return std::optional<std::string>("service"); },
         .newPassword =
             [] { return std::optional(std::pair<std::string, std::string>("site-pw", "site-pw")); }});
    EXPECT_EQ(RunAndRead(frame), (std::vector<std::string>{"20.5", "21.0"}));
    // Reading the file again shows that the replacement reached the disk and not just the running
    // program.
    const auto line = hd::ParsePasswordFile(folder.Read(hd::kPasswordFileName));
    EXPECT_EQ(line.kind, hd::PasswordLine::Kind::Hashed);
    EXPECT_FALSE(line.isDefault);
    EXPECT_TRUE(hd::PasswordMatches(line, "site-pw"));
}

} // namespace
