#pragma once

// The UV lamps of a simulated packet machine for the lamp dialogs' rules: the motion board behind the
// card, the device object, a reply thread standing for the frame's feedback thread, and a clock that
// moves only when the rules pause or wait, so warm-ups and settle times pass at once. The settings must
// name "UV_PCIE_V3" boards before the board is made.

#include "device/boardreplies.h"
#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/events.h"
#include "machine/replies.h"
#include "maintenance/uvlampsession.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lamptest {

// What the rules tell their dialog, one line per event: "left=40% POWER", "select=2,0", "read failed",
// "warm-up 30" (its steps, once it ended).
class ViewRecorder : public maintenance::LampDialogView {
public:
    void ShowStatus(const maintenance::LampStatusView& s) override {
        last = s;
        auto put = [&](const char* name, const std::optional<std::string>& text) {
            if (text)
                lines.push_back(std::string(name) + "=" + *text);
        };
        put("left", s.left);
        put("right", s.right);
        put("shutter", s.shutter);
        put("auxLeft", s.auxLeft);
        put("auxRight", s.auxRight);
        put("auxMode", s.auxMode);
        if (s.selectLeft)
            lines.push_back("select=" + std::to_string(*s.selectLeft) + "," + std::to_string(*s.selectRight));
    }
    void StatusReadFailed() override { lines.push_back("read failed"); }
    void WarmUpBegin() override { steps = 0; }
    void WarmUpStep(int step) override { steps = step; }
    void WarmUpEnd() override { lines.push_back("warm-up " + std::to_string(steps)); }

    bool Saw(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::vector<std::string> lines;
    maintenance::LampStatusView last;
    int steps = 0;
};

class LampBoard {
public:
    LampBoard() : device_(std::make_unique<device::CVqPCIE>(cards_)) {
        opened_ = device_->OpenDevice() != 0;
        replies_ = std::thread([this] {
            while (!stop_) {
                int length = 0;
                const int code = machine::BoardReplies().ReadAndDeliver(*device_, nullptr, length);
                if (code > 0 && code != device::kReplyNoCard) {
                    machine::SetReplyEvents(code);
                } else {
                    ++emptyReads_;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }
    ~LampBoard() {
        stop_ = true;
        replies_.join();
    }

    bool Opened() const { return opened_; }
    // Once the boards stand idle, until the reply thread has read and delivered every message they sent:
    // it found the card empty on a read that began after the boards were idle. False at the time-out.
    bool Drained(int timeoutMs) {
        if (!Boards().WaitIdle(timeoutMs))
            return false;
        // the first empty read after this one may have begun before the boards' last message came
        const std::uint64_t from = emptyReads_;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (emptyReads_ < from + 2) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    device::CZorVanDeviceInterface* Device() { return device_.get(); }
    sim::SimBoards& Boards() { return machine_.Boards(); }
    // What the lamps show now: shutter byte, right percent, left percent.
    void SetLamps(std::uint8_t shutter, std::uint8_t right, std::uint8_t left) {
        auto lamps = Boards().Lamps();
        lamps.main = {shutter, right, left};
        Boards().SetLamps(lamps);
    }

    // Waits for `done` up to `timeoutMs` as a dialog's reply wait does, except that it ends at once,
    // as its time-out would, when the answer cannot come any more: the boards stand idle, and after the
    // last command they received (the one whose answer is awaited) they dropped a message of a silent
    // board and sent no reply.
    bool WaitAnswer(const std::function<bool()>& done, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline || AnswerLost())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // True when the answer to the last command the boards received cannot come (see WaitAnswer).
    bool AnswerLost() {
        if (!Boards().WaitIdle(0))
            return false;
        const auto trace = Boards().Trace();
        bool dropped = false;
        for (auto e = trace.rbegin(); e != trace.rend() && e->kind != sim::BoardTraceKind::Command; ++e) {
            if (e->kind == sim::BoardTraceKind::Reply)
                return false;
            dropped = dropped || e->kind == sim::BoardTraceKind::Dropped;
        }
        return dropped;
    }

    // The device and the driven clock; the reply wait and the board data stay the real ones.
    maintenance::LampBoardHooks Hooks() {
        maintenance::LampBoardHooks hooks;
        hooks.device = [this] { return device_.get(); };
        hooks.sleep = [this](int ms) {
            Mark();
            timeline_.push_back("sleep " + std::to_string(ms));
            nowMs_ += ms;
        };
        hooks.waitUntil = [this](const std::function<bool()>& done, int timeoutMs) {
            for (int waited = 0; waited <= timeoutMs; waited += 100, nowMs_ += 100)
                if (done())
                    return true;
            return false;
        };
        hooks.clockSeconds = [this] { return nowMs_ / 1000; };
        return hooks;
    }

    // The lamp commands the motion board received ("3550 2 40 100": code, then its data bytes) with the
    // pauses between them ("sleep 1500"); queries (3551, 3654) left out.
    std::vector<std::string> Timeline() {
        Mark();
        return timeline_;
    }
    void ClearTimeline() {
        Mark();
        timeline_.clear();
    }
    long long NowMs() const { return nowMs_; }

private:
    void Mark() {
        static const std::map<std::uint16_t, const char*> kCodes = {
            {0x580, "3548"}, {0x581, "3549"}, {0x582, "3660"}, {0x583, "3661"},
            {0x584, "3662"}, {0x585, "3663"}, {0x590, "3550"}, {0x595, "3653"},
            {0x598, "3664"}, {0x599, "3665"}, {0x59A, "3666"}};
        const auto trace = Boards().Trace();
        for (; seen_ < trace.size(); ++seen_) {
            const auto& entry = trace[seen_];
            const auto code = kCodes.find(entry.identifier);
            if (entry.kind != sim::BoardTraceKind::Command || code == kCodes.end())
                continue;
            std::string line = code->second;
            for (std::uint8_t byte : entry.data)
                line += " " + std::to_string(byte);
            timeline_.push_back(line);
        }
    }

    testsupport::SimulatedMachine machine_{testsupport::FastMachine()};
    device::CPcieDeviceList cards_;
    std::unique_ptr<device::CVqPCIE> device_;
    bool opened_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> emptyReads_{0};
    std::thread replies_;
    std::size_t seen_ = 0;
    std::vector<std::string> timeline_;
    long long nowMs_ = 0;
};

// The rules on that machine: the settings loaded, the board made, one session of a dialog's form.
class LampSessionFixture : public testsupport::ParamTest {
protected:
    void TearDown() override {
        session.reset();
        board.reset();
        ParamTest::TearDown();
    }

    // `keys` over `defaults`; the packet boards are those of the loaded settings.
    PrintParam& StartSession(const Keys& defaults, const Keys& keys, maintenance::LampDialogForm form) {
        Keys all = defaults;
        for (const auto& [key, value] : keys)
            all[key] = value;
        PrintParam& p = LoadWith(all);
        board = std::make_unique<LampBoard>();
        EXPECT_TRUE(board->Opened());
        auto hooks = board->Hooks();
        hooks.wait = [this](platform::AutoResetEvent& event, int timeoutMs) {
            return board->WaitAnswer([&event] { return event.Wait(0); }, timeoutMs);
        };
        session = std::make_unique<maintenance::UvLampSession>(form, memory, hooks, view);
        return p;
    }

    std::unique_ptr<LampBoard> board;
    maintenance::LampStatusMemory memory;
    ViewRecorder view;
    std::unique_ptr<maintenance::UvLampSession> session;
};

} // namespace lamptest
