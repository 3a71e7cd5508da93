#pragma once

// The head voltage dialog (285): the setting page and the current voltage page on two tabs. While it is
// open it polls the voltages the boards hold: a worker thread on the V3 board types, a 3000 ms timer on
// "UV_USB" boards. OK stores the setting page into the Voltage list and saves; neither OK nor Cancel sends
// anything (the setting page's Set does). The arrow keys jog the machine unless a page's control has the
// focus.

#include "headdrive/currentvoltage.h"
#include "ui/workers.h"

#include <QDialog>

#include <memory>

class QTabWidget;
class QTimer;

namespace headdrive {
class VoltagePoller;
}
namespace machine {
class FrameLink;
}

namespace headdrivewin {

class CVoltageSettingNew;
class CVoltageSettingNew2;

class CVoltageSetCrl : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 285;
    static constexpr int IDC_TAB = 1417;
    static constexpr int kVoltageTimer = 11;
    static constexpr int kVoltageTimerMs = 3000;

    // `pollPauseMs`: the pause between two poll cycles (tests shorten it).
    CVoltageSetCrl(machine::FrameLink& frame, QWidget* parent, int pollPauseMs = 2000);
    // Stops the poll and waits for its thread to end before anything of the dialog goes.
    ~CVoltageSetCrl() override;

    CVoltageSettingNew* SettingPage() const { return setting_; }
    CVoltageSettingNew2* CurrentPage() const { return current_; }
    QTabWidget* Tabs() const { return tab_; }
    // Whether the V3 poll, or the older boards' timer, runs.
    bool Polling() const { return poller_ != nullptr; }
    QTimer* VoltageTimer() const { return timer_; }

    // A table from the poll, on the user-interface thread.
    void UpdateCurVolt(const headdrive::VoltageTable& table);
    // One tick of the older boards' timer.
    void CurVoltTimerProc();

    void accept() override; // OK

private:
    struct HandOver;
    // The poll's thread: posts the table and waits until it was shown, or until the dialog stops the poll.
    static void HandTableOver(HandOver& handOver, const headdrive::VoltageTable& table);
    bool OnInitDialog(int pollPauseMs);
    void StartPolling(int pollPauseMs);
    void StopPolling();

    machine::FrameLink& frame_;
    QTabWidget* tab_ = nullptr;
    CVoltageSettingNew* setting_ = nullptr;
    CVoltageSettingNew2* current_ = nullptr;
    QTimer* timer_ = nullptr;
    std::shared_ptr<HandOver> handOver_;
    // shared with the poll's thread, which never outlives what it uses
    std::shared_ptr<headdrive::VoltagePoller> poller_;
    ui::WindowWorkers workers_;
};

} // namespace headdrivewin
