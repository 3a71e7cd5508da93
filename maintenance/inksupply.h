#pragma once

// The ink supply dialog (1017, `CDlgInkLevelSetup`) without its window: which colours the main view
// shows the ink levels of, and the ink supply board's timing parameters and ink-path errors.
//
//   maintenance::InkSupplyRules rules(talk);
//   auto read = rules.ReadParameters();           // button 1978: "-" for a parameter without answer
//   rules.ApplyParameters(texts, enabled);        // button 1979
//   rules.ClearInkPathErrors();                   // button 1975

#include "maintenance/boardtalk.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct PrintParam;

namespace maintenance {

// The colour check boxes in table order: the name stored normally and with the special eight-colour
// set, and the bit number.
struct InkColourBox {
    int id;
    const char* name;
    const char* specialName;
    int bit;
};
inline constexpr std::size_t kInkColourBoxes = 9;
inline constexpr std::array<InkColourBox, kInkColourBoxes> kInkColours = {{
    {1787, "K", "K", 0},
    {1788, "C", "C", 1},
    {1789, "M", "M", 2},
    {1521, "Y", "Y", 3},
    {1790, "LC", "B", 4},
    {1583, "LM", "R", 5},
    {1792, "W", "Gr", 6},
    {1794, "V", "Br", 7},
    {1963, "F", "F", 8}, // cleaning fluid: 1795 leaves it enabled
}};
inline constexpr std::size_t kShownInkColours = 8; // the boxes 1795 enables and disables

// ColorNo 8 with SpecialEightColor 1.
bool SpecialEightColours(const PrintParam& p);
const char* InkColourName(const InkColourBox& box, bool special);
// The boxes that "InkLevelValidList" selects; names that match no box are ignored.
std::array<bool, kInkColourBoxes> SelectedInkColours(const PrintParam& p);
// "InkLevelValidList" and "InkLevelBitList" rebuilt from the selected boxes, in table order.
void StoreInkColours(PrintParam& p, const std::array<bool, kInkColourBoxes>& selected);

// The ink supply parameters 0-7: edit, current-value text and the lowest value sent.
struct InkParameter {
    int edit;
    int current;
    int lowest;
};
inline constexpr std::size_t kInkParameters = 8;
inline constexpr std::array<InkParameter, kInkParameters> kInkParameterControls = {{
    {1976, 1986, 0},
    {1977, 1988, 0},
    {1170, 1980, 1},
    {1171, 1981, 1},
    {1172, 1982, 1},
    {1173, 1983, 1},
    {1174, 1984, 1},
    {1175, 1987, 1},
}};
inline constexpr int kInkDialog = 1017;
inline constexpr int kInkParameterMax = 65535; // 16 bits on the wire
inline constexpr int kInkReadMs = 180;
inline constexpr int kInkApplyGapMs = 30;
inline constexpr int kInkClearMs = 1000;
inline constexpr const char* kNoAnswerText = "-";
inline constexpr int kInkSystemFailed = 62028; // "墨路系统交互失败"
// The refusal of a value above kInkParameterMax (a static text of dialog 1017, "%s": the label).
inline constexpr int kInkValueTooLargeText = 3;

// What a parameter read found: the value's text ("-" without answer) and whether its edit is enabled.
struct InkParameterRead {
    std::string text = kNoAnswerText;
    bool answered = false;
};

class InkSupplyRules {
public:
    explicit InkSupplyRules(BoardTalk& talk) : talk_(talk) {}

    // Parameters 0-7 in order; string 62028 when the last one went unanswered.
    std::array<InkParameterRead, kInkParameters> ReadParameters();
    // The enabled edits' texts in order, 30 ms apart; a text below its parameter's lowest value becomes
    // that value (written back). False (told, nothing sent) when one is above 65535.
    bool ApplyParameters(std::array<std::string, kInkParameters>& texts,
                         const std::array<bool, kInkParameters>& enabled);
    // Clears the flagged ink-path error kinds on the ink board; the whole alarm record when all were
    // answered, else string 62028 and the unanswered kinds stay.
    void ClearInkPathErrors();
    // OK: the colours, the ink level polling and the preview mirroring stored and saved, the task list's
    // preview refreshed, then the parameters applied. False (nothing stored) when a parameter is refused.
    bool Ok(PrintParam& p, const std::array<bool, kInkColourBoxes>& selected, bool showLevels,
            bool mirrorPreview, std::array<std::string, kInkParameters>& texts,
            const std::array<bool, kInkParameters>& enabled, const std::function<void()>& refreshTaskPreview);

private:
    BoardTalk& talk_;
};

} // namespace maintenance
