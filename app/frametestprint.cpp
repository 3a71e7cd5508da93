// The main frame's side of the test prints: the hooks through which a test print reaches the frame, and
// the start of the test-print thread in the print-thread slot.

#include "app/mainframe.h"

#include "machine/machinestate.h"
#include "params/logwriter.h"
#include "res/stringids.h"
#include "testprint/testfactory.h"
#include "testprint/testprintproc.h"
#include "ui/wait.h"

#include <QPointer>
#include <QThread>

namespace app {

void CMainFrame::SetUpTestPrints() {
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
}

bool CMainFrame::StartTestPrint(std::unique_ptr<testprint::TestPrintJob> job) {
    // A job that cannot run gives the machine back at once; the settings are not touched.
    if (!job || !job->Factory || !printThreadDone_) {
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
