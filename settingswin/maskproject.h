#pragma once

// The feather-mask editor (`CDialogMaskProject`, 1055 "羽化数据"): chooses, edits, adds and removes the
// masks of the process-wide mask list. Every action writes "MaskDatas.ini" at once; the mask shown is the
// list's default mask. The rules are settings::maskedit's.

#include "settings/maskedit.h"

#include <QDialog>

#include <map>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace settingswin {

class CDialogMaskProject : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kMaskEditorId;
    explicit CDialogMaskProject(QWidget* parent = nullptr);

    void ShowMask(int index, bool refill);
    // Check 853 clicked (and the end of ShowMask).
    void OnPerColour();
    void OnColour(int colour);
    void OnSave();
    void OnAdd();
    void OnRemove();

private:
    void Build();
    void ShowValues(const settings::MaskValues& values);
    int Colour() const;

    std::map<int, QComboBox*> combos_;
    std::map<int, QLineEdit*> edits_;
    QCheckBox* perColour_ = nullptr;
    QButtonGroup* colours_ = nullptr;
    QLabel* rowLimit_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace settingswin
