/*
 * Turns numeric command codes and job or pass records into byte frames, an opcode followed by its
 * payload, and reports results as 1, 0 or -1. EncodeLegacyCommand looks a code up in a constant
 * table and handles three codes outside it separately; the pass, carriage and feed builders borrow
 * opcodes from the same table, so a move and its command agree. The settings passed in choose
 * between the two opcodes some rows have. Apart from the calibration message and log line, the
 * builders only return data; WriteLegacyData alone hands bytes to a writer.
 */
#include "device/legacyframes.h"

#include "device/devicelog.h"
#include "device/jobpackets.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace device {

namespace {

// The names count the opcode: FourBytes is the opcode and three value bytes, TwoBytes the opcode
// and one.
enum class Form { OneByte, TwoBytes, FourBytes };

// A code needs exactly one row, because the search stops at the first match. Opcodes may repeat:
// 3034 and 3064 both send 0xA8.
struct Row {
    DeviceCommandCode code;
    Form form;
    std::uint8_t opcode;
    std::uint8_t alternative = 0;  // 0: the same opcode on every firmware
    bool withoutParameter = false; // sent even when P1 is -1
};

using enum Form;

// clang-format off
constexpr Row kRows[] = {
    {3000, OneByte, 0x80, 0x20}, {3001, OneByte, 0x81}, {3002, OneByte, 0x82},
    {3003, OneByte, 0x83, 0x23}, {3004, OneByte, 0x84, 0x24}, {3005, OneByte, 0x85, 0x25},
    {3006, OneByte, 0x86, 0x26}, {3007, OneByte, 0x87, 0x27}, {3008, OneByte, 0x8D},
    {3011, OneByte, 0x90}, {3013, OneByte, 0x92}, {3016, OneByte, 0x97}, {3017, OneByte, 0x98},
    {3018, OneByte, 0x99}, {3019, OneByte, 0xC5}, {3022, OneByte, 0x9C}, {3023, OneByte, 0x9D},
    {3024, OneByte, 0x9E}, {3025, OneByte, 0x9F}, {3026, OneByte, 0xA0}, {3027, OneByte, 0xA1},
    {3028, OneByte, 0xA2}, {3029, OneByte, 0xA3}, {3030, OneByte, 0xA4}, {3031, OneByte, 0xA5},
    {3032, OneByte, 0xA6}, {3033, OneByte, 0xA7}, {3042, OneByte, 0xB1}, {3044, OneByte, 0xB3},
    {3045, OneByte, 0xB4}, {3046, OneByte, 0xE0}, {3049, OneByte, 0xE9}, {3055, OneByte, 0x72},
    {3056, OneByte, 0x73}, {3057, OneByte, 0x74}, {3058, OneByte, 0x75}, {3059, OneByte, 0x76},
    {3060, OneByte, 0x77}, {3063, OneByte, 0xF1}, {3072, OneByte, 0x50}, {3076, OneByte, 0x36},
    {3077, OneByte, 0x37}, {3078, OneByte, 0x38}, {3080, OneByte, 0x3A}, {3081, OneByte, 0x3B},
    {3085, OneByte, 0x8E}, {3086, OneByte, 0x8F}, {3092, OneByte, 0x63}, {3093, OneByte, 0x64},
    {3094, OneByte, 0x61}, {3095, OneByte, 0x62}, {3096, OneByte, 0x60}, {3097, OneByte, 0x68},
    {3098, OneByte, 0x66}, {3099, OneByte, 0x80}, {3105, OneByte, 0x6E}, {3125, OneByte, 0x46},
    {3126, OneByte, 0x47}, {3127, OneByte, 0x48}, {3129, OneByte, 0x4A}, {3130, OneByte, 0x4B},
    {5001, OneByte, 0x71},

    {3020, TwoBytes, 0x9A}, {3021, TwoBytes, 0x9B},
    {3034, TwoBytes, 0xA8}, {3035, TwoBytes, 0xA9}, {3036, TwoBytes, 0xAA}, {3037, TwoBytes, 0xAB},
    {3038, TwoBytes, 0xAC}, {3039, TwoBytes, 0xAD},
    {3064, TwoBytes, 0xA8}, {3065, TwoBytes, 0xA9}, {3066, TwoBytes, 0xAA}, {3067, TwoBytes, 0xAB},
    {3068, TwoBytes, 0xAC}, {3069, TwoBytes, 0xAD},
    {3070, TwoBytes, 0x40}, {3071, TwoBytes, 0x41}, {3051, TwoBytes, 0xEF}, {3082, TwoBytes, 0x89},
    {3087, TwoBytes, 0xE4}, {3102, TwoBytes, 0x6B}, {3103, TwoBytes, 0x6C}, {3104, TwoBytes, 0x6A},
    {3106, TwoBytes, 0x6F}, {5000, TwoBytes, 0x70}, {3048, TwoBytes, 0x96, 0, true},

    {3012, FourBytes, 0x91}, {3040, FourBytes, 0xAE}, {3047, FourBytes, 0xE1}, {3052, FourBytes, 0x7F},
    {3053, FourBytes, 0x8A, 0x2A}, {3054, FourBytes, 0x8B, 0x2B}, {3061, FourBytes, 0x78},
    {3073, FourBytes, 0x51}, {3074, FourBytes, 0x34}, {3075, FourBytes, 0x35}, {3079, FourBytes, 0x39},
    {3123, FourBytes, 0x4F}, {3124, FourBytes, 0x45}, {3128, FourBytes, 0x49},
    {3050, FourBytes, 0x8C, 0, true},
};
// clang-format on

// The moves of the pass frames are the frames of these commands.
constexpr DeviceCommandCode kCarriageBack = 3053;   // against the forward direction
constexpr DeviceCommandCode kCarriageForth = 3054;  // forward
constexpr DeviceCommandCode kFeedWhiteAhead = 3047; // feed with the white heads ahead
constexpr DeviceCommandCode kFeed = 3050;

constexpr DeviceCommandCode kCalibrationBlock = 3041;
constexpr DeviceCommandCode kCalibrationLength = 3043;
constexpr DeviceCommandCode kEncoderStart = 3222;
constexpr std::uint8_t kCalibrationBlockOpcode = 0xAF;
constexpr std::uint8_t kCalibrationLengthOpcode = 0xB2;
constexpr std::size_t kCalibrationBuffer = 510;

// Returns null for a code without a row. Otherwise the pointer goes into the constant table, so it
// stays valid for the whole run.
const Row* Find(DeviceCommandCode code) {
    auto it =
        std::find_if(std::begin(kRows), std::end(kRows), [code](const Row& r) { return r.code == code; });
    return it == std::end(kRows) ? nullptr : &*it;
}

// An alternative of 0 wins over the settings: 3053 gives 0x2A under the alternative firmware and
// 0x8A otherwise, while 3050 gives 0x8C under both.
std::uint8_t OpcodeOf(const Row& row, const PrintParam& settings) {
    return row.alternative != 0 && AlternativeOpcodes(settings) ? row.alternative : row.opcode;
}

// The opcode of a four-byte command, for the frames that move like it.
std::uint8_t OpcodeOf(DeviceCommandCode code, const PrintParam& settings) {
    // The lookup is dereferenced unchecked, so the code must have a row. The callers pass only the
    // four move constants above; a new one needs its row first.
    return OpcodeOf(*Find(code), settings);
}

// Only the one-byte form reports 1 as its result. Callers of the command see that number, so it is
// part of the behaviour and not a byte count.
LegacyCommand TableFrame(const Row& row, std::int32_t p1, const PrintParam& settings) {
    const std::uint8_t opcode = OpcodeOf(row, settings);
    switch (row.form) {
    case OneByte:
        return {{opcode}, 1};
    case TwoBytes:
        return {{opcode, Byte(p1)}, 0};
    case FourBytes:
        return {ValueFrame(opcode, p1), 0};
    }
    return {};
}

// 3041 and 3043. The frames carry the block's length in one byte, so a longer block would reach the
// boards with a wrong length: it is refused instead.
LegacyCommand CalibrationFrame(DeviceCommandCode code, const PrintParam& settings) {
    // The builder gets the buffer's capacity through `length` and leaves the block's real length
    // there, which is why the variable is not constant.
    LegacyFrame block(kCalibrationBuffer);
    int length = static_cast<int>(block.size());
    const bool built = BuildCaliDataPacket(settings, block.data(), length);
    if (!built && code == kCalibrationBlock)
        return {{}, 0}; // the operator has been told that the calibration parameters are too long
    // A block of 255 bytes still fits the length byte. One of 256 would wrap to 0 there, so it
    // falls through to the refusal below.
    if (built && length <= kLegacyBlockMax) {
        // Both codes start with an opcode and the length; only 3041 appends the block. For 200
        // bytes of data, 3043 gives two bytes (0xB2, 0xC8) and 3041 gives 202.
        LegacyFrame frame{code == kCalibrationBlock ? kCalibrationBlockOpcode : kCalibrationLengthOpcode,
                          Byte(length)};
        if (code == kCalibrationBlock)
            frame.insert(frame.end(), block.begin(), block.begin() + length);
        return {frame, 0};
    }
    // Only a block that was built but is too long gets this message. A failed build for 3043 skips
    // it and ends in the log line with -1.
    if (built) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The calibration data is %d bytes long; these boards take at most %d bytes in one "
                      "frame. Nothing was sent.",
                      length, kLegacyBlockMax);
        platform::ShowMessageBox("", text);
    }
    LogCommand("Calibration data of %d bytes not sent: the frame carries at most %d", length,
               kLegacyBlockMax);
    return {{}, -1};
}

} // namespace

bool AlternativeOpcodes(const PrintParam& settings) {
    return settings.SystemSettings.Language == 1 && settings.SystemSettings.VersionSwitch == 1;
}

// Value 70000 (0x011170) with opcode 0x8C becomes 8C 70 11 01. The top byte is dropped, so a
// negative value travels as 24-bit two's complement: -2 gives FE FF FF.
LegacyFrame ValueFrame(std::uint8_t opcode, std::int32_t value) {
    return {opcode, Byte(value), Byte(value >> 8), Byte(value >> 16)};
}

// The checks run in a fixed order: an unknown code gives 0 before the parameter is looked at, then
// a missing parameter gives -1, and only then is a frame built.
LegacyCommand EncodeLegacyCommand(DeviceCommandCode code, std::int32_t p1, const PrintParam& settings) {
    const Row* row = Find(code);
    const bool known =
        row || code == kCalibrationBlock || code == kCalibrationLength || code == kEncoderStart;
    if (!known)
        return {{}, 0};
    // The three codes without a row count as having a payload, so they too are refused when `p1`
    // is -1, although none of them puts `p1` into its frame.
    const bool payload = !row || row->form != OneByte;
    if (payload && p1 == -1 && !(row && row->withoutParameter))
        return {{}, -1};
    if (row)
        return TableFrame(*row, p1, settings);
    // This must be settled before the last return, which takes every remaining code for a
    // calibration code.
    if (code == kEncoderStart)
        return {{0xE3, 0x01}, 0};
    return CalibrationFrame(code, settings);
}

std::optional<std::vector<LegacyFrame>> LegacyPrintParamFrames(const PrintParam& settings,
                                                               const JobPrintSettings& job) {
    const auto rasterRatio = RasterRatio(settings, job);
    if (!rasterRatio)
        return std::nullopt;
    // The ratio goes out as two bytes, low byte first: 300 (0x012C) is sent as 2C 01. The other
    // settings take one byte each, and the direction is told by the opcode alone, without payload.
    return std::vector<LegacyFrame>{{0xE8, Byte(*rasterRatio), Byte(*rasterRatio >> 8)},
                                    {0x96, job.FlashFrequency},
                                    {0xE4, job.PurgeFrequency},
                                    {Byte(job.Unidirectional == 1 ? 0x94 : 0x93)},
                                    {0x88, job.CarriageSpeed},
                                    {0x89, job.FeedSpeed}};
}

std::vector<LegacyFrame> LegacyPassFrames(const PrintParam& settings, const JobPrintSettings& job,
                                          const PassCommandRecord& record) {
    // A unidirectional job prints every pass with the same carriage opcode; otherwise the record's
    // stroke decides it. LegacyCarriageFrame uses the opposite opcode.
    const bool back = job.Unidirectional != 0 || record.ForwardStroke != 0;
    const LegacyFrame startColumn{0xB0, Byte(record.StartColumn), Byte(record.StartColumn >> 8)};
    return {startColumn,
            ValueFrame(0x95, record.PassWidth),
            ValueFrame(OpcodeOf(back ? kCarriageBack : kCarriageForth, settings), record.TravelPulses),
            {0xB5, Byte(record.FireShift)},
            LegacyFeedFrame(settings, record.LineFeedPulses)};
}

LegacyFrame LegacyCarriageFrame(const PrintParam& settings, const PassCommandRecord& record) {
    return ValueFrame(OpcodeOf(kCarriageForth, settings), record.ReturnTravelPulses);
}

LegacyFrame LegacyFeedFrame(const PrintParam& settings, std::int32_t distance) {
    // The head layout picks between 0xE1 (3047) and 0x8C (3050). The distance keeps its sign and
    // is not altered for the layout.
    return ValueFrame(OpcodeOf(WhiteAheadLayout(settings) ? kFeedWhiteAhead : kFeed, settings), distance);
}

// These frames carry a second command byte after the opcode, so they are two bytes long, or five
// with a value. For 3243 and value 0x012345 the frame is 4F 04 45 23 01.
std::optional<LegacyFrame> LegacyLiftFrame(DeviceCommandCode code, std::int32_t value) {
    struct Lift {
        DeviceCommandCode code;
        std::uint8_t opcode, command;
        bool withValue;
    };
    // For rows marked false the caller's value is ignored, not refused.
    static constexpr Lift lifts[] = {
        {3240, 0x4F, 0x01, false}, {3241, 0x4F, 0x02, false}, {3242, 0x4F, 0x03, false},
        {3243, 0x4F, 0x04, true},  {3244, 0x4F, 0x05, true},  {3245, 0x4F, 0x08, false},
        {3247, 0x4F, 0x09, false}, {3249, 0x4F, 0x0B, false}, {3251, 0x4F, 0x0D, false},
        {3253, 0x4F, 0x0E, true},  {3255, 0x4F, 0x10, false}, {3256, 0x4F, 0x11, false},
        {3257, 0x4F, 0x12, true},  {3320, 0x4E, 0x01, false}, {3321, 0x4E, 0x02, false},
    };
    auto it =
        std::find_if(std::begin(lifts), std::end(lifts), [code](const Lift& l) { return l.code == code; });
    if (it == std::end(lifts))
        return std::nullopt;
    LegacyFrame frame{it->opcode, it->command};
    if (it->withValue)
        frame.insert(frame.end(), {Byte(value), Byte(value >> 8), Byte(value >> 16)});
    return frame;
}

std::array<LegacyFrame, 2> BeamMoveFrames(const PassCommandRecord& record) {
    // The order matters to the receiver: the parameter frame comes first, the move second. The
    // direction lies in the opcode, 0x35 when ZDirection is set and 0x34 otherwise.
    return {ValueFrame(0x4F, record.ArcAnglePulses), ValueFrame(record.ZDirection ? 0x35 : 0x34, record.ZPulses)};
}

LegacyFrame FeedStepLegacyFrame(const PassCommandRecord& record) {
    // Takes 0x8C directly, without looking at settings or head layout, unlike LegacyFeedFrame.
    return ValueFrame(0x8C, record.FeedPulses);
}

int WriteLegacyData(DeviceCommandCode code, std::span<const std::uint8_t> data, const FrameWriter& write) {
    auto frame = LegacyDataFrame(code, data);
    if (!frame)
        return -1;
    // An empty frame is a known code with nothing to write, which differs from the missing frame
    // above that gives -1.
    if (frame->empty())
        return 0;
    const int written = write(*frame);
    if (written == 0)
        return 0;
    // Anything but the full size counts as a failure: 5 bytes written of 8 give -1, as does a
    // negative result of the writer.
    return written == static_cast<int>(frame->size()) ? written : -1;
}

} // namespace device
