#pragma once

// The row loaders: they deliver the image lines of one print job to the engine a pass at a time, measure
// the blank border of every block they read, and place the lines into the nozzle rows of each colour.
//
// CLoadData is the base of the family and holds what every loader shares: the two line buffers, the
// read position, the geometry, the blank-margin queue and the channel-to-plane table. CLoadFromDefault
// reads raster print files from disk: one file, a file set read line by line together, or the layers of
// a layered job. A stream loader derives from CLoadData the same way.
//
// A loader belongs to one job and is used by the print thread alone. It reads the settings it was
// handed and never writes them. Failures are reported through results and LastFault(); nothing throws.

#include "headdata/rasterfile.h"
#include "platform/largebuffer.h"
#include "tasks/ripfileheader.h"
#include "tasks/taskrecord.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct PrintParam;

namespace engine {
class CRipStreamBuffer;
}

// One record of the blank-margin queue: blank bytes at the start and at the end of the window, and the
// window's width. A whole-blank entry has Lead equal to Width.
struct MarginEntry {
    int32_t Lead = 0;
    int32_t Trail = 0;
    int32_t Width = 0;
};

// Why a loader refused its job or stopped delivering lines.
enum class LoadFault {
    None,
    OpenFailed, // a file cannot be opened, or its header cannot be read in full
    BadHeader,  // a header field out of range, or a line longer than the file
    BadLayout,  // the task's cut, layers or line count do not fit the file
    NoMemory,   // the line buffers cannot be had
    ReadFailed, // the device failed during a read of the job
    ShortRead,  // the file came shorter than when the job opened it, or than its header says
};

// The system's message shown when a job's file is refused ("打开Rip文件错误" or "Rip文件头错误") or fails
// while the job prints ("打开Rip文件错误" or "文件长度错误"); 0 when the fault is not shown to the operator.
int LoadFaultTextId(LoadFault fault);

// The rows of one colour that placement writes into: the packer's row set, one byte row per nozzle
// position. Placement writes nothing outside a row's bytes.
using PassRows = std::span<std::vector<uint8_t>>;

// Copies `byteCount` bytes of a line in reverse order, each byte mirrored by its pixels (one or two bits
// a pixel), so that the line reads from the other edge.
void MirrorLine(const uint8_t* source, uint8_t* destination, int64_t byteCount, int32_t pixelBits);

// The union of colour planes that forms a white layer without a data source, decided for the job.
struct WhiteUnionFlags {
    bool all = false, k = false, c = false, m = false, y = false, lc = false, lm = false;
    bool Any() const { return all || k || c || m || y || lc || lm; }
};

class CLoadData {
public:
    static constexpr int kRearStep = 30;

    explicit CLoadData(const PrintParam& settings);
    virtual ~CLoadData();
    CLoadData(const CLoadData&) = delete;
    CLoadData& operator=(const CLoadData&) = delete;

    // Reads. Each takes a line count n, fills the current buffer, zero-fills what the source did not
    // deliver, queues the block's margins, moves the position and switches the current buffer; 0 when
    // the loader is not open or n is not within 0 to BufferLines.
    virtual int32_t ReadLines(int32_t n) = 0;
    virtual int32_t ReadStreamLines(int32_t n) = 0;
    virtual int32_t ReadPassLines(int32_t n, int32_t rearSide) = 0;
    virtual int32_t SkipPassLines(int32_t n, int32_t rearSide) = 0;

    // Placement of the lines of the current buffer into the rows [firstRow, firstRow + lineCount) of a
    // colour, from byte column `byteColumn` on. Always 0.
    virtual int32_t FillPassRowsTypeset(PassRows rows, int32_t firstRow, int32_t lineCount,
                                        int64_t byteColumn, int32_t channel, int32_t copies,
                                        std::span<const int32_t> gaps, std::span<const int32_t> enabled,
                                        int32_t whiteLines, int32_t side, int32_t sourceFile,
                                        int32_t whiteFlag) = 0;
    virtual int32_t FillPassRowsAlt(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                    int32_t channel, int32_t copies, int32_t gap, int32_t whiteLines,
                                    int32_t side, int32_t sourceFile, int32_t whiteFlag) = 0;
    virtual int32_t FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                 int32_t channel, int32_t whiteLines, int32_t side, int32_t sourceFile,
                                 int32_t whiteFlag) = 0;

    virtual void Close() = 0;
    // The stream loader's ring; a file loader has none.
    virtual engine::CRipStreamBuffer* GetStreamBuffer() = 0;
    virtual RipFileHeader ReadHeader(const std::string& name, int32_t linesPerPass, int32_t ignoreBlank) = 0;

    // The blank-margin window.
    void QueueBlankLines(int32_t windowReads, int32_t extraReads);
    void GetWindowMargins(int32_t& lead, int32_t& trail) const;
    bool IsWindowBlank() const;
    bool IsNextWindowBlank() const;
    const std::deque<MarginEntry>& MarginQueue() const { return margins_; }

    // Measures the blank bytes of the plane lines of `lines` (byteCount bytes) over the byte columns
    // first to last (the whole line when either is negative) and queues the entry; `skip` queues a
    // non-blank entry instead.
    void MeasureBlankMargins(const uint8_t* lines, int64_t byteCount, bool skip, int32_t first, int32_t last);

    const std::array<int32_t, 8>& PlaneTable() const { return planeTable_; }
    // The buffer that the next read fills; placement takes its lines from it.
    int32_t CurrentBuffer() const { return currentBuffer_; }
    const uint8_t* BufferLine(int32_t line, int32_t file = -1) const;
    // A line of the buffer that the last read filled (the other one); null outside the buffers.
    const uint8_t* LastReadLine(int32_t line, int32_t file = -1) const;
    LoadFault LastFault() const { return fault_; }

    // Geometry and position, read by the engine. Only AppliedRowBytes is written by it (layered jobs).
    int32_t BufferLines = 0;
    uint32_t SkipWhite = 0;
    int32_t WindowEntries = 0;
    int32_t WindowReads = 0;
    int32_t FileCount = 0;
    int32_t Colours = 0;
    int32_t Lines = 0;
    int32_t LineBytes = 0;
    int32_t Width = 0;
    int32_t XResolution = 0;
    int32_t YResolution = 0;
    int32_t LinePosition = 0;
    int32_t PixelBits = 1;
    int32_t Strip = 0;
    int32_t StripPos = 0;
    int32_t WantedRowBytes = 0;
    int32_t AppliedRowBytes = 0;

protected:
    // The blank margins of one block of lines, counted a run of lines at a time as the lines come in, so
    // that each run is looked at while it is still in the processor's cache. The count keeps the smallest
    // margins found: runs may come in any order, and a line counted twice changes nothing.
    class BlockMargins {
    public:
        // Over the byte columns first to last (the whole line when either is negative).
        BlockMargins(const CLoadData& loader, int32_t first, int32_t last);
        void Take(const uint8_t* lines, int64_t byteCount);
        // No line still to come can change the count, or the loader measures no margins.
        bool Settled() const { return settled_; }

    private:
        friend class CLoadData;
        const CLoadData& loader_;
        bool measured_;
        bool strip_;
        int64_t first_ = 0, width_ = 0;
        int64_t lead_ = 0, trail_ = 0;
        bool allBlank_ = true;
        bool settled_ = false;
    };
    // Queues the block's entry.
    void QueueMargins(const BlockMargins& block);

    int64_t LineSize() const { return int64_t{Colours} * LineBytes; }
    // Allocates the two buffers of every source (`sources` of them) and fills the plane table.
    bool PrepareBuffers(int32_t linesPerPass, int32_t ignoreBlank, int sources);
    // The current buffer of `source`, for any write: its zero tail is forgotten.
    uint8_t* Buffer(int source) {
        zeroFrom_[static_cast<size_t>(source)][static_cast<size_t>(currentBuffer_)] = BufferBytes();
        return buffers_[static_cast<size_t>(source)][static_cast<size_t>(currentBuffer_)].data();
    }
    // The same for looking at the buffer, or for a read that writes only the bytes before some `from` and
    // then calls ZeroBufferTail(source, from): a pass's read fills the same lines each time, and the lines
    // past them, zero since the read before, are not cleared again. ForgetBufferTail after a read that
    // failed part way.
    uint8_t* BufferBeforeTail(int source) {
        return buffers_[static_cast<size_t>(source)][static_cast<size_t>(currentBuffer_)].data();
    }
    void ZeroBufferTail(int source, int64_t from);
    void ForgetBufferTail(int source) { Buffer(source); }
    int64_t BufferBytes() const { return int64_t{BufferLines} * LineSize(); }
    void SwitchBuffer() { currentBuffer_ ^= 1; }
    void SetFault(LoadFault fault) { fault_ = fault; }

    const PrintParam& settings_;
    uint64_t startOffset_ = 0;
    int32_t rearTarget_ = 0;
    int32_t rearShift_ = 0;

private:
    void PushMargins(const MarginEntry& entry);

    // A pass's line buffers are megabytes, and two of them alternate: large blocks of the platform's,
    // backed by 2 MB pages where the kernel gives them (the copy from the page cache into them takes
    // about half the extra time the second buffer costs with 4 KB pages, which miss the address cache),
    // and found in place from the job before.
    std::vector<std::array<platform::LargeBuffer, 2>> buffers_;
    // Where each buffer is known to hold zeros to its end.
    std::vector<std::array<int64_t, 2>> zeroFrom_;
    int32_t currentBuffer_ = 0;
    std::deque<MarginEntry> margins_;
    std::array<int32_t, 8> planeTable_{};
    LoadFault fault_ = LoadFault::None;
};

// One layer of a layered job as the loader reads it; `Lines` counts down as its lines are read.
struct LayerEntry {
    std::string FileName;
    int32_t BytesPerLine = 0;
    int32_t Lines = 0;
    int32_t FileIndex = 0; // into the loader's layer files
};

class CLoadFromDefault : public CLoadData {
public:
    // One task file, opened for this loader alone. `startLine` is the first line of the job's stream to
    // deliver; `task` gives the copies along the media, the cut and the resolution of the gap.
    CLoadFromDefault(const std::string& fileName, int32_t linesPerPass, int32_t ignoreBlank,
                     int32_t startLine, const TaskRecord& task, const PrintParam& settings);
    ~CLoadFromDefault() override;

    // 1 to 8 files of the same geometry read together line by line.
    static std::unique_ptr<CLoadFromDefault> CreateForFileSet(const std::vector<std::string>& fileNames,
                                                              int32_t linesPerPass, int32_t ignoreBlank,
                                                              int32_t startLine, const TaskRecord& task,
                                                              const PrintParam& settings);
    // The layers of a layered job, each printed as often as its vertical copies say, with the task's gap
    // between them. The geometry is the task's.
    static std::unique_ptr<CLoadFromDefault> CreateForLayers(std::vector<TaskRecord> layers,
                                                             int32_t linesPerPass, int32_t ignoreBlank,
                                                             int32_t startLine, const TaskRecord& task,
                                                             const PrintParam& settings);

    int32_t ReadLines(int32_t n) override;
    int32_t ReadStreamLines(int32_t) override { return 0; }
    int32_t ReadPassLines(int32_t n, int32_t rearSide) override;
    int32_t SkipPassLines(int32_t n, int32_t rearSide) override;
    int32_t FillPassRowsTypeset(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                int32_t channel, int32_t copies, std::span<const int32_t> gaps,
                                std::span<const int32_t> enabled, int32_t whiteLines, int32_t side,
                                int32_t sourceFile, int32_t whiteFlag) override;
    int32_t FillPassRowsAlt(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                            int32_t channel, int32_t copies, int32_t gap, int32_t whiteLines, int32_t side,
                            int32_t sourceFile, int32_t whiteFlag) override;
    int32_t FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                         int32_t channel, int32_t whiteLines, int32_t side, int32_t sourceFile,
                         int32_t whiteFlag) override;
    void Close() override;
    engine::CRipStreamBuffer* GetStreamBuffer() override { return nullptr; }
    RipFileHeader ReadHeader(const std::string&, int32_t, int32_t) override { return {}; }

    // Placement helpers.
    bool IsRowMirrored(int32_t side) const;
    void CopyLineMaybeMirrored(const uint8_t* source, uint8_t* destination, int64_t byteCount,
                               int32_t side) const;
    static void OrLineInto(uint8_t* destination, const uint8_t* source, int64_t byteCount);
    int32_t WhitePlaneForChannel(int32_t channel) const;
    void FillWhitePattern(uint8_t* row, int32_t channel, int64_t start, int64_t count) const;
    void MaskWhitePattern(uint8_t* line, int32_t channel) const;

    bool IsOpen() const;
    const WhiteUnionFlags& WhiteUnion() const { return whiteUnion_; }

    // A plain or reversed pass read takes its lines in runs of about this many bytes (whole lines, at
    // least one) and counts the blank margins of each run right after it came, while it is still in the
    // processor's cache; once no line can change the count the rest comes in one read.
    int64_t MeasuredRunBytes = 256 * 1024;

    bool LoopCopies = false;
    int32_t Copies = 0;
    int32_t CopyIndex = 0;
    int32_t GapLines = 0;
    int32_t GapDone = 0;
    bool Cut = false;
    int32_t CutLeft = 0;
    int32_t CutRight = 0;
    int32_t CutFirstLine = 0;
    int32_t CutLastLine = 0;
    int32_t RearShift() const { return rearShift_; }
    int32_t CurrentEntry() const { return currentEntry_; }

private:
    struct Placement;
    explicit CLoadFromDefault(const PrintParam& settings);
    // Sets the copies, the gap, the start position and the cut from the task; false when the cut does
    // not fit the image.
    bool SetUpJob(int32_t startLine, const TaskRecord& task);
    void RefuseJob(LoadFault fault, const std::string& fileName);
    // The geometry of the (first) file's header.
    void TakeGeometry();
    bool ReadHeaderOf(headdata::RasterFile& file, RipFileHeader& header, const std::string& fileName);
    headdata::RasterFile& SourceFile(int i) {
        return i == 0 && FileCount == 0 ? file_ : setFiles_[static_cast<size_t>(i)];
    }
    int SourceCount() const { return FileCount == 0 ? 1 : FileCount; }
    bool SourcesOpen() const { return FileCount == 0 ? fileOpen_ : setOpen_; }
    // Reads `count` lines from line `first` of source `source` into `out`; bytes read, -1 on a fault
    // (which closes the job). Lines past the image are not read. With `block` (and `first` not before the
    // image) the whole lines that came are counted into it.
    int64_t ReadImageLines(int source, int64_t first, int64_t count, uint8_t* out,
                           BlockMargins* block = nullptr);
    // Reads `count` lines at `offset` of `file` into `out`, in their order or reversed as
    // RasterFile::ReadLinesReversed puts them, in runs whose whole lines are counted into `block` as they
    // come: the bytes that came, or -1 on a device error.
    int64_t ReadMeasured(headdata::RasterFile& file, int64_t offset, int64_t count, uint8_t* out,
                         BlockMargins& block, bool reversed);
    void FailRead(LoadFault fault, const std::string& why);
    // True (the job closed, the fault logged with the first line missing, lines of `lineBytes`) when a
    // read of `count` bytes at `offset` of `file` failed, or brought less than the file held when it was
    // opened or than its header promises.
    bool ReadFault(const headdata::RasterFile& file, int64_t offset, int64_t count, int64_t got,
                   int64_t lineBytes);
    // The lines a read delivered, its margins queued (measured over the whole buffer unless `block` holds
    // them) and the buffer switched.
    int32_t Finish(int64_t countedBytes, int32_t n, bool rounded, const BlockMargins* block = nullptr);

    int32_t ReadForward(int32_t n, bool withCut, bool measureWindow);
    int32_t ReadLooped(int32_t n);
    int32_t ReadReversed(int32_t n);
    int32_t ReadSheared(int32_t n);
    int32_t ReadLayered(int32_t n);
    int32_t Place(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn, int32_t channel,
                  int32_t whiteLines, int32_t side, int32_t sourceFile, int32_t whiteFlag,
                  const Placement& layout);
    int32_t WhiteDensityLevel(int32_t channel) const;

    headdata::RasterFile file_;
    std::vector<headdata::RasterFile> setFiles_;
    RipFileHeader header_;
    bool fileOpen_ = false;
    bool setOpen_ = false;
    int32_t imageLines_ = 0;
    int32_t startLine_ = 0;
    bool reverseImage_ = false;
    WhiteUnionFlags whiteUnion_;
    std::vector<uint8_t> scratch_;

    std::vector<LayerEntry> entries_;
    std::vector<headdata::RasterFile> layerFiles_;
    bool layeredOpen_ = false;
    bool bidirectional_ = false;
    int32_t currentEntry_ = 0;
};
