// The hot folder's reader: whatever lands in the folder, the header check neither crashes nor takes a
// file whose header the loaders could not use, and the scans list only the print-file extensions.

#include "control/hotfolder.h"
#include "fuzz/fuzzsupport.h"
#include "tasks/ripfileheader.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzzsupport::ProgramFolder() / "HotFolder";
    std::filesystem::create_directories(folder);
    // The first byte picks the name the file arrives under.
    static constexpr const char* kNames[] = {"job.prn", "job.PRN", "job.Prn", "job.prt", "job", ".prn"};
    const char* name = kNames[size == 0 ? 0 : data[0] % std::size(kNames)];
    const auto file = folder / name;
    fuzzsupport::WriteFile(file, fuzzsupport::Text(data, size));

    if (control::HotFolderFileValid(file)) {
        if (size < kRipHeaderBytes)
            std::abort();
        const RipFileHeader header =
            RipFileHeader::Parse(std::span<const uint8_t, kRipHeaderBytes>(data, kRipHeaderBytes));
        if (CheckRipHeader(header, static_cast<int64_t>(size) - kRipHeaderBytes) != RipHeaderFault::None)
            std::abort();
    }
    std::vector<std::string> files;
    control::ScanHotFolderByTime(folder.string(), files);
    control::FileSettle settle;
    control::ScanHotFolder(folder.string(), files, settle);
    control::ScanHotFolder(folder.string(), files, settle);
    if (files.size() != (control::IsHotFolderFile(file.string()) ? 1u : 0u))
        std::abort();
    std::filesystem::remove(file);
    return 0;
}
