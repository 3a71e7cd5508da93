#pragma once

// The main frame as its dialogs and test launchers see it: its commands, its notifications, its
// keyboard jogging, the device object, the machine state's gate and the lamp segments. The frame
// implements it; window tests hand the dialogs a recorder instead. User-interface thread only.

#include <cstdint>
#include <memory>

struct TaskRecord;

namespace testprint {
struct TestPrintJob;
}

namespace device {
class CZorVanDeviceInterface;
}

namespace machine {

class MachineGate;

class FrameLink {
public:
    virtual ~FrameLink() = default;

    // Runs a command as its menu item or button would (print 32778, vertical test 32790, ...).
    virtual void RunCommand(int command) = 0;
    // Posts WM_FRAME_NOTIFY with a code (1447 shows the calibration dialog, ...); returns at once.
    virtual void PostFrameNotify(int code, std::intptr_t argument) = 0;
    // A key going down or up in a dialog over the frame (virtual-key codes; the arrows 37 to 40 jog).
    virtual void OnKeyDown(int key, int repeat, int flags) = 0;
    virtual void OnKeyUp(int key, int repeat, int flags) = 0;
    // The device object; null while the frame has none.
    virtual device::CZorVanDeviceInterface* Device() = 0;
    virtual MachineGate& Gate() = 0;
    // The lamp segments of the settings to the boards (modes as machine::FrameServices names them).
    virtual void SendUvLampSegments(int feed, const TaskRecord* task, int mode) = 0;

    // The gate of the test prints: the door question, the end of idle flashing, then the operation.
    // True when the machine granted `operationType` (7 puts it in the printing state). A window without
    // a machine to ask only asks the gate.
    virtual bool OnCleanFlashReturn(int operationType);
    // Hands a test job to the test-print thread once OnCleanFlashReturn granted operation 7; the job is
    // the thread's from here on. False (and the machine ready again) when it could not start. A window
    // without a test-print thread keeps the job and starts nothing.
    virtual bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob>&& job);
};

} // namespace machine
