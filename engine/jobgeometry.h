#pragma once

// The sizes a job takes from the settings and its task: the side of a double-sided job, the nozzle
// rows a pass prints, and the pass output and pass-row buffers.

#include <cstdint>
#include <optional>
#include <string_view>

struct PrintParam;

namespace engine {

// True when the file is the rear side of a double-sided job: the name after the last backslash (or
// slash), without its extension, ends in "_rear" (compared exactly). A bare file name without any
// separator is never a rear side.
bool IsRearSideFile(std::string_view path);

// Usable nozzle rows of a pass before feathering, and the rows taken out for varnish heads without a
// second merge bit.
struct PassNozzleRows {
    std::int32_t lines = 0;
    std::int32_t varnishRowsOff = 0;
};
PassNozzleRows ComputePassRows(const PrintParam& param);

// Lines per pass and featherless lines once the job's feather lines are known.
struct FeatherRows {
    std::int32_t linesPerPass = 0;
    std::int32_t featherlessLines = 0;
};
FeatherRows ApplyFeatherLines(const PrintParam& param, std::int32_t lines, std::int32_t featherLines);

// Bytes of one output word by OutputBitWidth; 0 for a width the output card does not take.
int BytesPerOutputWord(int outputBitWidth);

struct OutputSizing {
    std::int64_t rowWidthBits = 0;   // the packer's row width with the head's allowance
    std::int64_t outputWords = 0;    // one pass output buffer, in words
    std::int64_t outputBytes = 0;    // one pass output buffer, in bytes
    std::int64_t rowBufferBytes = 0; // one pass-row buffer
    int bytesPerWord = 0;
};

// Column allowance of a head type added to the packer's row width.
std::int64_t RowWidthWithAllowance(std::string_view headType, std::int64_t rowWidthBits, int xResolution,
                                   int bitsPerPixel);

// Sizes the buffers of a job whose first packer has `rowWidthBits` bit columns; nothing for an output
// width the card does not take. Every buffer holds at least every word the packer writes for a pass of
// the row width (whole source bytes, so a partial last byte fits), whatever the merge and head layout.
// Sizes past the 64-bit range are refused too.
std::optional<OutputSizing> SizeOutputBuffers(const PrintParam& param, std::int64_t rowWidthBits,
                                              int xResolution, int bitsPerPixel);

} // namespace engine
