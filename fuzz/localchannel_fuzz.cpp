// The local message channel with a peer that writes any bytes: every whole message of 16 bytes reaches
// the handler with its two parameters as sent and is answered; a partial message is kept, never handled.

#include "platform/localchannel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("quillon-channel-fuzz-" + std::to_string(getpid()));
        mkdir(f.c_str(), 0700);
        return f;
    }();
    static const std::filesystem::path path = folder / "ZORVANMESSAGE";
    size = std::min<std::size_t>(size, 4096);
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    platform::LocalMessageServer server;
    if (!server.Listen(path, [&](std::int64_t w, std::int64_t l) {
            seen.emplace_back(w, l);
            return w ^ l;
        }))
        return 0;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    if (size > 0 && send(fd, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
        std::abort();
    // Rounds take the peer in and serve what came, a few messages at a time.
    for (int round = 0; round < 400 && seen.size() < size / 16; ++round)
        server.Poll(5);
    if (seen.size() != size / 16)
        std::abort();
    for (std::size_t k = 0; k < seen.size(); ++k) {
        std::int64_t w = 0, l = 0;
        for (int i = 7; i >= 0; --i) {
            w = (w << 8) | data[16 * k + static_cast<std::size_t>(i)];
            l = (l << 8) | data[16 * k + 8 + static_cast<std::size_t>(i)];
        }
        if (seen[k] != std::make_pair(w, l))
            std::abort();
    }
    close(fd);
    return 0;
}
