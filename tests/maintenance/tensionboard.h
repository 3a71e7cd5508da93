#pragma once

// The keyboard and ink boards of a simulated packet machine for the tension and ink supply rules: the
// settings loaded first, then the machine of the lamp tests (device object and reply thread), a board
// talk over it, and the board commands it received in a form a test reads.

#include "maintenance/boardtalk.h"
#include "platform/carddriver.h"
#include "sim/boardpacket.h"
#include "tests/maintenance/lampboard.h"
#include "tests/support/params_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace tensiontest {

class TensionBoardTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        talk.reset();
        board.reset();
        ParamTest::TearDown();
    }

    // `keys` over a VY printer with 5 um feed pulses.
    PrintParam& Start(const Keys& keys = {}, const Keys& listKeys = {}) {
        Keys all = {{"PrinterSeries", "VY"}, {"MmPerPulseY", "0.005"}, {"AjustForMmPerPulseY", "0"}};
        for (const auto& [key, value] : keys)
            all[key] = value;
        PrintParam& p = LoadWith(all, listKeys);
        board = std::make_unique<lamptest::LampBoard>();
        EXPECT_TRUE(board->Opened());
        maintenance::BoardHooks hooks;
        hooks.device = [this] { return board->Device(); };
        hooks.sleep = [this](int ms) { slept.push_back(ms); };
        hooks.waitUntil = [this](const std::function<bool()>& done, int timeoutMs) {
            waits.push_back(timeoutMs);
            return board->WaitAnswer(done, timeoutMs);
        };
        talk = std::make_unique<maintenance::BoardTalk>(hooks);
        return p;
    }

    // The register commands the keyboard board received, "access,node,0xregister[,value]", and the
    // tension moves of the motion board, "6000 pulses" or "6001 pulses".
    std::vector<std::string> Commands(bool withReads = false) {
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        std::vector<std::string> lines;
        for (const auto& e : board->Boards().Trace()) {
            if (e.kind != sim::BoardTraceKind::Command)
                continue;
            if (e.identifier == 0x160 && e.board == sim::packet::KB && e.data.size() == 8) {
                char line[64];
                const unsigned reg = platform::GetLe16(e.data, 2);
                if (e.data[1] == 6)
                    std::snprintf(line, sizeof line, "6,%u,0x%X,%d", e.data[0], reg,
                                  static_cast<int>(platform::GetLe32(e.data, 4)));
                else if (withReads)
                    std::snprintf(line, sizeof line, "%u,%u,0x%X", e.data[1], e.data[0], reg);
                else
                    continue;
                lines.emplace_back(line);
            } else if (e.identifier == 0x313 && e.data.size() == 6 && e.data[0] == 0xB0) {
                lines.push_back(std::string(e.data[1] == 0 ? "6000 " : "6001 ") +
                                std::to_string(platform::GetLe32(e.data, 2)));
            }
        }
        return lines;
    }
    void ClearCommands() {
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        board->Boards().ClearTrace();
    }
    void Silence(std::uint8_t address, int skip = 0, int count = sim::BoardFault::kForever) {
        sim::BoardFault fault;
        fault.skip = skip;
        fault.count = count;
        ASSERT_TRUE(board->Boards().AddFault(0, address, fault));
    }

    std::unique_ptr<lamptest::LampBoard> board;
    std::unique_ptr<maintenance::BoardTalk> talk;
    std::vector<int> slept;
    std::vector<int> waits; // the time-outs of the reply waits, in order
};

} // namespace tensiontest
