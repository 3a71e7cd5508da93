// The preview reader on any raster file: whatever the header and the data, MakePreviews returns one of
// its codes within bounded memory, with zoom on and off and with the special eight-colour layout.

#include "tasks/ripread.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f =
            std::filesystem::temp_directory_path() / ("quillon-fuzz-preview-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto raster = (Folder() / "job.prn").string();
    {
        std::ofstream out(raster, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const uint8_t options = size > 0 ? data[size - 1] : 0;
    PreviewInkSettings settings{.PrintHeadRowWCVMode = options & 1,
                                .WhiteColorNo = (options >> 1) & 1,
                                .ColorNo = 4,
                                .SpecialEightColor = (options >> 2) & 1,
                                .PreviewDir = (options >> 3) & 1};
    CRipRead reader(raster, 0, PreviewRect{0, 0, 300 + (options >> 4) * 40, 200}, 0, settings);
    OpenedFileInfo info;
    int rc = reader.MakePreviews((Folder() / "job_1.jpg").string(), info, (options >> 5) & 1, 4096);
    if (rc != 0 && rc != 2 && rc != 3 && rc != 5)
        __builtin_trap();
    return 0;
}
