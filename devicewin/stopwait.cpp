#include "devicewin/stopwait.h"

#include <thread>

namespace devicewin {

bool WaitUnlessStopped(const std::atomic<bool>& stop, std::chrono::milliseconds duration) {
    constexpr std::chrono::milliseconds kSlice{5};
    auto end = std::chrono::steady_clock::now() + duration;
    while (!stop.load()) {
        auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kSlice));
    }
    return false;
}

} // namespace devicewin
