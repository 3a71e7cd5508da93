/*
 * Reads board messages, keeps what they carry in a BoardReplyState and turns them into reply
 * codes, 0 standing for nothing to report. BoardReplyDecoder::Decode takes messages from one card
 * or two and checks the CRC; a message then goes into a waveform read-back, to Restart or Relay,
 * which write packets to other boards, or through the row table to a storing function. A read-back
 * stays open across calls. SharedBoardReplies publishes state copies and codes under its mutex, so
 * that other threads can wait for a code with WaitFor.
 */
#include "device/boardreplies.h"

#include "device/blocktransfers.h"
#include "device/devicelog.h"
#include "device/pciedevice.h"
#include "params/printparam.h"

#include <algorithm>
#include <thread>

namespace device {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kDataPacket = 0x110;
constexpr std::uint16_t kRicohReadBack = 0x183;
constexpr std::uint16_t kKyoceraReadBack = 0x18B;

// One message as the storing rules read it.
struct Reply {
    const BoardPacket& packet;
    Card card;
    const MachineSettingsRecord& machine;

    std::uint8_t D(std::size_t i) const { return packet.Data(i); }
    // Little-endian, up to four bytes. D answers 0 past D7, so a read that runs over the end gets
    // zeros in its high bytes.
    std::uint32_t Le(std::size_t at, std::size_t bytes) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= static_cast<std::uint32_t>(D(at + i)) << (8 * i);
        return v;
    }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Le(at, 2)); }
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(Le(at, 4)); }
    template <std::size_t N> void Copy(std::array<std::uint8_t, N>& to) const {
        for (std::size_t i = 0; i < N; ++i)
            to[i] = D(i);
    }
    int Head() const {
        const auto& m = machine;
        return ReplyHeadNumber(D(0), packet.Source(), card, m.CurrentPrinter.HeadManufacturer,
                               m.OutputCardNum, m.MoveCardNum);
    }
    bool HeadTypeIs(std::string_view type) const { return machine.CurrentPrinter.HeadManufacturer == type; }
};

// A number from the board that falls outside the record: the message is dropped.
int Dropped(const Reply& r, const char* what, int index) {
    LogCommand("Board message 0x%03X from 0x%02X: %s %d is outside the record, dropped",
               static_cast<unsigned>(r.packet.Identifier()), static_cast<unsigned>(r.packet.Source()), what,
               index);
    return 0;
}

bool HeadInRange(int n) {
    return n >= 0 && static_cast<std::size_t>(n) < BoardReplyState::kHeads;
}

// Bank 0 of the voltages taken as 128 consecutive values.
bool SetFlatVoltage(BoardReplyState& s, int v, std::int32_t value) {
    if (v < 0 || static_cast<std::size_t>(v) >= 2 * BoardReplyState::kHeads)
        return false;
    // Value 5 lands at head 2, second place.
    s.HeadVoltage[0][static_cast<std::size_t>(v) / 2][static_cast<std::size_t>(v) % 2] = value;
    return true;
}

int ThreeByteVoltages(const Reply& r, BoardReplyState& s, int code) {
    const int n = r.Head();
    if (r.HeadTypeIs(kHeadRicohGen6)) {
        // Ricoh Gen6 has four voltages a head: head 3 with D1 = 2 is value 14, stored at entry 7,
        // first place.
        int v = 4 * n + r.D(1);
        return SetFlatVoltage(s, v, r.D(2)) ? code : Dropped(r, "voltage", v);
    }
    // Ricoh Gen5 fills two entries a head, and both places of an entry get D2: head 3 with D1 = 1
    // is entry 7. For other types the entry is the head.
    int entry = r.HeadTypeIs(kHeadRicohGen5) ? 2 * n + r.D(1) : n;
    if (!HeadInRange(entry))
        return Dropped(r, "head", entry);
    auto& pair = s.HeadVoltage[0][static_cast<std::size_t>(entry)];
    // In the Kyocera branch, adding 240 within a byte takes 16 away: 20 + 240 = 260 is stored as
    // 4.
    if (r.HeadTypeIs(kHeadRicohGen5))
        pair = {r.D(2), r.D(2)};
    else if (r.HeadTypeIs(kHeadKyoceraKJ4A))
        // the boards count Kyocera voltage steps from 16 (the setting adds it)
        pair = {static_cast<std::uint8_t>(r.D(1) + 240), static_cast<std::uint8_t>(r.D(2) + 240)};
    else
        pair = {r.D(1), r.D(2)};
    return code;
}

// 0x502: the layout follows the data length of the message.
int Voltages(const Reply& r, BoardReplyState& s, int code) {
    const int length = r.packet.DataLength();
    if (length == 3)
        return ThreeByteVoltages(r, s, code);
    const int n = r.Head();
    // With two data bytes the number from Head counts single voltages, not heads, so it may run
    // past the head range.
    if (length == 2)
        return SetFlatVoltage(s, n, r.D(1)) ? code : Dropped(r, "voltage", n);
    if (length != 5 && length != 7)
        return code;
    if (!HeadInRange(n))
        return Dropped(r, "head", n);
    auto& v = s.HeadVoltage;
    const auto h = static_cast<std::size_t>(n);
    if (length == 5) {
        v[0][h] = {r.D(1), r.D(3)};
        v[1][h] = {r.D(2), r.D(4)};
    } else {
        // D4 to D6 hold the first places and D1 to D3 the second, the swap VoltageTablePackets
        // makes when it sends a 7-byte table.
        v[0][h] = {r.D(4), r.D(1)};
        v[1][h] = {r.D(5), r.D(2)};
        v[2][h] = {r.D(6), r.D(3)};
    }
    return code;
}

int Temperature(const Reply& r, BoardReplyState& s, int code) {
    const int n = r.Head();
    if (!HeadInRange(n))
        return Dropped(r, "head", n);
    s.HeadTemperature[static_cast<std::size_t>(n)] = r.D(1);
    return code;
}

int Message106(const Reply& r, BoardReplyState& s, int) {
    // D0 picks the code here, so the row's own code is unused; a value without a case reports
    // nothing.
    switch (r.D(0)) {
    case 0x01:
        s.Flag106 = 0;
        return 5005;
    case 0xC1:
        s.Flag106 = 1;
        return 5005;
    case 0x02:
        return 4014;
    case 0x03:
        return 4015;
    case 0x20:
    case 0xE0:
        return 4023;
    case 0x21:
        return 4024;
    }
    return 0;
}

// 0x160: answers of the tension drives (D1 22: a write, 19: a read).
int Tension(const Reply& r, BoardReplyState& s, int code) {
    // A write answer with D0 1 or 2, or with D0 4 and D4 0, leaves with a code of its own;
    // whatever remains reports the row's 352.
    if (r.D(1) == 22) {
        if (r.D(0) == 1) {
            s.TensionReply1 = {r.D(0), r.D(1), r.D(4)};
            return 62241;
        }
        if (r.D(0) == 2) {
            s.TensionReply2 = {r.D(0), 22, r.D(4)};
            return 62241;
        }
        if (r.D(0) == 4 && r.D(4) == 0)
            return 61792;
    } else if (r.D(1) == 19) {
        s.TensionData = {r.D(4), r.D(5), r.D(6), r.D(7)};
    }
    return code;
}

// 0x301: the position of axis D0, each axis with a field and a code of its own.
int Position(const Reply& r, BoardReplyState& s, int) {
    static constexpr std::pair<std::int32_t BoardReplyState::*, int> axes[] = {
        {&BoardReplyState::XPosition, 4005},
        {&BoardReplyState::YPosition, 4032},
        {&BoardReplyState::ZPosition, 5006},
        {&BoardReplyState::LiftPosition, 3246},
        {&BoardReplyState::Axis4Position, 3650}};
    const std::size_t axis = r.D(0);
    // The table index is the axis number, so the order of the rows matters: D0 = 2 writes
    // ZPosition and reports 5006. An axis above 4 stores nothing and reports nothing.
    if (axis >= std::size(axes))
        return 0;
    s.*axes[axis].first = r.S32(1);
    return axes[axis].second;
}

int AxisValue(const Reply& r, BoardReplyState& s, int code) {
    const std::size_t axis = r.D(0);
    // An axis out of range is not stored, yet the code is still reported. Axis 3 goes to a second
    // field as well, which is read back after this store.
    if (axis < BoardReplyState::kAxes)
        s.AxisValue[axis] = r.S32(1);
    if (axis == 3)
        s.LiftAxisValue = s.AxisValue[3];
    return code;
}

int Lamp594(const Reply& r, BoardReplyState& s, int code) {
    s.LampSelect594 = r.D(0);
    // The values in D2 to D7 are taken when D0 is 0; otherwise the earlier ones stay. Any D1 other
    // than 0 means entry 1.
    if (r.D(0) == 0) {
        const std::size_t entry = r.D(1) == 0 ? 0 : 1;
        s.LampLong594[entry] = r.Le(2, 4);
        s.LampShort594[entry] = r.U16(6);
    }
    return code;
}

int Media795(const Reply& r, BoardReplyState& s, int code) {
    const std::size_t entry = r.D(0);
    if (entry >= BoardReplyState::kMediaEntries)
        return Dropped(r, "entry", static_cast<int>(entry));
    s.Values795A[entry] = r.Le(4, 3);
    s.Values795B[entry] = r.Le(1, 3);
    return code;
}

using Store = int (*)(const Reply&, BoardReplyState&, int code);

// Data bytes D0 onwards into a byte block of the record.
template <auto Field> int CopyData(const Reply& r, BoardReplyState& s, int code) {
    r.Copy(s.*Field);
    return code;
}

// One data byte into a field of the record.
template <auto Field, std::size_t At = 0> int DataByte(const Reply& r, BoardReplyState& s, int code) {
    s.*Field = r.D(At);
    return code;
}

// A 16-bit value (D0-D1) and a byte (D2).
template <auto Field> int WordAndByte(const Reply& r, BoardReplyState& s, int code) {
    s.*Field = {r.U16(0), r.D(2)};
    return code;
}

int Data165(const Reply& r, BoardReplyState& s, int code) {
    s.Data165 = {r.S32(0), r.U16(4), r.D(6)};
    return code;
}

int AxisPair(const Reply& r, BoardReplyState& s, int code) {
    s.AxisPair30B = {r.U16(3), r.U16(1)};
    return code;
}

int Value346(const Reply& r, BoardReplyState& s, int code) {
    s.Value346 = r.S32(1);
    return code;
}

int LampData(const Reply& r, BoardReplyState& s, int code) {
    s.LampData597 = {r.D(0), r.D(3), r.D(1), r.D(2)};
    return code;
}

int HeightDetect(const Reply& r, BoardReplyState& s, int code) {
    // The board's 0 is turned into 1 here, any other value into 0.
    s.HeightDetectOk = r.D(0) == 0 ? 1 : 0;
    return code;
}

int HomeFound(const Reply& r, BoardReplyState&, int) {
    return r.D(0) <= 4 ? 3640 + r.D(0) : 0;
}

// A piece of a Xaar head's answer: D0 the place of its first character (bit 7: the last piece), D1-D7 the
// characters. The first piece clears the text; the last one announces the answer.
int XaarAnswer(const Reply& r, BoardReplyState& s, int code) {
    constexpr std::size_t kPiece = 7;
    // 0x87 is the last piece and starts at character 7. The piece at 0 must come first, since it
    // wipes the text; characters past the end of the text are dropped.
    const std::size_t at = r.D(0) & 0x7F;
    auto& text = s.XaarReplyText;
    if (at == 0)
        text.fill('\0');
    for (std::size_t i = 0; i < kPiece && at + i < text.size(); ++i)
        text[at + i] = static_cast<char>(r.D(1 + i));
    // Earlier pieces are stored but report 0, so the caller hears of the answer when its last
    // piece is in.
    return (r.D(0) & 0x80) ? code : 0;
}

struct ReplyRow {
    std::uint16_t identifier;
    int code;
    Store store = nullptr; // none: the code alone
};

using S = BoardReplyState;

// Every message that only stores what it carries; the decoder handles the restart, the relays and the
// read-backs itself.
const ReplyRow kReplyRows[] = {
    {0x103, kReplyBoardVersion, CopyData<&S::BoardVersion>},
    {0x105, 3703, DataByte<&S::Status105>},
    {0x106, 0, Message106},
    {0x108, 2903, CopyData<&S::Status108>},
    {0x109, 2003, CopyData<&S::Data109>},
    {0x10C, 268, CopyData<&S::Status10C>},
    {0x10E, 2004, CopyData<&S::Data10E>},
    {0x160, 352, Tension},
    {0x162, 354, CopyData<&S::Status162>},
    {0x165, 357, Data165},
    {0x181, 385, CopyData<&S::WaveReplyStatus>},
    {0x189, 393, WordAndByte<&S::WaveWriteStatus189>},
    {0x18D, 3209, XaarAnswer},
    {0x18F, 399, WordAndByte<&S::Status18F>},
    {0x301, 0, Position},
    {0x303, 3601, DataByte<&S::AxisStatus303, 1>},
    {0x306, 3610, AxisValue},
    {0x309, 3619, DataByte<&S::AxisStatus309, 1>},
    {0x30B, 3625, AxisPair},
    {0x311, 0, HomeFound},
    {0x315, kReplyMotionFinished},
    {0x346, 3224, Value346},
    {0x395, kReplyPrintDataReceived},
    {0x399, kReplyPrintStarted},
    {0x39B, kReplyPassPrinted},
    {0x502, 3547, Voltages},
    {0x505, 3544, Temperature},
    {0x546, 3568, CopyData<&S::IsbData546>},
    {0x548, 3657, CopyData<&S::IsbData548>},
    {0x552, 1362, CopyData<&S::IsbStatus>},
    {0x55F, 1375, CopyData<&S::IsbStatus>},
    {0x592, 3552, CopyData<&S::LampStatus>},
    {0x594, 3652, Lamp594},
    {0x597, 3655, LampData},
    {0x715, 4007},
    {0x740, 3571},
    {0x741, 3573},
    {0x743, 3711},
    {0x745, 3713},
    {0x751, 3579},
    {0x753, 3581},
    {0x755, 3583},
    {0x774, 3589, DataByte<&S::ScrapeStatus>},
    {0x782, 3562, HeightDetect},
    {0x790, 3575},
    {0x791, 3577},
    {0x793, 3564, DataByte<&S::Value793>},
    {0x795, 3566, Media795},
    {0x7A1, 1953, DataByte<&S::AutoFeedStatus1>},
    {0x7A3, 1955, DataByte<&S::AutoFeedStatus2>},
    {0x7B0, 3596},
    {0x7B1, 3598},
};

int StoreReply(const Reply& r, BoardReplyState& s) {
    // The first row with the identifier wins, so a second row for it would not be reached. An
    // identifier without a row reports 0.
    for (const auto& row : kReplyRows)
        if (row.identifier == r.packet.Identifier())
            return row.store ? row.store(r, s, row.code) : row.code;
    return 0;
}

// Data packet k of a Ricoh read-back: packet 0 holds block bytes 0-3 and 5, packets 1-32 bytes 7-262,
// packet 33 the complement of bytes 263-270; packets 34 and 35 carry nothing.
void StoreRicohData(std::size_t k, const BoardPacket& p, std::array<std::uint8_t, 271>& block) {
    // The reverse of RicohWavePackets. Bytes 4 and 6 are in no packet and keep what the block held
    // before.
    if (k == 0) {
        for (std::size_t i = 0; i < 4; ++i)
            block[i] = p.Data(i);
        block[5] = p.Data(4);
    } else if (k <= 32) {
        for (std::size_t i = 0; i < 8; ++i)
            block[8 * k - 1 + i] = p.Data(i);
    } else if (k == 33) {
        for (std::size_t i = 0; i < 8; ++i)
            block[263 + i] = static_cast<std::uint8_t>(~p.Data(i));
    }
}

void StoreKyoceraData(std::size_t k, const BoardPacket& p, std::array<std::uint8_t, 226>& block) {
    // Bytes 0 and 1 are set by StartReadBack; packet 27 fills 218 to 225, and the bound stops
    // anything further.
    for (std::size_t i = 0; i < 8 && 2 + 8 * k + i < block.size(); ++i)
        block[2 + 8 * k + i] = p.Data(i);
}

} // namespace

int ReplyHeadNumber(int boardHead, std::uint8_t source, Card card, std::string_view headType,
                    int outputCardNum, int moveCardNum) {
    if (headType == kHeadKyoceraKJ4A)
        return boardHead & 0xFF;
    const bool second = card == Card::Secondary;
    // The reverse of the destination rules: the board's own count plus the heads on the boards
    // before it. With two cards and two boards, head 5 from CB2_1 on the secondary card is 37; for
    // a Ricoh type on the secondary card it is 13.
    int add = 0;
    if (headType == kHeadRicohGen5 || headType == kHeadRicohGen6)
        add = second || source == CB_2 ? 8 : 0;
    else if (outputCardNum == 2 && moveCardNum == 2)
        add = !second ? (source == CB_2 ? 16 : 0) : source == CB2_1 ? 32 : source == CB2_2 ? 48 : 0;
    else
        add = second || source == CB_2 ? 16 : 0;
    return (boardHead + add) & 0xFF;
}

BoardReplyDecoder::BoardReplyDecoder(CDevicePCIE& device, const DeviceWaits& waits)
    : device_(device), waits_(waits) {}

int BoardReplyDecoder::Decode(BoardReplyState& state, PacketBytes* copy, int& length,
                              std::span<std::uint8_t> receiveBlock) {
    length = 0;
    std::fill(receiveBlock.begin(), receiveBlock.end(), 0);
    if (device_.GetDeviceStatus() != kDeviceBound)
        return kReplyNoCard;
    // a whole read-back fits one call; a board that never stops talking does not hold the caller
    constexpr std::size_t kMessagesPerCall = 2 + kRicohWavePackets;
    Incoming message;
    // At most 38 messages: one answer, 36 data packets and one more. The count is tested before
    // ReadMessage, so no message is read and then left unhandled.
    for (std::size_t taken = 0; taken < kMessagesPerCall && ReadMessage(message); ++taken) {
        const auto& bytes = message.packet.Bytes();
        std::copy_n(bytes.begin(), std::min(bytes.size(), receiveBlock.size()), receiveBlock.begin());
        if (!message.packet.CheckOk()) {
            LogCommandLine("LAST COMMAND CRC ERROR!");
            return 0;
        }
        if (copy) {
            *copy = bytes;
            length = static_cast<int>(BoardPacket::kSize);
        }
        int code = 0;
        // Read-back data come first, then a new answer, then the rest. A data packet with no open
        // read-back falls through to Dispatch, has no row there and reports 0.
        if (TakeReadBackData(message, state, code)) {
            if (code != 0)
                return code;
        } else if (IsReadBackAnswer(message)) {
            StartReadBack(message, state); // its data usually follow at once
        } else {
            // An ordinary message ends the call; what waits behind it is left for the next one.
            return Dispatch(message, state);
        }
    }
    GiveUpStalledReadBack();
    return 0;
}

bool BoardReplyDecoder::ReadMessage(Incoming& message) {
    PacketBytes bytes{};
    int length = 0;
    // The second card is asked when the first has nothing, so its messages wait while the first
    // keeps talking.
    if (device_.InCom(bytes, length) == 1 && length == static_cast<int>(BoardPacket::kSize)) {
        message = {BoardPacket::FromBytes(bytes), Card::Primary};
        return true;
    }
    CPcieCard* second = device_.SecondaryCard();
    if (DeviceSettings()->MachineSettings.OutputCardNum != 2 || !second)
        return false;
    std::this_thread::sleep_for(waits_.secondCardRead);
    if (device_.InCom(bytes, length, second) == 1 && length == static_cast<int>(BoardPacket::kSize)) {
        message = {BoardPacket::FromBytes(bytes), Card::Secondary};
        return true;
    }
    return false;
}

int BoardReplyDecoder::Dispatch(const Incoming& message, BoardReplyState& state) {
    switch (message.packet.Identifier()) {
    case 0x101:
        return Restart(message);
    case 0x393:
    case 0x397:
    case 0x711:
        return Relay(message);
    }
    const auto settings = DeviceSettings();
    return StoreReply(Reply{message.packet, message.card, settings->MachineSettings}, state);
}

void BoardReplyDecoder::Send(BoardPacket& packet, std::uint8_t board, Card card) {
    // Changes just the destination: identifier and data stay from the previous send, which Restart
    // builds on.
    packet.SetDestination(board);
    device_.OutCom(packet.Bytes(), card);
}

// The motion board has started: the routers learn their cards, then the firing board, the routers and
// the head boards restart. One packet serves the whole sequence, so D0 carries on from the routers'.
int BoardReplyDecoder::Restart(const Incoming& message) {
    if (message.packet.Source() != MCB)
        return 0;
    const bool twoCards = DeviceSettings()->MachineSettings.OutputCardNum == 2;
    BoardPacket p;
    if (twoCards) {
        p.SetIdentifierWord(0x1121);
        p.SetData(0, MB_ROUTER);
        Send(p, MB_ROUTER);
        p.SetData(0, MB_ROUTER2);
        Send(p, MB_ROUTER2, Card::Secondary);
    }
    // The waits run on the calling thread, so Decode returns after both. This one separates the
    // router addresses from the restart packets, the next one the firing board and routers from
    // the head boards.
    std::this_thread::sleep_for(waits_.restartRouterSettle);
    // The data length is 0 now, though D0 still holds the last router address when there are two
    // cards.
    p.SetIdentifierWord(0x0100);
    Send(p, MB_FIRE);
    Send(p, MB_ROUTER);
    if (twoCards)
        Send(p, MB_ROUTER2, Card::Secondary);
    std::this_thread::sleep_for(waits_.restartBoardSettle);
    Send(p, CB);
    Send(p, CB_2);
    if (twoCards) {
        Send(p, CB2_1, Card::Secondary);
        Send(p, CB2_2, Card::Secondary);
    }
    return kReplyBoardsStarted;
}

// Print end (0x393) goes on to the head boards that do not hear the motion board; 0x397 and 0x711 tell
// the firing board (and for 0x711 every head board) that the motion board is ready.
int BoardReplyDecoder::Relay(const Incoming& message) {
    const auto settings = DeviceSettings();
    const auto& m = settings->MachineSettings;
    const bool twoCards = m.OutputCardNum == 2, twoBoards = m.MoveCardNum == 2;
    const std::uint16_t id = message.packet.Identifier();
    // Destination 0 is filled in by Send. Both 0x397 and 0x711 go out as 0x0712, without data.
    BoardPacket p(0, id == 0x393 ? 0x0393 : 0x0712);
    if (id == 0x393) {
        // With two of both, three boards get the message; otherwise one for each of the two
        // settings that is 2. With neither, nothing is sent, yet the code is reported.
        if (twoCards && twoBoards) {
            Send(p, CB_2);
            Send(p, CB2_1, Card::Secondary);
            Send(p, CB2_2, Card::Secondary);
        } else {
            if (twoCards)
                Send(p, CB, Card::Secondary);
            if (twoBoards)
                Send(p, CB_2);
        }
        return kReplyPrintFinished;
    }
    Send(p, MB_FIRE);
    if (id == 0x397)
        return kReplyPaused;
    Send(p, CB);
    if (twoBoards)
        Send(p, CB_2);
    if (twoCards) {
        Send(p, CB2_1, Card::Secondary);
        Send(p, CB2_2, Card::Secondary);
    }
    return 3555;
}

bool BoardReplyDecoder::IsReadBackAnswer(const Incoming& message) {
    const auto id = message.packet.Identifier();
    return id == kRicohReadBack || id == kKyoceraReadBack;
}

void BoardReplyDecoder::StartReadBack(const Incoming& message, BoardReplyState& state) {
    // One read-back is open at a time. Data already stored from the old one stay in the state.
    if (readBack_) {
        LogCommand("Waveform read-back 0x%03X ended by a new one after %zu of %zu data packets",
                   static_cast<unsigned>(readBack_->identifier), readBack_->received, readBack_->packets);
    }
    const bool ricoh = message.packet.Identifier() == kRicohReadBack;
    // head and sub-index
    std::uint8_t* head = ricoh ? state.WaveReplyStatus.data() : state.KyoceraWaveReadback.data();
    // For Ricoh these go to the status field, as the block's first bytes come from data packet 0;
    // in the Kyocera block they are bytes 0 and 1, which no data packet fills.
    head[0] = message.packet.Data(0);
    head[1] = message.packet.Data(1);
    // The clock starts with the answer, so a read-back that gets no data at all is given up too.
    readBack_ = ReadBack{message.packet.Identifier(), message.card,
                         ricoh ? kRicohWavePackets : kKyoceraWavePackets, 0, Clock::now()};
}

bool BoardReplyDecoder::TakeReadBackData(const Incoming& message, BoardReplyState& state, int& code) {
    code = 0;
    // The card must match, so data from the other card do not mix into this block.
    if (!readBack_ || message.packet.Identifier() != kDataPacket || message.card != readBack_->card)
        return false;
    auto& r = *readBack_;
    // The place in the block follows from the order of arrival, not from the packet's sequence
    // number, so the data must come complete and in order.
    const std::size_t k = r.received++;
    r.lastData = Clock::now();
    const bool ricoh = r.identifier == kRicohReadBack;
    if (ricoh)
        StoreRicohData(k, message.packet, state.RicohWaveReadback);
    else
        StoreKyoceraData(k, message.packet, state.KyoceraWaveReadback);
    // The code appears with the last packet. `r` refers into readBack_ and must not be used after
    // the reset.
    if (r.received == r.packets) {
        code = ricoh ? kReplyRicohWave : kReplyKyoceraWave;
        readBack_.reset();
    }
    return true;
}

void BoardReplyDecoder::GiveUpStalledReadBack() {
    // The pause is measured from the latest data packet, or from the answer before the first. Once
    // the read-back is closed, late data packets no longer count for it.
    if (!readBack_ || Clock::now() - readBack_->lastData <= waits_.readBackPause)
        return;
    LogCommand("Waveform read-back 0x%03X given up after %zu of %zu data packets",
               static_cast<unsigned>(readBack_->identifier), readBack_->received, readBack_->packets);
    readBack_.reset();
}

int SharedBoardReplies::ReadAndDeliver(CZorVanDeviceInterface& device, PacketBytes* copy, int& length) {
    // `own` stands in for a missing copy, because `length` is how this method learns that a packet
    // was read.
    PacketBytes own{};
    // working_ is touched without the lock, so one thread at a time may call this. Under the lock,
    // waiters and readers would be held up for the whole read.
    const int code = device.ReadDeviceMessage(working_, copy ? copy : &own, length);
    const bool read = length == static_cast<int>(BoardPacket::kSize);
    if (!copy)
        length = 0;
    // Nothing read and nothing to report: the waiters are not woken. A packet read with code 0
    // still updates latest_.
    if (!read && code == 0)
        return code;
    {
        std::lock_guard lock(mutex_);
        latest_ = working_;
        // A missing card wakes the waiters but is not kept as a delivery, so WaitFor cannot find
        // it.
        if (code != 0 && code != kReplyNoCard) {
            recent_.push_back({code, ++sequence_, working_});
            if (recent_.size() > kKept)
                recent_.pop_front();
        }
    }
    delivered_.notify_all();
    return code;
}

std::uint64_t SharedBoardReplies::LastSequence() const {
    // Taken before a command is sent and passed to WaitFor as `after`, this keeps older replies
    // out and catches one that arrives before the wait begins.
    std::lock_guard lock(mutex_);
    return sequence_;
}

const SharedBoardReplies::Delivery* SharedBoardReplies::Find(int code, std::uint64_t after) const {
    // The caller must hold mutex_, and the pointer is good only while it does. The search runs
    // from the oldest, so the first matching reply after `after` is found.
    for (const auto& d : recent_)
        if (d.code == code && d.sequence > after)
            return &d;
    return nullptr;
}

std::optional<SharedBoardReplies::Delivery> SharedBoardReplies::WaitFor(int code, std::uint64_t after,
                                                                        std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const Delivery* found = nullptr;
    // The test runs before the first wait, so a reply already delivered returns at once, and once
    // more when the time is up.
    delivered_.wait_for(lock, timeout, [&] { return (found = Find(code, after)) != nullptr; });
    if (!found)
        return std::nullopt;
    // Copied out before the lock is released, as the list may drop the entry afterwards.
    return *found;
}

BoardReplyState SharedBoardReplies::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

} // namespace device
