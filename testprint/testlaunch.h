#pragma once

// How a launcher starts a test print, the same for the main window's test commands and the calibration
// dialogs: the family is chosen first (MakeTestJob); only a job that can run passes the machine's gate
// (door question, idle flashing ended, operation 7); then the test-print thread takes it.
//
//   testprint::LaunchTest(frame, testprint::TestLauncher::NozzleCheck);
//   testprint::LaunchTestJob(frame, MakeTestJob(L::FeedStep, settings), [&] { ApplyStepCheckSettings(...);
//   });

#include "testprint/familychoice.h"

#include <functional>
#include <memory>

namespace machine {
class FrameLink;
}

namespace testprint {

// Passes the gate with `job` and starts it; `granted` runs between the two (what must change only once
// the machine allowed the test). False, the machine's state untouched, for a null job; false when the
// gate refused or the thread could not start.
bool LaunchTestJob(machine::FrameLink& frame, std::unique_ptr<TestPrintJob> job,
                   const std::function<void()>& granted = {});

// The test of `launcher` on the settings in use, with the family of the head layout.
bool LaunchTest(machine::FrameLink& frame, TestLauncher launcher, const TestJobValues& values = {});

} // namespace testprint
