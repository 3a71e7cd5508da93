#pragma once

// The advanced print page of the Setup sheet (`CPrintSettingAdvanced`) without its window: the colour
// strip, blank skipping, the gaps between tasks, blank margins and the mask densities it edits.

#include <string>
#include <vector>

struct PrintParam;

namespace settings {

inline constexpr int kAdvancedPageId = 30;
inline constexpr int kGapTipText = 4199; // "支持设置多个间隔,用逗号隔开"
// The density sliders: doubled mask 100-200 in steps of 10, quadrupled mask 100-400 in steps of 30.
inline constexpr int kMask2Min = 100, kMask2Max = 200, kMask2Step = 10;
inline constexpr int kMask4Min = 100, kMask4Max = 400, kMask4Step = 30;

struct AdvancedPageValues {
    int stripPos = 0;
    int stripTrueWidth = 0;
    int stripWidth = 0;
    int stripThickness = 0;
    int stripHeight = 0;
    int blankJumpMode = 0;
    bool blankJumpPause = false;
    int taskGap = 0;
    std::string horizontalGaps; // "10,20,30"
    int maxScanLines = 0;
    bool stepBeforePrint = false;
    bool powerOnFlash = false;
    bool spacePrint = false;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int mask2 = 100;
    int mask4 = 100;
    bool mask2White = false;
    int mask2WhiteValue = 0;
    bool mask4White = false;
    int mask4WhiteValue = 0;
};

// The strip positions as list 1067 shows them: the first two entries swapped, the rest in order.
std::vector<std::string> StripPositionItems(const std::vector<std::string>& list);

AdvancedPageValues LoadAdvancedPage(const PrintParam& record);
void SaveAdvancedPage(PrintParam& record, const AdvancedPageValues& values);

} // namespace settings
