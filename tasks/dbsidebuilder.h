#pragma once

// The double-sided file builder: turns one raster print file into a front and a rear file beside it,
// both widened by a blank side margin and carrying a calibration band with registration marks. The rear
// file holds the image's lines bottom up after the bands, the front file is the rear file's lines in
// reverse order, so the marks of both sides meet once the sheet is turned over top to bottom.

#include "platform/events.h"
#include "tasks/ripfileheader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct PrintParam;

namespace tasks {

// The calibration region the operator sets: band height and side margin in millimetres, band count.
struct DuplexMarkSettings {
    int32_t HeightMm = 50;
    int32_t SideExtendMm = 40;
    int32_t Count = 3;
};
DuplexMarkSettings DuplexMarkSettingsOf(const PrintParam& settings);

// The output geometry derived from a source header and the mark settings.
struct DuplexGeometry {
    int32_t Colours = 0;
    int32_t BitsPerPixel = 1; // 1 or 2
    int32_t SourceLines = 0;
    int32_t SourceBytesPerLine = 0;
    int32_t XResolution = 0, YResolution = 0;
    uint32_t MarginPixels = 0;
    uint32_t MarginBytes = 0;
    uint32_t BytesPerLine = 0;
    uint32_t WidthPixels = 0;
    uint32_t BandLines = 0;
    uint32_t BandCount = 0;
    double WidthMm = 0, BandHeightMm = 0, MarginMm = 0;

    uint64_t SourceLineBytes() const { return uint64_t(Colours) * uint32_t(SourceBytesPerLine); }
    uint64_t OutputLineBytes() const { return uint64_t(Colours) * BytesPerLine; }
    uint64_t BandBytes() const { return OutputLineBytes() * BandLines; }
    uint64_t OutputLines() const { return uint64_t(BandCount) * BandLines + uint32_t(SourceLines); }
    uint64_t OutputFileBytes() const { return kRipHeaderBytes + OutputLines() * OutputLineBytes(); }
};

// Computes the geometry; false with `error` set when the source or the settings cannot give a usable
// pair of files: a band height that gives no band line, fewer than four colour planes (the marks sit in
// the fourth), resolutions, widths or counts out of range, or outputs whose header fields overflow.
bool ComputeDuplexGeometry(const RipFileHeader& source, const DuplexMarkSettings& marks,
                           DuplexGeometry& geometry, std::string& error);

// The header both outputs carry.
RipFileHeader DuplexOutputHeader(const RipFileHeader& source, const DuplexGeometry& geometry);

// The mark band: `BandBytes()` bytes, marks set in colour plane 3.
std::vector<uint8_t> DrawMarkBand(const DuplexGeometry& geometry);
// The same band with its lines in reverse order.
std::vector<uint8_t> FlipBand(const std::vector<uint8_t>& band, const DuplexGeometry& geometry);

// Output names beside the source: "<base>_front.<ext>" and "<base>_rear.<ext>"; mapped mode inserts
// "_map" before the last four characters. A source without a folder gives the program folder and the
// base "Unknow".
struct DuplexOutputNames {
    std::filesystem::path Folder, Front, Rear;
};
DuplexOutputNames DuplexNamesFor(const std::string& sourcePath, bool mapped);

// The hand-shake of the single pass between the builder and its writer thread. Process-wide, so one
// single pass runs at a time (the builder holds a lock for its length).
extern platform::AutoResetEvent DuplexWriteRequestEvent;
extern platform::AutoResetEvent DuplexWriteDoneEvent;
extern platform::AutoResetEvent DuplexWriterStopEvent;
extern std::atomic<bool> DuplexWriterRunning;

// Progress to the owner window (message 2024): `kind` 0 single pass, 1 front pass, 2 rear pass; percent
// 0 to 100. Called on the building thread; the owner queues it to its own thread.
using DuplexProgress = std::function<void(int kind, int percent)>;

enum class DuplexStorage { File = 0, Mapped = 1 };

// A byte range of a file, through the current view of its mapping.
struct MappedFileSlot {
    int32_t Kind = 0; // 0 source, 1 front, 2 rear
    std::array<uint8_t, kRipHeaderBytes> Header{};
    int Fd = -1;
    uint8_t* View = nullptr;
    uint64_t FileSize = 0;
    uint64_t ViewStart = 0;
    uint64_t ViewEnd = 0; // inclusive
    uint64_t WindowSize = 0;
    bool Writable = false;
};

class CDbSideFileBuilder {
public:
    // File mode takes the mark settings given, mapped mode always 50 mm, 40 mm and 3 bands. A mapped
    // window of 0 bytes means the system's page size x 1024.
    CDbSideFileBuilder(std::string sourcePath, DuplexProgress owner, DuplexStorage mode,
                       const DuplexMarkSettings& marks, uint64_t mappedWindowBytes = 0);
    ~CDbSideFileBuilder();
    CDbSideFileBuilder(const CDbSideFileBuilder&) = delete;
    CDbSideFileBuilder& operator=(const CDbSideFileBuilder&) = delete;

    // Order 1: both files in one pass; order 0: the rear file, then the front file from it; any other
    // order does nothing and succeeds. False with Error() set on failure; the outputs are then removed.
    bool Build(int order);
    // Asks a running build to end at its next chunk (it then fails); safe from any thread.
    void RequestStop() { stop_ = true; }

    const std::filesystem::path& FrontPath() const { return names_.Front; }
    const std::filesystem::path& RearPath() const { return names_.Rear; }
    const DuplexGeometry& Geometry() const { return geometry_; }
    const std::string& Error() const { return error_; }

private:
    bool Prepare();
    bool CheckFreeSpace();
    bool Fail(std::string error);
    bool Stopped();

    bool BuildBothFromFile();
    bool BuildRearFromFile();
    bool BuildFrontFromRearFile();
    bool BuildBothMapped();
    bool BuildRearMapped();
    bool BuildFrontFromRearMapped();

    // Byte ranges of the three files in either storage mode.
    bool ReadSource(uint64_t offset, uint8_t* data, uint64_t length);
    bool OpenMapping(MappedFileSlot& slot, const std::filesystem::path& path, bool create, uint64_t size);
    bool MapWindow(MappedFileSlot& slot, uint64_t offset, uint64_t length);
    bool ReadMapped(MappedFileSlot& slot, uint64_t offset, uint8_t* data, uint64_t length);
    bool WriteMapped(MappedFileSlot& slot, uint64_t offset, const uint8_t* data, uint64_t length);
    void CloseMapping(MappedFileSlot& slot);

    void DuplexWriterProc(int rearFd, int frontFd);

    std::string sourcePath_;
    DuplexOutputNames names_;
    DuplexProgress owner_;
    DuplexStorage mode_;
    DuplexMarkSettings marks_;
    int sourceFd_ = -1;
    bool sourceOpen_ = false;
    RipFileHeader sourceHeader_{};
    uint64_t sourceFileBytes_ = 0;
    DuplexGeometry geometry_{};
    bool geometryOk_ = false;
    std::string error_;
    std::atomic<bool> stop_{false};

    struct ChunkBuffer {
        std::vector<uint8_t> data;
        uint64_t start = 0, length = 0, fileOffset = 0;
    };
    ChunkBuffer rearChunk_, frontChunk_;
    std::atomic<bool> writeFailed_{false};

    MappedFileSlot sourceSlot_, frontSlot_, rearSlot_;
    uint64_t windowSize_ = 0;
};

} // namespace tasks
