// The ink scraping and cleaning keys.

#include "params/keytable.h"

namespace params {

// Lists the ink scraping, cleaning, flushing and belt washer settings, together with the media
// type and system alarm switches, as whole-number key descriptors. Every row points at a field of
// MachineSettings, carries fixed limits and belongs to the kSaveDaily group alone. No row has a
// condition, a computed limit or its own reading function, so the table's order sets up no
// dependency between its rows. The caller receives a view of rows that are built once and then
// shared.
std::span<const KeyDescriptor> ScrapingCleaningKeys() {
    // Switches run from 0 to 1, while counts and times that must not be zero start at 1, such as
    // ScrapeInt with 1, 1, 10, 1. There the outer numbers are 1 as well, so both lie inside the
    // range; raising a lower limit means raising them too. Watch names that differ by little:
    // TarsFWFlushTimes ends at 999 and TarsFWFlushTime at 99999, and ScalerSpeed stands next to
    // SalverSpeed. A row that pairs one name with the other's field still compiles, and the value
    // then lands in the wrong setting.
    static const KeyDescriptor keys[] = {
        IntKey("ScrapeBfPrint", P, FIELD(MachineSettings.ScrapeBfPrint), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("ScrapeInPrint", P, FIELD(MachineSettings.ScrapeInPrint), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("ScrapeAftPrint", P, FIELD(MachineSettings.ScrapeAftPrint), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("GotoStayPositionAftScrape", P, FIELD(MachineSettings.GotoStayPositionAftScrape), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("ScrapeInt", P, FIELD(MachineSettings.ScrapeInt), 1, 1, 10, 1).SavedBy(kSaveDaily),
        IntKey("ScrapePass", P, FIELD(MachineSettings.ScrapePass), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("ScrapeInkPressSec", P, FIELD(MachineSettings.ScrapeInkPressSec), 1, 1, 100, 1)
            .SavedBy(kSaveDaily),
        IntKey("SalverOrigin", P, FIELD(MachineSettings.SalverOrigin), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("ScalerSpeed", P, FIELD(MachineSettings.ScalerSpeed), 0, 0, 100, 0).SavedBy(kSaveDaily),
        IntKey("SalverSpeed", P, FIELD(MachineSettings.SalverSpeed), 0, 0, 100, 0).SavedBy(kSaveDaily),
        IntKey("MediaTypeSwitchIfInstall", P, FIELD(MachineSettings.MediaTypeSwitchIfInstall), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsMediaType", P, FIELD(MachineSettings.TarsMediaType), 0, 0, 5, 0).SavedBy(kSaveDaily),
        IntKey("TarsCleanIfInstall", P, FIELD(MachineSettings.TarsCleanIfInstall), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleanMode", P, FIELD(MachineSettings.TarsCleanMode), 0, 0, 9, 0).SavedBy(kSaveDaily),
        IntKey("TarsFlashFreqForIdle", P, FIELD(MachineSettings.TarsFlashFreqForIdle), 0, 0, 99999, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsFlashFreqDuringPrinting", P, FIELD(MachineSettings.TarsFlashFreqDuringPrinting), 0, 0,
               99999, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleaningAtHome", P, FIELD(MachineSettings.TarsCleaningAtHome), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleaningBeforePrinting", P, FIELD(MachineSettings.TarsCleaningBeforePrinting), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleaningDuringPrinting", P, FIELD(MachineSettings.TarsCleaningDuringPrinting), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleaningDuringPrintingFreq", P, FIELD(MachineSettings.TarsCleaningDuringPrintingFreq), 1,
               1, 99999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleaningDuringPrintingTimes", P, FIELD(MachineSettings.TarsCleaningDuringPrintingTimes),
               1, 1, 99, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFlashDuringCleaning", P, FIELD(MachineSettings.TarsFlashDuringCleaning), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsCleaningAfterPrinting", P, FIELD(MachineSettings.TarsCleaningAfterPrinting), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsFlashJettingAtHome", P, FIELD(MachineSettings.TarsFlashJettingAtHome), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWFlushTimes", P, FIELD(MachineSettings.TarsFWFlushTimes), 1, 1, 999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWWipingTimes", P, FIELD(MachineSettings.TarsFWWipingTimes), 1, 1, 999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWSprayTimes", P, FIELD(MachineSettings.TarsFWSprayTimes), 1, 1, 999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWFlushTime", P, FIELD(MachineSettings.TarsFWFlushTime), 1, 1, 99999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWCoverUp", P, FIELD(MachineSettings.TarsFWCoverUp), 1, 1, 99999, 1).SavedBy(kSaveDaily),
        IntKey("TarsFWCoverDown", P, FIELD(MachineSettings.TarsFWCoverDown), 1, 1, 99999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWUpDelay", P, FIELD(MachineSettings.TarsFWUpDelay), 1, 1, 99999, 1).SavedBy(kSaveDaily),
        IntKey("TarsFWDownDelay", P, FIELD(MachineSettings.TarsFWDownDelay), 1, 1, 99999, 1)
            .SavedBy(kSaveDaily),
        IntKey("TarsFWFlushDelay", P, FIELD(MachineSettings.TarsFWFlushDelay), 1, 1, 999999, 1)
            .SavedBy(kSaveDaily),
        IntKey("OmbrBeltWasherOnTime", P, FIELD(MachineSettings.OmbrBeltWasherOnTime), 1, 1, 999999, 1)
            .SavedBy(kSaveDaily),
        IntKey("OmbrBeltWasherOffTime", P, FIELD(MachineSettings.OmbrBeltWasherOffTime), 1, 1, 999999, 1)
            .SavedBy(kSaveDaily),
        IntKey("IfQuerySystemAlarm", P, FIELD(MachineSettings.IfQuerySystemAlarm), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
    };
    // Hands out a view of the static rows, not a copy, so it stays usable after the return and
    // repeated calls cost no rebuilding. The rows are const and shared by all callers; a setting's
    // value lives in the PrintParam record, never in its descriptor.
    return keys;
}

} // namespace params
