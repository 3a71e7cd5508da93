#pragma once

// The Ricoh waveform editor (1013): the eight waves of one head and sub channel as a table, one wave at a
// time in the fields, the group of four around it as a graph; read from the board, sent to it, kept in
// "wave.csv". The dialog reads and writes no settings; the frame reloads them after OK.

#include "headdrive/ricohwave.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace machine {
class FrameLink;
}

namespace headdrivewin {

inline constexpr int kRicohWaveCommand = 32955;

class RicohWaveGraph;

class CRicohWaveSettingDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1013,
        IDC_GRAPH = 1761,
        IDC_WAVE = 1170,
        IDC_HEAD = 1804,
        IDC_SUB = 1805,
        IDC_PLATFORM_VOLTAGE = 1806,
        IDC_START_TIME = 838,
        IDC_GREY = 1337,
        IDC_TEST = 1818,
        IDC_FORMAL = 1819,
        IDC_GENERATE = 1760,
        IDC_QUERY = 1807,
        IDC_SEND = 1768,
        IDC_IMPORT = 1767,
        IDC_EXPORT = 1125,
        // labels and the settings group have no identifiers in the template
        IDC_SETTINGS_GROUP = 6001,
        IDC_TIME_LABEL = 6002,
        IDC_LEVEL_LABEL = 6003,
        IDC_HEAD_LABEL = 6004,
        IDC_SUB_LABEL = 6005,
        IDC_PLATFORM_LABEL = 6006,
        IDC_START_LABEL = 6007,
        IDC_GREY_LABEL = 6008,
        IDC_MODE_LABEL = 6009,
    };
    static constexpr std::array<int, 8> kTimeIds{1762, 1175, 1174, 1173, 1172, 1176, 1177, 1178};
    static constexpr std::array<int, 8> kLevelIds{1763, 1179, 1180, 1181, 1182, 1183, 1184, 1185};
    static constexpr std::array<int, 4> kFlagIds{1769, 1770, 1771, 1772};

    CRicohWaveSettingDlg(machine::FrameLink& frame, QWidget* parent);

    const headdrive::RicohWaveTable& Table() const { return table_; }
    int ShownWave() const { return shownWave_; }
    // The wave selected in list 1170.
    int SelectedWave() const;

    void OnWaveChange();
    void OnGenerate();
    void OnQuery();
    void OnSend();
    void OnImport();
    void OnExport();

private:
    void Store();
    void Show();
    bool UpdateData(bool store);
    headdrive::RicohWaveHeader Header() const;
    void Pump();

    machine::FrameLink& frame_;
    headdrive::RicohWaveTable table_;
    int shownWave_ = 0;
    int head_ = 0;
    int sub_ = 0;
    std::string platformVoltage_;
    double startTime_ = 0;
    QComboBox* wave_ = nullptr;
    std::array<QLineEdit*, 8> times_{};
    std::array<QLineEdit*, 8> levels_{};
    std::array<QCheckBox*, 4> flags_{};
    QLineEdit* headEdit_ = nullptr;
    QLineEdit* subEdit_ = nullptr;
    QLineEdit* platformEdit_ = nullptr;
    QLineEdit* startEdit_ = nullptr;
    QComboBox* grey_ = nullptr;
    QRadioButton* test_ = nullptr;
    QRadioButton* formal_ = nullptr;
    RicohWaveGraph* graph_ = nullptr;
};

// Command 32955: the editor over the frame; true when it ended with OK (the frame then reloads its
// settings).
bool OnRicohWaveCommand(machine::FrameLink& frame, QWidget* parent);

} // namespace headdrivewin
