#pragma once

// A settings page that keeps its controls by identifier: the general and advanced print pages build
// their combos, edits and checks through it and read their integer edits the way the data exchange does.

#include "settingswin/setupsheet.h"

#include <map>
#include <span>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace settingswin {

class ControlsPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;

protected:
    // A combo or edit with its label, on row `row` of `grid` at column pair `pair`, kept under its id.
    QComboBox* Combo(QGridLayout* grid, int id, int row, int pair = 0);
    QLineEdit* Edit(QGridLayout* grid, int id, int row, int pair = 0);
    QCheckBox* Check(int id, QWidget* parent);
    // The operator's changes of these controls set the page's modified state.
    void ModifiedOnChange(std::span<const int> comboIds, std::span<const int> editIds);
    // The integer edits `ids` in their exchange order into `members`: false at the first that holds no
    // number, which keeps its member and those of the edits after it; the operator is told, and the
    // edit has the focus.
    bool ReadIntEdits(std::span<const int> ids, std::span<int* const> members);

    std::map<int, QComboBox*> combos_;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QCheckBox*> checks_;
};

// Selects `index`, or nothing when the list has no such item.
void SelectIndex(QComboBox* box, int index);

} // namespace settingswin
