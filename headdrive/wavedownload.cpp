/*
 * Sends a command to a head board, waits for the reply with the matching code, and turns reply
 * records into result text. SendAndWaitFor hands back the record; the text functions work from the
 * record they are given and keep no state of their own.
 */
#include "headdrive/wavedownload.h"

#include "machine/events.h"
#include "machine/replies.h"

#include <chrono>
#include <cstdio>

namespace headdrive {

std::optional<device::BoardReplyState> SendAndWaitFor(const std::function<int()>& send, int replyCode,
                                                      int timeoutMs, const ReplyPumping& pump) {
    auto& replies = machine::BoardReplies();
    // Read before the send, so that a reply arriving before the first wait still counts as newer
    // than this mark.
    const std::uint64_t before = replies.LastSequence();
    machine::CommandReplyEvent.Reset();
    if (send() <= 0)
        return std::nullopt;
    constexpr int kSliceMs = 50;
    // Waiting in slices of 50 ms lets pump run in between: 1000 ms make up to 20 waits. Time spent
    // inside pump is not counted.
    for (int waited = 0; waited < timeoutMs; waited += kSliceMs) {
        if (auto reply = replies.WaitFor(replyCode, before, std::chrono::milliseconds(kSliceMs)))
            return std::move(reply->state);
        if (pump)
            pump();
    }
    return std::nullopt;
}

std::string KyoceraSetResultText(const device::BoardReplyState& reply) {
    const auto& r = reply.WaveWriteStatus189;
    char text[96];
    // The low byte of Word is the head, the part above it the channel: 0x0203 gives "Head:3
    // Channel:2".
    std::snprintf(text, sizeof text, "Head:%d Channel:%d Code:%d", r.Word & 0xFF, r.Word >> 8, r.Byte);
    return std::string(text) + (r.Byte != 0 ? " Error!" : " Success!");
}

std::optional<std::string> RicohReplyMismatch(const device::BoardReplyState& reply, int head, int sub) {
    const auto& r = reply.WaveReplyStatus;
    if (r[0] != head)
        return "Head index error!";
    if (r[1] != sub)
        return "Sub index error!";
    return std::nullopt;
}

std::string RicohSetResultText(const device::BoardReplyState& reply, int head, int sub) {
    if (auto mismatch = RicohReplyMismatch(reply, head, sub))
        return *mismatch;
    const auto& r = reply.WaveReplyStatus;
    if (r[2] != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "Wave set error -- 0x%02X", r[2]);
        return text;
    }
    return "Wave set success!";
}

} // namespace headdrive
