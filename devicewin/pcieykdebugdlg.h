#pragma once

// The PCIe debug dialog: the service engineer's window onto the cards, beside the device object. It reads
// and writes card registers, resets the data path, switches the loop-back modes, sends hand-made packets
// and command files, and runs the DMA tests; its workers end before it goes.

#include "devicewin/pciedebug.h"
#include "devicewin/pcietransfertests.h"
#include "ui/workers.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace devicewin {

class CPcieYkDebugDlg : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_DEVICE = 1170,
        IDC_BARS = 1337,
        IDC_DST = 1683,
        IDC_SRC = 1172,
        IDC_ID = 1175,
        IDC_DLC = 1176,
        IDC_PARA = 1173,
        IDC_SEND = 1684,
        IDC_SEND_INTERVAL = 1920,
        IDC_LOOP_SEND = 1919,
        IDC_INCVAL_CMD = 1698,
        IDC_STOP = 1476,
        IDC_COMMAND_FILE = 1922,
        IDC_LOCATE = 1967,
        IDC_SEND_FILE = 1968,
        IDC_LOOP_FILE = 1118,
        IDC_STOP_FILE = 1119,
        IDC_FILE_INTERVAL = 1921,
        IDC_MSG_FIFO = 1685,
        IDC_MSG_FIFO_VALUE = 1686,
        IDC_MSG_FIFO_DEPTH = 1687,
        IDC_MSG_FIFO_DEPTH_VALUE = 1688,
        IDC_READ_ALL = 1125,
        IDC_RESET_N = 1209,
        IDC_DDR_LOOP = 1680,
        IDC_FIBER_LOOP = 1699,
        IDC_INT_ENABLE = 1179,
        IDC_DBG_CTL = 1681,
        IDC_HW_MARK = 1169,
        IDC_LW_MARK = 1171,
        IDC_CUR_MARK = 1174,
        IDC_CARD_INDEX = 1180,
        IDC_GRAY_SCALE_SEL = 1756,
        IDC_GRAY_INK_TYPE = 1759,
        IDC_FIBER_CHANNEL = 1957,
        IDC_FIBER_LOOPBACK = 1177,
        IDC_CB_DATA_SIZE = 1178,
        IDC_SET_GRAY_SCALE_SEL = 1757,
        IDC_SET_FIBER_CHANNEL = 1758,
        IDC_SET_FIBER_REGISTERS = 1958,
        IDC_SET_PULSE_TIMING = 1723,
        IDC_PRINT_START = 1696,
        IDC_PRINT_END = 1697,
        IDC_SAVE = 1115,
        IDC_LOOP_ENABLE = 853,
        IDC_LOOP_POINTS = 1220,
        IDC_DEX_DATA = 1076,
        IDC_DUMP_DEX_DATA = 1774,
        IDC_AUTO_INC_DATA = 1775,
        // the transfer tests
        IDC_SEND_INCVAL = 1695,
        IDC_STREAMED = 1717,
        IDC_DMA_DATA = 1210,
        IDC_DMA_FILE = 1208,
        IDC_FIBER_DMA = 1700,
        IDC_DMA_PROGRESS = 1682,
        IDC_BLOCK_SIZE = 1881,
        IDC_BLOCK_COUNT = 1880,
        IDC_DATA_TYPE = 848,
        IDC_SEND_DATA = 1744,
        IDC_READ_DATA = 1883,
    };

    // `device` is the program's device object when there is one: packets and messages of the cards it has
    // bound then go through its locked FIFO access.
    explicit CPcieYkDebugDlg(QWidget* parent = nullptr, device::CDevicePCIE* device = nullptr,
                             device::CPcieDeviceList& cards = device::PcieDeviceList(),
                             DebugTiming timing = {});
    ~CPcieYkDebugDlg() override;

    bool OnInitDialog();
    // Reads the block size and count; false (after the prompt) when either is not a number in range.
    bool DoDataExchange();

    void OnReadAll();
    void OnResetN();
    void OnDdrLoop();
    void OnFiberLoop();
    void OnReadMsgFifo();
    void OnReadMsgFifoDepth();
    void OnSetGrayScaleSel();
    void OnSetFiberChannel();
    void OnSetFiberRegisters();
    void OnSetPulseTiming();
    void OnSendPacket();
    void OnLoopSend();
    void OnIncValCmd();
    void OnStopLoop();
    void OnPrintStart();
    void OnPrintEnd();
    void OnLocateCommandFile();
    void LoadCommandFile();
    void OnSendFile();
    void OnLoopFile();
    void OnStopFile();
    bool OnSaveSettings();
    void OnOK();

    void OnSendIncVal();
    void OnDmaData();
    void OnDmaFile();
    void OnFiberDma();
    void OnSendData();
    void OnReadData();

    const std::string& CommandFilePath() const { return CommandFilePath_; }
    const std::vector<device::PacketBytes>& CommandPackets() const { return CommandPackets_; }
    PcieDebugFlags& Flags() { return flags_; }

    // Closing stops every worker through its flag and waits for it first.
    void done(int result) override;

private:
    class Report;

    void CreateControls();
    QWidget* CreatePacketGroup();
    QWidget* CreateRegisterGroup();
    QWidget* CreatePulseGroup();
    QWidget* CreateTestGroup();
    QWidget* CreateSettingsGroup();
    // A labelled edit and a button, their texts from the string table.
    QLineEdit* AddField(QGridLayout* grid, int row, int column, int id);
    template <typename Handler> QPushButton* AddButton(int id, Handler handler);
    QLineEdit* Field(int id) const;
    void Enable(std::initializer_list<int> ids, bool enabled);

    void BindCards();
    void ShowPulseTiming();
    void ShowTestSettings();
    // A register value typed in edit `id`; none (after the message) when it is not one.
    std::optional<std::uint32_t> RegisterValue(int id);
    // The packet of the DST to PARA fields; none (after the message) when a PARA token is bad.
    std::optional<device::PacketBytes> HandBuiltPacket();
    bool CommandPacketsLoaded();
    void WritePackets(const std::vector<device::PacketBytes>& packets);
    void StartPacketLoop(int mode, std::chrono::milliseconds interval, const device::PacketBytes& packet);
    // Starts a recorded loop-back or file test, or only asks the running one to stop.
    bool StopRunningDmaTest();
    void StartDmaTest(void (*proc)(const DmaTestRecord&), std::filesystem::path file, bool resetFirst);
    void StartBlockTest(BlockDirection direction);
    CommandFileRecord CommandFileJob() const;

    device::CPcieDeviceList& cards_;
    DebugTiming timing_;
    CardFifos fifos_;
    device::CPcieCard* primary_ = nullptr;
    device::CPcieCard* secondary_ = nullptr;
    std::string CommandFilePath_;
    std::vector<device::PacketBytes> CommandPackets_;
    std::array<std::uint32_t, kReadAllRegisters.size()> panelValues_{};
    std::uint32_t msgDepth_ = 0;
    int blockSizeKb_ = 4;
    int blockCount_ = 1;
    int dmaTests_ = 0;

    PcieDebugFlags flags_;
    std::atomic<bool> closing_{false};
    std::unique_ptr<Report> report_;
    ui::WindowWorkers workers_{[this] {
        closing_ = true;
        flags_.StopAll();
    }};
};

} // namespace devicewin
