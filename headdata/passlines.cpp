// The lines of each pass: plain, cut, copied, file-set, reversed, sheared and layered reads.

#include "headdata/loaddata.h"

#include "params/logwriter.h"
#include "params/printparam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// bytes / lineBytes + 0.5, truncated: a line counts when at least half of it came.
int32_t RoundedLines(int64_t bytes, int64_t lineBytes) {
    // With 100 bytes a line, 250 bytes give (500 + 100) / 200 = 3 lines and 249 bytes give 2.
    return static_cast<int32_t>((2 * bytes + lineBytes) / (2 * lineBytes));
}

} // namespace

void CLoadFromDefault::FailRead(LoadFault fault, const std::string& why) {
    SetFault(fault);
    params::WriteLog(params::kCommandLog, "Row loader: " + why + ", job stopped");
    fileOpen_ = setOpen_ = layeredOpen_ = false;
}

// Decides whether a read that came short ends the job. True means the fault is already recorded
// and the caller must give up the pass. A short read that the file object reports neither as
// shrunken nor as short of its header is let through; the callers then blank the missing lines.
bool CLoadFromDefault::ReadFault(const headdata::RasterFile& file, int64_t offset, int64_t count, int64_t got,
                                 int64_t lineBytes) {
    if (got < 0) {
        FailRead(LoadFault::ReadFailed, "read error");
        return true;
    }
    const bool shrank = file.Shrank(offset, count, got);
    // A file shorter than its header from the start would print its missing lines blank, as if printed.
    if (!shrank && !file.FellShort(offset, count, got))
        return false;
    const int64_t line = lineBytes > 0 ? (offset - kRipHeaderBytes + got) / lineBytes : 0;
    FailRead(LoadFault::ShortRead, std::string(shrank ? "the file is shorter than when it was opened"
                                                      : "the file holds fewer lines than its header says") +
                                       ": line " + std::to_string(line) + " cannot be read");
    return true;
}

int64_t CLoadFromDefault::ReadImageLines(int source, int64_t first, int64_t count, uint8_t* out,
                                         BlockMargins* block) {
    const int64_t lb = LineSize();
    if (first < 0) {
        out += -first * lb;
        count += first;
        first = 0;
    }
    count = std::min<int64_t>(count, int64_t{Lines} - first);
    if (count <= 0)
        return 0;
    headdata::RasterFile& file = SourceFile(source);
    const int64_t offset = kRipHeaderBytes + first * lb;
    const int64_t got = block != nullptr ? ReadMeasured(file, offset, count, out, *block, false)
                                         : file.ReadAt(offset, out, count * lb);
    return ReadFault(file, offset, count * lb, got, lb) ? -1 : got;
}

// Reads in runs so that `block` sees the lines as they come in; once it has settled, the rest
// comes in one read. The result is in bytes and includes a line cut short, which `block` has not
// seen.
int64_t CLoadFromDefault::ReadMeasured(headdata::RasterFile& file, int64_t offset, int64_t count,
                                       uint8_t* out, BlockMargins& block, bool reversed) {
    const int64_t lb = LineSize();
    const int64_t run = std::max<int64_t>(1, MeasuredRunBytes / lb);
    int64_t done = 0; // lines that came whole, from the first one on in file order
    while (done < count) {
        const int64_t k = block.Settled() ? count - done : std::min(run, count - done);
        uint8_t* to = reversed ? out + (count - done - k) * lb : out + done * lb;
        const int64_t at = offset + done * lb;
        const int64_t got = reversed ? file.ReadLinesReversed(at, lb, k, to) : file.ReadAt(at, to, k * lb);
        if (got < 0)
            return -1;
        // Reversed, the lines that came whole are the last ones of the run's place.
        const int64_t whole = got / lb;
        block.Take(reversed ? to + (k - whole) * lb : to, whole * lb);
        if (got < k * lb)
            return done * lb + got;
        done += k;
    }
    return done * lb;
}

// Closes a pass: turns the bytes into a line count, queues or measures the margins, then switches
// buffers. The switch comes last, after the writing and measuring in the current buffer.
int32_t CLoadFromDefault::Finish(int64_t countedBytes, int32_t n, bool rounded, const BlockMargins* block) {
    const int64_t lb = LineSize();
    int32_t result = n;
    if (countedBytes < int64_t{n} * lb)
        result = rounded ? RoundedLines(countedBytes, lb) : static_cast<int32_t>(countedBytes / lb);
    if (block != nullptr)
        QueueMargins(*block);
    else
        MeasureBlankMargins(BufferBeforeTail(0), int64_t{n} * lb, false, -1, -1);
    SwitchBuffer();
    return result;
}

int32_t CLoadFromDefault::ReadPassLines(int32_t n, int32_t rearSide) {
    if (n < 0 || n > BufferLines)
        return 0;
    const bool dualOrigin = settings_.MachineSettings.MultiOriginIfSupport == 1 &&
                            settings_.MachineSettings.MultioriginIfInUse == 1;
    // The reversed read goes ahead of the layered, copied and sheared ones; dual origin turns it
    // off. The shear is reached only when FileCount is 0 and no copies are looped.
    if (reverseImage_ && !dualOrigin)
        return SourcesOpen() ? ReadReversed(n) : 0;
    if (!entries_.empty())
        return layeredOpen_ ? ReadLayered(n) : 0;
    if (!SourcesOpen())
        return 0;
    if (FileCount != 0)
        return LoopCopies ? ReadLooped(n) : ReadForward(n, true, false);
    if (LoopCopies)
        return ReadLooped(n);
    if (rearSide != 0)
        return ReadSheared(n);
    return ReadForward(n, true, true);
}

// Leaves out the shear and the cut of ReadPassLines, except that ReadLooped applies the cut by
// itself.
int32_t CLoadFromDefault::ReadLines(int32_t n) {
    if (n < 0 || n > BufferLines || !SourcesOpen())
        return 0;
    if (FileCount != 0 || LoopCopies)
        return LoopCopies ? ReadLooped(n) : ReadForward(n, false, false);
    return ReadForward(n, false, false);
}

int32_t CLoadFromDefault::ReadForward(int32_t n, bool withCut, bool measureWindow) {
    const int64_t lb = LineSize();
    const int64_t line = static_cast<int64_t>(startOffset_ / static_cast<uint64_t>(lb)) + LinePosition;
    int64_t e = n;
    // The cut's last line is part of the job, as the planner counts it.
    if (withCut && Cut)
        e = std::min<int64_t>(n, int64_t{CutLastLine} + 1 - line);
    int32_t result = n, firstResult = n;
    const bool window = withCut && Cut && measureWindow;
    BlockMargins block(*this, window ? CutLeft : -1, window ? CutRight : -1);
    for (int s = 0; s < SourceCount(); ++s) {
        uint8_t* buffer = BufferBeforeTail(s);
        int64_t got = e > 0 ? ReadImageLines(s, line, e, buffer, s == 0 ? &block : nullptr) : 0;
        if (got < 0) {
            ForgetBufferTail(s);
            return 0;
        }
        ZeroBufferTail(s, got);
        int32_t r = got < n * lb ? RoundedLines(got, lb) : n;
        if (s == 0) {
            firstResult = r;
            // The rest of the block: a line cut short and the blank lines after the ones read.
            const int64_t counted = got / lb * lb;
            // ReadMeasured has passed on whole lines only: after 2500 bytes at 1000 a line it gave
            // 2000, so the margins continue from byte 2000.
            block.Take(buffer + counted, int64_t{n} * lb - counted);
        }
        if (r != n)
            result = r;
    }
    QueueMargins(block);
    SwitchBuffer();
    // The position follows the first source alone, even if another one came shorter.
    LinePosition += firstResult;
    return result;
}

int32_t CLoadFromDefault::ReadLooped(int32_t n) {
    const int64_t lb = LineSize();
    // Blank buffers up front let the gaps and the space after the last copy be made by just moving
    // i on.
    for (int s = 0; s < SourceCount(); ++s)
        std::memset(Buffer(s), 0, static_cast<size_t>(BufferBytes()));
    // The start offset is turned into a line once and then dropped; later copies start again at
    // the first line of the cut or image.
    if (startOffset_ != 0) {
        LinePosition = static_cast<int32_t>(startOffset_ / static_cast<uint64_t>(lb));
        startOffset_ = 0;
    }
    const int32_t first = Cut ? CutFirstLine : 0;
    const int32_t last = Cut ? CutLastLine : Lines - 1;
    if (LinePosition < first)
        LinePosition = first;
    int64_t counted = 0;
    int32_t i = 0;
    while (i < n) {
        if (LinePosition <= last) {
            const int64_t k = std::min<int64_t>(n - i, int64_t{last} - LinePosition + 1);
            int64_t whole = 0;
            for (int s = 0; s < SourceCount(); ++s) {
                uint8_t* out = Buffer(s) + int64_t{i} * lb;
                int64_t got = ReadImageLines(s, LinePosition, k, out);
                if (got < 0)
                    return 0;
                // The first source runs first and sets the number of whole lines for the set. A
                // partly read line is blanked with the rest, so the files stay in step.
                if (s == 0)
                    whole = got / lb;
                // Lines past the first file's end are blank in every file.
                std::memset(out + whole * lb, 0, static_cast<size_t>((k - whole) * lb));
            }
            counted += whole * lb;
            i += static_cast<int32_t>(whole);
            // A file that ends before the copy does ends the copy there.
            LinePosition = whole < k ? last + 1 : LinePosition + static_cast<int32_t>(whole);
            continue;
        }
        // Testing the copies before the gap leaves out a gap after the last copy. GapDone and
        // CopyIndex are members, so a gap can begin in one pass and go on in the next.
        if (CopyIndex >= Copies)
            break;
        if (GapDone < GapLines) {
            ++GapDone;
            counted += lb;
            ++i;
            continue;
        }
        ++CopyIndex;
        GapDone = 0;
        LinePosition = first;
    }
    return Finish(counted, n, true);
}

int32_t CLoadFromDefault::ReadReversed(int32_t n) {
    const int64_t lb = LineSize();
    const int32_t top = Cut ? CutLastLine : Lines - 1;
    const int32_t length = Cut ? CutLastLine - CutFirstLine + 1 : Lines;
    // LinePosition counts from the bottom here, 0 being line `top`. Under a cut only one image
    // length is printed, without gaps or copies.
    int32_t c = n;
    if (Cut)
        c = std::max(0, std::min(n, length - LinePosition));
    // The margins span whole lines here, where a blank line changes no count: the gaps and the blank tail
    // are not looked at.
    BlockMargins block(*this, -1, -1);
    int64_t counted = 0;
    int32_t i = 0;
    while (i < c) {
        const int32_t available = length - LinePosition;
        if (available > 0) {
            const int32_t k = std::min(available, c - i);
            const int64_t lowest = int64_t{top} - LinePosition - k + 1;
            for (int s = 0; s < SourceCount(); ++s) {
                uint8_t* out = BufferBeforeTail(s) + int64_t{i} * lb;
                headdata::RasterFile& file = SourceFile(s);
                const int64_t offset = kRipHeaderBytes + lowest * lb;
                int64_t got = s == 0 ? ReadMeasured(file, offset, k, out, block, true)
                                     : file.ReadLinesReversed(offset, lb, k, out);
                if (ReadFault(file, offset, k * lb, got, lb)) {
                    ForgetBufferTail(s);
                    return 0;
                }
                // Lines past the end of a short file are blank; they are the first ones taken.
                const int64_t whole = got / lb;
                if (whole < k) {
                    uint8_t* partial = out + (k - 1 - whole) * lb;
                    std::memset(partial + got % lb, 0, static_cast<size_t>(lb - got % lb));
                    std::memset(out, 0, static_cast<size_t>((k - 1 - whole) * lb));
                    if (s == 0)
                        block.Take(out, (k - whole) * lb);
                }
                if (s == 0)
                    counted += got;
            }
            LinePosition += k;
            i += k;
        } else if (CopyIndex < Copies) {
            // The buffers were not cleared beforehand as in ReadLooped, so gap lines have to be
            // blanked here in each source.
            if (GapDone < GapLines) {
                for (int s = 0; s < SourceCount(); ++s)
                    std::memset(BufferBeforeTail(s) + int64_t{i} * lb, 0, static_cast<size_t>(lb));
                ++GapDone;
                counted += lb;
                ++i;
            } else {
                ++CopyIndex;
                GapDone = 0;
                LinePosition = 0;
            }
        } else {
            break;
        }
    }
    for (int s = 0; s < SourceCount(); ++s)
        ZeroBufferTail(s, int64_t{i} * lb);
    return Finish(counted, n, true, &block);
}

int32_t CLoadFromDefault::ReadSheared(int32_t n) {
    const int64_t lb = LineSize();
    // The rotation of the rear side in lines, never more than the image holds.
    double target = settings_.MachineSettings.DbPrtRotateLUp_Real / 1000.0 / 25.4 * YResolution;
    rearTarget_ = static_cast<int32_t>(std::clamp(target, -double(Lines), double(Lines)));
    // The shift moves towards its target by at most kRearStep lines a pass, so the shear changes
    // gradually. The setting counts thousandths of a millimetre: 25400 at 600 dpi asks for 600
    // lines.
    if (rearTarget_ != rearShift_) {
        int32_t step = std::min(std::abs(rearTarget_ - rearShift_), kRearStep);
        rearShift_ += rearTarget_ > rearShift_ ? step : -step;
    }
    // One byte a line cannot be split into segments: such a line is read as it is.
    if (rearShift_ == 0 || LineBytes < 2) {
        const int64_t line = static_cast<int64_t>(startOffset_ / static_cast<uint64_t>(lb)) + LinePosition;
        int64_t got = ReadImageLines(0, line, n, Buffer(0));
        if (got < 0)
            return 0;
        std::memset(Buffer(0) + got, 0, static_cast<size_t>(BufferBytes() - got));
        int32_t result = Finish(got, n, false);
        LinePosition += result;
        return result;
    }

    const int32_t shift = std::abs(rearShift_);
    const int64_t line = static_cast<int64_t>(startOffset_ / static_cast<uint64_t>(lb)) + LinePosition;
    const int64_t history = line - shift;
    try {
        scratch_.assign(static_cast<size_t>((int64_t{n} + shift) * lb), 0);
    } catch (const std::bad_alloc&) {
        SetFault(LoadFault::NoMemory);
        return 0;
    }
    // History and current lines in one read; lines before the image stay blank.
    int64_t got = ReadImageLines(0, history, int64_t{n} + shift, scratch_.data());
    if (got < 0)
        return 0;
    const int64_t historyBytes = (line - std::max<int64_t>(0, history)) * lb;
    const int64_t currentBytes = std::clamp<int64_t>(got - historyBytes, 0, int64_t{n} * lb);

    // The line is split into 2 to 16 segments, so k - 1 is not zero. A shift of 20 over 16
    // segments gives e = 1 and r = 5: segments up to d = 10 are delayed d lines, each later one 2
    // lines more than the one before, and the last exactly 20. No delay exceeds the shift, so the
    // reads stay within scratch_.
    const int32_t k = std::min(LineBytes, 16);
    const int32_t segment = LineBytes / k;
    const int32_t e = shift / (k - 1);
    const int32_t r = shift % (k - 1);
    uint8_t* out = Buffer(0);
    for (int32_t i = 0; i < k; ++i) {
        // A negative shear takes the first part of the line from earlier lines instead of the last part.
        const int32_t d = rearShift_ > 0 ? i : k - 1 - i;
        const int32_t delay = d * e + std::max(0, d - (k - r) + 1);
        const int32_t begin = i * segment;
        // The last segment also takes the bytes the division left over: 100 bytes give segments of
        // 6 and a last one of 10.
        const int32_t bytes = i == k - 1 ? LineBytes - begin : segment;
        for (int32_t t = 0; t < n; ++t) {
            const uint8_t* from = scratch_.data() + int64_t{shift + t - delay} * lb;
            uint8_t* to = out + int64_t{t} * lb;
            for (int32_t j = 0; j < Colours; ++j)
                std::memcpy(to + int64_t{j} * LineBytes + begin, from + int64_t{j} * LineBytes + begin,
                            static_cast<size_t>(bytes));
        }
    }
    std::memset(out + int64_t{n} * lb, 0, static_cast<size_t>(BufferBytes() - int64_t{n} * lb));
    int32_t result = Finish(currentBytes, n, false);
    LinePosition += result;
    return result;
}

int32_t CLoadFromDefault::ReadLayered(int32_t n) {
    const int64_t lb = LineSize();
    uint8_t* out = Buffer(0);
    std::memset(out, 0, static_cast<size_t>(BufferBytes()));
    LayerEntry* entry = &entries_[static_cast<size_t>(currentEntry_)];
    const int64_t entryLine = int64_t{Colours} * entry->BytesPerLine;
    if (startOffset_ != 0) {
        LinePosition = static_cast<int32_t>(startOffset_ / static_cast<uint64_t>(entryLine));
        startOffset_ = 0;
    }
    // The wanted width first only grows. It drops to the current entry's own width once the larger
    // one has been applied.
    WantedRowBytes = std::max(WantedRowBytes, entry->BytesPerLine);
    if (WantedRowBytes == AppliedRowBytes)
        WantedRowBytes = entry->BytesPerLine;

    int32_t linesRead = 0;
    for (int32_t t = 0; t < n; ++t) {
        const int64_t size = int64_t{Colours} * entry->BytesPerLine;
        try {
            scratch_.resize(static_cast<size_t>(std::max<int64_t>(size, 1)));
        } catch (const std::bad_alloc&) {
            SetFault(LoadFault::NoMemory);
            break;
        }
        int64_t got = 0;
        if (entry->Lines > 0) {
            headdata::RasterFile& file = layerFiles_[static_cast<size_t>(entry->FileIndex)];
            const int64_t offset = kRipHeaderBytes + int64_t{LinePosition} * size;
            got = file.ReadAt(offset, scratch_.data(), size);
            if (ReadFault(file, offset, size, got, size))
                return 0;
        }
        if (got == size) {
            // A wider entry loses its right end and a narrower one leaves blank bytes, as each
            // colour is copied to its own place of LineBytes.
            const int64_t copy = std::min<int64_t>(entry->BytesPerLine, LineBytes);
            for (int32_t j = 0; j < Colours; ++j)
                std::memcpy(out + t * lb + int64_t{j} * LineBytes,
                            scratch_.data() + int64_t{j} * entry->BytesPerLine, static_cast<size_t>(copy));
            // The entry is used up as it is read: Lines counts what is left, and at 0 the loop
            // takes the gap path below. Only these lines enter the returned count.
            ++LinePosition;
            --entry->Lines;
            ++linesRead;
            continue;
        }
        // The entry has ended: its gap, then one more blank line that moves to the next entry.
        if (GapDone < GapLines) {
            // Each step of the gap uses up one output line, still blank from the clearing. With
            // GapLines 5 two entries are 6 lines apart; after the last entry the rest of the pass
            // stays blank.
            ++GapDone;
            continue;
        }
        if (currentEntry_ + 1 >= static_cast<int32_t>(entries_.size()))
            break;
        GapDone = 0;
        ++currentEntry_;
        entry = &entries_[static_cast<size_t>(currentEntry_)];
        LinePosition = 0;
        WantedRowBytes = std::max(WantedRowBytes, entry->BytesPerLine);
    }
    MeasureBlankMargins(out, int64_t{n} * lb, false, -1, -1);
    SwitchBuffer();

    if (bidirectional_) {
        // Look ahead: a pass in the other direction may already reach the next entries.
        int64_t left = int64_t{GapLines} + std::max(0, entry->Lines);
        // With n = 100, a gap of 5 and 40 lines left, 45 is below 110, so m is 65. The walk starts
        // at the current entry, takes 45 off and, with 20 left, also counts the next entry's
        // width.
        if (left < int64_t{n} + 10) {
            int64_t m = int64_t{n} - left + 10;
            for (size_t e = static_cast<size_t>(currentEntry_); m > 0 && e < entries_.size(); ++e) {
                WantedRowBytes = std::max(WantedRowBytes, entries_[e].BytesPerLine);
                m -= int64_t{GapLines} + std::max(0, entries_[e].Lines);
            }
        }
    }
    return linesRead;
}
