// "output.dat": a count and day records, times in either form.

#include "tasks/history.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tasks::OutputDayRecord> days;
    if (tasks::ReadOutputStatistics({reinterpret_cast<const char*>(data), size}, days) &&
        tasks::WriteOutputStatistics(days).size() != 4 + days.size() * 20)
        __builtin_trap();
    return 0;
}
