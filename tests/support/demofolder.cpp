/*
 * Fills a test's program folder from the demo machine's tree and fails the test on a copy error.
 */
#include "tests/support/demofolder.h"

#include <gtest/gtest.h>

namespace testsupport {

void CopyDemoMachine(const ProgramFolder& folder) {
    std::error_code ec;
    // A file already in the folder is kept, not overwritten.
    std::filesystem::copy(
        QUILLON_DEMO_MACHINE, folder.Path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    ASSERT_FALSE(ec) << "the demo machine at " << QUILLON_DEMO_MACHINE << ": " << ec.message();
}

} // namespace testsupport
