// The debug dialog's command files: any file gives packets with their check byte, or lines skipped.

#include "devicewin/pciedebug.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(fuzzsupport::Text(data, size))};
    const auto contents = devicewin::ReadCommandFile(in);
    if (contents.packets.size() + contents.shortLines.size() > size / 15 + 1)
        std::abort();
    if (!contents.shortLines.empty())
        (void)devicewin::ShortLinesMessage(contents.shortLines);
    return 0;
}
