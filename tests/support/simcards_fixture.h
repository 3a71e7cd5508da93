#pragma once

#include "sim/simdriver.h"

#include <initializer_list>
#include <memory>

namespace testsupport {

// Installs a simulated card driver as the process's card driver while it lives, and removes it afterwards.
class SimulatedCards {
public:
    explicit SimulatedCards(sim::SimConfig config = {});
    ~SimulatedCards();
    SimulatedCards(const SimulatedCards&) = delete;
    SimulatedCards& operator=(const SimulatedCards&) = delete;

    sim::SimPcieDriver& Driver() { return *driver_; }
    sim::SimPcieDriver* operator->() { return driver_.get(); }

private:
    std::shared_ptr<sim::SimPcieDriver> driver_;
};

// A configuration with one default card at each of the given device numbers.
sim::SimConfig CardsAt(std::initializer_list<int> deviceNumbers);

} // namespace testsupport
