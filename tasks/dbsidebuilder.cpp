/*
 * Builds the rear and the front print file of a duplex job from one raster file, widening each
 * line by margins and adding bands of calibration marks. The rear file holds the bands and then
 * the image from its last line up; the front file holds the same lines in the opposite order. The
 * constructor opens the source and works out the geometry, and Build then makes both files in a
 * single pass, or the rear first and the front from it. Either way runs on plain file descriptors
 * or on mapped windows. Failures go through Fail, which keeps the first reason, and Build then
 * removes the outputs.
 */
#include "tasks/dbsidebuilder.h"

#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tasks {

// The handshake of the single-pass file build: the builder fills a chunk and sets the request, the
// writer thread writes it and sets done. These events are shared by the whole process, so only one
// such build may use them at a time.
platform::AutoResetEvent DuplexWriteRequestEvent;
platform::AutoResetEvent DuplexWriteDoneEvent;
platform::AutoResetEvent DuplexWriterStopEvent;
// True from just before the writer thread starts until it leaves its loop, so that a builder
// waiting for a chunk can tell that no answer will come.
std::atomic<bool> DuplexWriterRunning{false};

namespace {

// Chunks are as large as the mark band, so this limit bounds each of the band-sized buffers a
// build holds in memory.
constexpr uint64_t kMaxBandBytes = uint64_t{1} << 30;
// The longest either side sleeps before it looks again: the writer for a stop, the builder for a
// writer that has ended.
constexpr int kWriterSliceMs = 50;
constexpr const char* kLogName = "duplex.log";

// Millimetres to whole pixels, truncated.
int64_t MmToPixels(double mm, int32_t resolution) {
    // 10 mm at 600 dots per inch is 236.2 and gives 236.
    return static_cast<int64_t>(mm / 25.4 * resolution);
}

// True only when the whole range was read. A short read continues where it stopped, and the end of
// the file before `length` bytes counts as a failure. The explicit offset leaves the descriptor's
// file position alone.
bool ReadAll(int fd, uint64_t offset, uint8_t* data, uint64_t length) {
    while (length > 0) {
        ssize_t got = ::pread(fd, data, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        offset += uint64_t(got);
        length -= uint64_t(got);
    }
    return true;
}

bool WriteAll(int fd, uint64_t offset, const uint8_t* data, uint64_t length) {
    while (length > 0) {
        ssize_t put = ::pwrite(fd, data, length, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is a failure too; otherwise the loop would never end.
        if (put <= 0)
            return false;
        data += put;
        offset += uint64_t(put);
        length -= uint64_t(put);
    }
    return true;
}

// Owns one descriptor and closes it at the end of its scope. The destructor drops the result of
// Close, so a build that must know its data reached the disk calls Close itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // False when the data could not be put on the disk.
    bool Close() {
        bool ok = true;
        if (fd_ >= 0) {
            // EINVAL means the file is of a kind that cannot be synchronised, which is no loss of
            // data.
            ok = ::fsync(fd_) == 0 || errno == EINVAL;
            // The close comes first in the expression, so the descriptor is released even after a
            // failed fsync.
            ok = ::close(fd_) == 0 && ok;
        }
        fd_ = -1;
        return ok;
    }

private:
    int fd_ = -1;
};

// Gives the file its final length at once. Lines that are never written then read as zeros, chunks
// can be written in any order, and a mapping has bytes behind it, since writing through a mapping
// cannot lengthen a file.
int CreateOutput(const std::filesystem::path& path, uint64_t finalSize) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(finalSize)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sets all bits of one pixel in the fourth plane, which is why the geometry demands at least four
// planes. Pixels are packed from the high bit down: with 2 bits per pixel, x = 5 starts at bit 10,
// so byte 1 gets the mask 0x30. Nothing is checked here; the caller keeps line and x inside the
// band.
void SetBandPixel(std::vector<uint8_t>& band, const DuplexGeometry& g, int64_t line, int64_t x) {
    const int bits = g.BitsPerPixel;
    const uint64_t bitOffset = uint64_t(x) * bits;
    const uint64_t at = (uint64_t(line) * g.Colours + 3) * g.BytesPerLine + bitOffset / 8;
    const int shift = 8 - bits - int(bitOffset % 8);
    band[at] |= uint8_t(((1u << bits) - 1) << shift);
}

// Only negative starts are cut off. The far ends must already lie within the band, which both bar
// functions check before they call.
void FillRect(std::vector<uint8_t>& band, const DuplexGeometry& g, int64_t x, int64_t y, int64_t w,
              int64_t h) {
    for (int64_t line = std::max<int64_t>(y, 0); line < y + h; ++line)
        for (int64_t column = std::max<int64_t>(x, 0); column < x + w; ++column)
            SetBandPixel(band, g, line, column);
}

// A bar of `length` along the line (horizontal) or across it, `thickness` wide, centred across its
// length on `across`; false when it does not fit the band.
bool HorizontalBar(std::vector<uint8_t>& band, const DuplexGeometry& g, int64_t x, int64_t y, int64_t length,
                   int64_t thickness, bool draw) {
    int64_t top = y - thickness / 2;
    if (x < 0 || top < 0 || x + length > int64_t(g.WidthPixels) || top + thickness > int64_t(g.BandLines))
        return false;
    // With `draw` false this is only a test of whether the bar fits.
    if (draw)
        FillRect(band, g, x, top, length, thickness);
    return true;
}

void VerticalBar(std::vector<uint8_t>& band, const DuplexGeometry& g, int64_t x, int64_t y, int64_t length,
                 int64_t thickness) {
    int64_t left = x - thickness / 2;
    // A bar that would stick out is left out whole, not shortened.
    if (y < 0 || left < 0 || y + length > int64_t(g.BandLines) || left + thickness > int64_t(g.WidthPixels))
        return;
    FillRect(band, g, left, y, thickness, length);
}

// Both arms are half as long as the smaller of band height and margin: a 20 mm band with a 10 mm
// margin gives arms of 5 mm. Lengths and positions are converted with the resolution of their own
// direction, so the cross keeps its shape when the two differ. Without a margin the length is 0
// and nothing is drawn.
void DrawCross(std::vector<uint8_t>& band, const DuplexGeometry& g, double centreXMm, double centreYMm) {
    double lengthMm = std::min(g.BandHeightMm, g.MarginMm) / 2;
    int64_t horizontalLength = MmToPixels(lengthMm, g.XResolution);
    int64_t verticalLength = MmToPixels(lengthMm, g.YResolution);
    if (horizontalLength <= 0)
        return;
    int64_t x = MmToPixels(centreXMm - lengthMm / 2, g.XResolution);
    int64_t y = MmToPixels(centreYMm, g.YResolution);
    int64_t rows = MmToPixels(0.4, g.YResolution);
    // The horizontal bar is tried first, so that no lone vertical bar is left where it does not
    // fit.
    if (!HorizontalBar(band, g, x, y, horizontalLength, rows, false))
        return;
    HorizontalBar(band, g, x, y, horizontalLength, rows, true);
    VerticalBar(band, g, MmToPixels(centreXMm, g.XResolution),
                MmToPixels(centreYMm - lengthMm / 2, g.YResolution), verticalLength,
                MmToPixels(0.4, g.XResolution));
}

// Places the source line's planes between the margins of an output line.
void PlaceLine(uint8_t* output, const uint8_t* source, const DuplexGeometry& g) {
    // An output line is one run of BytesPerLine per plane, each with its own left and right
    // margin. The margin bytes are not touched: they keep what the buffer held before, and the
    // builds rely on that to carry the marks along the image.
    for (int32_t plane = 0; plane < g.Colours; ++plane)
        std::memcpy(output + uint64_t(plane) * g.BytesPerLine + g.MarginBytes,
                    source + uint64_t(plane) * uint32_t(g.SourceBytesPerLine),
                    uint32_t(g.SourceBytesPerLine));
}

// The whole source lines the file holds, no more than its header gives.
uint32_t UsableLines(const DuplexGeometry& g, uint64_t sourceFileBytes) {
    // A truncated file gives fewer lines than its header says, and a last partial line is dropped:
    // a header of 1000 lines over data for 640.5 gives 640. A file no longer than its header gives
    // 0 and avoids a wrapped subtraction.
    uint64_t present =
        sourceFileBytes > kRipHeaderBytes ? (sourceFileBytes - kRipHeaderBytes) / g.SourceLineBytes() : 0;
    return uint32_t(std::min<uint64_t>(present, uint32_t(g.SourceLines)));
}

using ReadRange = std::function<bool(uint64_t offset, uint8_t* data, uint64_t length)>;
using WriteRange = std::function<bool(uint64_t offset, const uint8_t* data, uint64_t length)>;

// Chunk k of the rear image: its line count and the first source line it holds.
struct Chunk {
    uint32_t lines = 0;
    uint32_t firstSourceLine = 0;
};
Chunk ChunkOf(const DuplexGeometry& g, uint32_t usable, uint32_t done) {
    Chunk c;
    c.lines = std::min<uint32_t>(g.BandLines, usable - done);
    c.firstSourceLine = usable - done - c.lines;
    return c;
}

// Rear chunk lines 0 .. n - 1 from the source lines read, last first.
void FillRearChunk(std::vector<uint8_t>& buffer, const std::vector<uint8_t>& lines, uint32_t n,
                   const DuplexGeometry& g) {
    // A last, smaller chunk uses the start of the buffer, so its margins show the first lines of
    // the mark band.
    for (uint32_t j = 0; j < n; ++j)
        PlaceLine(buffer.data() + j * g.OutputLineBytes(), lines.data() + (n - 1 - j) * g.SourceLineBytes(),
                  g);
}

// Front chunk lines band lines - n .. band lines - 1, in the source's order.
void FillFrontChunk(std::vector<uint8_t>& buffer, const std::vector<uint8_t>& lines, uint32_t n,
                    const DuplexGeometry& g) {
    // The chunk sits at the end of the buffer because the front image is filled from the bottom
    // up. Buffer line BandLines - 1 - j of the flipped band matches line j of the rear chunk, so
    // both sides carry the same piece of the marks beside the same source line.
    for (uint32_t j = 0; j < n; ++j)
        PlaceLine(buffer.data() + (g.BandLines - n + j) * g.OutputLineBytes(),
                  lines.data() + j * g.SourceLineBytes(), g);
}

uint64_t RearImageOffset(const DuplexGeometry& g) {
    return kRipHeaderBytes + uint64_t(g.BandCount) * g.BandBytes();
}

// Offset in the front file of the first line of the image's last `done` lines.
uint64_t FrontChunkOffset(const DuplexGeometry& g, uint32_t done) {
    return kRipHeaderBytes + (uint64_t(uint32_t(g.SourceLines)) - done) * g.OutputLineBytes();
}

// Header and mark bands of the rear file, or of the front file (the bands after the image, upside down).
bool WriteHeaderAndBands(const WriteRange& write, const RipFileHeader& header,
                         const std::vector<uint8_t>& band, const DuplexGeometry& g, bool front) {
    auto bytes = header.Serialise();
    if (!write(0, bytes.data(), bytes.size()))
        return false;
    // The front's bands are the last thing in the file, so their start is counted back from its
    // end; the rear's follow the header directly.
    uint64_t first = front ? g.OutputFileBytes() - uint64_t(g.BandCount) * g.BandBytes() : kRipHeaderBytes;
    for (uint32_t k = 0; k < g.BandCount; ++k)
        if (!write(first + k * g.BandBytes(), band.data(), g.BandBytes()))
            return false;
    return true;
}

// The progress a pass posts only when its whole percentage grows.
class GrowingProgress {
public:
    // Keeps a reference to the callback, so the callback must outlive this object. An empty
    // callback is allowed and makes Post silent.
    GrowingProgress(const DuplexProgress& owner, int kind) : owner_(owner), kind_(kind) {}
    void Post(uint64_t done, uint64_t total) {
        // A pass with nothing to do counts as finished. As `last_` starts at -1, a first value of
        // 0 percent is posted as well.
        int percent = total == 0 ? 100 : int(done * 100 / total);
        if (percent > last_ && owner_)
            owner_(kind_, percent);
        last_ = std::max(last_, percent);
    }

private:
    const DuplexProgress& owner_;
    int kind_;
    int last_ = -1;
};

// The rear file: header, bands, then the image's lines from the last up.
bool WriteRearFile(const DuplexGeometry& g, const RipFileHeader& header, const std::vector<uint8_t>& band,
                   uint32_t usable, const ReadRange& read, const WriteRange& write, GrowingProgress* progress,
                   const std::function<bool()>& stopped) {
    if (!WriteHeaderAndBands(write, header, band, g, false))
        return false;
    // The chunk buffer starts as a copy of the mark band. FillRearChunk overwrites only the part
    // between the margins, so the crosses in the margins come back every BandLines lines all along
    // the image.
    std::vector<uint8_t> chunk = band;
    std::vector<uint8_t> lines(g.BandLines * g.SourceLineBytes());
    for (uint32_t done = 0; done < usable;) {
        if (stopped())
            return false;
        Chunk c = ChunkOf(g, usable, done);
        if (!read(kRipHeaderBytes + c.firstSourceLine * g.SourceLineBytes(), lines.data(),
                  c.lines * g.SourceLineBytes()))
            return false;
        FillRearChunk(chunk, lines, c.lines, g);
        if (!write(RearImageOffset(g) + done * g.OutputLineBytes(), chunk.data(),
                   c.lines * g.OutputLineBytes()))
            return false;
        done += c.lines;
        if (progress)
            progress->Post(done, usable);
    }
    // Reaches 100 percent even when the source has no usable line; after a normal loop this value
    // is already posted and is not repeated.
    if (progress)
        progress->Post(usable, usable);
    return true;
}

} // namespace

DuplexMarkSettings DuplexMarkSettingsOf(const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    return {m.DBPrtMPHeight, m.DBPrtMPSideExtend, m.DBPrtMPCount};
}

// Checks the header and the mark settings before anything is created, and derives all sizes the
// build uses. On false `error` holds the reason and `g` may be partly filled, so it must not be
// used.
bool ComputeDuplexGeometry(const RipFileHeader& h, const DuplexMarkSettings& marks, DuplexGeometry& g,
                           std::string& error) {
    g = {};
    if (h.Colours < 4 || h.Colours > kRipMaxColours)
        return error = "the file needs 4 to 8 colour planes for the marks", false;
    if (h.XResolution <= 0 || h.YResolution <= 0)
        return error = "the file's resolution is not positive", false;
    if (h.BytesPerLine <= 0 || h.Lines < 0)
        return error = "the file's line size or line count is out of range", false;
    if (marks.HeightMm < 0 || marks.SideExtendMm < 0 || marks.Count < 0)
        return error = "the calibration region's values must not be negative", false;
    g.Colours = h.Colours;
    g.BitsPerPixel = NormaliseBitsPerPixel(h.BitsPerPixel);
    g.SourceLines = h.Lines;
    g.SourceBytesPerLine = h.BytesPerLine;
    g.XResolution = h.XResolution;
    g.YResolution = h.YResolution;
    g.BandHeightMm = marks.HeightMm;
    int64_t marginPixels = MmToPixels(marks.SideExtendMm, h.XResolution);
    int64_t bandLines = MmToPixels(marks.HeightMm, h.YResolution);
    // BandLines is also the chunk size of the copy loops; with 0 they would never advance.
    if (bandLines < 1)
        return error = "the band height gives no band line", false;
    // The margin is widened to whole 32-bit words.
    int64_t marginBits = marginPixels * g.BitsPerPixel;
    // 236 margin pixels of 2 bits are 472 bits, or 14 words and 24 bits, so 15 words or 60 bytes.
    // Whole bytes also let PlaceLine copy a plane without shifting bits.
    int64_t marginBytes = 4 * (marginBits / 32 + (marginBits % 32 ? 1 : 0));
    int64_t bytesPerLine = h.BytesPerLine + 2 * marginBytes;
    // Keeps the line's length in bits within 32 bits as well, since the pixel width is computed
    // from it.
    if (bytesPerLine > INT32_MAX / 8)
        return error = "the widened line is too long", false;
    // Checking bandLines alone first keeps the product with the band count from overflowing 64
    // bits. The sum must fit because the header stores the line count as a signed 32-bit number.
    if (bandLines > INT32_MAX || int64_t(marks.Count) * bandLines + h.Lines > INT32_MAX)
        return error = "the output would have too many lines", false;
    g.MarginPixels = uint32_t(marginPixels);
    g.MarginBytes = uint32_t(marginBytes);
    g.BytesPerLine = uint32_t(bytesPerLine);
    // Counted from the bytes, so any padding bits at the end of the source's lines are part of the
    // width.
    g.WidthPixels = uint32_t(bytesPerLine * 8 / g.BitsPerPixel);
    g.BandLines = uint32_t(bandLines);
    g.BandCount = uint32_t(marks.Count);
    if (g.BandBytes() > kMaxBandBytes)
        return error = "the calibration band is too large", false;
    g.WidthMm = double(g.WidthPixels) / h.XResolution * 25.4;
    // The real margin after widening, not the one asked for: 60 bytes of 2-bit pixels are 240
    // pixels, at 600 dots per inch 10.16 mm instead of 10. The marks are placed by this value,
    // while MarginPixels keeps the count before widening.
    g.MarginMm = double(g.MarginBytes) * 8 / g.BitsPerPixel / h.XResolution * 25.4;
    return true;
}

// The header shared by both outputs, with the sizes of the widened image. FirstWord and SixthWord
// are carried over from the source unchanged.
RipFileHeader DuplexOutputHeader(const RipFileHeader& source, const DuplexGeometry& g) {
    RipFileHeader out;
    out.FirstWord = source.FirstWord;
    out.XResolution = g.XResolution;
    out.YResolution = g.YResolution;
    out.BytesPerLine = int32_t(g.BytesPerLine);
    out.Lines = int32_t(g.OutputLines());
    out.Width = int32_t(g.WidthPixels);
    out.SixthWord = source.SixthWord;
    out.Colours = g.Colours;
    // Only a depth of 2 is written as a number; any other is written as 0.
    out.BitsPerPixel = g.BitsPerPixel == 2 ? 2 : 0;
    return out;
}

// One cross goes in the middle of each margin at half the band's height, and five lines run
// between the margins. The result also seeds the chunk buffers of the image, where the lines are
// overwritten and the crosses remain.
std::vector<uint8_t> DrawMarkBand(const DuplexGeometry& g) {
    std::vector<uint8_t> band(g.BandBytes(), 0);
    DrawCross(band, g, g.MarginMm / 2, g.BandHeightMm / 2);
    DrawCross(band, g, g.WidthMm - g.MarginMm / 2, g.BandHeightMm / 2);
    int64_t lineLength = MmToPixels(g.WidthMm - 2 * g.MarginMm, g.XResolution);
    // The lines start 2 mm down and are a fifth of the band height apart: a 20 mm band has them at
    // 2, 6, 10, 14 and 18 mm. In a band of 5 mm the last two, at 5 and 6 mm, do not fit and are
    // left out.
    for (int k = 0; k < 5; ++k)
        HorizontalBar(band, g, MmToPixels(g.MarginMm, g.XResolution),
                      MmToPixels(2 + k * g.BandHeightMm / 5, g.YResolution), lineLength,
                      MmToPixels(0.4, g.YResolution), true);
    return band;
}

// Reverses the order of the lines only; the columns stay where they are, so left and right are not
// exchanged.
std::vector<uint8_t> FlipBand(const std::vector<uint8_t>& band, const DuplexGeometry& g) {
    std::vector<uint8_t> flipped(band.size());
    const uint64_t line = g.OutputLineBytes();
    for (uint32_t i = 0; i < g.BandLines; ++i)
        std::memcpy(flipped.data() + i * line, band.data() + (g.BandLines - 1 - i) * line, line);
    return flipped;
}

DuplexOutputNames DuplexNamesFor(const std::string& sourcePath, bool mapped) {
    DuplexOutputNames names;
    std::string base = "Unknow", extension;
    auto slash = sourcePath.rfind('/');
    if (slash == std::string::npos) {
        names.Folder = platform::ProgramFolder();
    } else {
        names.Folder = sourcePath.substr(0, slash + 1);
        std::string file = sourcePath.substr(slash + 1);
        // The dot is looked for in the file name alone, so a dot in a folder's name is not taken
        // for an extension.
        auto dot = file.rfind('.');
        base = file.substr(0, dot);
        if (dot != std::string::npos)
            extension = file.substr(dot + 1);
    }
    auto name = [&](const char* side) {
        std::string n = base + side + extension;
        // The insertion point is four characters before the end, in front of a three-letter
        // extension: "a.prn" gives "a_front.prn", and mapped "a_front_map.prn".
        if (mapped)
            n.insert(n.size() - std::min<size_t>(4, n.size()), "_map");
        return names.Folder / n;
    };
    names.Front = name("_front.");
    names.Rear = name("_rear.");
    return names;
}

// A source that cannot be used does not throw: the reason is kept in `error_`, and Prepare refuses
// the build later. Mapped builds ignore `marks` and take the default settings. As `names_` is made
// from `sourcePath_`, the path must be declared before it in the class.
CDbSideFileBuilder::CDbSideFileBuilder(std::string sourcePath, DuplexProgress owner, DuplexStorage mode,
                                       const DuplexMarkSettings& marks, uint64_t mappedWindowBytes)
    : sourcePath_(std::move(sourcePath)), names_(DuplexNamesFor(sourcePath_, mode == DuplexStorage::Mapped)),
      owner_(std::move(owner)), mode_(mode),
      marks_(mode == DuplexStorage::Mapped ? DuplexMarkSettings{} : marks) {
    // Views start at multiples of the window, so it is kept a whole number of pages.
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    // With pages of 4096 bytes a request of 5000 becomes 8192, and 0 selects 1024 pages, or 4 MiB.
    // mmap accepts only offsets that are multiples of the page size.
    windowSize_ = mappedWindowBytes ? (mappedWindowBytes + page - 1) / page * page : page * 1024;
    std::array<uint8_t, kRipHeaderBytes> header{};
    if (mode_ == DuplexStorage::File) {
        sourceFd_ = ::open(sourcePath_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // Only a regular file has a size that tells how many lines it holds.
        if (sourceFd_ >= 0 && ::fstat(sourceFd_, &st) == 0 && S_ISREG(st.st_mode)) {
            sourceFileBytes_ = uint64_t(st.st_size);
            sourceOpen_ = ReadAll(sourceFd_, 0, header.data(), header.size());
        }
    } else {
        // The slots' kinds are 0 for the source, 1 for the front and 2 for the rear.
        sourceSlot_.Kind = 0;
        if (OpenMapping(sourceSlot_, sourcePath_, false, 0) && sourceSlot_.FileSize >= kRipHeaderBytes &&
            ReadMapped(sourceSlot_, 0, header.data(), header.size())) {
            sourceSlot_.Header = header;
            sourceFileBytes_ = sourceSlot_.FileSize;
            sourceOpen_ = true;
        }
    }
    if (!sourceOpen_) {
        error_ = "cannot read the header of " + sourcePath_;
        return;
    }
    sourceHeader_ = RipFileHeader::Parse(header);
    geometryOk_ = ComputeDuplexGeometry(sourceHeader_, marks_, geometry_, error_);
}

CDbSideFileBuilder::~CDbSideFileBuilder() {
    // Releases whatever an early return of a build left open.
    CloseMapping(sourceSlot_);
    CloseMapping(frontSlot_);
    CloseMapping(rearSlot_);
    if (sourceFd_ >= 0)
        ::close(sourceFd_);
}

// The first error wins, so a general message from a caller further up does not hide the cause:
// after a stop, "cannot write" still leaves "the build was stopped". Each call writes a log line
// with the kept error, and the result is false so that callers can return it directly.
bool CDbSideFileBuilder::Fail(std::string error) {
    if (error_.empty())
        error_ = std::move(error);
    params::WriteLog(kLogName, sourcePath_ + ": " + error_);
    return false;
}

// Asked between chunks, so a stop takes effect once the current chunk is through.
bool CDbSideFileBuilder::Stopped() {
    if (stop_)
        Fail("the build was stopped");
    return stop_;
}

bool CDbSideFileBuilder::Prepare() {
    if (!sourceOpen_ || !geometryOk_)
        return Fail(error_);
    return CheckFreeSpace();
}

bool CDbSideFileBuilder::CheckFreeSpace() {
    std::error_code ec;
    auto space = std::filesystem::space(names_.Folder.empty() ? "." : names_.Folder, ec);
    if (ec)
        return Fail("cannot query the free space of " + names_.Folder.string());
    // Room for both files is demanded before the first is made, also when the rear is built alone,
    // because the front follows it. Space held by outputs of an earlier build is not counted as
    // free.
    uint64_t needed = 2 * geometry_.OutputFileBytes();
    if (space.available < needed)
        return Fail("not enough free space for the two files (" + std::to_string(needed) + " bytes needed)");
    return true;
}

// Order 1 makes both files in one pass over the source; order 0 makes the rear and then reads it
// back to make the front. Any other order does nothing and counts as success.
bool CDbSideFileBuilder::Build(int order) {
    if (order != 0 && order != 1)
        return true;
    bool ok;
    if (mode_ == DuplexStorage::File)
        ok = order == 1 ? BuildBothFromFile() : BuildRearFromFile() && BuildFrontFromRearFile();
    else
        ok = order == 1 ? BuildBothMapped() : BuildRearMapped() && BuildFrontFromRearMapped();
    if (!ok) {
        // The mappings go before the files they belong to are removed.
        CloseMapping(frontSlot_);
        CloseMapping(rearSlot_);
        // Half-written outputs would open as tasks that print garbage.
        std::error_code ec;
        for (const auto& output : {names_.Front, names_.Rear})
            if (std::filesystem::is_regular_file(output, ec))
                std::filesystem::remove(output, ec);
        return false;
    }
    return true;
}

bool CDbSideFileBuilder::ReadSource(uint64_t offset, uint8_t* data, uint64_t length) {
    if (mode_ == DuplexStorage::File)
        return ReadAll(sourceFd_, offset, data, length);
    return ReadMapped(sourceSlot_, offset, data, length);
}

// The writer thread of the single pass. A request does not say which chunk it means: the thread
// takes rear and front in turn, rear first, so the builder must request them in exactly that
// order. It must not touch a chunk between its request and the matching done.
void CDbSideFileBuilder::DuplexWriterProc(int rearFd, int frontFd) {
    bool rearNext = true;
    for (;;) {
        if (DuplexWriterStopEvent.Wait(0))
            break;
        if (!DuplexWriteRequestEvent.Wait(kWriterSliceMs))
            continue;
        ChunkBuffer& chunk = rearNext ? rearChunk_ : frontChunk_;
        // After a failed write the thread goes on answering requests, so the builder is never left
        // waiting; it learns of the failure from `writeFailed_` after the next done.
        if (chunk.length > 0 && !WriteAll(rearNext ? rearFd : frontFd, chunk.fileOffset,
                                          chunk.data.data() + chunk.start, chunk.length))
            writeFailed_ = true;
        rearNext = !rearNext;
        DuplexWriteDoneEvent.Set();
    }
    DuplexWriterRunning = false;
}

bool CDbSideFileBuilder::BuildBothFromFile() {
    if (!Prepare())
        return false;
    // The events and the running flag are shared by the process, so a second build at the same
    // time would consume this one's signals.
    static std::mutex singlePass;
    std::lock_guard lock(singlePass);
    const DuplexGeometry& g = geometry_;
    const RipFileHeader header = DuplexOutputHeader(sourceHeader_, g);
    std::vector<uint8_t> band = DrawMarkBand(g);
    Fd rear(CreateOutput(names_.Rear, g.OutputFileBytes()));
    Fd front(CreateOutput(names_.Front, g.OutputFileBytes()));
    if (!rear.Valid() || !front.Valid())
        return Fail("cannot create the output files");
    auto writeTo = [](int fd) {
        return [fd](uint64_t offset, const uint8_t* data, uint64_t length) {
            return WriteAll(fd, offset, data, length);
        };
    };
    // The two chunk buffers start as the mark band and its flipped copy, so that the margins
    // beside the image carry the crosses too.
    rearChunk_ = {band, 0, 0, 0};
    frontChunk_ = {FlipBand(band, g), 0, 0, 0};
    if (!WriteHeaderAndBands(writeTo(rear.Get()), header, band, g, false) ||
        !WriteHeaderAndBands(writeTo(front.Get()), header, frontChunk_.data, g, true))
        return Fail("cannot write the output files");

    // A signal left over from an earlier pass would release a wait too soon or stop the new writer
    // at once.
    DuplexWriteRequestEvent.Reset();
    DuplexWriteDoneEvent.Reset();
    DuplexWriterStopEvent.Reset();
    writeFailed_ = false;
    // Set before the thread exists; otherwise waitDone could take a writer that has not started
    // yet for one that has ended.
    DuplexWriterRunning = true;
    std::thread writer(&CDbSideFileBuilder::DuplexWriterProc, this, rear.Get(), front.Get());
    // False when the writer has ended or any write so far has failed.
    auto waitDone = [&] {
        while (!DuplexWriteDoneEvent.Wait(kWriterSliceMs))
            if (!DuplexWriterRunning)
                return false;
        return !writeFailed_.load();
    };
    auto run = [&]() -> bool {
        const uint32_t usable = UsableLines(g, sourceFileBytes_);
        std::vector<uint8_t> lines(g.BandLines * g.SourceLineBytes());
        // Nothing is outstanding yet, so the first wait of the loop needs a done of its own to
        // pass.
        DuplexWriteDoneEvent.Set();
        uint32_t done = 0;
        // Each round overlaps work with the writer. Round 0 requests rear 0 and fills front 0
        // while it is written. Round 1 waits for rear 0, reads, requests front 0, fills rear 1
        // while that is written, waits for it and requests rear 1. So the buffer being filled is
        // never the one being written.
        for (int i = 0; done < usable; ++i) {
            Chunk c = ChunkOf(g, usable, done);
            if (!waitDone())
                return Fail("cannot write the output files");
            if (Stopped())
                return false;
            if (!ReadSource(kRipHeaderBytes + c.firstSourceLine * g.SourceLineBytes(), lines.data(),
                            c.lines * g.SourceLineBytes()))
                return Fail("cannot read the source file");
            if (i > 0)
                DuplexWriteRequestEvent.Set(); // the front chunk of chunk i - 1
            FillRearChunk(rearChunk_.data, lines, c.lines, g);
            // The writer must have finished the previous front chunk before the rear is requested,
            // and before the front buffer is filled again below.
            if (i > 0 && !waitDone())
                return Fail("cannot write the output files");
            rearChunk_.length = c.lines * g.OutputLineBytes();
            rearChunk_.fileOffset = RearImageOffset(g) + done * g.OutputLineBytes();
            DuplexWriteRequestEvent.Set();
            // Counted up between the two chunks, because the rear offset needs the lines before
            // this chunk and FrontChunkOffset needs them including it.
            done += c.lines;
            FillFrontChunk(frontChunk_.data, lines, c.lines, g);
            frontChunk_.start = (g.BandLines - c.lines) * g.OutputLineBytes();
            frontChunk_.length = c.lines * g.OutputLineBytes();
            frontChunk_.fileOffset = FrontChunkOffset(g, done);
            if (owner_)
                owner_(0, int(uint64_t(done) * 100 / usable));
        }
        // Waits for the last rear chunk, or takes the initial signal when there were no lines. The
        // last front chunk has no following round to request it, so that happens here.
        if (!waitDone())
            return Fail("cannot write the output files");
        if (usable > 0) {
            DuplexWriteRequestEvent.Set();
            if (!waitDone())
                return Fail("cannot write the output files");
        }
        return true;
    };
    // The loop is a lambda so that its early returns still pass the stop and the join; destroying
    // a thread that was not joined would end the program.
    bool ok = run();
    DuplexWriterStopEvent.Set();
    writer.join();
    if (ok && owner_)
        owner_(2, 100);
    // The writer has been joined, so no one uses the descriptors any more. Closing here and not in
    // the destructors lets a failed flush to disk fail the build.
    bool closed = rear.Close() && front.Close();
    rearChunk_ = {};
    frontChunk_ = {};
    return ok && (closed || Fail("cannot write the output files"));
}

// The first half of order 0. No progress object is passed, so this half reports nothing to the
// owner.
bool CDbSideFileBuilder::BuildRearFromFile() {
    if (!Prepare())
        return false;
    Fd rear(CreateOutput(names_.Rear, geometry_.OutputFileBytes()));
    if (!rear.Valid())
        return Fail("cannot create " + names_.Rear.string());
    auto read = [this](uint64_t o, uint8_t* d, uint64_t n) { return ReadAll(sourceFd_, o, d, n); };
    auto write = [&rear](uint64_t o, const uint8_t* d, uint64_t n) { return WriteAll(rear.Get(), o, d, n); };
    if (!WriteRearFile(geometry_, DuplexOutputHeader(sourceHeader_, geometry_), DrawMarkBand(geometry_),
                       UsableLines(geometry_, sourceFileBytes_), read, write, nullptr,
                       [this] { return Stopped(); }))
        return Fail("cannot write " + names_.Rear.string());
    return rear.Close() || Fail("cannot write " + names_.Rear.string());
}

// The front file: the rear file's header, then its lines from the last to the first.
static bool ReverseLines(const DuplexGeometry& g, const ReadRange& read, const WriteRange& write,
                         const DuplexProgress& owner, int kind) {
    std::array<uint8_t, kRipHeaderBytes> header{};
    if (!read(0, header.data(), header.size()) || !write(0, header.data(), header.size()))
        return false;
    // The lines counted here include the mark bands. Reading them backwards puts the bands at the
    // end, upside down, and the image back in source order, which is the layout the single pass
    // writes for the front.
    const uint64_t lines = g.OutputLines(), line = g.OutputLineBytes();
    std::vector<uint8_t> buffer(line);
    GrowingProgress progress(owner, kind);
    for (uint64_t i = 0; i < lines; ++i) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (!read(kRipHeaderBytes + (lines - 1 - i) * line, buffer.data(), line)) {
            platform::ShowMessageBox("", "File error!");
            return false;
        }
        if (!write(kRipHeaderBytes + i * line, buffer.data(), line))
            return false;
        // Kind 0 stands for a pass without progress.
        if (kind)
            progress.Post(i + 1, lines);
    }
    return true;
}

// Needs the finished rear file, whose sizes are those of `geometry_`. The source is not read
// again, and the space check was made when the rear was built.
bool CDbSideFileBuilder::BuildFrontFromRearFile() {
    Fd rear(::open(names_.Rear.c_str(), O_RDONLY | O_CLOEXEC));
    // Without a readable rear file the front is not created, so an existing one is not truncated
    // at this point.
    Fd front(rear.Valid() ? CreateOutput(names_.Front, geometry_.OutputFileBytes()) : -1);
    if (!front.Valid())
        return Fail("cannot create " + names_.Front.string());
    auto read = [&rear](uint64_t o, uint8_t* d, uint64_t n) { return ReadAll(rear.Get(), o, d, n); };
    auto write = [&front](uint64_t o, const uint8_t* d, uint64_t n) {
        return WriteAll(front.Get(), o, d, n);
    };
    if (!ReverseLines(geometry_, read, write, {}, 0))
        return Fail("cannot write " + names_.Front.string());
    return front.Close() || Fail("cannot write " + names_.Front.string());
}

// Only opens the file and notes its size; the first read or write maps a window. An existing
// mapping of the slot is closed first. When fstat fails the descriptor stays in the slot for
// CloseMapping to release.
bool CDbSideFileBuilder::OpenMapping(MappedFileSlot& slot, const std::filesystem::path& path, bool create,
                                     uint64_t size) {
    CloseMapping(slot);
    slot.Writable = create;
    slot.WindowSize = windowSize_;
    slot.Fd = create ? CreateOutput(path, size) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (slot.Fd < 0)
        return false;
    struct stat st {};
    if (::fstat(slot.Fd, &st) != 0)
        return false;
    slot.FileSize = uint64_t(st.st_size);
    return true;
}

// Replaces the slot's view by one that covers the range. The length must not be 0 and the range
// must lie within the file, which ReadMapped and WriteMapped check first.
bool CDbSideFileBuilder::MapWindow(MappedFileSlot& slot, uint64_t offset, uint64_t length) {
    if (slot.View) {
        // Waits until the changed pages are written before the view goes.
        if (slot.Writable)
            ::msync(slot.View, slot.ViewEnd - slot.ViewStart + 1, MS_SYNC);
        ::munmap(slot.View, slot.ViewEnd - slot.ViewStart + 1);
        slot.View = nullptr;
    }
    uint64_t start = offset / slot.WindowSize * slot.WindowSize;
    // A range across a window border gets both windows: with 4 MiB windows, 1000 bytes at 4194000
    // end at 4194999, so the view runs from 0 to 8388608, or to the end of a shorter file.
    uint64_t end = std::min(slot.FileSize, ((offset + length - 1) / slot.WindowSize + 1) * slot.WindowSize);
    int protection = slot.Writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view = ::mmap(nullptr, end - start, protection, MAP_SHARED, slot.Fd, static_cast<off_t>(start));
    if (view == MAP_FAILED) {
        platform::ShowMessageBox("Error", std::strerror(errno));
        return false;
    }
    slot.View = static_cast<uint8_t*>(view);
    slot.ViewStart = start;
    // ViewEnd is the last byte inside the view, hence the + 1 wherever its length is needed.
    slot.ViewEnd = end - 1;
    return true;
}

bool CDbSideFileBuilder::ReadMapped(MappedFileSlot& slot, uint64_t offset, uint8_t* data, uint64_t length) {
    if (length == 0)
        return true;
    if (slot.Fd < 0 || offset + length > slot.FileSize)
        return false;
    // A new window is mapped only when the range is not wholly inside the current one, so
    // neighbouring lines mostly share a view.
    if ((!slot.View || offset < slot.ViewStart || offset + length - 1 > slot.ViewEnd) &&
        !MapWindow(slot, offset, length))
        return false;
    std::memcpy(data, slot.View + (offset - slot.ViewStart), length);
    return true;
}

bool CDbSideFileBuilder::WriteMapped(MappedFileSlot& slot, uint64_t offset, const uint8_t* data,
                                     uint64_t length) {
    if (length == 0)
        return true;
    // Touching pages past the end of the file would raise a signal, not return an error, so such a
    // range is refused here.
    if (slot.Fd < 0 || !slot.Writable || offset + length > slot.FileSize)
        return false;
    if ((!slot.View || offset < slot.ViewStart || offset + length - 1 > slot.ViewEnd) &&
        !MapWindow(slot, offset, length))
        return false;
    std::memcpy(slot.View + (offset - slot.ViewStart), data, length);
    return true;
}

void CDbSideFileBuilder::CloseMapping(MappedFileSlot& slot) {
    if (slot.View) {
        if (slot.Writable)
            ::msync(slot.View, slot.ViewEnd - slot.ViewStart + 1, MS_SYNC);
        ::munmap(slot.View, slot.ViewEnd - slot.ViewStart + 1);
    }
    if (slot.Fd >= 0)
        ::close(slot.Fd);
    // The kind survives because callers set it before OpenMapping, which itself begins with this
    // function.
    int32_t kind = slot.Kind;
    slot = {};
    slot.Kind = kind;
}

// The single pass without a writer thread: each chunk is read once and copied into the window of
// the rear and then of the front. The rear file grows from its bands down while the front is
// filled from its last image line up, so each output keeps its own slot and window.
bool CDbSideFileBuilder::BuildBothMapped() {
    if (!Prepare())
        return false;
    const DuplexGeometry& g = geometry_;
    rearSlot_.Kind = 2;
    frontSlot_.Kind = 1;
    if (!OpenMapping(rearSlot_, names_.Rear, true, g.OutputFileBytes()) ||
        !OpenMapping(frontSlot_, names_.Front, true, g.OutputFileBytes()))
        return Fail("cannot create the output files");
    auto writeRear = [this](uint64_t o, const uint8_t* d, uint64_t n) {
        return WriteMapped(rearSlot_, o, d, n);
    };
    auto writeFront = [this](uint64_t o, const uint8_t* d, uint64_t n) {
        return WriteMapped(frontSlot_, o, d, n);
    };
    const RipFileHeader header = DuplexOutputHeader(sourceHeader_, g);
    std::vector<uint8_t> rearChunk = DrawMarkBand(g);
    std::vector<uint8_t> frontChunk = FlipBand(rearChunk, g);
    if (!WriteHeaderAndBands(writeRear, header, rearChunk, g, false) ||
        !WriteHeaderAndBands(writeFront, header, frontChunk, g, true))
        return Fail("cannot write the output files");
    const uint32_t usable = UsableLines(g, sourceFileBytes_);
    std::vector<uint8_t> lines(g.BandLines * g.SourceLineBytes());
    for (uint32_t done = 0; done < usable;) {
        if (Stopped())
            return false;
        Chunk c = ChunkOf(g, usable, done);
        if (!ReadSource(kRipHeaderBytes + c.firstSourceLine * g.SourceLineBytes(), lines.data(),
                        c.lines * g.SourceLineBytes()))
            return Fail("cannot read the source file");
        FillRearChunk(rearChunk, lines, c.lines, g);
        FillFrontChunk(frontChunk, lines, c.lines, g);
        const uint64_t bytes = c.lines * g.OutputLineBytes();
        if (!writeRear(RearImageOffset(g) + done * g.OutputLineBytes(), rearChunk.data(), bytes))
            return Fail("cannot write the output files");
        // As in the file build, the count must include this chunk before the front's offset is
        // taken.
        done += c.lines;
        if (!writeFront(FrontChunkOffset(g, done),
                        frontChunk.data() + (g.BandLines - c.lines) * g.OutputLineBytes(), bytes))
            return Fail("cannot write the output files");
    }
    CloseMapping(rearSlot_);
    CloseMapping(frontSlot_);
    return true;
}

bool CDbSideFileBuilder::BuildRearMapped() {
    if (!Prepare())
        return false;
    rearSlot_.Kind = 2;
    if (!OpenMapping(rearSlot_, names_.Rear, true, geometry_.OutputFileBytes()))
        return Fail("cannot create " + names_.Rear.string());
    GrowingProgress progress(owner_, 2);
    auto read = [this](uint64_t o, uint8_t* d, uint64_t n) { return ReadSource(o, d, n); };
    auto write = [this](uint64_t o, const uint8_t* d, uint64_t n) { return WriteMapped(rearSlot_, o, d, n); };
    if (!WriteRearFile(geometry_, DuplexOutputHeader(sourceHeader_, geometry_), DrawMarkBand(geometry_),
                       UsableLines(geometry_, sourceFileBytes_), read, write, &progress,
                       [this] { return Stopped(); }))
        return Fail("cannot write " + names_.Rear.string());
    // Flushes and releases the writable view; the front's build opens the file again for reading
    // only.
    CloseMapping(rearSlot_);
    return true;
}

// Rear lines are read from the end of the file backwards. Windows start at fixed multiples and not
// at the requested line, so many lines are served before the view has to move.
bool CDbSideFileBuilder::BuildFrontFromRearMapped() {
    rearSlot_.Kind = 2;
    frontSlot_.Kind = 1;
    if (!OpenMapping(rearSlot_, names_.Rear, false, 0) ||
        !OpenMapping(frontSlot_, names_.Front, true, geometry_.OutputFileBytes()))
        return Fail("cannot create " + names_.Front.string());
    auto read = [this](uint64_t o, uint8_t* d, uint64_t n) { return ReadMapped(rearSlot_, o, d, n); };
    auto write = [this](uint64_t o, const uint8_t* d, uint64_t n) {
        return WriteMapped(frontSlot_, o, d, n);
    };
    if (!ReverseLines(geometry_, read, write, owner_, 1))
        return Fail("cannot write " + names_.Front.string());
    CloseMapping(rearSlot_);
    CloseMapping(frontSlot_);
    return true;
}

} // namespace tasks
