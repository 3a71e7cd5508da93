#pragma once

// What both UV lamp dialogs do with the boards: the five status read-outs, the level appliers with the
// full-power pre-step of three-level tubes and the warm-up of tubes switched on, and the packet boards'
// lamp apply. The dialog lays out and shows; this class sends, waits, remembers what the boards last
// reported and writes the levels the print start brings back (control::UvLampLevels).
//
//   maintenance::UvLampSession session(LampDialogForm::Settings, memory, hooks, view);
//   session.ReadStatus(param, param.MachineSettings.UvLampType, true);     // button "刷新"
//   session.ApplyLevels(param, choice);                                    // the levels chosen
//
// User-interface thread only: the hooks' waits keep the window alive.

#include "machine/command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace maintenance {

// The two lamp dialogs differ in a few rules (the settings dialog 1051 and the older dialog 21).
enum class LampDialogForm { Settings, Older };

// What the last read-out found; the appliers compare the operator's choice with it.
struct LampStatusMemory {
    std::uint8_t legacyByte = 0;
    int shutterByte = 0; // packet boards
    // Packet boards: the mode of the shutter byte. Older boards: the three-level read-out's shutter bits
    // (0-3) or the five-level read-out's shutter (0-2).
    int shutter = 0;
    int left = 0;
    int right = 0;
};

// What a read-out shows; an empty field stays as it is.
struct LampStatusView {
    std::optional<std::string> left, right, shutter;
    std::optional<std::string> auxLeft, auxRight, auxMode;
    // Level indexes to select in the level lists, and a shutter mode to select in the shutter list.
    std::optional<int> selectLeft, selectRight, selectShutter;
};

// What the operator chose in the dialog.
struct LampChoice {
    int lampType = 0; // the lamp type list: 0 general tubes, 1 LED
    int left = 0;     // level list indexes
    int right = 0;
    int shutterMode = 0;
    int leftPercent = 0; // power edits
    int rightPercent = 0;
    int auxLeftPercent = 0;
    int auxRightPercent = 0;
    int auxMode = 0;
};

// The dialog's side of a read-out and of the warm-up.
class LampDialogView {
public:
    virtual ~LampDialogView() = default;
    virtual void ShowStatus(const LampStatusView& status) = 0;
    // The read-out went unanswered (the operator has been told): the dialog turns its apply buttons off.
    virtual void StatusReadFailed() = 0;
    // The warm-up: its buttons off and its progress bar shown, steps 1-30, then all back.
    virtual void WarmUpBegin() = 0;
    virtual void WarmUpStep(int step) = 0;
    virtual void WarmUpEnd() = 0;
};

struct LampBoardHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // The reply wait (keeping the window alive); empty: the event's own wait.
    machine::ReplyWait wait{};
    // The boards' last reply data; empty: the feedback thread's shared record.
    std::function<device::BoardReplyState()> replies{};
    // The appliers' pauses (keeping the window alive); empty: the thread sleeps.
    std::function<void(int ms)> sleep{};
    // Waits until `done` or `timeoutMs` (keeping the window alive); empty: polls with sleep.
    std::function<bool(const std::function<bool()>& done, int timeoutMs)> waitUntil{};
    // Whole seconds of a clock that only goes forward; empty: the steady clock.
    std::function<std::int64_t()> clockSeconds{};
};

class UvLampSession {
public:
    static constexpr int kQueryMs = 1000;        // 3551 and 3654
    static constexpr int kPercentQueryMs = 1500; // 3551 of percent lamps
    static constexpr int kLegacyQueryMs = 2000;  // 5001
    static constexpr int kFullPowerMs = 1500;
    static constexpr int kSettleMs = 1000;      // after 3550
    static constexpr int kLegacySettleMs = 500; // after 5000
    static constexpr int kWarmUpSteps = 30;
    static constexpr int kWarmUpStepSeconds = 2; // a step ends when the whole seconds have gone on by 2
    static constexpr int kMinPercent = 30;
    static constexpr const char* kMinPowerText = "Min power is 30!";

    UvLampSession(LampDialogForm form, LampStatusMemory& memory, LampBoardHooks hooks, LampDialogView& view);

    // The read-out of the board type, levels and lamp type (`lampType`: the settings dialog passes
    // "UvLampType", the older one its list). `selectLevels`: the packet boards' read-outs also select
    // the reported levels (the refresh button and the opening).
    void ReadStatus(const PrintParam& p, int lampType, bool selectLevels);

    // The applier of the board type and lamp: percent lamps, or the packet boards' or the older boards'
    // levels.
    void ApplyLevels(const PrintParam& p, const LampChoice& choice);
    // The packet boards' lamp apply after the lamp geometry: the minimum power when the power edits are
    // shown, the protection time, the lamp type code, the levels. False after "Min power is 30!".
    bool ApplyV3(const PrintParam& p, const LampChoice& choice, int protectionSeconds, bool powerEditsShown);

    const LampStatusMemory& Memory() const { return memory_; }

    // A command or a data block to the boards; nothing without a device.
    void Send(int code, int p1 = -1, int p2 = -1, int p3 = -1, int p4 = -1);
    void SendData(int code, std::vector<std::uint8_t> data);
    // A pause that keeps the window alive.
    void Sleep(int ms);

private:
    struct Reply;
    Reply Query(int code, int p1, int timeoutMs, bool tellFailure);
    std::int64_t ClockSeconds() const;
    bool ReadsAsPercent(const PrintParam& p, int lampType) const;
    int ReadoutLampType(const PrintParam& p, const LampChoice& choice) const;

    void ReadV3Levels(const PrintParam& p, bool selectLevels);
    void ReadPercent(const PrintParam& p);
    void ReadLegacy(const PrintParam& p);
    void ShowV3Shutter(int shutterByte, LampStatusView& view);

    void ApplyPercent(const PrintParam& p, const LampChoice& choice);
    void ApplyV3Levels(const PrintParam& p, const LampChoice& choice);
    void ApplyLegacyLevels(const PrintParam& p, const LampChoice& choice);
    bool Unchanged(const LampChoice& choice, int shutter) const;
    void WarmUpWhenSwitchedOn(const LampChoice& choice);

    LampDialogForm form_;
    LampStatusMemory& memory_;
    LampBoardHooks hooks_;
    LampDialogView& view_;
};

} // namespace maintenance
