/*
 * Turns the list indexes of lamp levels, shutter modes, lamp types and idle times into board codes
 * and localized texts, and turns reported percents and bytes back into indexes. Nothing here keeps
 * state, so the functions can be called in any order. Lookups by level index go through
 * LampLevels, which picks the table, and Level, whose null row callers read as off. List texts go
 * through ListTextId, where id 0 means there is no such item. LegacyLampByte packs both lamps and
 * the shutter into one byte, and DecodeLegacyLampByte takes it apart.
 */
#include "maintenance/uvlamptables.h"

#include "res/strings.h"

#include <algorithm>

namespace maintenance {

namespace {

constexpr LampLevel kThreeLevels[] = {{"OFF", 0}, {"40%", 40}, {"60%", 60}, {"100%", 100}};
constexpr LampLevel kFiveLevels[] = {{"OFF", 0},  {"50%", 50}, {"60%", 60},
                                     {"70%", 70}, {"85%", 85}, {"100%", 100}};

// Three levels: level n of the left lamp sets bits 0, 2, 4 up to its n-th; the right lamp's are one
// bit higher.
constexpr std::uint8_t kThreeLevelLeft[] = {0x00, 0x01, 0x05, 0x15};

// Static texts of dialog 1051 from kStaticTexts on: the shutter modes, the auxiliary modes, the lamp
// types.
constexpr int kShutterTexts = 0;
// Each list starts where the previous one ends: with 6 shutter and 4 auxiliary modes they begin at
// 0, 6 and 10. Changing a count shifts the lists after it, so the string table must shift too.
constexpr int kAuxModeTexts = kShutterTexts + kShutterModes;
constexpr int kLampTypeTexts = kAuxModeTexts + kAuxModes;
// The lamp levels' and idle times' words, clear of the lists above.
constexpr int kOffText = 200, kPowerText = 201, kMinutesText = 202;

// The row lies in a static table, so the pointer outlives the local span. Index 4 is null with
// three levels but the 85% row with five.
const LampLevel* Level(int uvVersion, int level) {
    const auto levels = LampLevels(uvVersion);
    if (level < 0 || level >= static_cast<int>(levels.size()))
        return nullptr;
    return &levels[static_cast<std::size_t>(level)];
}

// The bound keeps an index inside its own list: shutter mode 6 would otherwise fetch the first
// auxiliary mode's text.
int ListTextId(int first, int index, int count) {
    if (index < 0 || index >= count)
        return 0;
    return res::DialogTextId(kLampSettingsDialog, res::kStaticTexts + first + index);
}

std::string Text(int id) {
    return id == 0 ? std::string{} : res::LoadString(id);
}

} // namespace

std::span<const LampLevel> LampLevels(int uvVersion) {
    if (uvVersion != 0)
        return kFiveLevels;
    return kThreeLevels;
}

int PercentOfLevel(int uvVersion, int level) {
    const LampLevel* row = Level(uvVersion, level);
    return row ? row->percent : 0;
}

// The search skips index 0 because 0 is also the answer for no match. Percents must match exactly:
// 40 gives level 1 with three levels and 0 with five.
int LevelOfPercent(int uvVersion, int percent) {
    const auto levels = LampLevels(uvVersion);
    for (std::size_t i = 1; i < levels.size(); ++i)
        if (levels[i].percent == percent)
            return static_cast<int>(i);
    return 0;
}

std::string OffText() {
    return res::LoadString(res::DialogTextId(kLampSettingsDialog, res::kStaticTexts + kOffText));
}

std::string LevelStatusText(int uvVersion, int level) {
    const LampLevel* row = Level(uvVersion, level);
    if (!row || row->percent == 0)
        return OffText();
    return res::FormatString(res::DialogTextId(kLampSettingsDialog, res::kStaticTexts + kPowerText),
                             row->percent);
}

std::string LevelListText(int uvVersion, int level) {
    const LampLevel* row = Level(uvVersion, level);
    // The table's own "OFF" is not returned, because a row of 0 percent takes the localized word
    // instead.
    return row && row->percent != 0 ? row->listText : OffText();
}

int LegacyLevelCode(int uvVersion, int level, bool right) {
    if (uvVersion != 0) {
        // Anything outside 1-5 becomes 0; a left level of 8 would otherwise reach into the right
        // lamp's bits.
        const int code = level >= 1 && level <= 5 ? level : 0;
        return right ? code << 3 : code;
    }
    // The range test also guards the array index. Right level 3 gives 0x15 << 1 = 0x2A.
    const int code = level >= 1 && level <= 3 ? kThreeLevelLeft[level] : 0;
    return right ? code << 1 : code;
}

std::uint8_t LegacyShutterBits(int shutterMode) {
    return shutterMode == 1 ? 0x40 : shutterMode == 2 ? 0x80 : 0x00;
}

// The three parts occupy separate bits, so OR joins them. With five levels, left 3, right 2 and
// shutter mode 1 give 0x03 | 0x10 | 0x40 = 0x53.
std::uint8_t LegacyLampByte(int uvVersion, int left, int right, int shutterMode) {
    return static_cast<std::uint8_t>(LegacyLevelCode(uvVersion, left, false) |
                                     LegacyLevelCode(uvVersion, right, true) |
                                     LegacyShutterBits(shutterMode));
}

LegacyLamps DecodeLegacyLampByte(int uvVersion, std::uint8_t byte) {
    LegacyLamps lamps;
    const int shutterBits = byte >> 6;
    if (uvVersion != 0) {
        auto level = [](int bits) { return bits <= 5 ? bits : 0; };
        lamps.left = level(byte & 0x07);
        lamps.right = level((byte >> 3) & 0x07);
        lamps.shutter = shutterBits == 1 ? 1 : shutterBits == 2 ? 2 : 0;
        return lamps;
    }
    auto level = [](int bits) {
        if ((bits & 0x01) == 0)
            return 0;
        // The whole pattern must match: 0x11, with bit 2 missing, reads as off and not as level 3.
        for (int n = 3; n >= 1; --n)
            if (bits == kThreeLevelLeft[n])
                return n;
        return 0;
    };
    lamps.left = level(byte & 0x15);
    lamps.right = level((byte & 0x2A) >> 1);
    lamps.shutter = shutterBits;
    return lamps;
}

int LegacyShutterShown(int shutterBits) {
    return shutterBits == 0 ? 0 : shutterBits == 1 ? 1 : 2;
}

int ShutterModeOfByte(int shutterByte) {
    switch (shutterByte) {
    case 0:
        return 2;
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 3;
    case 4:
        return 4;
    default:
        return kShutterEveryPasses;
    }
}

int LimitIntervalPass(int passes) {
    return std::clamp(passes, 1, 10);
}

// An LED lamp of control type 2 gives 5; control type 5 falls through to the tube codes.
int LampTypeCode(int lampType, int ledCtrlType, int uvVersion) {
    if (lampType == 1 && ledCtrlType >= 0 && ledCtrlType <= 4)
        return 3 + ledCtrlType;
    return uvVersion == 0 ? 1 : 2;
}

int LegacyLampTypeCode(int lampType, int uvVersion) {
    if (lampType != 0)
        return 0;
    return uvVersion == 0 ? 1 : 2;
}

bool PercentLamps(int lampType, int ledCtrlType) {
    return lampType == 1 && ledCtrlType >= 1 && ledCtrlType <= 3;
}

bool PowerEditsShown(int lampType, int ledCtrlType) {
    return lampType == 1 && ledCtrlType >= 1 && ledCtrlType <= 4;
}

// Index 0 gives 10 minutes and index 5 gives 60; other indexes give an empty text.
std::string IdleTimeText(int index) {
    if (index < 0 || index >= kIdleTimes)
        return {};
    return res::FormatString(res::DialogTextId(kLampSettingsDialog, res::kStaticTexts + kMinutesText),
                             10 * (index + 1));
}

int ShutterModeTextId(int mode) {
    return ListTextId(kShutterTexts, mode, kShutterModes);
}

int AuxModeTextId(int mode) {
    return ListTextId(kAuxModeTexts, mode, kAuxModes);
}

int LampTypeTextId(int type) {
    return ListTextId(kLampTypeTexts, type, kLampTypes);
}

std::string ShutterModeText(int mode) {
    return Text(ShutterModeTextId(mode));
}

std::string AuxModeText(int mode) {
    return Text(AuxModeTextId(mode));
}

std::string LampTypeText(int type) {
    return Text(LampTypeTextId(type));
}

int LimitProtectionSeconds(int seconds) {
    return std::clamp(seconds, 0, 127);
}

} // namespace maintenance
