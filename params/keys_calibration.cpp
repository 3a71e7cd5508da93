// The calibration values: horizontal and vertical errors, bidirectional values and the step tables.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> CalibrationKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("HoriTestType", P, FIELD(MachineSettings.Calibration.HoriTestType), 0, 0, 1, 1),
        IntKey("HoriTestHeightIndex", P, FIELD(MachineSettings.Calibration.HoriTestHeightIndex), 0, 0, 2, 0),
        IntKey("WhiteStepCheckType", P, FIELD(MachineSettings.Calibration.WhiteStepCheckType), 0, 0, 4, 0),
    };
    return keys;
}

} // namespace params
