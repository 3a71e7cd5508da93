/*
 * Prepares the machine for a test print, runs the test and puts the settings back.
 * BeginTestSettings and EndTestSettings bracket the run and pass the operator's white head style
 * between them in a small state value. TestPrintProc runs in between on a constant settings
 * snapshot: it configures the head interface, then the boards, with waits around each, and hands
 * over to the job's factory.
 */
#include "testprint/testprintproc.h"

#include "device/boardsetup.h"
#include "device/deviceinterface.h"
#include "machine/services.h"
#include "params/calisets.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/threadpriority.h"
#include "testprint/testfactory.h"

#include <chrono>
#include <thread>

namespace testprint {

// These are defined here because the header only forward declares the factory class, and
// unique_ptr needs the complete type to delete it.
TestPrintJob::TestPrintJob() = default;
TestPrintJob::~TestPrintJob() = default;
TestPrintJob::TestPrintJob(TestPrintJob&&) noexcept = default;
TestPrintJob& TestPrintJob::operator=(TestPrintJob&&) noexcept = default;

TestSettingsState BeginTestSettings(std::int32_t bitsPerPixel) {
    TestSettingsState state;
    PrintParam* param = GetPrintParam();
    if (!param)
        return state;
    LoadHoriErrSet(bitsPerPixel);
    param->ReversePrintFlag = 0;
    SaveParam();
    // `style` refers to the live field, so its value must be copied before the 0 goes in. With
    // style 2, `state` keeps 2 and the record holds 0 until EndTestSettings writes 2 back.
    auto& style = param->MachineSettings.HeadArrangement.WhiteHeadPrintStyle;
    state.whiteHeadPrintStyle = style;
    style = 0;
    PublishPrintParam();
    return state;
}

void EndTestSettings(const TestSettingsState& state) {
    PrintParam* param = GetPrintParam();
    if (!param)
        return;
    param->MachineSettings.HeadArrangement.WhiteHeadPrintStyle = state.whiteHeadPrintStyle;
    param->MachineSettings.Calibration.StepFeatherIndex = 0;
    param->MachineSettings.Calibration.StepCheckOption = 0;
    SaveParam();
}

void TestPrintProc(std::unique_ptr<TestPrintJob> job, std::shared_ptr<const PrintParam> settings) {
    // An early return still frees the job, since it is held by value.
    if (!job || !job->Factory || !job->MainFrame || !job->MainFrame->services)
        return;
    TestPrintFrame& frame = *job->MainFrame;
    auto sleep = [&frame](std::chrono::milliseconds wait) {
        if (frame.sleep)
            frame.sleep(static_cast<int>(wait.count()));
        else
            std::this_thread::sleep_for(wait);
    };
    const TestPrintWaits& waits = frame.waits;
    device::CZorVanDeviceInterface* device = frame.services->Device();
    platform::EmptyWorkingSet();
    sleep(waits.beforeHeadInterface);
    // Without a device the waits and the test still run; just the hardware steps drop out.
    if (device) {
        device->ConfigureHeadInterface(job->BitsPerPixel);
        device->SetReverseBit(0);
    }
    sleep(waits.afterHeadInterface);
    if (device)
        device::SendBoardSetup(*device, waits.boardSetup);
    sleep(waits.afterBoardSetup);
    job->Factory->SetSettings(std::move(settings));
    job->Factory->RunTestPrint(frame, job->TestCode, job->TotalPassIndex, job->SpeedIndex, job->XResolution,
                               job->BitsPerPixel);
    // The factory goes through its virtual destructor with the job.
    job.reset();
}

} // namespace testprint
