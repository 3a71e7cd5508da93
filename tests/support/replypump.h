#pragma once

// The feedback thread's part that reply waiters see, for tests on the simulated machine: reads the boards'
// messages through the process's reply delivery and sets their reply events, on a thread of its own.

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/replies.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

class ReplyPump {
public:
    explicit ReplyPump(device::CZorVanDeviceInterface& device)
        : thread_([this, &device] {
              while (!stop_) {
                  int length = 0;
                  const int code = machine::BoardReplies().ReadAndDeliver(device, nullptr, length);
                  if (code > 0 && code != device::kReplyNoCard)
                      machine::SetReplyEvents(code);
                  else
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~ReplyPump() {
        stop_ = true;
        thread_.join();
    }
    ReplyPump(const ReplyPump&) = delete;
    ReplyPump& operator=(const ReplyPump&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace testsupport
