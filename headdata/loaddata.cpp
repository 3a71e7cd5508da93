#include "headdata/loaddata.h"

#include "params/printparam.h"
#include "res/stringids.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Zero bytes from the start of `bytes`, counted up to `cap`.
int64_t LeadingZeroBytes(const uint8_t* bytes, int64_t cap) {
    int64_t i = 0;
    for (; i + 8 <= cap; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word != 0)
            break;
    }
    while (i < cap && bytes[i] == 0)
        ++i;
    return i;
}

// Zero bytes counted back from the last of the `size` bytes, up to `cap`.
int64_t TrailingZeroBytes(const uint8_t* bytes, int64_t size, int64_t cap) {
    int64_t i = 0;
    for (; i + 8 <= cap; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + size - i - 8, 8);
        if (word != 0)
            break;
    }
    while (i < cap && bytes[size - 1 - i] == 0)
        ++i;
    return i;
}

} // namespace

// "文件长度错误": the system's message for a file whose length does not match its header.
constexpr int kFileLengthError = 20;

int LoadFaultTextId(LoadFault fault) {
    switch (fault) {
    case LoadFault::OpenFailed:
        return res::kRipOpenError;
    case LoadFault::BadHeader:
    case LoadFault::BadLayout:
        return res::kRipHeaderError;
    case LoadFault::ReadFailed:
        return res::kRipOpenError;
    case LoadFault::ShortRead:
        return kFileLengthError;
    default:
        return 0;
    }
}

CLoadData::CLoadData(const PrintParam& settings)
    : Strip(settings.MachineSettings.Strip), StripPos(settings.MachineSettings.StripPos),
      settings_(settings) {}

CLoadData::~CLoadData() = default;

bool CLoadData::PrepareBuffers(int32_t linesPerPass, int32_t ignoreBlank, int sources) {
    SkipWhite = static_cast<uint32_t>(ignoreBlank);
    InitColorPlaneOrder(planeTable_,
                        settings_.MachineSettings.SpecialEightColor == 1 && Colours == 8 ? 1 : 0);
    if (linesPerPass < 0 || linesPerPass > std::numeric_limits<int32_t>::max() - 25)
        return false;
    BufferLines = linesPerPass + 25;
    int64_t bytes = 0;
    if (__builtin_mul_overflow(int64_t{BufferLines}, LineSize(), &bytes) ||
        static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max() / 4)
        return false;
    try {
        buffers_.assign(static_cast<size_t>(sources), {});
        for (auto& pair : buffers_)
            for (auto& buffer : pair)
                buffer.assign(static_cast<size_t>(bytes), 0);
        zeroFrom_.assign(static_cast<size_t>(sources), {0, 0});
    } catch (const std::bad_alloc&) {
        buffers_.clear();
        zeroFrom_.clear();
        return false;
    }
    return true;
}

void CLoadData::ZeroBufferTail(int source, int64_t from) {
    int64_t& zero = zeroFrom_[static_cast<size_t>(source)][static_cast<size_t>(currentBuffer_)];
    if (from < zero)
        std::memset(BufferBeforeTail(source) + from, 0, static_cast<size_t>(zero - from));
    zero = from;
}

const uint8_t* CLoadData::BufferLine(int32_t line, int32_t file) const {
    size_t source = file < 0 ? 0 : static_cast<size_t>(file);
    if (source >= buffers_.size() || line < 0 || line >= BufferLines)
        return nullptr;
    return buffers_[source][static_cast<size_t>(currentBuffer_)].data() + line * LineSize();
}

const uint8_t* CLoadData::LastReadLine(int32_t line, int32_t file) const {
    size_t source = file < 0 ? 0 : static_cast<size_t>(file);
    if (source >= buffers_.size() || line < 0 || line >= BufferLines)
        return nullptr;
    return buffers_[source][static_cast<size_t>(currentBuffer_ ^ 1)].data() + line * LineSize();
}

void CLoadData::QueueBlankLines(int32_t windowReads, int32_t extraReads) {
    WindowEntries = SkipWhite != 0 ? std::max(0, windowReads) + std::max(0, extraReads) : 0;
    WindowReads = windowReads;
    margins_.assign(static_cast<size_t>(WindowEntries), MarginEntry{LineBytes, LineBytes, LineBytes});
}

void CLoadData::GetWindowMargins(int32_t& lead, int32_t& trail) const {
    lead = LineBytes;
    trail = LineBytes;
    for (const MarginEntry& e : margins_) {
        lead = std::min(lead, e.Lead);
        trail = std::min(trail, e.Trail);
    }
}

bool CLoadData::IsWindowBlank() const {
    if (WindowReads > static_cast<int32_t>(margins_.size()))
        return false;
    for (int32_t i = 0; i < WindowReads; ++i)
        if (margins_[static_cast<size_t>(i)].Lead != margins_[static_cast<size_t>(i)].Width)
            return false;
    return true;
}

bool CLoadData::IsNextWindowBlank() const {
    if (WindowReads + 1 > static_cast<int32_t>(margins_.size()))
        return false;
    for (int32_t i = 1; i <= WindowReads; ++i)
        if (margins_[static_cast<size_t>(i)].Lead != margins_[static_cast<size_t>(i)].Width)
            return false;
    return true;
}

void CLoadData::MeasureBlankMargins(const uint8_t* lines, int64_t byteCount, bool skip, int32_t first,
                                    int32_t last) {
    MarginEntry entry{0, 0, LineBytes};
    if (!skip) {
        if (first < 0 || last < 0 || first > last || last >= LineBytes) {
            first = 0;
            last = LineBytes - 1;
        }
        const int64_t n = int64_t{last} - first + 1;
        if (SkipWhite == 0 || LineBytes <= 0)
            return;
        const int64_t planeLines = byteCount / LineBytes;
        int64_t lead = LineBytes, trail = LineBytes;
        if (Strip != 0 && (StripPos == 0 || StripPos == 1)) {
            // The strip side decides; a block with no ink anywhere stays whole-blank.
            bool allBlank = true;
            int64_t m = LineBytes;
            for (int64_t p = 0; p < planeLines && (allBlank || m > 0); ++p) {
                const uint8_t* line = lines + p * LineBytes;
                int64_t zeros = StripPos == 1 ? LeadingZeroBytes(line, LineBytes)
                                              : TrailingZeroBytes(line, LineBytes, LineBytes);
                allBlank = allBlank && zeros == LineBytes;
                m = std::min(m, zeros);
            }
            lead = StripPos == 1 ? m : (allBlank ? LineBytes : 0);
            trail = StripPos == 0 ? m : (allBlank ? LineBytes : 0);
        } else if (Strip != 0) {
            lead = trail = 0;
        } else {
            // Each count only needs to reach the smallest margin found so far.
            for (int64_t p = 0; p < planeLines && (lead > 0 || trail > 0); ++p) {
                const uint8_t* window = lines + p * LineBytes + first;
                int64_t j = LeadingZeroBytes(window, std::min(n, lead));
                int64_t k = j == n ? n : TrailingZeroBytes(window, n, std::min(n, trail));
                lead = std::min(lead, j);
                trail = std::min(trail, k);
            }
        }
        if (settings_.MachineSettings.CurrentPrinter.HeadManufacturer == "Kyocera-KJ4A") {
            lead = std::max<int64_t>(0, lead - lead % 2);
            trail = std::max<int64_t>(0, trail - trail % 2);
        }
        if (settings_.MachineSettings.BlankJumpMode == 1) {
            if (lead != LineBytes)
                lead = 0;
            if (trail != LineBytes)
                trail = 0;
        }
        entry = {static_cast<int32_t>(lead), static_cast<int32_t>(trail), static_cast<int32_t>(n)};
    }
    margins_.push_back(entry);
    while (static_cast<int32_t>(margins_.size()) > WindowEntries)
        margins_.pop_front();
}
