/*
 * Moves the advanced page's values between the settings record and a plain struct.
 * LoadAdvancedPage reads the machine settings into the struct and SaveAdvancedPage writes the same
 * fields back, so a value added to one needs its counterpart in the other. Numbers pass through
 * without a range check, and both functions work on the record in memory, not on the settings
 * file.
 */
#include "settings/printadvanced.h"

#include "params/printparam.h"
#include "params/textutil.h"

#include <utility>

namespace settings {

// Works on a copy: {"A", "B", "C"} gives {"B", "A", "C"}, and a list of fewer than two entries
// comes back unchanged.
std::vector<std::string> StripPositionItems(const std::vector<std::string>& list) {
    std::vector<std::string> items = list;
    if (items.size() >= 2)
        std::swap(items[0], items[1]);
    return items;
}

AdvancedPageValues LoadAdvancedPage(const PrintParam& record) {
    const auto& m = record.MachineSettings;
    AdvancedPageValues v;
    v.stripPos = m.StripPos;
    v.stripThickness = m.StripThickness;
    v.blankJumpMode = m.BlankJumpMode;
    v.blankJumpPause = m.BlankJumpPause != 0;
    v.powerOnFlash = m.PowerOnFlash != 0;
    v.stripTrueWidth = m.StripTrueWidth;
    v.stripHeight = m.StripHeight;
    v.taskGap = m.TaskGap;
    v.maxScanLines = m.MaxScanLines;
    v.horizontalGaps = JoinIntList(m.TaskGapHoriList, ",");
    v.stepBeforePrint = m.StepBfPrint != 0;
    v.stripWidth = m.StripWidth;
    v.mask2 = m.Mask2TimesThickness;
    v.mask4 = m.Mask4TimesThickness;
    // Exactly 1 means on for the two white masks, unlike the nonzero test of the other flags: a
    // stored 2 loads as off, and saving then writes 0.
    v.mask2White = m.Mask2WValue == 1;
    v.mask2WhiteValue = m.Mask2WTimesThickness;
    v.mask4White = m.Mask4WValue == 1;
    v.mask4WhiteValue = m.Mask4WTimesThickness;
    v.spacePrint = m.IfSpacePrint != 0;
    v.spaceBefore = m.SpaceBeforePic;
    v.spaceAfter = m.SpaceAfterPic;
    return v;
}

void SaveAdvancedPage(PrintParam& record, const AdvancedPageValues& v) {
    auto& m = record.MachineSettings;
    m.StripPos = v.stripPos;
    m.StripTrueWidth = v.stripTrueWidth;
    m.StripThickness = v.stripThickness;
    m.StripHeight = v.stripHeight;
    m.BlankJumpMode = v.blankJumpMode;
    m.BlankJumpPause = v.blankJumpPause ? 1 : 0;
    m.PowerOnFlash = v.powerOnFlash ? 1 : 0;
    m.TaskGap = v.taskGap;
    m.MaxScanLines = v.maxScanLines;
    // The text is split into a fresh list that replaces the stored one whole, so no gap of the old
    // list stays behind.
    IntList gaps;
    SplitToIntList(gaps, v.horizontalGaps, ",");
    m.TaskGapHoriList = std::move(gaps);
    m.Mask2TimesThickness = v.mask2;
    m.Mask4TimesThickness = v.mask4;
    m.Mask2WValue = v.mask2White ? 1 : 0;
    m.Mask2WTimesThickness = v.mask2WhiteValue;
    m.Mask4WValue = v.mask4White ? 1 : 0;
    m.Mask4WTimesThickness = v.mask4WhiteValue;
    m.StepBfPrint = v.stepBeforePrint ? 1 : 0;
    m.StripWidth = v.stripWidth;
    m.IfSpacePrint = v.spacePrint ? 1 : 0;
    m.SpaceBeforePic = v.spaceBefore;
    m.SpaceAfterPic = v.spaceAfter;
}

} // namespace settings
