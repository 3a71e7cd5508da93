#pragma once

// The print scheme dialog (1052 "打印方案"): choose a scheme of the store, see and change its ten values,
// save it (which also makes it the default scheme and applies it), add a scheme, remove one. Every
// action changes the store and its file at once, so "取消" only closes the dialog.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

struct PrintParam;

namespace settingswin {

class CDiaologSetProject : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1052,
        IDC_SCHEME = 1170,
        IDC_ADD = 1939,
        IDC_REMOVE = 1116,
        IDC_PRINT_TYPE = 1338,
        IDC_SHUTTER = 1337,
        IDC_DIRECTION = 1339,
        IDC_NEGATIVE = 1340,
        IDC_SPEED = 1341,
        IDC_FEATHER = 1941,
        IDC_FEATHER_LINES = 1942,
        IDC_WHITE = 854,
        IDC_WHITE_SOURCE = 1342,
        IDC_WHITE_MODE = 1343,
        IDC_SAVE = 1940,
        IDC_CANCEL = 2,
    };
    // The string of the save's report.
    static constexpr int kSavedMessage = 62011;
    static constexpr int kNamePrompt = 62012;
    static constexpr int kDeletePrompt = 57632;

    explicit CDiaologSetProject(QWidget* parent = nullptr);

    // Fills the three lists of the printer and shows the default scheme.
    void OnInitDialog();
    // Shows scheme `index` (the current settings for an index out of range); with `refill` the scheme
    // list is filled anew first.
    void ShowProject(int index, bool refill);

    void OnSave();
    void OnAdd();
    void OnRemove();
    void OnSchemeChange();
    void OnFeatherClicked();
    void OnWhiteClicked();

private:
    QComboBox* Combo(int id) const;
    void EnableDependents();
    // Saves the store; a failure is told to the operator. False then.
    bool SaveStore();

    PrintParam* param_;
    QComboBox* scheme_ = nullptr;
    QCheckBox* feather_ = nullptr;
    QLineEdit* featherLines_ = nullptr;
    QCheckBox* white_ = nullptr;
};

} // namespace settingswin
