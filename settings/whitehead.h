#pragma once

// The white head page (`CWhiteHeadSetup`) and the varnish head dialog (`CVarnishHeadSetup`) without their
// windows: what they show from the settings, which controls the page enables, the texts of its lists and
// boxes by layout, and what they store. They edit the settings record only; saving is the caller's.

#include <array>
#include <string>
#include <utility>
#include <vector>

struct PrintParam;

namespace settings {

inline constexpr int kWhitePageId = 273;
inline constexpr int kVarnishDialogId = 1038;

// The white row boxes ("1号白色" to "4号白色") in row order, and the base-colour boxes.
inline constexpr std::array<int, 4> kWhiteRowBoxes = {1522, 1519, 1520, 1521};
inline constexpr int kAllBox = 1656;
inline constexpr std::array<int, 6> kBaseColourBoxes = {1650, 1651, 1652, 1653, 1654, 1655}; // K C M Y LC LM
inline constexpr int kPrintModes = 10;
// The tag of a list item the layout does not offer.
inline const std::string kNotAvailable = "(N/A)";

// What the page's rules need of the head arrangement.
struct WhiteLayout {
    int firstWhiteRow = 0; // ColorNo - WhiteColorNo
    int whiteRows = 0;     // WhiteColorNo
    int groups = 0;
    bool special = false;     // LC and LM available
    bool cwc = false;         // PrintHeadRowCWCMode 1
    bool wcv128 = false;      // PrintHeadRowWCVMode 1 with 12 rows, 8 white
    bool wcvLabels = false;   // PrintHeadRowWCVMode 1
    bool twoWhiteRow = false; // either two-white-row layout
};
WhiteLayout WhiteLayoutOf(const PrintParam& param);

// The page's members and the states of its controls (-1: a list without selection).
struct WhitePageValues {
    bool printWhite = false; // 1230
    int printMode = 0;       // 580
    int dataSource = 0;      // 1229: 0 automatic, 1 from the raster file
    int density = 0;         // 1231: WhiteInkThickness - 1
    int groupsInUse = 0;     // 810
    bool superColor = false; // 835
    double shrinkLeft = 0;   // 1465
    double shrinkRight = 0;  // 1076
    std::array<bool, 4> whiteRows{};
    bool colourHeads = false; // 1529
    int verPos = 0;           // 560 (hidden)
    int forbidHoles = 0;      // 362 (hidden)
    // 全部, K, C, M, Y, LC, LM
    bool all = false;
    std::array<bool, 6> base{};
};

// The print mode selection of the stored keys, and the keys of a selection.
int PrintModeSelection(const PrintParam& param, const WhiteLayout& layout);
void StorePrintMode(PrintParam& param, const WhiteLayout& layout, int selection);

WhitePageValues LoadWhitePage(const PrintParam& param);
// The saver (the page's OnOK): a negative indent is stored as 0; heads that the arrangement does not
// have, or that `IsPrinted` does not reach, are left alone.
void StoreWhitePage(PrintParam& param, const WhitePageValues& values);

// The enabled state of each control the "打印白色" handler touches (it runs the data source handler),
// in the order the page applies them.
std::vector<std::pair<int, bool>> WhiteControlStates(const PrintParam& param, const WhitePageValues& values);
// "数据来源" changed: the base-colour boxes that source enables or disables.
std::vector<std::pair<int, bool>> DataSourceStates(const PrintParam& param, int dataSource);
// "全部" clicked: the colours follow its new state.
void ToggleAllColours(const WhiteLayout& layout, WhitePageValues& values);

// A text with `tag` appended when it lacks it, or cut before it when it has it.
std::string WithTag(const std::string& text, const std::string& tag);
std::string WithoutTag(const std::string& text, const std::string& tag);
// The print mode list as the page shows it: `items` are the template's ten texts; the WCV relabelling,
// then the "(N/A)" tags.
std::vector<std::string> PrintModeItems(const PrintParam& param, std::vector<std::string> items);
// The "(N/A)" tagging alone, on the list as it stands.
void TagUnavailableModes(const PrintParam& param, std::vector<std::string>& items);
// The white row boxes' texts: the WCV "(W)" and "(V)" marks at loading (with `atLoad`), then the varnish
// "(V)" of the groups in `OilHeadIndexList`.
std::array<std::string, 4> WhiteRowTexts(const PrintParam& param, std::array<std::string, 4> texts,
                                         bool atLoad);

// ---- varnish ----

struct VarnishValues {
    std::array<bool, 4> groups{}; // 1911, 1912, 1913, 1521
    int density = 0;              // 1914: OilInkThickness - 1
    int mode = 0;                 // 1170
};
inline constexpr std::array<int, 4> kVarnishBoxes = {1911, 1912, 1913, 1521};

// Opening: an `OilInkThickness` of 0 becomes 8 in the settings at once.
VarnishValues OpenVarnish(PrintParam& param);
// OK: the three settings (saving is the caller's).
void StoreVarnish(PrintParam& param, const VarnishValues& values);

} // namespace settings
