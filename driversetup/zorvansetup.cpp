/*
 * Turns the command line into one driver call and an exit code. A first argument beginning with 0
 * removes the driver; otherwise the second argument names the package to install. The library is
 * reached only through the passed-in calls, so another pair can replace the real one.
 */
#include "driversetup/zorvansetup.h"

#include "driversetup/halvora.h"
#include "platform/carddriver.h"

#include <filesystem>

namespace driversetup {

DriverSetupCalls HalvoraCalls() {
    return {[](const char* path, const char* id) { return InstallDeviceDriver(path, id); },
            [](const char* id, std::uint8_t* result) { return UninstallDeviceDriver(id, result); }};
}

std::string InstallPackagePath(std::string_view argument, std::string& why) {
    if (argument.empty() || argument.front() == '-') {
        why = "refused: the package name is empty or begins with \"-\"";
        return {};
    }
    std::error_code error;
    std::filesystem::path path(argument);
    // The error_code overload reports a failed lookup as false instead of throwing, so it ends in
    // the same refusal.
    if (!std::filesystem::is_regular_file(path, error)) {
        why = "refused: the package is not an existing regular file";
        return {};
    }
    auto absolute = std::filesystem::absolute(path, error);
    if (error) {
        why = "refused: the package's path cannot be resolved";
        return {};
    }
    return absolute.lexically_normal().string();
}

int RunZorvanSetup(const std::vector<std::string>& args, const DriverSetupCalls& calls, std::ostream& err,
                   std::ostream& out) {
    const std::string hardwareId(platform::kCardHardwareId);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.empty()) {
        err << kUsage;
        return 0;
    }
    if (args[0].starts_with('0')) {
        std::uint8_t result = 0;
        if (!calls.uninstall(hardwareId.c_str(), &result))
            err << "Warning: " << kRemovalWarning << '\n';
        // The library's byte is the exit code even after a warning; it stays 0 if the call never
        // wrote it.
        return result;
    }
    if (args.size() < 2) {
        err << kUsage;
        return 0;
    }
    std::string why;
    auto package = InstallPackagePath(args[1], why);
    if (package.empty()) {
        err << "ZorvanSetup: " << why << ": " << args[1] << '\n';
        return 0;
    }
    // Installing reports 1 for success; 0 covers a failed install as well as the refusals and
    // usage exits above.
    return calls.install(package.c_str(), hardwareId.c_str()) ? 1 : 0;
}

} // namespace driversetup
