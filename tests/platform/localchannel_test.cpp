// Messages between programs of one user: answers in order, a handler that dispatches further messages
// while it waits, and peers of another user turned away on either side.

#include "platform/localchannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::LocalMessageClient;
using platform::LocalMessageServer;

constexpr uid_t kOtherUser = 65534;

class LocalChannelTest : public ::testing::Test {
protected:
    LocalChannelTest() {
        char name[] = "/tmp/quillon-channel-XXXXXX";
        folder = mkdtemp(name);
        socket = folder / "ZORVANMESSAGE";
    }
    ~LocalChannelTest() override {
        stop = true;
        if (serving.joinable())
            serving.join();
        server.Close();
        fs::remove_all(folder);
    }
    void Serve() {
        serving = std::thread([this] {
            while (!stop)
                server.Poll(10);
        });
    }
    // Runs `body` in a child process as another user; its exit code.
    template <typename F> int AsOtherUser(F body) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
                _exit(99);
            _exit(body());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder, socket;
    LocalMessageServer server;
    std::thread serving;
    std::atomic<bool> stop{false};
};

TEST_F(LocalChannelTest, AnswersEachMessageAndDispatchesWhileAHandlerWaits) {
    std::atomic<int> nested{0};
    ASSERT_TRUE(server.Listen(socket, [&](std::int64_t w, std::int64_t l) -> std::int64_t {
        if (l == 1) // waits as the ring does, dispatching the other sender's messages meanwhile
            while (nested == 0)
                server.Poll(5);
        if (l == 2)
            ++nested;
        return w * 10 + l;
    }));
    struct stat s {};
    ASSERT_EQ(stat(socket.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    Serve();

    LocalMessageClient first, second;
    ASSERT_TRUE(first.Connect(socket));
    ASSERT_TRUE(second.Connect(socket));
    EXPECT_EQ(first.Send(4, 0, 2000), 40);
    EXPECT_EQ(first.Send(-1LL << 40, 3, 2000), (-1LL << 40) * 10 + 3) << "both parameters keep 64 bits";
    std::thread waiting([&] { EXPECT_EQ(first.Send(7, 1, 5000), 71); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(second.Send(5, 2, 2000), 52);
    waiting.join();
}

// One program owns a channel: a second one cannot take it over while the first serves it, nor remove
// the socket that another program has put at the path meanwhile; a socket nobody serves is replaced.
TEST_F(LocalChannelTest, ARunningServersChannelIsNeitherTakenOverNorRemoved) {
    ASSERT_TRUE(server.Listen(socket, [](std::int64_t w, std::int64_t) { return w; }));
    LocalMessageServer second;
    EXPECT_FALSE(second.Listen(socket, [](std::int64_t, std::int64_t) { return -1; }));
    Serve();
    LocalMessageClient client;
    ASSERT_TRUE(client.Connect(socket));
    EXPECT_EQ(client.Send(5, 0, 1000), 5) << "the first server still answers";
    stop = true;
    serving.join();

    // The path is given to another server (its first owner hung, say); the first one's end leaves it.
    fs::remove(socket);
    ASSERT_TRUE(second.Listen(socket, [](std::int64_t, std::int64_t) { return -1; }));
    server.Close();
    EXPECT_TRUE(fs::exists(socket));
    second.Close();
    EXPECT_FALSE(fs::exists(socket));

    // A socket left behind by a server that is gone is taken.
    const int gone = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(gone, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(gone);
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_TRUE(server.Listen(socket, [](std::int64_t, std::int64_t) { return 2; }));
}

TEST_F(LocalChannelTest, SenderOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to act as another user";
    int handled = 0;
    ASSERT_TRUE(server.Listen(socket, [&](std::int64_t, std::int64_t) -> std::int64_t { return ++handled; }));
    // Even with the folder and the socket opened to everyone, the credentials decide.
    chmod(folder.c_str(), 0755);
    chmod(socket.c_str(), 0666);
    Serve();
    const int code = AsOtherUser([&] {
        LocalMessageClient client;
        if (!client.Connect(socket))
            return 1; // it may already find out here
        return client.Send(1, 1, 500) ? 2 : 1;
    });
    EXPECT_EQ(code, 1);
    // The sender also turns the server away at once, so the server may take the connection later.
    for (int i = 0; i < 200 && server.RefusedPeers() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.RefusedPeers(), 1);
    EXPECT_EQ(handled, 0);

    // A closed folder keeps everyone else out from the start.
    EXPECT_FALSE(LocalMessageServer().Listen(fs::path("/tmp") / "ZORVANMESSAGE-open-folder-test", {}));
}

TEST_F(LocalChannelTest, ServerOfAnotherUserIsNotTalkedTo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to act as another user";
    const fs::path theirs = folder / "theirs";
    fs::create_directory(theirs);
    chmod(folder.c_str(), 0755);
    chown(theirs.c_str(), kOtherUser, kOtherUser);
    chmod(theirs.c_str(), 0700);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(99);
        LocalMessageServer foreign;
        const bool listening = foreign.Listen(theirs / "ZORVANMESSAGE", [](auto, auto) { return 1; });
        chmod(theirs.c_str(), 0755);
        chmod((theirs / "ZORVANMESSAGE").c_str(), 0666);
        const char flag = listening ? 1 : 0;
        (void)!write(ready[1], &flag, 1);
        for (int i = 0; i < 100; ++i)
            foreign.Poll(10);
        _exit(0);
    }
    char flag = 0;
    ASSERT_EQ(read(ready[0], &flag, 1), 1);
    ASSERT_EQ(flag, 1);
    LocalMessageClient client;
    EXPECT_FALSE(client.Connect(theirs / "ZORVANMESSAGE"));
    EXPECT_FALSE(client.Send(1, 1, 100));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

} // namespace
