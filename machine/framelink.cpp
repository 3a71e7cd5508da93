/*
 * Fallbacks of FrameLink: an operation request goes straight to the gate, and a test job is left
 * unmoved with its caller.
 */
#include "machine/framelink.h"

#include "machine/machinestate.h"

namespace machine {

bool FrameLink::OnCleanFlashReturn(int operationType) {
    return Gate().RequestOperation(static_cast<OperationType>(operationType));
}

bool FrameLink::StartTestPrint(std::unique_ptr<testprint::TestPrintJob>&&) {
    return false;
}

} // namespace machine
