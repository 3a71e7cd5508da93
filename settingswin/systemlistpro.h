#pragma once

// Page 2 of the SYSTEM sheet: the head table and the print-mode grid, and new resolutions for it.

#include "settings/modegrid.h"
#include "settingswin/setupsheet.h"

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace ui {
class GridCtrl;
}

namespace settingswin {

class CSystemSettingListPro : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr int IDD = 35;
    static constexpr int IDC_HEAD_TABLE = 846;
    static constexpr int IDC_MODE_GRID = 849;
    static constexpr int IDC_HORI_RESOLUTION = 572;
    static constexpr int IDC_VER_RESOLUTION = 806;
    static constexpr int IDC_ADD = 461;
    static constexpr int IDC_APPLY = 840;

    explicit CSystemSettingListPro(machine::FrameLink& frame);

    // The grids and the resolution boxes from the settings (the boxes are not emptied first).
    void ReloadGrids();
    bool ResetResolutionBoxes();
    // Both grids into the settings.
    bool StoreGrids();
    // Button 461: a column for the resolution of the two boxes, in order, or the existing one selected.
    void OnAddResolution();

    // The print-mode grid as the cells hold it.
    settings::ModeGrid ModeGridCells() const;

protected:
    bool OnInitDialog() override;
    // OK and Apply reload the grids before they store: edits not applied with 840 are dropped.
    bool OnApply() override;
    void OnOK() override { StoreGrids(); }
    void OnCancel() override {}

private:
    void FillHeadTable(int positions);
    void StoreHeadTable(int positions);
    void FillModeGrid();
    void MakeModeColumn(int column);

    // the modes no row shows, by their column's header, as the grids were last filled
    std::map<std::string, std::vector<settings::KeptMode>> kept_;
    ui::GridCtrl* heads_ = nullptr;
    ui::GridCtrl* modes_ = nullptr;
    QComboBox* hori_ = nullptr;
    QComboBox* ver_ = nullptr;
};

} // namespace settingswin
