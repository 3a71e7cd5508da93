/*
 * Builds the packets for command codes, print parameters, pass lines and data blocks; CVqUSB sends
 * them in list order. Where the PCIe form nearly fits, the shared builder runs first and its
 * result is then edited by overwriting data bytes or erasing packets; other packets are put
 * together here from their values. Lift commands are checked against a list of their own and then
 * go through EncodeUsbCommand. No state is kept between calls.
 */
#include "device/usbpackets.h"

#include "device/jobpackets.h"
#include "params/printparam.h"

#include <algorithm>
#include <iterator>

namespace device {

namespace {

// Both ends belong to the range: 3008 is inside {3000, 3008}, while 3009 falls between it and
// {3011, 3013} and is refused.
struct CodeRange {
    DeviceCommandCode first, last;
};

// The commands USB boards know.
constexpr CodeRange kUsbCommands[] = {
    {2900, 2900}, {2990, 2990}, {3000, 3008}, {3011, 3013}, {3016, 3018}, {3047, 3047}, {3050, 3051},
    {3053, 3054}, {3072, 3082}, {3240, 3245}, {3247, 3247}, {3249, 3249}, {3251, 3251}, {3253, 3253},
    {3400, 3400}, {3500, 3543}, {3545, 3546}, {3548, 3551}, {3553, 3554}, {3556, 3558}, {3560, 3561},
    {3563, 3563}, {3565, 3565}, {3567, 3567}, {3620, 3624}, {3630, 3634}, {3660, 3663}};

// Their boards move by fixed directions where PCIe machines follow the direction settings.
constexpr std::pair<DeviceCommandCode, std::uint8_t> kFixedDirections[] = {
    {3003, 1}, {3050, 1}, {3004, 0}, {3047, 0}, {3074, 1}, {3076, 1},
    {3075, 0}, {3077, 0}, {3240, 1}, {3243, 1}, {3241, 0}, {3244, 0}};

// The print flow commands that PCIe machines send to every head board; USB machines have one.
constexpr DeviceCommandCode kToEveryHeadBoard[] = {3013, 3017, 3556, 3557, 3558};

constexpr std::uint8_t kHandSpeed = 6;
constexpr std::uint8_t kFeedFastSpeed = 8;
constexpr std::size_t kDataPacketBytes = 10; // D0-D7 and the two sequence bytes

template <typename List, typename Code> bool Listed(const List& list, Code code) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

bool UsbCommandKnown(DeviceCommandCode code) {
    return std::any_of(std::begin(kUsbCommands), std::end(kUsbCommands),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

RoutedPacket Value32(std::uint8_t board, std::uint16_t word, std::int64_t value) {
    BoardPacket p(board, word);
    // The cast keeps the low 32 bits, so a negative value goes out in two's complement: -1 as
    // 0xFFFFFFFF.
    p.SetData32(0, static_cast<std::uint32_t>(value));
    return {p, Card::Primary};
}

// Commands whose USB form is a packet of its own: the head commands straight to the one head board with
// the caller's head number, and the flash as one packet with the caller's values.
std::optional<BoardPacket> OwnPacket(DeviceCommandCode code, const CommandParams& c) {
    switch (code) {
    case 3542:
        // The word's top hex digit matches the number of data bytes: 0x2503 carries two, 0x1504
        // one, 0x3500 three. Keep the two in step when a value is added.
        return WithData(CB, 0x2503, {c.p1, c.p2});
    case 3543:
        return WithData(CB, 0x1504, {c.p1});
    case 3545:
        return WithData(CB, 0x3500, {c.p1, c.p2, c.p3});
    case 3546:
        return WithData(CB, 0x1501, {c.p1});
    case 3553:
        return WithData(MB_FIRE, 0x3700, {c.p1, c.p2, c.p3});
    }
    return std::nullopt;
}

void ApplyUsbDifferences(DeviceCommandCode code, EncodedCommand& encoded) {
    // The list must not be empty. The edits touch the first packet alone and come before the erase
    // below, which may move or remove it.
    BoardPacket& first = encoded.packets.front().packet;
    for (const auto& [fixed, direction] : kFixedDirections)
        if (code == fixed)
            first.SetData(1, direction);
    if (code == 3520)
        first.SetData(1, kHandSpeed);
    if (code == 3082 || code == 3521) {
        first.SetData(1, kHandSpeed);
        first.SetData(3, kFeedFastSpeed);
    }
    if (Listed(kToEveryHeadBoard, code))
        std::erase_if(encoded.packets, [](const RoutedPacket& r) {
            return r.card != Card::Primary || r.packet.Destination() == CB_2;
        });
}

// The feed follows the head layout alone: the white heads ahead turn it round.
AxisDirection UsbFeedMove(const PrintParam& settings) {
    // The two axes take opposite values: with white ahead the roll-to-flat axis gets 1 and the
    // feed axis 0, otherwise 0 and 1.
    const bool whiteAhead = WhiteAheadLayout(settings);
    if (RollToFlat(settings.MachineSettings))
        return {kRollToFlatFeedAxis, Byte(whiteAhead ? 1 : 0)};
    return {kFeedAxis, Byte(whiteAhead ? 0 : 1)};
}

} // namespace

std::optional<EncodedCommand> EncodeUsbCommand(DeviceCommandCode code, const CommandParams& params,
                                               const PrintParam& settings) {
    // The list is asked first, since the shared encoder serves PCIe machines, whose command list
    // is longer.
    if (!UsbCommandKnown(code))
        return std::nullopt;
    if (auto own = OwnPacket(code, params))
        return EncodedCommand{false, {{*own, Card::Primary}}};
    auto encoded = EncodeCommand(code, params, settings);
    // None or an empty list passes through unedited, because the edits start from the first
    // packet.
    if (encoded && !encoded->packets.empty())
        ApplyUsbDifferences(code, *encoded);
    return encoded;
}

std::optional<std::vector<RoutedPacket>> UsbPrintParamPackets(const PrintParam& settings,
                                                              const JobPrintSettings& job) {
    auto packets = PrintParamPackets(settings, job);
    if (!packets)
        return packets;
    std::erase_if(*packets, [](const RoutedPacket& r) { return r.packet.IdentifierWord() == 0x1384; });
    // D0 of this packet holds the axis and D1 the speed; the roll-to-flat feed keeps the speed the
    // shared builder gave it.
    for (auto& r : *packets)
        if (r.packet.IdentifierWord() == 0x4307 && r.packet.Data(0) != kRollToFlatFeedAxis)
            r.packet.SetData(1, kHandSpeed);
    return packets;
}

std::vector<RoutedPacket> UsbPassLinePackets(const PrintParam& settings, const JobPrintSettings& job,
                                             const PassCommandRecord& record) {
    // 1 needs both a bidirectional job and a stroke that is not forward; a unidirectional job gets
    // 0 whatever the stroke.
    const std::uint8_t carriageDirection = job.Unidirectional == 0 && record.ForwardStroke == 0 ? 1 : 0;
    const AxisDirection feed = UsbFeedMove(settings);
    // HeadLineBytes is widened before the multiplication: 300,000,000 times 8 is 2,400,000,000,
    // too much for a signed 32-bit number but still whole in the packet's unsigned field.
    return {Value32(MB_FIRE, 0x4340, record.StartColumn),
            Value32(MB_FIRE, 0x4341, record.PassWidth),
            Value32(MCB, 0x4341, std::int64_t{record.HeadLineBytes} * 8),
            {MovePacket(kCarriageAxis, carriageDirection, record.TravelPulses), Card::Primary},
            {WithData(MB_FIRE, 0x1343, {record.FireShift}), Card::Primary},
            {MovePacket(feed.axis, feed.direction, record.LineFeedPulses), Card::Primary}};
}

BoardPacket UsbFeedStepPacket(const PrintParam& settings, std::int32_t distance) {
    const AxisDirection feed = UsbFeedMove(settings);
    return MovePacket(feed.axis, feed.direction, distance);
}

std::optional<EncodedCommand> UsbLiftCommandPackets(const PrintParam& settings, int code, int value) {
    static constexpr DeviceCommandCode lifts[] = {3240, 3241, 3242, 3243, 3244, 3245,
                                                  3247, 3249, 3251, 3253, 3320, 3321};
    // Checked before the translation below: 3320 and 3321 are not in kUsbCommands, so
    // EncodeUsbCommand would refuse them, and 3560 given directly is no lift code.
    if (!Listed(lifts, code))
        return std::nullopt;
    // the height detection start goes as the motion board's commands 3560 and 3561
    if (code == 3320 || code == 3321)
        code = code == 3320 ? 3560 : 3561;
    return EncodeUsbCommand(code, CommandParams{value}, settings);
}

std::optional<BoardPacket> UsbDataPacket(DeviceCommandCode code, std::span<const std::uint8_t> data) {
    if (code != 3545 || data.size() > kDataPacketBytes)
        return std::nullopt;
    // The top hex digit is the byte count: three bytes give 0x3500, ten give 0xA500. Ten bytes
    // from offset 5 end at offset 14, just before the check in the last of the packet's 16 bytes.
    BoardPacket p(MCB, static_cast<std::uint16_t>(data.size() * 0x1000 + 0x500));
    // the table runs on past D7 into the two sequence bytes
    std::copy(data.begin(), data.end(), p.Bytes().begin() + 5);
    return p;
}

} // namespace device
