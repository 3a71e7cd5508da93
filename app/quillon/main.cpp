// Quillon: the operator's program, on the simulated machine that stands where the card's driver would be
// ("simulator.ini" in the program folder describes it).

#include "app/quillonapp.h"
#include "params/logwriter.h"
#include "platform/carddriver.h"
#include "platform/usbtransport.h"
#include "sim/simmachine.h"
#include "ui/messagebox.h"

#include <QApplication>

#include <utility>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // the name message boxes take as their caption; as the display name Qt would add it to every title
    QApplication::setApplicationName("Quillon");
    ui::InstallMessageBoxes(nullptr);

    sim::SimMachineConfig simulator = sim::LoadSimulatorConfig();
    for (const auto& note : simulator.notes)
        params::WriteLog(params::kCommandLog, note);
    sim::SimMachine machine(std::move(simulator));
    platform::SetCardDriver(machine.Driver());
    if (machine.UsbLink())
        platform::SetUsbTransport(machine.UsbLink());

    int result = 0;
    {
        app::CQuillonApp theApp;
        if (theApp.InitInstance())
            application.exec();
        result = theApp.ExitInstance();
    }
    platform::SetUsbTransport(nullptr);
    platform::SetCardDriver(nullptr);
    return result;
}
