/*
 * Translates between the stored calibration lists and the numbers and texts of the edits. For the
 * feed step, StepTablesOf picks a value and a fine table by layer mode and roller state, and
 * LoadStep and StoreStep convert the fine count with the matching pulse length. For the vertical
 * values, VerticalLinks turns the head arrangement into row and value pairs, which
 * ForEachDrivenHead expands to head indices for loading and storing. Both sides check indices
 * against the list sizes, so a short list leads to skipped entries.
 */
#include "calibration/calvalues.h"

#include "params/calisets.h"
#include "params/headlayout.h"
#include "params/printparam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace calibration {

namespace {

// Row r drives V r in every group for r = 0 to 7.
bool UniformVerticalLayout(const PrintParam& param) {
    // Any one of the three conditions is enough. The first ignores the number of colours, so links
    // can name rows the printer lacks; ForEachDrivenHead drops those.
    const auto& h = Heads(param);
    return h.PrintHead2RowCW1RowVXMode == 1 || (h.ColorNo == 8 && h.WhiteColorNo == 0) ||
           (h.GroupNo == 4 && h.ColorNo == 8 && h.WhiteColorNo == 4 && h.WhiteHeadVerPos == 0 &&
            GetMaxVerOffset(param) == 0);
}

// The rows past K, C, M, Y that the arrangement gives values.
void AddFurtherRows(const PrintParam& param, std::vector<VerticalLink>& links) {
    // Rows 0 to 3 are already linked by VerticalLinks. A combination not named below adds nothing,
    // and the heads of its further rows keep their offsets.
    const auto& h = Heads(param);
    const int colours = h.ColorNo, whites = h.WhiteColorNo;
    const bool level = h.WhiteHeadVerPos == 0;
    auto link = [&](int row, int value) { links.push_back({row, value}); };
    auto fourAndFive = [&] {
        link(4, 4);
        link(5, 5);
    };
    switch (h.GroupNo) {
    case 1:
        if (colours == 6 || colours == 7 || (colours == 8 && whites == 2))
            fourAndFive();
        if (level && colours == 7)
            link(6, 6);
        if (level && colours == 8 && whites == 2) {
            link(6, 6);
            link(7, 7);
        }
        break;
    case 2:
        // Row number and value number differ here: the fifth row is driven by V6, and V4 and V5
        // drive nothing.
        if (colours == 5 && level)
            link(4, 6);
        else if (colours == 6)
            fourAndFive();
        else if (colours == 7 || (colours == 8 && whites == 2) || (colours == 10 && whites == 4)) {
            fourAndFive();
            if (level)
                link(6, 6);
        } else if (colours == 8 && whites == 4 && level) {
            for (int r = 4; r < 8; ++r)
                link(r, r);
        }
        break;
    case 4:
        if (colours == 6 || colours == 7 || (colours == 8 && whites == 2) || (colours == 10 && whites == 4))
            fourAndFive();
        if (level && colours == 7)
            link(6, 6);
        if (level && ((colours == 8 && whites == 2) || (colours == 10 && whites == 4))) {
            link(6, 6);
            link(7, 7);
        }
        // Four rows share V6 in this case. Loading shows the offset of row 6, the first link, and
        // storing writes the one value to rows 6 to 9 in every group.
        if (!level && colours == 10 && whites == 4) {
            for (int r = 6; r < 10; ++r)
                link(r, 6);
        }
        break;
    case 6:
        if (colours == 5 && level)
            link(4, 6);
        else if (colours == 6)
            fourAndFive();
        break;
    case 8:
    case 12:
        if (colours == 6)
            fourAndFive();
        else if (colours == 8) {
            for (int r = 4; r < 8; ++r)
                link(r, r);
        } else if (colours == 10) {
            // the white rows start at 8 here: V7 shows and sets the first of them
            for (int r = 4; r < 7; ++r)
                link(r, r);
            // Row 7 gets no link in this arrangement, so its heads keep the offset they have.
            link(8, 7);
        }
        break;
    default:
        break;
    }
}

} // namespace

int StepLayerMode(bool checkEnabled, bool ticked, int layeringEntry) {
    if (!checkEnabled || !ticked)
        return 0;
    // A negative entry, as from a list without a selection, counts as entry 0 and gives mode 1;
    // entry 2 gives mode 3.
    return std::max(layeringEntry, 0) + 1;
}

bool UsesRollerTables(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    return m.RollerFlatIfInstall == 1 && m.RollerFlatMode == 1;
}

double StepPulseLength(const PrintParam& param) {
    return UsesRollerTables(param) ? param.MachineSettings.MmPerPulseS : GetAdjustedMmPerPulseY(param);
}

bool OffersLayering(const PrintParam& param) {
    return Heads(param).IfPrintWhite != 0 && Heads(param).WhiteColorNo > 0;
}

int LayeringEntry(const PrintParam& param) {
    switch (Heads(param).WhiteHeadPrintStyle) {
    case 2:
    case 3:
        return 1;
    case 4:
    case 6:
    case 7:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

int FeedStepLayeringEntry(const PrintParam& param) {
    const int style = Heads(param).WhiteHeadPrintStyle;
    // Styles 6 and 7 are where the two entries differ: LayeringEntry gives 2 for them.
    return style == 6 || style == 7 ? 0 : LayeringEntry(param);
}

int FeatherLinesEntry(const PrintParam& param) {
    const auto& f = param.MachineSettings.FeatherSetting;
    // The test for values below 1 comes first, so the cast never sees a negative number. Mode 0
    // ends here too, and the first item of the list is not looked up.
    if (f.FeatherMode < 1 || static_cast<std::size_t>(f.FeatherMode) >= f.FeatherLinesList.size())
        return 0;
    return FindStepFeatherLinesIndex(param, f.FeatherLinesList[static_cast<std::size_t>(f.FeatherMode)], 0);
}

StepTablePair StepTablesOf(PrintParam& param, int mode) {
    if (mode < 0 || mode >= kLayerModes)
        return {};
    const auto tables = StepTables(param.MachineSettings.Calibration);
    // Each layering entry owns four consecutive tables: flat value, flat fine, roller value,
    // roller fine. Modes 0 and 1 both start at 0 and so share their tables. Mode 3 with the roller
    // gives 2 * 4 + 2 = 10, hence tables 10 and 11.
    const std::size_t first =
        static_cast<std::size_t>(std::max(mode - 1, 0)) * 4 + (UsesRollerTables(param) ? 2 : 0);
    return {tables[first], tables[first + 1]};
}

std::string FineText(int fine, double pulse) {
    // a pulse length that is no finite positive number shows nothing to convert
    const double raw = pulse > 0 && std::isfinite(pulse) ? fine * pulse / 20.0 : 0.0;
    // The product can still overflow to infinity, which shows as zero. The limit also keeps the
    // text well within the buffer. A count of 10 at a pulse length of 0.05 gives 0.025 and the
    // text "0.0250".
    const double mm = std::isfinite(raw) ? std::clamp(raw, -120.0, 120.0) : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", mm);
    return text;
}

std::optional<int> FineFromMm(double mm, double pulse, bool roller) {
    // Written as a negation so that a NaN pulse length is refused as well.
    if (!(pulse > 0) || !std::isfinite(pulse) || !std::isfinite(mm))
        return std::nullopt;
    // a shown value read back must give its count again, whatever the binary form of its decimals
    const double twentieths = mm * 20.0 / pulse;
    // Truncation would turn 2.9999999999 into 2, so the value is first pushed slightly away from
    // zero and gives 3. The rounding branch uses a smaller push, which matters only for halves:
    // 2.4999999999 becomes 3.
    const double nudged = twentieths + std::copysign(1e-7, twentieths);
    const double whole =
        roller ? std::trunc(nudged) : std::round(twentieths + std::copysign(1e-9, twentieths));
    // Tested before the cast, because converting a double outside the range of int is undefined.
    // An infinite quotient is caught here too.
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<double> ParseMm(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // std::from_chars takes a minus sign but no leading plus, so the plus is stepped over. A lone
    // plus leaves an empty range, which fails to parse.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole trimmed text must be used up, so "1.5mm" and "1,5" give none. The parser accepts
    // "inf" and "nan", hence the last test.
    if (error != std::errc{} || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

StepView LoadStep(PrintParam& param, int index, int mode) {
    const StepTablePair tables = StepTablesOf(param, mode);
    if (!tables.value || index < 0)
        return {};
    const auto i = static_cast<std::size_t>(index);
    // The two tables are separate lists and can differ in length, so the index must fit both.
    if (i >= tables.value->size() || i >= tables.fine->size())
        return {};
    return {true, (*tables.value)[i], FineText((*tables.fine)[i], StepPulseLength(param))};
}

StepStore StoreStep(PrintParam& param, int index, int mode, int value, const std::string& fineText,
                    int reference) {
    auto& m = param.MachineSettings;
    const bool roller = UsesRollerTables(param);
    // the fine value counts pulses of the length in force before the new reference
    const double pulse = StepPulseLength(param);
    const StepTablePair tables = StepTablesOf(param, mode);
    const auto i = static_cast<std::size_t>(std::max(index, 0));
    const bool entry = tables.value && index >= 0 && i < tables.value->size() && i < tables.fine->size();
    // without an entry the fine edit shows nothing to take
    const std::optional<double> mm = entry ? ParseMm(fineText) : std::optional<double>(0.0);
    const std::optional<int> fine = mm ? FineFromMm(*mm, pulse, roller) : std::nullopt;
    // Everything that can refuse the input is done before the first write, so a bad text leaves
    // the settings as they were. With a pulse length of 0 a readable number passes, and the old
    // fine value stays.
    if (!mm || (!fine && pulse > 0))
        return StepStore::BadFineText;
    m.Calibration.WhiteStepCheckType = mode;
    StepStore result = StepStore::NoEntry;
    if (entry) {
        (*tables.value)[i] = value;
        if (fine)
            (*tables.fine)[i] = *fine;
        result = fine ? StepStore::Stored : StepStore::NoPulseLength;
    }
    // Reached without a table entry too: mode and reference are then stored although the result is
    // NoEntry.
    if (!roller)
        m.AjustForMmPerPulseY = reference;
    return result;
}

std::vector<VerticalLink> VerticalLinks(const PrintParam& param) {
    std::vector<VerticalLink> links;
    if (UniformVerticalLayout(param)) {
        for (int r = 0; r < 8; ++r)
            links.push_back({r, r});
        return links;
    }
    switch (Heads(param).GroupNo) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 12:
        for (int r = 0; r < 4; ++r)
            links.push_back({r, r});
        AddFurtherRows(param, links);
        break;
    // Any other group count gives an empty list, so loading shows the current values and storing
    // changes no driven head.
    default:
        break;
    }
    return links;
}

namespace {

// Rows past the arrangement's colour rows have no heads to drive.
template <typename Visit>
void ForEachDrivenHead(const PrintParam& param, const std::vector<VerticalLink>& links, Visit visit) {
    // Links are visited in list order, each through all its groups; LoadVerticalValues relies on
    // this to show the first row of a shared value.
    for (const VerticalLink& link : links) {
        // The value indexes arrays of eight in the visitors, so links outside 0 to 7 are dropped
        // here. With four colours, links for rows 4 to 7 are dropped as well.
        if (link.row >= Heads(param).ColorNo || link.value < 0 || link.value >= 8)
            continue;
        for (int group = 0; group < Heads(param).GroupNo; ++group)
            visit(link, group, GetHeadIndex(param, link.row, group));
    }
}

bool Within(int head, std::size_t size) {
    return head >= 0 && static_cast<std::size_t>(head) < size;
}

} // namespace

std::array<int, 8> LoadVerticalValues(const PrintParam& param, std::vector<int>& workList,
                                      const std::array<int, 8>& current) {
    return LoadVerticalValues(param, VerticalLinks(param), workList, current);
}

void StoreVerticalValues(PrintParam& param, std::vector<int>& workList, const std::array<int, 8>& values) {
    StoreVerticalValues(param, VerticalLinks(param), workList, values);
}

std::array<int, 8> LoadVerticalValues(const PrintParam& param, const std::vector<VerticalLink>& links,
                                      std::vector<int>& workList, const std::array<int, 8>& current) {
    const IntList& verErr = param.MachineSettings.Calibration.VerErr;
    for (std::size_t h = 0; h < workList.size() && h < verErr.size(); ++h)
        workList[h] = verErr[h];
    std::array<int, 8> values = current;
    std::array<bool, 8> shown{};
    ForEachDrivenHead(param, links, [&](const VerticalLink& link, int group, int head) {
        const auto v = static_cast<std::size_t>(link.value);
        // Only group 0 supplies a shown value, and the first head found within VerErr wins. A
        // value that finds none keeps its entry from `current`.
        if (!shown[v] && group == 0 && Within(head, verErr.size())) {
            values[v] = verErr[static_cast<std::size_t>(head)];
            shown[v] = true;
        }
    });
    // A second pass, since the value has to be settled before it spreads to the other groups and
    // rows. Values not shown are left out, so they do not overwrite the offsets copied above.
    ForEachDrivenHead(param, links, [&](const VerticalLink& link, int, int head) {
        if (shown[static_cast<std::size_t>(link.value)] && Within(head, workList.size()))
            workList[static_cast<std::size_t>(head)] = values[static_cast<std::size_t>(link.value)];
    });
    return values;
}

void StoreVerticalValues(PrintParam& param, const std::vector<VerticalLink>& links,
                         std::vector<int>& workList, const std::array<int, 8>& values) {
    const auto& h = Heads(param);
    IntList& verErr = param.MachineSettings.Calibration.VerErr;
    // Computed in long long so that large counts cannot overflow, with negative counts taken as 0.
    // Two groups of eight colours give 16 entries; resizing fills new ones with 0 and cuts off any
    // beyond.
    const long long heads = static_cast<long long>(std::max(h.GroupNo, 0)) * std::max(h.ColorNo, 0);
    verErr.resize(static_cast<std::size_t>(std::min<long long>(heads, 1 << 16)), 0);
    ForEachDrivenHead(param, links, [&](const VerticalLink& link, int, int head) {
        // A head missing from the working list is left alone in VerErr too, as the list is not
        // enlarged here.
        if (!Within(head, workList.size()))
            return;
        workList[static_cast<std::size_t>(head)] = values[static_cast<std::size_t>(link.value)];
        if (Within(head, verErr.size()))
            verErr[static_cast<std::size_t>(head)] = workList[static_cast<std::size_t>(head)];
    });
}

std::string CopyQuestion(const PrintParam& param, const std::string& source, const std::string& destination) {
    if (IsLanguageChs(param))
        return "是否将 " + source + " 的数据保存到 " + destination + "?";
    return "if use " + source + " data replace " + destination + "?";
}

} // namespace calibration
