/*
 * Works out what the head temperature page shows and what it sends to the device. For the layout,
 * changes to controls are collected step by step, and a later step overrides an earlier one for
 * the same control, so the order of the steps matters. For the readouts, channel temperatures
 * first become one text per head row, then the rows are joined into the page's readouts. For the
 * targets, set points are spread over the channels of the heads. Readouts and targets find a
 * head's channel through the same lookup, and all three paths depend on how many rows count as
 * white.
 */
#include "settings/headtemp.h"

#include "device/deviceinterface.h"
#include "params/headlayout.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace settings {

namespace {

constexpr int kHeadTargetCommand = 3542;
constexpr int kTargetTableData = 3084;
constexpr int kFirstColourTarget = 3034; // 3034 to 3039: K, C, M, Y, LC, LM
constexpr std::string_view kSeparator = " , ";
constexpr std::string_view kNoChannel = "0 , "; // "%.1d , " with 0
// Layouts past these are broken files; no machine has them.
constexpr int kMaxRows = 64;
constexpr int kMaxGroups = 64;

// The clamp bounds both the row vector and the loops over it; a negative ColorNo gives no rows.
int Rows(const PrintParam& p) {
    return std::clamp(Heads(p).ColorNo, 0, kMaxRows);
}

int Groups(const PrintParam& p) {
    return std::clamp(Heads(p).GroupNo, 0, kMaxGroups);
}

// The format must take exactly one int. Output past 63 characters is cut, which the short labels
// here don't reach.
std::string Printf(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The precision pads to two digits: 5 gives "05" and 0 gives "00", so a measured 0 differs from
// the single digit of a head without channel.
std::string Value(std::int32_t v) {
    return Printf("%.2d", v);
}

// ---- the set-up's changes ----

class Changes {
public:
    // Keeps a reference, so the ControlChanges must outlive this object. Enabled, visible and text
    // are set separately; a second write to one of them replaces the first and leaves the others
    // alone.
    explicit Changes(ControlChanges& c) : c_(c) {}
    // Id 0 is skipped, so a table entry whose control id is 0 can be passed in unchecked. Show has
    // no such test and needs real ids.
    void Enable(std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (id != 0)
                c_[id].enabled = on;
    }
    void Show(std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            c_[id].visible = on;
    }
    void Text(int id, std::string text) { c_[id].text = std::move(text); }
    void Input(int index, bool on) {
        const auto& i = kSetPointControls[index];
        Enable({i.edit, i.spin, i.label}, on);
    }
    void Row(int index, bool on) {
        const auto& r = kReadoutControls[index];
        Enable({r.label, r.readout}, on);
    }
    int Label(int readout) const { return kReadoutControls[readout].label; }

private:
    ControlChanges& c_;
};

// Runs first in TempPageLayout and sets the general state, which the steps for the layout then
// refine.
void Editability(const PrintParam& p, Changes& c) {
    const std::string& heads = p.MachineSettings.CurrentPrinter.HeadManufacturer;
    const bool editable = TempEditable(p);
    if (!editable && (heads == "Polaris512" || heads == "Xaar382"))
        return; // these keep the template's state
    c.Enable({kSetButton}, editable);
    for (int i = 0; i < kSetPointCount; ++i)
        c.Enable({kSetPointControls[i].edit, kSetPointControls[i].spin}, editable);
    // On a page that can't be edited only the readouts before kReadW are disabled; the white ones
    // keep the state they have.
    const int lastReadout = editable ? kReadoutCount : kReadW;
    for (int r = 0; r < lastReadout; ++r)
        c.Enable({kReadoutControls[r].readout}, editable);
}

// With GroupNo 1 the first label is "K0", with GroupNo 4 it is "K0 - K3". Both arrays hold six
// entries, so rows must not exceed 6, and the readout indexes from 0 must follow their colour
// order.
void ColourRowLabels(const PrintParam& p, Changes& c, int rows) {
    static const char* const ones[] = {"K0", "C0", "M0", "Y0", "LC0", "LM0"};
    static const char* const ranges[] = {"K0 - K%d", "C0 - C%d",   "M0 - M%d",
                                         "Y0 - Y%d", "LC0 - LC%d", "LM0 - LM%d"};
    const int n = Heads(p).GroupNo - 1;
    for (int r = 0; r < rows; ++r)
        c.Text(c.Label(r), Heads(p).GroupNo == 1 ? ones[r] : Printf(ranges[r], n));
}

// In this layout the white and oil rows take the places of light cyan and light magenta, so the
// functions that count white rows report 0 for it.
bool IsSixWithWhiteAndOil(const PrintParam& p) {
    const auto& h = Heads(p);
    return h.ColorNo == 6 && h.WhiteColorNo == 2 && h.OilColorNo == 1;
}

// Here each of rows 4 to 7 gets a readout of its own, and rows 4 and 5 get set points of their
// own. EnableByLayout, ChannelTargetTable and CurTempReadouts have to agree on this condition.
bool IsFourWhiteByFour(const PrintParam& p) {
    const auto& h = Heads(p);
    return h.WhiteColorNo == 4 && h.GroupNo == 4 && h.WhiteHeadVerPos == 0 && GetMaxVerOffset(p) == 0;
}

bool IsFourWhiteTwoRowVarnish(const PrintParam& p) {
    return Heads(p).WhiteColorNo == 4 && p.MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode == 1;
}

void RowLabels(const PrintParam& p, Changes& c) {
    ColourRowLabels(p, c, 6);
    // Overwrites the LC and LM labels just written by ColourRowLabels, so it has to come after
    // that call.
    if (Heads(p).GroupNo != 1 && IsSixWithWhiteAndOil(p)) {
        const int n = Heads(p).GroupNo - 1;
        c.Text(c.Label(kReadLC), Printf("W0 - W%d", n));
        c.Text(c.Label(kReadLM), Printf("V0 - V%d", n));
        c.Show({c.Label(kReadW)}, false);
        c.Text(kSetPointControls[kSetLC].label, "W");
        c.Text(kSetPointControls[kSetLM].label, "V");
    }
}

// The first matching branch names the white readout; the check for two white rows after the chain
// may then replace that name. Nothing is done for w == 0, where no row counts as white.
void WhiteRowLabel(const PrintParam& p, Changes& c, int w) {
    if (w == 0)
        return;
    const auto& h = Heads(p);
    const int wLabel = c.Label(kReadW), w6w7Label = c.Label(kReadW6W7);
    // Four rows of four groups would make 16 heads, but where the white heads are offset the row
    // texts show only groups 0 and 1 of each white row, which makes 8: W0 to W7.
    if (w == 4 && h.GroupNo == 4) {
        c.Text(wLabel, "W0 - W7");
    } else if (h.PrintHeadRowCWCMode == 1) {
        c.Text(wLabel, "W0-W8");
    } else if (h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8) {
        // Matches CurTempReadouts, which joins rows 4 to 7 into the LC readout and rows 8 to 11
        // into the LM readout. The separate white label is therefore emptied.
        c.Text(c.Label(kReadLC), Printf("W0 - W%d", 7));
        c.Text(c.Label(kReadLM), Printf("V0 - V%d", 7));
        c.Text(wLabel, "");
    } else if (w * h.GroupNo == 1) {
        c.Text(wLabel, "W0");
    } else {
        // Numbers the white heads through all white rows: w 2 with GroupNo 4 gives "W0 - W7".
        c.Text(wLabel, Printf("W0 - W%d", w * h.GroupNo - 1));
    }
    // Stays -1 when neither layout with two white rows applies; otherwise it is the last number of
    // both labels.
    int last = -1;
    if (IsTwoWhiteRowLayout(p, false))
        last = 5;
    else if (IsTwoWhiteRowLayout8(p, false))
        last = 7;
    if (last < 0)
        return;
    // TemplateState hides the second white readout and its label, so they must be shown here
    // before their text can be seen.
    c.Show({wLabel, w6w7Label, kReadoutControls[kReadW].readout, kReadoutControls[kReadW6W7].readout}, true);
    c.Text(wLabel, Printf("W0 - W%d", last));
    c.Text(w6w7Label, Printf("V0 - V%d", last));
}

// Called only for an editable page, after the label steps, so its enabling and its texts win over
// theirs. A ColorNo without a case keeps the state set by Editability, apart from the kSetO input.
void EnableByLayout(const PrintParam& p, Changes& c, int w) {
    const auto& h = Heads(p);
    const int n = h.GroupNo - 1;
    const int wLabel = c.Label(kReadW), w6w7Label = c.Label(kReadW6W7);
    auto inputs = [&c](std::initializer_list<int> which, bool on) {
        for (int i : which)
            c.Input(i, on);
    };
    auto rows = [&c](std::initializer_list<int> which, bool on) {
        for (int r : which)
            c.Row(r, on);
    };
    // Off for every layout at first; only eight colours without white turn it on again below.
    c.Input(kSetO, false);
    switch (h.ColorNo) {
    case 4:
        inputs({kSetLC, kSetLM, kSetW}, false);
        rows({kReadLC, kReadLM, kReadW}, false);
        break;
    case 5:
        inputs({kSetW}, true);
        c.Enable({wLabel, w6w7Label}, true);
        inputs({kSetLC, kSetLM}, false);
        rows({kReadLC, kReadLM}, false);
        break;
    case 6:
        // The light inputs and the white input exclude each other. Six colours with white and oil
        // arrive here with w == 0, so the LC and LM inputs, labelled W and V by RowLabels, stay
        // usable.
        inputs({kSetLC, kSetLM}, w == 0);
        rows({kReadLC, kReadLM}, w == 0);
        inputs({kSetW}, w != 0);
        c.Enable({wLabel, w6w7Label}, w != 0);
        break;
    case 7:
        inputs({kSetLC, kSetLM, kSetW}, true);
        c.Enable({wLabel, w6w7Label}, true);
        break;
    case 8:
        // The same test as IsFourWhiteByFour, with w in place of WhiteColorNo.
        if (w == 4 && h.GroupNo == 4 && h.WhiteHeadVerPos == 0 && GetMaxVerOffset(p) == 0) {
            inputs({kSetLC, kSetLM, kSetW}, true);
            rows({kReadLC, kReadLM}, true);
            c.Enable({wLabel, w6w7Label}, true);
            // These names follow ChannelTargetTable: the LC input drives row 4 and the LM input
            // row 5, while rows 6 and 7 share the W input.
            c.Text(kSetPointControls[kSetLC].label, "W");
            c.Text(kSetPointControls[kSetLM].label, "V");
            c.Text(kSetPointControls[kSetW].label, "B");
            c.Text(c.Label(kReadLC), Printf("W0 - W%d", n));
            c.Text(c.Label(kReadLM), Printf("V0 - V%d", n));
            c.Text(wLabel, Printf("B0 - B%d", n));
            c.Text(w6w7Label, Printf("O0 - O%d", n));
        } else if (w == 4 && IsFourWhiteTwoRowVarnish(p)) {
            inputs({kSetW}, true);
            c.Enable({wLabel, w6w7Label}, true);
            inputs({kSetLC, kSetLM}, false);
            c.Show({wLabel, w6w7Label, kReadoutControls[kReadW].readout, kReadoutControls[kReadW6W7].readout},
                   true);
            // The first digit is the white row and the second the group: with GroupNo 4 this gives
            // "W10 - W13". All four rows stay on the single W input, so the light inputs are off.
            c.Text(c.Label(kReadLC), Printf("W10 - W1%d", n));
            c.Text(c.Label(kReadLM), Printf("W20 - W2%d", n));
            c.Text(wLabel, Printf("W30 - W3%d", n));
            c.Text(w6w7Label, Printf("W40 - W4%d", n));
        } else if (w == 4) {
            inputs({kSetW}, true);
            c.Enable({wLabel, w6w7Label}, true);
            inputs({kSetLC, kSetLM}, false);
            rows({kReadLC, kReadLM}, false);
        } else if (w == 2) {
            inputs({kSetLC, kSetLM, kSetW}, true);
            rows({kReadLC, kReadLM}, true);
            c.Enable({wLabel, w6w7Label}, true);
        } else if (w == 0) {
            // Without white, rows 4 to 7 are four more colours, each with its own readout and
            // input. SpecialEightColor only changes the name of the last one.
            const bool brown = p.MachineSettings.SpecialEightColor != 0;
            inputs({kSetLC, kSetLM, kSetW, kSetO}, true);
            rows({kReadLC, kReadLM}, true);
            c.Enable({wLabel, w6w7Label}, true);
            // The readout for row 7 is hidden by TemplateState and has to be made visible as well
            // as enabled.
            c.Show({w6w7Label, kReadoutControls[kReadW6W7].readout}, true);
            c.Text(c.Label(kReadLC), Printf("B0 - B%d", n));
            c.Text(c.Label(kReadLM), Printf("G0 - G%d", n));
            c.Text(wLabel, Printf("R0 - R%d", n));
            c.Text(kSetPointControls[kSetLC].label, "B");
            c.Text(kSetPointControls[kSetLM].label, "G");
            c.Text(kSetPointControls[kSetW].label, "R");
            c.Text(w6w7Label, Printf(brown ? "Br0 - Br%d" : "O0 - O%d", n));
            c.Text(kSetPointControls[kSetO].label, brown ? "Br" : "O");
        }
        break;
    case 12:
        if (h.PrintHeadRowWCVMode == 1 && h.WhiteColorNo == 8) {
            inputs({kSetW}, true);
            inputs({kSetLC, kSetLM}, false);
        }
        break;
    default:
        break;
    }
}

// The eight-white set-up, in place of the labels and the enabling by layout.
void SetupEightWhitePage(const PrintParam& p, Changes& c) {
    // Replaces RowLabels, WhiteRowLabel and EnableByLayout, but still runs after Editability and
    // overrides it.
    const auto& h = Heads(p);
    const int colourRows = h.ColorNo - h.WhiteColorNo;
    if (h.GroupNo == 1) {
        ColourRowLabels(p, c, 6);
    } else {
        // Only six colour rows have light colours to label; with four, the LC and LM labels are
        // left alone.
        ColourRowLabels(p, c, colourRows == 6 ? 6 : 4);
        static const char* const whites[] = {"W1 0 - %d", "W2 0 - %d", "W3 0 - %d", "W4 0 - %d",
                                             "W5 0 - %d", "W6 0 - %d", "W7 0 - %d", "W8 0 - %d"};
        // With GroupNo 4 the first white label becomes "W1 0 - 3". The eight readouts from kReadW1
        // on must be consecutive.
        for (int i = 0; i < 8; ++i)
            c.Text(c.Label(kReadW1 + i), Printf(whites[i], h.GroupNo - 1));
    }
    c.Input(kSetO, false);
    if (colourRows == 4) {
        c.Input(kSetLC, false);
        c.Input(kSetLM, false);
        c.Row(kReadLC, false);
        c.Row(kReadLM, false);
        // The common white readout is not needed, as each white row has its own. The one W input
        // stays on and sets the target of all white rows.
        c.Enable({c.Label(kReadW), kReadoutControls[kReadW].readout}, false);
        c.Input(kSetW, true);
    } else if (colourRows == 6) {
        for (int i : {kSetLC, kSetLM, kSetW})
            c.Input(i, true);
        c.Row(kReadLC, true);
        c.Row(kReadLM, true);
        c.Enable({c.Label(kReadW), c.Label(kReadW6W7)}, false);
    }
    // These pairs are hidden in TemplateState, so the page shows none of the white rows without
    // this loop.
    for (int i = 0; i < 8; ++i)
        c.Show({kReadoutControls[kReadW1 + i].label, kReadoutControls[kReadW1 + i].readout}, true);
}

// ---- readouts ----

// Rows joined by the separator; none when a row does not exist.
std::optional<std::string> Joined(const std::vector<std::string>& rows, std::initializer_list<int> which) {
    std::string text;
    bool first = true;
    for (int r : which) {
        // One missing row voids the whole readout, so a partial list never passes for a complete
        // one. A row that exists but is empty still counts and gets its separator.
        if (r < 0 || static_cast<std::size_t>(r) >= rows.size())
            return std::nullopt;
        if (!first)
            text += kSeparator;
        text += rows[static_cast<std::size_t>(r)];
        first = false;
    }
    return text;
}

// Rows 0 to 3 go to the readouts of the same index; a layout with fewer rows leaves the rest
// without a value.
void ColourReadouts(const std::vector<std::string>& rows, Readouts& out) {
    for (int r = 0; r < 4; ++r)
        out[r] = Joined(rows, {r});
}

// The readouts of `colours` rows, the last `w` of them white: the four colours, light cyan and magenta on
// rows 4 and 5 where the layout has them, and the white rows.
Readouts RowReadouts(const std::vector<std::string>& rows, int colours, int w) {
    Readouts out;
    ColourReadouts(rows, out);
    auto set = [&](int readout, std::initializer_list<int> which) { out[readout] = Joined(rows, which); };
    // Without white rows only six colours fill more than the first four readouts here;
    // CurTempReadouts handles eight colours itself before calling this.
    if (w == 0) {
        if (colours == 6) {
            set(kReadLC, {4});
            set(kReadLM, {5});
        }
        return out;
    }
    switch (colours) {
    case 5:
        set(kReadW, {4});
        break;
    case 6:
        set(kReadW, {4, 5});
        break;
    case 7:
        set(kReadLC, {4});
        set(kReadLM, {5});
        set(kReadW, {6});
        break;
    case 8:
        // Two whites leave rows 4 and 5 for the light colours; four whites take rows 4 to 7,
        // joined in one readout.
        if (w == 2) {
            set(kReadLC, {4});
            set(kReadLM, {5});
            set(kReadW, {6, 7});
        } else if (w == 4) {
            set(kReadW, {4, 5, 6, 7});
        }
        break;
    // Also serves twelve colours, which CurTempReadouts passes in as 10.
    case 10:
        if (w == 2 || w == 4) {
            set(kReadLC, {4});
            set(kReadLM, {5});
            if (w == 2)
                set(kReadW, {6, 7});
            else
                set(kReadW, {6, 7, 8, 9});
        }
        break;
    default:
        break;
    }
    return out;
}

// The white rows of the current boards' rows: none where a six-colour layout's two whites and oil, or an
// eight-colour one's two whites on two rows and oil, are shown as colour rows.
int CurTempWhiteRows(const PrintParam& p) {
    const auto& h = Heads(p);
    // Returning 0 for the eight-colour case sends CurTempReadouts into its branch with one readout
    // each for rows 4 to 7. EffectiveWhiteRows has no such case, so the two counts are not
    // interchangeable.
    const bool twoWhite = IsTwoWhiteRowLayout(p, false) || IsTwoWhiteRowLayout8(p, false);
    if (IsSixWithWhiteAndOil(p) || (h.ColorNo == 8 && h.WhiteColorNo == 2 && h.OilColorNo == 1 && twoWhite))
        return 0;
    return h.WhiteColorNo;
}

// A channel outside the table reads 0.
std::int32_t At(const TempTable& t, int channel) {
    return channel >= 0 && channel < kTempChannels ? t[static_cast<std::size_t>(channel)] : 0;
}

// The colour-white-colour rules of a head: colour rows show the digit 0 for a head without channel, white
// rows nothing, and white rows put no separator after group 3.
void AddCwcHead(std::string& text, bool colourRow, int channel, int g, int last, const TempTable& t) {
    // The text for a missing head brings its own separator. In a colour row of three groups with
    // 31, no channel and 33, the result is "31 , 0 , 33".
    if (channel < 0) {
        if (colourRow)
            text += kNoChannel;
        return;
    }
    text += Value(At(t, channel));
    if (g != (colourRow ? last : 3))
        text += kSeparator;
}

// The text of every row, `add`(text, row, group, channel) putting each head's in in group order.
std::vector<std::string> EachHeadRowTexts(const PrintParam& p,
                                          const std::function<void(std::string&, int, int, int)>& add) {
    // Each row gets a text, even an empty one, so Joined returns nothing only for rows outside
    // this count.
    std::vector<std::string> rows(static_cast<std::size_t>(Rows(p)));
    for (int r = 0; r < Rows(p); ++r)
        for (int g = 0; g < Groups(p); ++g)
            add(rows[static_cast<std::size_t>(r)], r, g, HeadTempChannel(p, r, g));
    return rows;
}

} // namespace

// Hides the controls that only some layouts use; WhiteRowLabel, EnableByLayout and
// SetupEightWhitePage show them again where needed.
ControlChanges TemplateState() {
    ControlChanges state;
    Changes c(state);
    c.Show({kReadoutControls[kReadW6W7].label, kReadoutControls[kReadW6W7].readout}, false);
    c.Enable({kReadoutControls[kReadW6W7].label, kReadoutControls[kReadW6W7].readout}, false);
    for (int i = kReadW1; i < kReadoutCount; ++i)
        c.Show({kReadoutControls[i].label, kReadoutControls[i].readout}, false);
    return state;
}

// The count for labels, targets and the legacy readouts. With white and oil on the light rows it
// is 0, so those two rows take their targets from the LC and LM set points, not from W.
int EffectiveWhiteRows(const PrintParam& p) {
    return IsSixWithWhiteAndOil(p) ? 0 : Heads(p).WhiteColorNo;
}

bool TempEditable(const PrintParam& p) {
    const auto& m = p.MachineSettings;
    // Either condition is enough: lamp control counts only from PrintVer 3 on, IfTempCtrl with any
    // version.
    return (m.PrintVer >= 3 && m.UVLampCtrl == 1) || m.HeadArrangement.IfTempCtrl == 1;
}

bool IsEightWhiteLayout(const PrintParam& p) {
    return Heads(p).EightWhiteFlag == 1;
}

bool SendSetPointsOnOk(const PrintParam& p) {
    // Not the same test as TempEditable: below PrintVer 3 the answer is yes whatever the other
    // settings are, and IfTempCtrl plays no part.
    return p.MachineSettings.PrintVer < 3 || p.MachineSettings.UVLampCtrl == 1;
}

// Decides in SendSetPoints between one command per channel and a whole table. A board may be
// neither current nor older, so one test is not the negation of the other.
bool IsCurrentBoardType(const PrintParam& p) {
    const std::string& board = p.MachineSettings.OutputInterface;
    return board == device::kBoardTypeUsbV3 || board == device::kBoardTypePcieV3;
}

bool IsOlderBoardType(const PrintParam& p) {
    return p.MachineSettings.OutputInterface == device::kBoardTypeUsb;
}

// JetTemp is used here as a list of channel numbers by head index, not of temperatures. A missing
// head, a list that is too short and a channel outside the table all give -1, so callers need to
// test only for a negative result.
int HeadTempChannel(const PrintParam& p, int row, int group) {
    const int head = GetHeadIndex(p, row, group);
    const IntList& channels = Heads(p).JetTemp;
    if (head < 0 || static_cast<std::size_t>(head) >= channels.size())
        return -1;
    const int channel = channels[static_cast<std::size_t>(head)];
    return channel >= 0 && channel < kTempChannels ? channel : -1;
}

ControlChanges TempPageLayout(const PrintParam& p) {
    ControlChanges changes;
    Changes c(changes);
    // Must come first: the calls below switch single controls on or off again over this general
    // state.
    Editability(p, c);
    if (IsEightWhiteLayout(p)) {
        SetupEightWhitePage(p, c);
        return changes;
    }
    const int w = EffectiveWhiteRows(p);
    RowLabels(p, c);
    WhiteRowLabel(p, c, w);
    if (TempEditable(p))
        EnableByLayout(p, c, w);
    return changes;
}

SetPoints LoadSetPoints(const PrintParam& p) {
    SetPoints s{};
    const IntList& list = p.MachineSettings.Temperature;
    // Stops at the shorter of the two: set points without a stored value stay 0, and extra stored
    // values are ignored.
    for (std::size_t i = 0; i < s.size() && i < list.size(); ++i)
        s[i] = list[i];
    return s;
}

IntList StoredSetPoints(const SetPoints& s) {
    IntList list;
    for (std::int32_t v : s)
        list.push_back(v >= kTempMin && v <= kTempMax ? v : 0);
    return list;
}

ChannelTargets ChannelTargetTable(const PrintParam& p, const SetPoints& s, bool currentBoards) {
    const auto& h = Heads(p);
    const int w = EffectiveWhiteRows(p);
    const int colourRows = h.ColorNo - w;
    const bool rowsFourToSeven = currentBoards && h.ColorNo == 8 && IsFourWhiteByFour(p);
    // Gives a row's set point, or none when the row has no input. With six colours and w 2, rows 0
    // to 3 use their own set points and rows 4 and 5 use W.
    auto targetOf = [&](int row) -> std::optional<std::int32_t> {
        if (w == 0) {
            // Current boards also take the set points up to kSetO, for layouts of eight colours;
            // the others stop at the light colours.
            const int lastRow = currentBoards ? kSetO : kSetLM;
            return row <= lastRow ? std::optional(s[static_cast<std::size_t>(row)]) : std::nullopt;
        }
        // Colour rows past kSetLM have no input of their own and leave their channels untouched.
        if (row < colourRows)
            return row <= kSetLM ? std::optional(s[static_cast<std::size_t>(row)]) : std::nullopt;
        if (rowsFourToSeven && (row == 4 || row == 5))
            return s[row == 4 ? kSetLC : kSetLM];
        return s[kSetW];
    };
    // Channels that no head uses stay 0.
    ChannelTargets table{};
    for (int r = 0; r < Rows(p); ++r) {
        const auto target = targetOf(r);
        if (!target)
            continue;
        for (int g = 0; g < Groups(p); ++g) {
            const int channel = HeadTempChannel(p, r, g);
            // When heads share a channel, the last one in row and group order decides. The target
            // is narrowed to a byte, so it has to be range-checked before, as SendSetPoints does.
            if (channel >= 0)
                table[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(*target);
        }
    }
    return table;
}

// Takes one of three ways: a command per colour for Polaris512 heads with UsbChannelsMode 0, the
// complete table for boards that are not current, or a command per channel for current ones.
void SendSetPoints(device::CZorVanDeviceInterface& device, const PrintParam& p, const SetPoints& targets) {
    const auto& m = p.MachineSettings;
    // a target the page refuses never reaches a heater
    SetPoints s = targets;
    for (auto& v : s)
        v = v >= kTempMin && v <= kTempMax ? v : 0;
    if (m.CurrentPrinter.HeadManufacturer == "Polaris512" && m.UsbChannelsMode == 0) {
        // This way goes by colour and needs no channel lookup. A ColorNo other than 6 sends just
        // the first four targets.
        const int colours = m.HeadArrangement.ColorNo == 6 ? 6 : 4;
        for (int i = 0; i < colours; ++i)
            device.SendCommand(kFirstColourTarget + i, s[static_cast<std::size_t>(i)], -1, -1, -1, 0);
        return;
    }
    const bool current = IsCurrentBoardType(p);
    ChannelTargets table = ChannelTargetTable(p, s, current);
    if (!current) {
        // The whole table goes out in one transfer, including the zeros of channels without a
        // target.
        device.SendData(kTargetTableData, table);
        return;
    }
    // Channels with 0 are passed over, so a set point of 0 sends no command and does not reach the
    // board as a new target.
    for (int channel = 0; channel < kTempChannels; ++channel)
        if (table[static_cast<std::size_t>(channel)] != 0)
            device.SendCommand(kHeadTargetCommand, channel, table[static_cast<std::size_t>(channel)], -1, -1,
                               0);
}

// Builds the rows for CurTempReadouts. Both use CurTempWhiteRows, so the line between colour and
// white rows is the same in each.
std::vector<std::string> CurTempRowTexts(const PrintParam& p, const TempTable& t) {
    const auto& h = Heads(p);
    const int w = CurTempWhiteRows(p);
    const int colourRows = h.ColorNo - w;
    const int last = h.GroupNo - 1;
    const bool whiteByFour = w == 4 && h.GroupNo == 4 && h.WhiteHeadVerPos != 0;
    const bool eightWithFourWhite = h.ColorNo == 8 && (IsFourWhiteByFour(p) || IsFourWhiteTwoRowVarnish(p));
    return EachHeadRowTexts(p, [&](std::string& text, int r, int g, int channel) {
        const bool colourRow = r < colourRows;
        // The colour-white-colour mode has its own rules for gaps and separators and bypasses
        // everything below.
        if (h.PrintHeadRowCWCMode == 1) {
            AddCwcHead(text, colourRow, channel, g, last, t);
            return;
        }
        if (channel < 0) {
            text += kNoChannel;
            return;
        }
        // Leaves out groups 2 and 3 of a white row when four white rows of four groups are offset.
        if (!colourRow && whiteByFour && g >= 2)
            return;
        text += Value(At(t, channel));
        bool separator = g != last;
        // Offset white rows put a separator after group 0 only. With groups 2 and 3 left out, 31
        // and 32 read "31 , 32"; testing for the last group would leave a separator dangling after
        // 32.
        if (!colourRow && !eightWithFourWhite && h.WhiteHeadVerPos != 0 && h.WhiteHeadNoDummy == 0)
            separator = g == 0;
        if (separator)
            text += kSeparator;
    });
}

Readouts CurTempReadouts(const PrintParam& p, const std::vector<std::string>& rows) {
    const auto& h = Heads(p);
    const int w = CurTempWhiteRows(p);
    // Layouts where rows 4 to 7 mean four different things, so each row gets its own readout
    // instead of being joined with the others.
    if (h.ColorNo == 8 && (w == 0 || (w == 4 && (IsFourWhiteByFour(p) || IsFourWhiteTwoRowVarnish(p))))) {
        Readouts out;
        ColourReadouts(rows, out);
        out[kReadLC] = Joined(rows, {4});
        out[kReadLM] = Joined(rows, {5});
        out[kReadW] = Joined(rows, {6});
        out[kReadW6W7] = Joined(rows, {7});
        return out;
    }
    // The first four readouts take the colours, and the eight further rows are joined four by
    // four, as WhiteRowLabel names them in the matching mode.
    if (h.ColorNo == 12 && w == 8) {
        Readouts out;
        ColourReadouts(rows, out);
        out[kReadLC] = Joined(rows, {4, 5, 6, 7});
        out[kReadLM] = Joined(rows, {8, 9, 10, 11});
        return out;
    }
    // Past its light rows twelve colours read as ten.
    return RowReadouts(rows, h.ColorNo == 12 ? 10 : h.ColorNo, w);
}

std::vector<std::string> EightWhiteRowTexts(const PrintParam& p, const TempTable& t) {
    const auto& h = Heads(p);
    // Uses the fixed count of eight, not WhiteColorNo; EightWhiteReadouts splits the rows the same
    // way and must stay in step.
    const int colourRows = h.ColorNo - 8;
    const int last = h.GroupNo - 1;
    return EachHeadRowTexts(p, [&](std::string& text, int r, int g, int channel) {
        if (h.PrintHeadRowCWCMode == 1) {
            AddCwcHead(text, r < colourRows, channel, g, last, t);
        } else if (channel < 0) {
            text += kNoChannel;
        } else {
            text += Value(At(t, channel));
            if (g != last)
                text += kSeparator;
        }
    });
}

Readouts EightWhiteReadouts(const PrintParam& p, const std::vector<std::string>& rows) {
    const int colourRows = Heads(p).ColorNo - 8;
    Readouts out;
    ColourReadouts(rows, out);
    if (colourRows == 6) {
        out[kReadLC] = Joined(rows, {4});
        out[kReadLM] = Joined(rows, {5});
    }
    // With twelve colours the whites are rows 4 to 11, with fourteen rows 6 to 13. A row index
    // below 0 or past the end gives an empty readout through Joined.
    for (int i = 0; i < 8; ++i)
        out[kReadW1 + i] = Joined(rows, {colourRows + i});
    return out;
}

// Unlike the texts for current boards, a head without channel adds nothing here, neither a digit
// nor a separator.
std::vector<std::string> LegacyRowTexts(const PrintParam& p, const TempTable& t) {
    const auto& h = Heads(p);
    const int w = EffectiveWhiteRows(p);
    const int colourRows = h.ColorNo - w;
    const int last = h.GroupNo - 1;
    return EachHeadRowTexts(p, [&](std::string& text, int r, int g, int channel) {
        if (channel < 0)
            return;
        const bool colourRow = r < colourRows;
        // Applies to four white rows of four groups whatever WhiteHeadVerPos is, where
        // CurTempRowTexts also asks for an offset.
        if (!colourRow && w == 4 && h.GroupNo == 4 && g >= 2)
            return;
        text += Value(At(t, channel));
        // Colour rows and white rows without offset separate up to the last group; offset white
        // rows only after group 0.
        const bool separator = colourRow || h.WhiteHeadVerPos == 0 ? g != last : g == 0;
        if (separator)
            text += kSeparator;
    });
}

Readouts LegacyReadouts(const PrintParam& p, const std::vector<std::string>& rows) {
    // Must use the same white count as LegacyRowTexts, or rows would land in the wrong readouts.
    return RowReadouts(rows, Heads(p).ColorNo, EffectiveWhiteRows(p));
}

Readouts ComposeReadouts(const PrintParam& p, const TempTable& t, bool legacy) {
    // The legacy test comes first, so such a board is read by the legacy rules even with an
    // eight-white layout. Each row builder is paired with its own readout function, and they must
    // not be mixed.
    if (legacy)
        return LegacyReadouts(p, LegacyRowTexts(p, t));
    if (IsEightWhiteLayout(p))
        return EightWhiteReadouts(p, EightWhiteRowTexts(p, t));
    return CurTempReadouts(p, CurTempRowTexts(p, t));
}

} // namespace settings
