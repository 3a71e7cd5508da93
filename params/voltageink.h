#pragma once

// The head voltage and ink values as their users need them.

#include "params/printparam.h"

namespace params {

// The voltage corrections of the current ink type: group InkType - 1 of VCVForInkList (ink type 1 is
// group 0). Null for InkType 0, which means the per-head factors of VoltCorrectionValue instead, and for
// an ink type that the table has no group for.
const DoubleList* InkTypeVoltageCorrections(const PrintParam& record);

// Notes in the record whether this load read the voltage range and tables (PrintVer 3 or later).
void NoteVoltageTablesRead(PrintParam& record);

} // namespace params
