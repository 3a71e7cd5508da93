/*
 * Runs the media tightening dialog: it keeps the media list, sends fan, ratio, torque and feed
 * commands, and reads values back from the drives. The list in the parameters holds preset entries
 * first and custom ones after them, each as comma-separated text, while the dialog's items show
 * only the custom ones plus a closing "Custom..." item. Handlers change the shared state_ and the
 * parameters, with a selection offset by kMediaPresets to find its list entry. Open must run
 * first, as it repairs stored indexes and fills the items that other handlers rely on.
 */
#include "maintenance/tightenup.h"

#include "maintenance/lampdialogs.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/strings.h"

#include <algorithm>
#include <cstdio>

namespace maintenance {

namespace {

constexpr int kTorqueQuestion = 4202;
constexpr int kImportWarning = 167;
constexpr int kTensionCommand = 352;
constexpr int kRead = 3;
constexpr int kWrite = 6;
constexpr int kReadReply = 352;
constexpr int kDriveWriteReply = 62241; // the write answers of nodes 1 and 2
constexpr int kTightenCommand = 6000;
constexpr int kLoosenCommand = 6001;

void Tell(const std::string& text) {
    platform::ShowMessageBox("", text);
}

void Tell(int text) {
    Tell(TightenText(text));
}

// The format comes from the text resources, so the arguments must match its placeholders in number
// and type. Results longer than 511 characters are cut.
template <typename... Args> std::string Formatted(int text, Args... args) {
    const std::string format = TightenText(text);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
    return buffer;
}

bool InRange(int value, int high) {
    return value >= 0 && value <= high;
}

} // namespace

// ---- entries ----

MediaEntry ParseMediaEntry(std::string_view text) {
    MediaEntry entry;
    // The name runs to the first comma, then six numbers follow in the order ratio, four fans,
    // torque. Missing numbers become 0: "Canvas,10,50" gives ratio 10, first fan 50 and zeros for
    // the rest. Text after the sixth number is ignored.
    auto cut = text.find(',');
    entry.name = std::string(text.substr(0, cut));
    std::string_view rest = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    int* numbers[] = {&entry.ratio,   &entry.fans[0], &entry.fans[1],
                      &entry.fans[2], &entry.fans[3], &entry.torque};
    for (int* number : numbers) {
        *number = rest.empty() ? 0 : platform::profile::ParseDecimalInt(rest);
        cut = rest.find(',');
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    return entry;
}

// The field order must match ParseMediaEntry. The name is written without escaping, so a comma in
// it would shift the numbers; MediaNameUsable refuses such names.
std::string FormatMediaEntry(const MediaEntry& e) {
    return e.name + "," + std::to_string(e.ratio) + "," + std::to_string(e.fans[0]) + "," +
           std::to_string(e.fans[1]) + "," + std::to_string(e.fans[2]) + "," + std::to_string(e.fans[3]) +
           "," + std::to_string(e.torque);
}

bool MediaNameUsable(std::string_view name) {
    if (name.empty())
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast keeps bytes from 0x80 up usable: as a signed char they would be negative and
        // count as control characters, which would refuse names with non-ASCII letters. The comma
        // and "&" are refused because they separate fields and entries.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == ',' || c == '&' || c == '=' || c == '[' || c == ']';
    });
}

bool MediaEntryUsable(const MediaEntry& e) {
    return MediaNameUsable(e.name) && InRange(e.ratio, kRatioMax) && InRange(e.torque, kPercentMax) &&
           std::all_of(e.fans.begin(), e.fans.end(), [](int fan) { return InRange(fan, kPercentMax); });
}

std::string TightenText(int text) {
    return res::LoadString(res::DialogTextId(kTightenDialog, res::kStaticTexts + text));
}

TensionSeries SeriesOf(const PrintParam& p) {
    const std::string& series = p.MachineSettings.CurrentPrinter.PrinterSeries;
    if (series == "VY")
        return TensionSeries::VY;
    if (series == "RV")
        return TensionSeries::RV;
    return TensionSeries::Other;
}

// The result bounds the fan loops, so a series with 0 fans is sent no fan commands.
int FanCount(TensionSeries series) {
    switch (series) {
    case TensionSeries::VY:
        return 1;
    case TensionSeries::RV:
        return 4;
    default:
        return 0;
    }
}

// ---- the export file ----

MediaImport ReadMediaListValue(std::string_view value) {
    MediaImport import;
    std::vector<std::string_view> pieces;
    // A trailing "&" adds no piece, because the loop ends on the empty rest. A doubled one, as in
    // "a&&b", makes an empty piece in the middle, which is refused later for its empty name.
    while (!value.empty()) {
        const auto cut = value.find('&');
        pieces.push_back(value.substr(0, cut));
        value = cut == std::string_view::npos ? std::string_view{} : value.substr(cut + 1);
    }
    // The first kMediaPresets positions are reserved for presets and custom entries are indexed
    // behind them, so a shorter list cannot be used.
    if (pieces.size() < static_cast<std::size_t>(kMediaPresets)) {
        import.refusal = TightenText(kImportTooFewText);
        return import;
    }
    if (pieces.size() > static_cast<std::size_t>(kTightenPaperTableSize)) {
        import.refusal = Formatted(kImportTooManyText, kTightenPaperTableSize);
        return import;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const MediaEntry entry = ParseMediaEntry(pieces[i]);
        // One unusable entry refuses the whole import, and the entries gathered so far are dropped
        // so that no partial list gets out. The message counts from 1.
        if (!MediaEntryUsable(entry)) {
            import.refusal = Formatted(kImportBadEntryText, static_cast<int>(i + 1));
            import.entries.clear();
            return import;
        }
        import.entries.push_back(FormatMediaEntry(entry));
    }
    return import;
}

std::string ReadMediaListFile(const std::string& file) {
    platform::profile::IniDocument document;
    // An unreadable file and a missing key both give an empty string, which ReadMediaListValue
    // splits into zero pieces.
    if (!document.Load(file))
        return {};
    return document.Get(kTightenPaperListKey, kTightenPaperListKey).value_or(std::string{});
}

// ---- the dialog ----

TightenUpRules::TightenUpRules(PrintParam& param, BoardTalk& talk, TightenUpView& view)
    : param_(param), talk_(talk), view_(view) {}

std::vector<std::string>& TightenUpRules::List() {
    return param_.PrintModeLists.TightenPaperList;
}

// Relies on the "Custom..." item being last; code that adds items must keep it there.
bool TightenUpRules::CustomItemSelected() const {
    return state_.selection == static_cast<int>(state_.items.size()) - 1;
}

void TightenUpRules::FillItems() {
    state_.items.clear();
    const auto& list = List();
    // Skips the presets, so item i stands for list position i + kMediaPresets. Add and Delete
    // change both sides together to keep this true.
    for (std::size_t i = kMediaPresets; i < list.size(); ++i)
        state_.items.push_back(ParseMediaEntry(list[i]).name);
    state_.items.push_back(TightenText(kCustomItemText));
}

// A position outside the list leaves the fields as they are. Without withTorque the torque field
// keeps its present value.
void TightenUpRules::ShowEntry(int listPosition, bool withTorque) {
    const auto& list = List();
    if (listPosition < 0 || listPosition >= static_cast<int>(list.size()))
        return;
    const MediaEntry entry = ParseMediaEntry(list[static_cast<std::size_t>(listPosition)]);
    auto& f = state_.fields;
    f.name = entry.name;
    f.ratio = entry.ratio;
    f.fans = entry.fans;
    if (withTorque)
        f.torque = entry.torque;
    state_.ratioBlank = false;
}

void TightenUpRules::EnableFans(bool on) {
    // a VY machine has one fan: the fields of fans 2 to 4 stay off
    const int usable = Series() == TensionSeries::VY ? 1 : 4;
    for (int i = 0; i < 4; ++i)
        state_.fanEnabled[static_cast<std::size_t>(i)] = on && i < usable;
}

// Leaves the torque field alone: SelectItem sets its starting value itself, while Delete keeps
// what was shown.
void TightenUpRules::PrepareNewEntry() {
    auto& f = state_.fields;
    f.name.clear();
    f.ratio = 0;
    state_.ratioBlank = false;
    f.fans.fill(kNewFanSpeed);
    state_.nameEnabled = state_.ratioEnabled = state_.addEnabled = true;
    EnableFans(true);
    state_.deleteEnabled = state_.editEnabled = false;
}

void TightenUpRules::Open() {
    auto& m = param_.MachineSettings;
    auto& f = state_.fields;
    f.distance = m.TightenPaperLength;
    f.fansBeforePrint = m.TightenPaperTurnOnFansBfPrint != 0;
    state_.listEnabled = state_.nameEnabled = state_.ratioEnabled = false;
    state_.addEnabled = state_.editEnabled = state_.deleteEnabled = false;
    EnableFans(false);
    // An out-of-range media type from the settings is replaced in memory, because it is used
    // further down to choose what is enabled.
    if (m.TightenPaperIndex > kCustomMedia || m.TightenPaperIndex < 0)
        m.TightenPaperIndex = kSoftMedia;
    // With 3 custom entries the valid indexes are 0 to 2, so a stored 5 or -1 becomes 0. Without
    // custom entries the index is -1.
    const int customs = static_cast<int>(List().size()) - kMediaPresets;
    if (customs <= 0) {
        m.TightenPaperCustomIndex = -1;
    } else if (m.TightenPaperCustomIndex > customs - 1 || m.TightenPaperCustomIndex < 0) {
        m.TightenPaperCustomIndex = 0;
    }
    FillItems();
    // Without custom entries, item 0 is the "Custom..." item itself, so 0 is a valid selection in
    // both cases.
    state_.selection = customs <= 0 ? 0 : m.TightenPaperCustomIndex;
    f.mediaType = m.TightenPaperIndex;
    if (f.mediaType == kCustomMedia) {
        state_.listEnabled = state_.deleteEnabled = state_.editEnabled = true;
        if (OnlyCustomItem()) {
            f.name.clear();
            state_.ratioBlank = true;
            state_.nameEnabled = state_.ratioEnabled = true;
            state_.editEnabled = false;
        }
    }
    // The selected custom entry fills the fields even when a preset type is active; the list and
    // its fields are then merely disabled.
    if (!OnlyCustomItem())
        ShowEntry(m.TightenPaperCustomIndex + kMediaPresets, true);
    state_.rearRowEnabled = Series() == TensionSeries::VY;
    state_.frontTension = state_.rearTension = state_.currentRatio = 0;
    state_.fanStates.fill("0");
}

// ---- the drives ----

std::optional<std::uint32_t> TightenUpRules::ReadRegister(int node, int reg, int timeoutMs) {
    // An empty result means that no answer came within the timeout; the callers decide whether to
    // report it.
    const auto reply = talk_.Ask(kReadReply, timeoutMs, kTensionCommand, kRead, node, reg);
    if (!reply)
        return std::nullopt;
    return LittleEndian32(reply->TensionData);
}

std::optional<std::uint8_t> TightenUpRules::WriteRegister(int node, int reg, int value) {
    // The answers of both drives share one reply code, so the status byte is taken from the array
    // belonging to the node that was written. ReportWrite treats 0 as success.
    const auto reply = talk_.Ask(kDriveWriteReply, kAnswerMs, kTensionCommand, kWrite, node, reg, value);
    if (!reply)
        return std::nullopt;
    return node == kFrontNode ? reply->TensionReply1[2] : reply->TensionReply2[2];
}

void TightenUpRules::ReportWrite(std::optional<std::uint8_t> status, int errorText, int successText) {
    if (!status)
        Tell(kTimeOutText);
    else if (*status != 0)
        Tell(Formatted(errorText, static_cast<unsigned>(*status)));
    else
        Tell(successText);
}

void TightenUpRules::ReadTension(int node) {
    // A timeout leaves the last reading on display without a message. The 32 bits are taken as
    // signed, so 0xFFFFFFFE shows as -2.
    const auto value = ReadRegister(node, kTensionRegister, kReadingMs);
    if (!value)
        return;
    (node == kFrontNode ? state_.frontTension : state_.rearTension) = static_cast<std::int32_t>(*value);
}

void TightenUpRules::Tighten(bool loosen) {
    const int distance = state_.fields.distance;
    // An out-of-range distance ends the call silently, before anything is sent.
    if (!InRange(distance, kDistanceMax))
        return;
    const double mmPerPulse = GetAdjustedMmPerPulseY(param_);
    const auto pulses = LampPulses(distance, mmPerPulse);
    // Without a usable pulse length the distance cannot be converted, so the command is refused
    // while the buttons and timers are still untouched.
    if (!pulses) {
        params::WriteLog(params::kCommandLog,
                         "Media tightening refused: adjusted MmPerPulseY is " + std::to_string(mmPerPulse));
        Tell(kPulseLengthText);
        return;
    }
    // The pressed button goes off after the command and stays off until OnTimer turns it on again.
    // The timer starts before the tension is read, so a slow or absent answer does not delay its
    // start.
    talk_.Send(loosen ? kLoosenCommand : kTightenCommand, *pulses);
    (loosen ? state_.loosenEnabled : state_.tightenEnabled) = false;
    view_.StartTimer(loosen ? kLoosenTimer : kTightenTimer, kTimerMs);
    ReadTension(kFrontNode);
}

void TightenUpRules::OnTimer(int id) {
    switch (id) {
    case kTightenTimer:
    case kLoosenTimer:
        // The button is enabled again whether or not this reading is answered; otherwise a lost
        // answer would leave it off.
        ReadTension(kFrontNode);
        (id == kLoosenTimer ? state_.loosenEnabled : state_.tightenEnabled) = true;
        break;
    case kTorqueTimer:
        ReadTension(kRearNode);
        break;
    default:
        break;
    }
}

// ---- the media list ----

bool TightenUpRules::FieldsUsable(bool withTorque) const {
    const auto& f = state_.fields;
    // The first failed check shows its own message, so callers simply return on false. An empty
    // name asks for a value, an unusable one is refused.
    if (!MediaNameUsable(f.name)) {
        Tell(f.name.empty() ? kAddValueText : kNameRefusedText);
        return false;
    }
    if (withTorque && !InRange(f.torque, kPercentMax)) {
        Tell(kRangeText);
        return false;
    }
    return true;
}

bool TightenUpRules::RewriteSelected() {
    if (!FieldsUsable(true))
        return false;
    const auto& f = state_.fields;
    const MediaEntry entry{f.name, f.ratio, f.fans, f.torque};
    // Callers must rule out a negative selection, since -1 would land on the last preset. The
    // "Custom..." item falls just past the list's end and is turned away by the check below: with
    // 3 custom entries, selection 3 equals the list size after the offset.
    const std::size_t position = static_cast<std::size_t>(state_.selection + kMediaPresets);
    if (position >= List().size())
        return false;
    List()[position] = FormatMediaEntry(entry);
    // The item text must follow the stored name, or the list shown would differ from the entries
    // behind it.
    state_.items[static_cast<std::size_t>(state_.selection)] = entry.name;
    return true;
}

bool TightenUpRules::TakeCustomSelection() {
    auto& m = param_.MachineSettings;
    // When "Custom..." is the only item, the stored index is also reset to -1, the value Open uses
    // for no custom entries. In the other refused case the stored index is kept.
    if (OnlyCustomItem()) {
        m.TightenPaperCustomIndex = -1;
        Tell(kAddValueText);
        return false;
    }
    if (CustomItemSelected() || state_.selection < 0) {
        Tell(kAddValueText);
        return false;
    }
    m.TightenPaperCustomIndex = state_.selection;
    return true;
}

void TightenUpRules::SendFans(const MediaEntry& entry) {
    const TensionSeries series = Series();
    const int fans = FanCount(series);
    // The single VY fan is set running whatever its speed. On the other path all speeds are
    // written first, and then each fan is run or stopped depending on whether its speed is 0.
    // These commands are sent without asking for an answer.
    if (series == TensionSeries::VY) {
        talk_.Send(kTensionCommand, kWrite, kFirstFanNode, kFanSpeedRegister, entry.fans[0]);
        talk_.Send(kTensionCommand, kWrite, kFirstFanNode, kFanRunRegister, kFanRun);
        return;
    }
    for (int i = 0; i < fans; ++i)
        talk_.Send(kTensionCommand, kWrite, kFirstFanNode + i, kFanSpeedRegister,
                   entry.fans[static_cast<std::size_t>(i)]);
    for (int i = 0; i < fans; ++i)
        talk_.Send(kTensionCommand, kWrite, kFirstFanNode + i, kFanRunRegister,
                   entry.fans[static_cast<std::size_t>(i)] != 0 ? kFanRun : kFanStop);
}

void TightenUpRules::Apply() {
    auto& m = param_.MachineSettings;
    const int type = state_.fields.mediaType;
    m.TightenPaperIndex = type;
    // TakeCustomSelection must come first: it rejects the "Custom..." item and a negative
    // selection before RewriteSelected uses the selection as a position. If either fails, nothing
    // is saved or sent.
    if (type == kCustomMedia && (!TakeCustomSelection() || !RewriteSelected()))
        return;
    SaveParam();
    // A preset's type number is itself its list position, while a custom index needs the offset.
    const int position = type == kCustomMedia ? m.TightenPaperCustomIndex + kMediaPresets : type;
    if (position < 0 || position >= static_cast<int>(List().size()))
        return;
    const MediaEntry entry = ParseMediaEntry(List()[static_cast<std::size_t>(position)]);
    SendFans(entry);
    // The drive holds the ratio as its distance below kRatioBase; ReadCurrentState subtracts again
    // to get the shown value.
    if (Series() == TensionSeries::VY)
        ReportWrite(WriteRegister(kFrontNode, kRatioRegister, kRatioBase - entry.ratio), kRatioErrorText,
                    kRatioSuccessText);
}

bool TightenUpRules::Ok() {
    auto& m = param_.MachineSettings;
    m.TightenPaperIndex = state_.fields.mediaType;
    // Only the choice of entry is taken here. Edited name, ratio, fan and torque fields are not
    // written to the list; Apply and SetTorque do that. False tells the caller that the choice was
    // not accepted.
    if (m.TightenPaperIndex == kCustomMedia && !TakeCustomSelection())
        return false;
    // The list selection is remembered for preset types too, so it is there again when the custom
    // type is next chosen.
    if (!OnlyCustomItem() && !CustomItemSelected() && state_.selection >= 0)
        m.TightenPaperCustomIndex = state_.selection;
    m.TightenPaperLength = state_.fields.distance;
    m.TightenPaperTurnOnFansBfPrint = state_.fields.fansBeforePrint ? 1 : 0;
    SaveParam();
    return true;
}

void TightenUpRules::SetTorque() {
    const int torque = state_.fields.torque;
    if (!InRange(torque, kPercentMax)) {
        Tell(kRangeText);
        return;
    }
    // A low torque is valid but needs a Yes; another answer ends the call before anything is
    // stored or sent.
    if (torque < kTorqueAdvisedMin &&
        platform::ShowMessageBox("", res::LoadString(kTorqueQuestion), platform::MessageButtons::YesNo) !=
            platform::MessageAnswer::Yes)
        return;
    // The torque goes into a list entry only when a stored custom one is selected. For presets and
    // "Custom..." it is just sent to the drive.
    if (state_.fields.mediaType == kCustomMedia && !OnlyCustomItem() && !CustomItemSelected() &&
        state_.selection >= 0) {
        if (!RewriteSelected())
            return;
        param_.MachineSettings.TightenPaperCustomIndex = state_.selection;
    }
    // Saving comes before the drive is asked, so an entry keeps its new torque even when the write
    // times out or is refused.
    SaveParam();
    const auto status = WriteRegister(kRearNode, kTorqueRegister, torque);
    ReportWrite(status, kTorqueErrorText, kTorqueSuccessText);
    // The rear tension is followed up only after the drive has accepted the torque.
    if (status && *status == 0) {
        view_.StartTimer(kTorqueTimer, kTimerMs);
        ReadTension(kRearNode);
    }
}

void TightenUpRules::SelectMediaType(int type) {
    state_.fields.mediaType = type;
    if (type != kCustomMedia) {
        state_.listEnabled = state_.nameEnabled = state_.ratioEnabled = false;
        state_.addEnabled = state_.editEnabled = state_.deleteEnabled = false;
        EnableFans(false);
        return;
    }
    state_.listEnabled = true;
    // On "Custom..." the fields open for a new entry with Add available; on a stored entry they
    // stay locked and Edit and Delete are offered instead.
    const bool fresh = CustomItemSelected();
    state_.nameEnabled = state_.ratioEnabled = state_.addEnabled = fresh;
    state_.deleteEnabled = state_.editEnabled = !fresh;
    EnableFans(fresh);
    if (fresh) {
        state_.fields.ratio = 0;
        state_.ratioBlank = false;
    }
}

void TightenUpRules::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(state_.items.size()))
        return;
    state_.selection = index;
    if (CustomItemSelected()) {
        PrepareNewEntry();
        state_.fields.torque = kNewTorque;
        return;
    }
    state_.nameEnabled = state_.ratioEnabled = state_.addEnabled = false;
    state_.deleteEnabled = state_.editEnabled = true;
    // The index changes in memory at once, before Apply or Ok is pressed.
    param_.MachineSettings.TightenPaperCustomIndex = index;
    ShowEntry(index + kMediaPresets, true);
    EnableFans(false);
}

void TightenUpRules::Add() {
    if (!CustomItemSelected())
        return;
    if (!FieldsUsable(true))
        return;
    // The limit counts the presets as well, because they share the list.
    if (List().size() >= static_cast<std::size_t>(kTightenPaperTableSize)) {
        Tell(Formatted(kListFullText, kTightenPaperTableSize));
        return;
    }
    const auto& f = state_.fields;
    List().push_back(FormatMediaEntry({f.name, f.ratio, f.fans, f.torque}));
    // Inserted before the last item so that "Custom..." stays at the end. With A and "Custom..."
    // shown, adding B makes three items and the selection becomes 3 - 2 = 1, which is B.
    state_.items.insert(state_.items.end() - 1, f.name);
    state_.selection = static_cast<int>(state_.items.size()) - 2;
    state_.nameEnabled = state_.ratioEnabled = state_.addEnabled = false;
    EnableFans(false);
    state_.deleteEnabled = state_.editEnabled = true;
    SaveParam();
}

// Only unlocks the fields; the changes reach the list when Apply or SetTorque rewrites the
// selected entry.
void TightenUpRules::Edit() {
    state_.nameEnabled = state_.ratioEnabled = true;
    EnableFans(true);
}

void TightenUpRules::Delete() {
    if (CustomItemSelected() || state_.selection < 0)
        return;
    if (platform::ShowMessageBox("", TightenText(kDeleteMediaText), platform::MessageButtons::YesNo) !=
        platform::MessageAnswer::Yes)
        return;
    const int deleted = state_.selection;
    // The item and its list entry must go together, the latter shifted past the presets, or the
    // later names would point at the wrong entries.
    state_.items.erase(state_.items.begin() + deleted);
    List().erase(List().begin() + deleted + kMediaPresets);
    EnableFans(false);
    if (OnlyCustomItem()) {
        state_.selection = 0;
        PrepareNewEntry();
        return;
    }
    state_.editEnabled = true;
    // the item now at the deleted place may be "Custom...": then the entry before it
    state_.selection = CustomItemSelected() ? deleted - 1 : deleted;
    // With A, B and C, deleting B keeps index 1, which is now C, while deleting C steps back to
    // index 1, which is B.
    param_.MachineSettings.TightenPaperCustomIndex = state_.selection;
    ShowEntry(state_.selection + kMediaPresets, false);
    state_.nameEnabled = state_.ratioEnabled = false;
}

// ---- fans and state ----

void TightenUpRules::FansOff() {
    // Clears only the run registers; the speeds set in the fans are not rewritten.
    for (int i = 0; i < FanCount(Series()); ++i)
        talk_.Send(kTensionCommand, kWrite, kFirstFanNode + i, kFanRunRegister, kFanStop);
}

void TightenUpRules::ReadCurrentState() {
    const TensionSeries series = Series();
    std::int64_t ratio = state_.currentRatio;
    if (series == TensionSeries::VY) {
        const auto value = ReadRegister(kFrontNode, kRatioRegister, kAnswerMs);
        if (!value) {
            Tell(kTimeOutText);
            return;
        }
        // The raw value is unsigned, so it is checked against kRatioReadMax and widened before the
        // subtraction, which could otherwise wrap. A reading above the limit gives -1.
        ratio = *value <= kRatioReadMax ? kRatioBase - static_cast<std::int64_t>(*value) : -1;
    }
    // Results are collected in copies and assigned together at the end, so a timeout halfway
    // leaves the whole previous state on display.
    std::array<std::string, 4> states = state_.fanStates;
    for (int i = 0; i < FanCount(series); ++i) {
        const auto running = ReadRegister(kFirstFanNode + i, kFanStateRegister, kAnswerMs);
        // The speed is asked for only after the run state has been answered, so a silent fan costs
        // one timeout and one message.
        const auto speed =
            running ? ReadRegister(kFirstFanNode + i, kFanSpeedReadRegister, kAnswerMs) : std::nullopt;
        if (!speed) {
            Tell(kTimeOutText);
            return;
        }
        const std::string onOff = TightenText(*running == kFanRunning ? kFanOnText : kFanOffText);
        // A speed above kPercentMax is not shown as a number; the error text, with the on or off
        // word in it, takes its place.
        states[static_cast<std::size_t>(i)] = *speed <= static_cast<std::uint32_t>(kPercentMax)
                                                  ? onOff + " " + std::to_string(*speed)
                                                  : Formatted(kFanErrorText, onOff.c_str());
    }
    state_.currentRatio = ratio;
    state_.fanStates = states;
}

// ---- export and import ----

bool TightenUpRules::Export(const std::string& file) {
    std::string value;
    // Joins the entries, presets included, with "&", the form that ReadMediaListValue splits
    // again.
    for (const auto& entry : List())
        value += (value.empty() ? "" : "&") + entry;
    if (platform::profile::WriteString(file, kTightenPaperListKey, kTightenPaperListKey, value))
        return true;
    params::WriteLog(params::kCommandLog, "Media list export failed: " + file);
    Tell(Formatted(kExportFailedText, file.c_str()));
    return false;
}

bool TightenUpRules::Import(const std::function<std::optional<std::string>()>& chooseFile) {
    if (platform::ShowMessageBox("", res::LoadString(kImportWarning), platform::MessageButtons::OkCancel) !=
        platform::MessageAnswer::Ok)
        return false;
    // The file is asked for only after the warning is accepted; an empty callback counts as no
    // file chosen.
    const auto file = chooseFile ? chooseFile() : std::nullopt;
    if (!file)
        return false;
    MediaImport import = ReadMediaListValue(ReadMediaListFile(*file));
    if (!import.refusal.empty()) {
        Tell(import.refusal);
        return false;
    }
    // The list, presets included, is replaced only once the whole file has been accepted, so a
    // refusal leaves the old list in place.
    List() = std::move(import.entries);
    param_.MachineSettings.TightenPaperCustomIndex = 0;
    SaveParam();
    FillItems();
    state_.selection = 0;
    if (!OnlyCustomItem())
        ShowEntry(kMediaPresets, true);
    // The enabled controls depend on the new items: if the file held only presets, item 0 is
    // "Custom..." and a custom media type opens the fields for a new entry.
    SelectMediaType(state_.fields.mediaType);
    return true;
}

} // namespace maintenance
