#pragma once

// A family's test print on a simulated machine of the fixture's settings: the passes as drawn and what the
// simulated heads printed. The boards answer at once: the print runs without the boards' set-up pauses
// and with the pass threads' short waits.

#include "params/printparam.h"
#include "sim/boards.h"
#include "testprint/passsnapshot.h"
#include "testprint/testfactory.h"
#include "tests/support/monitorwaits.h"
#include "tests/support/printstation.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace testsupport {

struct StationPasses {
    std::vector<testprint::TestPassSnapshot> drawn;
    std::vector<sim::HeadPassData> printed; // in order
};

template <class Fixture> class StationTest : public Fixture {
protected:
    // Publishes the fixture's settings as the process's (the device and the feedback read those), starts a
    // machine whose boards keep every pass's head data, lets `family` draw there unpaced with the
    // fixture's fonts, and runs `print`, which starts the print on the fixture's hooks.
    StationPasses RunOnStation(testprint::CTestFactroryBase& family, const std::function<void()>& print) {
        PrintParam& process = *GetPrintParam();
        process.SystemSettings = this->param->SystemSettings;
        process.PrintModeLists = this->param->PrintModeLists;
        process.MachineSettings = this->param->MachineSettings;
        EXPECT_TRUE(PublishPrintParam());
        auto config = FastMachine();
        config.boards.bytesPerColumn = this->param->MachineSettings.HeadArrangement.HeadHoleNo * 16 / 8;
        config.boards.keepHeadData = true;
        config.boards.passDataWaitMs = 60'000;
        PrintStation station(config);
        StationPasses passes;
        if (!station.Ready()) {
            ADD_FAILURE() << "the simulated machine did not start";
            return passes;
        }
        std::mutex mutex;
        family.m_Options.pacing = false;
        family.m_Options.fontFolder = this->folder.Path();
        family.m_Options.observer = [&](const testprint::TestPassSnapshot& s) {
            std::lock_guard lock(mutex);
            passes.drawn.push_back(s);
        };
        this->hooks.services = &station.frame;
        const testprint::TestPrintWaits machineWaits = this->hooks.waits;
        this->hooks.waits.boardSetup.betweenHeads = std::chrono::milliseconds(0);
        this->hooks.waits.boardSetup.afterTemperatures = std::chrono::milliseconds(0);
        this->hooks.waits.boardSetup.settle = std::chrono::milliseconds(0);
        this->hooks.waits.monitor = SimulatedMonitorWaits();
        print();
        this->hooks.waits = machineWaits;
        this->hooks.services = &this->frame;
        passes.printed = station.Boards().HeadPasses();
        std::lock_guard lock(mutex);
        return passes;
    }
};

} // namespace testsupport
