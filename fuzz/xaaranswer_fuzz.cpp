// A Xaar 382 head's answer as the board link keeps it (any 64 characters, zeros included): the head
// command dialog reads its fields at fixed places, whatever the head sent.

#include "headdrive/xaar382.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto info = headdrive::XaarHeadInfo(reply);
    const auto status = headdrive::XaarHeadStatus(reply);
    for (const auto& field : info)
        if (field.size() > 6 || field.find('\0') != std::string::npos)
            std::abort();
    // the Vtrim field: two characters at most, two spaces and a value of one signed byte
    const std::string& vtrim = status[4];
    const auto gap = vtrim.find("  ");
    if (gap == std::string::npos || gap > 2)
        std::abort();
    const int value = std::atoi(vtrim.c_str() + gap + 2);
    if (value < -128 || value > 127)
        std::abort();
    (void)headdrive::XaarBankIsDual(reply);
    if (headdrive::XaarChannelAnswer(reply).size() > 2)
        std::abort();
    return 0;
}
