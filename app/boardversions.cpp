/*
 * Turns the machine settings into an ordered list of queries, sends them one after another and
 * joins the answers into one text. The boards share a single reply event and a single place for
 * the version bytes, so a board's bytes must be read before the next command goes out.
 */
#include "app/boardversions.h"

#include "device/deviceinterface.h"
#include "params/printparam.h"
#include "platform/events.h"

#include <cstdio>

namespace app {

std::vector<BoardVersionQuery> BoardVersionQueries(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    const bool twoMoveCards = m.MoveCardNum == 2;
    std::vector<BoardVersionQuery> q;
    if (m.OutputInterface == device::kBoardTypeUsbV3) {
        auto add = [&q](int address, const char* line) {
            // The null text for silence means that a USB board which does not answer adds nothing,
            // whereas each PCIe board below has its own N/A line.
            q.push_back({address, -1, -1, -1, 0, 200, line, nullptr, false});
        };
        add(16, "MB_ROUTER:V%d.%02d%c");
        add(17, "\nMB_FIRE:V%d.%02d%c");
        add(32, "\nMCB:V%d.%02d%c");
        add(48, "\nCB:V%d.%02d%c");
        if (twoMoveCards)
            add(58, "\nCB_2:V%d.%02d%c");
        add(64, "\nISB:V%d.%02d%c");
        add(112, "\nKB:V%d.%02d%c");
    } else if (m.OutputInterface == device::kBoardTypePcieV3) {
        q.push_back({16, 0, 0, 0, 0, 200, "MB_ROUTER:V%d.%02d%c", "MB_ROUTER:N/A", false});
        q.push_back({17, 0, 0, 0, 0, 200, "\nMB_FIRE:V%d.%02d%c", "\nMB_FIRE:N/A", false});
        auto add = [&q](int address, int timeout, const char* line, const char* na) {
            q.push_back({address, -1, -1, -1, 0, timeout, line, na, false});
        };
        add(48, 200, "\nCB:V%d.%02d%c", "\nCB:N/A");
        if (twoMoveCards)
            add(58, 200, "\nCB_2:V%d.%02d%c", "\nCB_2:N/A");
        add(32, 200, "\nMCB:V%d.%02d%c", "\nMCB:N/A");
        add(64, 200, "\nISB:V%d.%02d%c", "\nISB:N/A");
        add(112, 500, "\nKB:V%d.%02d%c", "\nKB:N/A");
        add(34, 200, "\nEPC:V%d.%02d%c", "\nEPC:N/A");
        if (m.OutputCardNum == 2) {
            // The break before this board comes on top of the newline that starts its own line, so
            // an empty line separates the second card's group from the first.
            q.push_back({26, 0, 0, 0, 1, 200, "\nMB_ROUTER2:V%d.%02d%c", "\nMB_ROUTER2:N/A", true});
            q.push_back({59, 0, 0, 0, 1, 200, "\nCB2_1:V%d.%02d%c", "\nCB2_1:N/A", false});
            if (twoMoveCards)
                q.push_back({60, 0, 0, 0, 1, 200, "\nCB2_2:V%d.%02d%c", "\nCB2_2:N/A", false});
        }
    }
    return q;
}

std::string FormatBoardVersion(const char* line, const std::array<std::uint8_t, 3>& version) {
    char text[64];
    // The bytes are promoted to int, which is what the two %d and the %c expect, so a line form
    // must take exactly these three values in this order. Bytes 2, 5 and 0 give "V2.05a". Text
    // beyond 63 characters is cut off.
    std::snprintf(text, sizeof text, line, version[0], version[1], 'a' + version[2]);
    return text;
}

std::string ComposeBoardVersions(const PrintParam& param, device::CZorVanDeviceInterface* device,
                                 platform::AutoResetEvent& reply,
                                 const std::function<std::array<std::uint8_t, 3>()>& version) {
    std::string text;
    for (const BoardVersionQuery& board : BoardVersionQueries(param)) {
        if (board.breakBefore)
            text += "\n";
        // Must come before the send: a late answer from a board that had timed out would otherwise
        // end this wait at once, and a reset after the send could wipe out a quick answer.
        reply.Reset();
        bool answered = false;
        // Without a device nothing is sent and no time is spent waiting; each board counts as
        // silent.
        if (device) {
            device->SendCommand(2900, board.address, board.p2, board.p3, board.p4, board.p5);
            answered = reply.Wait(board.timeoutMs);
        }
        if (answered)
            text += FormatBoardVersion(board.line, version());
        else if (board.naLine)
            text += board.naLine;
    }
    return text;
}

} // namespace app
