// The general and advanced print pages and the mask editor over values a settings file may hold and
// texts an operator may type: no list is read or written past its end, the stored flash frequency is at
// least one second, the feather lines stay within the head's limit and a saved mask keeps the editor's
// ranges.

#include "fuzz/fuzzinput.h"
#include "params/printparam.h"
#include "settings/maskedit.h"
#include "settings/printadvanced.h"
#include "settings/printcommon.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    auto& m = p.MachineSettings;
    m.HeadArrangement.HeadHoleNo = in.Int();
    m.HeadArrangement.GroupNo = in.Int();
    m.HeadArrangement.WhiteColorNo = in.Small();
    m.FeatherSetting.FeatherMode = in.Int();
    // The cast to an unsigned byte keeps the remainder non-negative: -1 becomes 255, which gives 3
    // entries. FeatherMode is drawn apart from this length and may lie outside the list.
    m.FeatherSetting.FeatherLinesList.resize(static_cast<std::uint8_t>(in.Int()) % 6, in.Int());
    m.FlashIntensity = in.Int();
    m.PassCoverNum = in.Int();
    m.PassCoverNumForColor = in.Int();
    m.PassCoverNumForWhite = in.Int();
    m.PrintVer = in.Small();
    m.OutputInterface = (in.Int() & 1) ? "UV_USB" : "UV_PCIE";
    const int entries = static_cast<std::uint8_t>(in.Int()) % 4;
    for (int i = 0; i < entries; ++i) {
        p.PrintModeLists.PrintTypeParamList.push_back(std::to_string(in.Small()) + "," +
                                                      std::to_string(in.Small()));
        p.PrintModeLists.ResolutionList.push_back(std::to_string(in.Medium()) + "*" +
                                                  std::to_string(in.Medium()));
    }
    // Copies the remaining bytes without consuming them, so the numeric draws below read the same
    // bytes again.
    const std::string text(reinterpret_cast<const char*>(in.data), in.size);

    settings::CommonPageValues v = settings::LoadCommonPage(p);
    v.printType = in.Small();
    v.featherMode = in.Small();
    v.featherLines = in.Int();
    v.cover = in.Small();
    v.whiteCover = in.Small();
    // Text that does not parse leaves the flash value loaded from the settings in place.
    if (const auto flash = settings::ParseFlashText(text))
        v.flashTenths = *flash;
    // every value the page stores otherwise is one the notice names
    const auto told = settings::CommonPageStoredOtherwise(p, v);
    // Each comparison adds 0 or 1, so the notice must hold exactly as many entries as there are
    // values out of range. A flash value below the minimum with feather lines in range expects one
    // entry. The check runs before the save, while p still holds the settings the notice was made
    // from. std::clamp needs FeatherLineMax to be at least 0.
    if ((v.flashTenths < settings::kMinFlashTenths) +
            (v.featherLines != std::clamp(v.featherLines, 0, settings::FeatherLineMax(p))) !=
        static_cast<int>(told.size()))
        std::abort();
    settings::SaveCommonPage(p, v);
    if (m.FlashFrequency < settings::kMinFlashTenths)
        std::abort();
    // The mode is read back from the settings rather than from v, and the line limit is checked
    // only where that mode indexes an existing entry.
    const int mode = m.FeatherSetting.FeatherMode;
    if (mode >= 0 && static_cast<std::size_t>(mode) < m.FeatherSetting.FeatherLinesList.size()) {
        const int lines = m.FeatherSetting.FeatherLinesList[static_cast<std::size_t>(mode)];
        if (lines < 0 || lines > settings::FeatherLineMax(p))
            std::abort();
    }

    settings::AdvancedPageValues a = settings::LoadAdvancedPage(p);
    a.horizontalGaps = text;
    settings::SaveAdvancedPage(p, a);
    settings::StripPositionItems({text, "x", "y"});

    // Braced initialisers are evaluated left to right, so the six draws fill the fields in order.
    const settings::MaskValues typed{in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int()};
    const OneMaskConfig saved =
        settings::StoreMaskValues(DefaultMaskConfig(), in.Int() & 1, in.Small(), typed,
                                  {in.Int(), in.Int(), in.Int(), in.Int()}, in.Int());
    // These ranges must hold for any typed numbers: start percent 0 to 100, nNiose 8 to 200, and
    // no negative feather line.
    if (saved.nStartPercent < 0 || saved.nStartPercent > 100 || saved.nNiose < 8 || saved.nNiose > 200 ||
        saved.nFeatherLine < 0)
        std::abort();
    std::array<std::string, 6> shown;
    // Cuts the text into two-character pieces. The min keeps the start within the text, since
    // substr throws past its end: "12345" gives "12", "34", "5" and then three empty strings.
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = text.substr(std::min(text.size(), 2 * i), 2);
    // A reported change must be a real one, so typed text that already matches the stored number
    // aborts. std::stoi throws on text without a number, so stored must be numeric.
    for (const auto& changed : settings::MaskStoredOtherwise(saved, in.Int() & 1, in.Small(), shown))
        if (machine::TypedAsStored(changed.typed, std::stoi(changed.stored)))
            std::abort();
    // The second existing name is the text's own first three characters, so a text of up to three
    // characters meets an identical name in the list.
    settings::CheckNewMaskName(text, {"a", text.substr(0, 3)});
    return 0;
}
