// The frame's calibration dialog: built hidden with the frame, built anew when the language or the
// calibration data change, shown by command 32789 (and notification 1447), destroyed before the frame.
// The transfers of the calibration sets: the current printer's set file exported to a file the operator
// chooses (32885) or replaced by one (32886), and the calibration block saved to (32865) or restored
// from (32866) the boards.

#include "app/mainframe.h"
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calibrationowner.h"
#include "device/deviceinterface.h"
#include "machine/machinestate.h"
#include "params/calisets.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/strings.h"
#include "res/windowtexts.h"
#include "ui/filedialog.h"
#include "ui/text.h"

#include <algorithm>

namespace app {

namespace {

constexpr int kShowCalibrationCommand = 32789;
constexpr int kExportCalibrationCommand = 32885;
constexpr int kImportCalibrationCommand = 32886;
constexpr int kSaveParamsToPrinterCommand = 32865;
constexpr int kRestoreParamsFromPrinterCommand = 32866;
constexpr int kImportWarning = 167;
constexpr int kRestoreQuestion = 203;
constexpr int kExportFailed = 25, kImportFailed = 26;
constexpr int kNoValidParameters = 162;
constexpr ui::FileFilter kIniFiles{"INI Files (*.ini)", "*.ini"};

void ReportCopyFailure(int text, const std::filesystem::path& path) {
    params::WriteLog(params::kCommandLog, "calibration file copy failed: " + path.string());
    platform::ShowMessageBox(
        "", ui::Format(res::DialogTextId(res::kMainWindow, res::kStaticTexts + text), path.c_str())
                .toStdString());
}

} // namespace

void CMainFrame::CreateCalibrationDialog() {
    if (!showCalibrationDialog)
        showCalibrationDialog = [this] { calibrationwin::ShowCalibrationDialog(*this, this); };
    SetCommandHandler(kShowCalibrationCommand, [this] { OnShowCalibrationDialog(); });
    SetCommandHandler(kExportCalibrationCommand, [this] { OnExportCalibration(); });
    SetCommandHandler(kImportCalibrationCommand, [this] { OnImportCalibration(); });
    SetCommandHandler(kSaveParamsToPrinterCommand, [this] { OnSaveParamsToPrinter(); });
    SetCommandHandler(kRestoreParamsFromPrinterCommand, [this] { OnRestoreParamsFromPrinter(); });
    showCalibrationDialog();
}

void CMainFrame::OnShowCalibrationDialog() {
    if (!calibrationwin::CalibrationDialogPointer() && showCalibrationDialog)
        showCalibrationDialog();
    if (auto* dialog = calibrationwin::CalibrationDialogPointer()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void CMainFrame::OnExportCalibration() {
    const auto chosen = ui::GetSaveFileName(this, kIniFiles, "ini", params_->TestFolderPath);
    if (!chosen)
        return;
    const std::filesystem::path target(*chosen);
    const std::filesystem::path source = CaliSetFilePath(*params_);
    if (source.empty() || !platform::profile::CopyFileAtomically(source, target))
        ReportCopyFailure(kExportFailed, target);
}

// The sets a job reads are replaced only while none runs. Only a set file takes the place of the old
// one, which stays beside it as a backup: a file that is not one would leave the printer without its
// sets. The set in use is then the one at the kept index, bounded to the new list, and the calibration
// dialog is built on the new sets.
void CMainFrame::OnImportCalibration() {
    if (!ReloadAllowed())
        return;
    if (platform::ShowMessageBox("", res::LoadString(kImportWarning), platform::MessageButtons::OkCancel) !=
        platform::MessageAnswer::Ok)
        return;
    const auto chosen = ui::GetOpenFileName(this, kIniFiles, params_->TestFolderPath);
    if (!chosen)
        return;
    switch (ImportCaliSetFile(*chosen)) {
    case CaliImportResult::Imported:
        break;
    case CaliImportResult::NotASetFile:
        platform::ShowMessageBox("", res::LoadString(kNoValidParameters));
        return;
    case CaliImportResult::Unreadable:
    case CaliImportResult::NotWritten:
        ReportCopyFailure(kImportFailed, *chosen);
        return;
    }
    StringList names;
    int& index = params_->MachineSettings.CaliFileCurIndex;
    if (!ReadCaliList(names))
        index = 0;
    index = std::clamp(index, 0, std::max(static_cast<int>(names.size()) - 1, 0));
    if (!names.empty())
        LoadCaliSet(names[static_cast<std::size_t>(index)]);
    if (showCalibrationDialog)
        showCalibrationDialog();
}

void CMainFrame::OnSaveParamsToPrinter() {
    if (gate_.RequestOperation(machine::op::kSaveToPrinter) && device_)
        device_->SendCommand(3041, -1, -1, -1, -1, 0);
}

void CMainFrame::OnRestoreParamsFromPrinter() {
    if (!gate_.RequestOperation(machine::op::kRestoreFromPrinter))
        return;
    if (platform::ShowMessageBox("", res::LoadString(kRestoreQuestion), platform::MessageButtons::YesNo) !=
        platform::MessageAnswer::Yes)
        return;
    if (device_)
        device_->SendCommand(3043, -1, -1, -1, -1, 0);
}

} // namespace app
