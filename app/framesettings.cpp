// The frame's settings sheets: the SYSTEM sheet behind the service password (32868) and the Setup sheet
// (57606) once the machine state allows it.

#include "app/mainframe.h"
#include "app/quillondoc.h"
#include "app/toolbaroptions.h"
#include "machine/machinestate.h"
#include "params/paramsave.h"
#include "settings/printschemes.h"
#include "settingswin/motioncontrol.h"
#include "settingswin/systemsheet.h"
#include "settingswin/whiteheadsetup.h"
#include "ui/controls.h"

namespace app {

namespace {

constexpr int kSetupSheetCommand = 57606;
constexpr int kWhiteHeadCommand = 32898;
// The boxes the Setup sheet unticks before the settings are reloaded.
constexpr int kUntickedAfterSetup[] = {32854, 32851, 32852, 32947};

} // namespace

void CMainFrame::CreateSettingsCommands() {
    if (!runSystemSheet)
        runSystemSheet = [this] {
            return settingswin::RunSystemSheet(
                *this, this,
                {.rebuildCalibration = showCalibrationDialog, .makeMotionPage = settingswin::MakeMotionPage});
        };
    if (!runSetupSheet)
        runSetupSheet = [this] {
            return settingswin::RunSetupSheet(*this, this, doc_->SetupStartPage,
                                              settingswin::BuiltSetupPages());
        };
    SetCommandHandler(kSetupSheetCommand, [this] { OnSystemSetup(); });
    // the white head page on its own; its OK has saved, the settings are read back
    SetDialogOpener(kWhiteHeadCommand,
                    [this] { return settingswin::RunWhiteHeadDialog(*this, this) == ui::IDOK; });
    releaseSingletons.push_back(settings::CPrintSetProjects::ReleaseInstance);
}

void CMainFrame::OnSystemSetup() {
    if (!gate_.RequestOperation(machine::op::kSystemSettings))
        return;
    const int result = runSetupSheet ? runSetupSheet() : -1;
    SaveMachineParam();
    SaveParam();
    for (int command : kUntickedAfterSetup)
        SetCheck(command, false);
    if (result != ui::IDOK && result != ui::IDCANCEL)
        return;
    ReloadAfterSettingsSheet();
    for (const auto& [command, checked] : InitialCheckStates(*params_))
        SetCheck(command, checked);
}

} // namespace app
