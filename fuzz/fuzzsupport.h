#pragma once

// What the fuzz programs share: a program folder of their own (a temporary folder that QUILLON_HOME
// names, so the settings readers find their files there) and a quick file write.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzsupport {

inline const std::filesystem::path& ProgramFolder() {
    static const std::filesystem::path folder = [] {
        // QUILLON_FUZZ_FOLDER when set (scripts/sanitize.sh removes it afterwards); else a folder named
        // after the process, memory-backed where possible, since the savers sync every file they write
        // the environment is read and set once, on the fuzzer's only thread, before any worker starts
        std::filesystem::path f;
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        if (const char* chosen = std::getenv("QUILLON_FUZZ_FOLDER"); chosen && *chosen) {
            f = chosen;
        } else {
            std::error_code ec;
            auto base = std::filesystem::is_directory("/dev/shm", ec)
                            ? std::filesystem::path("/dev/shm")
                            : std::filesystem::temp_directory_path();
            f = base / ("quillon-fuzz-" + std::to_string(::getpid()));
        }
        std::filesystem::create_directories(f / "cfg");
        std::filesystem::create_directories(f / "test");
        ::setenv("QUILLON_HOME", f.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
        return f;
    }();
    return folder;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The logs of the program folder grow with every run; they are dropped now and then.
inline void TrimLogs() {
    static unsigned runs = 0;
    if (++runs % 512 != 0)
        return;
    std::error_code ec;
    std::filesystem::remove_all(ProgramFolder() / "test", ec);
    std::filesystem::create_directories(ProgramFolder() / "test", ec);
}

} // namespace fuzzsupport
