#pragma once

// The tables both UV lamp dialogs share: the power levels of three- and five-level lamps, the older
// boards' lamp byte both ways, the shutter modes and the packet boards' shutter byte, the lamp type codes
// and the idle times. The texts of the shutter, auxiliary-mode and lamp-type lists are in the string
// table with the lamp settings dialog (1051).

#include <cstdint>
#include <span>
#include <string>

namespace maintenance {

inline constexpr int kLampSettingsDialog = 1051;

struct LampLevel {
    const char* listText; // as the level lists show it ("OFF" in the installed language, LevelListText)
    int percent;          // what the packet boards are sent
};

// Three levels ("UVVersion" 0) or five ("UVVersion" 1); index 0 is off.
std::span<const LampLevel> LampLevels(int uvVersion);
// The percent of a level index (0 for an index outside the table) and the index of a reported percent
// (0, off, for a percent that is not in the table).
int PercentOfLevel(int uvVersion, int level);
int LevelOfPercent(int uvVersion, int percent);
// A level's status text ("60% POWER"), and its text in the level lists ("60%"); "OFF" (in the installed
// language) for level 0 and outside the table.
std::string LevelStatusText(int uvVersion, int level);
std::string OffText();
std::string LevelListText(int uvVersion, int level);

// The older boards' lamp byte. Three levels: the left lamp on bits 0, 2, 4 (0x01, 0x05, 0x15), the right
// one on bits 1, 3, 5 (0x02, 0x0A, 0x2A). Five levels: the left level in bits 0-2, the right level in
// bits 3-5. Bits 6-7 hold the shutter: 0x40 full open (mode 1), 0x80 closed (mode 2), 00 otherwise.
// The left and right parts are also the codes the print start reads back ("UvLampLevels" 1 and 2).
int LegacyLevelCode(int uvVersion, int level, bool right);
std::uint8_t LegacyShutterBits(int shutterMode);
std::uint8_t LegacyLampByte(int uvVersion, int left, int right, int shutterMode);

struct LegacyLamps {
    int left = 0;
    int right = 0;
    // Three levels: the shutter bits as they are (0-3); five levels: 1 for 01, 2 for 10, else 0.
    int shutter = 0;
};
LegacyLamps DecodeLegacyLampByte(int uvVersion, std::uint8_t byte);
// The shutter list item the three-level read-out shows for its bits: 00 half open, 01 full open, 1x
// closed.
int LegacyShutterShown(int shutterBits);

// Shutter modes (list index = "UvLightDoor"): 0 half open, 1 full open, 2 closed, 3 half open (front),
// 4 full open for one-way printing, 5 open every few passes.
inline constexpr int kShutterModes = 6;
inline constexpr int kShutterEveryPasses = 5;
// The packet boards report their shutter byte; the mode it stands for (0 -> 2, 1 -> 0, 2 -> 1, 3, 4,
// any other -> 5).
int ShutterModeOfByte(int shutterByte);
// The pass interval of mode 5 as the dialogs keep it: 1-10.
int LimitIntervalPass(int passes);

// The lamp type code of 3548: tubes 1 (three levels) or 2 (five); LED lamps 3-7 for the control
// types 0-4; other control types as tubes.
int LampTypeCode(int lampType, int ledCtrlType, int uvVersion);
// The older boards' lamp type (data block 5012, sub-code 2): tubes 1 or 2 by the levels, LED 0.
int LegacyLampTypeCode(int lampType, int uvVersion);
// LED control types whose lamps are set in percent.
bool PercentLamps(int lampType, int ledCtrlType);
// LED control types whose dialogs show the percent edits (1-4).
bool PowerEditsShown(int lampType, int ledCtrlType);

// The idle-time list: "10min" to "60min" (in the installed language).
inline constexpr int kIdleTimes = 6;
std::string IdleTimeText(int index);

// Texts of the lamp dialogs' lists, by item.
std::string ShutterModeText(int mode);
std::string AuxModeText(int mode);  // 0-3: "同向", "反向", "单开同向", "单开反向"
std::string LampTypeText(int type); // 0 general tubes, 1 LED
inline constexpr int kAuxModes = 4;
inline constexpr int kLampTypes = 2;

// The string-table ids of those lists (static texts of dialog 1051).
int ShutterModeTextId(int mode);
int AuxModeTextId(int mode);
int LampTypeTextId(int type);

// Protection time as the boards take it (3549, 5012 sub-code 3): 0-127 seconds.
int LimitProtectionSeconds(int seconds);

} // namespace maintenance
