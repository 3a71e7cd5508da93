/*
 * Holds the arithmetic and texts behind the double-sided dialogs: reading typed numbers, stepping
 * a spin and adding corrections to the stored totals. Lengths are whole thousandths of a
 * millimetre and become decimals only when text is made. Sums are formed in 64 bits and then
 * limited, so repeated clicks or applies cannot wrap around.
 */
#include "taskswin/dbsiderules.h"

#include "params/printparam.h"
#include "platform/saturate.h"
#include "res/strings.h"
#include "res/windowtexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>

namespace taskswin {

namespace {
constexpr int kDuplexSetupDialog = 999, kDuplexAdjustDialog = 1000;
// the fine adjustment's two status formats (static texts 10 and 11)
constexpr int kShiftStatusFormat = 10, kRotateStatusFormat = 11;
} // namespace

int32_t ParseMarkSetting(std::string_view text) {
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed by hand.
    // " +12 mm" gives 12, while a number too large for int32 gives 0.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

std::string BuildProgressText(int kind, int percent) {
    // labels 4 to 6 of the set-up dialog
    if (kind < 0 || kind > 2)
        return {};
    // The kind is added to the label number, so the three labels must stay consecutive and in this
    // order.
    const std::string format =
        res::LoadString(res::DialogTextId(kDuplexSetupDialog, res::kStaticTexts + 4 + kind));
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), percent);
    return text;
}

int32_t AdjustStep(int index) {
    static constexpr std::array<int32_t, 5> kSteps = {1000, 500, 100, 50, 10};
    return index >= 0 && index < int(kSteps.size()) ? kSteps[size_t(index)] : 1000;
}

int32_t SpinClick(int32_t position, int32_t step, int clickDelta) {
    // Near the limit the step is cut short: 999900 plus 500 stops at 1000000.
    int64_t next = int64_t(position) + (clickDelta < 1 ? -step : step);
    return int32_t(std::clamp<int64_t>(next, -kAdjustSpinLimit, kAdjustSpinLimit));
}

std::string AdjustMmText(int32_t thousandths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2lf", thousandths / 1000.0);
    return text;
}

namespace {
// Totals stay within int32 however often Apply is pressed.
int32_t Add(int64_t total, int64_t step) {
    return platform::Saturate32(total + step);
}
} // namespace

// The totals are updated first because the _Real values are derived from them, not from this one
// step. Starting at zero, y 100, left 300 and right 200 give a real Y shift of 300, a real left
// lift of 100 and a real right lift of 0.
void ApplyDbAdjust(MachineSettingsRecord& m, int32_t x, int32_t y, int32_t left, int32_t right) {
    m.DbPrtShiftLR = Add(m.DbPrtShiftLR, x);
    m.DbPrtShiftUpDown = Add(m.DbPrtShiftUpDown, y);
    m.DbPrtRotateLUp = Add(m.DbPrtRotateLUp, left);
    m.DbPrtRotateRUp = Add(m.DbPrtRotateRUp, right);
    m.DbPrtRotateRUp_Real = 0;
    m.DbPrtRotateLUp_Real = Add(m.DbPrtRotateLUp, -int64_t(m.DbPrtRotateRUp));
    m.DbPrtShiftUpDown_Real = Add(m.DbPrtShiftUpDown, m.DbPrtRotateRUp);
    m.DbPrtShiftLR_Real = m.DbPrtShiftLR;
}

std::string ShiftStatusText(const MachineSettingsRecord& m) {
    char text[96];
    const std::string format =
        res::LoadString(res::DialogTextId(kDuplexAdjustDialog, res::kStaticTexts + kShiftStatusFormat));
    std::snprintf(text, sizeof text, format.c_str(), m.DbPrtShiftLR / 1000.0, m.DbPrtShiftUpDown / 1000.0);
    return text;
}

std::string RotateStatusText(const MachineSettingsRecord& m) {
    char text[96];
    const std::string format =
        res::LoadString(res::DialogTextId(kDuplexAdjustDialog, res::kStaticTexts + kRotateStatusFormat));
    std::snprintf(text, sizeof text, format.c_str(), m.DbPrtRotateLUp / 1000.0, m.DbPrtRotateRUp / 1000.0);
    return text;
}

} // namespace taskswin
