#pragma once

// The general print page of the Setup sheet (`CPrintSettingCommon`) without its window: the values its
// controls show, what OK or Apply writes back into the settings, and the flash command older boards
// need after it.

#include "machine/valuenotice.h"

#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace settings {

inline constexpr int kCommonPageId = 106;
inline constexpr int kFlashCommand = 3048;
// Cover-pass lists 1170 and 1337 offer "1" to "20".
inline constexpr int kMaxCoverPasses = 20;
// The flash frequency is kept in tenths of a second; the page never stores less than one second.
inline constexpr int kMinFlashTenths = 10;

// The controls' values: combo selections (0-based), check states and edit contents.
struct CommonPageValues {
    int printer = 0;
    int speed = 0;
    int printType = 0;
    int direction = 0;
    int flashTenths = kMinFlashTenths; // edit 1006, shown with one decimal
    int flashAlternation = 0;
    int flashIntensity = 0; // 0 is "100%", 9 is "10%"
    int purgeFrequency = 0;
    int purgeAlternation = 0;
    int featherMode = 0;
    int featherLines = 0;
    int featherBoost = 0;
    int solidColorMode = 0;
    int waveSet = 0;
    int cover = 0;      // selection of 1170: passes - 1
    int whiteCover = 0; // selection of 1337
    bool whiteCoverOn = false;
    bool whiteControlsEnabled = false;
    bool improveMask = false;
    int printYDir = 0;
    bool autoDetect = false;
    bool justOpen = false;
    bool orderByTime = false;
    bool keepWhenCancel = false;
    std::string hotFolder;
    bool purgeEnabled = false; // edits 1011 and 1012 ("HX" printers)
};

// The feather-line limit, (HeadHoleNo x GroupNo) / 2 (0 when the arrangement is broken).
int FeatherLineMax(const PrintParam& record);
// Edit 1006's text for a frequency in tenths ("4.5"), and back: a text that is no number gives nothing.
std::string FlashText(int tenths);
std::optional<int> ParseFlashText(const std::string& text);

CommonPageValues LoadCommonPage(const PrintParam& record);

// The command OK or Apply sends after storing.
struct FlashCommand {
    int frequency = 0; // tenths of a second
    int percent = 0;   // 100 - 10 x intensity selection
};

// The values SaveCommonPage stores otherwise than the page holds them: a flash frequency below one second
// (one second is stored) and feather lines outside 0 .. FeatherLineMax (the nearer end is stored).
std::vector<machine::StoredOtherwise> CommonPageStoredOtherwise(const PrintParam& record,
                                                                const CommonPageValues& values);

// Writes the values back in the page's order; returns the flash command when the board version and
// output interface need one (PrintVer below 6 on "UV_USB", "UV_USB_V3" or "UV_PCIE_V3").
std::optional<FlashCommand> SaveCommonPage(PrintParam& record, const CommonPageValues& values);

} // namespace settings
