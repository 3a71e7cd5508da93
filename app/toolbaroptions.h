#pragma once

// The print options that sit as check boxes on the frame's tool bars, and the carriage-rise edit: which
// setting each box mirrors, what a click changes, saves and sends to the boards.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}

namespace app {

inline constexpr int kMainToolBar = 128;
inline constexpr int kMachineToolBar = 941;
inline constexpr int kCarriageRiseCommand = 32937;
inline constexpr int kCarriageRiseEdit = 32936;

struct ToolBarCheckBox {
    int command;
    int toolBar;
    int labelId; // string table
    int margin;  // added to the label's width; the origin box is kept at width 0 and hidden
    int height;
    bool hidden;
};

// The eleven boxes in the order they are placed.
const std::vector<ToolBarCheckBox>& ToolBarCheckBoxes();

// Whether a box takes clicks: the roller and media boxes only on machines that have the unit, the
// moisturising box only when moisturising is installed.
bool CheckBoxEnabled(int command, const PrintParam& param);

// The ticks the boxes start with (and get back after the settings are reloaded). Boxes of units that
// are not installed are left out.
std::map<int, bool> InitialCheckStates(const PrintParam& param);

// The ink-scraping command (32920): the printer's model name (its name cut before the first of
// "0123456789-_", the whole name when it has none) is "Ta", "Tarsel", "Ombrine" or "Ombrin", or the
// "TarsCleanIfInstall" setting is 1.
bool InkScrapingOffered(const PrintParam& param);

// The enable rules of commands that depend on the settings alone; none for other commands.
std::optional<bool> CommandEnabled(int command, const PrintParam& param);

// What a click did: the boxes whose tick the window must set (the clicked one among them when the
// handler ticks it itself), and whether anything changed at all.
struct CheckBoxOutcome {
    bool acted = false;
    std::map<int, bool> boxes;
};

// A click on the box of `command`, which now shows `checked`: sets the settings, saves them and sends
// the board commands the option needs. `sleep` pauses between the roll-mode commands.
CheckBoxOutcome ApplyCheckBox(int command, bool checked, PrintParam& param,
                              device::CZorVanDeviceInterface* device,
                              const std::function<void(int ms)>& sleep);

// The carriage-rise edit read as millimetres: the number at the start of the text (0 when there is
// none), held to 0..2 mm. `rewritten` is set when the value had to be held, in the box's "%.1fmm" form.
struct CarriageRiseValue {
    double mm = 0;
    std::optional<std::string> rewritten;
};
CarriageRiseValue ParseCarriageRise(const std::string& text);
std::string FormatCarriageRise(double mm);

// The carriage rise during printing: keeps the height, saves it and sends the lift move in pulses.
// False (nothing saved or sent) when the settings give no millimetres per pulse; the operator is told.
bool CarriageRise(double mm, PrintParam& param, device::CZorVanDeviceInterface* device);

} // namespace app
