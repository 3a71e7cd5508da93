/*
 * Holds the main menu and the frame's shortcut keys as tables and works out which menu commands a
 * machine configuration loses. The popup table is the same for every configuration: the trimming
 * rules leave it untouched and return a set of command ids, which the builder of the menu has to
 * leave out. The top-level count tells that builder where the bar ends and the sub-popups begin.
 * The accelerators are independent of both and are not trimmed by configuration.
 */
#include "app/menumodel.h"

#include "params/printparam.h"

#include <map>

namespace app {

const std::vector<MenuPopupDef>& MainMenuPopups() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // An entry's position must equal its popup number: the -7 in popup 6 refers to the entry at
    // index 7.
    static const std::vector<MenuPopupDef> popups = {
        {kPopupTextBase + 0, {57601, 32873, kMenuSeparator, 57665}},
        {kPopupTextBase + 1, {59392, 36, 38, kMenuSeparator, 32828, 32814, 32812, 32813}},
        // 32903, the production statistics on their own, follows the settings whose sheet also shows them
        {kPopupTextBase + 2,
         {57606, 32903, 32892, 32900, 32896, 32905, 32922, 32898, 32924, 32928, 32955, 32964, 32979}},
        {kPopupTextBase + 3, {32778, 32829, 32830, 32779, kMenuSeparator, 32784}},
        {kPopupTextBase + 4,
         {32875, 32876, 32894, 32926, kMenuSeparator, 32885, 32886, kMenuSeparator, 32865, 32866}},
        {kPopupTextBase + 5, {32792, 32870, kMenuSeparator, 32863, 32917, 32920}},
        {kPopupTextBase + 6, {32868, -7, kMenuSeparator, 32943, 57667, 57664}},
        // 7: the language popup of the System menu
        {kPopupTextBase + 7, {32809, 32810, 32946}},
    };
    return popups;
}

int MainMenuTopLevelCount() {
    // Entries 0 to 6 stand on the bar, while entry 7 is reached only through popup 6. A new
    // top-level popup has to go before the sub-popup, and then this count, the -7 and the text
    // numbers change with it.
    return 7;
}

// The rules only add to the set, so their order does not matter and an id named by two rules does
// no harm.
std::set<int> TrimMainMenu(const PrintParam& param) {
    const auto& system = param.SystemSettings;
    const auto& machine = param.MachineSettings;
    std::set<int> removed;
    if (system.Turkey == 1)
        removed.insert(32809);
    // Removed whatever the configuration. Popup 4 then keeps 32894, 32926, 32885 and 32886 and
    // ends in a separator with no item after it.
    removed.insert({32898, 32863, 32876, 32875, 32787, 32865, 32866, 32922, 32955});
    // Exactly one of the two goes here: with the carriage value at 1, 32928 stays. The version
    // rules below may still take 32905 as well.
    removed.insert(machine.CarriageIfInstall == 1 ? 32905 : 32928);
    const std::string& series = machine.CurrentPrinter.PrinterSeries;
    if (series != "RV" && series != "TK")
        removed.insert(32964);
    if (machine.AutoFeeding.AFIfHave != 1)
        removed.insert(32979);
    switch (machine.PrintVer) {
    case 1:
        removed.insert({32890, 32905, 32900, 32924});
        break;
    case 2:
        removed.insert({32890, 32896, 32905, 32900, 32892, 32924});
        break;
    case 3:
        if (machine.HeadArrangement.WhiteColorNo == 4)
            removed.insert(32890);
        removed.insert({32905, 32924});
        break;
    case 4:
        removed.insert({32896, 32905});
        if (machine.UVLampCtrl != 1)
            removed.insert(32892);
        // Version 4 keeps one of this pair: with 382 holes 32924 stays and 32900 goes, otherwise
        // the reverse. The other listed versions always drop 32924.
        removed.insert(machine.HeadArrangement.HeadHoleNo == 382 ? 32900 : 32924);
        break;
    case 5:
        removed.insert({32896, 32924});
        break;
    case 6:
        removed.insert({32896, 32905, 32892, 32900, 32924});
        break;
    default:
        break;
    }
    return removed;
}

std::vector<Accelerator> FrameAccelerators() {
    // The resource's table in its order. The framework's print (57607) and copy (57634) would take
    // Ctrl+P and Ctrl+C before Print and Cancel, which the menu shows on those keys; they yield them.
    static constexpr Accelerator table[] = {
        {"Ctrl+L", 32792},        {"Ctrl+B", 32870},    {"Shift+F1", 57669}, {"Ctrl+Ins", 57634},
        {"Shift+Del", 57635},     {"Ctrl+X", 57635},    {"Ctrl+V", 57637},   {"Shift+Ins", 57637},
        {"Alt+Backspace", 57643}, {"Ctrl+Z", 57643},    {"Ctrl+N", 57600},   {"Ctrl+O", 57601},
        {"Ctrl+S", 32873},        {"F1", 57670},        {"F6", 57680},       {"Shift+F6", 57681},
        {"Ctrl+C", 32779},        {"Ctrl+K", 32830},    {"Ctrl+H", 32829},   {"Ctrl+P", 32778},
        {"Ctrl+R", 32784},        {"Ctrl+PgUp", 32937},
    };
    std::vector<Accelerator> result;
    std::map<std::string, int> seen;
    for (const Accelerator& a : table) {
        // emplace reports true only for a key not seen before, so the first entry wins. Keys are
        // compared as text, so two spellings of one key would both pass. A command may have
        // several keys, as 57635 has.
        if (seen.emplace(a.keys, a.command).second)
            result.push_back(a);
    }
    return result;
}

} // namespace app
