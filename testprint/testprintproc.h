#pragma once

// The test-print thread and the settings it changes for a test. The settings steps run on the thread
// that owns the settings record (the user-interface thread): BeginTestSettings before the thread starts,
// EndTestSettings after it ended, on every path. The thread itself runs on the settings published in
// between.

#include "testprint/testprintjob.h"

#include <cstdint>
#include <memory>

struct PrintParam;

namespace testprint {

// What BeginTestSettings changed, for EndTestSettings to put back.
struct TestSettingsState {
    std::int32_t whiteHeadPrintStyle = 0;
};

// Loads the horizontal errors of the job's bits per pixel, clears the mirror flag and saves the settings;
// then publishes WhiteHeadPrintStyle 0 for the test without saving it, so that the file keeps the
// operator's style whatever becomes of the test.
TestSettingsState BeginTestSettings(std::int32_t bitsPerPixel);
// Puts WhiteHeadPrintStyle back, sets the step-test selections (StepFeatherIndex, StepCheckOption) to 0
// and saves.
void EndTestSettings(const TestSettingsState& state);

// The test-print thread: prepares the head interface and the boards, runs the job's test through its
// factory on `settings` and frees the job and the factory.
void TestPrintProc(std::unique_ptr<TestPrintJob> job, std::shared_ptr<const PrintParam> settings);

} // namespace testprint
