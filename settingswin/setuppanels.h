#pragma once

// The print set-up panels docked in the main window: the print-parameter panel ("Value"), the carriage
// and media control panel ("Control") and the tab host that holds both. Every change is applied at once
// (or with "应用" on the control panel) and written with SavePrintSetupParam.

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

struct PrintParam;

namespace machine {
class FrameLink;
}

namespace ui {
class HoldButtons;
}

namespace settingswin {

// Opens the Setup sheet at a page (0 general print settings, 3 origin, 5 white heads); the main window
// provides it.
using SetupPageOpener = std::function<void(int page)>;

// How long a panel waits for the boards: a query's answer, a carriage move, a height detection.
struct PanelWaits {
    int replyMs = 1000;
    int moveMs = 20000;
    int heightDetectMs = 50000;
};

// What the panels share as the contents of a docking bar: a panel lives as long as its bar, so nothing
// ends it the way a dialog ends (Escape, an OK or cancel), and Enter runs its default button even while
// that button is hidden.
class DockedPanel : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // A dialog's end would hide the panel and leave its bar empty.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void SetDefaultButton(QPushButton* button) { defaultButton_ = button; }

private:
    QPushButton* defaultButton_ = nullptr;
};

class CPrintSetupPro : public DockedPanel {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 299,
        IDC_ORIGIN_X = 1168,
        IDC_ORIGIN_Y = 1169,
        IDC_ORIGIN_X_ON = 1900,
        IDC_ORIGIN_Y_ON = 1901,
        IDC_MASK = 579,
        IDC_FEATHER_MODE = 578,
        IDC_FEATHER_BOOST = 1755,
        IDC_WAVE = 848,
        IDC_UP = 1560,
        IDC_DOWN = 1125,
        IDC_AUTO_HEIGHT = 1895,
        IDC_HEIGHT_LABEL = 1902,
        IDC_SET_HEIGHT = 1567,
        IDC_SET_POS = 1570,
        IDC_CURRENT_LABEL = 1962,
        IDC_CURRENT_HEIGHT = 1960,
        IDC_REFRESH = 1961,
        IDC_PRINT_WHITE = 1230,
        IDC_WHITE_LABEL = 1898,
        IDC_WHITE_1 = 1522,
        IDC_WHITE_2 = 1519,
        IDC_WHITE_3 = 1520,
        IDC_WHITE_4 = 1521,
        IDC_COLOUR = 1529,
        IDC_WHITE_MODE = 1170,
        IDC_DUAL_ORIGIN = 853,
        IDC_SCHEME = 1337,
        IDC_SCHEME_SETUP = 1975,
        IDC_LOGO = 1899,
        IDC_WHITE_LINK = 1896,
        IDC_ORIGIN_LINK = 1752,
        IDC_FEATHER_LINK = 1753,
        IDC_CARRIAGE_LINK = 1754,
        IDC_STEP_BASE = 1917,
        IDC_SAVE_SETUP = 1918,
    };

    CPrintSetupPro(QWidget* parent = nullptr, machine::FrameLink* frame = nullptr);
    ~CPrintSetupPro() override;

    void SetMainFrame(machine::FrameLink* frame) { frame_ = frame; }
    PanelWaits waits;
    void SetSetupPageOpener(SetupPageOpener opener) { openSetupPage_ = std::move(opener); }

    int LoadFromParam();
    void ApplySettings(bool white);
    // The typed origin rounded to a thousandth, back into its edits.
    void RoundOriginValues();
    void UpdateWhiteControls();
    void FillMaskCombo();
    void FillSchemeCombo();

    void OnFeatherModeChanged();
    void OnMaskChanged();
    void OnLButtonDown(int id);
    void OnLButtonUp(int id);
    void OnAutoHeight();
    void OnSetCarriagePos();
    void RefreshCarriageHeight();
    void OnDualOrigin();
    void OnSchemeChanged();
    void OnSchemeSetup();
    void OnWhiteSetupLink();
    void OnOriginSetupLink();
    void OnFeatherSetupLink();
    void OnPrintWhite();
    void OnWhiteOptionChanged();
    void OnOriginChanged();
    void OnCarriageSetupLink();
    void OnSaveSetup();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Build();
    void OpenSetupPage(int page);
    bool Ready() const;

    machine::FrameLink* frame_;
    PrintParam* param_;
    SetupPageOpener openSetupPage_;
    QString programFolder_;
    ui::HoldButtons* holds_ = nullptr;
    // The hidden step base: exchanged with its edit and saved by 1918, used nowhere else.
    int stepBase_ = 0;
    bool filling_ = false;
    // Enter in an edit applies through the default button, not a second time as the edit's end.
    bool returnPressed_ = false;
};

class CPrintSetupControl : public DockedPanel {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1031,
        IDC_UP = 1560,
        IDC_DOWN = 1125,
        IDC_AUTO_HEIGHT = 1895,
        IDC_CARRIAGE_LINK = 1754,
        IDC_SET_HEIGHT = 1567,
        IDC_SET_POS = 1570,
        IDC_REAR = 1861,
        IDC_FRONT = 1864,
        IDC_RV_LINK = 1755,
        IDC_TENSION = 1828,
        IDC_TIGHTEN = 1826,
        IDC_LOOSEN = 1827,
        IDC_TENSION_LINK = 1899,
    };
    static constexpr int kTightenTimer = 10088;
    static constexpr int kLoosenTimer = 10089;

    CPrintSetupControl(QWidget* parent = nullptr, machine::FrameLink* frame = nullptr);
    ~CPrintSetupControl() override;

    void SetMainFrame(machine::FrameLink* frame) { frame_ = frame; }
    PanelWaits waits;
    int LoadFromParam();
    void ApplySettings();
    void OnLButtonDown(int id);
    void OnLButtonUp(int id);
    void OnSetCarriagePos();
    void OnAutoHeight();
    void OnTighten();
    void OnLoosen();
    // Timer 10088 gives the tighten button back, 10089 the loosen button.
    void OnTimer(int id);
    void OnCarriageLink();
    void OnRvLink();
    void OnTensionLink();

private:
    void Build();
    void RunFrameCommand(int command);
    void StartTimer(int id);

    machine::FrameLink* frame_;
    PrintParam* param_;
    ui::HoldButtons* holds_ = nullptr;
};

class CDlgSetupProTab : public DockedPanel {
    Q_OBJECT
public:
    enum ControlId { IDD = 1036, IDC_TAB = 1417 };

    CDlgSetupProTab(QWidget* parent, machine::FrameLink* frame, SetupPageOpener opener = {});

    int LoadFromParam();
    void OnTabSelChange();

    QTabWidget* Tabs() const { return tabs_; }
    CPrintSetupPro* ParameterPanel() const { return pro_; }
    CPrintSetupControl* ControlPanel() const { return control_; }

private:
    machine::FrameLink* frame_;
    QTabWidget* tabs_;
    CPrintSetupControl* control_;
    CPrintSetupPro* pro_;
};

} // namespace settingswin
