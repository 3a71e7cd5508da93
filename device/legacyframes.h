#pragma once

// The legacy framing of boards without board packets ("UV_USB"): every command is one opcode byte and
// up to three payload bytes (values low byte first), or an opcode with a block. Some commands have a
// second opcode that boards of the alternative firmware take, chosen by the Language and VersionSwitch
// settings. The builders give the frames; the device object writes them.

#include "device/blocktransfers.h"
#include "device/commandcodes.h"
#include "device/deviceinterface.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct PrintParam;

namespace device {

using LegacyFrame = std::vector<std::uint8_t>;

// The calibration block goes out with its length in one byte, so no longer block can be sent.
inline constexpr int kLegacyBlockMax = 255;

// The alternative opcodes apply when Language is 1 and VersionSwitch is 1.
bool AlternativeOpcodes(const PrintParam& settings);

// An opcode and the low three bytes of `value`, low byte first.
LegacyFrame ValueFrame(std::uint8_t opcode, std::int32_t value);

// What SendCommand sends to legacy boards.
struct LegacyCommand {
    LegacyFrame frame; // empty: nothing is sent and `result` is the command's result
    int result = 0;    // once the frame went out whole: 1 after a one-byte frame, 0 after any other
};

// The frame of `code` with its parameter `p1`: nothing (0) for a code outside the table; nothing (-1)
// for a frame with payload when `p1` is -1, except 3048 and 3050. 3041 carries the calibration block and
// 3043 its length; a block that does not fit its 510-byte buffer is not sent (0, 3041) and one longer
// than the frame's length byte takes is refused (-1) with a message to the operator.
LegacyCommand EncodeLegacyCommand(DeviceCommandCode code, std::int32_t p1, const PrintParam& settings);

// The job's print parameters: raster ratio, flash and purge frequencies, direction, carriage and feed
// speeds. None when the job's X resolution is 0, which leaves the raster ratio undefined; that is logged.
std::optional<std::vector<LegacyFrame>> LegacyPrintParamFrames(const PrintParam& settings,
                                                               const JobPrintSettings& job);
// The line commands of one pass: start column, width, carriage move, firing shift, feed move.
std::vector<LegacyFrame> LegacyPassFrames(const PrintParam& settings, const JobPrintSettings& job,
                                          const PassCommandRecord& record);
// The carriage over the printed columns of a pass.
LegacyFrame LegacyCarriageFrame(const PrintParam& settings, const PassCommandRecord& record);
// A feed move by `distance`, in the direction of the head layout.
LegacyFrame LegacyFeedFrame(const PrintParam& settings, std::int32_t distance);
// The carriage-lift and height-detection codes; none for any other code.
std::optional<LegacyFrame> LegacyLiftFrame(DeviceCommandCode code, std::int32_t value);

// Frames every board type takes: the beam move between layers (its parameter, then the move up or
// down), and the feed of a pass.
std::array<LegacyFrame, 2> BeamMoveFrames(const PassCommandRecord& record);
LegacyFrame FeedStepLegacyFrame(const PassCommandRecord& record);

// A legacy data frame (LegacyDataFrame) written with `write`: the bytes written, 0 when nothing was
// written or there was nothing to write, -1 for a code outside the list or a frame that went out short.
int WriteLegacyData(DeviceCommandCode code, std::span<const std::uint8_t> data, const FrameWriter& write);

} // namespace device
