/*
 * Hands a raster job to a running printer program in two ways at once: the bytes go into a named
 * shared memory block, and a message on a local channel says how many there are and what they
 * mean. StreamRipFile checks the file, then drives a RipClient through Open, Place and Send in
 * that order. One block serves the header and every chunk in turn, so new bytes may be placed only
 * after the message for the ones before was answered. SendRipCode has no bytes to hand over, so it
 * connects by itself and leaves the block and its lock alone.
 */
#include "ripclient/ripclient.h"

#include "engine/ripstream.h"
#include "machine/messages.h"
#include "platform/localchannel.h"
#include "tasks/ripfileheader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ripclient {

// Held by pointer so that the header need not include the platform channel. A unique_ptr can
// destroy only a complete type, so the constructor and destructor have to stay below this
// definition.
struct RipClient::Channel {
    platform::LocalMessageClient client;
};

RipClient::RipClient(Options options) : options_(std::move(options)), channel_(std::make_unique<Channel>()) {
    blockName_ = options_.blockName.empty() ? engine::RipSharedMemoryName() : options_.blockName;
    if (options_.channel.empty())
        options_.channel = platform::ChannelPath(machine::kZorvanMessageName);
}

// view_ and blockFd_ are set together, and only after the mapping worked, so a client that was not
// opened, or failed before that, unmaps and unlinks nothing here.
RipClient::~RipClient() {
    if (view_)
        munmap(view_, static_cast<std::size_t>(blockBytes_));
    if (blockFd_ >= 0) {
        // still locked: no other client uses the name meanwhile
        shm_unlink(blockName_.c_str());
        close(blockFd_);
    }
}

bool RipClient::Open(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // This also rules out a zero or negative size, with which the chunk loop of StreamRipFile
    // could not advance.
    if (options_.blockBytes < kRipHeaderBytes)
        return fail("the shared block must hold at least the header");
    int fd = -1;
    // The block is held locked while it is used: a second client would overwrite what the printer
    // program has yet to read, and removing the name at the end must not take it from a client that
    // uses it. A block whose name went (its client ended just now) is not the one the printer opens.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = shm_open(blockName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return fail("cannot create the shared block " + blockName_);
        struct stat block {};
        // A block left by another user, or one that others may write, is not ours to fill.
        if (fstat(fd, &block) != 0 || !engine::IsRipBlockTrusted(block, geteuid()) || fchmod(fd, 0600) != 0) {
            close(fd);
            return fail("the shared block " + blockName_ + " is not this user's own");
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return fail("another client streams through the shared block " + blockName_ +
                        ": try again once it has ended");
        }
        // The lock can be won on a block whose last holder removed its name between the shm_open
        // and the flock above. Opening the name again and comparing device and inode shows whether
        // it still leads to the locked block.
        const int named = shm_open(blockName_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
        struct stat now {};
        const bool same = named >= 0 && fstat(named, &now) == 0 && now.st_dev == block.st_dev &&
                          now.st_ino == block.st_ino;
        if (named >= 0)
            close(named);
        // Closing gives the lock up, and -1 sends the loop round again, up to three attempts in
        // all.
        if (!same) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return fail("the shared block " + blockName_ + " keeps being replaced by another client");
    // Mapping does not make the object longer, and touching pages past its end raises SIGBUS, so
    // the size is set before mmap. The lock is already held, so no block in use by another client
    // is resized.
    if (ftruncate(fd, static_cast<off_t>(options_.blockBytes)) != 0) {
        close(fd);
        return fail("cannot size the shared block " + blockName_);
    }
    void* view = mmap(nullptr, static_cast<std::size_t>(options_.blockBytes), PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return fail("cannot map the shared block");
    }
    // From here on the destructor cleans up, also when Connect fails below; until here each
    // failure closes fd itself.
    blockFd_ = fd;
    view_ = view;
    blockBytes_ = options_.blockBytes;
    if (!channel_->client.Connect(options_.channel))
        return fail("no printer program of this user listens on " + options_.channel.string());
    return true;
}

bool RipClient::Place(const std::uint8_t* bytes, std::int64_t count) {
    if (!view_ || count < 0 || count > blockBytes_)
        return false;
    std::memcpy(view_, bytes, static_cast<std::size_t>(count));
    return true;
}

std::optional<std::int64_t> RipClient::Send(int code, std::int64_t count, const Reporter& report) {
    // The first parameter carries the byte count, the second the code.
    const auto result = channel_->client.Send(count, code, options_.answerTimeoutMs);
    if (report)
        report(Answer{code, count, result});
    return result;
}

bool StreamRipFile(const std::filesystem::path& file, const Options& options, const Reporter& report,
                   std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
    std::array<std::uint8_t, kRipHeaderBytes> headerBytes{};
    if (!in || ec || !in.read(reinterpret_cast<char*>(headerBytes.data()), kRipHeaderBytes))
        return fail("cannot read the header of " + file.string());
    const RipFileHeader header = RipFileHeader::Parse(headerBytes);
    // Computed early, but used only once CheckRipHeader and the range check below have passed.
    const std::int64_t body = RipBodyBytes(header);
    if (const RipHeaderFault fault = CheckRipHeader(header, size - kRipHeaderBytes);
        fault != RipHeaderFault::None)
        return fail(std::string("bad header: ") + RipHeaderFaultText(fault));
    if (body < 0 || body > size - kRipHeaderBytes)
        return fail("the file is shorter than its header says");

    RipClient client(options);
    if (!client.Open(error))
        return false;
    // Every step must be answered 1; the first that is not ends the stream with its reason.
    auto send = [&](int code, std::int64_t count, const char* refused) {
        const auto result = client.Send(code, count, report);
        if (!result)
            return fail("the printer program stopped answering");
        return *result == 1 || fail(refused);
    };
    // The header code and the print code both go out with these bytes in the block; nothing else
    // is placed until the first chunk.
    client.Place(headerBytes.data(), kRipHeaderBytes);
    if (!send(machine::kRipLinkHeader, kRipHeaderBytes,
              "the printer program refused the job's header: it is still handling the print of a stream "
              "before, or it could not open the shared block (its command log says which)") ||
        !send(machine::kRipLinkPrint, kRipHeaderBytes,
              "the printer program did not take the job: its settings were cancelled, or the print was refused "
              "(the printer program says why)"))
        return false;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(client.BlockBytes()));
    // With a block of 2097152 bytes, a body of 5000000 goes out as 2097152, 2097152 and 805696. An
    // empty body skips the loop and goes straight to the end code.
    for (std::int64_t sent = 0; sent < body;) {
        const std::int64_t n = std::min<std::int64_t>(client.BlockBytes(), body - sent);
        if (!in.read(reinterpret_cast<char*>(chunk.data()), n))
            return fail("cannot read the lines of " + file.string());
        client.Place(chunk.data(), n);
        if (!send(machine::kRipLinkData, n, "the job is not printed to the end: it was cancelled or stopped"))
            return false;
        sent += n;
    }
    return send(machine::kRipLinkEnd, 0, "the printer program refused the end of the job");
}

bool SendRipCode(int code, const Options& options, const Reporter& report, std::string* error) {
    platform::LocalMessageClient client;
    const std::filesystem::path channel =
        options.channel.empty() ? platform::ChannelPath(machine::kZorvanMessageName) : options.channel;
    if (!client.Connect(channel)) {
        if (error)
            *error = "no printer program of this user listens on " + channel.string();
        return false;
    }
    const auto result = client.Send(0, code, options.answerTimeoutMs);
    if (report)
        report(Answer{code, 0, result});
    // An optional without a value compares unequal to 1, so silence and any other answer both land
    // here; the inner test picks the wording.
    if (result != 1 && error)
        *error = result ? "the printer program answered " + std::to_string(*result) + " to code " +
                              std::to_string(code)
                        : "the printer program did not answer code " + std::to_string(code);
    return result == 1;
}

} // namespace ripclient
