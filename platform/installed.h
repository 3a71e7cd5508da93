#pragma once

// A process-wide backend that the program or a test installs (the card driver, the USB transport);
// readers take a counted reference, so replacing it never pulls a backend from under a caller.

#include <memory>
#include <mutex>

namespace platform {

template <typename Backend> class Installed {
public:
    void Set(std::shared_ptr<Backend> backend) {
        std::lock_guard lock(mutex_);
        backend_ = std::move(backend);
    }
    std::shared_ptr<Backend> Get() const {
        std::lock_guard lock(mutex_);
        return backend_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Backend> backend_;
};

} // namespace platform
