#pragma once

// The sheet of both settings sheets (the SYSTEM sheet and the Setup sheet) and the base of their pages.

#include "ui/propertysheet.h"

#include <QString>

struct PrintParam;
class QLabel;
class QLineEdit;
class QComboBox;
class QGridLayout;

namespace machine {
class FrameLink;
}

namespace settingswin {

// The sheet has no template of its own: its texts sit under this number in the string table.
inline constexpr int kSheetTexts = 31000;

class CSetupPropertySheet : public ui::PropertySheet {
    Q_OBJECT
public:
    explicit CSetupPropertySheet(QWidget* parent = nullptr);

    PrintParam* Param() const { return param_; }

protected:
    // OK, Cancel and Apply: the Chinese captions when the language is "CHS", else those of the language
    // installed.
    void OnInitDialog() override;

private:
    PrintParam* param_;
};

// A text of the sheet by the "CHS" rule: the built-in Chinese text when the language setting is "CHS",
// else the installed language's.
QString SheetText(int id);

// A page that reloads its controls from the settings when the SYSTEM sheet switches the current printer
// (the motion-control page).
class SettingsRefresh {
public:
    virtual ~SettingsRefresh() = default;
    virtual bool RefreshControls() = 0;
};

// A page of a settings sheet: it keeps the frame it runs over and passes the operator's jog keys to it.
class CSettingsPage : public ui::PropertyPage {
    Q_OBJECT
public:
    CSettingsPage(machine::FrameLink& frame, int dialogId);

    machine::FrameLink& Frame() const { return frame_; }

protected:
    // A text of the page's template (control 0 is its caption).
    QString Text(int control) const;
    QString StaticText(int index) const;
    // An edit with the label of its control in front of it, on row `row` of `grid` at column pair `pair`.
    QLineEdit* AddEdit(QGridLayout* grid, int control, int row, int pair = 0);
    QComboBox* AddCombo(QGridLayout* grid, int control, int row, int pair = 0);
    // For the pages the operator jogs over (the page must be on its sheet): while the focus is in the
    // page, keys go to the frame's jog handlers and the arrows reach no control; the grids keep theirs.
    // The SYSTEM pages do not, their edits keep the arrows.
    void ForwardKeysToFrame();

private:
    machine::FrameLink& frame_;
};

} // namespace settingswin
