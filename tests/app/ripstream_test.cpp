// The raster stream on the running program: the client plays the outside raster image processor over
// the channel and the shared block, the program opens its settings dialog, adds the "RIP" task and
// starts the stream print on the simulated machine, whose heads print the streamed file's dots.

#include "app/mainframe.h"
#include "control/ripstreamlink.h"
#include "engine/print.h"
#include "engine/ripprint.h"
#include "engine/taskengine.h"
#include "enginewin/ripsetdlg.h"
#include "machine/flags.h"
#include "machine/messages.h"
#include "res/strings.h"
#include "ripclient/ripclient.h"
#include "tasks/ripfilewriter.h"
#include "taskswin/taskview.h"
#include "tests/app/printjob_fixture.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/rasterjob.h"
#include "tests/support/rastermachine.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/wait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

namespace st = machine::state;

using testsupport::kColours;
using testsupport::kNozzles;
using testsupport::kWidthPixels;
using testsupport::kWordBits;

class RipStreamFrameTest : public testsupport::ProgramTest {
protected:
    void TearDown() override {
        if (client.joinable())
            client.join();
        machine::RipStopFlag = 0;
        std::filesystem::remove_all(channelFolder);
        ProgramTest::TearDown();
    }
    static testsupport::RasterHeads Heads() {
        return {kWordBits, kNozzles, kColours, 1, kColours, kWidthPixels};
    }
    // A ready single-group, four-colour machine of 64-nozzle heads printing one pass a line band, its
    // stream link on a channel and block of this test.
    app::CMainFrame* Start() {
        Printer p = RasterPrinter();
        p.keys["MaxPrintWidth"] = "3000";
        p.keys["OriginPos"] = "200";
        char name[] = "/tmp/quillon-riplink-XXXXXX";
        channelFolder = mkdtemp(name);
        options.channel = channelFolder / "ZORVANMESSAGE";
        options.blockName = "/quillon-riplink-" + std::to_string(getpid());
        options.answerTimeoutMs = 60000;
        app::CMainFrame* frame = StartProgram(p, "riplink", [this](app::CMainFrame& frame) {
            frame.ripChannel = options.channel;
            frame.ripBlockName = options.blockName;
            // the product's engines, without the pacing pauses meant for real heads
            frame.createPrintEngine = [](const control::PrintEngineRequest& r, const PrintParam& param) {
                if (r.kind == control::PrintEngineRequest::Kind::RipStream) {
                    auto e = engine::CreateRipEngine(r.frame, r.taskView, 0, param);
                    static_cast<engine::CRipPrint&>(*e).SetPacingSleeps(false);
                    return e;
                }
                return engine::CreateTaskEngine(r.frame, r.taskView, r.multiCopy, r.xStart, 0,
                                                r.continuousGroup, param);
            };
        });
        if (!frame || !WaitForState(frame, st::kReady))
            return nullptr;
        testsupport::SetUpRasterMachine(frame->Params()->MachineSettings, Heads());
        frame->Params()->MachineSettings.FeatherSetting.FeatherMode = 0;
        // The operator answers the dialog as soon as it shows: by default confirms its settings.
        auto* confirm = new QTimer(frame);
        QObject::connect(confirm, &QTimer::timeout, frame, [this, frame] {
            if (auto* dialog = frame->findChild<enginewin::CRipSetDlg*>(); dialog && dialog->isVisible()) {
                if (answerDialog)
                    answerDialog(*dialog);
                else
                    dialog->accept();
            }
        });
        confirm->start(20);
        return frame;
    }
    // The operator's click on a button of the dialog: mouse events as the window system delivers them.
    static void Click(QWidget* button) {
        const QPointF at = QRectF(button->rect()).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QApplication::postEvent(button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                             : Qt::NoButton,
                                                            Qt::NoModifier));
    }
    std::function<void(enginewin::CRipSetDlg&)> answerDialog;
    std::filesystem::path Job(int lines) {
        RipRasterGeometry g;
        g.Colours = kColours;
        g.Width = kWidthPixels;
        g.Lines = lines;
        g.XResolution = 720;
        g.YResolution = 360;
        const auto file = folder / "job.prn";
        EXPECT_TRUE(WriteRipFile(file, MakeRipHeader(g), testsupport::FillRasterLine));
        return file;
    }
    // Runs `work` on a thread of its own while this thread keeps the window alive until it is done.
    void Run(std::function<void()> work) {
        std::atomic<bool> done{false};
        client = std::thread([&] {
            work();
            done = true;
        });
        ASSERT_TRUE(ui::WaitPumpingUntil([&] { return done.load(); }, 60000));
        client.join();
    }

    static sim::SimMachineConfig Config() {
        auto config = testsupport::FastMachine();
        config.boards.bytesPerColumn = kNozzles * kWordBits / 8;
        config.boards.keepHeadData = true;
        config.boards.passDataWaitMs = 60'000;
        return config;
    }
    testsupport::SimulatedMachine machine_{Config()};
    testsupport::MessageBoxRecorder boxes;
    std::filesystem::path channelFolder;
    ripclient::Options options;
    std::thread client;
    std::vector<ripclient::Answer> answers;
};

TEST_F(RipStreamFrameTest, StreamedJobBecomesTheRipTaskAndPrintsTheFilesDots) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto file = Job(200);
    options.blockBytes = 2000; // many chunks, none a whole number of lines
    bool streamed = false;
    std::string error;
    Run([&] {
        streamed = ripclient::StreamRipFile(
            file, options, [&](const ripclient::Answer& a) { answers.push_back(a); }, &error);
    });
    EXPECT_TRUE(streamed) << error;
    // The stream print thread ran the job and the machine is back to ready.
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return frame->MachineState() == st::kReady; }, 30000));
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.front().code, machine::kRipLinkHeader);
    EXPECT_EQ(answers.back().code, machine::kRipLinkEnd);
    for (const auto& answer : answers)
        EXPECT_EQ(answer.result, 1) << answer.code;
    const auto& tasks = frame->TaskList()->List().Tasks;
    ASSERT_FALSE(tasks.empty());
    EXPECT_EQ(tasks.back()->FilePath, "RIP");
    EXPECT_FALSE(frame->RipLink().IsRipStreamActive()) << "the end of the data clears the stream";
    testsupport::ExpectHeadDotsEqualRaster(machine_.Boards().HeadPasses(), Heads(), 200);
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
    boxes.Clear();
}

// The settings dialog is answered by the operator's clicks while the print message waits for it, and it
// keeps the other windows from the operator meanwhile: Cancel there tells the sender that its job is not
// printed, OK prints the next stream.
TEST_F(RipStreamFrameTest, TheOperatorAnswersTheDialogAndACancelTellsTheSender) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto file = Job(100);
    int clickOn = enginewin::CRipSetDlg::IDCANCEL;
    bool modal = false;
    answerDialog = [&clickOn, &modal](enginewin::CRipSetDlg& dialog) {
        modal = dialog.windowModality() == Qt::ApplicationModal;
        if (auto* button = ui::FindControl<QPushButton>(&dialog, clickOn); button && clickOn != 0) {
            Click(button);
            clickOn = 0; // one click an answer
        }
    };
    std::string error;
    bool streamed = true;
    Run([&] { streamed = ripclient::StreamRipFile(file, options, {}, &error); });
    EXPECT_FALSE(streamed);
    EXPECT_TRUE(modal);
    EXPECT_NE(error.find("did not take the job"), std::string::npos) << error;
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_TRUE(frame->TaskList()->List().Tasks.empty()) << "no RIP task for a cancelled stream";

    clickOn = enginewin::CRipSetDlg::IDOK;
    Run([&] { streamed = ripclient::StreamRipFile(file, options, {}, &error); });
    EXPECT_TRUE(streamed) << error;
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return frame->MachineState() == st::kReady; }, 30000));
    ASSERT_EQ(frame->TaskList()->List().Tasks.size(), 1u);
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
}

// While a print message waits for the operator's settings the program answers its other senders: a cancel
// is served, a second stream's header is refused at once, and a second client cannot take the shared block
// from the first. Once the operator cancels, the first sender learns that its job is not printed.
TEST_F(RipStreamFrameTest, OtherSendersAreAnsweredWhileTheSettingsWait) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto file = Job(100);
    // The operator cancels once the other senders have had their answers (the print message waits inside
    // this thread's loop meanwhile).
    std::atomic<bool> shown{false}, sideDone{false}, clicked{false};
    answerDialog = [&](enginewin::CRipSetDlg& dialog) {
        shown = true;
        if (sideDone && !clicked.exchange(true))
            Click(ui::FindControl<QPushButton>(&dialog, enginewin::CRipSetDlg::IDCANCEL));
    };
    std::string firstError;
    std::atomic<bool> firstDone{false};
    std::thread first([&] {
        EXPECT_FALSE(ripclient::StreamRipFile(file, options, {}, &firstError));
        firstDone = true;
    });
    ripclient::Options quick = options;
    quick.answerTimeoutMs = 5000;
    std::optional<std::int64_t> cancelAnswer, headerAnswer;
    std::string secondError;
    bool secondOpened = true;
    std::thread side([&] {
        for (int i = 0; i < 3000 && !shown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ripclient::RipClient second(quick);
        secondOpened = second.Open(&secondError);
        std::string ignored;
        ripclient::SendRipCode(machine::kRipLinkCancel, quick,
                               [&](const ripclient::Answer& a) { cancelAnswer = a.result; }, &ignored);
        ripclient::Options other = quick;
        other.blockName += "-other";
        ripclient::RipClient third(other);
        if (third.Open(&ignored)) {
            const auto header = testsupport::ReadFile(file);
            third.Place(reinterpret_cast<const std::uint8_t*>(header.data()), kRipHeaderBytes);
            headerAnswer = third.Send(machine::kRipLinkHeader, kRipHeaderBytes, {});
        }
        sideDone = true;
    });
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return firstDone.load(); }, 60000));
    side.join();
    first.join();
    EXPECT_FALSE(secondOpened);
    EXPECT_NE(secondError.find("another client"), std::string::npos) << secondError;
    EXPECT_EQ(cancelAnswer, 1) << "a cancel is answered while the settings wait";
    EXPECT_EQ(headerAnswer, 0) << "a second stream's header is refused at once";
    EXPECT_NE(firstError.find("did not take the job"), std::string::npos) << firstError;
    EXPECT_TRUE(frame->TaskList()->List().Tasks.empty());
    boxes.Clear();
}

// Cancel (code 2) during a stream print ends the job and the stream; a chunk announced larger than the
// shared block is refused by the job.
TEST_F(RipStreamFrameTest, CancelDuringTheStreamPrintAndAnOversizedChunk) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto file = Job(4000);
    const auto bytes = testsupport::ReadFile(file);
    options.blockBytes = 4096;
    ripclient::RipClient rip(options);
    std::string error;
    ASSERT_TRUE(rip.Open(&error)) << error;
    auto send = [&](int code, std::int64_t count) {
        std::optional<std::int64_t> answer;
        Run([&] { answer = rip.Send(code, count, {}); });
        return answer;
    };
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ASSERT_TRUE(rip.Place(data, kRipHeaderBytes));
    EXPECT_EQ(send(machine::kRipLinkHeader, kRipHeaderBytes), 1);
    EXPECT_EQ(send(machine::kRipLinkPrint, kRipHeaderBytes), 1);
    ASSERT_NE(frame->RipStreamJob(), nullptr) << "the stream print runs and took the header";
    EXPECT_EQ(frame->MachineState(), st::kPrinting);
    EXPECT_TRUE(frame->RipLink().IsRipStreamActive());
    EXPECT_FALSE(frame->RipStreamJob()->ReceiveRipChunk(rip.BlockBytes() + 1));
    EXPECT_EQ(send(machine::kRipLinkData, rip.BlockBytes() + 1), 0) << "the sender learns the job took nothing";

    boxes.Clear();
    EXPECT_EQ(send(machine::kRipLinkCancel, 0), 1);
    EXPECT_FALSE(frame->RipLink().IsRipStreamActive()) << "cleared at once";
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return frame->MachineState() != st::kPrinting; }, 30000));
    const auto shown = boxes.Shown();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& box) {
        return box.text == res::LoadString(7);
    })) << "the Cancel command asks while printing";
    boxes.Clear();
}

} // namespace
