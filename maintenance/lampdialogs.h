#pragma once

// The handlers of the two UV lamp dialogs, without their windows: what each button stores, sends and
// saves. The settings dialog (1051, `CDialogSetLight`) sets the lamp geometry with per-side offsets; the
// older dialog (21, `CUVlampContral`) sets margins and a shutter extension instead. Both apply levels
// through a maintenance::UvLampSession. Distances go to the boards in X pulses; a pulse length of 0 or
// less refuses the handler with a message before anything is stored or sent.

#include "maintenance/uvlampsession.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct PrintParam;

namespace maintenance {

// ---- the settings dialog ----

// The controls of the settings dialog as a handler reads them.
struct LampSettingsValues {
    LampChoice choice;    // lists 1996, 2023, 2022, 2004, 2002; edits 1991, 1993, 1998, 1999
    int intervalPass = 1; // edit 1977
    double lampWidth = 0; // edits 2020, 2021
    double plateWidth = 0;
    // Edits 2024, 1735, 1736, 1737 (left: forward on, forward off, reverse on, reverse off) and
    // 1738-1741 (right), mm.
    std::array<int, 8> offsets{};
    int protectionSeconds = 0; // edit 1997
    bool autoClose = false;    // checkbox 1603
    int idleTime = 0;          // list 848
    bool powerEditsShown = false;
};

inline constexpr int kLeftLamp = 0;
inline constexpr int kRightLamp = 1;
inline constexpr int kOffsetLimit = 2000; // mm either way
// 3663 carries each offset in 24 bits, sign and magnitude.
inline constexpr std::int32_t kMaxOffsetPulses = 0x7FFFFF;

// The settings dialog's offsets in the settings record, in the order of LampSettingsValues::offsets.
std::array<std::int32_t*, 8> LampOffsetKeys(PrintParam& p);

class LampSettingsRules {
public:
    // `sendSegments`: the frame's lamp segments in their set-up mode.
    LampSettingsRules(UvLampSession& session, std::function<void()> sendSegments);

    // Constructing the dialog: it is the one the lamp command opens from now on.
    static void Selected(PrintParam& p);
    // Button 1989: the older dialog from now on.
    static void SwitchToOlder(PrintParam& p);

    // Button 2013: the shutter and auxiliary settings stored (the pass interval within 1-10, written back
    // into `values`), then the levels.
    void LampApply(PrintParam& p, LampSettingsValues& values);
    // The packet boards' part of it: the lamp geometry stored, saved and sent, then the levels. False when
    // refused or stopped.
    bool V3Apply(PrintParam& p, const LampSettingsValues& values);
    // Buttons 1664 (left) and 1665 (right): one side's offsets within -2000 to 2000 (written back),
    // stored and sent. False when refused.
    bool OffsetsApply(PrintParam& p, LampSettingsValues& values, int side);
    // Button 1666: the protection time (stored as typed, sent within 0-127), the idle switch-off, then
    // the lamp apply; saved.
    void FurtherApply(PrintParam& p, LampSettingsValues& values);
    // Button 2030: lamp apply, both sides' offsets, saved; the segments of segmented lamps; the warning
    // when the carriage travel does not cover the lamps.
    void ApplyAll(PrintParam& p, LampSettingsValues& values);
    // Button 1990.
    void LampTypeApply(PrintParam& p, int lampType);
    // Buttons 2031 (left) and 2032 (right).
    void LightTest(int side);

private:
    UvLampSession& session_;
    std::function<void()> sendSegments_;
};

// ---- the older dialog ----

// The older dialog's members and the selections its handlers read.
struct OlderLampValues {
    LampChoice choice;         // lists 1337, 582, 1181, 1170, 1171; power and auxiliary power members
    int protectionSeconds = 3; // edit 1638
    double lampWidth = 0;      // edit 1662
    double plateWidth = 0;     // edit 1076
    double marginLeft = 0;     // edit 1077, under "UV灯右边距": held as UVMarginLeft
    double marginRight = 0;    // edit 1078, under "UV灯左边距": held as UVMarginRight
    int fineAdjust = 0;        // edit 1734: steps of kFineAdjustStepMm of UVLampExtendDis
    bool autoClose = false;    // checkbox 1603
    int idleTime = 0;          // list 848
    bool powerEditsShown = false;
};

inline constexpr int kFineAdjustStepMm = 25;
inline constexpr double kPlateWidthStepMm = 20;

class OlderLampRules {
public:
    explicit OlderLampRules(UvLampSession& session) : session_(session) {}

    static void Selected(PrintParam& p);
    // Button 1978: the settings dialog from now on.
    static void SwitchToNewer(PrintParam& p);
    // The members at opening.
    static OlderLampValues ValuesOf(const PrintParam& p);

    // Button 466: packet boards the widths and the lamp apply; older boards the protection time, the
    // lamp type and the levels.
    void Apply(PrintParam& p, const OlderLampValues& values);
    // Button 1663 (packet boards only): widths, margins and shutter extension stored, saved and sent; the
    // warning when the carriage travel does not cover the lamps. False when refused or not a packet board.
    bool WidthsApply(PrintParam& p, const OlderLampValues& values);
    // Return (button 1): the lamp settings stored and saved.
    static void StoreOnReturn(PrintParam& p, const OlderLampValues& values);

    // The adjust buttons: the base-plate width by 20 mm, the fine adjust by one step, neither below 0.
    static double StepPlateWidth(double width, int direction);
    static int StepFineAdjust(int steps, int direction);

private:
    UvLampSession& session_;
};

// ---- shared ----

// `mm` in X pulses of `mmPerPulse`, truncated; none when the pulse length is 0 or less.
std::optional<std::int32_t> LampPulses(double mm, double mmPerPulse);
// The idle switch-off of a dialog: on, the limit of the idle-time list and the count from 0.
void StoreIdleSwitchOff(PrintParam& p, bool autoClose, int idleTime);

} // namespace maintenance
