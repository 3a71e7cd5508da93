// The board, motion and job keys.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> BoardMotionJobKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("OutputBitWidth", P, FIELD(MachineSettings.OutputBitWidth), 0, 16, 64, 32),
        IntKey("OutputCardNum", P, FIELD(MachineSettings.OutputCardNum), 0, 1, 4, 1),
        IntKey("UsbChannelsMode", P, FIELD(MachineSettings.UsbChannelsMode), 1, 0, 9, 1),
        IntKey("PrintTypeID", P, FIELD(MachineSettings.PrintTypeID), 0, 0, 99999999, 0),
        IntKey("PrintVer", P, FIELD(MachineSettings.PrintVer), 0, 0, 99, 3),
        IntKey("Intercommunication", P, FIELD(MachineSettings.Intercommunication), 0, 0, 1, 1),
        IntKey("Resolution", P, FIELD(MachineSettings.Resolution), 0)
            .ByRule(), // checked against ResolutionList
        IntKey("MoveCardNum", P, FIELD(MachineSettings.MoveCardNum), 0, 1, 4, 1),
        RealKey("RealPrinterResolution", P, FIELD(MachineSettings.RealPrinterResolution), 0.0, 0.0,
                99999999.0, 0.0)
            .Fixed(4),
        IntKey("PrinterResolution", P, FIELD(MachineSettings.PrinterResolution), 0, 0, 99999999, 0),
        IntKey("CaliResolutionX", P, FIELD(MachineSettings.CaliResolutionX), 0, 0, 99999999, 0),
        IntKey("CaliResolutionY", P, FIELD(MachineSettings.CaliResolutionY), 0, 0, 99999999, 0),
        IntKey("Speed", P, FIELD(MachineSettings.Speed), 0, 0, 9, 0),
        IntKey("SpeedY", P, FIELD(MachineSettings.SpeedY), 4, 0, 15, 4),
        IntKey("SpeedS", P, FIELD(MachineSettings.SpeedS), 4, 0, 15, 4),
        IntKey("HandSpeedX", P, FIELD(MachineSettings.HandSpeedX), 6, 0, 99, 6),
        IntKey("FastSpeedX", P, FIELD(MachineSettings.FastSpeedX), 10, 0, 99, 10),
        IntKey("HandSpeedY", P, FIELD(MachineSettings.HandSpeedY), 6, 0, 99, 6),
        IntKey("FastSpeedY", P, FIELD(MachineSettings.FastSpeedY), 8, 0, 99, 8),
        IntKey("PassID", P, FIELD(MachineSettings.PassID), 0, 0, 999, 0),
        IntKey("Direction", P, FIELD(MachineSettings.Direction), 0, 0, 1, 0),
        IntKey("FlashFrequency", P, FIELD(MachineSettings.FlashFrequency), 0, 0, 99999999, 40),
        IntKey("FlashAlternation", P, FIELD(MachineSettings.FlashAlternation), 0, 0, 99999999, 0),
        IntKey("FlashIntensity", P, FIELD(MachineSettings.FlashIntensity), 0, 0, 9, 0),
        IntKey("PurgeFrequency", P, FIELD(MachineSettings.PurgeFrequency), 0, 1, 99, 1),
        // written by the savers, never read: every load leaves it 0
        IntKey("PurgeAlternation", P, FIELD(MachineSettings.PurgeAlternation), 0).ByRule(),
        IntKey("Origin", P, FIELD(MachineSettings.Origin), 0, 0, 1, 0),
        IntKey("Strip", P, FIELD(MachineSettings.Strip), 0, 0, 1, 0),
        IntKey("AutoFlash", P, FIELD(MachineSettings.AutoFlash), 0, 0, 1, 0),
        IntKey("PowerOnFlash", P, FIELD(MachineSettings.PowerOnFlash), 0, 0, 1, 0),
        IntKey("IgnoreBlank", P, FIELD(MachineSettings.IgnoreBlank), 0, 0, 1, 0),
        IntKey("TaskGap", P, FIELD(MachineSettings.TaskGap), 0, 0, 99999999, 0),
        IntKey("TaskGapHori", P, FIELD(MachineSettings.TaskGapHori), 0, 0, 99999999, 0),
        IntListKey("TaskGapHoriList", L, FIELD(MachineSettings.TaskGapHoriList), ",", "0").JoinWith(","),
        IntKey("MaxScanLines", P, FIELD(MachineSettings.MaxScanLines), 0, 0, 999999999, 0),
        IntKey("StripPos", P, FIELD(MachineSettings.StripPos), 0, 0, 9, 0),
        IntKey("StripTrueWidth", P, FIELD(MachineSettings.StripTrueWidth), 0, 0, 99999999, 0),
        IntKey("StripWidth", P, FIELD(MachineSettings.StripWidth), 0, 0, 99999999, 0),
        IntKey("StripHeight", P, FIELD(MachineSettings.StripHeight), 0, 0, 9, 0),
        IntKey("MaxAccDist", P, FIELD(MachineSettings.MaxAccDist), 0, 0, 99999999, 0),
        IntKey("LongPressTime", P, FIELD(MachineSettings.LongPressTime), 0, 0, 99999999, 0),
        IntKey("ShortPressTime", P, FIELD(MachineSettings.ShortPressTime), 0, 0, 99999999, 0),
        IntKey("PurgePosition", P, FIELD(MachineSettings.PurgePosition), 0, 0, 99999999, 0),
        IntKey("CommandTimeout", P, FIELD(MachineSettings.CommandTimeout), 0, 0, 99999999, 0),
        IntKey("DataTimeoutUnbidi", P, FIELD(MachineSettings.DataTimeoutUnbidi), 0, 0, 99999999, 0),
        IntKey("DataTimeoutBidi", P, FIELD(MachineSettings.DataTimeoutBidi), 0, 0, 99999999, 0),
        IntKey("OriginPrintStyle", P, FIELD(MachineSettings.OriginPrintStyle), 0, 0, 99999999, 0),
        IntKey("MediaWidth", P, FIELD(MachineSettings.MediaWidth), 0, 0, 99999999, 0),
        IntKey("MediaPos", P, FIELD(MachineSettings.MediaPos), 0, 0, 99999999, 0),
        IntListKey("PaperWidthList", L, FIELD(MachineSettings.PaperWidthList), ",&", "0&0&0&0&0&0"),
        IntListKey("PaperPosList", L, FIELD(MachineSettings.PaperPosList), ",&", "0&0&0&0&0&0"),
        IntKey("NumOfPaper", P, FIELD(MachineSettings.NumOfPaper), 0, 0, 6, 0),
        IntListKey("MultiTaskGapHoriList", L, FIELD(MachineSettings.MultiTaskGapHoriList), ",&",
                   "0&0&0&0&0&0"),
        IntKey("MediaLimit", P, FIELD(MachineSettings.MediaLimit), 0, 0, 1, 0),
        // read by the origin rule, from OriginPos or MediaPos as the origin style says
        RealKey("OriginPos", P, FIELD(MachineSettings.OriginPos), 0.0, 0.0, 99999999.0, 0.0).ByRule(),
        IntKey("RasterRes", P, FIELD(MachineSettings.RasterRes), 0, 0, 99999999, 0),
        IntKey("HeadToSensorDist", P, FIELD(MachineSettings.HeadToSensorDist), 0, 0, 99999999, 0),
        IntKey("SensorToUvDist", P, FIELD(MachineSettings.SensorToUvDist), 0, 0, 99999999, 0),
        IntKey("MediaSensorToUvDist", P, FIELD(MachineSettings.MediaSensorToUvDist), 0, 0, 99999999, 0),
        IntKey("MaxPrintWidth", P, FIELD(MachineSettings.MaxPrintWidth), 0, 0, 99999999, 0),
        IntKey("MaxOrigin", P, FIELD(MachineSettings.MaxOrigin), 0, 0, 99999999, 0),
        RealKey("MmPerPulseX", P, FIELD(MachineSettings.MmPerPulseX), 0.0).Fixed(10),
        RealKey("MmPerPulseY", P, FIELD(MachineSettings.MmPerPulseY), 0.0).Fixed(10),
        RealKey("MmPerPulseZ", P, FIELD(MachineSettings.MmPerPulseZ), 0.0).Fixed(10),
        RealKey("MmPerPulseS", P, FIELD(MachineSettings.MmPerPulseS), 0.0).Fixed(10),
        TextKey("OutputInterface", P, FIELD(MachineSettings.OutputInterface)),
    };
    return keys;
}

} // namespace params
