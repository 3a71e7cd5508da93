/*
 * Waits in short slices and runs pending Qt events between them. The public waits differ in how
 * one slice is waited for and which events may run; Pump holds the loop they share. PostToGui is
 * the opposite direction, queuing work for the thread of its context object.
 */
#include "ui/wait.h"

#include "platform/slicedwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace ui {

namespace {

constexpr int kSliceMs = 10;

template <typename Wait>
bool Pump(int timeoutMs, Wait waitSlice,
          QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents) {
    // The messages run inside the slice, so their time counts against the limit; none run once it is out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The wait is tested before events run, so a signal already there returns at once. With a
    // timeout of 0, `end` is already reached at the comparison and no events are processed.
    const auto slice = [&](int ms) {
        if (waitSlice(ms))
            return true;
        if (std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(flags);
        // An event just handled may have met the condition, but only a following slice notices it.
        return false;
    };
    return platform::WaitSliced(slice, {.limit = std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                        .slice = std::chrono::milliseconds(kSliceMs)}) ==
           platform::WaitEnd::Done;
}

template <typename Done> auto ConditionSlice(const Done& done) {
    return [&done](int slice) {
        if (done())
            return true;
        // Nothing else can reach this local event, so waiting on it is simply a sleep of one
        // slice.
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
