#pragma once

// The automatic loading dialog (1059, `CDlgAutoFeeding`) without its window: jogging the four axes of the
// loading (0x2A) and unloading (0x2B) boards while a button is held, each side's cycle, homing a board,
// and the unit's settings, stored and sent to the loading board. No command waits for an answer.
//
//   maintenance::AutoFeedingRules rules(*GetPrintParam(), hooks);
//   rules.Notice(maintenance::kLeftButtonDown, 1115);   // a held button's notice: the jog starts
//   rules.Notice(maintenance::kLeftButtonUp, 1115);     // and stops
//   rules.Apply(fields);                                 // 2030: stored, saved, sent

#include "maintenance/boardtalk.h"

#include <array>
#include <cstdint>

struct PrintParam;

namespace maintenance {

inline constexpr int kAutoFeedingDialog = 1059;
// The left-button notices of the dialog: a held button's carry its control id, a click on the dialog's
// own background the mouse-key flags.
inline constexpr int kLeftButtonDown = 0x0201;
inline constexpr int kLeftButtonUp = 0x0202;

// One jog button: the axis, the direction it runs the axis and the board it sits on.
struct LoaderJog {
    int button;
    int axis;
    int direction;
    int board;
};
inline constexpr int kJogStop = 0x80;
inline constexpr std::array<LoaderJog, 8> kLoaderJogs = {{
    {1115, 32, 0, 0x2A}, // loading: top, bottom, left, right
    {1209, 32, 1, 0x2A},
    {1125, 33, 0, 0x2A},
    {1208, 33, 1, 0x2A},
    {1697, 34, 0, 0x2B}, // unloading
    {1476, 34, 1, 0x2B},
    {1744, 35, 0, 0x2B},
    {1116, 35, 1, 0x2B},
}};
const LoaderJog* FindLoaderJog(int controlId);

enum class LoaderSide { Loading, Unloading };

// Whether the operator started a side's cycle here; process-wide, 0 at start, kept across the dialogs.
int& CycleFlag(LoaderSide side);

// The dialog's fields, as its controls show them.
struct AutoFeedingFields {
    bool ifUse = false;
    double loadFlatHeight = 0;
    double loadAlignPos = 0;
    double loadFeedPos = 0;
    double unloadFeedPos = 0;
    int workSpeedY = 0;
    int highSpeedY = 0;
    int workSpeedU = 0;
    int highSpeedU = 0;
    bool shake = false;
    std::array<bool, 8> partition{}; // switches 1 to 8
    std::array<double, 4> originPos{};
};

AutoFeedingFields LoadAutoFeeding(const PrintParam& p);
// The keys take the fields (the lists keep any values past the dialog's).
void StoreAutoFeeding(PrintParam& p, const AutoFeedingFields& fields);
// Switch 1 is bit 7, switch 8 bit 0; a switch is on when its value is not 0.
std::uint8_t PartitionByte(const PrintParam& p);
// A position as the loading board takes it: truncated toward zero, held within what a command carries.
std::int32_t LoaderValue(double value);

class AutoFeedingRules {
public:
    AutoFeedingRules(PrintParam& param, BoardHooks hooks);

    // A left-button notice: `firstParam` is a jog button's control id (it jogs on the way down, stops on
    // the way up, also when the hold ended without a release) or, from the background, mouse-key flags
    // (nothing).
    void Notice(int message, int firstParam);
    // 1723 and 1117: the cycle flips; true when it runs now.
    bool ToggleCycle(LoaderSide side);
    // 1126 and 1127.
    void Home(LoaderSide side);
    // 2030 (and OK): the keys take the fields, saved, then the six settings go to the loading board.
    void Apply(const AutoFeedingFields& fields);

private:
    PrintParam& param_;
    BoardTalk talk_;
};

} // namespace maintenance
