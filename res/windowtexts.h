#pragma once

// Ids of the windows' own texts: a dialog's caption and the texts of its controls, found by the dialog's
// id and an item: kCaption for the caption, the control's id for a control that has one, and numbers from
// kLabel on for labels and groups that have none. Texts of the main window that belong to no dialog live
// under kMainWindow. The texts themselves are in "res/windowtexts.inc", one line per text with its
// Chinese, English and Turkish form.

namespace res {

inline constexpr int kWindowTextBase = 0x1000000;
inline constexpr int kCaption = 0;
inline constexpr int kLabel = 0xF000;
inline constexpr int kMainWindow = 128;

constexpr int DialogText(int dialog, int item) {
    return kWindowTextBase + dialog * 0x10000 + item;
}

} // namespace res
