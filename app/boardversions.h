#pragma once

// The About box's list of control-board firmware versions, asked live from the boards one by one.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}
namespace platform {
class AutoResetEvent;
}

namespace app {

struct BoardVersionQuery {
    int address;
    int p2, p3, p4, p5; // the command's parameters after the address; p5 1 for the second card
    int timeoutMs;
    const char* line;   // printf form with the major, minor and revision letter
    const char* naLine; // shown when the board does not answer; null: the board is left out
    bool breakBefore;   // a line break goes before this board's line (the second card's group)
};

// The boards to ask, in order, for the board type and card counts of the settings; none for a board
// type without version queries.
std::vector<BoardVersionQuery> BoardVersionQueries(const PrintParam& param);

// "MCB:V1.02b" from the line form and the major, minor and revision bytes (revision 0 is "a").
std::string FormatBoardVersion(const char* line, const std::array<std::uint8_t, 3>& version);

// Asks each board with command 2900 and waits for its answer on `reply` (set by the feedback thread);
// `version` reads the version bytes the answer left. The waits block the calling thread, each bounded
// by its board's time-out.
std::string ComposeBoardVersions(const PrintParam& param, device::CZorVanDeviceInterface* device,
                                 platform::AutoResetEvent& reply,
                                 const std::function<std::array<std::uint8_t, 3>()>& version);

} // namespace app
