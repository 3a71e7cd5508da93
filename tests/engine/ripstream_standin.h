#pragma once

// The main window's part of a stream as far as the engine tests need it: it keeps the byte count of
// the header message, and at print opens the running engine's link and passes the header on; every
// data message is passed on as it comes.

#include "engine/print.h"
#include "machine/messages.h"
#include "platform/localchannel.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class StreamHandlerStandIn {
public:
    // `onPrint` runs at the print message before the link is opened (a test starts its print there).
    StreamHandlerStandIn(engine::CPrint& engine, std::string blockName, std::function<void()> onPrint = {})
        : engine_(engine), blockName_(std::move(blockName)), onPrint_(std::move(onPrint)) {}
    ~StreamHandlerStandIn() { Stop(); }

    bool Listen(const std::filesystem::path& channel) {
        if (!server_.Listen(channel,
                            [this](std::int64_t count, std::int64_t code) { return Handle(count, code); }))
            return false;
        serving_ = std::thread([this] {
            while (!stop_)
                server_.Poll(10);
        });
        return true;
    }
    void Stop() {
        stop_ = true;
        if (serving_.joinable())
            serving_.join();
        server_.Close();
    }
    std::vector<int> codes; // as received, on the serving thread

private:
    std::int64_t Handle(std::int64_t count, std::int64_t code) {
        codes.push_back(static_cast<int>(code));
        switch (code) {
        case machine::kRipLinkHeader:
            kept_ = count;
            return 1;
        case machine::kRipLinkPrint:
            if (onPrint_)
                onPrint_();
            engine_.OpenRipSharedMemory(blockName_.c_str());
            return engine_.ReceiveRipChunk(kept_) ? 1 : 0;
        case machine::kRipLinkData:
            return engine_.ReceiveRipChunk(count) ? 1 : 0;
        default:
            return 1;
        }
    }

    engine::CPrint& engine_;
    std::string blockName_;
    std::function<void()> onPrint_;
    std::int64_t kept_ = 0;
    platform::LocalMessageServer server_;
    std::thread serving_;
    std::atomic<bool> stop_{false};
};

} // namespace testsupport
