#pragma once

// The three dialogs of the origin page without their windows: the dual origin dialog
// (`CDlgMultiOriginSetup`, 1016), the locating-pin origin dialog (`CLocatPinsOrigin`, 1003) and the media
// width dialog (`CEdgeSetting`, 22). What each shows at opening and what its OK stores, sends and saves.
// Lengths are millimetres; the dialogs hold them in single precision.

#include <optional>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}

namespace maintenance {

// ---- dual origin ----

struct DualOriginValues {
    bool inUse = false;  // 1778
    bool zInUse = false; // 1779 (hidden)
    float x1 = 0, y1 = 0, z1 = 0;
    float x2 = 0, y2 = 0, z2 = 0;
    int park = 0; // 1785, Y park position
};

// Opening: origin 1 is what the page holds (`pageX`, `pageY`), origin 2 from the settings less the pin
// offsets in pin mode (box 1521 of the page), never below 0.
DualOriginValues DualOriginOpen(const PrintParam& param, bool pinMode, float pageX, float pageY);
// OK: the origins stored (the pin offsets added back in pin mode; origin 2 as whole millimetres), the
// dual-origin mode told to the boards, the Y axis sent to the park position when dual origins are
// switched on, saved. A park move is skipped, with a message, while the feed's mm per pulse is 0 or less.
void DualOriginStore(PrintParam& param, bool pinMode, const DualOriginValues& values,
                     device::CZorVanDeviceInterface* device);
// The park position in Y pulses; none when the pulse length is 0 or less.
std::optional<int> ParkPulses(const PrintParam& param, int parkMm);

// ---- locating-pin origin ----

struct LocatPinsValues {
    float x = 0;
    float y = 0;
    bool yEnabled = true;
};

// Opening: the pin offsets; on a machine with an even `PrintVer` Y is 0 and disabled, in the settings too.
LocatPinsValues LocatPinsOpen(PrintParam& param);
// OK: X raised to `MaxOrigin`, both stored and saved.
void LocatPinsStore(PrintParam& param, LocatPinsValues& values);

// ---- media width ----

struct EdgeValues {
    bool mediaLimit = false;  // 1184
    bool slope = false;       // 1185
    bool typeset = false;     // 1186
    bool autoEdge = false;    // 1194
    int edgeRefuseWidth = 0;  // 564
    int overWidthStyle = 0;   // 581
    int slopeRefuseWidth = 0; // 366
    int slopeLength = 0;      // 1191
    int rightMargin = 0;      // 1187
    bool custom = false;      // radio 1190 (else 1189 "标准")
    int alignment = 0;        // combo 1188; -1: no selection
};

EdgeValues EdgeOpen(const PrintParam& param);
// OK: every value stored and saved. `TypesetStyle` is -1 for the custom layout, else the alignment
// (a standard layout without a selected alignment is left-aligned, 0).
void EdgeStore(PrintParam& param, const EdgeValues& values);

} // namespace maintenance
