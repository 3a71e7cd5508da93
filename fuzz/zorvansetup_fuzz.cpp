// What the driver installer takes from outside: its command line, and the stand-in library's state file.

#include "driversetup/halvora.h"
#include "driversetup/zorvansetup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f =
            std::filesystem::temp_directory_path() / ("quillon-fuzz-setup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        ::setenv("QUILLON_HOME", f.c_str(), 1);
        std::ofstream(f / "package.inf") << "[Version]\n";
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = Folder();
    std::string all(reinterpret_cast<const char*>(data), size);

    // arguments separated by NUL; the library recorded, not called
    std::vector<std::string> args;
    std::stringstream split(all);
    for (std::string arg; std::getline(split, arg, '\0');)
        args.push_back(arg);
    std::vector<std::string> installed;
    driversetup::DriverSetupCalls calls{[&](const char* path, const char*) {
                                            installed.push_back(path);
                                            return true;
                                        },
                                        [](const char*, std::uint8_t* flag) {
                                            *flag = 7;
                                            return false;
                                        }};
    std::ostringstream err;
    int code = driversetup::RunZorvanSetup(args, calls, err, err);
    if (code < 0 || code > 255)
        std::abort();
    for (const auto& path : installed)
        if (path.empty() || path.front() != '/' || !std::filesystem::is_regular_file(path))
            std::abort(); // only an existing file, as an absolute path, reaches the library

    // the same bytes as the library's state file
    std::ofstream(folder / "Halvora.ini", std::ios::binary | std::ios::trunc) << all;
    unsigned char flag = 0;
    (void)InstallDeviceDriver((folder / "package.inf").c_str(), "PCI\\VEN_10EE&DEV_0007");
    (void)UninstallDeviceDriver("PCI\\VEN_10EE&DEV_0007", &flag);
    return 0;
}
