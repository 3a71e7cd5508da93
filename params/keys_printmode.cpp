// The print-mode lists of the "_LIST" section.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> PrintModeListKeys() {
    static const KeyDescriptor keys[] = {
        TextListKey("ResolutionList", L, FIELD(PrintModeLists.ResolutionList), "&"),
        // rebuilt from TotalSpeedList by the reader; only the savers write it
        TextListKey("SpeedList", L, FIELD(PrintModeLists.SpeedList), "&").ByRule(),
        TextListKey("SpeedDisplayList", L, FIELD(PrintModeLists.SpeedDisplayList), "&"),
        TextListKey("PassList", L, FIELD(PrintModeLists.PassList), "&"),
        TextListKey("DirectionList", L, FIELD(PrintModeLists.DirectionList), "&"),
        TextListKey("StripPosList", L, FIELD(PrintModeLists.StripPosList), "&"),
        IntListKey("StripWidthList", L, FIELD(PrintModeLists.StripWidthList), ",&"),
        TextListKey("ToTalPassList", L, FIELD(PrintModeLists.ToTalPassList), "&"),
        TextListKey("PrintTypeDisplayList", L, FIELD(PrintModeLists.PrintTypeDisplayList), "&"),
        TextListKey("PrintTypeParamList", L, FIELD(PrintModeLists.PrintTypeParamList), "&"),
        TextListKey("HoriPrintResolutionList", L, FIELD(PrintModeLists.HoriPrintResolutionList), "&"),
        TextListKey("TotalSpeedList", L, FIELD(PrintModeLists.TotalSpeedList), "&").WriteAs("ToTalSpeedList"),
        TextListKey("TotalSpeedListFor2Bits", L, FIELD(PrintModeLists.TotalSpeedListFor2Bits), "&"),
        TextListKey("OriginPrintStyleList", L, FIELD(PrintModeLists.OriginPrintStyleList), "&"),
        TextListKey("InkLevelValidList", L, FIELD(PrintModeLists.InkLevelValidList), "&"),
        IntListKey("InkLevelBitList", L, FIELD(PrintModeLists.InkLevelBitList), ",&"),
        IntListKey("TestDexDataList", L, FIELD(PrintModeLists.TestDexDataList), ",&"),
        IntKey("IfDumpDexData", L, FIELD(PrintModeLists.IfDumpDexData), 0, 0, 1, 0),
        IntKey("IfAutoIncData", L, FIELD(PrintModeLists.IfAutoIncData), 0, 0, 1, 0),
        TextListKey("TightenPaperList", L, FIELD(PrintModeLists.TightenPaperList), "&"),
    };
    return keys;
}

} // namespace params
