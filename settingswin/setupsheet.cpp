/*
 * Gives both settings sheets their shared behaviour: texts that follow the "CHS" rule, and pages
 * built from label-and-control pairs. SheetText captions the sheet's buttons, while the pages read
 * their own template texts through ui::DialogText. Pages pass a QGridLayout to AddEdit and
 * AddCombo to build their forms, and ForwardKeysToFrame hands keys to the FrameLink, which is held
 * by reference and must outlive the page.
 */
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
#include <QPointer>
#include <QPushButton>

namespace settingswin {

QString SheetText(int id) {
    // With no current parameters the null test makes `chinese` false, so the installed language's
    // text is used.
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

// The caption comes from ui::DialogText directly, as Text() needs DialogId() from a base that is
// not built yet.
CSettingsPage::CSettingsPage(machine::FrameLink& frame, int dialogId)
    : ui::PropertyPage(dialogId, ui::DialogText(dialogId, 0)), frame_(frame) {}

QString CSettingsPage::Text(int control) const {
    return ui::DialogText(DialogId(), control);
}

QString CSettingsPage::StaticText(int index) const {
    return ui::DialogText(DialogId(), res::kStaticTexts + index);
}

// Each pair takes two grid columns: pair 0 uses columns 0 and 1, pair 1 puts the label in column 2
// and the edit in column 3.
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
    // the keys are watched on the sheet's window; this page acts while the focus is in it
    QPointer<CSettingsPage> self(this);
    new ui::FrameKeys(window(), {.frameKey =
                                     [self](int key, bool down) {
                                         // The QPointer turns null when the page is destroyed, so
                                         // a handler still held by the window does not reach a
                                         // dead page.
                                         if (!self)
                                             return;
                                         if (down)
                                             self->frame_.OnKeyDown(key, 1, 0);
                                         else
                                             self->frame_.OnKeyUp(key, 1, 0);
                                     },
                                 // other pages, and the grids, which move between their cells with the arrows
                                 .leaveToControl =
                                     [self](const QWidget* focus) {
                                         if (!self || !self->isAncestorOf(focus))
                                             return true;
                                         // Focus may sit in a cell's editor inside a grid, so the
                                         // parents are searched too.
                                         for (const QWidget* w = focus; w; w = w->parentWidget())
                                             if (qobject_cast<const QAbstractItemView*>(w))
                                                 return true;
                                         return false;
                                     }});
}

} // namespace settingswin
