#pragma once

// Page 0 of the SYSTEM sheet: the printers of the printer files (filtered, one made the current printer
// from the grid's menu), the system switches and the machine's basic parameters, locked until button
// 1649 unlocks them.

#include "settings/printercatalog.h"
#include "settingswin/setupsheet.h"

#include <functional>
#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace ui {
class GridCtrl;
}

namespace settingswin {

class CSystemSettingBasic : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr int IDD = 33;
    static constexpr int IDC_PRINTER_GRID = 851;
    static constexpr int IDC_CURRENT_PRINTER = 1463;
    static constexpr int IDC_UNLOCK = 1649;
    static constexpr int IDC_PRINTER = 1144;
    static constexpr int IDC_LANGUAGE = 1146;
    static constexpr int ID_SET_DEFAULT_PRINTER = 32909;

    // `rebuildCalibration` builds the frame's calibration dialog anew after a printer change.
    CSystemSettingBasic(machine::FrameLink& frame, std::function<void()> rebuildCalibration = {});

    bool LoadSettings();
    bool StoreSettings();
    void LoadPrinterEntries();
    void FillPrinterGrid(bool showAll);
    // Command 32909: the grid's selected row becomes the current printer.
    void OnSetDefaultPrinter();
    // The grid's right click at a cell: the menu, then the restart message. `choose` stands in for the
    // operator's pick in tests (true: the item); without it the menu is shown.
    void OnGridRightClick(int row, int column, std::function<bool()> choose = {});
    void UnlockParameters();

    const std::vector<PrinterListEntry>& Entries() const { return entries_; }
    ui::GridCtrl* PrinterGrid() const { return grid_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override { StoreSettings(); }
    void OnCancel() override;
    // A value the framework's checks refuse keeps the operator on the page.
    bool OnKillActive() override;

private:
    // The edits into `param` through the framework's checks; false when one was refused.
    bool ExchangeEdits(PrintParam& param);
    void BuildForm();
    QWidget* BuildPrinterBox();
    void ShowCurrentPrinter();
    settings::PrinterFilterChoice FilterChoice() const;

    std::function<void()> rebuildCalibration_;
    std::vector<PrinterListEntry> entries_;
    settings::PrinterAtStart atStart_;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QComboBox*> boxes_;
    std::vector<QComboBox*> filters_;
    ui::GridCtrl* grid_ = nullptr;
    QLabel* current_ = nullptr;
};

} // namespace settingswin
