#pragma once

// The Xaar 382 head command dialog (981): each button sends one head command through the head board;
// Query reads the head's identity, status and bank mode from its answers. Nothing is stored.

#include <QDialog>

#include <array>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;
class QProgressBar;

namespace machine {
class FrameLink;
}

namespace headdrivewin {

inline constexpr int kXaar382Command = 32924;

class CXaar382CommandDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 981,
        IDC_WAVE_FILE = 1523,
        IDC_BROWSE = 1524,
        IDC_APPLY = 1125,
        IDC_CHANNEL = 1076,
        IDC_CHANNEL_SPIN = 1059,
        IDC_SEND_CHANNEL = 1541,
        IDC_VTRIM = 1539,
        IDC_VTRIM_SPIN = 1137,
        IDC_SEND_VTRIM = 1209,
        IDC_WAVEFORM = 1170,
        IDC_SEND_WAVEFORM = 1208,
        IDC_BANK = 1337,
        IDC_SEND_BANK = 1538,
        IDC_INFO_FIRST = 1236, // to 1243
        IDC_STATUS_ADDRESS = 1220,
        IDC_STATUS_FIRST = 1221, // to 1227
        IDC_STATUS_BANK = 838,
        IDC_QUERY = 1540,
        IDC_RESET = 1543,
        IDC_PROGRESS = 1542,
    };
    static constexpr int kReplyWaitMs = 1000;
    static constexpr int kChannelPauseMs = 500;

    CXaar382CommandDlg(machine::FrameLink& frame, QWidget* parent);

    void OnBrowse();
    void OnQuery();
    void OnSendChannel();
    void OnSendVtrim();
    void OnSendBank();
    void OnSendWaveform();
    void OnReset();
    void OnApplyWaveFile();

private:
    bool UpdateData(bool store);
    // SendXaarCommand through the frame's device; 0 without one.
    int Send(int code, std::string_view data);
    // Resets the answer event, sends `code` and waits for the answer: false when the command did not go
    // out; `answered` tells whether the answer came in time.
    bool Ask(int code, bool& answered);
    std::string ReplyText() const;
    QWidget* BuildSettingsGroup();
    QWidget* BuildInfoGroup();

    machine::FrameLink& frame_;
    std::string waveFile_;
    int channel_ = 0;
    int vtrim_ = 0;
    QLineEdit* waveFileEdit_ = nullptr;
    QLineEdit* channelEdit_ = nullptr;
    QLineEdit* vtrimEdit_ = nullptr;
    QComboBox* waveforms_ = nullptr;
    QComboBox* banks_ = nullptr;
    std::array<QLineEdit*, 8> info_{};
    std::array<QLineEdit*, 8> status_{}; // 1220 (hidden), then 1221 to 1227
    QLineEdit* bank_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

} // namespace headdrivewin
