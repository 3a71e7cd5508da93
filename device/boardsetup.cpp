#include "device/boardsetup.h"

#include "device/boardpacket.h"
#include "device/devicelog.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/voltageink.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace device {

namespace {

constexpr int kPositions = 64;
constexpr int kLegacyVoltagePositions = 32;
constexpr int kPairs = kPositions / 2;
constexpr int kWhiteTemperatureEntry = 6;
constexpr int kLastLegacyColourRow = 5;
constexpr int kLastColourRowBesideWhite = 5;
constexpr int kLastPacketColourRow = 7;

// Command codes of the set-up.
constexpr int kHeadTemperature = 3542;
constexpr int kHeadVoltage = 3545;
constexpr int kRasterResolution = 836;
constexpr int kLegacyFlash = 3048;
constexpr int kLegacyTemperatureTable = 3084;
constexpr int kLegacyVoltageTable = 3062;
constexpr int kLegacyRowTemperature = 3034; // 3034 to 3039: colour rows 0 to 5

using VoltageTable = std::array<std::int32_t, kPositions>;
using LegacyVoltageTable = std::array<std::uint8_t, kLegacyVoltagePositions>;

// Head types whose boards take the voltages of two neighbouring positions in one command.
constexpr std::string_view kPairTypes[] = {"KM512",   "KM512i",    "KM1024",    "KM512-2C",
                                           "KM1024i", "SG1024-2C", "SG1024-1C", "Kyocera-KJ4A"};

// The entry of a parameter list; none, with a line in the log, when the list is too short for it.
template <typename T> const T* Entry(const std::vector<T>& list, int index, const char* name) {
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        return &list[static_cast<std::size_t>(index)];
    LogCommand("Board set-up: %s has no entry %d, skipped", name, index);
    return nullptr;
}

int Command(CZorVanDeviceInterface& device, int code, int p1 = -1, int p2 = -1, int p3 = -1) {
    return device.SendCommand(code, p1, p2, p3, -1, 0);
}

void Pause(std::chrono::milliseconds wait) {
    if (wait.count() > 0)
        std::this_thread::sleep_for(wait);
}

// The Temperature entry of a colour row, or -1 when the row sets none.
int RowTemperatureEntry(int row, int colourRows, int whiteRows, int lastColourRow) {
    if (whiteRows > 0 && row >= colourRows - whiteRows)
        return kWhiteTemperatureEntry;
    const int last = whiteRows > 0 ? kLastColourRowBesideWhite : lastColourRow;
    return row <= last ? row : -1;
}

// One command per set position (position, value); positions left at 0 are not sent.
template <typename Table>
void SendSetPositions(CZorVanDeviceInterface& device, int code, const Table& table,
                      const BoardSetupWaits& waits) {
    for (std::size_t p = 0; p < table.size(); ++p) {
        if (table[p] == 0)
            continue;
        Command(device, code, static_cast<int>(p), table[p]);
        Pause(waits.betweenHeads);
    }
}

// The drive voltage of every head at its voltage position (VoltBit), for positions below the table's size.
template <typename Table> Table VoltagesByPosition(const PrintParam& settings) {
    const auto& v = settings.MachineSettings.VoltageAndInk;
    Table table{};
    for (int head = 0; head < GetHeadCount(settings); ++head) {
        const auto* position = Entry(v.VoltBit, head, "VoltBit");
        if (!position || *position < 0 || static_cast<std::size_t>(*position) >= table.size())
            continue;
        if (const auto* voltage = Entry(v.Voltage, head, "Voltage"))
            table[static_cast<std::size_t>(*position)] = static_cast<typename Table::value_type>(*voltage);
    }
    return table;
}

// Ricoh heads get none here, so their settings need no voltage lists.
void SendVoltages(CZorVanDeviceInterface& device, const PrintParam& settings, const BoardSetupWaits& waits) {
    const std::string& headType = settings.MachineSettings.CurrentPrinter.HeadManufacturer;
    if (headType == kHeadRicohGen5 || headType == kHeadRicohGen6)
        return;
    const auto table = VoltagesByPosition<VoltageTable>(settings);
    if (std::find(std::begin(kPairTypes), std::end(kPairTypes), headType) != std::end(kPairTypes)) {
        for (int q = 0; q < kPairs; ++q) {
            if (table[2 * q] == 0)
                continue;
            Command(device, kHeadVoltage, q, table[2 * q], table[2 * q + 1]);
            Pause(waits.betweenHeads);
        }
        return;
    }
    SendSetPositions(device, kHeadVoltage, table, waits);
}

// ---- KM1024 voltage pairs ----

// Correction factors of the pair's two heads; they carry over to the next pair unless a pair sets them.
struct PairFactors {
    double even = 1.0;
    double odd = 1.0;
};

// Added to the drive voltage and to the low voltages of every head of the ink type.
struct InkOffsets {
    double voltage = 0;
    double low = 0;
};

struct HeadVoltages {
    double high, lowA, lowB;
};

// Nearest whole number (halves away from zero for positive values), as a byte.
std::uint8_t RoundedByte(double value) {
    double whole = std::trunc(value + 0.5);
    if (!std::isfinite(whole))
        return 0;
    whole = std::clamp(whole, -2147483648.0, 2147483647.0);
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(whole));
}

std::optional<HeadVoltages> VoltagesOf(const VoltageAndInkRecord& v, int head, bool withLowB) {
    const auto* high = Entry(v.Voltage, head, "Voltage");
    const auto* lowA = Entry(v.VoltageLowA, head, "VoltageLowA");
    const auto* lowB = withLowB ? Entry(v.VoltageLowB, head, "VoltageLowB") : nullptr;
    if (!high || !lowA || (withLowB && !lowB))
        return std::nullopt;
    return HeadVoltages{double(*high), double(*lowA), lowB ? double(*lowB) : 0.0};
}

InkOffsets OffsetsOf(const DoubleList* inkGroup, int colourRows) {
    if (!inkGroup || colourRows < 0 || inkGroup->size() < static_cast<std::size_t>(colourRows) + 2)
        return {};
    return {10 * (*inkGroup)[static_cast<std::size_t>(colourRows)],
            10 * (*inkGroup)[static_cast<std::size_t>(colourRows) + 1]};
}

// The factors of the pair starting at head `first`: per head without an ink type, else the ink type's
// factor of the colour row when it has one. False when a list misses the pair's entry.
bool UpdateFactors(const PrintParam& settings, const DoubleList* inkGroup, int first, int evenHead,
                   int oddHead, PairFactors& factors) {
    const auto& v = settings.MachineSettings.VoltageAndInk;
    if (v.InkType == 0) {
        const auto* even = Entry(v.VoltCorrectionValue, evenHead, "VoltCorrectionValue");
        const auto* odd = Entry(v.VoltCorrectionValue, oddHead, "VoltCorrectionValue");
        if (!even || !odd)
            return false;
        factors = {*even, *odd};
        return true;
    }
    if (!inkGroup)
        return true;
    const auto* coord =
        Entry(settings.MachineSettings.HeadArrangement.HeadArrayOrder, first, "HeadArrayOrder");
    if (!coord)
        return false;
    int row = 0, group = 0;
    ParseIntPair(*coord, row, group);
    if (row >= 0 && static_cast<std::size_t>(row) < inkGroup->size())
        factors.even = factors.odd = (*inkGroup)[static_cast<std::size_t>(row)];
    return true;
}

// The block of the pair of heads `first` and `first` + 1: the board's pair index, then the head at the
// even voltage position and the other, each with its drive voltage and low voltages ("KM1024a" heads
// have no second low voltage). None when the pair is not set up.
std::optional<std::vector<std::uint8_t>> PairBlock(const PrintParam& settings, int first,
                                                   const DoubleList* inkGroup, InkOffsets offsets,
                                                   PairFactors& factors) {
    const auto& v = settings.MachineSettings.VoltageAndInk;
    const bool sevenBytes = settings.MachineSettings.CurrentPrinter.HeadManufacturer == kHeadKM1024i;
    const auto* position = Entry(v.VoltBit, first, "VoltBit");
    if (!position || *position < 0)
        return std::nullopt;
    const int evenHead = *position % 2 == 0 ? first : first + 1;
    const int oddHead = evenHead == first ? first + 1 : first;
    if (!UpdateFactors(settings, inkGroup, first, evenHead, oddHead, factors))
        return std::nullopt;
    auto even = VoltagesOf(v, evenHead, sevenBytes);
    auto odd = VoltagesOf(v, oddHead, sevenBytes);
    if (!even || !odd)
        return std::nullopt;

    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(*position / 2)};
    for (auto [head, factor] : {std::pair{*even, factors.even}, std::pair{*odd, factors.odd}}) {
        block.push_back(RoundedByte((head.high + offsets.voltage) * factor));
        block.push_back(RoundedByte((head.lowA + offsets.low) * factor));
        if (sevenBytes)
            block.push_back(RoundedByte((head.lowB + offsets.low) * factor));
    }
    return block;
}

// ---- legacy boards ----

void SendLegacyRowTemperatures(CZorVanDeviceInterface& device, const MachineSettingsRecord& m, int rows) {
    for (int row = 0; row < rows; ++row)
        if (const auto* temperature = Entry(m.Temperature, row, "Temperature"))
            Command(device, kLegacyRowTemperature + row, *temperature);
}

void SendLegacyTables(CZorVanDeviceInterface& device, const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    if (m.UVLampCtrl == 1) {
        auto temperatures = BuildHeadTemperatureTable(settings, kLastLegacyColourRow);
        device.SendData(kLegacyTemperatureTable, temperatures);
    }
    auto voltages = VoltagesByPosition<LegacyVoltageTable>(settings);
    device.SendData(kLegacyVoltageTable, voltages);
}

void SendLegacySetup(CZorVanDeviceInterface& device, const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    const int colourRows = m.HeadArrangement.ColorNo;
    // older boards, and Polaris heads on the per-row channels, take one temperature per colour row
    const bool polarisRows = m.CurrentPrinter.HeadManufacturer == "Polaris512" && m.UsbChannelsMode == 0;
    const bool oldBoards = m.PrintVer < 3;
    if (oldBoards || polarisRows) {
        const bool sixRows = (oldBoards && colourRows > 4) || (polarisRows && colourRows == 6);
        SendLegacyRowTemperatures(device, m, sixRows ? 6 : 4);
    } else {
        SendLegacyTables(device, settings);
    }
    Command(device, kLegacyFlash, m.FlashFrequency, 100 - 10 * m.FlashIntensity);
}

} // namespace

HeadTemperatureTable BuildHeadTemperatureTable(const PrintParam& settings, int lastColourRow) {
    const auto& h = settings.MachineSettings.HeadArrangement;
    // six colours with two white rows and an oil row print colour on the white rows
    const bool whiteAsColour = h.ColorNo == 6 && h.WhiteColorNo == 2 && h.OilColorNo == 1;
    const int whiteRows = whiteAsColour ? 0 : h.WhiteColorNo;
    HeadTemperatureTable table{};
    for (int row = 0; row < h.ColorNo; ++row) {
        const int entry = RowTemperatureEntry(row, h.ColorNo, whiteRows, lastColourRow);
        if (entry < 0)
            continue;
        for (int group = 0; group < h.GroupNo; ++group) {
            const int head = GetHeadIndex(settings, row, group);
            if (head < 0)
                continue;
            const auto* position = Entry(h.JetTemp, head, "JetTemp");
            if (!position || *position < 0 || *position >= kPositions)
                continue;
            if (const auto* temperature = Entry(settings.MachineSettings.Temperature, entry, "Temperature"))
                table[static_cast<std::size_t>(*position)] = static_cast<std::uint8_t>(*temperature);
        }
    }
    return table;
}

bool SendBoardSetup(CZorVanDeviceInterface& device, const BoardSetupWaits& waits) {
    if (BoardTypeIs(kBoardTypePcieV3) || BoardTypeIs(kBoardTypeUsbV3))
        SendHeadSetupV3(device, waits);
    else if (BoardTypeIs(kBoardTypeUsb))
        SendLegacySetup(device, *DeviceSettings());
    Pause(waits.settle);
    return true;
}

bool SendHeadSetupV3(CZorVanDeviceInterface& device, const BoardSetupWaits& waits) {
    const auto snapshot = DeviceSettings();
    const PrintParam& settings = *snapshot;
    const auto& m = settings.MachineSettings;
    const std::string& headType = m.CurrentPrinter.HeadManufacturer;
    if (headType == kHeadKM1024i || headType == kHeadKM1024a)
        return SendKM1024HeadSetup(device, waits);
    if (m.UVLampCtrl == 1)
        SendSetPositions(device, kHeadTemperature, BuildHeadTemperatureTable(settings, kLastPacketColourRow),
                         waits);
    Pause(waits.afterTemperatures);
    SendVoltages(device, settings, waits);
    Command(device, kRasterResolution);
    return true;
}

bool SendKM1024HeadSetup(CZorVanDeviceInterface& device, const BoardSetupWaits& waits) {
    const auto snapshot = DeviceSettings();
    const PrintParam& settings = *snapshot;
    const auto& m = settings.MachineSettings;
    if (m.UVLampCtrl == 1 || m.HeadArrangement.IfTempCtrl == 1)
        SendSetPositions(device, kHeadTemperature, BuildHeadTemperatureTable(settings, kLastPacketColourRow),
                         waits);
    Pause(waits.afterTemperatures);

    const DoubleList* inkGroup = params::InkTypeVoltageCorrections(settings);
    const InkOffsets offsets = OffsetsOf(inkGroup, m.HeadArrangement.ColorNo);
    PairFactors factors;
    for (int q = 0; q < GetHeadCount(settings) / 2; ++q) {
        auto block = PairBlock(settings, 2 * q, inkGroup, offsets, factors);
        if (!block)
            continue;
        device.SendData(kHeadVoltage, *block);
        Pause(waits.betweenHeads);
    }
    Command(device, kRasterResolution);
    return true;
}

} // namespace device
