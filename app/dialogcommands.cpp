#include "app/dialogcommands.h"

#include "machine/machinestate.h"

#include <algorithm>

namespace app {

namespace {

using A = AfterDialog;
namespace op = machine::op;

// The X-Y motor calibration reloads only while nothing prints, which the reload's own rule covers.
constexpr DialogCommand kDialogCommands[] = {
    {32892, op::kUvLampSettings, A::Nothing}, // UV lamps
    {32900, kNoGate, A::Nothing},             // head voltages, behind the service password
    {32896, op::kNeedsReady, A::Reload},      // front pressure beam
    {32898, op::kNeedsReady, A::Reload},      // white heads
    {32905, op::kNeedsReady, A::Nothing},     // beam (Z axis)
    {32924, op::kSystemSettings, A::Nothing}, // Xaar 382 heads
    {32922, kNoGate, A::Panels},              // media tension
    {32928, kNoGate, A::Panels},              // carriage lift
    {32964, kNoGate, A::Panels},              // RV set-up
    {32979, kNoGate, A::Nothing},             // automatic loading
    {32920, kNoGate, A::Nothing},             // ink scraping and cleaning
    {32955, kNoGate, A::Reload},              // Ricoh waveforms
    {32926, kNoGate, A::Reload},              // X-Y motor calibration
    {32943, kNoGate, A::Nothing},             // PCIe debug
    {32788, kNoGate, A::Panels},              // feed-step calibration
    {32890, kNoGate, A::Nothing},             // head vertical test
    {32967, kNoGate, A::Nothing},             // calibration sets
    {32903, kNoGate, A::Nothing},             // production statistics
};

} // namespace

std::span<const DialogCommand> DialogCommands() {
    return kDialogCommands;
}

const DialogCommand* FindDialogCommand(int command) {
    const auto* end = std::end(kDialogCommands);
    const auto* row = std::find_if(std::begin(kDialogCommands), end,
                                   [command](const DialogCommand& r) { return r.command == command; });
    return row == end ? nullptr : row;
}

} // namespace app
