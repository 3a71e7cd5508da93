#pragma once

// What the UV lamp dialogs share as windows: their board hooks on the user-interface thread, the state
// group, the level lists and what a read-out shows, and the main window's command that opens them.
//
//   maintenancewin::OpenUvLampDialog(frame, &frame);   // command 32892, once the gate allowed it

#include "maintenance/uvlampsession.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QWidget;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

inline constexpr int kUvLampCommand = 32892;

// The frame's device; reply waits, pauses and the warm-up's steps that keep the window alive and take
// no input. A field set in `given` stays as given (tests drive the clock this way).
maintenance::LampBoardHooks WindowLampHooks(machine::FrameLink& frame,
                                            maintenance::LampBoardHooks given = {});

// A list's item, or `fallback` while the list shows none (a stored value past its items).
int ListSelection(const QComboBox* list, int fallback);

// The state fields of a read-out, in the order of LampStatusView: left, right, shutter, auxiliary left,
// auxiliary right, auxiliary mode.
inline constexpr std::size_t kLampStateFields = 6;
// The group of the lamps' current state: the six fields `ids` beside their labels (static texts of
// `dialog` from `firstLabel` on, in the fields' order) in two rows of three, and the refresh button.
// `makeState` builds each field in the group.
QGroupBox* BuildLampStateGroup(QWidget* parent, int dialog, int title, int firstLabel,
                               const std::array<int, kLampStateFields>& ids, QPushButton* refresh,
                               const std::function<QWidget*(int id, QWidget* group)>& makeState);

// Checkbox "显示错误提示": its check stored in "UVIfShowWarning" and saved at once.
void ConnectShowWarning(QCheckBox* box);

// Both level lists filled with the levels of "UVVersion", "OFF" selected.
void FillLevelLists(int uvVersion, QComboBox* left, QComboBox* right);

// What a read-out shows: each text it has to its field (`showText` with the field's index), and the
// levels and the shutter it selects to their lists.
void ShowLampStatus(const maintenance::LampStatusView& status,
                    const std::function<void(std::size_t field, const std::string& text)>& showText,
                    QComboBox* left, QComboBox* right, QComboBox* shutter);

// The warm-up's progress bar, hidden until a warm-up runs; its place stays taken meanwhile, so the
// dialog neither grows nor moves its buttons when it shows.
QProgressBar* MakeWarmUpBar(int id, QWidget* parent);

// The lamp dialog the settings choose ("IfUseOldLightPara"), modal over `parent`; when the operator
// switches to the other dialog, that one follows.
void OpenUvLampDialog(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks = {});

} // namespace maintenancewin
