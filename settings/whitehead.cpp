/*
 * Moves the white-ink and varnish settings between PrintParam and plain page values, and works out
 * which controls are enabled and how their items read. WhiteLayoutOf derives the head layout from
 * the record, and the load, store and state functions branch on it. LoadWhitePage and
 * StoreWhitePage are a pair, with PrintModeSelection and StorePrintMode translating the combo item
 * between them. A change to one half of a pair needs the matching change in the other. Control
 * states come back as pairs of control number and on/off, in an order that matters.
 */
#include "settings/whitehead.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/textutil.h"

#include <algorithm>

namespace settings {

namespace {

const std::string kVarnishTag = "(V)";

// The page's controls that "打印白色" switches together.
constexpr int kWhiteControls[] = {560, 362, 580, 1229, 1231, 1465, 1076};

// A head's place in IsPrinted, or -1 when there is none inside the list.
int HeadSlot(const PrintParam& param, int row, int group) {
    const int index = GetHeadIndex(param, row, group);
    const auto& printed = param.MachineSettings.HeadArrangement.IsPrinted;
    return index >= 0 && index < static_cast<int>(printed.size()) ? index : -1;
}

// A head without a slot reads as not printed, and SetPrinted ignores it, so callers need not check
// the layout against the list.
bool Printed(const PrintParam& param, int row, int group) {
    const int slot = HeadSlot(param, row, group);
    return slot >= 0 && param.MachineSettings.HeadArrangement.IsPrinted[static_cast<std::size_t>(slot)] != 0;
}

void SetPrinted(PrintParam& param, int row, int group, bool on) {
    const int slot = HeadSlot(param, row, group);
    if (slot >= 0)
        param.MachineSettings.HeadArrangement.IsPrinted[static_cast<std::size_t>(slot)] = on ? 1 : 0;
}

// The list position of a density 1-8; none (-1) for a value the list does not have.
int DensityPosition(int density) {
    // The stores add the 1 back. A density outside 1-8 becomes -1 here and is therefore stored as
    // 0.
    return density >= 1 && density <= 8 ? density - 1 : -1;
}

int Bit(bool on) {
    return on ? 1 : 0;
}

// The base-colour boxes' states by the data source and 全部; LC and LM only in the special layouts.
void BaseColourStates(const WhiteLayout& layout, const WhitePageValues& v,
                      std::vector<std::pair<int, bool>>& states) {
    const auto colours = [&](bool on, bool withLight) {
        for (std::size_t i = 0; i < kBaseColourBoxes.size(); ++i)
            if (i < 4 || withLight)
                states.emplace_back(kBaseColourBoxes[i], on);
    };
    // Switching off includes the LC and LM boxes in any layout; the layout matters only in the
    // last branch, where boxes are switched on.
    if (v.dataSource == 1) {
        states.emplace_back(kAllBox, false);
        colours(false, true);
    } else if (v.all) {
        states.emplace_back(kAllBox, true);
        colours(false, true);
    } else {
        states.emplace_back(kAllBox, true);
        colours(true, layout.special);
    }
}

} // namespace

WhiteLayout WhiteLayoutOf(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    WhiteLayout l;
    // White rows follow the colour rows: ColorNo 12 with WhiteColorNo 8 gives first white row 4,
    // which is the wcv128 case below.
    l.firstWhiteRow = h.ColorNo - h.WhiteColorNo;
    l.whiteRows = h.WhiteColorNo;
    l.groups = h.GroupNo;
    // The 8 and 10 row cases both leave six colour rows, which is where the LC and LM boxes come
    // in; 7 rows count whatever the number of white ones.
    l.special =
        h.ColorNo == 7 || (h.ColorNo == 8 && h.WhiteColorNo == 2) || (h.ColorNo == 10 && h.WhiteColorNo == 4);
    l.cwc = h.PrintHeadRowCWCMode == 1;
    l.wcvLabels = h.PrintHeadRowWCVMode == 1;
    l.wcv128 = l.wcvLabels && h.ColorNo == 12 && h.WhiteColorNo == 8;
    l.twoWhiteRow = IsTwoWhiteRowLayout(param, true) || IsTwoWhiteRowLayout8(param, true);
    return l;
}

// Finds the combo item for the stored fields, the reverse of StorePrintMode. Items 8 and 9 have no
// style of their own: they are an ordinary style with WhiteHalfEnhance set.
int PrintModeSelection(const PrintParam& param, const WhiteLayout& layout) {
    const auto& h = param.MachineSettings.HeadArrangement;
    const bool half = h.WhiteHalfEnhance == 1;
    if (layout.cwc)
        return h.CWCModeStyle == 1 ? 0 : h.CWCModeStyle == 2 ? 1 : 4;
    if (layout.twoWhiteRow) {
        switch (h.CWCModeStyle) {
        case 0:
            return 4;
        case 1:
            return half ? 9 : 0;
        case 2:
            return half ? 8 : 1;
        default:
            return 4;
        }
    }
    // The half flag tells two items with the same style apart: style 2 is item 9 with it and item
    // 2 without, style 3 is item 8 or 3.
    if (half && h.WhiteHeadPrintStyle == 2)
        return 9;
    if (half && h.WhiteHeadPrintStyle == 3)
        return 8;
    return h.WhiteHeadPrintStyle;
}

void StorePrintMode(PrintParam& param, const WhiteLayout& layout, int selection) {
    auto& h = param.MachineSettings.HeadArrangement;
    // Here the item number itself is the style; CWCModeStyle and WhiteHalfEnhance keep their
    // values.
    if (layout.wcv128) {
        h.WhiteHeadPrintStyle = selection;
        return;
    }
    // Items 0 and 1 become styles 1 and 2; any other item becomes 0, which PrintModeSelection
    // shows as item 4.
    const int cwcStyle = selection == 0 ? 1 : selection == 1 ? 2 : 0;
    if (layout.cwc) {
        h.CWCModeStyle = cwcStyle;
        h.WhiteHeadPrintStyle = 4;
    } else if (layout.twoWhiteRow) {
        h.WhiteHalfEnhance = selection == 8 || selection == 9 ? 1 : 0;
        // Item 8 sets the half flag and style 2, item 9 the flag and style 1, matching the switch
        // in PrintModeSelection. WhiteHeadPrintStyle is then fixed at 4, because the choice lives
        // in CWCModeStyle.
        h.CWCModeStyle = selection == 8 ? 2 : selection == 9 ? 1 : cwcStyle;
        h.WhiteHeadPrintStyle = 4;
    } else {
        h.WhiteHalfEnhance = selection == 8 || selection == 9 ? 1 : 0;
        // Item 9 is stored as style 2 with the flag and read back as 9; item 2 is stored as style
        // 2 without it. The flag must be written on each store, or an old 1 would turn item 2 into
        // 9.
        h.WhiteHeadPrintStyle = selection == 8 ? 3 : selection == 9 ? 2 : selection;
    }
}

WhitePageValues LoadWhitePage(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    const auto& m = param.MachineSettings;
    const WhiteLayout layout = WhiteLayoutOf(param);
    const int b = layout.firstWhiteRow;
    WhitePageValues v;
    v.printWhite = h.IfPrintWhite != 0;
    v.density = DensityPosition(h.WhiteInkThickness);
    v.verPos = h.WhiteHeadVerPos;
    v.dataSource = h.WhiteHeadDataSource;
    v.forbidHoles = h.ForbidHolesNum;
    v.superColor = h.WhiteSuperColor != 0;
    v.shrinkLeft = h.WhiteShrinkLeft;
    v.shrinkRight = h.WhiteShrinkRight;
    v.printMode = PrintModeSelection(param, layout);
    // In the wcv128 layout the page counts pairs: a stored 6 shows as 3 and is saved as 6 again,
    // while an odd 5 shows as 2 and is saved as 4.
    v.groupsInUse = layout.wcv128 ? h.NumOfWhiteInUse / 2 : h.NumOfWhiteInUse;
    for (int k = 0; k < 4; ++k) {
        if (k > 0 && layout.whiteRows <= k)
            continue;
        // Under CWC the white heads are read from group 2, because StoreWhitePage clears white
        // rows outside groups 2 and 3.
        if (layout.cwc)
            v.whiteRows[k] = Printed(param, b + k, 2);
        else if (layout.wcv128)
            v.whiteRows[k] = Printed(param, b + 2 * k, 0);
        else
            v.whiteRows[k] = Printed(param, b + k, 0);
    }
    // Head 0 stands for all colour heads, which StoreWhitePage sets together.
    v.colourHeads = !h.IsPrinted.empty() && h.IsPrinted[0] != 0;
    if (layout.special) {
        v.base[4] = m.bCheckLC != 0;
        v.base[5] = m.bCheckLM != 0;
    }
    v.all = m.bCheckALL != 0;
    v.base[0] = m.bCheckK != 0;
    v.base[1] = m.bCheckC != 0;
    v.base[2] = m.bCheckM != 0;
    v.base[3] = m.bCheckY != 0;
    // A negative position shows no print mode at all. The WCV test comes after this one so that
    // its layouts show the stored style even then.
    if (v.verPos < 0)
        v.printMode = -1;
    if (layout.wcvLabels)
        v.printMode = h.WhiteHeadPrintStyle;
    return v;
}

void StoreWhitePage(PrintParam& param, const WhitePageValues& v) {
    auto& m = param.MachineSettings;
    auto& h = m.HeadArrangement;
    // Worked out once, before the writes, and used for the whole store.
    const WhiteLayout layout = WhiteLayoutOf(param);
    const int b = layout.firstWhiteRow;
    h.IfPrintWhite = Bit(v.printWhite);
    h.WhiteInkThickness = v.density + 1;
    h.WhiteHeadVerPos = v.verPos;
    // Final only in the wcv128 layout; in the others StorePrintMode below replaces it with the
    // translated style.
    h.WhiteHeadPrintStyle = v.printMode;
    h.WhiteHeadDataSource = v.dataSource;
    h.ForbidHolesNum = v.forbidHoles;
    h.WhiteSuperColor = Bit(v.superColor);
    h.WhiteShrinkLeft = v.shrinkLeft < 0 ? 0 : v.shrinkLeft;
    h.WhiteShrinkRight = v.shrinkRight < 0 ? 0 : v.shrinkRight;
    h.NumOfWhiteInUse = layout.wcv128 ? 2 * v.groupsInUse : v.groupsInUse;

    if (layout.wcv128) {
        // Eight white rows share four boxes: rows 0 and 1 follow box 0, rows 6 and 7 follow box 3,
        // in each group.
        for (int g = 0; g < layout.groups; ++g)
            for (int row = 0; row < 8; ++row)
                SetPrinted(param, b + row, g, v.whiteRows[static_cast<std::size_t>(row / 2)]);
    } else {
        // Reads WhiteHeadVerPos as just stored from the page, so a new position already decides
        // which groups are written. When this holds, the white flags of groups 2 and 3 stay as
        // they were.
        const bool frontGroupsOnly = (h.ColorNo == 6 || h.ColorNo == 8 || h.ColorNo == 10) &&
                                     h.GroupNo == 4 && h.WhiteHeadVerPos != 0 && h.WhiteHeadNoDummy != 1;
        const int groups = frontGroupsOnly ? 2 : layout.groups;
        const int rows = std::min(layout.whiteRows, 4);
        for (int k = 0; k < rows; ++k)
            for (int g = 0; g < groups; ++g) {
                // Under CWC white is printed from groups 2 and 3 only, so white heads in other
                // groups are cleared even when their box is ticked.
                const bool outsideCwc = layout.cwc && g != 2 && g != 3;
                SetPrinted(param, b + k, g, !outsideCwc && v.whiteRows[static_cast<std::size_t>(k)]);
            }
        StorePrintMode(param, layout, v.printMode);
    }

    // Multiplied as long long so that the product cannot overflow int. The loop also stops at the
    // shorter of the two lists.
    const long long heads = 1LL * h.ColorNo * h.GroupNo;
    for (std::size_t i = 0;
         static_cast<long long>(i) < heads && i < h.HeadArrayOrder.size() && i < h.IsPrinted.size(); ++i) {
        int row = 0;
        int group = 0;
        // An entry that cannot be read as a pair leaves the flag of its head unchanged.
        if (!ParseIntPair(h.HeadArrayOrder[i], row, group))
            continue;
        if (row >= b)
            continue; // a white row
        // The opposite of the white rule above: under CWC the colour heads of groups 2 and 3 are
        // off.
        const bool outsideCwc = layout.cwc && (group == 2 || group == 3);
        h.IsPrinted[i] = Bit(!outsideCwc && v.colourHeads);
    }

    m.bCheckALL = Bit(v.all);
    m.bCheckK = Bit(v.base[0]);
    m.bCheckC = Bit(v.base[1]);
    m.bCheckM = Bit(v.base[2]);
    m.bCheckY = Bit(v.base[3]);
    // Other layouts keep the stored LC and LM flags, because LoadWhitePage does not fill those two
    // values there.
    if (layout.special) {
        m.bCheckLC = Bit(v.base[4]);
        m.bCheckLM = Bit(v.base[5]);
    }
}

// Builds the list in the order it is to be applied: a control may appear twice, and the later
// entry has to win.
std::vector<std::pair<int, bool>> WhiteControlStates(const PrintParam& param, const WhitePageValues& v) {
    const WhiteLayout layout = WhiteLayoutOf(param);
    std::vector<std::pair<int, bool>> states;
    if (!v.printWhite) {
        for (int id : kWhiteControls)
            states.emplace_back(id, false);
        for (int id : {810, 835, 1529, 1170})
            states.emplace_back(id, false);
        for (int id : kWhiteRowBoxes)
            states.emplace_back(id, false);
        states.emplace_back(kAllBox, false);
        for (int id : kBaseColourBoxes)
            states.emplace_back(id, false);
    } else {
        for (int id : kWhiteControls)
            states.emplace_back(id, true);
        // Control 810 needs at least two white rows to be of use.
        states.emplace_back(810, layout.whiteRows > 1);
        for (int id : {835, 1529, 1170})
            states.emplace_back(id, true);
        const int rows = layout.whiteRows;
        // With 1 to 4 rows a box is enabled per row, so 2 rows enable the first two. With 8 rows
        // the four boxes cover two rows each. Other counts add no entry and leave the boxes as
        // they are.
        if (rows >= 1 && rows <= 4) {
            for (int k = 0; k < 4; ++k)
                states.emplace_back(kWhiteRowBoxes[static_cast<std::size_t>(k)], k < rows);
        } else if (rows == 8) {
            for (int id : kWhiteRowBoxes)
                states.emplace_back(id, true);
        }
        BaseColourStates(layout, v, states);
    }
    // Control 580 was switched on above when white is printed; this entry must stay behind it to
    // switch it off again.
    if (v.verPos < 0)
        states.emplace_back(580, false);
    return states;
}

std::vector<std::pair<int, bool>> DataSourceStates(const PrintParam& param, int dataSource) {
    const bool special = WhiteLayoutOf(param).special;
    std::vector<std::pair<int, bool>> states{{kAllBox, dataSource != 1}};
    // Source 1 switches off every colour box, LC and LM included; another source switches those
    // two back on only in the special layouts.
    for (std::size_t i = 0; i < kBaseColourBoxes.size(); ++i)
        if (i < 4 || special || dataSource == 1)
            states.emplace_back(kBaseColourBoxes[i], dataSource != 1);
    return states;
}

// The new state of the all box is copied to the colour boxes; LC and LM keep their values outside
// the special layouts.
void ToggleAllColours(const WhiteLayout& layout, WhitePageValues& v) {
    v.all = !v.all;
    for (std::size_t i = 0; i < v.base.size(); ++i)
        if (i < 4 || layout.special)
            v.base[i] = v.all;
}

// Adds the tag once: a text that already holds it comes back unchanged, so repeated refreshes do
// not pile tags up.
std::string WithTag(const std::string& text, const std::string& tag) {
    return text.find(tag) == std::string::npos ? text + tag : text;
}

// Drops the tag and whatever follows it, so a tag has to be the last thing on the text.
std::string WithoutTag(const std::string& text, const std::string& tag) {
    const auto at = text.find(tag);
    return at == std::string::npos ? text : text.substr(0, at);
}

void TagUnavailableModes(const PrintParam& param, std::vector<std::string>& items) {
    const WhiteLayout layout = WhiteLayoutOf(param);
    const auto mark = [&items](std::size_t i, bool tagged) {
        if (i < items.size())
            items[i] = tagged ? WithTag(items[i], kNotAvailable) : WithoutTag(items[i], kNotAvailable);
    };
    // Items 8 and 9, the half variants, stay open in the two-white-row layouts and are tagged
    // under CWC, where StorePrintMode has no half flag to set.
    if (layout.cwc || layout.twoWhiteRow) {
        for (std::size_t i : {2, 3, 5, 6, 7})
            mark(i, true);
        mark(4, false);
        mark(8, layout.cwc);
        mark(9, layout.cwc);
    } else {
        // Elsewhere the position decides alone: 0 frees items 2 and up, any other value tags them.
        // Items 0 and 1 are never touched.
        const bool tagged = param.MachineSettings.HeadArrangement.WhiteHeadVerPos != 0;
        for (std::size_t i = 2; i < kPrintModes; ++i)
            mark(i, tagged);
    }
}

// Expects the list in its untouched order, since a list already swapped would be swapped and
// captioned again. Tagging goes by position and follows the swap.
std::vector<std::string> PrintModeItems(const PrintParam& param, std::vector<std::string> items) {
    if (WhiteLayoutOf(param).wcvLabels && items.size() >= 2) {
        // the first two swap places, the bottom coat marked as the WCV mode
        const std::string first = items[0];
        items[0] = items[1] + "(WCV)";
        items[1] = first;
    }
    TagUnavailableModes(param, items);
    return items;
}

std::array<std::string, 4> WhiteRowTexts(const PrintParam& param, std::array<std::string, 4> texts,
                                         bool atLoad) {
    // Done at load only, because "(W)" is appended without a check and would repeat on later
    // calls.
    if (atLoad && WhiteLayoutOf(param).wcvLabels) {
        texts[0] += "(W)";
        texts[1] += "(W)";
        texts[2] += kVarnishTag;
        texts[3] += kVarnishTag;
    }
    const auto& varnish = param.MachineSettings.HeadArrangement.OilHeadIndexList;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // OilHeadIndexList counts from 0: with 3 as its single entry, the fourth text carries the
        // varnish tag and the others do not.
        const bool listed = std::find(varnish.begin(), varnish.end(), static_cast<int>(k)) != varnish.end();
        texts[k] = listed ? WithTag(texts[k], kVarnishTag) : WithoutTag(texts[k], kVarnishTag);
    }
    return texts;
}

VarnishValues OpenVarnish(PrintParam& param) {
    auto& h = param.MachineSettings.HeadArrangement;
    // Changes the record already on opening: an unset density of 0 becomes 8, shown as list
    // position 7.
    if (h.OilInkThickness == 0)
        h.OilInkThickness = 8;
    VarnishValues v;
    v.density = DensityPosition(h.OilInkThickness);
    v.mode = h.OilInkPrintMode;
    // Entries outside 0-3 have no box and are skipped; they disappear from the record once
    // StoreVarnish rebuilds the list.
    for (int group : h.OilHeadIndexList)
        if (group >= 0 && group < 4)
            v.groups[static_cast<std::size_t>(group)] = true;
    return v;
}

// Rebuilds the group list from the boxes, so it ends up ascending and without duplicates. A
// density position of -1 is stored as 0, which OpenVarnish turns into 8 next time.
void StoreVarnish(PrintParam& param, const VarnishValues& v) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.OilInkThickness = v.density + 1;
    h.OilInkPrintMode = v.mode;
    h.OilHeadIndexList.clear();
    for (int g = 0; g < 4; ++g)
        if (v.groups[static_cast<std::size_t>(g)])
            h.OilHeadIndexList.push_back(g);
}

} // namespace settings
