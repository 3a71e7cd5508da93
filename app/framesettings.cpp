// The frame's settings sheets: the SYSTEM sheet behind the service password (32868) and the Setup sheet
// (57606) once the machine state allows it.

#include "app/mainframe.h"
#include "app/quillondoc.h"
#include "app/toolbaroptions.h"
#include "machine/machinestate.h"
#include "params/paramsave.h"
#include "settings/printschemes.h"
#include "settingswin/systemsheet.h"
#include "ui/controls.h"

namespace app {

namespace {

constexpr int kSetupSheetCommand = 57606;
// The boxes the Setup sheet unticks before the settings are reloaded.
constexpr int kUntickedAfterSetup[] = {32854, 32851, 32852, 32947};

} // namespace

void CMainFrame::CreateSettingsCommands() {
    if (!runSystemSheet)
        runSystemSheet = [this] {
            return settingswin::RunSystemSheet(*this, this, {.rebuildCalibration = showCalibrationDialog});
        };
    if (!runSetupSheet)
        runSetupSheet = [this] {
            settingswin::SetupSheetParts pages = settingswin::BuiltSetupPages();
            if (params_->MachineSettings.HeadArrangement.WhiteColorNo > 0 && makeWhiteHeadPage)
                pages.after.push_back(makeWhiteHeadPage);
            return settingswin::RunSetupSheet(*this, this, doc_->SetupStartPage, pages);
        };
    SetCommandHandler(kSetupSheetCommand, [this] { OnSetupSheet(); });
    releaseSingletons.push_back(settings::CPrintSetProjects::ReleaseInstance);
}

void CMainFrame::OnSetupSheet() {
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
