/*
 * Carries timers and status texts from any calling thread to the user-interface thread by posting
 * them there. A timer's callback waits in a locked map under its id until it fires, is stopped or
 * the owner goes; the posted steps carry only the id and a weak reference to that map.
 */
#include "app/framestatus.h"

#include "ui/text.h"
#include "ui/wait.h"

#include <QTimer>

namespace app {

GuiTimers::GuiTimers(QObject* context) : context_(context), state_(std::make_shared<State>()) {}

GuiTimers::~GuiTimers() {
    std::lock_guard lock(state_->mutex);
    state_->pending.clear();
}

machine::TimerService::TimerId GuiTimers::StartTimer(int ms, std::function<void()> onTimeout) {
    TimerId id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->next++;
        state_->pending[id] = std::move(onTimeout);
    }
    // Weak, so a timer firing after the owner is gone finds no state and does nothing.
    std::weak_ptr<State> weak = state_;
    ui::PostToGui(context_, [context = context_, weak, id, ms] {
        QTimer::singleShot(ms, context, [weak, id] {
            auto state = weak.lock();
            if (!state)
                return;
            std::function<void()> callback;
            {
                std::lock_guard lock(state->mutex);
                auto it = state->pending.find(id);
                if (it == state->pending.end())
                    return;
                // Taken out under the lock but called after it is released, so the callback may
                // itself start or stop timers without deadlock.
                callback = std::move(it->second);
                state->pending.erase(it);
            }
            callback();
        });
    });
    return id;
}

// A callback already taken out for its call is no longer in the map and still runs.
void GuiTimers::StopTimer(TimerId id) {
    std::lock_guard lock(state_->mutex);
    state_->pending.erase(id);
}

GuiStatusSink::GuiStatusSink(QObject* context, std::function<void(std::uint16_t, const QString&)> showState,
                             std::function<void(const QString&)> showPrompt)
    : context_(context), showState_(std::move(showState)), showPrompt_(std::move(showPrompt)) {}

void GuiStatusSink::ShowStateText(std::uint16_t id, const std::string& text) {
    ui::PostToGui(context_, [this, id, text = ui::ToQString(text)] { showState_(id, text); });
}

void GuiStatusSink::ShowPromptText(const std::string& text) {
    ui::PostToGui(context_, [this, text = ui::ToQString(text)] { showPrompt_(text); });
}

void GuiStatusSink::ClearPromptText() {
    ui::PostToGui(context_, [this] { showPrompt_(QString()); });
}

} // namespace app
