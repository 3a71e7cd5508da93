#pragma once

// Registered window messages between programs of one user, carried over a local socket: a sender
// writes the message's two parameters and waits for its result, as a synchronous message would. Only
// the same user takes part: the socket lives in a folder that only the user can enter and is readable
// and writable by the user alone, the server refuses every peer whose credentials name another user,
// and a sender refuses a server that runs as another user.
//
// Wire form: a message is two little-endian int64 values (wParam, lParam); its answer one little-endian
// int64.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace platform {

inline constexpr int kChannelMessageBytes = 16;
inline constexpr int kChannelAnswerBytes = 8;

// The folder of the user's channels: XDG_RUNTIME_DIR when it is the user's own and closed to others,
// else a folder "quillon-<uid>" in the temporary folder, created closed to others when missing. Empty
// when neither can be had safely.
std::filesystem::path UserChannelFolder();
// The socket of the channel `name` in UserChannelFolder() (empty when there is none).
std::filesystem::path ChannelPath(std::string_view name);

// A peer may talk to us only when it runs as the same user.
inline bool IsSameUserPeer(uid_t peer, uid_t user) {
    return peer == user;
}

class LocalMessageServer {
public:
    using Handler = std::function<std::int64_t(std::int64_t wParam, std::int64_t lParam)>;
    static constexpr int kMaxPeers = 16;

    LocalMessageServer() = default;
    ~LocalMessageServer();
    LocalMessageServer(const LocalMessageServer&) = delete;
    LocalMessageServer& operator=(const LocalMessageServer&) = delete;

    // Listens on `socketPath` (its folder must exist and be closed to others). A socket that an earlier
    // run of the same user left behind (nobody listens on it) is replaced; a socket that a running
    // program serves, and anything else at the path, is left alone and refused.
    bool Listen(const std::filesystem::path& socketPath, Handler handler);
    // Stops listening and removes the socket, unless another program has put its own at the path since.
    void Close();
    // The listening socket, for callers that watch it for readiness; -1 when not listening.
    int Fd() const { return listenFd_; }
    // Takes new peers and serves every whole message that has come, waiting at most `ms` for something
    // to happen. May be called again from inside the handler (a handler that waits dispatches further
    // messages); a peer whose message is being handled is not read meanwhile. Returns messages handled.
    int Poll(int ms);
    // Peers turned away because they run as another user.
    int RefusedPeers() const { return refused_; }

private:
    struct Peer {
        int fd = -1;
        std::vector<std::uint8_t> pending;
        bool busy = false;
    };
    void Accept();
    int Serve(std::size_t index);
    void DropClosedPeers();

    int listenFd_ = -1;
    std::filesystem::path path_;
    std::pair<dev_t, ino_t> boundFile_{}; // the socket file this server made
    Handler handler_;
    std::vector<Peer> peers_;
    std::atomic<int> refused_ = 0;
    int depth_ = 0;
};

// A sender's connection to a channel.
class LocalMessageClient {
public:
    LocalMessageClient() = default;
    ~LocalMessageClient();
    LocalMessageClient(const LocalMessageClient&) = delete;
    LocalMessageClient& operator=(const LocalMessageClient&) = delete;

    // Connects; false when nobody listens there or the server runs as another user.
    bool Connect(const std::filesystem::path& socketPath);
    void Close();
    // Sends one message and waits at most `timeoutMs` for its result; nothing when the server is gone,
    // did not answer in time or the connection is not open.
    std::optional<std::int64_t> Send(std::int64_t wParam, std::int64_t lParam, int timeoutMs);

private:
    int fd_ = -1;
};

} // namespace platform
