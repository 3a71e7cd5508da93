/*
 * Files each widget a page creates under its control id, so that ModifiedOnChange and ReadIntEdits
 * can reach it later; both look ids up with at(), which throws for an id that was not built first.
 */
#include "settingswin/controlspage.h"

#include "ui/controls.h"
#include "ui/exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cassert>

namespace settingswin {

QComboBox* ControlsPage::Combo(QGridLayout* grid, int id, int row, int pair) {
    return combos_[id] = AddCombo(grid, id, row, pair);
}

QLineEdit* ControlsPage::Edit(QGridLayout* grid, int id, int row, int pair) {
    return edits_[id] = AddEdit(grid, id, row, pair);
}

QCheckBox* ControlsPage::Check(int id, QWidget* parent) {
    return checks_[id] = ui::SetControlId(new QCheckBox(Text(id), parent), id);
}

// Both signals answer user input, not calls from code, so filling the controls leaves the page
// unmodified.
void ControlsPage::ModifiedOnChange(std::span<const int> comboIds, std::span<const int> editIds) {
    for (int id : comboIds)
        connect(combos_.at(id), &QComboBox::activated, this, [this] { SetModified(); });
    for (int id : editIds)
        connect(edits_.at(id), &QLineEdit::textEdited, this, [this] { SetModified(); });
}

bool ControlsPage::ReadIntEdits(std::span<const int> ids, std::span<int* const> members) {
    assert(ids.size() == members.size());
    ui::StoreValues dx;
    // Testing both sizes keeps the loop within the shorter span where assert is compiled out.
    for (std::size_t i = 0; i < ids.size() && i < members.size(); ++i)
        dx.Int(edits_.at(ids[i]), *members[i]);
    return dx.Ok();
}

void SelectIndex(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace settingswin
