#pragma once

// The advanced print page of the Setup sheet (`CPrintSettingAdvanced`, 30 "高级设置"): the colour
// strip, blank skipping, task gaps, blank margins and the mask densities. The rules are
// settings::printadvanced's.

#include "settings/printadvanced.h"
#include "settingswin/controlspage.h"

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace settingswin {

class CPrintSettingAdvanced : public ControlsPage {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kAdvancedPageId;
    explicit CPrintSettingAdvanced(machine::FrameLink& frame);

    void LoadFromParam();
    bool SaveToParam();
    // Empties the strip list; the general page calls it before reloading this page.
    void ClearChoiceLists();

    const settings::AdvancedPageValues& Values() const { return values_; }
    void OnSliderMoved();
    void OnWhiteToggle(bool quadrupled);

protected:
    bool OnInitDialog() override;
    // An edit that holds no number keeps the sheet open on it.
    bool OnApply() override;
    void OnOK() override { SaveToParam(); }
    void OnCancel() override {}

private:
    void Build();
    void ShowValues();
    // False when an integer edit holds no number (the operator is told).
    bool ReadValues();

    settings::AdvancedPageValues values_;
    std::map<int, QLabel*> readouts_;
    QSlider* mask2_ = nullptr;
    QSlider* mask4_ = nullptr;
};

} // namespace settingswin
