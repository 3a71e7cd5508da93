/*
 * Decides which purge buttons show, when a colour purge may be sent and how the panel may close.
 * Press and Return both go by the machine state read from the gate at that moment, and send
 * through the device callback.
 */
#include "maintenance/purgepanel.h"

#include "device/deviceinterface.h"
#include "machine/machinestate.h"
#include "platform/messagebox.h"

namespace maintenance {

std::array<bool, kPurgeColours> VisiblePurgeColours(int colorNo) {
    std::array<bool, kPurgeColours> visible{};
    visible.fill(true);
    if (colorNo == 4)
        visible[4] = visible[5] = visible[6] = false;
    else if (colorNo == 6)
        visible[6] = false;
    return visible;
}

PurgePanelRules::PurgePanelRules(const machine::MachineGate& gate,
                                 std::function<device::CZorVanDeviceInterface*()> device)
    : gate_(gate), device_(std::move(device)) {}

bool PurgePanelRules::ColoursUsable() const {
    return gate_.MachineState() == machine::state::kCleaning;
}

void PurgePanelRules::Send(int code) {
    // The device is fetched anew for each command; an empty callback or a null device sends
    // nothing.
    if (auto* device = device_ ? device_() : nullptr)
        device->SendCommand(code, -1, -1, -1, -1, 0);
}

bool PurgePanelRules::Press(int colour, bool longPurge) {
    // the seventh button has no purge code
    if (colour < 0 || colour >= kPurgeColours - 1 || !ColoursUsable())
        return false;
    // Colour 2 gives 3024 for long and 3030 for short. A long purge of index 6 would give 3028,
    // the short code of colour 0, so the range check above must stay.
    Send((longPurge ? kLongPurgeBase : kShortPurgeBase) + colour);
    return true;
}

PurgeReturn PurgePanelRules::Return() {
    const std::uint8_t state = gate_.MachineState();
    if (state == machine::state::kCleaning) {
        Send(kLeavePurgeMode);
        return PurgeReturn::Left;
    }
    // with the link gone no answer will bring the state back: the operator may close
    if (state <= machine::state::kConnecting)
        return PurgeReturn::LinkLost;
    platform::ShowMessageBox("", kPleaseWaitText);
    return PurgeReturn::PleaseWait;
}

} // namespace maintenance
