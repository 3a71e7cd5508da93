#pragma once

// The handlers of the carriage lift dialog (987, `CCarriageCtrl`) without its window: the lift's
// travel and height in pulses and millimetres, what each button sends through SendLiftCommand, the
// maintenance flag that keeps the dialog open, and what OK stores. Replies are awaited on the process's
// reply events, each reset just before its command goes out.

#include "machine/command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace machine {
class MachineGate;
}

namespace maintenance {

struct LiftHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // Waits for a reply event; empty: the event's own wait. The window passes one that keeps it alive.
    machine::ReplyWait wait{};
    // Sleeps; empty: the thread sleeps.
    std::function<void(int ms)> sleep{};
    // The boards' last reply data; empty: the feedback thread's shared record.
    std::function<device::BoardReplyState()> replies{};
    // Ends the long waits when the machine drops to state 0 or 1; null: no machine to lose.
    const machine::MachineGate* gate = nullptr;
};

// The dialog's fields.
struct LiftFields {
    double moveMm = 0;              // edit 1564
    double goToMm = 0;              // edit 1567
    double maintenanceMm = 0;       // edit 838
    int rollY = 0;                  // hidden edit 1661
    bool detectBeforePrint = false; // check box 1679
};

enum class HeightDetection { Succeeded, Failed, NoAnswer };

// "UV_USB_V3" and "UV_PCIE_V3" boards take no maintenance commands.
bool LiftMaintenanceAvailable(const PrintParam& p);

class CarriageLiftRules {
public:
    static constexpr int kQueryMs = 1000;
    static constexpr int kTravelDetectMs = 200000;
    static constexpr int kHeightDetectMs = 150000;
    static constexpr int kRollModeSettleMs = 100;
    static constexpr int kUnit = 32;
    static constexpr const char* kDetectErrorText = "Detect error!";

    CarriageLiftRules(const PrintParam& p, LiftHooks hooks);

    // Opening: the travel, then the position, each asked for within kQueryMs; the fields from the
    // settings.
    LiftFields Open();

    // Pulses of a distance or height: the whole part of mm / mm-per-pulse + 0.5; none while the pulse
    // length is 0 or less (or the result does not fit a board value).
    std::optional<std::int32_t> Pulses(double mm) const;
    // Heights in mm of the travel and of the last position; 0 until a travel is known, never below 0.
    double TravelMm() const;
    double HeightMm() const;
    std::uint32_t TravelPulses() const { return travel_; }
    bool InMaintenance() const { return maintenance_; }

    // Hold buttons 1560 (up) and 1125 (down): press starts, release stops.
    void HoldUp(bool pressed);
    void HoldDown(bool pressed);
    void Maintain();              // 1566
    void ReturnFromMaintenance(); // 1476
    void Reset();                 // 1208
    // 1209 and 1561: by the move distance; false when refused (no usable pulse length, a distance the
    // boards cannot take), which the operator is told.
    bool MoveUp(double mm);
    bool MoveDown(double mm);
    // 1570 and 1569: to a height; false when nothing was sent (travel unknown, a height outside the
    // travel, no usable pulse length), which the operator is told.
    bool GoTo(double mm);
    bool SetMaintenanceHeight(double mm);
    // 1562: true when the board answered and the height was renewed.
    bool QueryPosition();
    // 1563: false (with string 4153 shown) when the detection did not end in time.
    bool DetectTravel();
    // 1658: a failure shows "Detect error!".
    HeightDetection DetectHeight();
    // OK, Cancel, Esc and the close box: refused with string 4154 while the carriage is in maintenance.
    bool MayClose() const;
    // OK's storing: the five keys, saved.
    void Store(PrintParam& p, const LiftFields& fields) const;
    // The hidden roll, flat and test buttons (1660, 1659, 1665), on "UV_USB_V3" boards only.
    void RollMode(PrintParam& p, int rollY);
    void FlatMode(PrintParam& p, int rollY);
    void Test();

private:
    device::CZorVanDeviceInterface* Device() const;
    device::BoardReplyState Replies() const;
    bool Wait(platform::AutoResetEvent& event, int ms) const;
    // Resets the event, sends, waits; false without a device or an answer in time.
    bool Ask(machine::ReplyEvent& event, int code, int value, int timeoutMs);
    void Send(int code, int value = 0);
    bool PulseLengthUsable() const;
    bool MoveBy(int code, double mm);
    // Refusals that tell the operator: no travel learned yet, a height the travel does not hold.
    bool TravelKnown() const;
    std::optional<std::int32_t> AimedTarget(double mm) const;
    std::optional<std::int32_t> TargetOf(double mm) const;

    const PrintParam& param_;
    LiftHooks hooks_;
    std::uint32_t travel_ = 0;
    std::int32_t position_ = 0;
    bool positionKnown_ = false;
    bool maintenance_ = false;
};

} // namespace maintenance
