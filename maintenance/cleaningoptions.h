#pragma once

// The handlers of the cleaning options dialog (1004, `CScrapeTarselSetup`) without its window: the
// automatic cleaning settings, the cleaning station's flush and wiping timings (3584 items 1-8), the belt
// washer times (items 16 and 17), the purge, the wiper, the carriage moves, the belt and the model family
// that decides which of them a machine has.

#include "machine/command.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace machine {
class MachineGate;
}

namespace maintenance {

inline constexpr int kCleaningItems = 8;
inline constexpr int kCleaningItemCommand = 3584;
inline constexpr int kWasherOnItem = 16;
inline constexpr int kWasherOffItem = 17;
inline constexpr int kWasherMinSeconds = 5;
inline constexpr int kWasherMaxSeconds = 999;
// The station's items travel in 16 bits.
inline constexpr int kMaxCleaningItemValue = 0xFFFF;

// The dialog's fields, in the order of the settings they hold.
struct CleaningValues {
    int cleanMode = 0;                // hidden combo 1170: list position
    int flashFreqIdle = 0;            // hidden combo 1337
    int flashFreqPrinting = 0;        // hidden combo 848
    bool cleaningAtHome = false;      // hidden 1707
    bool beforePrinting = false;      // 1703
    bool duringPrinting = false;      // 1704
    int duringFreq = 1;               // 1708
    int duringTimes = 1;              // 1076
    bool flashDuringCleaning = false; // 1521
    bool afterPrinting = false;       // 1705
    bool flashJettingAtHome = false;  // hidden 1706
    // Items 1-8: flush, wiping and spray times, flush time, up-to-flush, flush-to-down, cover up and
    // cover down delays.
    std::array<int, kCleaningItems> timings{};
    int washerOnSeconds = 1;  // 1725
    int washerOffSeconds = 1; // 1724
};

CleaningValues CleaningValuesOf(const PrintParam& p);
// The 21 keys as typed, then saved.
void StoreCleaningValues(PrintParam& p, const CleaningValues& values);

// The printer's name up to the first of "0123456789-_"; empty when the name has none of them.
std::string ModelFamily(std::string_view printerName);
bool HasBelt(std::string_view family);     // "Ombrine", "Ombrin"
bool HasLiftEnds(std::string_view family); // not "WQ": Top and Bottom
// Command 32920 is offered for the "Ta", "Tarsel", "Ombrine" and "Ombrin" families or when
// "TarsCleanIfInstall" is 1.
bool CleaningOptionsOffered(const PrintParam& p);

struct CleaningHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // Waits for a reply event; empty: the event's own wait.
    machine::ReplyWait wait{};
    std::function<void(int ms)> sleep{};
    std::function<device::BoardReplyState()> replies{};
    // The frame's operation gate request and purge sequence (operation type, no second request).
    std::function<bool(std::uint8_t type)> requestOperation{};
    std::function<int(int& resultCode)> purgeHeads{};
};

class CleaningOptionsRules {
public:
    static constexpr int kItemGapMs = 50;
    static constexpr int kTravelQueryMs = 300;
    static constexpr int kMotionSliceMs = 100;
    // The carriage moves wait for their end at most this long (the whole carriage travel at a slow speed).
    static constexpr int kMotionLimitMs = 120000;
    static constexpr int kBeltAxis = 6;
    static constexpr const char* kPurgeErrorText = "Purge error!";

    CleaningOptionsRules(const PrintParam& p, const machine::MachineGate& gate, CleaningHooks hooks);

    // Items 1-8 in order, kItemGapMs apart; refused with a message (nothing sent) when one lies outside
    // 0-65535.
    bool SendTimings(const std::array<int, kCleaningItems>& timings);
    // Apply 1697: stored; the timings only in the ready state.
    bool Apply(PrintParam& p, const CleaningValues& values);
    // Apply 1726: stored as typed; in the ready state the times within 5-999 go out and are written back
    // into `shown`. False when nothing was sent.
    bool WasherApply(PrintParam& p, const CleaningValues& values, CleaningValues& shown);
    // Purge 1713: stored, operation 20 from the ready state, the frame's purge sequence; its failure shown.
    // False when it did not run or failed.
    bool Purge(PrintParam& p, const CleaningValues& values);
    bool Purging() const { return purging_; }

    void WiperForward();
    void WiperBackward();
    // Left 1722 and Right 1723: false when the move was not sent or its end did not come.
    bool CarriageLeft();
    bool CarriageRight();
    void LiftTop();
    // Bottom 1714: the lift travel asked for; false without an answer (nothing moves).
    bool LiftBottom();
    // Run (states 2 and 21 only; false otherwise) and Stop of the belt.
    bool BeltRun(int speed, bool forward);
    void BeltStop();
    bool BeltRunning() const { return beltRunning_; }
    // The hidden moisturise buttons 1745 and 1744.
    void Moisturise();
    void ReturnFromMoisture();

private:
    device::CZorVanDeviceInterface* Device() const;
    void Send(int code, int p1 = -1, int p2 = -1);
    void Sleep(int ms);
    bool Wait(platform::AutoResetEvent& event, int ms);
    bool Ask(int code, bool lift);
    bool PacketBoards() const;
    bool WaitMotion();

    const PrintParam& param_;
    const machine::MachineGate& gate_;
    CleaningHooks hooks_;
    bool purging_ = false;
    bool beltRunning_ = false;
};

} // namespace maintenance
