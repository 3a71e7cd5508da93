/*
 * Checks the restart of the card driver against simulated cards, reading the outcome from the
 * state changes in the driver's trace and from the recorded message boxes. RestartCardDriver is
 * tested as a whole sequence, while RestartPcieDriver and ChangeDeviceState are tested with a
 * single change. The simulated cards have to exist before the call under test, since without them
 * there is no driver to find devices in.
 */
#include "device/driverrestart.h"

#include "tests/support/messagebox_recorder.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::DeviceStateChange;

using testsupport::MessageBoxRecorder;

// The state changes each device went through, by device number (-1 for devices without a card).
std::vector<std::pair<int, std::uint32_t>> StateChanges(sim::SimPcieDriver& driver) {
    std::vector<std::pair<int, std::uint32_t>> changes;
    for (const auto& e : driver.Trace())
        if (e.kind == sim::TraceKind::StateChange)
            changes.emplace_back(e.deviceNumber, e.value);
    return changes;
}

constexpr device::DriverRestartWaits kNoRestartWaits{std::chrono::milliseconds(0),
                                                     std::chrono::milliseconds(0)};

TEST(DriverRestart, DisablesAndEnablesOnlyOurCards) {
    auto config = testsupport::CardsAt({0, 3});
    // Each extra device fails one condition only: a foreign name with the card's hardware id, the
    // right name with a foreign id, and the right name in lower case. A change to one of them
    // would show up as an additional entry in the trace.
    config.otherInstalledDevices = {
        {"Other maker", std::string(platform::kCardHardwareId) + "\\9"},
        {"TRAVOZ", "PCI\\VEN_10EE&DEV_0008\\1"},
        {"travoz", std::string(platform::kCardHardwareId) + "\\8"}, // the tests are case-sensitive
    };
    testsupport::SimulatedCards sim(config);

    EXPECT_TRUE(device::RestartCardDriver(kNoRestartWaits));
    std::vector<std::pair<int, std::uint32_t>> expected;
    // Each state is applied to both cards before the next state begins: (0,2), (3,2), (0,3), (3,3)
    // and so on, eight changes in total.
    for (auto state : {2u, 3u, 1u, 3u})
        for (int number : {0, 3})
            expected.emplace_back(number, state);
    EXPECT_EQ(StateChanges(sim.Driver()), expected);
}

TEST(DriverRestart, NothingMatchesWithoutCardsOrDriver) {
    {
        // The inner scope removes the simulated driver before the last call, which therefore runs
        // with no driver at all.
        testsupport::SimulatedCards sim(testsupport::CardsAt({}));
        EXPECT_FALSE(device::RestartCardDriver(kNoRestartWaits));
    }
    EXPECT_FALSE(device::RestartPcieDriver(platform::kCardSetupClass, DeviceStateChange::Disable));
}

TEST(DriverRestart, ARefusedChangeIsShownAndTheRestGoesOn) {
    testsupport::SimulatedCards sim(testsupport::CardsAt({0, 3}));
    MessageBoxRecorder boxes;
    // Card 0 refuses the change, so only card 3 appears in the trace. The call still returns true,
    // and the message box is the only sign of the refusal.
    sim->InjectFault(0, {.kind = sim::FaultKind::StateChange});

    EXPECT_TRUE(device::RestartPcieDriver(platform::kCardSetupClass, DeviceStateChange::Disable));
    EXPECT_EQ(StateChanges(sim.Driver()), (std::vector<std::pair<int, std::uint32_t>>{{3, 2}}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "提示");
    EXPECT_FALSE(boxes.Shown()[0].text.empty());
}

TEST(DriverRestart, ADeviceOutsideTheSetShowsAnEmptyBox) {
    testsupport::SimulatedCards sim;
    MessageBoxRecorder boxes;
    // The set holds no devices, so index 0 is already past its end.
    device::DeviceSet set{std::string(platform::kCardSetupClass), {}};
    EXPECT_FALSE(device::ChangeDeviceState(DeviceStateChange::Enable, 0, set));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "提示");
    EXPECT_EQ(boxes.Shown()[0].text, "");
}

} // namespace
