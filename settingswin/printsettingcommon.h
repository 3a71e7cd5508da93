#pragma once

// The general print page of the Setup sheet (`CPrintSettingCommon`, 106 "一般设置"): print mode, speed,
// flashing, cover passes, the feather scheme of the mask list and the hot-folder options. The rules are
// settings::printcommon's.

#include "settings/printcommon.h"
#include "settingswin/controlspage.h"

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;

namespace settingswin {

class CPrintSettingCommon : public ControlsPage {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kCommonPageId;
    explicit CPrintSettingCommon(machine::FrameLink& frame);

    void LoadFromParam();
    bool SaveToParam();
    void ClearChoiceLists();
    // The mask list into combo 579; the default mask's feather values into the four feather controls,
    // which only mask 0 lets the operator change here.
    void RefreshMaskChoice();
    void OnMaskChosen(int index);
    // Printer combo 1004 (disabled in the layout): stores the choice in "quillon.ini", loads that
    // printer, adds or removes the white head page and reloads the advanced, temperature and origin pages.
    void OnPrinterChanged(int printer);
    // OK's first step: the feather controls become mask 0 when mask 0 is chosen.
    void SaveCustomMask();

    bool Applied() const { return applied_; }
    // "修改": the feather-mask editor, then the mask list again.
    void OnModifyMasks();
    // Runs the editor modally; tests answer it here.
    std::function<int(QDialog&)> runEditor = [](QDialog& dialog) { return dialog.exec(); };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Build();
    void ShowValues();
    // The controls into values_; false when an edit holds no number (the values from it on keep theirs),
    // which the operator is told, with the focus on that edit.
    bool ReadValues();
    // After Apply: the flash frequency and the feather lines as stored.
    void ShowStoredEdits();
    void OnWhiteCoverClicked();
    void OnBrowse();
    void ReloadPrinter(int printer);

    settings::CommonPageValues values_;
    int openedPrinter_ = 0;
    bool applied_ = false;
    QLabel* featherMax_ = nullptr;
};

} // namespace settingswin
