#pragma once

// The single-colour purge panel (29, `CPurgeDlg`) without its window: the long and short purge of one
// colour while the boards are in purge mode (machine state 6), and leaving purge mode. The purge codes
// belong to the older board protocol; packet boards send nothing for them.

#include <array>
#include <cstdint>
#include <functional>

namespace device {
class CZorVanDeviceInterface;
}

namespace machine {
class MachineGate;
}

namespace maintenance {

inline constexpr int kPurgeColours = 7; // buttons of colour indexes 0-6; the seventh does nothing
inline constexpr int kLongPurgeBase = 3022;
inline constexpr int kShortPurgeBase = 3028;
inline constexpr int kEnterPurgeMode = 3085;
inline constexpr int kLeavePurgeMode = 3086;
inline constexpr const char* kPleaseWaitText = "Please Wait";

// Which colour buttons `ColorNo` leaves visible: 4 hides indexes 4-6, 6 hides index 6.
std::array<bool, kPurgeColours> VisiblePurgeColours(int colorNo);

enum class PurgeReturn {
    Left,       // purge mode left (3086 sent): close with OK
    LinkLost,   // the machine is disconnected or connecting: close, nothing sent
    PleaseWait, // any other state: "Please Wait" shown, the panel stays
};

class PurgePanelRules {
public:
    PurgePanelRules(const machine::MachineGate& gate,
                    std::function<device::CZorVanDeviceInterface*()> device);

    // The colour buttons are usable while the boards are in purge mode.
    bool ColoursUsable() const;
    // A colour button: the long purge when `longPurge`, else the short one; only in state 6. False when
    // nothing was sent.
    bool Press(int colour, bool longPurge);
    // Return (button 1), Esc and the close box.
    PurgeReturn Return();

private:
    void Send(int code);

    const machine::MachineGate& gate_;
    std::function<device::CZorVanDeviceInterface*()> device_;
};

} // namespace maintenance
