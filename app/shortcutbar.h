#pragma once

// The shortcut bar's folders and what a click on an item does, kept apart from the bar's widgets.

#include <string>
#include <variant>
#include <vector>

namespace app {

// Each folder: its name first, then the labels of its items.
using ShortcutLabels = std::vector<std::vector<std::string>>;

// The labels of the three folders in the current language; the bidirectional and angle tests of the
// test folder only without intercommunication.
ShortcutLabels LoadShortcutLabels(int intercommunication);
// The ten icons of the bar's items, in order.
const std::vector<int>& ShortcutImages();

struct RunFrameCommand {
    int command;
};
struct ShowShortcutBox {
    std::string text;
};
struct SendBoardCommand {
    int code;
};
using ShortcutAction = std::variant<std::monostate, RunFrameCommand, ShowShortcutBox, SendBoardCommand>;

// A click on item `index` of folder `folder`; the test folder's items are found by their labels.
ShortcutAction ShortcutClick(int folder, int index, const ShortcutLabels& labels);

// Kinds of the bar's notification (message 21024).
inline constexpr int kShortcutItemClicked = 1;
inline constexpr int kShortcutFolderChanged = 5;

} // namespace app
