#pragma once

// The ink supply dialog (1017 "显示设置") of the main view's ink path command: the colours whose ink
// levels the view shows, the preview mirroring, the ink supply board's timing parameters and the
// clearing of ink-path errors. The rules live in maintenance::InkSupplyRules.

#include "maintenance/boardtalk.h"
#include "maintenance/inksupply.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

inline constexpr int kInkPathSetupCommand = 32880;

class CDlgInkLevelSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1017,
        IDC_SHOW_LEVELS = 1795,
        IDC_CLEANING_FLUID = 1963,
        IDC_MIRROR_PREVIEW = 1903,
        IDC_CLEAR_ERRORS = 1975,
        IDC_READ_PARAMETERS = 1978,
        IDC_APPLY_PARAMETERS = 1979,
    };

    // `refreshTaskPreview`: the task list's preview redrawn (empty while there is no task list).
    // Opening reads the parameters from the ink board. `hooks`: see WindowBoardHooks.
    CDlgInkLevelSetup(machine::FrameLink& frame, std::function<void()> refreshTaskPreview,
                      QWidget* parent = nullptr, maintenance::BoardHooks hooks = {});
    ~CDlgInkLevelSetup() override;

private:
    QWidget* BuildColourGroup();
    QWidget* BuildParameterGroup();
    void OnShowLevelsChanged(bool on);
    void OnReadParameters();
    void OnApplyParameters();
    void OnClearErrors();
    void OnOk();
    std::array<std::string, maintenance::kInkParameters> EditTexts() const;
    std::array<bool, maintenance::kInkParameters> EditsEnabled() const;
    void ShowEditTexts(const std::array<std::string, maintenance::kInkParameters>& texts);

    std::function<void()> refreshTaskPreview_;
    std::unique_ptr<maintenance::BoardTalk> talk_;
    std::unique_ptr<maintenance::InkSupplyRules> rules_;
    QCheckBox* showLevels_ = nullptr;
    std::array<QCheckBox*, maintenance::kInkColourBoxes> colours_{};
    QCheckBox* mirror_ = nullptr;
    std::array<QLineEdit*, maintenance::kInkParameters> edits_{};
    std::array<QLabel*, maintenance::kInkParameters> current_{};
};

// Command 32880: the dialog, modal, without a parent window.
void OpenInkLevelDialog(machine::FrameLink& frame, std::function<void()> refreshTaskPreview,
                        maintenance::BoardHooks hooks = {});

} // namespace maintenancewin
