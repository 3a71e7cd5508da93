// Opens the PCIe debug dialog (or, with --upgrade, the hardware upgrade dialog) on the simulated machine
// described by "simulator.ini" in the program folder, with a device object bound to its cards as the
// program has one. Until the main window exists, this is how the service dialogs are opened by hand.

#include "device/vqpcie.h"
#include "devicewin/dialogupgradehardware.h"
#include "devicewin/pcieykdebugdlg.h"
#include "params/printparam.h"
#include "platform/carddriver.h"
#include "sim/simmachine.h"
#include "ui/commandline.h"
#include "ui/messagebox.h"

#include <QApplication>

#include <cstring>

namespace {

constexpr const char* kUsage =
    "usage: pciedebugdemo [--upgrade]\n"
    "Opens the PCIe debug dialog, or with --upgrade the hardware upgrade dialog, on "
    "the simulated machine.\n";

} // namespace

int main(int argc, char** argv) {
    if (const auto done = ui::AnswerHelp(argc, argv, kUsage))
        return *done;
    QApplication app(argc, argv);
    if (const auto done = ui::RefuseUnknownArguments(argc, argv, kUsage, {"--upgrade"}))
        return *done;
    // the name message boxes take as their caption; as the display name Qt would add it to every title
    QApplication::setApplicationName("Quillon");
    ui::InstallMessageBoxes(nullptr);
    bool upgrade = argc > 1 && std::strcmp(argv[1], "--upgrade") == 0;

    sim::SimMachine machine(sim::LoadSimulatorConfig());
    platform::SetCardDriver(machine.Driver());
    PrintParam* settings = GetPrintParam();
    int result = 0;
    {
        device::CVqPCIE device;
        device.ReconnectDevice();
        if (upgrade) {
            devicewin::CDialogUpgradeHardware dialog;
            result = dialog.exec();
        } else {
            devicewin::CPcieYkDebugDlg dialog(nullptr, &device);
            result = dialog.exec();
        }
    }
    DestroyPrintParam(settings);
    platform::SetCardDriver(nullptr);
    return result == QDialog::Accepted || result == QDialog::Rejected ? 0 : 1;
}
