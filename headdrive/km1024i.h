#pragma once

// The voltages of "KM1024i" and "KM1024a" heads. Each voltage slot of the head boards drives a pair of
// head numbers, 2p and 2p + 1, a left and a right side: three voltages a side on "KM1024i" heads (VH2,
// VH1A, VH1B), two on "KM1024a" heads. A side's voltages go to the boards multiplied by its correction
// value, or by the ink type's correction with its offsets.

#include "device/deviceinterface.h"
#include "params/printparam.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace headdrive {

// True for "KM1024a", whose heads take two voltages a side.
bool IsKm1024a(const PrintParam& param);
// The heads that have the KM1024i voltage dialog.
bool HasKm1024iVoltages(const PrintParam& param);

// The pairs of the head-pair list.
int VoltagePairCount(const PrintParam& param);
// "%02d  (%s  %s)": the pair's number and the colour labels of its left and right head.
std::string VoltagePairText(const PrintParam& param, int pair);

struct VoltagePair {
    int slot = -1; // -1: the pair has no voltage slot
    int left = 0;  // head numbers
    int right = 0;
};
VoltagePair VoltagePairOf(const PrintParam& param, int pair);
// The colour label of a head ("K,0"); empty for a head HeadArrayOrder does not name.
std::string HeadColourLabel(const PrintParam& param, int head);

// The six voltage fields in tenths (VH2, VH1A, VH1B left, then right) and the two correction values.
struct PairVoltages {
    std::array<int, 6> tenths{};
    double leftCorrection = 1;
    double rightCorrection = 1;
};
enum VoltageField { kVH2L, kVH1LA, kVH1LB, kVH2R, kVH1RA, kVH1RB };

// The stored settings of the pair for the ink type (0 custom: the heads' own correction values; n: the
// correction of the colour row of the pair's first head in ink type n's table, 1.00 without one). A list
// without an entry for a head gives 0 (a voltage) or 1.00 (a correction).
PairVoltages StoredPairVoltages(const PrintParam& param, int pair, int inkType);

// The correction table of ink type n (1-based), when the settings have one.
const DoubleList* InkCorrectionTable(const PrintParam& param, int inkType);

// The reported voltages of a slot in tenths, as the six fields show them; none for a slot the reply
// tables do not hold.
std::optional<std::array<int, 6>> ReportedPairVoltages(const device::BoardReplyState& reply, int slot);

// The block of 3545: the slot, then each voltage byte as the whole part of ((tenths + offset) x
// correction + 0.5): 7 bytes for "KM1024i", 5 for "KM1024a" (first row then second row of each side).
// None when a byte would fall outside 0 to 255; `badField` then names the first such field.
std::optional<std::vector<std::uint8_t>> BuildVoltageBlock(const PrintParam& param, int slot,
                                                           const PairVoltages& v, int inkType,
                                                           int* badField = nullptr);

// Stores the fields for the pair's heads (VoltageLowB only for "KM1024i", the correction values only for
// the custom ink type, InkType only for "KM1024i"). False, with nothing stored, when a list lacks an
// entry for one of the heads.
bool StorePairVoltages(PrintParam& param, int pair, const PairVoltages& v, int inkType);

// One step of a voltage field's spin: up adds 0.1, down takes 0.1 off, never below 0.
double SteppedFieldVoltage(double value, bool up);

// A field's text as tenths of a volt: the whole part of value x 10 + 0.01.
int FieldTenths(double value);

} // namespace headdrive
