#pragma once

// The driver installer's command line: a first argument beginning with "0" removes the card's driver,
// any other first argument with a second one installs the package that the second names; the exit code
// reports the result.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace driversetup {

// The driver-setup library's calls, so that tests can stand in for it.
struct DriverSetupCalls {
    std::function<bool(const char* path, const char* hardwareId)> install;
    std::function<bool(const char* hardwareId, std::uint8_t* result)> uninstall;
};

// The library itself.
DriverSetupCalls HalvoraCalls();

inline constexpr std::string_view kRemovalWarning = "Not all devices un-installed";

// What the program prints on standard error when its arguments ask for nothing (none, or an install
// without the package): how to call it and what its exit code means.
inline constexpr std::string_view kUsage =
    "usage: ZorvanSetup 0              remove the PCIe card's driver\n"
    "       ZorvanSetup 1 PACKAGE      install the driver package PACKAGE for the card\n"
    "A first argument beginning with \"0\" removes, any other installs. The exit code of a removal is the\n"
    "driver-setup library's result byte; of an installation 1 when the driver was installed, 0 when not.\n";

// Runs the command line (without the program's name) and returns the exit code: 0 without an action (the
// usage then goes to `err`, or to `out` when the one argument is "--help" or "-h"); for a removal the
// library's result byte; for an installation 1 when it succeeded, else 0. Warnings and refusals go to
// `err`. A call that asks for nothing keeps exit code 0, the code of an installation that did not take
// place: 1 says installed, so a code for the mistake could be read as success.
int RunZorvanSetup(const std::vector<std::string>& args, const DriverSetupCalls& calls, std::ostream& err,
                   std::ostream& out);

// The package an installation may hand on: an existing regular file whose name does not begin with "-",
// as an absolute path; empty (with the reason in `why`) otherwise.
std::string InstallPackagePath(std::string_view argument, std::string& why);

} // namespace driversetup
