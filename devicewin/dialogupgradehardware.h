#pragma once

// The hardware upgrade dialog: a target, a file, and Send. The FPGA image goes to the primary card on a
// worker of the dialog; the board targets only have their file names checked.

#include "devicewin/hardwareupgrade.h"
#include "ui/workers.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <chrono>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace devicewin {

class CDialogUpgradeHardware : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDC_TARGET = 1170,
        IDC_FILE_PATH = 1077,
        IDC_OPEN = 1981,
        IDC_SEND = 1118,
        IDC_PROGRESS = 1980,
        IDC_PERCENT = 1982,
        IDCANCEL = 2,
    };

    explicit CDialogUpgradeHardware(QWidget* parent = nullptr,
                                    device::CPcieDeviceList& cards = device::PcieDeviceList(),
                                    FpgaUploadTiming timing = {},
                                    std::chrono::milliseconds displayPeriod = std::chrono::milliseconds(200));
    // Waits for a running upload to notice the dialog closing.
    ~CDialogUpgradeHardware() override;

    bool OnInitDialog();
    void OnOpenFile();
    void OnSend();
    void OnTimer();
    // The name check of the path and target last taken by Send.
    bool IsFileForTarget() const;
    // Idle: the target, path, Open, Send and Cancel usable, progress hidden; busy the other way round.
    void EnableControls(bool idle);

    // Cancel, Escape and the close button do nothing while an upload runs.
    void reject() override;

private:
    void CreateControls();
    void DoDataExchange();
    // Target 0 only: a card, an image that fits, and the operator's yes before the card is cleared.
    bool FpgaUploadMayStart(device::CPcieCard* card);
    void Message(std::string_view text);

    device::CPcieDeviceList& cards_;
    FpgaUploadTiming timing_;
    std::chrono::milliseconds displayPeriod_;
    QTimer timer_;
    std::atomic<bool> closing_{false};
    ui::WindowWorkers workers_{[this] { closing_ = true; }};

    QComboBox* target_ = nullptr;
    QLineEdit* filePath_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* send_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace devicewin
