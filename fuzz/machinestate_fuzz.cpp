// Board reply codes and the machine states they set, in any order: the reply table and the operation
// gate take every value without reading outside their tables.

#include "machine/events.h"
#include "machine/machinestate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    machine::MachineGate gate;
    gate.FillAllowedOperations(data[0] & 1, data[1] % 3);
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        const int code = data[i] | (data[i + 1] << 8);
        machine::SetReplyEvents(code);
        switch (data[i + 2] % 6) {
        case 0:
            gate.SetMachineState(data[i]);
            break;
        case 1:
            gate.RequestOperation(data[i + 1]);
            break;
        case 2:
            gate.IsOperationAllowed(data[i + 1]);
            break;
        case 3:
            gate.BeginBoardMove();
            break;
        case 4:
            gate.EndBoardMove();
            break;
        default:
            gate.SetMachineState(data[i], data[i + 1]);
            break;
        }
    }
    return 0;
}
