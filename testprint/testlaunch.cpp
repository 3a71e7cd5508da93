/*
 * Starts a test print: a job that exists must pass the frame's gate before the frame takes
 * ownership of it and runs it.
 */
#include "testprint/testlaunch.h"

#include "machine/framelink.h"
#include "params/printparam.h"
#include "testprint/testfactory.h"

namespace testprint {

bool LaunchTestJob(machine::FrameLink& frame, std::unique_ptr<TestPrintJob> job,
                   const std::function<void()>& granted) {
    if (!job || !frame.OnCleanFlashReturn(kTestPrintOperation))
        return false;
    // Calling an empty std::function throws, and the default argument is an empty one.
    if (granted)
        granted();
    return frame.StartTestPrint(std::move(job));
}

bool LaunchTest(machine::FrameLink& frame, TestLauncher launcher, const TestJobValues& values) {
    return LaunchTestJob(frame, MakeTestJob(launcher, PrintParamSnapshot(), values));
}

} // namespace testprint
