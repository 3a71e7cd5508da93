#pragma once

#include "platform/messagebox.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Records every message box the libraries show, from any thread, and answers each with `answer` (Ok
// for a plain message). A test that expects boxes looks at them through Shown(); a box shown after the
// test last looked fails the test when the recorder goes, so no box passes unnoticed. The handler
// installed before comes back when the recorder goes: the program folder of every test installs one
// that expects no box at all.
class MessageBoxRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
        platform::MessageButtons buttons;
    };

    explicit MessageBoxRecorder(platform::MessageAnswer answer = platform::MessageAnswer::Yes)
        : answer_(answer) {
        previous_ = platform::SetMessageBoxHandler(
            [this](std::string_view caption, std::string_view text, platform::MessageButtons buttons) {
                std::lock_guard lock(mutex_);
                shown_.push_back({std::string(caption), std::string(text), buttons});
                return buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok : answer_;
            });
    }
    ~MessageBoxRecorder() {
        platform::SetMessageBoxHandler(std::move(previous_));
        for (std::size_t i = seen_; i < shown_.size(); ++i)
            ADD_FAILURE() << "unexpected message box \"" << shown_[i].caption << "\": " << shown_[i].text;
    }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(platform::MessageAnswer answer) {
        std::lock_guard lock(mutex_);
        answer_ = answer;
    }
    // The boxes shown so far; each counts as expected from now on.
    std::vector<Box> Shown() const {
        std::lock_guard lock(mutex_);
        seen_ = shown_.size();
        return shown_;
    }
    // Forgets the boxes shown so far, as expected ones.
    void Clear() {
        std::lock_guard lock(mutex_);
        shown_.clear();
        seen_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Box> shown_;
    mutable std::size_t seen_ = 0;
    platform::MessageAnswer answer_;
    platform::MessageBoxHandler previous_;
};

} // namespace testsupport
