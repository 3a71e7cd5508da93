#pragma once

// Window messages that peers, threads and tests see: the registered names and the fixed numbers of
// the private messages.

#include <string_view>

namespace machine {

// Registered messages.
inline constexpr std::string_view kZorvanMessageName = "ZORVANMESSAGE"; // the raster image processor
inline constexpr std::string_view kUpdateCurTempName = "UpdateCurTemp"; // head-temperature poll
inline constexpr std::string_view kUpdateCurVoltName = "UpdateCurVolt"; // head-voltage poll

// The raster image processor's codes in the second parameter of "ZORVANMESSAGE"; the first carries the
// byte count of the chunk it has placed at the start of the shared block.
enum RipLinkCode : int {
    kRipLinkHeader = 0,
    kRipLinkData = 1,
    kRipLinkCancel = 2,
    kRipLinkPause = 3,
    kRipLinkContinue = 4,
    kRipLinkPrint = 5,
    kRipLinkEnd = 6,
};

// The identifier of a registered message: the same for every registration of one name (names compared
// without case) and unique among names, in 0xC000-0xFFFF; 0 when the name is empty or the range is
// used up. Safe from any thread.
unsigned RegisterMessage(std::string_view name);

// Private messages.
inline constexpr unsigned WM_FRAME_NOTIFY = 1425;   // worker threads and dialogs -> main frame
inline constexpr unsigned kFrameNotifyFirst = 1427; // notification codes carried in wParam
inline constexpr unsigned kFrameNotifyLast = 1457;
inline constexpr unsigned WM_BOARD_PACKET = 1127;         // feedback threads -> status panel
inline constexpr unsigned WM_INFO_ADDED = 1624;           // device message list -> status panel
inline constexpr unsigned WM_REFRESH_TASK_PREVIEW = 1625; // main view -> task list view
inline constexpr unsigned WM_GRID_LIST_CLOSEUP = 6024;    // task grid drop-down -> task list view
inline constexpr unsigned kShortcutBarNotify = 21024;     // shortcut bar -> main frame
inline constexpr unsigned kDuplexBuildProgress = 2024;    // double-sided builder -> its dialog

} // namespace machine
