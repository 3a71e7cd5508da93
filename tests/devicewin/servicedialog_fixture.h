#pragma once

// Service dialogs on simulated cards: the cards and their list, a recorder that answers the message
// boxes, and shortcuts to click and read controls by identifier.

#include "device/boardpacket.h"
#include "device/pciecard.h"
#include "sim/simdriver.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/patternfile.h"
#include "tests/support/simcards_fixture.h"
#include "ui/controls.h"
#include "ui/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devicewintest {

class ServiceDialogTest : public testsupport::ParamTest {
protected:
    void TearDown() override;

    // Installs simulated cards and builds a card list on them.
    device::CPcieDeviceList& Cards(sim::SimConfig config = testsupport::CardsAt({0}));
    sim::SimPcieDriver& Sim() { return cards->Driver(); }
    std::vector<sim::TraceEntry> OfKind(sim::TraceKind kind, int deviceNumber = 0);
    // The values written to one register of a card, in order.
    std::vector<std::uint32_t> Writes(std::uint32_t offset, int deviceNumber = 0);

    std::vector<std::string> Messages() const;
    // Waits (keeping the windows alive) until the condition holds; false after the bound. The bound is
    // generous: the data tests are CPU work that a machine busy with the whole suite slows several times.
    static constexpr int kWaitMs = 20000;
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
        return ui::WaitPumpingUntil(done, timeoutMs);
    }
    bool WaitForMessage(const std::string& text, int timeoutMs = kWaitMs);

    static void Click(QWidget* window, int id) { ui::FindControl<QAbstractButton>(window, id)->click(); }
    static QLineEdit* Edit(QWidget* window, int id) { return ui::FindControl<QLineEdit>(window, id); }
    static QString Text(QWidget* window, int id);
    static void Type(QWidget* window, int id, const QString& text) { Edit(window, id)->setText(text); }
    static bool Enabled(QWidget* window, int id) { return ui::FindControl<QWidget>(window, id)->isEnabled(); }

    testsupport::MessageBoxRecorder recorder;
    std::unique_ptr<testsupport::SimulatedCards> cards;
    std::unique_ptr<device::CPcieDeviceList> list;
};

using testsupport::ReadBytes;
using testsupport::WritePatternFile;

// The packet with its check byte set.
inline device::PacketBytes WithCheck(device::PacketBytes p) {
    p[15] = device::Crc8(std::span(p).first(15));
    return p;
}

} // namespace devicewintest
