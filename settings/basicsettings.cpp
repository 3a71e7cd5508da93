/*
 * Ties controls of the basic page to fields of PrintParam and turns stored values into list box
 * items. Two constant tables pair a control id with an accessor that returns a reference, so one
 * row serves both to read a setting and to write it. The item functions go from a stored value to
 * a selection; a value outside the list gives no item, except for the direction boxes, which fall
 * back to their first.
 */
#include "settings/basicsettings.h"

#include "params/keytable.h"

#include <span>

namespace settings {

std::span<const BasicEdit> BasicEdits() {
    // The accessor's return type picks the variant's alternative, so integer, real and text
    // settings can share one table. The static storage keeps the returned span valid after the
    // call.
    static const BasicEdit kEdits[] = {
        {1169, FIELD(SystemSettings.IsDebug)},
        {1077, FIELD(SystemSettings.IsZoom)},
        {1095, FIELD(SystemSettings.IsAutoMaskGen)},
        {837, FIELD(SystemSettings.OfflineDebugMode)},
        {1518, FIELD(SystemSettings.IsMakeLog)},
        {1147, FIELD(MachineSettings.PrintVer)},
        {1148, FIELD(MachineSettings.Intercommunication)},
        {1149, FIELD(MachineSettings.OutputInterface)},
        {1150, FIELD(MachineSettings.HeadArrangement.HeadHoleNo)},
        {1151, FIELD(MachineSettings.HeadArrangement.ColorNo)},
        {1152, FIELD(MachineSettings.HeadArrangement.GroupNo)},
        {1153, FIELD(MachineSettings.MmPerPulseX)},
        {1154, FIELD(MachineSettings.MmPerPulseY)},
        {1377, FIELD(MachineSettings.MmPerPulseZ)},
        {801, FIELD(MachineSettings.CarriageMmPerPulse)},
        {1155, FIELD(MachineSettings.MaxAccDist)},
        {1156, FIELD(MachineSettings.CommandTimeout)},
        {1157, FIELD(MachineSettings.DataTimeoutUnbidi)},
        {1158, FIELD(MachineSettings.DataTimeoutBidi)},
        {1175, FIELD(MachineSettings.CaliResolutionX)},
        {1177, FIELD(MachineSettings.CaliResolutionY)},
        {1174, FIELD(MachineSettings.RasterRes)},
        {1167, FIELD(MachineSettings.PrinterResolution)},
        {546, FIELD(MachineSettings.RealPrinterResolution)},
        {1220, FIELD(MachineSettings.HeadArrangement.AdjustHoleMode)},
        {1076, FIELD(MachineSettings.HeadArrangement.AdjustHoleNo)},
        {1547, FIELD(MachineSettings.SpeedY)},
        {1718, FIELD(MachineSettings.FastSpeedX)},
        {1721, FIELD(MachineSettings.OutputCardNum)},
        {1159, FIELD(MachineSettings.HeadToSensorDist)},
        {1160, FIELD(MachineSettings.SensorToUvDist)},
        {1161, FIELD(MachineSettings.MediaSensorToUvDist)},
        {1163, FIELD(MachineSettings.MaxOrigin)},
        {547, FIELD(MachineSettings.HeadArrangement.WhiteHeadVerPos)},
        {555, FIELD(MachineSettings.VoltageAndInk.MinJetVoltageVal)},
        {356, FIELD(MachineSettings.VoltageAndInk.MaxJetVoltageVal)},
        {665, FIELD(MachineSettings.DisBeforePrint)},
        {1368, FIELD(MachineSettings.HeadArrangement.IfPrintWhite)},
        {1162, FIELD(MachineSettings.MaxPrintWidth)},
        {1369, FIELD(MachineSettings.MaxVerticalLength)},
        {1657, FIELD(MachineSettings.CarriageIfInstall)},
        {1733, FIELD(MachineSettings.ExtraPassAfterPrint)},
        {1734, FIELD(MachineSettings.ExtraPassForColor)},
    };
    return kEdits;
}

std::span<const BasicChoice> BasicChoices() {
    // The last number is the count of items, and ChoiceItem accepts values from 0 up to one less
    // than it.
    static const BasicChoice kChoices[] = {
        {1755, FIELD(SystemSettings.LogImageType), 2},
        {1756, FIELD(SystemSettings.LogImageDensity), 2},
        {1337, FIELD(MachineSettings.UsbChannelsMode), 2},
        {1546, FIELD(MachineSettings.UVVersion), 2},
        {1701, FIELD(MachineSettings.YMotorHandMoveDir), 3},
        {1702, FIELD(MachineSettings.YMotorAutoMoveDir), 3},
    };
    return kChoices;
}

std::optional<int> OutputBitWidthItem(int width) {
    // The index is the box's item and follows the item order, not the size: 24 gives item 2, 32
    // gives item 1. The bound 5 has to match the length of kOutputBitWidths.
    for (int i = 0; i < 5; ++i)
        if (kOutputBitWidths[i] == width)
            return i;
    return std::nullopt;
}

int ChoiceItem(const BasicChoice& choice, int value) {
    if (value >= 0 && value < choice.items)
        return value;
    // With three items, a stored 3 shows item 0 in box 1701, while a stored 2 in the two-item box
    // 1337 gives -1, no selection.
    return choice.control == 1701 || choice.control == 1702 ? 0 : -1;
}

} // namespace settings
