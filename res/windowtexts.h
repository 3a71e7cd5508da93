#pragma once

// The windows' own texts are dialog-template texts (res::DialogTextId): a dialog's caption (kCaption),
// a control's text or the label in front of it at the control's id, other static texts from
// res::kStaticTexts on. Texts of the main window that belong to no dialog live under kMainWindow.
// "res/windowtexts.inc" holds them, one line per text with its Chinese, English and Turkish form.

#include "res/strings.h"

namespace res {

inline constexpr int kCaption = 0;
inline constexpr int kMainWindow = 128;

} // namespace res
