// Cardwright on the simulated card: the machine described by "simulator.ini" in the program folder stands
// where the card's driver would be. The card list is built once, before the application runs, and every
// card is closed when it ends.

#include "cardtool/cardwrightapp.h"
#include "device/pciecard.h"
#include "platform/carddriver.h"
#include "sim/simmachine.h"

#include <QApplication>

int main(int argc, char** argv) {
    sim::SimMachine machine(sim::LoadSimulatorConfig());
    platform::SetCardDriver(machine.Driver());
    auto& cards = device::PcieDeviceList();
    {
        QApplication application(argc, argv);
        cardtool::CCardwrightApp app;
        app.InitInstance();
    }
    cards.CloseAllDevices();
    platform::SetCardDriver(nullptr);
    return 0;
}
