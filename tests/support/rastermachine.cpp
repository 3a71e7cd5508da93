/*
 * Fills the settings record and replaces its head arrangement with one entry per head in each
 * list, colour by colour and group by group within a colour. Head number c * groups + g ties an
 * entry to its bits.
 */
#include "tests/support/rastermachine.h"

#include "params/printparam.h"

#include <string>

namespace testsupport {

void SetUpRasterMachine(MachineSettingsRecord& m, const RasterHeads& heads) {
    m.OutputBitWidth = heads.wordBits;
    m.OutputCardNum = 1;
    m.PrinterResolution = 360;
    m.RealPrinterResolution = 360;
    m.CaliResolutionX = 720;
    m.CaliResolutionY = 360;
    m.MmPerPulseX = 0.01;
    m.MmPerPulseY = 0.01;
    m.DataTimeoutBidi = 5000;
    m.DataTimeoutUnbidi = 5000;
    m.IgnoreBlank = 0;
    m.TaskGap = 0;
    m.CurrentPrinter.HeadManufacturer = "KM512i";
    if (heads.printVer == 1 || heads.printVer == 2)
        m.PrintVer = heads.printVer;
    auto& h = m.HeadArrangement;
    h = HeadArrangementRecord{};
    h.ColorNo = heads.colours;
    h.GroupNo = heads.groups;
    h.HeadHoleNo = heads.nozzles;
    for (int c = 0; c < heads.colours; ++c)
        for (int g = 0; g < heads.groups; ++g) {
            h.HeadArrayOrder.push_back(std::to_string(c) + "," + std::to_string(g));
            h.HeadPrintInkOrder.push_back(g);
            h.HeadHoriPosList.push_back(0);
            h.HeadLevelList.push_back(0);
            const int head = c * heads.groups + g;
            // MergeBit takes two entries a head: with 2 groups, colour 1 group 0 is head 2 and
            // gets 4 and 5 in two-bit mode, otherwise -1 and 2.
            h.MergeBit.push_back(heads.twoBits ? 2 * head : -1);
            h.MergeBit.push_back(heads.twoBits ? 2 * head + 1 : head);
            h.IsPrinted.push_back(1);
        }
}

} // namespace testsupport
