#pragma once

// The packets of a print job that the print engine sends with whole records: the job's print parameters,
// the line commands before each pass, and the carriage, feed and carriage-lift moves. Each builder gives
// the packets in the order they are written; CVqPCIE writes them.

#include "device/commandcodes.h"
#include "device/deviceinterface.h"

#include <functional>
#include <optional>
#include <vector>

struct PrintParam;
struct MachineSettingsRecord;

namespace device {

// The motion board's axes in move packets.
inline constexpr std::uint8_t kCarriageAxis = 0;
inline constexpr std::uint8_t kFeedAxis = 1;
inline constexpr std::uint8_t kRollToFlatFeedAxis = 4;

// A move of `axis` by `distance` (0x6313 to the motion board).
BoardPacket MovePacket(std::uint8_t axis, std::uint8_t direction, std::int32_t distance);
// Roll-to-flat feeding: the media moves with its own axis (4) instead of the feed axis.
bool RollToFlat(const MachineSettingsRecord& m);

struct AxisDirection {
    std::uint8_t axis;
    std::uint8_t direction;
};

// Dots of the job per raster step of the firing board, in quarters: RasterRes x 4 / PrintResolutionX.
// None when the job's X resolution is 0, which leaves it undefined; that is logged.
std::optional<std::int64_t> RasterRatio(const PrintParam& settings, const JobPrintSettings& job);

// The job's print parameters: multi-origin index, raster ratio, direction, carriage and feed speeds.
// None when the job's X resolution is 0, which leaves the raster ratio undefined; that is logged.
std::optional<std::vector<RoutedPacket>> PrintParamPackets(const PrintParam& settings,
                                                           const JobPrintSettings& job);

// Draws whole numbers from 0 to 32767.
using JitterSource = std::function<int()>;
// A source seeded with the current time.
JitterSource TimeSeededJitter();
// The random pass jitter, only when the job asks for it (JitterSuppressed 0, JitterEnabled not 0): the
// firing shift moves by up to 254 and the feed after the pass by -30 to 30, never below 0.
void ApplyPassJitter(PassCommandRecord& record, const JobPrintSettings& job, const JitterSource& next);

// The line commands of one pass: start column, width, data start of the motion board, firing shift,
// carriage move and feed move. Halves the record's PassWidth for two-bit data, so a record goes out once.
std::vector<RoutedPacket> PassLinePackets(const PrintParam& settings, const JobPrintSettings& job,
                                          PassCommandRecord& record);
// The debug lines around a pass's line commands (IsDebug only), unstamped as the pass log reads best.
void LogPassLineStart(const PassCommandRecord& record);
void LogPassLineEnd(const PassCommandRecord& record);
// The end line of boards that take the pass width elsewhere (USB boards).
void LogPassLineEndWithoutPixels(const PassCommandRecord& record);

// The carriage over the printed columns of a pass.
BoardPacket CarriageMovePacket(const PassCommandRecord& record);
// A feed move by `distance`; `reverse` non-zero turns the automatic direction round.
BoardPacket FeedStepPacket(const PrintParam& settings, std::int32_t distance, int reverse);
// The carriage-lift codes 3240-3253 with `value` as their distance or position, and the height
// detection 3320 and 3321; none for any other code.
std::optional<EncodedCommand> LiftCommandPackets(const PrintParam& settings, int code, int value);

} // namespace device
