// Cardwright on the simulated card: the machine described by "simulator.ini" in the program folder stands
// where the card's driver would be. The card list is built once, before the application runs, and every
// card is closed when it ends.

#include "cardtool/cardwrightapp.h"
#include "device/pciecard.h"
#include "platform/carddriver.h"
#include "sim/simmachine.h"

#include "ui/commandline.h"

#include <QApplication>

namespace {

constexpr const char* kUsage =
    "usage: Cardwright\n"
    "The register tool of the PCIe card: one dialog on the card found at start, here the simulated card\n"
    "that \"simulator.ini\" in the program folder describes. It takes no arguments of its own.\n";

} // namespace

int main(int argc, char** argv) {
    if (const auto done = ui::AnswerHelp(argc, argv, kUsage))
        return *done;
    sim::SimMachine machine(sim::LoadSimulatorConfig());
    platform::SetCardDriver(machine.Driver());
    auto& cards = device::PcieDeviceList();
    int result = 0;
    {
        QApplication application(argc, argv);
        if (const auto done = ui::RefuseUnknownArguments(argc, argv, kUsage)) {
            result = *done;
        } else {
            cardtool::CCardwrightApp app;
            app.InitInstance();
        }
    }
    cards.CloseAllDevices();
    platform::SetCardDriver(nullptr);
    return result;
}
