/*
 * Turns the nozzle rows of one pass into columns of 16-bit words, in which each head group sets
 * the bits of its own merge mask. PackPass16 checks the output size, masks the feather bands in
 * the rows themselves, chooses the head layout and puts the masked rows back afterwards.
 * PackSection does the packing: it maps every nozzle to a word of the column, follows the travel
 * direction along the row and tests each dot. Words are only ORed into, so bits that the output
 * held before stay set. Feathering works on the shared rows, so applying and restoring must
 * enclose the packing as a pair.
 */
#include "headdata/lumentatransfer.h"

#include "headdata/feathermask.h"
#include "headdata/featherrows.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cstring>

namespace headdata {

bool ReturnTrue() {
    return true;
}

} // namespace headdata

namespace {

// Slot v of a nozzle in the words of a column and the words per slot m.
struct SlotOfNozzle {
    std::int64_t v = 0;
    std::int64_t m = 1;
};

// Heads of 128 nozzles interleave two words a slot: even nozzles in the odd words, odd ones two words
// back. `x` is the nozzle, or the nozzle plus the head group where the groups of a colour are offset.
SlotOfNozzle Interleave128(std::int64_t k, std::int64_t x) {
    // With x equal to k, nozzles 0, 1, 2 and 3 take words 1, 0, 5 and 4. With x one higher they
    // take 3, 2, 7 and 6, the words the first leaves free. Odd and even are told by k, so the
    // offset does not change the order in a pair.
    return {k % 2 == 0 ? 2 * x + 1 : 2 * x - 2, 2};
}

// The boards' order within each four nozzles.
std::int64_t ReorderFours(std::int64_t k) {
    static constexpr std::int64_t kShift[4] = {1, 2, -2, -1};
    // Nozzles 0, 1, 2 and 3 go to 1, 3, 0 and 2, and 4 goes to 5. No two share a slot and none
    // leaves its four. k must not be negative, as its remainder is the index.
    return k + kShift[k % 4];
}

std::int64_t SwapPairs(std::int64_t k) {
    return k % 2 == 0 ? k + 1 : k - 1;
}

// Writes the low byte first whatever the processor's own order. ORing lets several groups share a
// word. The word index is not checked here; PackSection does that before it calls.
void OrWord(std::uint8_t* out, std::int64_t word, std::uint16_t mask) {
    out[2 * word] |= static_cast<std::uint8_t>(mask & 0xFF);
    out[2 * word + 1] |= static_cast<std::uint8_t>(mask >> 8);
}

} // namespace

// e is the dot column in the row and x the column in the pass mask; they differ because the mask
// counts from the left edge of the printed window. The leftmost dot is the top bit, so dot 10 is
// bit 0x20 of byte 1. Anything out of range reads as no dot.
int HeadChannel::GetNozzleBit(std::int64_t e, std::int64_t x, int k) const {
    if (!Owner || k < 0 || k >= static_cast<int>(NozzleRow.size()) || e < 0 || x < 0)
        return 0;
    const std::int32_t row = NozzleRow[static_cast<std::size_t>(k)];
    if (row < 0 || row >= static_cast<std::int64_t>(Owner->Rows.size()))
        return 0;
    const auto& bytes = Owner->Rows[static_cast<std::size_t>(row)];
    if (e / 8 >= static_cast<std::int64_t>(bytes.size()))
        return 0;
    if (Owner->PassMasks.IsBuilt() && Param) {
        const auto& m = Param->MachineSettings;
        const int passes = Owner->Passes;
        // The setting picks a mask kind for two or four passes only; every other pass count uses
        // kind 0.
        const int kind = passes == 2 ? m.Mask2WValue : passes == 4 ? m.Mask4WValue : 0;
        if (!(Owner->PassMasks.GetPassMaskByte(row, x / 8, kind) & (0x80u >> (x % 8))))
            return 0;
    }
    return bytes[static_cast<std::size_t>(e / 8)] & (0x80u >> (e % 8)) ? 1 : 0;
}

std::int64_t CLumentaTransfer::WordsPerColumn() const {
    if (!Param)
        return 0;
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const bool single = h.MergeBit.empty() || h.MergeBit.front() == -1;
    // In a merged layout two nozzles share a word through different masks, so a column needs half
    // as many words as nozzles: 256 nozzles take 128 words.
    if (!single)
        return std::max(h.HeadHoleNo / 2, 0);
    // The 128-nozzle interleave takes two words a slot (not the pair swap of four-by-three machines).
    const bool pairSwap = h.ColorNo == 4 && h.GroupNo == 3 && m.PrintVer == 1;
    return std::max(h.HeadHoleNo, 0) * (h.HeadHoleNo == 128 && !pairSwap ? 2 : 1);
}

// Two bytes a word: a pass 1000 columns wide on unmerged heads of 128 nozzles, with the
// interleave, needs 1000 * 256 * 2 = 512000 bytes.
std::int64_t CLumentaTransfer::OutputBytesNeeded() const {
    return std::max<std::int64_t>(PassWidth, 0) * WordsPerColumn() * 2;
}

// False means that the output buffer is absent or too small. A blank pass returns true with
// nothing written.
bool CLumentaTransfer::PackPass16(std::uint8_t* out, int pass, PassChannelTable*, std::int32_t) {
    if (BlankPass)
        return true;
    if (!Param || !Task)
        return true;
    const std::int64_t needed = OutputBytesNeeded();
    // This comes before the feathering, so a refused pass leaves the rows unmasked.
    if (OutputBufferBytes < needed || (needed > 0 && !out))
        return false;
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const bool feather = m.FeatherSetting.FeatherMode != 0;
    if (feather)
        ApplyFeatherBands(JobFeatherMode, JobFeatherLines);
    const bool older = m.PrintVer < 3;
    const int colours = h.ColorNo, groups = h.GroupNo;
    // Single-group machines share the four-by-two packing whatever their PrintVer, while the other
    // layouts need one below 3. A combination not listed writes nothing and still returns true.
    if (colours == 4 && groups == 2 && older)
        PackHeads4x2(out, pass);
    else if (colours == 6 && groups == 2 && older)
        PackHeads6x2(out, pass);
    else if (colours == 4 && groups == 3 && older)
        PackHeads4x3(out, pass);
    else if (colours == 5 && groups == 2 && older)
        PackHeads5x2(out, pass);
    else if ((colours == 4 || colours == 6) && groups == 1)
        PackHeads4x2(out, pass);
    // The rows go back with the same mode and line count that masked them, since the bands are
    // worked out afresh from these.
    if (feather)
        RestoreFeatherBands(JobFeatherMode, JobFeatherLines);
    return true;
}

void CLumentaTransfer::PackHeads4x2(std::uint8_t* out, int pass) {
    PackSection(out, pass,
                {Layout::Heads4x2, true, Param->MachineSettings.HeadArrangement.HeadHoleNo, false});
}

void CLumentaTransfer::PackHeads6x2(std::uint8_t* out, int pass) {
    PackSection(out, pass,
                {Layout::Heads6x2, true, Param->MachineSettings.HeadArrangement.HeadHoleNo, false});
}

void CLumentaTransfer::PackHeads4x3(std::uint8_t* out, int pass) {
    PackSection(out, pass,
                {Layout::Heads4x3, true, Param->MachineSettings.HeadArrangement.HeadHoleNo, false});
}

void CLumentaTransfer::PackHeads5x2(std::uint8_t* out, int pass) {
    const auto& h = Param->MachineSettings.HeadArrangement;
    // With white off all nozzles print; with white on, WhiteHeadPrintStyle chooses the form, and a
    // style other than 0 or 1 writes nothing. For 128 nozzles and a ForbidHolesNum of 8, nozzles 0
    // to 119 are used; the clamp keeps the count within the head.
    if (h.IfPrintWhite == 0)
        PackSection(out, pass, {Layout::Heads5x2, true, h.HeadHoleNo, false});
    else if (h.IfPrintWhite == 1 && h.WhiteHeadPrintStyle == 0)
        // The last ForbidHolesNum nozzles of every head stay off.
        PackSection(
            out, pass,
            {Layout::Heads5x2, false, std::clamp(h.HeadHoleNo - h.ForbidHolesNum, 0, h.HeadHoleNo), false});
    else if (h.IfPrintWhite == 1 && h.WhiteHeadPrintStyle == 1)
        PackSection(out, pass, {Layout::Heads5x2, false, h.HeadHoleNo, true});
}

// Decides whether nozzle k prints dot e in this pass. FeatherFlag 2 filters by column and then
// reads the row, 1 leaves the dot to the pass masks, and other values read the row alone.
bool CLumentaTransfer::TestDot(const HeadChannel& head, std::int64_t e, int k, int pass) const {
    const std::int64_t g0 = (std::int64_t{ImageStartByte} - LeftStripBytes) * 8;
    // Column pattern: each pass prints the columns of its own remainder; -1 prints none.
    if (Task->FeatherFlag == 2) {
        // With four passes, pass 5 has remainder 1 and prints columns 1, 5, 9 and so on, counted
        // from the window's left edge. PackSection has already dropped the columns before that
        // edge, so the left remainder is never negative.
        const std::int64_t passes = Passes > 0 ? Passes : 1;
        if ((e - g0) % passes != pass % passes)
            return false;
    } else if (Task->FeatherFlag == 1) {
        // The engine builds random pass masks only for this mode.
        return head.GetNozzleBit(e, e - g0, k) != 0;
    }
    if (k < 0 || k >= static_cast<int>(head.NozzleRow.size()))
        return false;
    const std::int32_t row = head.NozzleRow[static_cast<std::size_t>(k)];
    if (row < 0 || row >= static_cast<std::int64_t>(Rows.size()) ||
        e / 8 >= static_cast<std::int64_t>(Rows[static_cast<std::size_t>(row)].size()))
        return false;
    return Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(e / 8)] & (0x80u >> (e % 8));
}

void CLumentaTransfer::PackSection(std::uint8_t* out, int pass, const Section& section) {
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const std::int64_t holes = h.HeadHoleNo;
    const bool single = h.MergeBit.empty() || h.MergeBit.front() == -1;
    if (!single && !section.twoChannel)
        return;
    // The printed window in dots, the right end exclusive. An image of 100 bytes starting at byte
    // 10 with strips of 2 bytes on both sides covers dots 64 to 895.
    const std::int64_t g0 = (std::int64_t{ImageStartByte} - LeftStripBytes) * 8;
    const std::int64_t h0 = (std::int64_t{ImageStartByte} + ImageBytes + RightStripBytes) * 8;
    const std::int64_t width = PassWidth;
    const std::int64_t columnWords = WordsPerColumn();

    auto slotOf = [&](std::int64_t k, std::int64_t g) -> SlotOfNozzle {
        switch (section.layout) {
        case Layout::Heads4x2:
            if (holes == 128)
                return Interleave128(k, k);
            return {m.PrintVer == 1 ? ReorderFours(k) : k, 1};
        case Layout::Heads4x3:
            if (m.PrintVer == 1)
                return {SwapPairs(k), 1};
            // The second group moves into the words the first leaves free; the third returns to
            // the first group's words.
            if (holes == 128)
                return Interleave128(k, g < 2 ? k + g : k);
            return {k, 1};
        default: // six by two and five by two
            if (holes == 128)
                return Interleave128(k, k + g);
            return {ReorderFours(k), 1};
        }
    };

    // The loop stops at the shortest of the group count, the head list and the table, since g
    // indexes both of the latter.
    for (int g = 0; g < Groups && g < static_cast<int>(Heads.size()) && g < kTableEntries; ++g) {
        const int headIndex = HeadIndexOfGroup[static_cast<std::size_t>(g)];
        if (headIndex < 0 || headIndex >= kTableEntries ||
            IsPrintedTable[static_cast<std::size_t>(headIndex)] == 0)
            continue;
        const HeadChannel& head = Heads[static_cast<std::size_t>(g)];
        // Output columns follow the carriage: forward they count up from CurFwdLow, in reverse
        // down from CurRevHigh, so with a CurRevHigh of 999 column 0 takes dot 999.
        auto sourceColumn = [&](std::int64_t l) {
            return Forward == 1 ? std::int64_t{head.CurFwdLow} + l : std::int64_t{head.CurRevHigh} - l;
        };
        if (single) {
            for (std::int64_t k = 0; k < section.nozzles; ++k) {
                const SlotOfNozzle slot = slotOf(k, g);
                // A slot outside the column's words would land in another column.
                if (slot.v < 0 || slot.v >= columnWords)
                    continue;
                // The reversed form turns the head half round: the slot of nozzle 0 is filled from
                // the last nozzle, and the columns below run from the far end as well. Both flips
                // are needed, as one alone would mirror the image.
                const int source = static_cast<int>(section.reversed ? holes - 1 - k : k);
                for (std::int64_t l = 0; l < width; ++l) {
                    const std::int64_t e = sourceColumn(l);
                    // The window test stands first so that TestDot sees no column left of the
                    // window.
                    if (e < g0 || e >= h0 || !TestDot(head, e, source, pass))
                        continue;
                    const std::int64_t column = section.reversed ? width - 1 - l : l;
                    OrWord(out, column * columnWords + slot.v, head.SecondMergeMask);
                }
            }
            continue;
        }
        // Slot s holds nozzles 2s and 2s + 1, the even one under SecondMergeMask and the odd one
        // under FirstMergeMask. For PrintVer 1 neighbouring slots are exchanged, so nozzles 0 and
        // 1 land in word 1.
        for (std::int64_t s = 0; s < holes / 2; ++s) {
            const std::int64_t v = m.PrintVer == 1 ? SwapPairs(s) : s;
            if (v >= columnWords)
                continue;
            for (std::int64_t l = 0; l < width; ++l) {
                const std::int64_t e = sourceColumn(l);
                if (e < g0 || e >= h0)
                    continue;
                if (head.GetNozzleBit(e, e - g0, static_cast<int>(2 * s)))
                    OrWord(out, l * columnWords + v, head.SecondMergeMask);
                if (head.GetNozzleBit(e, e - g0, static_cast<int>(2 * s + 1)))
                    OrWord(out, l * columnWords + v, head.FirstMergeMask);
            }
        }
    }
}

// Without masks the width is 0, which makes both feather steps return before they touch a row.
std::int64_t CLumentaTransfer::MaskRowBytes() const {
    return JobMasks.RowBytes ? *JobMasks.RowBytes : 0;
}

// Finds the row at a position counted down the whole stack of heads, where the groups of a level
// alternate. With two groups a level and 128 nozzles a head, position 5 is nozzle 2 of group 1,
// and position 261, one level of 256 further, is nozzle 2 of group 3. Null when no row is there.
std::uint8_t* CLumentaTransfer::GetRowAtPosition(std::int64_t p, std::int64_t o) {
    const std::int64_t q = p + o;
    const std::int64_t perLevel = std::int64_t{NozzlesPerHead} * GroupsPerLevel;
    if (perLevel <= 0 || GroupsPerLevel <= 0 || !Param)
        return nullptr;
    const std::int64_t level = q / perLevel;
    const std::int64_t r = std::max<std::int64_t>(q % perLevel, 0);
    const std::int64_t g = GroupsPerLevel * level + r % GroupsPerLevel;
    const std::int64_t nozzle = r / GroupsPerLevel;
    if (g < 0 || g >= static_cast<std::int64_t>(Heads.size()))
        return nullptr;
    const auto& rows = Heads[static_cast<std::size_t>(g)].NozzleRow;
    if (nozzle >= static_cast<std::int64_t>(rows.size()))
        return nullptr;
    const auto& h = Param->MachineSettings.HeadArrangement;
    // White colours come last: with five colours, one of them white, only Colour 4 is white.
    const bool white = Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo;
    std::vector<std::uint8_t>* row = SelectSourceRow(rows[static_cast<std::size_t>(nozzle)],
                                                     static_cast<int>(nozzle), static_cast<int>(g), white, 0);
    if (!row || ImageStartByte < 0 || ImageStartByte >= static_cast<std::int64_t>(row->size()))
        return nullptr;
    // The pointer starts at the image, so callers must take ImageStartByte off the length they
    // use.
    return row->data() + ImageStartByte;
}

std::uint8_t* CLumentaTransfer::GetRowAtShiftedPosition(std::int64_t p, std::int64_t o) {
    return GetRowAtPosition(p + MaskShift, o);
}

// Lists where the feathered bands of the current colour begin in the stack, and which store keeps
// each one's rows. Two bands of one colour must not name the same store, or the second would
// overwrite the rows saved for the first.
std::vector<CLumentaTransfer::Band> CLumentaTransfer::FeatherBands() const {
    const auto& h = Param->MachineSettings.HeadArrangement;
    if (h.IfPrintWhite != 1)
        return {{0, 1, false}};
    const std::int64_t stack = std::int64_t{h.GroupNo} * h.HeadHoleNo;
    const bool white = Colour >= std::int64_t{h.ColorNo} - h.WhiteColorNo;
    switch (h.WhiteHeadPrintStyle) {
    case 2:
        return {{white ? stack / 2 : 0, 1, false}};
    case 3:
        return {{white ? 0 : stack / 2, 1, false}};
    case 4: {
        // With a stack of 360 positions, white starts at 120 and the colours at 0 and 240.
        const std::int64_t third = stack / 3;
        if (white)
            return {{third, 1, false}};
        return {{0, 1, false}, {2 * third, 2, false}};
    }
    case 5: {
        // The division is done per head first, so the offset is a whole number of nozzles in each
        // group: 180 nozzles and two groups give 72. White then starts at 72 and 216, the other
        // colours at 0 and 288, and Colour 0 also at 144.
        const std::int64_t fifth = std::int64_t{h.HeadHoleNo / 5} * h.GroupNo;
        if (white)
            return {{fifth, 1, true}, {3 * fifth, 2, false}};
        std::vector<Band> bands{{0, 1, false}, {4 * fifth, 2, false}};
        if (Colour == 0)
            bands.push_back({2 * fifth, 3, false});
        return bands;
    }
    default:
        return {{0, 1, false}};
    }
}

// Stores are numbered from 1. A row shorter than the mask width counts as absent, because the
// feather steps copy up to that many bytes without a further check.
std::vector<std::uint8_t>* CLumentaTransfer::StoreRow(int store, std::int64_t i) {
    if (store < 1 || store > 3)
        return nullptr;
    auto* stores = JobMasks.RowStores[static_cast<std::size_t>(store - 1)];
    if (!stores || Colour < 0 || Colour >= static_cast<std::int64_t>(stores->size()))
        return nullptr;
    auto& rows = (*stores)[static_cast<std::size_t>(Colour)];
    if (i < 0 || i >= static_cast<std::int64_t>(rows.size()))
        return nullptr;
    auto& row = rows[static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(row.size()) >= MaskRowBytes() ? &row : nullptr;
}

// A band whose rows cannot all be kept is left alone: masking rows that cannot be put back would
// lose them for the passes that print them again.
bool CLumentaTransfer::BandStoresHold(const Band& band, int lines) {
    // Every line is tested before the first is changed, so a band is masked whole or not at all.
    // The restore repeats the test and skips the same bands.
    for (int i = 0; i < lines; ++i)
        if (!StoreRow(band.store, i) || (band.keepBottom && !StoreRow(3, i)))
            return false;
    return true;
}

int CLumentaTransfer::ApplyFeatherBands(int mode, int lines) {
    if (!Loader || mode < 1 || mode > 3 || lines <= 0 || !Param)
        return -1;
    const std::int64_t rowPart = std::int64_t{RowBufferBytes} - ImageStartByte;
    // The length is held to both the mask's width and the part of the row after the image start,
    // so neither is overrun.
    const std::int64_t len = std::min(MaskRowBytes(), rowPart);
    if (len <= 0)
        return -1;
    auto maskRow = [](const FeatherMaskPlane* plane, int i) -> std::pair<const std::uint8_t*, std::int64_t> {
        if (!plane || i >= plane->Rows())
            return {nullptr, 0};
        return {plane->Row(i), plane->RowBytes()};
    };
    for (const Band& band : FeatherBands()) {
        if (!BandStoresHold(band, lines))
            continue;
        for (int i = 0; i < lines; ++i) {
            std::uint8_t* top = GetRowAtPosition(i, band.offset);
            if (!top)
                continue;
            // The row is saved before the mask is ANDed in, since the AND clears dots that cannot
            // be recovered.
            std::memcpy(StoreRow(band.store, i)->data(), top, static_cast<std::size_t>(len));
            const auto mask = maskRow(JobMasks.MaskA, i);
            headdata::AndMaskRow(mask.first, mask.second, top, len, 0);
        }
        for (int i = 0; i < lines; ++i) {
            std::uint8_t* bottom = GetRowAtShiftedPosition(i, band.offset);
            if (!bottom)
                continue;
            // Bottom rows are saved only for bands that ask for it, in store 3; in other bands
            // they keep the mask after the pass.
            if (band.keepBottom)
                std::memcpy(StoreRow(3, i)->data(), bottom, static_cast<std::size_t>(len));
            const auto mask = maskRow(JobMasks.MaskB, i);
            headdata::AndMaskRow(mask.first, mask.second, bottom, len, 0);
        }
    }
    return 0;
}

// Copies the saved rows back. Nothing remembers which rows were masked: bands, rows and length are
// computed again, so Colour, ImageStartByte and MaskShift must not change between the two calls.
int CLumentaTransfer::RestoreFeatherBands(int mode, int lines) {
    if (!Loader || mode < 1 || mode > 3 || lines <= 0 || !Param)
        return -1;
    const std::int64_t len = std::min(MaskRowBytes(), std::int64_t{RowBufferBytes} - ImageStartByte);
    if (len <= 0)
        return -1;
    for (const Band& band : FeatherBands()) {
        if (!BandStoresHold(band, lines))
            continue;
        for (int i = 0; i < lines; ++i) {
            if (std::uint8_t* top = GetRowAtPosition(i, band.offset))
                std::memcpy(top, StoreRow(band.store, i)->data(), static_cast<std::size_t>(len));
            if (std::uint8_t* bottom = band.keepBottom ? GetRowAtShiftedPosition(i, band.offset) : nullptr)
                std::memcpy(bottom, StoreRow(3, i)->data(), static_cast<std::size_t>(len));
        }
    }
    return 0;
}
