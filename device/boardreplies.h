#pragma once

// The boards' messages: each arrives as one 16-byte packet in a card's message FIFO. The decoder reads
// one, stores what it carries in BoardReplyState and answers with a reply code in the number space of the
// command codes (most often the request's code plus one: 2900 is answered by 2901). A few messages make
// it send packets itself: the boards' restart after the motion board has started, and the relays of
// print-end and ready messages to the head boards.
//
// A waveform read-back (0x183 Ricoh, 0x18B Kyocera) is followed by 36 or 28 data packets. The decoder
// takes them as they come, while every other message in between is still decoded as usual; the
// read-back's reply code comes once its last data packet is in. A read-back whose data stop for longer
// than the device's readBackPause is given up (logged, result 0); the bytes stored until then stay.

#include "device/boardpacket.h"
#include "device/deviceinterface.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace device {

class CDevicePCIE;
struct DeviceWaits;

// Reply codes that the main window and the engines act on (the rest are listed in the decoder's table).
inline constexpr int kReplyBoardVersion = 2901;
inline constexpr int kReplyBoardsStarted = 4011; // the motion board started; the boards were restarted
inline constexpr int kReplyMotionFinished = 4022;
inline constexpr int kReplyPrintFinished = 4030;
inline constexpr int kReplyPrintDataReceived = 4031;
inline constexpr int kReplyPrintStarted = 4008;
inline constexpr int kReplyPassPrinted = 4009;
inline constexpr int kReplyPaused = 6542;
inline constexpr int kReplyRicohWave = 387;   // RicohWaveReadback is complete
inline constexpr int kReplyKyoceraWave = 395; // KyoceraWaveReadback is complete

// The machine's head number of a temperature or voltage message: the head `boardHead` as board `source`
// behind `card` counts it, by head type and the OutputCardNum and MoveCardNum settings (modulo 256).
int ReplyHeadNumber(int boardHead, std::uint8_t source, Card card, std::string_view headType,
                    int outputCardNum, int moveCardNum);

class BoardReplyDecoder {
public:
    // `device` and `waits` must outlive the decoder.
    BoardReplyDecoder(CDevicePCIE& device, const DeviceWaits& waits);

    // Reads one message (the primary card first, then the second card of a two-card machine) and
    // decodes it: its reply code; 0 when nothing was read or the message is not handled; kReplyNoCard
    // when no primary card is bound. `receiveBlock` is cleared and receives the message. With `copy`, the
    // message's 16 bytes are copied there and `length` is set to 16 (else `length` is 0). Data packets of
    // a running read-back are taken in the same call, up to the next other message.
    int Decode(BoardReplyState& state, PacketBytes* copy, int& length, std::span<std::uint8_t> receiveBlock);

    bool ReadBackPending() const { return readBack_.has_value(); }

private:
    struct Incoming {
        BoardPacket packet;
        Card card = Card::Primary;
    };
    struct ReadBack {
        std::uint16_t identifier; // 0x183 or 0x18B
        Card card;                // the data come through the card the header came through
        std::size_t packets;      // data packets expected
        std::size_t received = 0;
        std::chrono::steady_clock::time_point lastData;
    };

    bool ReadMessage(Incoming& message);
    int Dispatch(const Incoming& message, BoardReplyState& state);
    int Restart(const Incoming& message);
    int Relay(const Incoming& message);
    static bool IsReadBackAnswer(const Incoming& message);
    void StartReadBack(const Incoming& message, BoardReplyState& state);
    // True when `message` belongs to the running read-back; `code` is then its reply code when it was
    // the last data packet, else 0.
    bool TakeReadBackData(const Incoming& message, BoardReplyState& state, int& code);
    void GiveUpStalledReadBack();
    void Send(BoardPacket& packet, std::uint8_t board, Card card = Card::Primary);

    CDevicePCIE& device_;
    const DeviceWaits& waits_;
    std::optional<ReadBack> readBack_;
};

// The decoded replies passed from the one thread that reads the boards' messages (the feedback thread)
// to the threads that wait for them. The reading thread decodes into a record of its own; every reply
// is then handed on with a copy of the record as that reply left it, so a waiter reads its reply's own
// values even when the next message of the same kind has already been decoded.
class SharedBoardReplies {
public:
    struct Delivery {
        int code = 0;
        std::uint64_t sequence = 0; // counts the replies handed on, from 1
        BoardReplyState state;
    };
    static constexpr std::size_t kKept = 32; // replies kept for waiters that come late

    // The reading thread only: one ReadDeviceMessage of `device` into the reading thread's record; its
    // result as ReadDeviceMessage gives it. A reply code other than 0 and kReplyNoCard is handed on.
    int ReadAndDeliver(CZorVanDeviceInterface& device, PacketBytes* copy, int& length);

    // The sequence of the last reply handed on; a waiter notes it before it sends its request.
    std::uint64_t LastSequence() const;
    // The first reply with `code` handed on after `after` (the oldest kept when the waiter came late),
    // waiting at most `timeout` for it; nothing when none came.
    std::optional<Delivery> WaitFor(int code, std::uint64_t after, std::chrono::milliseconds timeout);
    // A copy of the record as the last message left it, for readers of the latest values.
    BoardReplyState Latest() const;

private:
    const Delivery* Find(int code, std::uint64_t after) const;

    BoardReplyState working_; // the reading thread's own
    mutable std::mutex mutex_;
    std::condition_variable delivered_;
    BoardReplyState latest_;
    std::deque<Delivery> recent_;
    std::uint64_t sequence_ = 0;
};

} // namespace device
