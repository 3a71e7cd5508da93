#pragma once

#include "platform/messagebox.h"

#include <string>
#include <vector>

namespace testsupport {

// Records every message box the libraries show and answers each with `answer` (Ok for a plain message).
class MessageBoxRecorder {
public:
    struct Shown {
        std::string caption;
        std::string text;
        platform::MessageButtons buttons;
    };

    explicit MessageBoxRecorder(platform::MessageAnswer answer = platform::MessageAnswer::Yes) : answer_(answer) {
        platform::SetMessageBoxHandler([this](std::string_view caption, std::string_view text,
                                              platform::MessageButtons buttons) {
            shown.push_back({std::string(caption), std::string(text), buttons});
            return buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok : answer_;
        });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(platform::MessageAnswer answer) { answer_ = answer; }

    std::vector<Shown> shown;

private:
    platform::MessageAnswer answer_;
};

} // namespace testsupport
