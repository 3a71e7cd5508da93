#pragma once

// A whole machine for a print job without windows: the simulated cards and boards, the device object
// connected to them, a feedback loop answering for the main window, and recorders standing for the
// frame and the task view. The machine is powered on and in the printing state once it is built. The
// device reads the process-wide settings, which must name the PCIe boards before the station is made.

#include "tests/support/feedbackloop.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/simmachine_fixture.h"

#include <memory>

namespace device {
class CPcieDeviceList;
class CVqPCIE;
} // namespace device

namespace testsupport {

class PrintStation {
public:
    explicit PrintStation(sim::SimMachineConfig config);
    ~PrintStation();
    PrintStation(const PrintStation&) = delete;
    PrintStation& operator=(const PrintStation&) = delete;

    // False when the device did not connect or the boards never reported their start.
    bool Ready() const { return ready_; }
    sim::SimBoards& Boards() { return machine_->Boards(); }
    sim::SimPcieDriver& Driver() { return machine_->Driver(); }

    FrameServicesRecorder frame;
    TaskViewRecorder view;

private:
    std::unique_ptr<SimulatedMachine> machine_;
    std::unique_ptr<device::CPcieDeviceList> list_;
    std::unique_ptr<device::CVqPCIE> device_;
    std::unique_ptr<FeedbackLoop> loop_;
    bool ready_ = false;
};

} // namespace testsupport
