// The main frame's side of the test prints: the hooks through which a test print reaches the frame, and
// the start of the test-print thread in the print-thread slot.

#include "app/mainframe.h"

#include "machine/machinestate.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/windowtexts.h"
#include "testprint/testfactory.h"
#include "testprint/testlaunch.h"
#include "testprint/testprintproc.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QPointer>
#include <QThread>

namespace app {

namespace {

using testprint::TestLauncher;

// The commands of the test prints and the launcher each one is.
constexpr std::pair<int, TestLauncher> kTestCommands[] = {
    {32791, TestLauncher::NozzleCheck},
    {32875, TestLauncher::PlatformLevel},
    {32878, TestLauncher::Skew},
    {32790, TestLauncher::VertArrange},
};

// The status line's text when the head layout has no pattern for the test.
constexpr int kNoTestForLayout = 24;

} // namespace

void CMainFrame::SetUpTestPrints() {
    for (const auto& [command, launcher] : kTestCommands)
        SetCommandHandler(command, [this, launcher = launcher] { LaunchTestPrint(launcher); });
    testPrint_ = std::make_unique<testprint::TestPrintFrame>();
    testprint::TestPrintFrame& t = *testPrint_;
    t.services = this;
    // The checks and the media edge belong to the frame's thread (they read its settings record).
    t.checkPrintWidth = [this](std::int32_t width, const TaskRecord& task) {
        bool fits = false;
        RunOnFrame(this, [&] { fits = validator_ && validator_->CheckPrintWidth(width, task); });
        return fits;
    };
    t.checkPrintLength = [this](std::int32_t lines, const TaskRecord& task) {
        bool fits = false;
        RunOnFrame(this, [&] { fits = validator_ && validator_->CheckPrintLength(lines, task); });
        return fits;
    };
    t.sendSeriesAxisSetup = [this] {
        RunOnFrame(this, [this] {
            if (maintenance_)
                maintenance_->SendSeriesAxisSetup();
        });
    };
    t.onReset = [this] { commands_->OnReset(); };
    t.mediaEdge = [this] {
        std::int32_t edge = -1;
        RunOnFrame(this, [&] { edge = validator_ ? validator_->MeasuredMediaStart : -1; });
        return edge;
    };
    t.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    t.waits = waits_.testPrint;
}

bool CMainFrame::OnCleanFlashReturn(int operationType) {
    if (!AskDoorSignal())
        return false;
    if (gate_.MachineState() == machine::state::kIdleFlashing) {
        if (params_ && params_->SystemSettings.IsDebug != 0)
            params::WriteLog(params::kCommandLog, "OnCleanFlashReturn--TestPrintProc", true);
        if (!LeaveIdleFlashing())
            return false;
    }
    return gate_.RequestOperation(static_cast<machine::OperationType>(operationType));
}

// The family is chosen before the gate: a layout without a pattern for the test asks nothing of the
// machine and leaves its state alone.
void CMainFrame::LaunchTestPrint(TestLauncher launcher) {
    auto job = testprint::MakeTestJob(launcher, PrintParamSnapshot());
    if (!job) {
        ShowPromptLine(ui::DialogText(res::kMainWindow, res::kStaticTexts + kNoTestForLayout));
        return;
    }
    testprint::LaunchTestJob(*this, std::move(job));
}

bool CMainFrame::StartTestPrint(std::unique_ptr<testprint::TestPrintJob>&& given) {
    std::unique_ptr<testprint::TestPrintJob> job = std::move(given);
    if (startTestPrint)
        return startTestPrint(std::move(job));
    // A job that cannot run gives the machine back at once; the settings are not touched.
    if (!job || !job->Factory || PrintThreadRunning()) {
        params::WriteLog(params::kCommandLog, "test print: not started");
        gate_.SetMachineState(machine::state::kReady, res::kStateReady);
        return false;
    }
    if (!job->MainFrame)
        job->MainFrame = testPrint_.get();
    const testprint::TestSettingsState saved = testprint::BeginTestSettings(job->BitsPerPixel);
    std::shared_ptr<const PrintParam> settings = PrintParamSnapshot();
    auto shared = std::make_shared<std::unique_ptr<testprint::TestPrintJob>>(std::move(job));
    QPointer<CMainFrame> self(this);
    const bool started = RunInPrintSlot([shared, settings, saved, self] {
        testprint::TestPrintProc(std::move(*shared), settings);
        ui::PostToGui(self, [saved] { testprint::EndTestSettings(saved); });
    });
    if (!started) {
        testprint::EndTestSettings(saved);
        gate_.SetMachineState(machine::state::kReady, res::kStateReady);
    }
    return started;
}

} // namespace app
