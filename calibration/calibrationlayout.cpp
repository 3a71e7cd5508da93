/*
 * Turns the head arrangement in PrintParam into what the calibration screens show: label texts,
 * colours, enabled flags and tab captions. MakeVerticalHeader fills a default header of eight
 * columns and then edits it by colour count, passing eight-colour machines with white to
 * ApplyEightRowsWithWhite. PanelRowLabels works out four row labels separately, from its own list
 * of layouts, so a new layout may need an entry in both. The functions only read the parameters
 * and keep no state between calls, so they can be called in any order.
 */
#include "calibration/calibrationlayout.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "res/strings.h"

namespace calibration {

namespace {

constexpr Rgb kWhiteInk = 0xE6E6E6;
constexpr Rgb kOtherInk = 0xBEBEBE;
constexpr Rgb kBlue = 0x0000FF;
constexpr Rgb kGreen = 0x00FF00;
constexpr Rgb kRed = 0xFF0000;
constexpr Rgb kBrown = 0xA0522D;
constexpr Rgb kPaleWhite = 0xFAFAFA;

// Replaces only the text and background; the column's other colour stays as the default table set
// it. The column index is not checked, so callers must stay within 0 to 7.
void Relabel(VerticalHeader& header, int column, const char* text, Rgb background) {
    auto& c = header.columns[static_cast<std::size_t>(column)];
    c.text = text;
    c.background = background;
}

// Both ends are included: 4, 6 touches V4, V5 and V6.
void Enable(VerticalHeader& header, int first, int last, bool enabled) {
    for (int v = first; v <= last; ++v)
        header.enabled[static_cast<std::size_t>(v)] = enabled;
}

// Eight rows, some of them white.
void ApplyEightRowsWithWhite(VerticalHeader& header, const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    // V7 is already off in the defaults, so this leaves only V1 to V3 on. A white layout that
    // matches none of the cases below, such as a single white colour, stays that way.
    Enable(header, 4, 6, false);
    if (h.WhiteColorNo == 2 && h.WhiteHeadVerPos == 0) {
        if (h.GroupNo == 1 || h.GroupNo == 2 || h.GroupNo == 4) {
            Relabel(header, 6, "W0", kWhiteInk);
            // The number in the second white label equals GroupNo: two groups give W0 and W2.
            // Other group counts keep the default texts, but their columns are still enabled
            // below.
            Relabel(header, 7, h.GroupNo == 1 ? "W1" : h.GroupNo == 2 ? "W2" : "W4", kWhiteInk);
        }
        Enable(header, 4, 7, true);
    }
    if (h.WhiteColorNo == 2 && h.WhiteHeadVerPos != 0 && h.WhiteHeadNoDummy == 1) {
        if (h.GroupNo == 4) {
            Relabel(header, 6, "W0", kWhiteInk);
            Relabel(header, 7, "W4", kWhiteInk);
        }
        // Only V4 and V5 come on here; V6 and V7 stay disabled even where they were relabelled
        // above.
        Enable(header, 4, 5, true);
    }
    if (h.WhiteColorNo != 4 || h.WhiteHeadVerPos != 0)
        return;
    Enable(header, 4, 7, true);
    auto relabelWhite = [&header](const char* a, const char* b, const char* c, const char* d,
                                  Rgb background) {
        Relabel(header, 4, a, background);
        Relabel(header, 5, b, background);
        Relabel(header, 6, c, background);
        Relabel(header, 7, d, background);
    };
    if (h.GroupNo == 1) {
        relabelWhite("W0", "W1", "W2", "W3", kWhiteInk);
    } else if (h.GroupNo == 2) {
        // The labels step by GroupNo, so two groups give 0, 2, 4, 6 where one group gives 0, 1, 2,
        // 3.
        relabelWhite("W0", "W2", "W4", "W6", kWhiteInk);
    } else if (h.GroupNo == 4 && GetMaxVerOffset(param) == 0) {
        // With four groups and a non-zero vertical offset this branch is skipped, and V4 to V7
        // stay enabled with their default labels LC, LM, W and O.
        Relabel(header, 4, "W", kWhiteInk);
        Relabel(header, 5, "V", kWhiteInk);
        Relabel(header, 6, "B", kBlue);
        Relabel(header, 7, "G", kGreen);
        Enable(header, 7, 7, false);
    } else if (h.GroupNo == 6 && h.PrintHead2RowCW1RowVXMode == 1) {
        relabelWhite("W1", "W2", "W3", "W4", kPaleWhite);
    }
}

} // namespace

// Starts from the full default table, so each case below states only its differences; a colour
// count without a case returns the defaults unchanged.
VerticalHeader MakeVerticalHeader(const PrintParam& param) {
    VerticalHeader header{{{
                              {"K", 0xFFFFFF, 0x000000},
                              {"C", 0xFFFFFF, 0x00CCFF},
                              {"M", 0xFFFFFF, 0xFF3399},
                              {"Y", 0x000000, 0xFFFF00},
                              {"LC", 0x000000, 0x66FFFF},
                              {"LM", 0x000000, 0xFF99CC},
                              {"W", 0x000000, kWhiteInk},
                              {"O", 0x000000, kOtherInk},
                          }},
                          // V0 is the reference; V7 waits for the layouts that use it
                          {false, true, true, true, true, true, true, false}};
    const auto& h = param.MachineSettings.HeadArrangement;
    switch (h.ColorNo) {
    case 4:
    case 12:
        Enable(header, 4, 6, false);
        break;
    case 5:
        // V6 stays enabled with its default label W.
        Enable(header, 4, 5, false);
        break;
    case 6:
        Enable(header, 6, 6, false);
        Relabel(header, 6, "O", kOtherInk);
        if (h.WhiteColorNo == 2 && (h.OilColorNo == 0 || h.OilColorNo == 1)) {
            Relabel(header, 4, h.OilColorNo == 1 ? "W" : "W0", kWhiteInk);
            Relabel(header, 5, h.OilColorNo == 1 ? "V" : "W2", kWhiteInk);
        }
        break;
    case 7:
        if (h.WhiteHeadVerPos != 0)
            Enable(header, 6, 6, false);
        break;
    case 8:
        if (h.WhiteColorNo != 0) {
            ApplyEightRowsWithWhite(header, param);
            // Leaves the switch here, so the B, G and R labels below cannot overwrite the white
            // ones.
            break;
        }
        Relabel(header, 4, "B", kBlue);
        Relabel(header, 5, "G", kGreen);
        Relabel(header, 6, "R", kRed);
        if (param.MachineSettings.SpecialEightColor != 0)
            Relabel(header, 7, "Br", kBrown);
        Enable(header, 7, 7, true);
        break;
    default:
        break;
    }
    return header;
}

// The first matching layout wins, so the order of the tests matters. A default-constructed label
// marks a row this function has no text for, which differs from Hidden and from an empty text.
std::array<RowLabel, 4> PanelRowLabels(const PrintParam& param) {
    using K = RowLabel::Kind;
    const RowLabel keep;
    const RowLabel hidden{K::Hidden, {}};
    auto text = [](const char* t) { return RowLabel{K::Text, t}; };
    const auto& h = param.MachineSettings.HeadArrangement;
    const int colours = h.ColorNo, whites = h.WhiteColorNo;
    if (colours == 6 && whites == 2 && h.OilColorNo == 1)
        return {text("W"), text("V"), hidden, keep};
    if (colours == 6 && whites == 1 && param.MachineSettings.GlassSixColor == 1)
        return {text("Gr"), hidden, keep, keep};
    // ten rows with two white show their eight colours in K to O (the white rows in W1, W2)
    if ((colours == 8 && whites == 0) || (colours == 10 && whites == 2))
        return {text("B"), text("G"), text("R"),
                text(param.MachineSettings.SpecialEightColor != 0 ? "Br" : "O")};
    if (h.PrintHeadRowWCVMode == 1 && colours == 12 && whites == 8)
        return {text("W"), text("V"), text(""), keep};
    // Must come before the four-group test below: a machine with this mode, four groups and no
    // vertical offset satisfies both, and gets W1 to W4.
    if (colours == 8 && whites == 4 && h.PrintHead2RowCW1RowVXMode == 1)
        return {text("W1"), text("W2"), text("W3"), text("W4")};
    if (colours == 8 && whites == 4 && h.GroupNo == 4 && h.WhiteHeadVerPos == 0 &&
        GetMaxVerOffset(param) == 0)
        return {text("W"), text("V"), text("B"), text("O")};
    if (colours == 8 && whites == 2 &&
        (IsTwoWhiteRowLayout(param, false) || IsTwoWhiteRowLayout8(param, false)))
        return {keep, keep, text("W"), text("V")};
    if (colours == 10 && whites == 4 && h.GroupNo == 8 && h.WhiteHeadVerPos != 0)
        return {keep, keep, keep, text("V")};
    return {keep, keep, keep, keep};
}

// EightWhiteFlag decides alone, before the white head position is looked at. Without it, a zero
// position means no test, whatever the colour count.
bool ShowsWhiteHorizontalTest(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    if (h.EightWhiteFlag != 0)
        return true;
    if (h.WhiteHeadVerPos == 0)
        return false;
    return h.ColorNo == 8 || h.ColorNo == 10 || h.WhiteHeadNoDummy == 1;
}

// The forward caption comes first and the reverse one second; callers index the array by that
// order.
std::array<std::string, 2> PanelTabTexts() {
    constexpr int kCalibrationDialog = 1047, kForwardTab = 50, kReverseTab = 51;
    return {res::LoadString(res::DialogTextId(kCalibrationDialog, res::kStaticTexts + kForwardTab)),
            res::LoadString(res::DialogTextId(kCalibrationDialog, res::kStaticTexts + kReverseTab))};
}

} // namespace calibration
