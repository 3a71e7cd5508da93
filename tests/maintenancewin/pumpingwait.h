#pragma once

// A dialog's wait for a board's answer on the simulated machine: the window's own wait, which keeps the
// window alive, ended once it let the window's events run and the boards dropped the answer
// (lamptest::LampBoard::AnswerLost), as its time-out would end it.

#include "tests/maintenance/lampboard.h"
#include "ui/wait.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace lamptest {

inline bool PumpingWaitAnswer(LampBoard& board, const std::function<bool()>& done, int timeoutMs) {
    auto pumped = std::make_shared<bool>(false);
    QTimer::singleShot(0, [pumped] { *pumped = true; });
    bool answered = false;
    ui::WaitPumpingUntil(
        [&] {
            answered = answered || done();
            return answered || (*pumped && board.AnswerLost());
        },
        timeoutMs);
    return answered;
}

} // namespace lamptest
