#pragma once

// The head temperature page of the Setup sheet (107): one target per ink channel, sent to the boards by
// Set (and by OK or Apply as the board version asks), and the temperatures the boards report, row by row.
// While the page is open it reads them: a worker thread on the current board types, a 2000 ms timer on
// "UV_USB" boards. OK, Apply and Cancel stop the worker and wait for it to end; the page keeps processing
// events meanwhile, so a refresh under way completes and the stop cannot deadlock.

#include "settings/headtemp.h"
#include "settings/headtempreading.h"
#include "settingswin/setupsheet.h"
#include "ui/workers.h"

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;
class QTimer;

namespace ui {
class SpinEdit;
}

namespace settingswin {

class CPrintSettingTemp : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kTempPageId;
    static constexpr int kPollTimer = 99998;
    static constexpr int kPollTimerMs = 2000;

    // `pollPauseMs`: the worker's pause between two cycles (tests shorten it).
    explicit CPrintSettingTemp(machine::FrameLink& frame,
                               int pollPauseMs = settings::HeadTempReader::kPauseMs);
    // Stops the reading and waits for its worker before anything of the page goes.
    ~CPrintSettingTemp() override;

    // Loads the targets, lays the page out for the head arrangement and starts the reading; a reading
    // still running is ended first. Also after a printer change (with KillPollTimer before it).
    void SetupPage();
    void KillPollTimer();
    // Sends the targets as the controls hold them.
    void OnSet();
    // Takes the controls into the targets (the result of the checks is not looked at) and writes the
    // eight entries of the Temperature list.
    void StoreSetPoints();
    // "UpdateCurTemp": with `take` the controls go into the members (with the checks), else `texts` go to
    // the readouts and the members to the controls.
    void OnUpdateCurTemp(int take, const settings::Readouts* texts);
    // One tick of the older boards' timer.
    void TempTimerProc();

    // The controls to members (checked, prompts shown) or members to controls.
    bool UpdateData(bool store);

    const settings::SetPoints& SetPointValues() const { return setPoints_; }
    // Whether a worker reads, or the timer.
    bool Reading() const;
    QTimer* PollTimer() const { return timer_; }
    // Refreshes handled since the page was made.
    int Refreshes() const { return refreshes_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    struct HandOver;
    // The worker's refresh request: posted to the page, awaited until handled or the reading stops.
    static void HandOverRefresh(const std::shared_ptr<HandOver>& handOver, int take,
                                const settings::Readouts* texts);
    void BuildControls();
    void ApplyChanges(const settings::ControlChanges& changes);
    void StartReading();
    void StopReading();
    QWidget* Control(int id) const;

    int pollPauseMs_;
    settings::SetPoints setPoints_{};
    std::array<QString, settings::kReadoutCount> readouts_;
    std::array<ui::SpinEdit*, settings::kSetPointCount> inputs_{};
    std::array<QLineEdit*, settings::kReadoutCount> readoutEdits_{};
    QPushButton* set_ = nullptr;
    QTimer* timer_ = nullptr;
    int refreshes_ = 0;
    bool refreshing_ = false;
    std::shared_ptr<HandOver> handOver_;
    // shared with the worker, which never outlives what it uses
    std::shared_ptr<settings::HeadTempReader> reader_;
    ui::WindowWorkers workers_;
};

} // namespace settingswin
