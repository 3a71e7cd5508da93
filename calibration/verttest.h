#pragma once

// The head vertical test dialog's rules: which of its eight offset slots (K, C, M, Y, LC, LM, W, O) show
// and what they are called on the printer's arrangement, and which head rows each slot reads and writes.
// A slot shows the offset of its row's first head and is written to every group of its rows.

#include "calibration/calvalues.h"

#include <array>
#include <string>
#include <vector>

struct PrintParam;

namespace calibration {

inline constexpr int kVertSlots = 8;
inline constexpr int kVertOffsetLimit = 100;

enum VertSlot { kSlotK, kSlotC, kSlotM, kSlotY, kSlotLC, kSlotLM, kSlotW, kSlotO };

struct VertSlotLayout {
    std::array<bool, kVertSlots> shown{};
    std::array<std::string, kVertSlots> labels{};
};
// Visibility and labels by ColorNo, WhiteColorNo, WhiteHeadVerPos, WhiteHeadNoDummy, OilColorNo,
// GroupNo and the largest vertical head offset; K to Y always show.
VertSlotLayout VertTestSlots(const PrintParam& param);

// The eight-colour arrangement (eight colour rows, no white): every slot drives its own row.
bool IsEightColourLayout(const PrintParam& param);
// The rows each slot drives ({row, slot}); nothing for a GroupNo the table does not know.
std::vector<VerticalLink> VertTestLinks(const PrintParam& param);

// The per-head working array of the dialog: one entry per head of the arrangement (GroupNo x ColorNo),
// at least as many as VerErr holds.
std::vector<int> VertWorkList(const PrintParam& param);

} // namespace calibration
