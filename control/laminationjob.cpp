/*
 * Prints a stack of layers one after another, each with its own colour, white, lamp, speed and
 * feather settings. Layer schemes are read from and written to an ini file, and the same layer
 * records feed the cells of a list. A worker thread saves the current settings, then for each
 * layer applies its values, starts the print and waits for the machine. Its changes to shared
 * settings go through OnOwner, which posts them to the owner and holds ownerLock_ against
 * StopThread. Whoever takes LaminationRunningFlag from 1 to 0, the worker's last step or
 * StopThread, restores the saved settings.
 */
#include "control/laminationjob.h"

#include "control/uvlamps.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/programfolder.h"
#include "platform/slicedwait.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <utility>

namespace control {

namespace {

using Field = std::int32_t OneLayerConfig::*;

// The fields behind list columns 1-12, in the record's order.
constexpr Field kColumnFields[] = {
    &OneLayerConfig::UseColor,        &OneLayerConfig::UseWhite1,       &OneLayerConfig::UseWhite2,
    &OneLayerConfig::UseWhite3,       &OneLayerConfig::UseWhite4,       &OneLayerConfig::UVlight,
    &OneLayerConfig::PrintResolution, &OneLayerConfig::WetherSingleWay, &OneLayerConfig::WetherNegtive,
    &OneLayerConfig::PrintSpeed,      &OneLayerConfig::WetherFeather,   &OneLayerConfig::FeatherLineNum,
};
// Columns count from 1, so this is the last entry of kColumnFields, FeatherLineNum.
constexpr int kFeatherLinesColumn = 12;

// The scheme file's key of each field; the layer number follows the prefix.
constexpr const char* kLayerKeyPrefixes[] = {
    "UseColor",        "UseWhite1_",      "UseWhite2_",    "UseWhite3_", "UseWhite4_",    "UVlight",
    "PrintResolution", "WetherSingleWay", "WetherNegtive", "PrintSpeed", "WetherFeather", "FeatherLineNum",
};
// Both tables are walked with one index, so their order must match as well; this check sees only
// their lengths.
static_assert(std::size(kColumnFields) == std::size(kLayerKeyPrefixes));

constexpr int kLampModes = 5;
constexpr int kLampModeTexts[kLampModes] = {62014, 62015, 62016, 62017, 62018};
constexpr int kForwardText = 62008;
constexpr int kReverseText = 62009;

// The profile functions read into a 260-character buffer.
constexpr std::size_t kValueBuffer = 259;
// A damaged count must not size the list beyond what an operator could ever build.
constexpr int kMaxLayers = 255;
// Waits are cut into slices of at most this length so that a stop is noticed soon, however long
// the poll interval is.
constexpr int kWaitSliceMs = 50;

std::string SchemeSection(int scheme) {
    return "SavedLayers" + std::to_string(scheme);
}

// The fallback is used only when the document has no such value; longer text is cut to 259
// characters.
std::string ReadValue(const platform::profile::IniDocument& doc, const std::string& section,
                      const std::string& key, const char* fallback) {
    std::string value = doc.Get(section, key).value_or(fallback);
    if (value.size() > kValueBuffer)
        value.resize(kValueBuffer);
    return value;
}

int ReadNumber(const platform::profile::IniDocument& doc, const std::string& section,
               const std::string& key) {
    return platform::profile::ParseDecimalInt(ReadValue(doc, section, key, "0"));
}

// Half of all holes over the groups: 400 holes in 4 groups allow 800 feather lines.
int FeatherLineLimit(const PrintParam& p) {
    const auto& h = p.MachineSettings.HeadArrangement;
    return SaturatingProduct(h.HeadHoleNo, h.GroupNo) / 2;
}

bool InList(std::size_t size, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// An entry of a display list as the list column shows it (res::ListEntryText): past the end the first
// entry.
std::string ListCell(const StringList& list, int value) {
    // front() below needs at least one entry.
    if (list.empty())
        return {};
    return res::ListEntryText(InList(list.size(), value) ? list[static_cast<std::size_t>(value)]
                                                         : list.front());
}

// Null means that the column has no display list in the parameters: its texts are fixed or it is a
// plain number.
const StringList* ColumnList(const PrintParam& p, int column) {
    const auto& lists = p.PrintModeLists;
    switch (column) {
    case 7:
        return &lists.PrintTypeDisplayList;
    case 8:
        return &lists.DirectionList;
    case 10:
        return &lists.SpeedDisplayList;
    default:
        return nullptr;
    }
}

// Column 11 holds the feather mode, which ApplyLayer uses as a list index; in the list any value
// but 0 reads as yes.
bool IsYesNoColumn(int column) {
    return (column >= 1 && column <= 5) || column == 11;
}

// An index outside the list changes nothing, so callers can pass on a head index without testing
// it first.
void SetEntry(IntList& list, int index, int value) {
    if (InList(list.size(), index))
        list[static_cast<std::size_t>(index)] = value;
}

int EntryOr0(const IntList& list, int index) {
    return InList(list.size(), index) ? list[static_cast<std::size_t>(index)] : 0;
}

// k runs from 0 to 3 for UseWhite1 to UseWhite4; the 1 skips UseColor at the head of the table.
std::int32_t OneLayerConfig::*WhiteField(int k) {
    return kColumnFields[1 + k];
}

bool TwoWhiteGroupsRule(const HeadArrangementRecord& h) {
    return (h.ColorNo == 6 || h.ColorNo == 8 || h.ColorNo == 10) && h.GroupNo == 4 && h.WhiteHeadVerPos != 0;
}

bool EightWhiteRows(const HeadArrangementRecord& h) {
    return h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8;
}

// Spreads the layer's few switches over the per-head IsPrinted list. White rows are the last
// WhiteColorNo rows, starting at row w; rows below w follow UseColor. The white rows are set
// first, then the loop over the head order sets the colour heads.
void ApplyHeadSwitches(const PrintParam& p, IntList& printed, const OneLayerConfig& layer) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const int w = h.ColorNo - h.WhiteColorNo;
    // no group can hold a head beyond the head order's entries, whatever GroupNo says
    const int groupNo = std::min<int>(h.GroupNo, static_cast<int>(h.HeadArrayOrder.size()));
    // Eight white rows share four switches, two neighbouring rows each. With 12 rows, 8 of them
    // white, w is 4, so UseWhite2 (k = 1) drives rows 6 and 7.
    if (EightWhiteRows(h)) {
        for (int g = 0; g < groupNo; ++g)
            for (int k = 0; k < 4; ++k) {
                SetEntry(printed, GetHeadIndex(p, w + 2 * k, g), layer.*WhiteField(k));
                SetEntry(printed, GetHeadIndex(p, w + 2 * k + 1, g), layer.*WhiteField(k));
            }
    } else {
        // Under this rule just groups 0 and 1 are written for white; the white heads of groups 2
        // and 3 keep the state they had.
        const int groups = TwoWhiteGroupsRule(h) ? std::min(2, groupNo) : groupNo;
        for (int k = 0; k < 4 && k < h.WhiteColorNo; ++k)
            for (int g = 0; g < groups; ++g) {
                // In this mode groups 2 and 3 print white and the other groups do not; the colour
                // loop below does the reverse for those two groups.
                const bool prints = h.PrintHeadRowCWCMode != 1 || g == 2 || g == 3;
                SetEntry(printed, GetHeadIndex(p, w + k, g), prints ? layer.*WhiteField(k) : 0);
            }
    }
    const int heads = SaturatingProduct(h.ColorNo, h.GroupNo);
    // Bounded by the head order's real length as well, since ColorNo times GroupNo may claim more
    // heads than it lists.
    for (int head = 0; head < heads && InList(h.HeadArrayOrder.size(), head); ++head) {
        int row = 0;
        int group = 0;
        ParseIntPair(h.HeadArrayOrder[static_cast<std::size_t>(head)], row, group);
        // White heads were settled above and must not be overwritten with the colour switch.
        if (row >= w)
            continue;
        const bool off = h.PrintHeadRowCWCMode == 1 && (group == 2 || group == 3);
        SetEntry(printed, head, off ? 0 : layer.UseColor);
    }
}

// Goes the other way from ApplyHeadSwitches by sampling one head per white row. Differences
// between groups are lost in this, which is why SaveTaskSettings also keeps the whole IsPrinted
// list.
void ReadHeadSwitches(const PrintParam& p, OneLayerConfig& s) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const int w = h.ColorNo - h.WhiteColorNo;
    const auto& printed = h.IsPrinted;
    if (h.PrintHeadRowCWCMode != 1 && EightWhiteRows(h)) {
        for (int k = 0; k < 4; ++k)
            s.*WhiteField(k) = EntryOr0(printed, GetHeadIndex(p, w + 2 * k, 0));
    } else {
        // When PrintHeadRowCWCMode is 1, ApplyHeadSwitches turns white off in groups 0 and 1, so
        // group 2 is the first that can show the switch.
        const int group = h.PrintHeadRowCWCMode == 1 ? 2 : 0;
        for (int k = 0; k < 4 && k < h.WhiteColorNo; ++k)
            s.*WhiteField(k) = EntryOr0(printed, GetHeadIndex(p, w + k, group));
    }
    s.UseColor = EntryOr0(printed, 0);
}

std::string Numbered(const std::string& what, int value) {
    return what + " " + std::to_string(value);
}

// GetInstance and DestroyInstance share this one holder; after a destroy it is empty and the next
// GetInstance builds a new job.
std::unique_ptr<LaminationJob>& Instance() {
    static std::unique_ptr<LaminationJob> job;
    return job;
}

} // namespace

// Returns the first value that the current printer settings cannot take, as text for the operator,
// or an empty string when the layer fits. StartChecks runs it over all layers before a job begins,
// because a stored scheme may hold indexes that the present lists lack.
std::string LayerMisfit(const PrintParam& p, const OneLayerConfig& layer) {
    const auto& lists = p.PrintModeLists;
    const auto& h = p.MachineSettings.HeadArrangement;
    if (layer.UVlight < 0 || layer.UVlight >= kLampModes)
        return Numbered("lamp mode", layer.UVlight);
    int resolution = 0;
    int pass = 0;
    int third = 0;
    // The order matters: GetPrintTypeParam has to fill resolution and pass before they are tested
    // against their lists.
    if (!InList(lists.PrintTypeDisplayList.size(), layer.PrintResolution) ||
        !GetPrintTypeParam(p, layer.PrintResolution, resolution, pass, third) ||
        !InList(lists.ResolutionList.size(), resolution) || !InList(lists.PassList.size(), pass))
        return Numbered("print type", layer.PrintResolution);
    if (!InList(lists.DirectionList.size(), layer.WetherSingleWay))
        return Numbered("direction", layer.WetherSingleWay);
    if (!InList(lists.SpeedDisplayList.size(), layer.PrintSpeed))
        return Numbered("speed", layer.PrintSpeed);
    if (layer.WetherNegtive < 0 || layer.WetherNegtive > 1)
        return Numbered("Y direction", layer.WetherNegtive);
    if (!InList(p.MachineSettings.FeatherSetting.FeatherLinesList.size(), layer.WetherFeather))
        return Numbered("feather mode", layer.WetherFeather);
    if (layer.FeatherLineNum < 0)
        return Numbered("feather lines", layer.FeatherLineNum);
    const int heads = SaturatingProduct(h.ColorNo, h.GroupNo);
    // More white rows than rows in all would make the first white row negative in
    // ApplyHeadSwitches. std::cmp_less compares the unsigned sizes with the signed head count by
    // value, without converting a negative count to a huge one.
    if (h.ColorNo < h.WhiteColorNo || std::cmp_less(h.HeadArrayOrder.size(), heads) ||
        std::cmp_less(h.IsPrinted.size(), heads))
        return "head order of " + std::to_string(h.HeadArrayOrder.size()) + " heads";
    return {};
}

LaminationJob& LaminationJob::GetInstance() {
    auto& job = Instance();
    if (!job)
        job = std::make_unique<LaminationJob>(GetPrintParam(), platform::ProgramFolder() / kLayerSchemeFile);
    return *job;
}

void LaminationJob::DestroyInstance() {
    auto& job = Instance();
    if (!job)
        return;
    job.reset();
}

// Only raises the flags and restores no settings; putting them back is left to StopThread or the
// worker's last step.
void LaminationJob::RequestStop() {
    machine::LaminationRunningFlag = 0;
    stopRequested_ = true;
}

LaminationJob::LaminationJob(PrintParam* params, std::filesystem::path iniPath)
    : params_(params), iniPath_(std::move(iniPath)) {}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined here.
// RequestStop comes first: it makes the waits end and lets OnOwner give up a posted step that has
// not begun, which matters when the owner's thread is the one waiting here.
LaminationJob::~LaminationJob() {
    RequestStop();
    if (worker_.joinable())
        worker_.join();
}

void LaminationJob::SetHooks(LaminationHooks hooks) {
    hooks_ = std::move(hooks);
}

bool LaminationJob::LoadSchemeFile(platform::profile::IniDocument& doc) const {
    // The error_code overload keeps exists from throwing. False therefore means that a file seems
    // to be there but could not be loaded.
    std::error_code ec;
    // no file yet: no schemes
    return doc.Load(iniPath_) || !std::filesystem::exists(iniPath_, ec);
}

// Replaces the layer list and the scheme name with those stored under the scheme number. Only a
// number out of range returns false; an unreadable file is logged and the reading goes on with
// what the document holds.
bool LaminationJob::LoadLayers(int scheme) {
    if (scheme < 0 || scheme >= kLayerSchemeCount)
        return false;
    layers_.clear();
    platform::profile::IniDocument doc;
    if (!LoadSchemeFile(doc))
        params::WriteLog("command.log", "layered print: the scheme file cannot be read");
    const std::string section = SchemeSection(scheme);
    SchemeName = ReadValue(doc, section, "LayersName", "");
    if (SchemeName.empty())
        SchemeName = std::to_string(scheme);
    int count = ReadNumber(doc, section, "TotalLayerNum");
    if (count > kMaxLayers) {
        params::WriteLog("command.log", "layered print: scheme " + std::to_string(scheme) + " claims " +
                                            std::to_string(count) + " layers; " + std::to_string(kMaxLayers) +
                                            " read");
        count = kMaxLayers;
    }
    // A zero or negative count simply gives an empty list. Layer numbers in the keys start at 0,
    // so the first layer reads "UseColor0" and "UseWhite1_0". GroupTaskFlag has no key and keeps
    // its default.
    for (int n = 0; n < count; ++n) {
        OneLayerConfig layer;
        for (std::size_t f = 0; f < std::size(kColumnFields); ++f)
            layer.*kColumnFields[f] = ReadNumber(doc, section, kLayerKeyPrefixes[f] + std::to_string(n));
        layers_.push_back(layer);
    }
    return true;
}

bool LaminationJob::SaveLayers(int scheme) {
    if (scheme < 0 || scheme >= kLayerSchemeCount)
        return false;
    platform::profile::IniDocument doc;
    // The whole file is loaded first so that the other schemes are written back with this one.
    // Going on after a failed load could replace them with a nearly empty file.
    if (!LoadSchemeFile(doc)) {
        params::WriteLog("command.log", "layered print: the scheme file cannot be read; nothing saved");
        return false;
    }
    const std::string section = SchemeSection(scheme);
    bool ok = doc.Set(section, "LayersName", SchemeName.empty() ? std::to_string(scheme) : SchemeName);
    // Set stands before && so that it runs even after an earlier failure; one failure is enough to
    // keep the file from being saved.
    ok = doc.Set(section, "TotalLayerNum", std::to_string(layers_.size())) && ok;
    // Keys of layers beyond a shortened list are not removed here; TotalLayerNum keeps LoadLayers
    // from reading them.
    for (std::size_t n = 0; n < layers_.size(); ++n)
        for (std::size_t f = 0; f < std::size(kColumnFields); ++f)
            ok = doc.Set(section, kLayerKeyPrefixes[f] + std::to_string(n),
                         std::to_string(layers_[n].*kColumnFields[f])) &&
                 ok;
    if (!ok || !doc.Save(iniPath_)) {
        params::WriteLog("command.log", "layered print: scheme " + std::to_string(scheme) + " not saved");
        return false;
    }
    return true;
}

std::string LaminationJob::GetSchemeName(int scheme) const {
    platform::profile::IniDocument doc;
    LoadSchemeFile(doc);
    const std::string name = ReadValue(doc, SchemeSection(scheme), "LayersName", "");
    // People count from 1, so an unnamed scheme 2 is shown as " 3 ".
    return name.empty() ? " " + std::to_string(scheme + 1) + " " : " " + name;
}

// Bad indexes and negative values are ignored without a message. Upper bounds are not tested,
// except for the feather lines, which are capped; LayerMisfit tests the rest when a job starts.
void LaminationJob::SetLayerValue(int layer, int column, int value) {
    if (value < 0 || layer < 0 || !InList(layers_.size(), layer) || column < 1 ||
        column > static_cast<int>(std::size(kColumnFields)))
        return;
    if (column == kFeatherLinesColumn && params_)
        value = std::min(value, FeatherLineLimit(*params_));
    layers_[static_cast<std::size_t>(layer)].*kColumnFields[column - 1] = value;
}

// Zero means that the column offers no choice, as with the feather line count in column 12, which
// is a free number.
int LaminationJob::GetOptionCount(int column) const {
    if (IsYesNoColumn(column) || column == 9)
        return 2;
    if (column == 6)
        return kLampModes;
    const StringList* list = params_ ? ColumnList(*params_, column) : nullptr;
    return list ? static_cast<int>(list->size()) : 0;
}

std::string LaminationJob::GetOptionText(int column, int index) const {
    if (index < 0 || index >= GetOptionCount(column))
        return {};
    if (IsYesNoColumn(column))
        return res::LoadString(index == 0 ? res::kTextNo : res::kTextYes);
    if (column == 9)
        return res::LoadString(index == 0 ? kForwardText : kReverseText);
    if (column == 6)
        return res::LoadString(kLampModeTexts[index]);
    // The pointer cannot be null here: without params_ or a list GetOptionCount gave 0 and the
    // index test above has already returned.
    return ListCell(*ColumnList(*params_, column), index);
}

std::string LaminationJob::GetCellText(int layer, int column) const {
    if (!InList(layers_.size(), layer) || column < 1 || column > static_cast<int>(std::size(kColumnFields)))
        return {};
    const int value = layers_[static_cast<std::size_t>(layer)].*kColumnFields[column - 1];
    if (IsYesNoColumn(column))
        return res::LoadString(value == 0 ? res::kTextNo : res::kTextYes);
    if (column == 9)
        return res::LoadString(value == 0 ? kForwardText : kReverseText);
    // An unknown lamp mode shows as blank, whereas an unknown index in a display list falls back
    // to the first entry.
    if (column == 6)
        return InList(kLampModes, value) ? res::LoadString(kLampModeTexts[value]) : std::string();
    if (column == kFeatherLinesColumn)
        return std::to_string(value);
    const StringList* list = params_ ? ColumnList(*params_, column) : nullptr;
    return list ? ListCell(*list, value) : std::string();
}

void LaminationJob::SetStatusText(std::string text) {
    // A lock of its own lets a window read the text while an owner step holds ownerLock_ for a
    // long time.
    std::lock_guard lock(statusLock_);
    statusText_ = std::move(text);
}

std::string LaminationJob::StatusText() const {
    std::lock_guard lock(statusLock_);
    return statusText_;
}

// Either flag ends the job: the process-wide one is also cleared by StopThread, while
// stopRequested_ belongs to this worker.
bool LaminationJob::Running() const {
    return machine::LaminationRunningFlag != 0 && !stopRequested_;
}

std::uint8_t LaminationJob::MachineState() const {
    // Without the hook the machine counts as disconnected, which the worker's readiness test
    // accepts.
    return hooks_.machineState ? hooks_.machineState() : machine::state::kDisconnected;
}

void LaminationJob::Sleep(int ms) const {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits without a time limit until done() holds and returns true then; a stop gives false, so
// callers leave at once on false.
bool LaminationJob::WaitFor(const std::function<bool()>& done, int pollMs) const {
    if (!Running())
        return false;
    // `done` is looked at every `pollMs`; the stop flag after every slice
    int sinceLook = pollMs;
    const auto slice = [&](int ms) {
        if (sinceLook >= pollMs) {
            sinceLook = 0;
            if (done())
                return true;
        }
        // Never sleeps past the next look. With pollMs 120 and slices of 50 the sleeps are 50, 50
        // and 20, then done() is asked again. Because sinceLook starts at pollMs, the first look
        // comes without any sleep.
        const int sleep = std::min(ms, pollMs - sinceLook);
        Sleep(sleep);
        sinceLook += sleep;
        return false;
    };
    return platform::WaitSliced(slice, {.limit = platform::kNoWaitLimit,
                                        .slice = std::chrono::milliseconds(kWaitSliceMs),
                                        .stop = [this] { return !Running(); },
                                        .countSlices = true}) == platform::WaitEnd::Done;
}

// Runs a step on the owner's thread and waits for its end, or runs it right here when there is no
// post hook. True means that the step ran, not that it did its work: steps may return early on a
// stop, so callers test Running() afterwards. False means that the step was given up and will not
// run.
bool LaminationJob::OnOwner(const std::function<void()>& step) {
    struct Call {
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    // Shared ownership, because the posted closure may still sit in the owner's queue after this
    // function has given up and returned.
    auto call = std::make_shared<Call>();
    auto run = [this, call, step] {
        {
            std::lock_guard lock(call->lock);
            // The steps refer to locals of the caller, which may be gone by now, so an abandoned
            // step must not be entered.
            if (call->abandoned)
                return;
            // Set under the same lock as the abandoned test: from here on the caller waits until
            // the step ends, which keeps its locals alive.
            call->started = true;
        }
        {
            // StopThread takes the same lock, so it restores settings either before or after a
            // step but never in the middle of one.
            std::lock_guard owner(ownerLock_);
            step();
        }
        std::lock_guard lock(call->lock);
        call->done = true;
        call->changed.notify_all();
    };
    if (!hooks_.post) {
        run();
        return true;
    }
    // Posted before call->lock is taken, so a hook that runs the closure at once does not block on
    // that lock.
    hooks_.post(run);
    std::unique_lock lock(call->lock);
    // a stop or the frame's close may come while the owner is busy elsewhere: give the call up unless it
    // already runs
    const auto givenUp = [&] { return stopRequested_ && !call->started; };
    const auto slice = [&](int ms) {
        return call->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return call->done; });
    };
    const bool done =
        !givenUp() && platform::WaitSliced(slice, {.limit = platform::kNoWaitLimit,
                                                   .slice = std::chrono::milliseconds(kWaitSliceMs),
                                                   .stop = givenUp}) == platform::WaitEnd::Done;
    // The lock is held again here, so the closure cannot start between this test and the abandoned
    // mark.
    if (!done && !call->done) {
        call->abandoned = true;
        return false;
    }
    return true;
}

void LaminationJob::SendLayerUvLamp(int lampMode) {
    auto* device = hooks_.device ? hooks_.device() : nullptr;
    if (!device || !params_)
        return;
    const int shutter = GetLightDoorCode(lampMode, params_->MachineSettings.UVLightDoorIntervalPass);
    // The command carries both powers along with the shutter code, so they are sent as
    // StoreLampState last kept them; a layer chooses only the lamp mode.
    device->SendCommand(3550, shutter, rightPower_, leftPower_, -1, 0);
}

// Writes one layer's values into the job's task and the machine settings, then sends the lamp
// command. RestoreSettings calls it with saved_ too, so it serves both to set up a layer and to
// undo the job. Without a task just the machine settings and the lamp change.
void LaminationJob::ApplyLayer(OneLayerConfig& layer) {
    if (!params_)
        return;
    PrintParam& p = *params_;
    if (TaskRecord* task = jobTask_) {
        task->SpeedIndex = layer.PrintSpeed;
        task->PrintTypeIndex = layer.PrintResolution;
        task->TotalPassIndex = FindTotalPassIndex(p, layer.PrintResolution);
        int resolution = 0;
        int pass = 0;
        int feather = 0;
        // When the print type cannot be resolved, the task keeps its resolution, feather flag and
        // pass count.
        if (GetPrintTypeParam(p, layer.PrintResolution, resolution, pass, feather)) {
            task->ResolutionIndex = resolution;
            task->FeatherFlag = feather;
            const auto& lists = p.PrintModeLists;
            if (InList(lists.PassList.size(), pass))
                task->PassCount = TextToInt(lists.PassList[static_cast<std::size_t>(pass)]);
            if (InList(lists.ResolutionList.size(), resolution))
                SplitResolution(lists.ResolutionList[static_cast<std::size_t>(resolution)],
                                task->PrintXResolution, task->PrintYResolution);
        }
        task->DirectionIndex = layer.WetherSingleWay;
        // Only the low byte counts: a flag of 256 gives false.
        task->IsGroup = (layer.GroupTaskFlag & 0xFF) != 0;
    }
    auto& m = p.MachineSettings;
    m.ForcePrintYDir = layer.WetherNegtive;
    m.FeatherSetting.FeatherMode = layer.WetherFeather;
    layer.FeatherLineNum = std::min(layer.FeatherLineNum, FeatherLineLimit(p));
    // The line count goes into the entry of the chosen feather mode; entries of the other modes
    // stay as they are.
    SetEntry(m.FeatherSetting.FeatherLinesList, layer.WetherFeather, layer.FeatherLineNum);
    ApplyHeadSwitches(p, m.HeadArrangement.IsPrinted, layer);
    SendLayerUvLamp(layer.UVlight);
}

// Does both halves in one call. The worker calls them separately, because the lamp query waits for
// an answer and must not hold up the owner.
void LaminationJob::SaveCurrentSettings() {
    SaveTaskSettings();
    StoreLampState(QueryLampState());
}

void LaminationJob::SaveTaskSettings() {
    if (!params_)
        return;
    const PrintParam& p = *params_;
    if (const TaskRecord* task = jobTask_) {
        saved_.PrintSpeed = task->SpeedIndex;
        saved_.PrintResolution = task->PrintTypeIndex;
        saved_.WetherSingleWay = task->DirectionIndex;
        saved_.GroupTaskFlag = task->IsGroup ? 1 : 0;
    }
    const auto& feather = p.MachineSettings.FeatherSetting;
    saved_.WetherNegtive = p.MachineSettings.ForcePrintYDir;
    saved_.WetherFeather = feather.FeatherMode;
    // A feather mode outside the list is saved with 0 lines.
    saved_.FeatherLineNum = EntryOr0(feather.FeatherLinesList, feather.FeatherMode);
    ReadHeadSwitches(p, saved_);
    // Whole copies, since a layer record has one switch per colour or white and one line count,
    // too little to rebuild either list.
    savedLists_.emplace(p.MachineSettings.HeadArrangement.IsPrinted, feather.FeatherLinesList);
}

// Sends the query and waits for the reply event, copying the reply out inside the transaction.
// Anything but a reply is logged, shown to the operator and returned as nullopt. It touches no job
// settings, so the worker can run it outside an owner step.
std::optional<LaminationJob::LampState> LaminationJob::QueryLampState() const {
    auto* device = hooks_.device ? hooks_.device() : nullptr;
    device::BoardReplyState reply;
    const machine::CommandTransaction transaction{
        [device] { return device ? device->SendCommand(3551, -1, -1, -1, -1, 0) : 0; }, kLampQueryMs,
        [this, &reply] { reply = hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest(); },
        hooks_.wait};
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied) {
        params::WriteLog("command.log", "layered print: the lamp state query went unanswered");
        platform::ShowMessageBox("", res::LoadString(res::kLampStateQueryFailed));
        return std::nullopt;
    }
    return reply.LampStatus;
}

void LaminationJob::StoreLampState(const std::optional<LampState>& lamps) {
    // unanswered: the job keeps the lamp values it holds
    if (!lamps)
        return;
    rightPower_ = (*lamps)[1];
    leftPower_ = (*lamps)[2];
    // Turns the reported shutter code back into a lamp mode: code 0 gives mode 2, code 1 gives
    // mode 0, code 3 stays 3. A code of 6 or more leaves saved_.UVlight unchanged.
    static constexpr int kModeOfShutter[] = {2, 0, 1, 3, 4, 5};
    if ((*lamps)[0] < std::size(kModeOfShutter))
        saved_.UVlight = kModeOfShutter[(*lamps)[0]];
}

void LaminationJob::RestoreSettings() {
    // Must come before the lists are put back: it rewrites IsPrinted and a feather entry from the
    // single switches, and the exact copies then replace that result.
    ApplyLayer(saved_);
    if (savedLists_ && params_) {
        auto& m = params_->MachineSettings;
        m.HeadArrangement.IsPrinted = savedLists_->first;
        m.FeatherSetting.FeatherLinesList = savedLists_->second;
    }
}

bool LaminationJob::StartThread() {
    if (workerActive_) {
        platform::ShowMessageBox("", res::LoadString(res::kPromptNotAllowed));
        return false;
    }
    // A worker that has finished still has to be joined; assigning a new thread over a joinable
    // one would end the program.
    if (worker_.joinable())
        worker_.join();
    // Both flags are set before the thread exists. A stop left over from the last job would make
    // the new worker quit, and a quick worker could otherwise clear workerActive_ before it was
    // set.
    stopRequested_ = false;
    workerActive_ = true;
    try {
        worker_ = std::thread([this] {
            LayerPrintProc();
            workerActive_ = false;
        });
    } catch (const std::system_error&) {
        // No thread will clear the flag in this case, and left set it would refuse every later
        // start.
        workerActive_ = false;
        params::WriteLog("command.log", "layered print: the worker could not be started");
        return false;
    }
    return true;
}

// Ends the job and puts the settings back, without waiting for the worker; JoinWorker does that.
// Taking ownerLock_ lets a running step finish first.
void LaminationJob::StopThread() {
    std::lock_guard owner(ownerLock_);
    // exchange lets just one side see the 1, so the settings are restored once even when the
    // worker is reaching its own end.
    if (machine::LaminationRunningFlag.exchange(0) != 0)
        RestoreSettings();
    // the worker leaves at its next look at the flags; it applies and starts nothing after this
    if (workerActive_)
        stopRequested_ = true;
}

void LaminationJob::CancelPrint() {
    // Reset first so that an old confirmation does not count. The job stops only if the value is
    // raised by the time the hook returns; without a hook nothing stops.
    CancelConfirmed = 0;
    if (hooks_.cancel)
        hooks_.cancel();
    if (CancelConfirmed != 0)
        StopThread();
}

// Uses the same hook as CancelPrint but leaves the job running, so the worker goes on with the
// next layer once the machine is ready.
void LaminationJob::CancelLayer() {
    if (machine::LaminationRunningFlag != 0 && hooks_.cancel)
        hooks_.cancel();
}

void LaminationJob::Pause() {
    if (machine::LaminationRunningFlag != 0 && hooks_.pause)
        hooks_.pause();
}

void LaminationJob::Continue() {
    if (machine::LaminationRunningFlag != 0 && hooks_.resume)
        hooks_.resume();
}

// Waits up to timeoutMs for the worker to finish by itself; it does not ask it to stop. A negative
// time counts as 0, and true is also returned when no worker was ever started.
bool LaminationJob::JoinWorker(int timeoutMs) {
    const auto slice = [this](int ms) {
        if (!workerActive_)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return !workerActive_;
    };
    platform::WaitSliced(slice, {.limit = std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                 .slice = std::chrono::milliseconds(5)});
    if (workerActive_)
        return false;
    // Short by now, since clearing workerActive_ is the last thing the worker does.
    if (worker_.joinable())
        worker_.join();
    return true;
}

// Decides on the owner's side whether a job may start, but shows its messages after the step, so
// that an open message box does not hold ownerLock_. An empty layer list is refused without a
// message.
bool LaminationJob::StartChecks() {
    bool allowed = false;
    std::string misfit;
    int misfitLayer = 0;
    const bool stepped = OnOwner([&] {
        if (!params_)
            return;
        const auto state = MachineState();
        const bool offline = params_->SystemSettings.OfflineDebugMode != 0;
        // Idle flashing is accepted as it is; the ready state counts only while no layered job is
        // marked as running.
        const bool idle = state == machine::state::kIdleFlashing ||
                          (state == machine::state::kReady && machine::LaminationRunningFlag == 0);
        if (!offline && !idle) {
            // -1 marks a refusal because of the machine state; real layer numbers start at 1.
            misfitLayer = -1;
            return;
        }
        for (std::size_t i = 0; i < layers_.size() && misfit.empty(); ++i) {
            misfit = LayerMisfit(*params_, layers_[i]);
            misfitLayer = static_cast<int>(i) + 1;
        }
        allowed = !layers_.empty() && misfit.empty();
    });
    if (!stepped)
        return false;
    if (misfitLayer < 0)
        platform::ShowMessageBox("", res::LoadString(res::kPromptNotAllowed));
    if (!misfit.empty()) {
        const std::string text =
            "Layer " + std::to_string(misfitLayer) + " does not fit the current printer: " + misfit;
        params::WriteLog("command.log", "layered print refused: " + text);
        platform::ShowMessageBox("", text);
    }
    return allowed;
}

// The worker's whole run: checks, saving, one round per layer, then restoring. It returns early
// whenever a wait or a step reports a stop, leaving the restoring to StopThread in that case.
void LaminationJob::LayerPrintProc() {
    if (!StartChecks())
        return;
    std::vector<OneLayerConfig> layers;
    int autoFlash = 0;
    const bool started = OnOwner([&] {
        if (stopRequested_)
            return;
        machine::LaminationRunningFlag = 1;
        jobTask_ = SelectedTask;
        currentLayer_ = 0;
        // The job prints from this copy, so edits to the list during the run do not reach it.
        layers = layers_;
        autoFlash = params_->MachineSettings.AutoFlash;
        // Starts from defaults so that nothing saved by an earlier job is restored after this one.
        saved_ = OneLayerConfig{};
        savedLists_.reset();
        SaveTaskSettings();
    });
    // The second test is needed because the step above returns early on a stop and OnOwner still
    // reports true.
    if (!started || !Running())
        return;
    // the query waits for the boards: here, not on the owner's thread
    const auto lamps = QueryLampState();
    // Has to come before the first ApplyLayer, which sends the stored lamp powers.
    if (!OnOwner([&] { StoreLampState(lamps); }))
        return;
    auto readyAgain = [this] {
        const auto s = MachineState();
        return s == machine::state::kReady || s == machine::state::kIdleFlashing ||
               s == machine::state::kDisconnected;
    };
    auto inState = [this](std::uint8_t state) { return [this, state] { return MachineState() == state; }; };
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Also waits for the previous layer's print to end, since nothing else in the loop does so
        // without auto flash.
        if (!WaitFor(readyAgain, kReadyPollMs))
            return;
        bool printing = false;
        const bool stepped = OnOwner([&] {
            // A stop may have restored the settings while this step was queued; applying the layer
            // now would overwrite them.
            if (!Running())
                return;
            SetStatusText({});
            ApplyLayer(layers[i]);
            currentLayer_ = static_cast<int>(i);
            // Cleared just before the print hook, so a value other than 0 afterwards belongs to
            // this layer's start.
            machine::LayerPrintStartedFlag = 0;
            if (hooks_.print)
                hooks_.print();
            printing = machine::LayerPrintStartedFlag != 0;
        });
        if (!stepped || !Running())
            return;
        if (!printing) {
            params::WriteLog("command.log",
                             "layered print: layer " + std::to_string(i + 1) + " did not start");
            // Leaves the loop rather than the function, so the final wait and the restoring still
            // take place.
            break;
        }
        // Between layers only: wait for the machine to reach idle flashing, send it to the origin,
        // then wait for ready. The last layer skips this.
        if (autoFlash == 1 && i + 1 < layers.size()) {
            if (!WaitFor(inState(machine::state::kIdleFlashing), kFlashPollMs))
                return;
            if (!OnOwner([this] {
                    if (Running() && hooks_.returnToOrigin)
                        hooks_.returnToOrigin();
                }))
                return;
            if (!WaitFor(inState(machine::state::kReady), kFlashPollMs))
                return;
        }
    }
    if (!WaitFor(readyAgain, kReadyPollMs))
        return;
    OnOwner([this] {
        // If StopThread was first, the exchange yields 0 and the settings it restored are left
        // alone.
        if (!stopRequested_ && machine::LaminationRunningFlag.exchange(0) != 0)
            RestoreSettings();
    });
}

} // namespace control
