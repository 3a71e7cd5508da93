#pragma once

// The main window's side of the machine layer's status interfaces: state and prompt texts shown on the
// user-interface thread, and one-shot timers run there.

#include "machine/statussink.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace app {

class GuiTimers : public machine::TimerService {
public:
    explicit GuiTimers(QObject* context);
    ~GuiTimers() override;
    TimerId StartTimer(int ms, std::function<void()> onTimeout) override;
    void StopTimer(TimerId id) override;

private:
    struct State {
        std::mutex mutex;
        TimerId next = 1;
        std::map<TimerId, std::function<void()>> pending;
    };
    QObject* context_;
    std::shared_ptr<State> state_;
};

// Hands the texts to `showState` and `showPrompt` on the user-interface thread.
class GuiStatusSink : public machine::StatusSink {
public:
    GuiStatusSink(QObject* context, std::function<void(std::uint16_t, const QString&)> showState,
                  std::function<void(const QString&)> showPrompt);
    void ShowStateText(std::uint16_t id, const std::string& text) override;
    void ShowPromptText(const std::string& text) override;
    void ClearPromptText() override;

private:
    QObject* context_;
    std::function<void(std::uint16_t, const QString&)> showState_;
    std::function<void(const QString&)> showPrompt_;
};

} // namespace app
