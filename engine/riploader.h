#pragma once

// The row loader of a streamed job. The outside raster image processor's chunks land in the loader's
// 2 MB ring (the user-interface thread writes them); the print thread reads the 48-byte header and then
// each pass's lines from it and places them into the packers' rows.
//
// Everything the stream gives is checked before it sizes a buffer: a header that is cut short, has no
// planes, no lines or sizes whose product overflows or exceeds what the loader may hold is refused (the
// loader's fault is then BadHeader, or OpenFailed when the stream was stopped before a whole header came).

#include "engine/ripstream.h"
#include "headdata/loaddata.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace engine {

// Where the stream's bytes come from: the ring, or a descriptor read instead of it when the use-ring flag
// is 0. The loader always reads the ring.
struct StreamSource {
    std::int32_t UseRing = 1;
    CRipStreamBuffer* Ring = nullptr;
    int Fd = -1;

    // Up to `n` bytes of what is there now; 0 when nothing is.
    std::int32_t Read(std::uint8_t* destination, std::int32_t n);
};

// The most the two line buffers of a stream job may take together.
inline constexpr std::int64_t kMaxStreamBufferBytes = std::int64_t{1} << 30;

// Why a stream header is refused; None when the loader can size its buffers from it for `linesPerPass`
// within `maxBufferBytes` for both line buffers together.
RipHeaderFault CheckRipStreamHeader(const RipFileHeader& header, std::int32_t linesPerPass,
                                    std::int64_t maxBufferBytes = kMaxStreamBufferBytes);

class CRipLoadFromDefault : public CLoadData {
public:
    static constexpr std::uint32_t kRingSize = 0x200000;
    static constexpr int kPollMs = 10;
    // How long the stream may bring nothing before the loader gives it up as stopped (ReadFailed).
    static constexpr std::chrono::milliseconds kStallLimit{60000};

    explicit CRipLoadFromDefault(const PrintParam& settings);
    ~CRipLoadFromDefault() override;

    // Waits for the stream's header, polling the ring every 10 ms, until 48 bytes have come, the stream
    // is stopped or nothing came for kStallLimit; validates it and sizes the line buffers. A refused or
    // missing header leaves the loader without buffers and returns an empty header (see LastFault).
    RipFileHeader ReadHeader(const std::string& name, int32_t linesPerPass, int32_t ignoreBlank) override;
    // Reads the next `n` lines of the stream into the current buffer, waiting for the ring as needed;
    // lines that did not come (stream stopped or ended early) are zero. A stream that brings nothing for
    // kStallLimit is given up (ReadFailed). Lines delivered.
    int32_t ReadStreamLines(int32_t n) override;

    int32_t FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                         int32_t channel, int32_t whiteLines, int32_t side, int32_t sourceFile,
                         int32_t whiteFlag) override;
    int32_t FillPassRowsAlt(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                            int32_t channel, int32_t copies, int32_t gap, int32_t whiteLines, int32_t side,
                            int32_t sourceFile, int32_t whiteFlag) override;
    // A stream has no file: these refuse.
    int32_t ReadLines(int32_t) override { return 0; }
    int32_t ReadPassLines(int32_t, int32_t) override { return 0; }
    int32_t SkipPassLines(int32_t, int32_t) override { return 0; }
    int32_t FillPassRowsTypeset(PassRows, int32_t, int32_t, int64_t, int32_t, int32_t,
                                std::span<const int32_t>, std::span<const int32_t>, int32_t, int32_t, int32_t,
                                int32_t) override {
        return 0;
    }
    void Close() override {}
    CRipStreamBuffer* GetStreamBuffer() override { return ring_.get(); }

    // A row is mirrored when side 1 meets ReverseImage other than 1, or another side meets ReverseImage 1.
    bool IsRowMirrored(int32_t side) const;
    std::int64_t StreamBytesLeft() const { return bytesLeft_; }
    // Besides RipStopFlag, what else ends the loader's waits (the engine's stop request); may be empty.
    std::function<bool()> StopRequested;
    // The most both line buffers may take together.
    std::int64_t MaxBufferBytes = kMaxStreamBufferBytes;

private:
    bool Stopped() const;
    int32_t Place(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn, int32_t channel,
                  int32_t copies, int64_t gap, int32_t whiteLines, int32_t side);

    std::uint32_t ringSize_ = kRingSize;
    std::unique_ptr<CRipStreamBuffer> ring_;
    std::unique_ptr<StreamSource> source_;
    std::int64_t bytesLeft_ = 0;
};

} // namespace engine
