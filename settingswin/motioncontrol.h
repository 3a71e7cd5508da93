#pragma once

// Page 3 of the SYSTEM sheet, "高级控制设置" (`CSystemSettingMotionControl`, 32): the axes' length
// compensation and speed tables in the motion board, the hand speeds and carriage direction, the machine
// options, and the buttons of the waveform download, the ink and head types, the board upgrades and the
// carriage minimum height. A service engineer's page; the rules are settings::motioncontrol's.

#include "maintenance/inkheadtypes.h"
#include "settings/motioncontrol.h"
#include "settingswin/setupsheet.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace settingswin {

class CSystemSettingMotionControl : public CSettingsPage, public SettingsRefresh {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kMotionPageId;
    explicit CSystemSettingMotionControl(machine::FrameLink& frame);

    // The loader (the basic page runs it again after a printer change).
    bool RefreshControls() override;

    const settings::MotionPageValues& Values() const { return values_; }
    // The hooks of the board commands; tests shorten the waits or give the older boards' answers here.
    settings::MotionBoardHooks& BoardHooks() { return hooks_; }
    maintenance::InkHeadHooks& TypeHooks() { return typeHooks_; }

    // Runs the page's dialogs modally; tests answer them here.
    std::function<int(QDialog&)> runDialog = [](QDialog& dialog) { return dialog.exec(); };
    // Starts the online upgrade's batch file; false when it did not start.
    std::function<bool(const std::filesystem::path&)> startBatch;
    // Ends the program once the current command has returned.
    std::function<void()> quitProgram;

    // The handlers, as their controls run them.
    void OnQueryCompensation(settings::MotionAxis axis);
    void OnSetCompensation(settings::MotionAxis axis);
    void OnQuerySpeeds(bool xAxis);
    void OnSetSpeeds(bool xAxis);
    void OnWave(bool ricoh);
    void OnInkHeadTypes();
    void OnUpgradeHardware();
    void OnGetTypes();
    void OnSetTypes();
    void OnOnlineUpgrade();
    void OnSetMinHeight();

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override { OnApply(); }
    void OnCancel() override {}

private:
    void Build();
    QWidget* BuildCompensation();
    QWidget* BuildSpeeds();
    QWidget* BuildOptions();
    QWidget* BuildBoards();
    // Members to controls, and controls to members (false, with the framework's message, on a bad value).
    void Show();
    bool Read();
    QPushButton* Button(int id);
    QCheckBox* Check(int id);
    std::string PrinterName() const;

    settings::MotionPageValues values_;
    settings::MotionBoardHooks hooks_;
    maintenance::InkHeadHooks typeHooks_;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QCheckBox*> checks_;
    std::map<int, QComboBox*> combos_;
};

// The page as the SYSTEM sheet's fourth (SystemSheetParts::makeMotionPage).
ui::PropertyPage* MakeMotionPage(machine::FrameLink& frame);

} // namespace settingswin
