/*
 * Runs dialogs on simulated cards and reads back the result: register values come from the
 * driver's trace, texts from the message recorder. Cards must be called before Sim, OfKind or
 * Writes, which go through the cards it creates.
 */
#include "tests/devicewin/servicedialog_fixture.h"

#include "ui/filedialog.h"

#include <QLabel>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace devicewintest {

void ServiceDialogTest::TearDown() {
    ui::SetOpenFileHandler(nullptr);
    list.reset();
    cards.reset();
    ParamTest::TearDown();
}

device::CPcieDeviceList& ServiceDialogTest::Cards(sim::SimConfig config) {
    // The list goes before the cards it was built on. Without the second reset, make_unique would
    // build the new cards while the old ones still existed.
    list.reset();
    cards.reset();
    cards = std::make_unique<testsupport::SimulatedCards>(std::move(config));
    list = std::make_unique<device::CPcieDeviceList>();
    return *list;
}

std::vector<sim::TraceEntry> ServiceDialogTest::OfKind(sim::TraceKind kind, int deviceNumber) {
    std::vector<sim::TraceEntry> out;
    for (auto& e : Sim().Trace())
        if (e.kind == kind && e.deviceNumber == deviceNumber)
            out.push_back(std::move(e));
    return out;
}

std::vector<std::uint32_t> ServiceDialogTest::Writes(std::uint32_t offset, int deviceNumber) {
    std::vector<std::uint32_t> values;
    for (const auto& e : OfKind(sim::TraceKind::RegisterWrite, deviceNumber))
        if (e.offset == offset)
            values.push_back(e.value);
    return values;
}

std::vector<std::string> ServiceDialogTest::Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : recorder.Shown())
        texts.push_back(shown.text);
    return texts;
}

// Compares whole texts and takes a fresh copy on each look; a message recorded before the call
// counts too.
bool ServiceDialogTest::WaitForMessage(const std::string& text, int timeoutMs) {
    return WaitFor(
        [&] {
            auto texts = Messages();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        },
        timeoutMs);
}

// The id must name a line edit, a label or a button: the last lookup is used without a null test.
QString ServiceDialogTest::Text(QWidget* window, int id) {
    if (auto* edit = ui::FindControl<QLineEdit>(window, id))
        return edit->text();
    if (auto* label = ui::FindControl<QLabel>(window, id))
        return label->text();
    return ui::FindControl<QAbstractButton>(window, id)->text();
}

} // namespace devicewintest
