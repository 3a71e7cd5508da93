#pragma once

#include <chrono>

namespace device {

// The device layer's waits. The machine's values are the defaults; tests shorten them.
struct DeviceWaits {
    std::chrono::milliseconds highWaterPoll{500}; // between looks at a card above its high water
    // Longest a send waits for a card that stays above its high water; it then returns what it sent and
    // its caller decides (the pass sender gives the job up when the card takes nothing for long).
    std::chrono::milliseconds highWaterLimit{5000};
    std::chrono::milliseconds messageRetry{40}; // for the rest of a message
    int messageRetries = 3;
    std::chrono::milliseconds busyPoll{20};    // the reset waiting for a send to stop
    std::chrono::milliseconds busyLimit{3000}; // longest the reset waits for it
    std::chrono::milliseconds resetPulse{30};  // between the two data path resets
    std::chrono::milliseconds flushSettle{200};
    std::chrono::milliseconds headInterfaceSettle{200};
    // Board messages, block transfers and Xaar frames.
    std::chrono::milliseconds secondCardRead{10};       // before a look at the second card's messages
    std::chrono::milliseconds restartRouterSettle{100}; // restart: after the routers are told the cards
    std::chrono::milliseconds restartBoardSettle{2000}; // restart: before the head boards restart
    std::chrono::milliseconds readBackPause{500};       // longest pause inside a waveform read-back
    std::chrono::milliseconds xaarFrameGap{50};         // between the frames of a Xaar data series
};

} // namespace device
