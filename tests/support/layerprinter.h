#pragma once

// A printer for the layered-printing tests: three print types over two resolutions and two pass counts,
// two directions, four speeds, four feather levels, and four colour rows with one white row in one group
// of 1280 holes.

#include "params/printparam.h"

namespace testsupport {

inline void FillLayerPrinterLists(PrintParam& p) {
    auto& lists = p.PrintModeLists;
    lists.PrintTypeDisplayList = {"Draft", "Normal", "Fine"};
    lists.PrintTypeParamList = {"0,0,0", "0,1,1", "1,1,0"};
    lists.ResolutionList = {"720*600", "720*1200"};
    lists.PassList = {"4", "8"};
    lists.DirectionList = {"Both", "One way"};
    lists.SpeedDisplayList = {"Low", "Mid", "High", "Max"};
    p.MachineSettings.FeatherSetting.FeatherLinesList = {10, 24, 32, 48};
}

inline void FillLayerPrinter(PrintParam& p) {
    FillLayerPrinterLists(p);
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = 5;
    h.WhiteColorNo = 1;
    h.GroupNo = 1;
    h.HeadHoleNo = 1280;
    h.HeadArrayOrder = {"0,0", "1,0", "2,0", "3,0", "4,0"};
    h.IsPrinted = {1, 1, 1, 1, 0};
}

} // namespace testsupport
