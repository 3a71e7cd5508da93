// ZorvanSetup: installs or removes the card's driver through the driver-setup library and reports the
// result in its exit code.

#include "driversetup/zorvansetup.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return driversetup::RunZorvanSetup(args, driversetup::HalvoraCalls(), std::cerr, std::cout);
}
