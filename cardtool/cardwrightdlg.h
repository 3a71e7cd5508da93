#pragma once

// The register tool's one window: the cards found at start, their FPGA and DMA registers, single register
// writes, the loop modes, one PIO or DMA transfer at a time, the file tests and the log in which the card's
// notifications appear. Its file tests and the cards' notification threads report through the window's
// own thread, and the window stops them before it goes.

#include "cardtool/cardwright.h"
#include "cardtool/filetests.h"
#include "device/pcienotify.h"
#include "ui/workers.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cardtool {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    enum ControlId { IDOK = 1 };
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CCardwrightDlg : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDC_CURRENT = 1024,
        IDC_BARS = 1000,
        IDC_FORMAT = 1021,
        IDC_TEXT = 1023,
        IDC_AUTO_123 = 1058,
        IDC_DMA_WRITE_ONLY = 1061,
        IDC_VERBOSE_LOG = 1063,
        IDC_LOG = 1010,
        IDC_PIO_FILE = 1026,
        IDC_DDR_FILE = 1055,
        IDC_PROGRESS = 1059,
        IDC_FIBER_LOOP = 1022,
        IDC_DDR_LOOP = 1054,
        IDC_READ_ALL = 1025,
        IDC_PIO_READ = 1012,
        IDC_PIO_WRITE = 1020,
        IDC_DMA_READ = 1044,
        IDC_DMA_WRITE = 1043,
        IDC_CLEAR_LOG = 1056,
        IDC_READ_WRITE_GROUP = 1062,
        IDC_FIRST_W = 1901,
        IDC_LAST_W = 1914,
    };
    static constexpr int IDM_ABOUTBOX = 16;

    explicit CCardwrightDlg(QWidget* parent = nullptr,
                            device::CPcieDeviceList& cards = device::PcieDeviceList(),
                            FileTestLimits limits = {}, device::NotifyTiming notifyTiming = {});
    // Stops the file tests and the notification threads this window started.
    ~CCardwrightDlg() override;

    bool OnInitDialog();

    void OnReadAll();
    void OnWriteRegister(int buttonId);
    void OnFiberLoop();
    void OnDdrLoop();
    void OnPioRead();
    void OnPioWrite();
    void OnDmaWrite();
    void OnDmaRead();
    void OnPioFile();
    void OnDdrFile();
    void OnClearLog();
    void OnSelectDevice(int index);
    // System commands 16 to 31 open the about box.
    void OnSysCommand(int id);

    // Appends one entry and a space after it, and brings the end into view.
    void AppendLog(const std::string& text);
    // Appends a hex dump in the chosen format; no space follows.
    void DumpHex(std::span<const std::uint8_t> data);

    // Called on a card's notification thread.
    static void OnInterruptNotify(void* context, std::uint32_t enable, std::uint32_t pending,
                                  std::uint32_t depth);

    device::CPcieCard* CurrentCard() const { return card_.load(); }
    CardwrightState& State() { return state_; }
    int RunningTests() const { return workers_.Running(); }

    void done(int result) override;

private:
    class TestHost;

    void CreateControls();
    QWidget* CreateDeviceGroup();
    QWidget* CreateReadWriteGroup();
    QWidget* CreateFileGroup();
    QWidget* CreateRegisterGroup(const char* title, std::size_t first, std::size_t last, bool writable);
    QWidget* CreateOpsGroup();
    template <typename Handler> QPushButton* AddButton(const char* text, int id, Handler handler);

    void TakeCard(device::CPcieCard* card, bool readSize);
    void FillBars();
    void StartFileTest(void (*test)(const FileTestRecord&));
    // Posts a log entry from any thread.
    void PostLog(std::string text);
    int FormatIndex() const;
    platform::PioRequest ButtonRequest() const;

    device::CPcieDeviceList& cards_;
    FileTestLimits limits_;
    device::NotifyTiming notifyTiming_;
    CardwrightState state_;
    std::atomic<device::CPcieCard*> card_{nullptr};
    std::vector<device::CPcieCard*> notified_;
    std::vector<std::uint8_t> buffer_;
    std::atomic<bool> stopTests_{false};
    std::unique_ptr<TestHost> host_;
    ui::WindowWorkers workers_;
    QPlainTextEdit* log_ = nullptr;
};

} // namespace cardtool
