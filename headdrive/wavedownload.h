#pragma once

// Waveform downloads to the head boards and the Kyocera read-back. Each waits for its own reply code
// (385 Ricoh set, 393 Kyocera set, 395 Kyocera read-back), not for whichever acknowledgement comes
// first, and the reply record it reads is the one that reply left.

#include "device/deviceinterface.h"
#include "headdrive/wavefiles.h"

#include <functional>
#include <optional>
#include <string>

namespace headdrive {

inline constexpr int kKyoceraSetReply = 393;
inline constexpr int kKyoceraReadbackReply = 395;
inline constexpr int kRicohSetReply = 385;
inline constexpr int kRicohQueryReply = 387;
inline constexpr int kKyoceraSetWaitMs = 1000;
inline constexpr int kWaveReplyWaitMs = 2000;

// Keeps the window alive while a download waits; may be empty.
using ReplyPumping = std::function<void()>;

// Sends `code` with `send` and waits up to `timeoutMs` for the reply `replyCode`: the record as that reply
// left it, or none (not sent, or no reply in time).
std::optional<device::BoardReplyState> SendAndWaitFor(const std::function<int()>& send, int replyCode,
                                                      int timeoutMs, const ReplyPumping& pump);

// "Head:%d Channel:%d Code:%d" with " Error!" or " Success!", from the 393 reply.
std::string KyoceraSetResultText(const device::BoardReplyState& reply);
// The 385 reply checked against what was sent: "Head index error!", "Sub index error!",
// "Wave set error -- 0x%02X" or "Wave set success!".
std::string RicohSetResultText(const device::BoardReplyState& reply, int head, int sub);

// The 385 or 387 reply for another head or sub channel than the one asked: "Head index error!" or
// "Sub index error!"; none when it answers the one asked.
std::optional<std::string> RicohReplyMismatch(const device::BoardReplyState& reply, int head, int sub);

} // namespace headdrive
