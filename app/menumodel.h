#pragma once

// The main menu and the frame's keyboard accelerators as data, with the rules that trim the menu to the
// machine's configuration. The windows build their menu bar from this table; the texts come from the
// string table, so a language library relabels the menu by replacing them.

#include <set>
#include <span>
#include <string>
#include <vector>

struct PrintParam;

namespace app {

// Menu texts live in the string table at kMenuTextBase + command id (items) and kPopupTextBase + popup
// number (popups), above the range of the ordinary string ids.
inline constexpr int kMenuTextBase = 0x10000;
inline constexpr int kPopupTextBase = 0x20000;

inline constexpr int kMenuSeparator = 0;

struct MenuPopupDef {
    int textId;
    // Item commands in order; kMenuSeparator is a bar, a negative value -n the sub-popup number n.
    std::vector<int> items;
};

// The popups of menu 128 in order; sub-popups follow the top-level ones.
const std::vector<MenuPopupDef>& MainMenuPopups();
// Number of top-level popups at the start of MainMenuPopups().
int MainMenuTopLevelCount();

// The item of 32828 starts ticked; the preview-mode commands are radio items.
inline constexpr int kPreviewAuto = 32828;

// Commands removed from menu 128 for this configuration.
std::set<int> TrimMainMenu(const PrintParam& param);

inline constexpr const char* kProductName = "Quillon";

// One keyboard accelerator: a key sequence in Qt's portable text form and its command.
struct Accelerator {
    const char* keys;
    int command;
};

// The frame's accelerators, one per key: when a key occurs twice in the table the first entry wins,
// except that Ctrl+P and Ctrl+C do what the Print menu shows (Print and Cancel), not the framework's
// print and copy.
std::vector<Accelerator> FrameAccelerators();

} // namespace app
