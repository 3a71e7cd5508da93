/*
 * Loads the general page's values from the settings record, tells which of them would be stored
 * differently, and writes them back. Load turns stored pass counts into 0-based selections and
 * Save turns them into counts again. CommonPageStoredOtherwise applies the same limits as
 * SaveCommonPage without touching the record, so a change to a limit belongs in both. Save changes
 * the record in memory and hands the caller a flash command to send when the board needs one.
 */
#include "settings/printcommon.h"

#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace settings {

namespace {

// An index outside the list falls back to the first item, not to the nearest one: with 10 items,
// 12 gives 0 rather than 9.
int ClampSelection(int value, int count) {
    return (value >= 0 && value < count) ? value : 0;
}

// A count from the settings file may be anything: held to the list before it becomes an index.
int PassesToSelection(int passes) {
    // A stored 0 gives selection 0 and a stored 25 gives 19, the last item; SaveCommonPage adds
    // the 1 back.
    return std::clamp(passes, 1, kMaxCoverPasses) - 1;
}

} // namespace

int FeatherLineMax(const PrintParam& record) {
    const auto& arrangement = record.MachineSettings.HeadArrangement;
    // Widened before multiplying, so that two large counts cannot overflow an int. 1000 holes and
    // 3 groups give 1500.
    const long long product = static_cast<long long>(arrangement.HeadHoleNo) * arrangement.GroupNo / 2;
    // Never below 0, because callers use the result as the upper end of std::clamp, which needs
    // its ends in order.
    return std::max(0, platform::SaturateCast<int>(product));
}

std::string FlashText(int tenths) {
    char text[32];
    // The sign is printed apart because integer division loses it for small values: -5 / 10 is 0,
    // yet the text must be "-0.5".
    std::snprintf(text, sizeof text, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths / 10),
                  std::abs(tenths % 10));
    return text;
}

std::optional<int> ParseFlashText(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    const std::string trimmed = text.substr(first, last - first + 1);
    double value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The number must fill the whole trimmed text, so "4.5s" gives nothing. from_chars also reads
    // "inf" and "nan", which the finite test turns away.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    // Rounds to the nearest tenth: "4.56" becomes 45.6 and then 46. The range is tested while the
    // value is still a double, since casting one that does not fit an int is undefined.
    const double tenths = std::round(value * 10);
    if (tenths > std::numeric_limits<int>::max() || tenths < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(tenths);
}

CommonPageValues LoadCommonPage(const PrintParam& record) {
    const auto& m = record.MachineSettings;
    CommonPageValues v;
    v.printer = record.SystemSettings.Printer;
    v.speed = m.Speed;
    v.printType = m.PrintTypeID;
    v.direction = m.Direction;
    v.flashTenths = m.FlashFrequency;
    v.flashAlternation = m.FlashAlternation;
    v.flashIntensity = ClampSelection(m.FlashIntensity, 10);
    v.purgeFrequency = m.PurgeFrequency;
    v.purgeAlternation = m.PurgeAlternation;
    // Printers with white heads keep separate counts for color and white; without white heads the
    // single PassCoverNum fills the selection.
    v.whiteControlsEnabled = m.HeadArrangement.WhiteColorNo > 0;
    if (v.whiteControlsEnabled) {
        v.cover = PassesToSelection(m.PassCoverNumForColor);
        v.whiteCoverOn = m.IfUsePassCoverForWhite != 0;
        v.whiteCover = PassesToSelection(m.PassCoverNumForWhite);
    } else {
        v.cover = PassesToSelection(m.PassCoverNum);
    }
    v.improveMask = m.ImproveMaskRev != 0;
    const auto& feather = m.FeatherSetting;
    v.featherMode = (feather.FeatherMode >= 0 && feather.FeatherMode <= 3) ? feather.FeatherMode : 0;
    // The list holds one line count per feather mode. Mode 0, or a mode the list has no entry for,
    // leaves the page at 0 lines.
    if (v.featherMode != 0 && static_cast<size_t>(v.featherMode) < feather.FeatherLinesList.size())
        v.featherLines = std::clamp(feather.FeatherLinesList[v.featherMode], 0, FeatherLineMax(record));
    v.featherBoost = m.FeatherBoostMode;
    v.purgeEnabled = m.CurrentPrinter.PrinterSeries == "HX";
    v.printYDir = m.ForcePrintYDir;
    v.autoDetect = m.AutoDetectFilePrintIfUse != 0;
    v.orderByTime = m.AutoDetectFileOrderByTime != 0;
    v.keepWhenCancel = m.AutoDetectKeepFileWhenCancel != 0;
    v.hotFolder = m.AutoDetectFilePrintPath;
    v.justOpen = m.AutoDetectFileJustOpen != 0;
    v.solidColorMode = m.SolidColorMode;
    v.waveSet = m.WaveSetIndex;
    return v;
}

std::vector<machine::StoredOtherwise> CommonPageStoredOtherwise(const PrintParam& record,
                                                                const CommonPageValues& v) {
    constexpr int kFlashEdit = 1006, kFeatherLinesEdit = 359;
    std::vector<machine::StoredOtherwise> changed;
    // A frequency of 5 tenths is reported as "0.5" on the page against "1.0" stored.
    if (v.flashTenths < kMinFlashTenths)
        changed.push_back({kCommonPageId, kFlashEdit, FlashText(v.flashTenths), FlashText(kMinFlashTenths)});
    const int lines = std::clamp(v.featherLines, 0, FeatherLineMax(record));
    if (lines != v.featherLines)
        changed.push_back(
            {kCommonPageId, kFeatherLinesEdit, std::to_string(v.featherLines), std::to_string(lines)});
    return changed;
}

std::optional<FlashCommand> SaveCommonPage(PrintParam& record, const CommonPageValues& v) {
    auto& m = record.MachineSettings;
    record.SystemSettings.Printer = v.printer;

    m.PrintTypeID = v.printType;
    // The current resolution and pass go in as starting values, so one that the lookup leaves
    // alone is stored back unchanged.
    int resolution = m.Resolution, pass = m.PassID, third = 0;
    GetPrintTypeParam(record, v.printType, resolution, pass, third);
    m.Resolution = resolution;
    m.PassID = pass;
    const auto& resolutions = record.PrintModeLists.ResolutionList;
    // An index outside the resolution list leaves the X and Y resolutions as they were.
    if (resolution >= 0 && static_cast<size_t>(resolution) < resolutions.size())
        SplitResolution(resolutions[resolution], m.CurResolutionX, m.CurResolutionY);

    m.Speed = v.speed;
    m.Direction = v.direction;

    const int flash = std::max(v.flashTenths, kMinFlashTenths);
    m.FlashFrequency = flash;
    m.FlashAlternation = v.flashAlternation;
    m.PurgeFrequency = v.purgeFrequency;
    m.PurgeAlternation = v.purgeAlternation;
    m.FlashIntensity = v.flashIntensity;

    const int n = v.cover + 1;
    const int w = v.whiteCover + 1;
    m.PassCoverNum = n;
    m.ImproveMaskRev = v.improveMask ? 1 : 0;
    // With white heads the common count must cover the larger of the two when white has its own:
    // color 4 and white 6 give 6, or 4 with the white option off. Without white heads the three
    // counts are equal.
    if (m.HeadArrangement.WhiteColorNo > 0) {
        m.IfUsePassCoverForWhite = v.whiteCoverOn ? 1 : 0;
        m.PassCoverNumForColor = n;
        m.PassCoverNumForWhite = w;
        m.PassCoverNum = v.whiteCoverOn ? std::max(n, w) : n;
    } else {
        m.PassCoverNumForColor = m.PassCoverNumForWhite = m.PassCoverNum = n;
        m.IfUsePassCoverForWhite = 0;
    }

    auto& feather = m.FeatherSetting;
    feather.FeatherMode = (v.featherMode >= 0 && v.featherMode <= 4) ? v.featherMode : 0;
    // The lines go into the entry of the chosen mode; the other modes keep theirs.
    if (static_cast<size_t>(feather.FeatherMode) < feather.FeatherLinesList.size())
        feather.FeatherLinesList[feather.FeatherMode] = std::clamp(v.featherLines, 0, FeatherLineMax(record));

    m.ForcePrintYDir = v.printYDir;
    m.AutoDetectFilePrintIfUse = v.autoDetect ? 1 : 0;
    m.AutoDetectFileOrderByTime = v.orderByTime ? 1 : 0;
    m.AutoDetectKeepFileWhenCancel = v.keepWhenCancel ? 1 : 0;
    m.AutoDetectFilePrintPath = v.hotFolder;
    m.FeatherBoostMode = v.featherBoost;
    m.SolidColorMode = v.solidColorMode;
    m.WaveSetIndex = v.waveSet;
    m.AutoDetectFileJustOpen = v.justOpen ? 1 : 0;

    const std::string& output = m.OutputInterface;
    // The command carries the frequency as stored, after the minimum was applied. Intensity
    // selection 0 gives 100 percent, 3 gives 70 and 9 gives 10.
    if (m.PrintVer < 6 && (output == "UV_USB" || output == "UV_USB_V3" || output == "UV_PCIE_V3"))
        return FlashCommand{flash, 100 - 10 * v.flashIntensity};
    return std::nullopt;
}

} // namespace settings
