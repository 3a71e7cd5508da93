// The machine the other figures come from: its processor and what one core copies with memcpy, so that
// every figure can be read beside the machine it was measured on. scripts/bench.sh runs it first.
//
// Summary: "processor" is the model the system names, "memcpy-gb-per-second" the median of the copies of
// 256 MiB on one core (the buffers written once before, as the passes' buffers are).

#include "bench/benchsupport.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The first "model name" of the system's processor list, or "unknown".
std::string ProcessorModel() {
    std::ifstream cpus("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpus, line))
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos && colon + 2 <= line.size())
                return line.substr(colon + 2);
        }
    return "unknown";
}

} // namespace

int main() {
    std::printf("processor: %s\n", ProcessorModel().c_str());
    std::printf("memcpy-gb-per-second: %.2f (one core)\n", benchsupport::MemcpyBytesPerSecond() / 1e9);
    return 0;
}
