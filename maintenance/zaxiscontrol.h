#pragma once

// The beam (Z axis) dialog (282, `CZxisControl`) without its window: jogging the beam while a button is
// held, moving it by a distance, setting it for a media thickness, homing it and measuring the height.
// Distances live only while the dialog is open; nothing is stored.
//
//   maintenance::ZAxisRules rules(param, hooks, [&gate](int op) { return gate.RequestOperation(op); });
//   rules.HoldDown(maintenance::kZUpButton);   // the held button's notice
//   rules.Release();                           // every left-button release
//   rules.MoveBy(true, 2.5);                   // button 645

#include "maintenance/boardtalk.h"

#include <functional>
#include <optional>
#include <string>

struct PrintParam;

namespace maintenance {

inline constexpr int kZAxisDialog = 282;
inline constexpr int kZUpButton = 1374;     // held: jog up
inline constexpr int kZDownButton = 462;    // held: jog down
inline constexpr double kZDistanceMax = 30; // mm, distances and thicknesses
inline constexpr int kZHomeMs = 60000;
inline constexpr int kHeightDetectMs = 150000;
inline constexpr int kZGateOperation = 16;

// The dialog's texts that the rules show (static texts of dialog 282).
enum ZAxisText {
    kZRangeText,
    kDetectErrorText,
    kZPulseUnsetText,
    kManualGroupText,
    kDistanceGroupText,
    kAutoGroupText,
    kZAxisTexts
};
std::string ZAxisText(int text);

// Pulses of `mm` at `mmPerPulse`, truncated toward zero; none when the millimetres per pulse are 0 or
// less or the pulses do not fit a command.
std::optional<int> ZPulses(double mm, double mmPerPulse);

class ZAxisRules {
public:
    // `requestOperation` asks the machine state (it tells its own refusal).
    ZAxisRules(const PrintParam& param, BoardHooks hooks, std::function<bool(int type)> requestOperation);

    // The left-button-down notice of a held button: 462 jogs down, 1374 up, others nothing.
    void HoldDown(int controlId);
    // Any left-button release over the dialog, a held button losing the mouse, the dialog closing.
    void Release();
    // 645 (up) and 1376 (down); true when a move was sent.
    bool MoveBy(bool up, double mm);
    // 1375; true when sent.
    bool SetForThickness(double mm);
    // 1378: true when the board reported the beam home within the time.
    bool Home();
    // 1125: true when the board reported a measurement, failed ones told.
    bool DetectHeight();
    // A home or a measurement waits.
    bool Busy() const { return busy_; }

private:
    device::CZorVanDeviceInterface* Device() const { return hooks_.device ? hooks_.device() : nullptr; }
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    // The pulses of a distance within 0-30 mm; none (told) otherwise.
    std::optional<int> CheckedPulses(double mm);

    const PrintParam& param_;
    BoardHooks hooks_;
    BoardTalk talk_;
    std::function<bool(int)> requestOperation_;
    bool busy_ = false;
};

} // namespace maintenance
