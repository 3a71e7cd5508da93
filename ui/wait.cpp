#include "ui/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

namespace ui {

namespace {

constexpr int kSliceMs = 10;

template <typename Wait>
bool Pump(int timeoutMs, Wait waitSlice,
          QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (waitSlice(left <= 0 ? 0 : std::min(left, kSliceMs)))
            return true;
        if (left <= 0)
            return false;
        QCoreApplication::processEvents(flags);
    }
}

template <typename Done> auto ConditionSlice(const Done& done) {
    return [&done](int slice) {
        if (done())
            return true;
        platform::ManualResetEvent never;
        never.Wait(slice);
        return done();
    };
}

} // namespace

bool WaitPumping(platform::AutoResetEvent& event, int timeoutMs) {
    return Pump(timeoutMs, [&](int slice) { return event.Wait(slice); });
}

bool WaitPumping(platform::ManualResetEvent& event, int timeoutMs) {
    return Pump(timeoutMs, [&](int slice) { return event.Wait(slice); });
}

bool WaitPumpingUntil(const std::function<bool()>& done, int timeoutMs) {
    return Pump(timeoutMs, ConditionSlice(done));
}

bool WaitPumpingWithInput(const std::function<bool()>& done, int timeoutMs) {
    return Pump(timeoutMs, ConditionSlice(done), QEventLoop::AllEvents);
}

void PostToGui(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace ui
