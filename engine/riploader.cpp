/*
 * Turns a byte stream into the rows of a print job. ReadHeader has to succeed first: it sets the
 * plane count, the line size, the bytes still to come and the two line buffers. ReadStreamLines
 * then fills the current buffer and switches, and Place writes one channel's rows from the buffer
 * that is current after the switch, or generates white rows itself. Both readers poll the source
 * and give up on a stop or after the stall limit. bytesLeft_ ends the reading at the job's last
 * byte, and once it is 0 further reads return at once with zeroed lines.
 */
#include "engine/riploader.h"

#include "headdata/maskrandom.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printparam.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

namespace engine {

namespace {

// The white density patterns of a stream's white rows by WhiteInkThickness 1 to 7.
constexpr std::array<std::array<std::uint8_t, 8>, 7> kStreamWhiteLevels = {{
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x88, 0x44, 0x22, 0x11},
    {0x98, 0x91, 0x49, 0x54},
    {0xaa, 0x55, 0xcc, 0x99},
    {0xab, 0xd6, 0x6b, 0x73},
    {0xdd, 0xb7, 0x6f, 0x7b},
    {0xbf, 0xef, 0xfb, 0xf7},
}};

// A level outside 1 to 7 gives solid ink and takes no draw. Level 1 has eight patterns and the
// others four, with zeros behind them, so the modulo must follow the level: a draw of 13 picks
// 0x04 (index 5) at level 1 and 0x44 (index 1) at level 2.
std::uint8_t DrawWhiteByte(std::int32_t level) {
    if (level < 1 || level > 7)
        return 0xff;
    const int r = headdata::ProcessMaskRandom().Next();
    return kStreamWhiteLevels[static_cast<std::size_t>(level - 1)]
                             [static_cast<std::size_t>(r % (level == 1 ? 8 : 4))];
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

std::int32_t StreamSource::Read(std::uint8_t* destination, std::int32_t n) {
    if (n <= 0)
        return 0;
    if (UseRing != 0)
        return Ring ? Ring->Read(destination, n) : 0;
    if (Fd < 0)
        return 0;
    // End of file and a read error both come back as 0, the same as nothing there yet, so callers
    // can tell a dead stream only by the time that passes.
    const ssize_t got = ::read(Fd, destination, static_cast<std::size_t>(n));
    return got > 0 ? static_cast<std::int32_t>(got) : 0;
}

RipHeaderFault CheckRipStreamHeader(const RipFileHeader& header, std::int32_t linesPerPass,
                                    std::int64_t maxBufferBytes) {
    if (header.Colours < 1 || header.Colours > kRipMaxColours)
        return RipHeaderFault::Colours;
    if (header.BytesPerLine <= 0)
        return RipHeaderFault::BytesPerLine;
    if (header.Lines <= 0)
        return RipHeaderFault::Lines;
    // A negative body size counts as too long, and the cap on linesPerPass keeps adding the 25
    // spare lines within 32 bits.
    if (RipBodyBytes(header) < 0 || linesPerPass < 0 || linesPerPass > INT32_MAX - 25)
        return RipHeaderFault::LineTooLong;
    // Both line buffers of BufferLines lines must fit the loader's share of memory.
    const std::int64_t line = std::int64_t{header.Colours} * header.BytesPerLine;
    const std::int64_t bufferLines = std::int64_t{linesPerPass} + 25;
    // Dividing the limit avoids a product that could overflow. With 1 GiB and 975 lines per pass a
    // buffer has 1000 lines, so a line of all planes may take 536870 bytes.
    if (line > maxBufferBytes / 2 / bufferLines)
        return RipHeaderFault::LineTooLong;
    return RipHeaderFault::None;
}

CRipLoadFromDefault::CRipLoadFromDefault(const PrintParam& settings)
    : CLoadData(settings), ring_(std::make_unique<CRipStreamBuffer>()),
      source_(std::make_unique<StreamSource>()) {
    ring_->Create(static_cast<std::int32_t>(ringSize_));
    source_->UseRing = 1;
    source_->Ring = ring_.get();
}

CRipLoadFromDefault::~CRipLoadFromDefault() {
    // The source holds a plain pointer to the ring and therefore goes first.
    source_.reset();
    if (ring_)
        ring_->Destroy();
}

bool CRipLoadFromDefault::Stopped() const {
    return RipStreamStopped() || (StopRequested && StopRequested());
}

bool CRipLoadFromDefault::IsRowMirrored(int32_t side) const {
    const bool reverse = ReverseImage(settings_) == 1;
    return side == 1 ? !reverse : reverse;
}

RipFileHeader CRipLoadFromDefault::ReadHeader(const std::string& /*name*/, int32_t linesPerPass,
                                              int32_t ignoreBlank) {
    std::array<std::uint8_t, kRipHeaderBytes> bytes{};
    std::int32_t got = 0;
    // The header comes as one write, but a piece of it is kept until the rest arrives.
    auto lastCame = std::chrono::steady_clock::now();
    while (got < kRipHeaderBytes) {
        if (Stopped()) {
            SetFault(LoadFault::OpenFailed);
            return {};
        }
        if (std::chrono::steady_clock::now() - lastCame > kStallLimit) {
            params::WriteLog(params::kCommandLog, "Stream loader: no header came, the stream is given up");
            SetFault(LoadFault::OpenFailed);
            return {};
        }
        // The wait comes before the read, so even a header that is already there costs one poll.
        Sleep(kPollMs);
        const std::int32_t came = source_->Read(bytes.data() + got, kRipHeaderBytes - got);
        if (came > 0)
            lastCame = std::chrono::steady_clock::now();
        got += came;
    }
    const RipFileHeader header = RipFileHeader::Parse(bytes);
    if (CheckRipStreamHeader(header, linesPerPass, MaxBufferBytes) != RipHeaderFault::None) {
        SetFault(LoadFault::BadHeader);
        return {};
    }
    // PrepareBuffers is not handed the plane count or the line size, so these members are set
    // before the call.
    Colours = header.Colours;
    Lines = header.Lines;
    LineBytes = header.BytesPerLine;
    bytesLeft_ = RipBodyBytes(header);
    if (!PrepareBuffers(linesPerPass, ignoreBlank, 1)) {
        SetFault(LoadFault::NoMemory);
        bytesLeft_ = 0;
        return {};
    }
    return header;
}

int32_t CRipLoadFromDefault::ReadStreamLines(int32_t n) {
    const std::int64_t lineSize = LineSize();
    // This return leaves the buffers unswitched, unlike a stopped stream, which still zeroes and
    // switches.
    if (n < 0 || n > BufferLines || lineSize <= 0 || BufferLine(0) == nullptr)
        return 0;
    const std::int64_t c = std::int64_t{n} * lineSize;
    std::uint8_t* buffer = Buffer(0);
    std::int64_t got = 0;
    auto lastCame = std::chrono::steady_clock::now();
    while (bytesLeft_ > 0 && got < c && !Stopped()) {
        // Bytes past the job's end stay in the ring: they are not this job's.
        const auto want = static_cast<std::int32_t>(std::min<std::int64_t>({c - got, bytesLeft_, INT32_MAX}));
        const std::int32_t came = source_->Read(buffer + got, want);
        got += came;
        bytesLeft_ -= came;
        // A single byte restarts the stall clock, so the limit measures silence and not the time
        // for the whole read.
        if (came > 0) {
            lastCame = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastCame > kStallLimit) {
            params::WriteLog(params::kCommandLog,
                             "Stream loader: the stream stopped coming, the job is given up");
            SetFault(LoadFault::ReadFailed);
            // With nothing left to expect, later calls do not wait out the stall limit again.
            bytesLeft_ = 0;
            break;
        } else if (got < c && bytesLeft_ > 0) {
            Sleep(kPollMs);
        }
    }
    // A line cut short keeps the bytes that came but is not counted: with 100-byte lines, 250 of
    // 400 bytes return 2, and the third line is half data, half zeros.
    std::memset(buffer + got, 0, static_cast<std::size_t>(c - got));
    // The switch also follows a short read, since Place counts on the buffers alternating with
    // every read.
    SwitchBuffer();
    return static_cast<int32_t>(got / lineSize);
}

int32_t CRipLoadFromDefault::FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount,
                                          int64_t byteColumn, int32_t channel, int32_t whiteLines,
                                          int32_t side, int32_t /*sourceFile*/, int32_t /*whiteFlag*/) {
    return Place(rows, firstRow, lineCount, byteColumn, channel, 1, 0, whiteLines, side);
}

int32_t CRipLoadFromDefault::FillPassRowsAlt(PassRows rows, int32_t firstRow, int32_t lineCount,
                                             int64_t byteColumn, int32_t channel, int32_t copies, int32_t gap,
                                             int32_t whiteLines, int32_t side, int32_t /*sourceFile*/,
                                             int32_t /*whiteFlag*/) {
    return Place(rows, firstRow, lineCount, byteColumn, channel, copies, gap, whiteLines, side);
}

// Writes one channel in one of three ways: a colour plane of the stream, a white plane of the
// stream, or generated white patterns. Every path returns 0, so the result does not tell whether
// rows were written.
int32_t CRipLoadFromDefault::Place(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                   int32_t channel, int32_t copies, int64_t gap, int32_t whiteLines,
                                   int32_t side) {
    // Placement reads the current buffer: the read before the last one, as the pass loop reads a pass
    // ahead of the pass it places.
    if (channel < 0 || channel > Colours + 4 || lineCount < 0 || lineCount > BufferLines || copies < 1 ||
        BufferLine(0) == nullptr)
        return 0;
    headdata::SeedMaskRandomWithTime();

    const auto& h = settings_.MachineSettings.HeadArrangement;
    const std::int64_t b = LineBytes;
    const std::int64_t stride = gap + b;
    const bool mirrored = IsRowMirrored(side);
    // Holds one plane's line, so a line is mirrored once and then copied to each place.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(b));

    // The part [at, at + count) of row `t` that lies within the row; nullptr when the row is not there.
    auto span = [&](int32_t t, std::int64_t at, std::int64_t count, std::int64_t& begin, std::int64_t& end) {
        const std::int64_t r = std::int64_t{firstRow} + t;
        if (r < 0 || r >= static_cast<std::int64_t>(rows.size()))
            return static_cast<std::uint8_t*>(nullptr);
        auto& row = rows[static_cast<std::size_t>(r)];
        const auto size = static_cast<std::int64_t>(row.size());
        // Clamps both ends to the row. In a 100-byte row, 20 bytes at 90 become 90 to 100, and 20
        // bytes at -5 become 0 to 15, where the copy below starts 5 bytes into the scratch line.
        begin = std::clamp<std::int64_t>(at, 0, size);
        end = std::clamp<std::int64_t>(at + std::max<std::int64_t>(count, 0), 0, size);
        return row.data();
    };
    auto placePlane = [&](int32_t plane) {
        for (int32_t t = 0; t < lineCount; ++t) {
            const std::uint8_t* line = plane >= 0 && plane < Colours ? BufferLine(t) + plane * b : nullptr;
            // A plane the stream does not have still overwrites its rows, with zeros, so no
            // earlier content shows through.
            if (line == nullptr)
                std::fill(scratch.begin(), scratch.end(), 0);
            else if (mirrored)
                MirrorLine(line, scratch.data(), b, 1);
            else
                std::memcpy(scratch.data(), line, static_cast<std::size_t>(b));
            for (int32_t j = 0; j < copies; ++j) {
                // With 100-byte lines, a gap of 20 and column 5, the copies start at 5, 125 and
                // 245.
                const std::int64_t at = byteColumn + j * stride;
                std::int64_t begin = 0, end = 0;
                if (std::uint8_t* row = span(t, at, b, begin, end); row && end > begin)
                    std::memcpy(row + begin, scratch.data() + (begin - at),
                                static_cast<std::size_t>(end - begin));
            }
        }
    };

    // White channels are the last ones: 6 colours with 2 white make channels 4 and 5 white.
    const std::int32_t firstWhite = h.ColorNo - h.WhiteColorNo;
    if (h.IfPrintWhite != 1 || channel < firstWhite) {
        const auto& table = PlaneTable();
        placePlane(channel < static_cast<int32_t>(table.size()) ? table[static_cast<std::size_t>(channel)]
                                                                : -1);
        return 0;
    }
    if (h.WhiteHeadDataSource != 0) {
        // Every white channel takes the same plane here; with other plane counts the rows stay as
        // they were.
        if (Colours == 5 || Colours == 7)
            placePlane(firstWhite);
        return 0;
    }
    const std::int32_t inked = std::clamp(whiteLines, 0, lineCount);
    // Three copies of 100 bytes with a gap of 20 clear 340 bytes, gaps included, while inked rows
    // leave the gaps untouched.
    const std::int64_t cleared = gap * (copies - 1) + copies * b;
    for (int32_t t = 0; t < lineCount; ++t) {
        std::int64_t begin = 0, end = 0;
        if (t >= inked) {
            if (std::uint8_t* row = span(t, byteColumn, cleared, begin, end); row && end > begin)
                std::memset(row + begin, 0, static_cast<std::size_t>(end - begin));
            continue;
        }
        for (int32_t j = 0; j < copies; ++j) {
            // One pattern byte fills a whole copy of a row. It is drawn before the row is looked
            // up, so places outside the rows use up draws too.
            const std::uint8_t value = DrawWhiteByte(h.WhiteInkThickness);
            if (std::uint8_t* row = span(t, byteColumn + j * stride, b, begin, end); row && end > begin)
                std::memset(row + begin, value, static_cast<std::size_t>(end - begin));
        }
    }
    return 0;
}

} // namespace engine
