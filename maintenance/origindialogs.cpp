/*
 * Carries the values of three origin-page dialogs between the machine settings and plain structs.
 * An Open function copies settings into a struct for display, and its Store counterpart writes the
 * edited struct back and ends with SaveParam. Only the dual origin store also commands the device,
 * so it works from the settings it has just written.
 */
#include "maintenance/origindialogs.h"

#include "device/deviceinterface.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>
#include <cmath>

namespace maintenance {

namespace {

constexpr int kDualOriginCommand = 899;
constexpr int kDualOriginOn = 2;
constexpr int kDualOriginOff = 1;
constexpr int kYSpeedCommand = 3082;
constexpr int kYSpeedJog = 6;
constexpr int kYMoveCommand = 3073;

// The whole part of a length, within the int range.
int WholeMm(double value) {
    return platform::SaturateCast<int>(value);
}

// A null device drops the command silently, so the settings can be edited and saved without a
// connection.
void Send(device::CZorVanDeviceInterface* device, int code, int p1, int p2 = -1) {
    if (device)
        device->SendCommand(code, p1, p2, -1, -1, 0);
}

} // namespace

// The pin offset is taken off origin 2 before the clamp: a stored X of 30 with pins at 50 gives
// -20 and is shown as 0.
DualOriginValues DualOriginOpen(const PrintParam& param, bool pinMode, float pageX, float pageY) {
    const auto& m = param.MachineSettings;
    DualOriginValues v;
    v.x1 = pageX;
    v.y1 = pageY;
    v.z1 = static_cast<float>(m.OriginPosZ);
    v.z2 = static_cast<float>(m.OriginPosZ02);
    const double x2 = pinMode ? m.OriginPosX02 - m.XLocatPins : m.OriginPosX02;
    const double y2 = pinMode ? m.OriginPosY02 - m.YLocatPins : m.OriginPosY02;
    v.x2 = static_cast<float>(std::max(0.0, x2));
    v.y2 = static_cast<float>(std::max(0.0, y2));
    v.inUse = m.MultioriginIfInUse == 1;
    v.zInUse = m.OriginZ == 1;
    v.park = m.MultiOriginYStayPos;
    return v;
}

std::optional<int> ParkPulses(const PrintParam& param, int parkMm) {
    const double perPulse = GetAdjustedMmPerPulseY(param);
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // lengths. At 0.25 mm per pulse a park position of 100 mm gives 400 pulses.
    if (!(perPulse > 0))
        return std::nullopt;
    return WholeMm(parkMm / perPulse);
}

void DualOriginStore(PrintParam& param, bool pinMode, const DualOriginValues& values,
                     device::CZorVanDeviceInterface* device) {
    auto& m = param.MachineSettings;
    // Must be read before the setting is overwritten below; the park move depends on the change
    // from off to on, and storing again while already on moves nothing.
    const bool wasInUse = m.MultioriginIfInUse == 1;
    const double pinX = pinMode ? m.XLocatPins : 0.0, pinY = pinMode ? m.YLocatPins : 0.0;
    m.OriginPos = values.x1 + pinX;
    m.OriginPosY = values.y1 + pinY;
    m.OriginPosZ = values.z1;
    // The pin offset is added before the fraction is dropped: 12.7 shown with a pin offset of 5.5
    // makes 18.2 and is stored as 18.
    m.OriginPosX02 = WholeMm(values.x2 + pinX);
    m.OriginPosY02 = WholeMm(values.y2 + pinY);
    m.OriginPosZ02 = values.z2;
    m.MultioriginIfInUse = values.inUse ? 1 : 0;
    m.OriginZ = values.zInUse ? 1 : 0;
    m.MultiOriginYStayPos = values.park;
    // A machine without dual origin support is sent the off command even when the box is ticked,
    // though the tick itself stays in the settings.
    if (m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1) {
        Send(device, kDualOriginCommand, kDualOriginOn);
        // A park position outside 0 to MaxVerticalLength is stored but causes no move and no
        // message.
        if (!wasInUse && values.park >= 0 && values.park <= m.MaxVerticalLength) {
            if (auto pulses = ParkPulses(param, values.park)) {
                Send(device, kYSpeedCommand, kYSpeedJog, -1);
                Send(device, kYMoveCommand, *pulses);
            } else {
                params::WriteLog(params::kCommandLog, "Dual origin: the feed's mm per pulse is 0 or less; "
                                                      "no move to the park position.");
                platform::ShowMessageBox("", res::LoadString(res::kFeedPulseLengthInvalid));
            }
        }
    } else {
        Send(device, kDualOriginCommand, kDualOriginOff);
    }
    // Reached on each path, so a skipped park move does not keep the settings from being saved.
    SaveParam();
}

LocatPinsValues LocatPinsOpen(PrintParam& param) {
    auto& m = param.MachineSettings;
    LocatPinsValues v{static_cast<float>(m.XLocatPins), static_cast<float>(m.YLocatPins), true};
    // This changes the settings in memory while the dialog opens, which is why the parameter is
    // not const; nothing is saved until a later SaveParam.
    if (m.PrintVer % 2 == 0) {
        v.yEnabled = false;
        v.y = 0;
        m.YLocatPins = 0;
    }
    return v;
}

void LocatPinsStore(PrintParam& param, LocatPinsValues& values) {
    auto& m = param.MachineSettings;
    // MaxOrigin acts as the lower bound here: with 20 set, an entry of 5 becomes 20. The caller's
    // struct is changed too, so it holds the number actually stored.
    if (values.x < m.MaxOrigin)
        values.x = static_cast<float>(m.MaxOrigin);
    m.XLocatPins = values.x;
    m.YLocatPins = values.y;
    SaveParam();
}

EdgeValues EdgeOpen(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    EdgeValues v;
    v.mediaLimit = m.MediaLimit != 0;
    v.slope = m.IfSlope != 0;
    v.typeset = m.IfTypeset != 0;
    v.autoEdge = m.AutoEdgeBeforePrint != 0;
    // One setting holds two dialog fields: a negative style means custom, and the alignment then
    // falls back to 0 instead of passing the negative number on.
    v.custom = m.TypesetStyle < 0;
    v.alignment = v.custom ? 0 : m.TypesetStyle;
    v.edgeRefuseWidth = m.EdgeRefuseWidth;
    v.overWidthStyle = m.OverWidthPrintStyle;
    v.slopeRefuseWidth = m.SlopeRefuseWidth;
    v.slopeLength = m.SlopeLength;
    v.rightMargin = m.CustomRigthMargin;
    return v;
}

void EdgeStore(PrintParam& param, const EdgeValues& values) {
    auto& m = param.MachineSettings;
    m.MediaLimit = values.mediaLimit ? 1 : 0;
    m.IfSlope = values.slope ? 1 : 0;
    m.IfTypeset = values.typeset ? 1 : 0;
    m.AutoEdgeBeforePrint = values.autoEdge ? 1 : 0;
    m.EdgeRefuseWidth = values.edgeRefuseWidth;
    // A style of -1 is stored as 0, so the setting never takes a negative value from here.
    m.OverWidthPrintStyle = std::max(0, values.overWidthStyle);
    m.SlopeRefuseWidth = values.slopeRefuseWidth;
    m.SlopeLength = values.slopeLength;
    m.CustomRigthMargin = values.rightMargin;
    m.TypesetStyle = values.custom ? -1 : std::max(0, values.alignment);
    SaveParam();
}

} // namespace maintenance
