// The raster stream on the running program: the client plays the outside raster image processor over
// the channel and the shared block, the program opens its settings dialog, adds the "RIP" task and
// starts the stream print on the simulated machine.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "control/ripstreamlink.h"
#include "engine/print.h"
#include "enginewin/ripsetdlg.h"
#include "machine/flags.h"
#include "machine/messages.h"
#include "res/strings.h"
#include "ripclient/ripclient.h"
#include "tasks/ripfilewriter.h"
#include "taskswin/taskview.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

namespace st = machine::state;

class RipStreamFrameTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        if (client.joinable())
            client.join();
        if (app_)
            app_->ExitInstance();
        app_.reset();
        machine::FeedbackStopFlag = 0;
        machine::RipStopFlag = 0;
        std::filesystem::remove_all(channelFolder);
        ParamTest::TearDown();
    }
    app::CMainFrame* Start() {
        machine::FeedbackStopFlag = 0;
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        p.keys["MaxPrintWidth"] = "3000";
        p.keys["OriginPos"] = "200";
        p.keys["Origin"] = "1";
        p.keys["MmPerPulseX"] = "0.01";
        WriteSystemFile({p});
        char name[] = "/tmp/quillon-riplink-XXXXXX";
        channelFolder = mkdtemp(name);
        options.channel = channelFolder / "ZORVANMESSAGE";
        options.blockName = "/quillon-riplink-" + std::to_string(getpid());
        options.answerTimeoutMs = 60000;
        app::CQuillonApp::Options appOptions;
        appOptions.instanceName = QString("quillon-riplink-%1").arg(getpid());
        appOptions.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        appOptions.systemLanguage = [] { return app::kLangChinese; };
        appOptions.frameSetUp = [this](app::CMainFrame& frame) {
            frame.ripChannel = options.channel;
            frame.ripBlockName = options.blockName;
        };
        app_ = std::make_unique<app::CQuillonApp>(std::move(appOptions));
        if (!app_->InitInstance())
            return nullptr;
        auto* frame = app_->MainFrame();
        if (!ui::WaitPumpingUntil([frame] { return frame->MachineState() == st::kReady; }, 10000))
            return nullptr;
        // The operator confirms the dialog's settings as soon as it shows.
        auto* confirm = new QTimer(frame);
        QObject::connect(confirm, &QTimer::timeout, frame, [frame] {
            if (auto* dialog = frame->findChild<enginewin::CRipSetDlg*>(); dialog && dialog->isVisible())
                dialog->accept();
        });
        confirm->start(20);
        return frame;
    }
    std::filesystem::path Job(int lines) {
        RipRasterGeometry g;
        g.Width = 256;
        g.Lines = lines;
        const auto header = MakeRipHeader(g);
        const auto file = folder / "job.prn";
        EXPECT_TRUE(WriteRipFile(file, header, RipPatternFiller(RipPattern::Checker, header)));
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
        config.boards.keepHeadData = true;
        return config;
    }
    testsupport::SimulatedMachine machine{Config()};
    testsupport::MessageBoxRecorder boxes;
    std::unique_ptr<app::CQuillonApp> app_;
    std::filesystem::path channelFolder;
    ripclient::Options options;
    std::thread client;
    std::vector<ripclient::Answer> answers;
};

TEST_F(RipStreamFrameTest, StreamedJobBecomesTheRipTaskAndStartsTheStreamPrint) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const auto file = Job(200);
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
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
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
    EXPECT_EQ(send(machine::kRipLinkData, rip.BlockBytes() + 1), 1) << "the answer stays 1";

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
