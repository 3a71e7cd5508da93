/*
 * Carries pairs of 64-bit integers over a Unix stream socket between processes of one user, with
 * one 64-bit result going back per message. The server is driven by its caller through Poll, which
 * accepts peers, reads whole messages and sends back what the handler given to Listen returns. The
 * handler may call Poll again, so a peer is marked busy while it is served, and closed peers leave
 * the list in the outermost call. The client sends one message at a time and blocks until the
 * answer or the deadline.
 */
#include "platform/localchannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Writes the lowest byte first whatever the machine's byte order, so 258 becomes 02 01 and six
// zero bytes. Shifting an unsigned copy handles negative values too: -1 becomes eight FF bytes.
void PutInt64(std::uint8_t* at, std::int64_t value) {
    auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int64_t GetInt64(const std::uint8_t* at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t{at[i]} << (8 * i);
    return static_cast<std::int64_t>(v);
}

// A folder that belongs to the user, is not a link and that nobody else may enter.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat s {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR. Mode 0700 passes; 0750
    // fails on its group bits.
    return lstat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == geteuid() &&
           (s.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero has to fit as well, so a path as long as sun_path is refused rather
    // than cut short.
    if (text.empty() || text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

std::optional<uid_t> PeerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool PeerIsSameUser(int fd) {
    const auto user = PeerUser(fd);
    return user && IsSameUserPeer(*user, geteuid());
}

// True when a server accepts connections at `address`: a socket file nobody listens on any more (its
// program ended without removing it) refuses them.
bool SomeoneListens(const sockaddr_un& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot tell: leave the path alone
    // Only a refused connection or a vanished file shows that the path is free. Other errors, such
    // as a denied permission, count as someone listening, because Listen removes the file on
    // false.
    const bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                           (errno != ECONNREFUSED && errno != ENOENT);
    close(fd);
    return listening;
}

} // namespace

// Prefers the session's runtime folder, else uses one named after the user id in the temporary
// folder. Returns an empty path when neither is private.
std::filesystem::path UserChannelFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && IsPrivateFolder(runtime))
        return runtime;
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("quillon-" + std::to_string(geteuid()));
    if (ec)
        return {};
    // A name that already exists is accepted here because the check below decides whether it is a
    // private folder of this user.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::filesystem::path{};
}

std::filesystem::path ChannelPath(std::string_view name) {
    const std::filesystem::path folder = UserChannelFolder();
    return folder.empty() ? folder : folder / std::string(name);
}

LocalMessageServer::~LocalMessageServer() {
    Close();
}

bool LocalMessageServer::Listen(const std::filesystem::path& socketPath, Handler handler) {
    Close();
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address) || !IsPrivateFolder(socketPath.parent_path()))
        return false;
    struct stat s {};
    if (lstat(socketPath.c_str(), &s) == 0) {
        // another program's channel, or one a running program of ours still serves, is not ours to take
        if (!S_ISSOCK(s.st_mode) || s.st_uid != geteuid() || SomeoneListens(address))
            return false;
        unlink(socketPath.c_str());
    }
    // Non-blocking, because Accept loops until no connection is waiting and would otherwise hang
    // in its last call.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat bound {};
    // The order matters: bind creates the file, chmod narrows it to the user before listen lets
    // connections in, and lstat records the device and inode by which Close recognises the file.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(fd, kMaxPeers) != 0 ||
        lstat(socketPath.c_str(), &bound) != 0) {
        close(fd);
        return false;
    }
    listenFd_ = fd;
    path_ = socketPath;
    boundFile_ = {bound.st_dev, bound.st_ino};
    handler_ = std::move(handler);
    return true;
}

void LocalMessageServer::Close() {
    for (Peer& peer : peers_)
        if (peer.fd >= 0)
            close(peer.fd);
    peers_.clear();
    if (listenFd_ >= 0) {
        close(listenFd_);
        // only the socket this server made: the path may belong to another program by now
        struct stat s {};
        if (lstat(path_.c_str(), &s) == 0 && s.st_dev == boundFile_.first && s.st_ino == boundFile_.second)
            unlink(path_.c_str());
    }
    listenFd_ = -1;
}

void LocalMessageServer::Accept() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!PeerIsSameUser(fd) || static_cast<int>(peers_.size()) >= kMaxPeers) {
            ++refused_;
            close(fd);
            continue;
        }
        peers_.push_back(Peer{fd, {}, false});
    }
}

int LocalMessageServer::Poll(int ms) {
    if (listenFd_ < 0)
        return 0;
    // Slot 0 is the listening socket, so the peer in watched[w] has its descriptor in
    // descriptors[w - 1]. Busy peers are left out: a Poll called from a handler must not start a
    // peer's next message before the current one is answered.
    std::vector<pollfd> watched{{listenFd_, POLLIN, 0}};
    std::vector<int> descriptors;
    for (const Peer& peer : peers_)
        if (!peer.busy && peer.fd >= 0) {
            watched.push_back({peer.fd, POLLIN, 0});
            descriptors.push_back(peer.fd);
        }
    if (poll(watched.data(), watched.size(), std::max(ms, 0)) <= 0)
        return 0;
    if (watched[0].revents & POLLIN)
        Accept();
    int handled = 0;
    ++depth_;
    for (std::size_t w = 1; w < watched.size(); ++w) {
        if (watched[w].revents == 0)
            continue;
        // The handler may have taken peers in or out: find the peer by its descriptor again.
        const int fd = descriptors[w - 1];
        for (std::size_t i = 0; i < peers_.size(); ++i)
            if (peers_[i].fd == fd && !peers_[i].busy) {
                handled += Serve(i);
                break;
            }
    }
    --depth_;
    // Erasing shifts the later peers down, which would break the index held by a Serve further up
    // the stack.
    if (depth_ == 0)
        DropClosedPeers();
    return handled;
}

// Reads what has arrived without blocking, then answers the whole messages; a partial one stays in
// pending for a later call. The peer is reached by index each time because a handler that calls
// Poll can grow peers_ and move its elements.
int LocalMessageServer::Serve(std::size_t index) {
    const int fd = peers_[index].fd;
    std::uint8_t bytes[256];
    for (;;) {
        const ssize_t got = recv(fd, bytes, sizeof bytes, 0);
        if (got > 0) {
            auto& pending = peers_[index].pending;
            pending.insert(pending.end(), bytes, bytes + got);
            if (pending.size() > 4 * kChannelMessageBytes)
                break; // a sender waits for each answer; more is not taken until these are served
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close(fd);
            peers_[index].fd = -1;
            return 0;
        }
        if (errno != EINTR)
            break;
    }
    int handled = 0;
    while (peers_[index].fd >= 0 &&
           peers_[index].pending.size() >= static_cast<std::size_t>(kChannelMessageBytes)) {
        const std::int64_t wParam = GetInt64(peers_[index].pending.data());
        const std::int64_t lParam = GetInt64(peers_[index].pending.data() + 8);
        peers_[index].pending.erase(peers_[index].pending.begin(),
                                    peers_[index].pending.begin() + kChannelMessageBytes);
        peers_[index].busy = true;
        const std::int64_t result = handler_ ? handler_(wParam, lParam) : 0;
        // Peers are only dropped at the outermost Poll, so `index` still names this peer.
        peers_[index].busy = false;
        std::uint8_t answer[kChannelAnswerBytes];
        PutInt64(answer, result);
        // A full or broken connection must neither block the server nor raise SIGPIPE. A partly
        // sent answer would put the client out of step, so the peer is closed instead.
        if (send(fd, answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(sizeof answer)) {
            close(fd);
            peers_[index].fd = -1;
        }
        ++handled;
    }
    return handled;
}

void LocalMessageServer::DropClosedPeers() {
    peers_.erase(std::remove_if(peers_.begin(), peers_.end(), [](const Peer& p) { return p.fd < 0; }),
                 peers_.end());
}

LocalMessageClient::~LocalMessageClient() {
    Close();
}

bool LocalMessageClient::Connect(const std::filesystem::path& socketPath) {
    Close();
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerIsSameUser(fd)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void LocalMessageClient::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

// Returns the server's result, or nothing when not connected, when the connection breaks or when
// time runs out; after a failure the client is closed and needs a new Connect. The time limit
// covers the wait for the answer, not the send.
std::optional<std::int64_t> LocalMessageClient::Send(std::int64_t wParam, std::int64_t lParam,
                                                     int timeoutMs) {
    if (fd_ < 0)
        return std::nullopt;
    std::uint8_t message[kChannelMessageBytes];
    PutInt64(message, wParam);
    PutInt64(message + 8, lParam);
    if (send(fd_, message, sizeof message, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof message)) {
        Close();
        return std::nullopt;
    }
    std::uint8_t answer[kChannelAnswerBytes];
    std::size_t got = 0;
    // A fixed end, so an answer arriving in pieces does not restart the time: with 100 ms allowed
    // and a first piece after 60, about 40 remain.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (got < sizeof answer) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        pollfd watched{fd_, POLLIN, 0};
        if (left <= 0 || poll(&watched, 1, static_cast<int>(left)) <= 0) {
            // An answer that comes later would be taken for the next message's: the connection ends.
            Close();
            return std::nullopt;
        }
        const ssize_t n = recv(fd_, answer + got, sizeof answer - got, 0);
        // Zero means the server closed the connection; an interrupted call is tried again within
        // the time left.
        if (n <= 0 && !(n < 0 && errno == EINTR)) {
            Close();
            return std::nullopt;
        }
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    return GetInt64(answer);
}

} // namespace platform
