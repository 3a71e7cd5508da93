// Quillon: the operator's program, on the simulated machine that stands where the card's driver would be
// ("simulator.ini" in the program folder describes it).

#include "app/quillonapp.h"
#include "params/logwriter.h"
#include "platform/carddriver.h"
#include "platform/usbtransport.h"
#include "sim/simmachine.h"
#include "ui/commandline.h"
#include "ui/messagebox.h"

#include <QApplication>

#include <utility>

namespace {

constexpr const char* kUsage =
    "usage: Quillon\n"
    "The operator's program of the printer, here on the simulated machine that \"simulator.ini\" in the\n"
    "program folder describes (the folder of the program, or QUILLON_HOME). It takes no arguments of its\n"
    "own; a second start brings the running one to the front.\n";

} // namespace

int main(int argc, char** argv) {
    if (const auto done = ui::AnswerHelp(argc, argv, kUsage))
        return *done;
    QApplication application(argc, argv);
    if (const auto done = ui::RefuseUnknownArguments(argc, argv, kUsage))
        return *done;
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
