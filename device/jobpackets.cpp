/*
 * Builds the packets of a print job from the machine settings, the job settings and the pass
 * record, and returns them without writing to a card. PrintParamPackets covers the job as a whole.
 * For a pass, ApplyPassJitter has to run before PassLinePackets, which reads the shift and feed
 * that the jitter changes. Line commands and single feed steps share FeedMove, so both pick the
 * same axis and base direction.
 */
#include "device/jobpackets.h"

#include "device/devicelog.h"
#include "params/logwriter.h"
#include "params/printparam.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <random>

namespace device {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr DeviceCommandCode kAutoFeed = 3050;

RoutedPacket Packet(std::uint8_t board, std::uint16_t identifierWord,
                    std::initializer_list<std::uint8_t> data) {
    BoardPacket packet(board, identifierWord);
    std::size_t i = 0;
    for (auto byte : data)
        packet.SetData(i++, byte);
    return {packet, Card::Primary};
}

RoutedPacket Packet32(std::uint8_t board, std::uint16_t identifierWord, std::int32_t value) {
    BoardPacket packet(board, identifierWord);
    packet.SetData32(0, static_cast<std::uint32_t>(value));
    return {packet, Card::Primary};
}

// The automatic feed: roll-to-flat feeding goes forward only with the white-ahead layout; the feed axis
// takes the direction of the automatic feed move 3050.
AxisDirection FeedMove(const PrintParam& settings) {
    if (RollToFlat(settings.MachineSettings))
        return {kRollToFlatFeedAxis, static_cast<std::uint8_t>(WhiteAheadLayout(settings) ? 1 : 0)};
    return {kFeedAxis, FeedMoveDirection(settings, kAutoFeed)};
}

// Millimetres at the job's resolution as dots, added to `dots` and truncated.
std::int64_t PlusMillimetres(std::int64_t dots, double mm, std::int32_t dpi) {
    // 1000 dots plus 25.4 mm at 720 dpi gives 1720. The fraction is dropped from the whole sum.
    return static_cast<std::int64_t>(static_cast<double>(dots) + mm / kMmPerInch * dpi);
}

// Both numbers are passed to every format; one with a single %d ignores the second, which printf
// allows.
void LogPassLine(const char* format, std::int32_t passNumber, std::int32_t pixels = 0) {
    if (!DebugLogOn())
        return;
    char text[params::kLogLineMax + 1];
    std::snprintf(text, sizeof text, format, passNumber, pixels);
    params::WriteLog(params::kCommandLog, text, false);
}

} // namespace

// Data byte 0 is the axis, byte 1 the direction, and the 32-bit distance starts at byte 2.
BoardPacket MovePacket(std::uint8_t axis, std::uint8_t direction, std::int32_t distance) {
    BoardPacket packet(MCB, 0x6313);
    packet.SetData(0, axis);
    packet.SetData(1, direction);
    packet.SetData32(2, static_cast<std::uint32_t>(distance));
    return packet;
}

bool RollToFlat(const MachineSettingsRecord& m) {
    return m.RollerFlatIfInstall == 1 && m.RollerFlatMode == 1;
}

std::optional<std::int64_t> RasterRatio(const PrintParam& settings, const JobPrintSettings& job) {
    if (job.PrintResolutionX == 0) {
        LogCommand("SendPrintParam: PrintResolutionX is 0, the print parameters are not sent");
        return std::nullopt;
    }
    // Integer division drops the remainder: RasterRes 600 at 720 dpi gives 2400 / 720 = 3. The
    // product is formed in 64 bits so that it cannot overflow 32.
    return std::int64_t{settings.MachineSettings.RasterRes} * 4 / job.PrintResolutionX;
}

std::optional<std::vector<RoutedPacket>> PrintParamPackets(const PrintParam& settings,
                                                           const JobPrintSettings& job) {
    const auto& m = settings.MachineSettings;
    const auto rasterRatio = RasterRatio(settings, job);
    if (!rasterRatio)
        return std::nullopt;
    std::vector<RoutedPacket> out;
    // Both boards get the index counted from 1, so MultiOriginIndex 0 goes out as 1.
    if (m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1)
        for (auto board : {MCB, KB})
            out.push_back(Packet(board, 0x1384, {Byte(m.MultiOriginIndex + 1)}));
    for (auto board : {MB_FIRE, MCB})
        out.push_back(Packet(board, 0x1342, {Byte(*rasterRatio)}));
    // The byte is the inverse of the setting: 1 (unidirectional) is sent as 0, any other value as
    // 1.
    for (auto board : {MB_FIRE, MCB})
        out.push_back(Packet(board, 0x1380, {Byte(job.Unidirectional == 1 ? 0 : 1)}));
    out.push_back(
        Packet(MCB, 0x4307, {kCarriageAxis, Byte(m.HandSpeedX), job.CarriageSpeed, Byte(m.FastSpeedX)}));
    // One feed axis gets its speeds, chosen by the same test as in FeedMove, so the speeds belong
    // to the axis that the pass will move.
    if (RollToFlat(m))
        out.push_back(Packet(MCB, 0x4307, {kRollToFlatFeedAxis, 2, job.FifthAxisSpeed, 2}));
    else
        out.push_back(Packet(MCB, 0x4307, {kFeedAxis, Byte(m.HandSpeedY), job.FeedSpeed, 8}));
    return out;
}

JitterSource TimeSeededJitter() {
    auto seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // The engine lives inside the returned function and each draw advances it. Keep one source
    // across passes; a copy repeats the draws of the one it was taken from.
    return [engine = std::minstd_rand(seed), draw = std::uniform_int_distribution<int>(0, 32767)]() mutable {
        return draw(engine);
    };
}

void ApplyPassJitter(PassCommandRecord& record, const JobPrintSettings& job, const JitterSource& next) {
    if (job.JitterSuppressed != 0 || job.JitterEnabled == 0)
        return;
    record.FireShift += next() % 255;
    // A draw of 100 gives 100 % 61 - 30 = 9 more pulses. A draw of 0 takes 30 away, so a feed of 5
    // would become -25 and is held at 0.
    record.LineFeedPulses = std::max(0, record.LineFeedPulses + next() % 61 - 30);
}

std::vector<RoutedPacket> PassLinePackets(const PrintParam& settings, const JobPrintSettings& job,
                                          PassCommandRecord& record) {
    const auto& m = settings.MachineSettings;
    const bool twoBit = record.DotBits >= 2;
    // where the motion board's data of the pass starts, in dots: the offset, the blank spaces around
    // the picture and the lamp's run-out
    std::int64_t base = std::int64_t{record.HeadLineBytes} * 8;
    // Bits become dots before the margins are added, as those are already in dots: 1000 bytes are
    // 8000 one-bit or 4000 two-bit dots.
    if (twoBit)
        base /= 2;
    if (m.IfSpacePrint == 1)
        base = PlusMillimetres(base, m.SpaceBeforePic + m.SpaceAfterPic, record.ResolutionX);
    base = PlusMillimetres(base, m.UVLampExtendDis, record.ResolutionX);
    if (twoBit)
        record.PassWidth /= 2;

    // Direction 1 needs both a job that is not unidirectional and a return stroke; a
    // unidirectional job keeps 0 whatever ForwardStroke says.
    const std::uint8_t carriageDirection = job.Unidirectional == 0 && record.ForwardStroke == 0 ? 1 : 0;
    const AxisDirection feed = FeedMove(settings);
    // 0x4341 goes out twice with different contents: the pass width to MB_FIRE and the data start
    // to MCB.
    return {Packet32(MB_FIRE, 0x4340, record.StartColumn),
            Packet32(MB_FIRE, 0x4341, record.PassWidth),
            Packet32(MCB, 0x4341, static_cast<std::int32_t>(base)),
            Packet(MB_FIRE, 0x1343, {Byte(record.FireShift)}),
            {MovePacket(kCarriageAxis, carriageDirection, record.TravelPulses), Card::Primary},
            {MovePacket(feed.axis, feed.direction, record.LineFeedPulses), Card::Primary}};
}

void LogPassLineStart(const PassCommandRecord& record) {
    LogPassLine("----------------------- %d Pass, Line command start .-----------------------",
                record.PassIndex);
}

// Shows PassWidth as the record holds it now, so after PassLinePackets a two-bit pass logs half
// its original width.
void LogPassLineEnd(const PassCommandRecord& record) {
    LogPassLine("----------------------- %d Pass, Line command end !--------------Pixels %d",
                record.PassIndex, record.PassWidth);
}

void LogPassLineEndWithoutPixels(const PassCommandRecord& record) {
    LogPassLine("----------------------- %d Pass, Line command end !-----------------------", record.PassIndex);
}

// Uses direction 1, the same as a return stroke in PassLinePackets, with the return distance
// instead of TravelPulses.
BoardPacket CarriageMovePacket(const PassCommandRecord& record) {
    return MovePacket(kCarriageAxis, 1, record.ReturnTravelPulses);
}

BoardPacket FeedStepPacket(const PrintParam& settings, std::int32_t distance, int reverse) {
    AxisDirection feed = FeedMove(settings);
    if (reverse != 0)
        feed.direction = feed.direction ? 0 : 1;
    return MovePacket(feed.axis, feed.direction, distance);
}

std::optional<EncodedCommand> LiftCommandPackets(const PrintParam& settings, int code, int value) {
    // the height detection start goes as the motion board's commands 3560 and 3561
    if (code == 3320)
        code = 3560;
    else if (code == 3321)
        code = 3561;
    else if (code < 3240 || code > 3253)
        return std::nullopt;
    // The height detection codes are exchanged before this point and skip the range test, which
    // 3560 and 3561 would fail. Codes 3240 and 3253 themselves are accepted.
    return EncodeCommand(code, CommandParams{value}, settings);
}

} // namespace device
