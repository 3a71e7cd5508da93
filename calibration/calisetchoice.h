#pragma once

// The calibration set dialog without its window: the list of the current printer's sets as the dialog
// shows it, its selection, and the four operations on the sets (apply, add, save over, delete) with the
// messages the operator gets. The window shows `Names()` and `Selection()` after each call.

#include "params/textutil.h"

#include <string>

struct PrintParam;

namespace calibration {

// The dialog's messages, in plain boxes.
inline constexpr const char* kNoMediaText = "No media!";
inline constexpr const char* kLoadSuccessText = "Load success!";
inline constexpr const char* kMediaNullText = "Media NULL!";
inline constexpr const char* kMediaExistsText = "Media name is already in the list!";
inline constexpr const char* kAddSuccessText = "Add success!";
inline constexpr const char* kSaveSuccessText = "Save success!";
inline constexpr const char* kDeleteSuccessText = "Delete success!";

class CaliSetChoice {
public:
    explicit CaliSetChoice(PrintParam& param) : param_(param) {}

    // The dialog opens: the list read, `CaliFileCurIndex` kept within it (0 for an empty list) and
    // selected.
    void Init();
    const StringList& Names() const { return names_; }
    // -1 while nothing is selected.
    int Selection() const { return selection_; }
    void Select(int index);

    // Each operation shows its message and says whether it did what it was asked.
    // The selected set into the settings, which are saved.
    bool Apply();
    // The settings' values as a new set of that name, which becomes the selected last entry.
    bool Add(const std::string& name);
    // The settings' values over the selected set; the selection and the settings file stay.
    bool Save();
    // The selected set goes; the entry at its place (or the new last one) is selected.
    bool Delete();
    // OK: the selection becomes `CaliFileCurIndex` and the settings are saved.
    void Ok();

private:
    // After add and delete: the list read again, its last entry current.
    void Rebuild();
    std::string Selected() const;
    // A set file that could not be written is told; a name the set store refused it told itself.
    void TellWriteFailure(const std::string& name) const;

    PrintParam& param_;
    StringList names_;
    int selection_ = -1;
};

} // namespace calibration
