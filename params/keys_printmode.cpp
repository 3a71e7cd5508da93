// The print-mode lists of the "_LIST" section.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> PrintModeListKeys() {
    static const KeyDescriptor keys[] = {
        TextListKey("ResolutionList", L, FIELD(PrintModeLists.ResolutionList), "&").SavedBy(kSaveList),
        // rebuilt from TotalSpeedList by the reader; only the savers write it
        TextListKey("SpeedList", L, FIELD(PrintModeLists.SpeedList), "&").ByRule().SavedBy(kSaveList),
        TextListKey("SpeedDisplayList", L, FIELD(PrintModeLists.SpeedDisplayList), "&"),
        TextListKey("PassList", L, FIELD(PrintModeLists.PassList), "&").SavedBy(kSaveList),
        TextListKey("DirectionList", L, FIELD(PrintModeLists.DirectionList), "&"),
        TextListKey("StripPosList", L, FIELD(PrintModeLists.StripPosList), "&"),
        IntListKey("StripWidthList", L, FIELD(PrintModeLists.StripWidthList), ",&").SavedBy(kSaveList),
        TextListKey("ToTalPassList", L, FIELD(PrintModeLists.ToTalPassList), "&").SavedBy(kSaveList),
        TextListKey("PrintTypeDisplayList", L, FIELD(PrintModeLists.PrintTypeDisplayList), "&")
            .SavedBy(kSaveList),
        TextListKey("PrintTypeParamList", L, FIELD(PrintModeLists.PrintTypeParamList), "&")
            .SavedBy(kSaveList),
        TextListKey("HoriPrintResolutionList", L, FIELD(PrintModeLists.HoriPrintResolutionList), "&")
            .SavedBy(kSaveList),
        TextListKey("TotalSpeedList", L, FIELD(PrintModeLists.TotalSpeedList), "&")
            .WriteAs("ToTalSpeedList")
            .SavedBy(kSaveList),
        TextListKey("TotalSpeedListFor2Bits", L, FIELD(PrintModeLists.TotalSpeedListFor2Bits), "&")
            .SavedBy(kSaveList),
        TextListKey("OriginPrintStyleList", L, FIELD(PrintModeLists.OriginPrintStyleList), "&"),
        TextListKey("InkLevelValidList", L, FIELD(PrintModeLists.InkLevelValidList), "&").SavedBy(kSaveList),
        IntListKey("InkLevelBitList", L, FIELD(PrintModeLists.InkLevelBitList), ",&").SavedBy(kSaveList),
        IntListKey("TestDexDataList", L, FIELD(PrintModeLists.TestDexDataList), ",&").SavedBy(kSaveList),
        IntKey("IfDumpDexData", L, FIELD(PrintModeLists.IfDumpDexData), 0, 0, 1, 0).SavedBy(kSaveList),
        IntKey("IfAutoIncData", L, FIELD(PrintModeLists.IfAutoIncData), 0, 0, 1, 0).SavedBy(kSaveList),
        TextListKey("TightenPaperList", L, FIELD(PrintModeLists.TightenPaperList), "&").SavedBy(kSaveDaily),
    };
    return keys;
}

} // namespace params
