/*
 * Carries the voltages of a head pair between the stored settings, the boards' replies and the
 * block sent to the boards. VoltagePairOf is the base: it tells which voltage slot a pair has and
 * which of its two heads is the left side, and loading and storing both go through it so that a
 * field keeps meaning the same head. Voltages travel as whole tenths in the order of VoltageField;
 * corrections and offsets are applied only when BuildVoltageBlock makes the bytes, so the stored
 * values stay uncorrected.
 */
#include "headdrive/km1024i.h"

#include "params/headlayout.h"
#include "params/textutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace headdrive {

namespace {

const VoltageAndInkRecord& Voltages(const PrintParam& p) {
    return p.MachineSettings.VoltageAndInk;
}

template <typename List> bool HasEntry(const List& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// Value is deduced from the fallback, so the fallback's type matters: 1.0 reads a correction as a
// double, while a plain 1 would cut 1.25 down to 1.
template <typename List, typename Value> Value EntryOr(const List& list, int index, Value fallback) {
    return HasEntry(list, index) ? static_cast<Value>(list[static_cast<std::size_t>(index)]) : fallback;
}

// The clamp comes before the cast because converting a double beyond the range of int is
// undefined. It does not stop NaN, so callers test isfinite first.
int TruncatedToInt(double value) {
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

} // namespace

bool IsKm1024a(const PrintParam& p) {
    return p.MachineSettings.CurrentPrinter.HeadManufacturer == "KM1024a";
}

bool HasKm1024iVoltages(const PrintParam& p) {
    return IsKm1024a(p) || p.MachineSettings.CurrentPrinter.HeadManufacturer == "KM1024i";
}

int VoltagePairCount(const PrintParam& p) {
    const auto& h = p.MachineSettings.HeadArrangement;
    // An odd last entry makes no pair, and the cap keeps the cast within int.
    int pairs = static_cast<int>(std::min<std::size_t>(h.HeadArrayOrder.size() / 2, 10000));
    // these white layouts list four dummy pairs at the end
    if ((h.ColorNo == 8 || h.ColorNo == 10) && h.WhiteColorNo == 4 && h.GroupNo == 4 &&
        h.WhiteHeadVerPos != 0)
        pairs -= 4;
    // A short list can drop below zero after the four dummies are taken off: 6 entries give 3 - 4
    // = -1, returned as 0.
    return std::max(pairs, 0);
}

std::string HeadColourLabel(const PrintParam& p, int head) {
    const auto& order = p.MachineSettings.HeadArrangement.HeadArrayOrder;
    if (!HasEntry(order, head))
        return {};
    return ConvertCoordToColorLabel(p, order[static_cast<std::size_t>(head)]);
}

VoltagePair VoltagePairOf(const PrintParam& p, int pair) {
    VoltagePair result{-1, 2 * pair, 2 * pair + 1};
    const IntList& voltBit = Voltages(p).VoltBit;
    if (pair < 0 || !HasEntry(voltBit, 2 * pair))
        return result;
    // Only the first head's channel is read; the second head is taken to be the other side of the
    // same slot. An odd channel puts the first head on the right: for pair 3 with VoltBit[6] = 9
    // the slot is 4, left is head 7 and right is head 6.
    const int channel = voltBit[2 * static_cast<std::size_t>(pair)];
    if (channel % 2 != 0)
        std::swap(result.left, result.right);
    if (channel >= 0)
        result.slot = channel / 2;
    return result;
}

std::string VoltagePairText(const PrintParam& p, int pair) {
    const VoltagePair heads = VoltagePairOf(p, pair);
    char number[16];
    std::snprintf(number, sizeof number, "%02d", pair);
    // The labels follow left and right, not head number, so they swap along with the pair's sides.
    return std::string(number) + "  (" + HeadColourLabel(p, heads.left) + "  " +
           HeadColourLabel(p, heads.right) + ")";
}

const DoubleList* InkCorrectionTable(const PrintParam& p, int inkType) {
    const auto& groups = Voltages(p).VCVForInkList;
    if (inkType < 1 || static_cast<std::size_t>(inkType) > groups.size())
        return nullptr;
    // With 4 colours, entries 0 to 3 are the factors, entry 4 is the VH2 offset and entry 5 the
    // VH1 offset. The returned pointer refers into the settings and must not outlive a change to
    // them.
    const DoubleList& table = groups[static_cast<std::size_t>(inkType - 1)];
    // a table needs a factor per colour row and the two offsets
    const int colours = std::max(p.MachineSettings.HeadArrangement.ColorNo, 0);
    return table.size() >= static_cast<std::size_t>(colours) + 2 ? &table : nullptr;
}

PairVoltages StoredPairVoltages(const PrintParam& p, int pair, int inkType) {
    const auto& v = Voltages(p);
    const VoltagePair heads = VoltagePairOf(p, pair);
    PairVoltages out;
    int side = 0;
    // The left head fills fields 0 to 2 and the right head 3 to 5, matching VoltageField.
    for (int head : {heads.left, heads.right}) {
        out.tenths[static_cast<std::size_t>(3 * side)] = EntryOr(v.Voltage, head, 0);
        out.tenths[static_cast<std::size_t>(3 * side + 1)] = EntryOr(v.VoltageLowA, head, 0);
        out.tenths[static_cast<std::size_t>(3 * side + 2)] = EntryOr(v.VoltageLowB, head, 0);
        ++side;
    }
    if (inkType == 0) {
        out.leftCorrection = EntryOr(v.VoltCorrectionValue, heads.left, 1.0);
        out.rightCorrection = EntryOr(v.VoltCorrectionValue, heads.right, 1.0);
        return out;
    }
    // An ink type's factor belongs to a colour row, so both sides get the same one. The row starts
    // at -1, which makes a pair without a HeadArrayOrder entry end up with 1.0.
    int row = -1, group = -1;
    const auto& order = p.MachineSettings.HeadArrangement.HeadArrayOrder;
    if (HasEntry(order, 2 * pair))
        ParseIntPair(order[2 * static_cast<std::size_t>(pair)], row, group);
    const DoubleList* table = InkCorrectionTable(p, inkType);
    const bool hasRow = table && row >= 0 && row < p.MachineSettings.HeadArrangement.ColorNo;
    out.leftCorrection = out.rightCorrection = hasRow ? (*table)[static_cast<std::size_t>(row)] : 1.0;
    return out;
}

std::optional<std::array<int, 6>> ReportedPairVoltages(const device::BoardReplyState& reply, int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= device::BoardReplyState::kHeads)
        return std::nullopt;
    const auto s = static_cast<std::size_t>(slot);
    const auto& bank = reply.HeadVoltage;
    // The bank is indexed by voltage, slot and side, and is reordered here to all left voltages,
    // then all right ones.
    return std::array<int, 6>{bank[0][s][0], bank[1][s][0], bank[2][s][0],
                              bank[0][s][1], bank[1][s][1], bank[2][s][1]};
}

std::optional<std::vector<std::uint8_t>>
BuildVoltageBlock(const PrintParam& p, int slot, const PairVoltages& v, int inkType, int* badField) {
    double vh2Offset = 0, vh1Offset = 0;
    if (const DoubleList* table = inkType >= 1 ? InkCorrectionTable(p, inkType) : nullptr) {
        const auto colours = static_cast<std::size_t>(std::max(p.MachineSettings.HeadArrangement.ColorNo, 0));
        // The table's offsets are multiplied by 10 to match fields in tenths. For the custom ink
        // type, or without a usable table, both stay 0.
        vh2Offset = (*table)[colours] * 10;
        vh1Offset = (*table)[colours + 1] * 10;
    }
    // the fields in the block's order: the second voltage of KM1024a heads sits in the VH1A field
    const bool twoVoltages = IsKm1024a(p);
    std::vector<int> fields = twoVoltages ? std::vector<int>{kVH2L, kVH1LA, kVH2R, kVH1RA}
                                          : std::vector<int>{kVH2L, kVH1LA, kVH1LB, kVH2R, kVH1RA, kVH1RB};
    // The slot has to fit the block's first byte. A failure here reports -1, which is not a
    // VoltageField, so a caller can tell it from a bad voltage.
    if (slot < 0 || slot > 255) {
        if (badField)
            *badField = -1;
        return std::nullopt;
    }
    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(slot)};
    for (int field : fields) {
        // This relies on the enum listing all left fields before kVH2R.
        const bool left = field < kVH2R;
        const double offset = field == kVH2L || field == kVH2R ? vh2Offset : vh1Offset;
        const double correction = left ? v.leftCorrection : v.rightCorrection;
        // The offset is added before the correction is applied: 180 tenths with an offset of 5 and
        // a correction of 1.02 gives 188.7 + 0.5 = 189.2, sent as 189.
        const double value = (v.tenths[static_cast<std::size_t>(field)] + offset) * correction + 0.5;
        // A value that is not finite becomes -1, so the range check below rejects it.
        const int byte = std::isfinite(value) ? TruncatedToInt(value) : -1;
        if (byte < 0 || byte > 255) {
            if (badField)
                *badField = field;
            return std::nullopt;
        }
        block.push_back(static_cast<std::uint8_t>(byte));
    }
    return block;
}

bool StorePairVoltages(PrintParam& p, int pair, const PairVoltages& v, int inkType) {
    auto& voltages = p.MachineSettings.VoltageAndInk;
    const VoltagePair heads = VoltagePairOf(p, pair);
    const bool threeVoltages = !IsKm1024a(p);
    const bool custom = inkType == 0;
    // Both heads are checked against every list that will be written before the first write;
    // merging this loop with the next could leave one head stored and the other not.
    for (int head : {heads.left, heads.right}) {
        if (!HasEntry(voltages.Voltage, head) || !HasEntry(voltages.VoltageLowA, head) ||
            (threeVoltages && !HasEntry(voltages.VoltageLowB, head)) ||
            (custom && !HasEntry(voltages.VoltCorrectionValue, head)))
            return false;
    }
    int side = 0;
    for (int head : {heads.left, heads.right}) {
        const auto h = static_cast<std::size_t>(head);
        voltages.Voltage[h] = v.tenths[static_cast<std::size_t>(3 * side)];
        voltages.VoltageLowA[h] = v.tenths[static_cast<std::size_t>(3 * side + 1)];
        if (threeVoltages)
            voltages.VoltageLowB[h] = v.tenths[static_cast<std::size_t>(3 * side + 2)];
        // For other ink types the heads' own correction values are left alone, so they are still
        // there when custom is chosen again.
        if (custom)
            voltages.VoltCorrectionValue[h] = side == 0 ? v.leftCorrection : v.rightCorrection;
        ++side;
    }
    // InkType is one value for the whole settings record, so storing a single pair sets it for all
    // of them.
    if (threeVoltages)
        voltages.InkType = inkType;
    return true;
}

double SteppedFieldVoltage(double value, bool up) {
    const double stepped = value + (up ? 0.1 : -0.1);
    // Stepping down from less than 0.1 stops at 0 instead of going negative.
    return stepped < 0 ? 0 : stepped;
}

int FieldTenths(double value) {
    // The 0.01 makes up for binary rounding: 0.3 stepped down gives 0.19999999999999998, which
    // would be cut to 1 tenth instead of 2. Further decimals are cut, not rounded, so 24.57 gives
    // 245.
    return std::isfinite(value) ? TruncatedToInt(value * 10 + 0.01) : 0;
}

} // namespace headdrive
