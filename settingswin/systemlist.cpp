/*
 * Shows each line of settings::ListLines in an edit of its own and writes the editable ones back.
 * OnInitDialog makes the edits and keeps them in edits_ under their control numbers, the key by
 * which LoadLists and StoreLists later match texts to boxes.
 */
#include "settingswin/systemlist.h"

#include "params/printparam.h"
#include "settings/systemlists.h"
#include "ui/text.h"

#include <QGridLayout>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

namespace settingswin {

CSystemSettingList::CSystemSettingList(machine::FrameLink& frame) : CSettingsPage(frame, IDD) {}

bool CSystemSettingList::OnInitDialog() {
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const auto& line : settings::ListLines(*GetPrintParam())) {
        QLineEdit* edit = AddEdit(grid, line.control, row++);
        const bool editable =
            std::find(std::begin(settings::kEditableListControls), std::end(settings::kEditableListControls),
                      line.control) != std::end(settings::kEditableListControls);
        edit->setEnabled(editable);
        edit->setMinimumWidth(480);
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
        edits_[line.control] = edit;
    }
    grid->setRowStretch(row, 1);
    LoadLists();
    return true;
}

bool CSystemSettingList::LoadLists() {
    // ListLines is called anew so that a switched printer's lists appear; a line whose control has
    // no edit is passed over.
    for (const auto& line : settings::ListLines(*GetPrintParam()))
        if (auto found = edits_.find(line.control); found != edits_.end())
            found->second->setText(ui::ToQString(line.text));
    return true;
}

bool CSystemSettingList::StoreLists() {
    std::map<int, std::string> texts;
    // Only the editable controls enter the map, so StoreListLines gets no text for the lines
    // merely shown.
    for (int control : settings::kEditableListControls)
        if (auto found = edits_.find(control); found != edits_.end())
            texts[control] = found->second->text().toStdString();
    settings::StoreListLines(*GetPrintParam(), texts);
    return true;
}

} // namespace settingswin
