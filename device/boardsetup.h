#pragma once

// What the head boards must be told each time they start, before a print and before a test print: every
// head's target temperature and drive voltages from the printer parameters, then the flash settings
// (legacy boards) or the raster resolution (packet boards). The board type picks the form; everything
// goes out through the device object's SendCommand and SendData, and no reply is awaited.
//
// A per-head list of the parameters (JetTemp, VoltBit, Voltage, VoltageLowA, VoltageLowB,
// VoltCorrectionValue, HeadArrayOrder, Temperature by row) that is shorter than the heads need leaves the
// heads without an entry out; each such head is logged.

#include "device/deviceinterface.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace device {

// The pauses the boards need between the set-up commands. Tests set them to zero.
struct BoardSetupWaits {
    std::chrono::milliseconds betweenHeads{10};       // after each temperature or voltage command
    std::chrono::milliseconds afterTemperatures{100}; // before the voltages
    std::chrono::milliseconds settle{50};             // at the end of the whole set-up
};

// Target temperature per temperature position (JetTemp of a head), 0 where no head sets one.
using HeadTemperatureTable = std::array<std::uint8_t, 64>;

// The table from the head layout. `lastColourRow` is the last colour row that takes its own
// Temperature entry: 7 on packet boards, 5 on legacy boards. White rows take entry 6, except on the
// layout of six colours with two white rows and an oil row, whose white rows print colour.
HeadTemperatureTable BuildHeadTemperatureTable(const PrintParam& settings, int lastColourRow);

// The whole set-up by board type ("UV_PCIE_V3" and "UV_USB_V3": SendHeadSetupV3; "UV_USB": the legacy
// commands and tables; any other: nothing). Always true.
bool SendBoardSetup(CZorVanDeviceInterface& device, const BoardSetupWaits& waits = {});
// Packet boards: temperatures (when UVLampCtrl is 1), voltages by head type, raster resolution; KM1024i
// and KM1024a heads go to SendKM1024HeadSetup. True.
bool SendHeadSetupV3(CZorVanDeviceInterface& device, const BoardSetupWaits& waits = {});
// KM1024i and KM1024a heads: temperatures, then each pair of heads' voltages as one corrected block,
// then the raster resolution. True.
bool SendKM1024HeadSetup(CZorVanDeviceInterface& device, const BoardSetupWaits& waits = {});

} // namespace device
