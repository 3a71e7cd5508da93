/*
 * Turns the ink dialog's choices into settings and board messages. The colour functions translate
 * between the name and bit lists in the print parameters and one flag per check box, with the
 * special eight-colour setting deciding which names count. The rules object talks to the ink
 * board: reads and error clears wait for a reply, while parameter writes are sent without waiting
 * for one. Ok ties both halves together: it looks for a refused value first, then stores and
 * saves, and sends the parameters last.
 */
#include "maintenance/inksupply.h"

#include "control/inkalarm.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/strings.h"

#include <algorithm>
#include <cstdio>

namespace maintenance {

namespace {

constexpr int kParameterSet = 1360;
constexpr int kParameterRead = 1361;
constexpr int kParameterReply = 1362;
constexpr int kErrorClear = 1374;
constexpr int kErrorClearReply = 1375;
constexpr int kInkPathUnit = 4;

// Text without a leading integer counts as no number, as does a negative one: both go as the lowest.
bool HasLeadingNumber(std::string_view text) {
    // Only blanks and tabs are skipped, then one optional sign, and a digit must follow: " +12ml"
    // passes, "-" and "ml" do not. "-5" passes too, and is raised later because its value is below
    // the lowest.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    std::size_t at = first;
    if (text[at] == '+' || text[at] == '-')
        ++at;
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

void TellInkSystemFailed() {
    platform::ShowMessageBox("", res::LoadString(kInkSystemFailed));
}

} // namespace

bool SpecialEightColours(const PrintParam& p) {
    return p.MachineSettings.HeadArrangement.ColorNo == 8 && p.MachineSettings.SpecialEightColor == 1;
}

const char* InkColourName(const InkColourBox& box, bool special) {
    return special ? box.specialName : box.name;
}

std::array<bool, kInkColourBoxes> SelectedInkColours(const PrintParam& p) {
    // The names compared depend on the machine settings in force now. With the special set on, box
    // 4 is called "B", so a list still holding "LC" leaves that box unselected.
    const bool special = SpecialEightColours(p);
    std::array<bool, kInkColourBoxes> selected{};
    for (const auto& name : p.PrintModeLists.InkLevelValidList) {
        for (std::size_t i = 0; i < kInkColourBoxes; ++i)
            if (name == InkColourName(kInkColours[i], special))
                selected[i] = true;
    }
    return selected;
}

void StoreInkColours(PrintParam& p, const std::array<bool, kInkColourBoxes>& selected) {
    const bool special = SpecialEightColours(p);
    auto& lists = p.PrintModeLists;
    // Both lists are emptied first and then filled in step, so entry i of one belongs to entry i
    // of the other. Selecting boxes 0 and 4 gives K, LC and bits 0, 4, or K, B and the same bits
    // with the special set. A listed name that matched no box is lost here.
    lists.InkLevelValidList.clear();
    lists.InkLevelBitList.clear();
    for (std::size_t i = 0; i < kInkColourBoxes; ++i) {
        if (!selected[i])
            continue;
        lists.InkLevelValidList.emplace_back(InkColourName(kInkColours[i], special));
        lists.InkLevelBitList.push_back(kInkColours[i].bit);
    }
}

std::array<InkParameterRead, kInkParameters> InkSupplyRules::ReadParameters() {
    std::array<InkParameterRead, kInkParameters> read{};
    for (std::size_t index = 0; index < kInkParameters; ++index) {
        const auto reply = talk_.Ask(kParameterReply, kInkReadMs, kParameterRead, static_cast<int>(index));
        // An unanswered parameter keeps its default text and stays marked as unanswered, and the
        // loop goes on with the next one.
        if (!reply)
            continue;
        const auto& bytes = reply->IsbStatus;
        // The value arrives low byte first: bytes[1] = 44 and bytes[2] = 1 give 1 * 256 + 44 =
        // 300.
        read[index].text = std::to_string(bytes[2] * 256 + bytes[1]);
        read[index].answered = true;
    }
    if (!read.back().answered)
        TellInkSystemFailed();
    return read;
}

bool InkSupplyRules::ApplyParameters(std::array<std::string, kInkParameters>& texts,
                                     const std::array<bool, kInkParameters>& enabled) {
    std::array<int, kInkParameters> values{};
    // This pass only parses and checks. Sending starts after all enabled values have passed, so a
    // refusal at the last parameter cannot leave the earlier ones already changed on the board.
    for (std::size_t index = 0; index < kInkParameters; ++index) {
        if (!enabled[index])
            continue;
        values[index] = platform::profile::ParseDecimalInt(texts[index]);
        if (values[index] > kInkParameterMax) {
            const std::string label =
                res::LoadString(res::DialogTextId(kInkDialog, kInkParameterControls[index].edit));
            const std::string format =
                res::LoadString(res::DialogTextId(kInkDialog, res::kStaticTexts + kInkValueTooLargeText));
            char text[512];
            std::snprintf(text, sizeof text, format.c_str(), label.c_str());
            platform::ShowMessageBox("", text);
            return false;
        }
    }
    for (std::size_t index = 0; index < kInkParameters; ++index) {
        if (!enabled[index])
            continue;
        const int lowest = kInkParameterControls[index].lowest;
        // The text is tested as well as the number, so that an edit without digits gets the lowest
        // value whatever the parser returned for it. For parameter 2, "0" and "abc" both become 1,
        // in the edit and in the message.
        if (values[index] < lowest || !HasLeadingNumber(texts[index])) {
            values[index] = lowest;
            texts[index] = std::to_string(lowest);
        }
        talk_.Send(kParameterSet, static_cast<int>(index), values[index]);
        talk_.Sleep(kInkApplyGapMs);
    }
    return true;
}

void InkSupplyRules::ClearInkPathErrors() {
    auto& alarms = control::CInkAlarmStatus::GetInstance();
    // The loop works on a copy of the alarm fields, so clearing a kind in the live record does not
    // affect which kinds are still to be visited.
    const auto fields = alarms.Snapshot();
    bool unanswered = false;
    for (int kind = 1; kind <= control::CInkAlarmStatus::kErrorKinds; ++kind) {
        if (!control::CInkAlarmStatus::ErrorKindSet(fields, kind))
            continue;
        if (talk_.Ask(kErrorClearReply, kInkClearMs, kErrorClear, fields.inkUnitByte, kInkPathUnit, kind))
            alarms.ClearErrorKind(kind);
        else
            unanswered = true;
    }
    // With no kind flagged nothing is asked, and the record is cleared all the same. A single
    // missing reply keeps the record, less the kinds cleared in the loop.
    if (unanswered)
        TellInkSystemFailed();
    else
        alarms.Clear();
}

bool InkSupplyRules::Ok(PrintParam& p, const std::array<bool, kInkColourBoxes>& selected, bool showLevels,
                        bool mirrorPreview, std::array<std::string, kInkParameters>& texts,
                        const std::array<bool, kInkParameters>& enabled,
                        const std::function<void()>& refreshTaskPreview) {
    // a refused value keeps the dialog open before anything is stored
    for (std::size_t index = 0; index < kInkParameters; ++index) {
        // ApplyParameters is called here for its message and its false result: it meets the same
        // oversized value in its checking pass and returns before sending. The limit tested here
        // must therefore stay the same as the one there.
        if (enabled[index] && platform::profile::ParseDecimalInt(texts[index]) > kInkParameterMax)
            return ApplyParameters(texts, enabled);
    }
    StoreInkColours(p, selected);
    p.MachineSettings.IfQueryMainTankInkLevel = showLevels ? 1 : 0;
    p.SystemSettings.PreviewDir = mirrorPreview ? 1 : 0;
    SaveMachineParam();
    SaveParam();
    if (refreshTaskPreview)
        refreshTaskPreview();
    return ApplyParameters(texts, enabled);
}

} // namespace maintenance
