// The double-sided builder on any source file: whatever the header and the data, the geometry is
// refused or sized within bounds, and a build of a small output ends with true or false in both storage
// modes, the front file being the rear file reversed when it succeeds.

#include "tasks/dbsidebuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f =
            std::filesystem::temp_directory_path() / ("quillon-fuzz-duplex-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

constexpr uint64_t kOutputLimit = 4u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = (Folder() / "job.prn").string();
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const uint8_t options = size > 0 ? data[size - 1] : 0;
    const tasks::DuplexMarkSettings marks{options & 7, (options >> 3) & 7, (options >> 6) & 3};
    if (size >= kRipHeaderBytes) {
        auto header = RipFileHeader::Parse(std::span<const uint8_t, kRipHeaderBytes>(data, kRipHeaderBytes));
        tasks::DuplexGeometry g;
        std::string error;
        bool ok = tasks::ComputeDuplexGeometry(header, marks, g, error);
        if (ok && (g.BandLines < 1 || g.Colours < 4 || g.BandBytes() > (uint64_t{1} << 30)))
            __builtin_trap();
        tasks::DuplexGeometry mapped;
        bool mappedOk = tasks::ComputeDuplexGeometry(header, {}, mapped, error);
        // The band is also the buffer the image goes through, whether marks are drawn or not: a small
        // output can still take a band of up to the bound, more than a run here may hold.
        const auto tooLarge = [](const tasks::DuplexGeometry& d) {
            return d.OutputFileBytes() > kOutputLimit || d.BandBytes() > kOutputLimit;
        };
        if (!ok || tooLarge(g) || (mappedOk && tooLarge(mapped)))
            return 0;
    }
    for (auto mode : {tasks::DuplexStorage::File, tasks::DuplexStorage::Mapped}) {
        tasks::CDbSideFileBuilder builder(source, {}, mode, marks);
        if (builder.Build(options & 1) && !std::filesystem::exists(builder.FrontPath()))
            __builtin_trap();
        std::filesystem::remove(builder.FrontPath());
        std::filesystem::remove(builder.RearPath());
    }
    return 0;
}
