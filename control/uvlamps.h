#pragma once

// The UV lamps beside the carriage: the segment switches of segmented lamps along the feed, the lamp
// set-up after the boards restart, the levels applied before a print and dimmed after it, and the idle
// switch-off that turns the lamps off when the machine has stood ready too long.
//
// The lamp dialogs write the remembered levels and arm the idle limit; everything else reads the
// settings it is handed at the call, so any thread may call in (the pass monitor, the print thread, the
// feedback thread and the user-interface thread's timers all do).

#include "device/deviceinterface.h"
#include "machine/command.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct PrintParam;
struct TaskRecord;

namespace control {

// The levels the operator last chose in the lamp dialogs; 0 = none chosen, filled from the boards'
// report the first time the lamps are found on.
struct UvLampLevelSet {
    std::atomic<std::int32_t> LeftCode{0};  // older boards: the left level's bits of the lamp byte
    std::atomic<std::int32_t> RightCode{0}; // older boards: the right level's bits
    std::atomic<std::int32_t> LeftPower{0}; // packet boards
    std::atomic<std::int32_t> RightPower{0};
};
inline UvLampLevelSet UvLampLevels;

// Idle switch-off: the time counted while ready with a lamp on (timer ticks), and the limit in seconds
// (0: not armed; the next tick arms it with the default).
inline constexpr std::int32_t kUvLampIdleDefaultSeconds = 1800;
inline std::atomic<std::int32_t> UvLampIdleSeconds{0};
inline std::atomic<std::int32_t> UvLampIdleLimit{kUvLampIdleDefaultSeconds};

// The lamp dialogs' automatic switch-off choice (1-5: 20 to 60 minutes, anything else 10 minutes) arms
// the limit and restarts the count.
void ArmUvLampIdleSwitchOff(int delayChoice);

// The shutter byte sent with 3550 for a shutter mode of the settings ("UvLightDoor");
// `intervalPass` is "UVLightDoorIntervalPass".
std::uint8_t GetLightDoorCode(int mode, int intervalPass);

// Lamp segments along the feed: their number (at most the 30 that the settings' lists and the segment
// dialog hold, though a payload could carry 56; 0 when the segment length is not positive) and the
// 8-byte payload of 3665 for one lamp with segments [first, last) switched on where the switch list says
// so. A segment's power goes out within 10-100 percent, whatever the settings file holds.
inline constexpr int kMaxUvLampSegments = 30;
inline constexpr std::int32_t kMinUvSegmentPower = 10;
inline constexpr std::int32_t kMaxUvSegmentPower = 100;
int UvLampSegmentCount(double lampLength, double segmentLength);
using UvSegmentPayload = std::array<std::uint8_t, 8>;
UvSegmentPayload UvSegmentBits(std::uint8_t lamp, const std::vector<std::int32_t>& switches, int count,
                               int first, int last);

struct UvLampHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // The settings as the calling thread may read them; empty: the published snapshot.
    std::function<std::shared_ptr<const PrintParam>()> settings{};
    std::function<void(int ms)> sleep{};
    // The wait on the reply event; empty: the event's own wait.
    machine::ReplyWait wait{};
    // The boards' last reply data; empty: the shared record of the feedback thread.
    std::function<device::BoardReplyState()> replies{};
    std::function<std::uint8_t()> machineState{};
};

class UvLampControl {
public:
    static constexpr int kQueryTimeoutMs = 2000;
    static constexpr int kIdleQueryMs = 200;
    static constexpr int kIdleQueryV3Ms = 400;
    static constexpr int kFullPowerSettleMs = 1500;

    explicit UvLampControl(UvLampHooks hooks);

    // `mode`: -1 job start (the task's length, nothing sent), -2 the settings' switches and powers,
    // -3 the switches only, 0 or above one printed pass whose feed is `feed` Y pulses.
    void SendUvLampSegments(int feed, const TaskRecord* task, int mode);
    // The lamp geometry, shutter distances, drive mode and levels after the boards restart.
    void SendUvLampSetup();
    // Before a print: the remembered levels, when the lamps run at others.
    void ApplyUvLampLevels();
    // After a print without flashing or moisturising: the lamps that are on go down to their idle level.
    void DimUvLamps();
    // The idle timers: every second for the older boards, every ten seconds for the packet boards.
    void UvLampIdleTimerProc();
    void UvLampIdleTimerProcV3();

    // The segment state of the running job, for tests.
    double SegmentFeedPosition() const;
    double SegmentJobLength() const;

private:
    struct PacketLampState {
        std::uint8_t shutter = 0;
        std::int32_t right = 0;
        std::int32_t left = 0;
    };
    std::shared_ptr<const PrintParam> Settings() const;
    device::CZorVanDeviceInterface* Device() const;
    void Sleep(int ms) const;
    void Send(int code, int p1 = -1, int p2 = -1, int p3 = -1, int p4 = -1) const;
    std::optional<device::BoardReplyState> Query(int code, int timeoutMs) const;
    std::optional<PacketLampState> QueryPacketLamps(int timeoutMs) const;
    // The older boards' lamp byte; on no answer the box and the last byte reported.
    std::uint8_t QueryOlderLampByte() const;
    // Runs the packet boards' or the older boards' form when the program controls the lamps.
    void RunOnLamps(void (UvLampControl::*packetBoards)(const PrintParam&),
                    void (UvLampControl::*olderBoards)(const PrintParam&));
    // The packet boards' lamp state when a lamp is on; nothing (after the box when unanswered) otherwise.
    std::optional<PacketLampState> LitPacketLamps() const;
    void ApplyPacketLevels(const PrintParam& p);
    void ApplyOlderLevels(const PrintParam& p);
    void DimPacketLamps(const PrintParam& p);
    void DimOlderLamps(const PrintParam& p);
    void SendSegmentPowers(std::uint8_t lamp, const std::vector<std::int32_t>& powers, int count);
    void StartSegmentJob(const PrintParam& p, const TaskRecord* task);

    UvLampHooks hooks_;
    mutable std::mutex segmentLock_;
    double feedPosition_ = 0; // mm fed since the job start plus the excess length
    double jobLength_ = 0;    // mm of media the job covers
};

bool IsPacketBoardType(const PrintParam& param);

} // namespace control
