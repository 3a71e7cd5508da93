#pragma once

// The frame's commands by id: the ids of their menu items, toolbar buttons and keys, which also name
// their menu texts. Dialogs and workers run them through the frame by these ids.

namespace res {

inline constexpr int kPrintCommand = 32778;
inline constexpr int kCancelCommand = 32779;
inline constexpr int kResetCommand = 32784;
inline constexpr int kFlashCommand = 32792;
inline constexpr int kPauseCommand = 32829;
inline constexpr int kReturnCommand = 32870;

} // namespace res
