#pragma once

// Plays the outside raster image processor: it creates the shared block, places the job's 48-byte header
// and then its lines in it chunk by chunk, and announces each step to the printer program with the codes
// of "ZORVANMESSAGE" over the user's local channel, waiting for every answer before it reuses the block.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ripclient {

struct Options {
    std::string blockName;             // empty: "mySharedMemory"
    std::filesystem::path channel;     // empty: the user's "ZORVANMESSAGE" channel
    std::int64_t blockBytes = 2097152; // the shared block's size, and so the largest chunk
    // A print waits for the operator's settings; the printer program gives up on them first and says so.
    int answerTimeoutMs = 660000;
};

// One message and the printer program's answer (nothing when it did not answer).
struct Answer {
    int code = 0;
    std::int64_t count = 0;
    std::optional<std::int64_t> result;
};
using Reporter = std::function<void(const Answer&)>;

class RipClient {
public:
    explicit RipClient(Options options);
    ~RipClient();
    RipClient(const RipClient&) = delete;
    RipClient& operator=(const RipClient&) = delete;

    // Creates (or takes over the user's own) shared block, holds it locked, and connects to the channel.
    // False with a reason in `error` when the block belongs to someone else, another client streams
    // through it, or nobody of this user listens.
    bool Open(std::string* error);
    // Places `count` bytes at the start of the block; false when they do not fit it.
    bool Place(const std::uint8_t* bytes, std::int64_t count);
    // Sends `code` with the byte count and reports the answer.
    std::optional<std::int64_t> Send(int code, std::int64_t count, const Reporter& report);
    std::int64_t BlockBytes() const { return blockBytes_; }

private:
    Options options_;
    std::string blockName_;
    std::int64_t blockBytes_ = 0;
    int blockFd_ = -1;
    void* view_ = nullptr;
    struct Channel;
    std::unique_ptr<Channel> channel_;
};

// Streams a raster file: the header (code 0), print (5), every chunk of the lines (1), end (6). True when
// every code was answered with 1; the first step answered otherwise ends the stream, with the reason in
// `error` (a print answered 0 was cancelled in the printer program's dialog or refused there).
bool StreamRipFile(const std::filesystem::path& file, const Options& options, const Reporter& report,
                   std::string* error);
// Sends one code without data (cancel, pause, continue, end); true when it was answered with 1, else
// the answer (or that none came) in `error`.
bool SendRipCode(int code, const Options& options, const Reporter& report, std::string* error);

} // namespace ripclient
