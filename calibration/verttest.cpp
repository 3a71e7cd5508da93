/*
 * Works out the head vertical test dialog from the printer's head arrangement and keeps no state
 * of its own. VertTestSlots decides visibility and labels, VertTestLinks decides which table rows
 * a slot drives, and both read the arrangement through Heads(param). The two tables are written
 * separately, so a new arrangement has to be entered in both. VertWorkList sizes the per-head
 * array.
 */
#include "calibration/verttest.h"

#include "params/headlayout.h"
#include "params/printparam.h"

#include <algorithm>

namespace calibration {

namespace {

void Hide(VertSlotLayout& l, std::initializer_list<VertSlot> slots) {
    for (VertSlot s : slots)
        l.shown[s] = false;
}

void Show(VertSlotLayout& l, std::initializer_list<VertSlot> slots) {
    for (VertSlot s : slots)
        l.shown[s] = true;
}

void Label(VertSlotLayout& l, std::initializer_list<std::pair<VertSlot, const char*>> labels) {
    for (const auto& [slot, text] : labels)
        l.labels[slot] = text;
}

// Called with K to Y shown and O hidden. Hiding LC, LM and W first means that an arrangement
// matching no branch is left with K to Y alone.
void EightColourWhiteSlots(const PrintParam& param, VertSlotLayout& l) {
    const auto& h = Heads(param);
    const bool level = h.WhiteHeadVerPos == 0;
    Hide(l, {kSlotLC, kSlotLM, kSlotW});
    if (h.WhiteColorNo == 2 && level) {
        // The O label carries the number of groups: with two groups the slots read W0 and W2. A
        // group count other than 1, 2 or 4 keeps the default labels, though the four slots still
        // show.
        const char* o = h.GroupNo == 1 ? "W1" : h.GroupNo == 2 ? "W2" : h.GroupNo == 4 ? "W4" : nullptr;
        if (o)
            Label(l, {{kSlotW, "W0"}, {kSlotO, o}});
        Show(l, {kSlotLC, kSlotLM, kSlotW, kSlotO});
    } else if (h.WhiteColorNo == 2 && h.WhiteHeadNoDummy == 1) {
        Show(l, {kSlotLC, kSlotLM});
        if (h.GroupNo == 4)
            Label(l, {{kSlotW, "W0"}, {kSlotO, "W4"}});
    } else if (h.WhiteColorNo == 4 && level) {
        Show(l, {kSlotLC, kSlotLM, kSlotW, kSlotO});
        if (h.GroupNo == 1)
            Label(l, {{kSlotLC, "W0"}, {kSlotLM, "W1"}, {kSlotW, "W2"}, {kSlotO, "W3"}});
        else if (h.GroupNo == 2)
            Label(l, {{kSlotLC, "W0"}, {kSlotLM, "W2"}, {kSlotW, "W4"}, {kSlotO, "W6"}});
        else if (h.GroupNo == 4 && GetMaxVerOffset(param) == 0) {
            Label(l, {{kSlotLC, "W"}, {kSlotLM, "V"}, {kSlotW, "B"}, {kSlotO, "G"}});
            Hide(l, {kSlotO});
        }
    }
}

void LinkRows(std::vector<VerticalLink>& links, int firstRow, int lastRow, int slot) {
    for (int row = firstRow; row <= lastRow; ++row)
        links.push_back({row, slot});
}

// The slots past K, C, M and Y of one table row.
void FurtherRows(const PrintParam& param, std::vector<VerticalLink>& links) {
    const auto& h = Heads(param);
    const int colours = h.ColorNo, whites = h.WhiteColorNo;
    const bool level = h.WhiteHeadVerPos == 0;
    const bool lightRows = colours == 6 || colours == 7 || (colours == 8 && whites == 2);
    auto light = [&] {
        links.push_back({4, kSlotLC});
        links.push_back({5, kSlotLM});
    };
    auto whiteAndO = [&](bool withO) {
        links.push_back({6, kSlotW});
        if (withO)
            links.push_back({7, kSlotO});
    };
    switch (h.GroupNo) {
    case 1:
        if (lightRows)
            light();
        if (level && (colours == 7 || (colours == 8 && whites == 2)))
            whiteAndO(colours == 8);
        break;
    case 2:
        if (colours == 5 && level)
            links.push_back({4, kSlotW});
        else if (colours == 6)
            light();
        else if (colours == 7 || (colours == 8 && whites == 2) || (colours == 10 && whites == 4)) {
            light();
            if (level)
                whiteAndO(false);
        } else if (colours == 8 && whites == 4 && level) {
            light();
            whiteAndO(true);
        }
        break;
    case 4:
        if (lightRows || (colours == 8 && whites == 4 && level && GetMaxVerOffset(param) == 0) ||
            (colours == 10 && whites == 4))
            light();
        // With seven colours row 6 is the last link, so O is left out; the eight- and ten-colour
        // cases go on to row 7.
        if (level &&
            (colours == 7 || (colours == 8 && whites == 2) ||
             (colours == 8 && whites == 4 && GetMaxVerOffset(param) == 0) || (colours == 10 && whites == 4)))
            whiteAndO(colours != 7);
        // Here one W offset drives four rows: after the light rows the list gets {6, W}, {7, W},
        // {8, W} and {9, W}.
        if (!level && colours == 10 && whites == 4)
            LinkRows(links, 6, 9, kSlotW);
        break;
    case 6:
        if (colours == 5 && level)
            links.push_back({4, kSlotW});
        else if (colours == 6)
            light();
        break;
    case 8:
        // Eight groups get rows 4 to 7 whatever the colour count and the white position.
        light();
        whiteAndO(true);
        break;
    default:
        break;
    }
}

} // namespace

VertSlotLayout VertTestSlots(const PrintParam& param) {
    const auto& h = Heads(param);
    VertSlotLayout l;
    l.labels = {"K:", "C:", "M:", "Y:", "LC:", "LM:", "W:", "O:"};
    // Everything starts shown except O, and most cases below take slots away; a ColorNo without a
    // case keeps K to W.
    l.shown.fill(true);
    l.shown[kSlotO] = false;
    switch (h.ColorNo) {
    case 4:
    case 12:
        Hide(l, {kSlotLC, kSlotLM, kSlotW});
        break;
    case 5:
        Hide(l, {kSlotLC, kSlotLM});
        break;
    case 6:
        Hide(l, {kSlotW});
        if (h.WhiteColorNo == 2 && h.OilColorNo == 1)
            Label(l, {{kSlotLC, "W"}, {kSlotLM, "V"}});
        else if (h.WhiteColorNo == 2 && h.OilColorNo == 0)
            Label(l, {{kSlotLC, "W0"}, {kSlotLM, "W2"}});
        break;
    case 7:
        if (h.WhiteHeadVerPos != 0)
            Hide(l, {kSlotW});
        break;
    case 8:
        // Without whites the last four slots become B, G, R and O, the last with its default
        // label. This condition has to match IsEightColourLayout, which gives these slots their
        // rows.
        if (h.WhiteColorNo == 0) {
            Label(l, {{kSlotLC, "B"}, {kSlotLM, "G"}, {kSlotW, "R"}});
            Show(l, {kSlotO});
        } else {
            EightColourWhiteSlots(param, l);
        }
        break;
    default:
        break;
    }
    return l;
}

bool IsEightColourLayout(const PrintParam& param) {
    return Heads(param).ColorNo == 8 && Heads(param).WhiteColorNo == 0;
}

std::vector<VerticalLink> VertTestLinks(const PrintParam& param) {
    std::vector<VerticalLink> links;
    // Tested before the group count, so this arrangement links row n to slot n, 0 to 7, even for a
    // GroupNo that the switch below leaves out.
    if (IsEightColourLayout(param)) {
        for (int row = 0; row < kVertSlots; ++row)
            links.push_back({row, row});
        return links;
    }
    switch (Heads(param).GroupNo) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
        for (int row = 0; row < 4; ++row)
            links.push_back({row, row});
        FurtherRows(param, links);
        break;
    default:
        break;
    }
    return links;
}

std::vector<int> VertWorkList(const PrintParam& param) {
    const auto& h = Heads(param);
    // Negative counts become 0 and the product is taken in 64 bits, so it cannot overflow. Four
    // groups of eight colours give 32 entries; if VerErr holds 48, the array gets 48. The cap of
    // 65536 applies to the product and not to the VerErr size.
    const long long heads = static_cast<long long>(std::max(h.GroupNo, 0)) * std::max(h.ColorNo, 0);
    const std::size_t size =
        std::max<std::size_t>(static_cast<std::size_t>(std::min<long long>(heads, 1 << 16)),
                              param.MachineSettings.Calibration.VerErr.size());
    return std::vector<int>(size, 0);
}

} // namespace calibration
