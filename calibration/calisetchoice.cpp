/*
 * Carries out the operator's work on the calibration sets: an operation checks the selection or
 * the name, calls the set store, then brings list, index and settings up to date. Init fills
 * names_ and comes first, since the others judge by that list. The position lives in both
 * selection_ and the stored CaliFileCurIndex. Select moves only the first; Ok and a successful
 * Apply, Add or Delete make the two agree again.
 */
#include "calibration/calisetchoice.h"

#include "params/calisets.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/strings.h"
#include "res/windowtexts.h"

#include <algorithm>

namespace calibration {

namespace {

constexpr int kDialog = 1027;
// The static texts of the template: the four explanatory lines, then the write failure.
constexpr int kWriteFailedText = 4;

void Message(const std::string& text) {
    platform::ShowMessageBox("", text);
}

int LastIndex(const StringList& names) {
    // Gives -1 for an empty list, so the range test in Select then refuses every index.
    return static_cast<int>(names.size()) - 1;
}

} // namespace

void CaliSetChoice::Init() {
    int& current = param_.MachineSettings.CaliFileCurIndex;
    if (!ReadCaliList(names_)) {
        current = 0;
        selection_ = -1;
        return;
    }
    // The stored index can lie past the end of the list: 7 with three names becomes 2.
    current = std::clamp(current, 0, LastIndex(names_));
    selection_ = current;
}

void CaliSetChoice::Select(int index) {
    selection_ = index >= 0 && index <= LastIndex(names_) ? index : -1;
}

std::string CaliSetChoice::Selected() const {
    return selection_ >= 0 ? names_[static_cast<std::size_t>(selection_)] : std::string();
}

bool CaliSetChoice::Apply() {
    if (names_.empty() || selection_ < 0) {
        Message(kNoMediaText);
        return false;
    }
    int& current = param_.MachineSettings.CaliFileCurIndex;
    const int previous = current;
    current = selection_;
    // a refused set (told by the set store) leaves the values in force, and with them their position
    if (!LoadCaliSet(Selected())) {
        current = previous;
        return false;
    }
    SaveParam();
    Message(kLoadSuccessText);
    return true;
}

bool CaliSetChoice::Add(const std::string& name) {
    if (name.empty()) {
        Message(kMediaNullText);
        return false;
    }
    if (FindStringInList(names_, name) >= 0) {
        Message(kMediaExistsText);
        return false;
    }
    if (!SaveCaliSet(name)) {
        TellWriteFailure(name);
        return false;
    }
    // Rebuild moves the index to the last entry, so SaveParam has to follow it to write the new
    // position.
    Rebuild();
    SaveParam();
    Message(kAddSuccessText);
    return true;
}

bool CaliSetChoice::Save() {
    if (names_.empty() || selection_ < 0) {
        Message(kNoMediaText);
        return false;
    }
    const std::string name = Selected();
    if (!SaveCaliSet(name)) {
        TellWriteFailure(name);
        return false;
    }
    Message(kSaveSuccessText);
    return true;
}

bool CaliSetChoice::Delete() {
    if (names_.empty() || selection_ < 0) {
        Message(kNoMediaText);
        return false;
    }
    // Rebuild selects the last entry, so the old place is kept here. Deleting entry 1 of four
    // leaves three names and selects min(1, 2) = 1; deleting entry 3 selects min(3, 2) = 2.
    const int position = selection_;
    if (!DeleteCaliSet(Selected())) {
        // The empty name skips the test for refused names, so a failed delete is told in any case.
        TellWriteFailure({});
        return false;
    }
    Rebuild();
    int& current = param_.MachineSettings.CaliFileCurIndex;
    current = std::min(position, LastIndex(names_));
    selection_ = current;
    SaveParam();
    Message(kDeleteSuccessText);
    return true;
}

void CaliSetChoice::Ok() {
    param_.MachineSettings.CaliFileCurIndex = selection_;
    SaveParam();
}

void CaliSetChoice::Rebuild() {
    int& current = param_.MachineSettings.CaliFileCurIndex;
    if (ReadCaliList(names_)) {
        current = LastIndex(names_);
        selection_ = current;
        return;
    }
    current = 0;
    selection_ = -1;
    SaveParam();
}

void CaliSetChoice::TellWriteFailure(const std::string& name) const {
    // the set store has told the operator why it refused a name; anything else is a failed write
    const bool refusedName =
        !name.empty() && (!IsValidCaliSetName(name) ||
                          std::any_of(names_.begin(), names_.end(), [&](const std::string& listed) {
                              // An exact match is the set being saved over and does not count;
                              // only a different spelling that NamesEqual takes for the same name
                              // marks a refusal.
                              return listed != name && platform::profile::NamesEqual(listed, name);
                          }));
    if (!refusedName)
        Message(res::LoadString(res::DialogTextId(kDialog, res::kStaticTexts + kWriteFailedText)));
}

} // namespace calibration
