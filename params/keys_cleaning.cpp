// The ink scraping and cleaning keys.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> ScrapingCleaningKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("ScrapeBfPrint", P, FIELD(MachineSettings.ScrapeBfPrint), 0, 0, 1, 0),
        IntKey("ScrapeInPrint", P, FIELD(MachineSettings.ScrapeInPrint), 0, 0, 1, 0),
        IntKey("ScrapeAftPrint", P, FIELD(MachineSettings.ScrapeAftPrint), 0, 0, 1, 0),
        IntKey("GotoStayPositionAftScrape", P, FIELD(MachineSettings.GotoStayPositionAftScrape), 0, 0, 1, 0),
        IntKey("ScrapeInt", P, FIELD(MachineSettings.ScrapeInt), 1, 1, 10, 1),
        IntKey("ScrapePass", P, FIELD(MachineSettings.ScrapePass), 0, 0, 99999999, 0),
        IntKey("ScrapeInkPressSec", P, FIELD(MachineSettings.ScrapeInkPressSec), 1, 1, 100, 1),
        IntKey("SalverOrigin", P, FIELD(MachineSettings.SalverOrigin), 0, 0, 99999999, 0),
        IntKey("ScalerSpeed", P, FIELD(MachineSettings.ScalerSpeed), 0, 0, 100, 0),
        IntKey("SalverSpeed", P, FIELD(MachineSettings.SalverSpeed), 0, 0, 100, 0),
        IntKey("MediaTypeSwitchIfInstall", P, FIELD(MachineSettings.MediaTypeSwitchIfInstall), 0, 0, 1, 0),
        IntKey("TarsMediaType", P, FIELD(MachineSettings.TarsMediaType), 0, 0, 5, 0),
        IntKey("TarsCleanIfInstall", P, FIELD(MachineSettings.TarsCleanIfInstall), 0, 0, 1, 0),
        IntKey("TarsCleanMode", P, FIELD(MachineSettings.TarsCleanMode), 0, 0, 9, 0),
        IntKey("TarsFlashFreqForIdle", P, FIELD(MachineSettings.TarsFlashFreqForIdle), 0, 0, 99999, 0),
        IntKey("TarsFlashFreqDuringPrinting", P, FIELD(MachineSettings.TarsFlashFreqDuringPrinting), 0, 0,
               99999, 0),
        IntKey("TarsCleaningAtHome", P, FIELD(MachineSettings.TarsCleaningAtHome), 0, 0, 1, 0),
        IntKey("TarsCleaningBeforePrinting", P, FIELD(MachineSettings.TarsCleaningBeforePrinting), 0, 0, 1,
               0),
        IntKey("TarsCleaningDuringPrinting", P, FIELD(MachineSettings.TarsCleaningDuringPrinting), 0, 0, 1,
               0),
        IntKey("TarsCleaningDuringPrintingFreq", P, FIELD(MachineSettings.TarsCleaningDuringPrintingFreq), 1,
               1, 99999, 1),
        IntKey("TarsCleaningDuringPrintingTimes", P, FIELD(MachineSettings.TarsCleaningDuringPrintingTimes),
               1, 1, 99, 1),
        IntKey("TarsFlashDuringCleaning", P, FIELD(MachineSettings.TarsFlashDuringCleaning), 0, 0, 1, 0),
        IntKey("TarsCleaningAfterPrinting", P, FIELD(MachineSettings.TarsCleaningAfterPrinting), 0, 0, 1, 0),
        IntKey("TarsFlashJettingAtHome", P, FIELD(MachineSettings.TarsFlashJettingAtHome), 0, 0, 1, 0),
        IntKey("TarsFWFlushTimes", P, FIELD(MachineSettings.TarsFWFlushTimes), 1, 1, 999, 1),
        IntKey("TarsFWWipingTimes", P, FIELD(MachineSettings.TarsFWWipingTimes), 1, 1, 999, 1),
        IntKey("TarsFWSprayTimes", P, FIELD(MachineSettings.TarsFWSprayTimes), 1, 1, 999, 1),
        IntKey("TarsFWFlushTime", P, FIELD(MachineSettings.TarsFWFlushTime), 1, 1, 99999, 1),
        IntKey("TarsFWCoverUp", P, FIELD(MachineSettings.TarsFWCoverUp), 1, 1, 99999, 1),
        IntKey("TarsFWCoverDown", P, FIELD(MachineSettings.TarsFWCoverDown), 1, 1, 99999, 1),
        IntKey("TarsFWUpDelay", P, FIELD(MachineSettings.TarsFWUpDelay), 1, 1, 99999, 1),
        IntKey("TarsFWDownDelay", P, FIELD(MachineSettings.TarsFWDownDelay), 1, 1, 99999, 1),
        IntKey("TarsFWFlushDelay", P, FIELD(MachineSettings.TarsFWFlushDelay), 1, 1, 999999, 1),
        IntKey("OmbrBeltWasherOnTime", P, FIELD(MachineSettings.OmbrBeltWasherOnTime), 1, 1, 999999, 1),
        IntKey("OmbrBeltWasherOffTime", P, FIELD(MachineSettings.OmbrBeltWasherOffTime), 1, 1, 999999, 1),
        IntKey("IfQuerySystemAlarm", P, FIELD(MachineSettings.IfQuerySystemAlarm), 0, 0, 1, 0),
    };
    return keys;
}

} // namespace params
