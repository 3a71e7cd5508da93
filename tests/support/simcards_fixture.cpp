/*
 * Ties a simulated driver's registration with the platform to an object's lifetime, and builds
 * card configurations.
 */
#include "tests/support/simcards_fixture.h"

namespace testsupport {

SimulatedCards::SimulatedCards(sim::SimConfig config)
    : driver_(std::make_shared<sim::SimPcieDriver>(std::move(config))) {
    platform::SetCardDriver(driver_);
}

SimulatedCards::~SimulatedCards() {
    platform::SetCardDriver(nullptr);
}

sim::SimConfig CardsAt(std::initializer_list<int> deviceNumbers) {
    sim::SimConfig config;
    // Starts from no cards, so an empty list gives none.
    config.cards.clear();
    for (int number : deviceNumbers) {
        sim::SimCardConfig card;
        card.deviceNumber = number;
        config.cards.push_back(card);
    }
    return config;
}

} // namespace testsupport
