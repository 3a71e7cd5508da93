#pragma once

// The waveform download dialog (1015) of the motion page's waveform buttons: a Kyocera text file or a
// Ricoh ".dat" file into one head channel, and for Kyocera heads the read-back, its comparison with a
// file and its saving. Nothing is stored in the settings.

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}

namespace headdrivewin {

class CKyoceraWaveSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1015,
        IDC_FILE = 1168,
        IDC_FILE_LABEL = 6001, // the labels have no identifiers in the template
        IDC_BROWSE = 1115,
        IDC_HEAD = 838,
        IDC_HEAD_LABEL = 6002,
        IDC_CHANNEL = 1777,
        IDC_CHANNEL_LABEL = 6003,
        IDC_SEND = 1125,
        IDC_READ_BACK = 1208,
        IDC_COMPARE = 853,
    };

    CKyoceraWaveSetup(machine::FrameLink& frame, QWidget* parent);

    // "Kyocera" or "Ricoh", before the dialog is shown.
    void SetHeadType(const std::string& headType);

    void OnBrowse();
    void OnSend();
    void OnReadBack();

private:
    bool UpdateData(bool store);
    void KyoceraDownload();
    void RicohDownload();
    void Pump();

    machine::FrameLink& frame_;
    std::string headType_;
    std::string file_;
    int head_ = 0;
    int channel_ = 1;
    QLineEdit* fileEdit_ = nullptr;
    QLineEdit* headEdit_ = nullptr;
    QLineEdit* channelEdit_ = nullptr;
    QPushButton* readBack_ = nullptr;
    QCheckBox* compare_ = nullptr;
};

} // namespace headdrivewin
