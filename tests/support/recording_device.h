/*
 * Keeps one list of the plain, print-parameter, pass-line and lift commands in the order they
 * arrive, from whichever thread sends them, and hands tests copies of it. The remaining overrides
 * leave the list alone and answer at once. A mutex guards the list, so a test may read or clear it
 * while the code under test is still sending.
 */
#pragma once

// A device object that sends nothing and records the commands it is given, for tests of the code that
// drives the boards.

#include "device/deviceinterface.h"

#include <functional>
#include <mutex>
#include <vector>

namespace testsupport {

class RecordingDevice : public device::CZorVanDeviceInterface {
public:
    struct Command {
        int code;
        int p1, p2;
    };
    // The code recorded for SendPrintParam.
    static constexpr int kPrintParam = -1;
    // The code recorded for SendPassLineCommands (p1: the pass index).
    static constexpr int kLineCommands = -2;
    // What SendPrintParam returns. The call is recorded whatever the value, so a test can choose
    // the result and still see the attempt.
    int printParamResult = 1;
    // Set before the device is used: runs after each SendCommand was recorded, on the sending thread.
    std::function<void(int code)> onCommand;
    // Returns a copy, since a reference would be read after the lock is gone, while another thread
    // may be appending.
    std::vector<Command> Commands() {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        commands_.clear();
    }
    std::vector<int> Codes() {
        std::lock_guard lock(mutex_);
        std::vector<int> codes;
        for (const Command& c : commands_)
            codes.push_back(c.code);
        return codes;
    }

    int SendCommand(int code, int p1, int p2, int, int, int) override {
        {
            // This scope ends before onCommand runs: std::mutex cannot be locked twice by one
            // thread, so a callback that calls Commands() or Clear() would deadlock if the lock
            // were still held.
            std::lock_guard lock(mutex_);
            commands_.push_back({code, p1, p2});
        }
        if (onCommand)
            onCommand(code);
        return 16;
    }
    int ReconnectDevice() override { return 0; }
    int DisconnectDevice() override { return 0; }
    void ReleaseDevice() override {}
    int OpenDevice() override { return 0; }
    int GetDeviceStatus() override { return device::kDeviceBound; }
    int FlushDevice() override { return 0; }
    int SendData(int, std::span<std::uint8_t>) override { return 0; }
    int SendPrintParam() override {
        std::lock_guard lock(mutex_);
        commands_.push_back({kPrintParam, -1, -1});
        return printParamResult;
    }
    int SendPassLineCommands(device::PassCommandRecord* record) override {
        std::lock_guard lock(mutex_);
        // A null record is still recorded, with -1 in place of the pass index.
        commands_.push_back({kLineCommands, record ? record->PassIndex : -1, -1});
        return 1;
    }
    int SendPassZMove(device::PassCommandRecord*) override { return 0; }
    int SendFeedStep(int, int) override { return 0; }
    int SendFeedStepLegacy(device::PassCommandRecord*) override { return 0; }
    int SendXaarCommand(int, std::span<const std::uint8_t>, const device::ProgressNotifier&) override {
        return 0;
    }
    int SendLiftCommand(int code, int value, int unit) override {
        std::lock_guard lock(mutex_);
        // Lift commands share the list, with p1 as the value and p2 as the unit; onCommand does
        // not run for them.
        commands_.push_back({code, value, unit});
        return 16;
    }
    int SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t>) override {
        // Reports the whole buffer as taken, so a caller that compares the count with the length
        // sees no shortfall.
        return static_cast<int>(buffer.size());
    }
    int ReadDeviceMessage(device::BoardReplyState&, device::PacketBytes*, int&) override { return 0; }
    int SendCarriageMove(device::PassCommandRecord*) override { return 0; }
    int SendPrintParamPackets() override { return 0; }
    int SendPassLinePackets(device::PassCommandRecord*) override { return 0; }
    int SendDataPackets(int, std::span<std::uint8_t>) override { return 0; }
    int SendCommandPacket(int, int, int, int, int, int) override { return 0; }
    int DecodeBoardMessage(device::BoardReplyState&, device::PacketBytes*, int&) override { return 0; }
    int SendCarriageMovePacket(device::PassCommandRecord*) override { return 0; }
    int SendFeedStepPacket(int, int) override { return 0; }
    int SendLiftCommandPacket(int, int) override { return 0; }
    void ResetDevicePipe() override {}
    void EnableInterrupts() override {}
    void StopSendingPrintData() override {}
    void ConfigureHeadInterface(int) override {}
    void SetReverseBit(int) override {}
    int SendWaveBlock(int, std::span<const std::uint8_t>, int, int) override { return 0; }

private:
    std::mutex mutex_;
    std::vector<Command> commands_;
};

} // namespace testsupport
