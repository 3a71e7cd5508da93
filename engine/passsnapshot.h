#pragma once

// Pass snapshots: a packed pass decoded back into nozzle rows and dot columns, coloured by ink channel
// and saved as a picture in the folder "GRF" of the program folder, for diagnosis. Taken by the pass
// loops when IsMakeLog is 1, after a pass is packed and before the sender gets it.
//
// The picture has one row per nozzle slot of every head group (H = GroupNo x slots a head) and one
// pixel per drawn dot column. Row 0 is the bottom line of the saved file.
//
// The words are read as the packer writes them: a column takes as many words as the packer puts there
// (its packed slots a column), a pixel of the two-bit layout at 32 and 64 bits two words a slot.

#include "imaging/image.h"
#include "params/printparam.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace engine {

// The snapshot members, one per output word width and head family.
enum class SnapMember {
    Word16,
    Word24,
    Word48,
    Word32KJ4A,       // two cards, folded two-row heads
    Word32EightColor, // two cards, eight colours without white (raster-stream jobs)
    Word32,           // threaded, one card
    Word64,           // threaded, one or two cards
    Word32Alt,        // single-thread counterpart of Word32 for the alternative pass loops
};

// The member a pass loop calls for the settings, or nothing when the output width has no snapshot.
// `rasterStream` is set for the raster-stream engine, the only one that uses the eight-colour member.
std::optional<SnapMember> ChooseSnapMember(const PrintParam& param, bool rasterStream, int bitsPerPixel);
bool IsThreadedSnapMember(SnapMember member);
int SnapWordBits(SnapMember member);

// How a member finds the data row of nozzle row n of a head group.
enum class DataRowRule { P, RO, RE, SW, A, K, I };
DataRowRule SnapDataRowRule(SnapMember member, const std::string& headType);
// The data row of nozzle row n in group g of heads with d rows; may lie outside 0..d-1 for odd sizes.
std::int64_t SnapDataRow(DataRowRule rule, std::int64_t n, std::int64_t g, std::int64_t d);

// Column scale of the threaded members for `columns` dot columns.
int SnapColumnScale(std::int64_t columns, bool testPrint, int logImageType, int logImageDensity);
// Workers of a threaded member for the group count.
int SnapWorkerCount(int groupNo, SnapMember member);
// The picture's file name (no folder) for the pass index; `scale` and `bmp` matter only where the
// member's names depend on them.
std::string SnapFileName(SnapMember member, int passIndex, int scale, bool bmp);

// Bit tests: true when b is 0 or more, inside the word, and bit b (0 the least significant) is set.
bool TestBit64(std::uint64_t value, int b);
bool TestBit32(std::uint32_t value, int b);
// The same on a word of `wordBytes` bytes stored low byte first.
bool TestBitInWord(const std::uint8_t* word, int wordBytes, int b);

// One snapshot's input: the settings, the pass and the buffers it reads.
struct PassSnapshotInput {
    const PrintParam* param = nullptr;
    SnapMember member = SnapMember::Word16;
    int channels = 0;  // N, the colour channels of the pass
    int passIndex = 0; // as the pass loop counts, from 0
    std::int64_t sendWords = 0;
    std::span<const std::uint8_t> firstCard;
    std::span<const std::uint8_t> secondCard; // empty when the member reads one card
    int bitsPerPixel = 1;
    bool testPrint = false;
};

// The quantities of one snapshot.
struct SnapGeometry {
    std::int64_t rowsPerHead = 0;    // d
    std::int64_t groups = 0;         // Z
    std::int64_t levels = 1;         // L
    std::int64_t levelRows = 0;      // RL
    std::int64_t levelGroups = 0;    // GL
    std::int64_t wordsPerColumn = 0; // the packer's words of one column (slots of one column)
    std::int64_t columns = 0;        // W
    int scale = 1;                   // s
    std::int64_t drawnColumns = 0;   // W'
    std::int64_t width = 0;          // W8
    std::int64_t height = 0;         // H
};

// The geometry of the input; nothing when there is nothing to picture (no slots, groups, channels or
// columns, or settings that describe no pass).
std::optional<SnapGeometry> MeasureSnapshot(const PassSnapshotInput& input);

// True when the picture of `geometry` (W8 x H x 3 bytes) and its head-bit table stay within
// imaging::Image::kMaxBytes.
bool SnapshotSizeAllowed(const SnapGeometry& geometry, int channels);

// Draws the picture into `picture` (created here, W8 x H, white first). False when the size is refused
// or the picture cannot be had (the image keeps its error text).
bool DrawPassSnapshot(const PassSnapshotInput& input, const SnapGeometry& geometry, imaging::Image& picture);

enum class SnapOutcome { Saved, NothingToDraw, TooLarge, CreateFailed, SaveFailed };

// A whole snapshot: measure, refuse, draw, save into `programFolder`/GRF (never created here) and log
// as the member does. Never throws; the pass goes on whatever the outcome.
SnapOutcome TakePassSnapshot(const PassSnapshotInput& input, const std::filesystem::path& programFolder);

class SnapDrawer;

// The threaded members hand each worker one job record.
struct PreviewWorkerJob {
    std::int32_t wordWidth = 32; // 32 or 64
    std::int32_t firstGroup = 0;
    std::int32_t endGroup = 0;
    std::int32_t scale = 1;
    std::int32_t channels = 0;
    std::int32_t rowsPerHead = 0;
    std::int64_t drawnColumns = 0;
    std::int32_t bitsPerPixel = 1;
    const std::int32_t* headBits = nullptr; // shared head-bit table, read only
    std::int64_t pictureWidth = 0;          // W8, the picture's row length in pixels
    std::span<const std::uint8_t> firstCard;
    imaging::Image* picture = nullptr; // shared; each worker writes the rows of its own groups
    std::int32_t outputCards = 1;      // 64 bits only
    std::span<const std::uint8_t> secondCard;
    // The snapshot being drawn: its settings, rules and geometry.
    const SnapDrawer* drawer = nullptr;
};

// The process-wide values of the running threaded snapshot (one runs at a time).
inline std::int32_t PreviewWorkerCount = 0;
inline std::int32_t PreviewWorkersDone = 0; // guarded by PreviewCountMutex (pipeline.h)

// Worker thread procedures; each draws its groups, counts itself done and returns 0.
int PreviewWorker32Proc(PreviewWorkerJob* job);
int PreviewWorker64Proc(PreviewWorkerJob* job);
// Adds one finished worker; the last one sets PreviewDoneEvent.
void CountPreviewWorkerDone();

} // namespace engine
