#include "settingswin/setupsheet.h"

#include "machine/framelink.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/framekeys.h"
#include "ui/text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace settingswin {

QString SheetText(int id) {
    const PrintParam* param = CurrentPrintParam();
    const bool chinese = param && IsLanguageChs(*param);
    return ui::ToQString(chinese ? res::LoadBaseString(id) : res::LoadString(id));
}

CSetupPropertySheet::CSetupPropertySheet(QWidget* parent)
    : ui::PropertySheet(parent), param_(GetPrintParam()) {}

void CSetupPropertySheet::OnInitDialog() {
    for (int id : {ui::IDOK, ui::IDCANCEL, ui::ID_APPLY_NOW})
        Button(id)->setText(SheetText(res::DialogTextId(kSheetTexts, id)));
}

CSettingsPage::CSettingsPage(machine::FrameLink& frame, int dialogId)
    : ui::PropertyPage(dialogId, ui::DialogText(dialogId, 0)), frame_(frame) {}

QString CSettingsPage::Text(int control) const {
    return ui::DialogText(DialogId(), control);
}

QString CSettingsPage::StaticText(int index) const {
    return ui::DialogText(DialogId(), res::kStaticTexts + index);
}

QLineEdit* CSettingsPage::AddEdit(QGridLayout* grid, int control, int row, int pair) {
    auto* edit = ui::SetControlId(new QLineEdit(this), control);
    grid->addWidget(new QLabel(Text(control), this), row, 2 * pair);
    grid->addWidget(edit, row, 2 * pair + 1);
    return edit;
}

QComboBox* CSettingsPage::AddCombo(QGridLayout* grid, int control, int row, int pair) {
    auto* box = ui::SetControlId(new QComboBox(this), control);
    grid->addWidget(new QLabel(Text(control), this), row, 2 * pair);
    grid->addWidget(box, row, 2 * pair + 1);
    return box;
}

void CSettingsPage::ForwardKeysToFrame() {
    new ui::FrameKeys(this, {.frameKey =
                                 [this](int key, bool down) {
                                     if (down)
                                         frame_.OnKeyDown(key, 1, 0);
                                     else
                                         frame_.OnKeyUp(key, 1, 0);
                                 },
                             // the grids move between their cells with the arrows
                             .leaveToControl =
                                 [](const QWidget* focus) {
                                     for (const QWidget* w = focus; w; w = w->parentWidget())
                                         if (qobject_cast<const QAbstractItemView*>(w))
                                             return true;
                                     return false;
                                 }});
}

} // namespace settingswin
