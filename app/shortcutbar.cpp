/*
 * Supplies the bar's texts and icon ids and turns a click into a ShortcutAction value for the
 * caller to carry out; nothing is run or sent here. The table from LoadShortcutLabels goes back
 * into ShortcutClick, which identifies folder 1's items by their text and those of folders 0 and 2
 * by position. The table must come from the language in use at the click, or the texts no longer
 * match.
 */
#include "app/shortcutbar.h"

#include "res/strings.h"
#include "res/windowtexts.h"

namespace app {

ShortcutLabels LoadShortcutLabels(int intercommunication) {
    const bool standalone = intercommunication < 1;
    std::vector<int> tests = {148, 149, 152};
    if (standalone)
        tests.push_back(151);
    // Without intercommunication the ids run 148, 149, 152, 151, 219, 150, 220, 222, otherwise
    // 148, 149, 152, 219, 150, 220, so the same position can mean different items.
    tests.insert(tests.end(), {219, 150, 220});
    if (standalone)
        tests.push_back(222);
    const std::vector<std::vector<int>> ids = {{141, 142, 143, 144, 175, 176}, tests, {263, 264, 265, 266}};
    ShortcutLabels labels;
    for (const auto& folder : ids) {
        auto& texts = labels.emplace_back();
        for (int id : folder)
            texts.push_back(res::LoadString(id));
    }
    return labels;
}

const std::vector<int>& ShortcutImages() {
    static const std::vector<int> images = {965, 968, 967, 969, 966, 970, 976, 971, 972, 974};
    return images;
}

ShortcutAction ShortcutClick(int folder, int index, const ShortcutLabels& labels) {
    if (folder == 0) {
        static constexpr int kCommands[] = {32778, 32779, 32784, 32829, 32830};
        if (index >= 0 && index < static_cast<int>(std::size(kCommands)))
            return RunFrameCommand{kCommands[index]};
        return {};
    }
    if (folder == 1) {
        if (labels.size() < 2 || index < 0 || index + 1 >= static_cast<int>(labels[1].size()))
            return {};
        // Entry 0 is the folder's name, so item 0 has its label at entry 1.
        const std::string& label = labels[1][static_cast<std::size_t>(index) + 1];
        // the bidirectional and angle tests only show a box with their word (texts of the main window)
        const std::pair<int, ShortcutAction> kByLabel[] = {
            {149, RunFrameCommand{32789}},
            {152, RunFrameCommand{32788}},
            {150, RunFrameCommand{32790}},
            {151,
             ShowShortcutBox{res::LoadString(res::DialogTextId(res::kMainWindow, res::kStaticTexts + 1))}},
            {219, RunFrameCommand{32791}},
            {220, RunFrameCommand{32878}},
            {222,
             ShowShortcutBox{res::LoadString(res::DialogTextId(res::kMainWindow, res::kStaticTexts + 2))}}};
        for (const auto& [id, action] : kByLabel) {
            // The first equal text wins: two ids with the same wording would both give the earlier
            // entry's action.
            if (label == res::LoadString(id))
                return action;
        }
        return {};
    }
    if (folder == 2) {
        switch (index) {
        case 0:
            return SendBoardCommand{3058};
        case 1:
            return SendBoardCommand{3059};
        case 2:
            return RunFrameCommand{32896};
        default:
            return {};
        }
    }
    return {};
}

} // namespace app
