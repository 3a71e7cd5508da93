/*
 * Opens the job's files and brings the loader to its start line, for a single file, a set read
 * together or the layers of a layered job. Each of the three ways in runs the same course: open,
 * check the header, take the geometry, allocate the buffers, place the start line. The flag that
 * marks the job open is set as the last step, so a refusal on the way leaves a loader that is not
 * open and holds its fault. The placing works in periods of one image and its gap, and
 * SkipPassLines moves in the same periods when copies loop.
 */
#include "headdata/loaddata.h"

#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// More layer entries than this are refused: the entries are built one per printing of a layer.
constexpr int64_t kMaxLayerEntries = 1 << 16;

} // namespace

// The common start of all three ways in: it takes only what the settings decide and opens nothing.
CLoadFromDefault::CLoadFromDefault(const PrintParam& settings) : CLoadData(settings) {
    reverseImage_ = ReverseImage(settings) == 1;
    // The union of colour planes is decided for this job: without light inks there is nothing to add.
    const bool lightInks = settings.MachineSettings.HeadArrangement.ColorNo -
                               settings.MachineSettings.HeadArrangement.WhiteColorNo >
                           4;
    // The values follow the field order of WhiteUnionFlags. With six colours, one of them white, 5
    // is above 4 and the lc and lm switches count; with five colours, one of them white, both stay
    // false whatever the switches say.
    whiteUnion_ = {settings.MachineSettings.bCheckALL != 0,
                   settings.MachineSettings.bCheckK != 0,
                   settings.MachineSettings.bCheckC != 0,
                   settings.MachineSettings.bCheckM != 0,
                   settings.MachineSettings.bCheckY != 0,
                   lightInks && settings.MachineSettings.bCheckLC != 0,
                   lightInks && settings.MachineSettings.bCheckLM != 0};
}

// A constructor cannot return a failure, so every refusal just returns early with fileOpen_ still
// false. The caller must ask IsOpen() or LastFault() before it reads.
CLoadFromDefault::CLoadFromDefault(const std::string& fileName, int32_t linesPerPass, int32_t ignoreBlank,
                                   int32_t startLine, const TaskRecord& task, const PrintParam& settings)
    : CLoadFromDefault(settings) {
    if (!file_.Open(fileName, headdata::RasterFile::Sharing::Exclusive)) {
        RefuseJob(LoadFault::OpenFailed, fileName);
        return;
    }
    if (!ReadHeaderOf(file_, header_, fileName))
        return;
    // The geometry comes before the next two steps: the line size is Colours times LineBytes, and
    // SetUpJob also needs Lines and YResolution.
    TakeGeometry();
    if (!PrepareBuffers(linesPerPass, ignoreBlank, 1)) {
        RefuseJob(LoadFault::NoMemory, fileName);
        return;
    }
    if (!SetUpJob(startLine, task)) {
        RefuseJob(LoadFault::BadLayout, fileName);
        return;
    }
    fileOpen_ = true;
}

CLoadFromDefault::~CLoadFromDefault() = default;

void CLoadFromDefault::TakeGeometry() {
    Colours = header_.Colours;
    Lines = header_.Lines;
    LineBytes = header_.BytesPerLine;
    Width = header_.Width;
    PixelBits = NormaliseBitsPerPixel(header_.BitsPerPixel);
    XResolution = header_.XResolution;
    YResolution = header_.YResolution;
}

bool CLoadFromDefault::ReadHeaderOf(headdata::RasterFile& file, RipFileHeader& header,
                                    const std::string& fileName) {
    std::array<uint8_t, kRipHeaderBytes> bytes{};
    int64_t got = file.ReadAt(0, bytes.data(), kRipHeaderBytes);
    if (got != kRipHeaderBytes) {
        RefuseJob(LoadFault::OpenFailed, fileName);
        return false;
    }
    header = RipFileHeader::Parse(bytes);
    int64_t length = file.Length();
    // The check gets the length of the data alone, without the header's bytes.
    RipHeaderFault fault = CheckRipHeader(header, length - kRipHeaderBytes);
    // A negative body size is refused here because the promised length below is computed from it.
    if (fault == RipHeaderFault::None && RipBodyBytes(header) < 0)
        fault = RipHeaderFault::LineTooLong;
    if (fault != RipHeaderFault::None) {
        params::WriteLog(params::kCommandLog, fileName + ": " + RipHeaderFaultText(fault));
        RefuseJob(LoadFault::BadHeader, fileName);
        return false;
    }
    file.SetPromisedLength(kRipHeaderBytes + RipBodyBytes(header));
    return true;
}

// Records the fault, logs the name and shows a message when the fault has one. It closes no file
// and touches no open flag, so it belongs before the flag is set, and the caller must return right
// after it.
void CLoadFromDefault::RefuseJob(LoadFault fault, const std::string& fileName) {
    SetFault(fault);
    params::WriteLog(params::kCommandLog, "Row loader refused " + fileName);
    if (int id = LoadFaultTextId(fault); id != 0)
        platform::ShowMessageBox("", res::LoadString(id));
}

bool CLoadFromDefault::SetUpJob(int32_t startLine, const TaskRecord& task) {
    LoopCopies = task.VerticalCopies > 1;
    Copies = task.VerticalCopies;
    int32_t yDpi = task.PrintYResolution > 0 ? task.PrintYResolution : YResolution;
    // TaskGap is divided by 25.4, so it counts as millimetres: 10 at 600 dpi makes 236.2 lines
    // before the half is added for rounding. A negative gap becomes none.
    GapLines = std::max(0, platform::Saturate32(settings_.MachineSettings.TaskGap / 25.4 * yDpi + 0.5));
    GapDone = 0;

    startLine_ = std::max(0, startLine);
    const int64_t period = int64_t{Lines} + GapLines;
    if (period > 0) {
        CopyIndex = static_cast<int32_t>(startLine_ / period + 1);
        int64_t within = startLine_ % period;
        startOffset_ = static_cast<uint64_t>(within * LineSize());
        int64_t r = within - Lines;
        if (startLine_ > 0 && r > 0 && r < GapLines)
            GapDone = static_cast<int32_t>(r);
    } else {
        CopyIndex = 1;
    }

    imageLines_ = Lines;
    if (task.CutEnabled) {
        // The cut must lie inside the image: its lines and columns index the buffers.
        if (task.CutFirstLine < 0 || task.CutLastLine < task.CutFirstLine || task.CutLastLine >= Lines ||
            task.CutFirstByte < 0 || task.CutLastByte < task.CutFirstByte || task.CutLastByte >= LineBytes)
            return false;
        // Both ends of the cut are inclusive, so an image of 1000 lines allows 0 to 999 at most.
        // The fields change only after every bound has passed.
        Cut = true;
        CutFirstLine = task.CutFirstLine;
        CutLastLine = task.CutLastLine;
        CutLeft = task.CutFirstByte;
        CutRight = task.CutLastByte;
    }
    return true;
}

// The result is never null: a refused set comes back as a loader that is not open, with its fault
// recorded.
std::unique_ptr<CLoadFromDefault>
CLoadFromDefault::CreateForFileSet(const std::vector<std::string>& fileNames, int32_t linesPerPass,
                                   int32_t ignoreBlank, int32_t startLine, const TaskRecord& task,
                                   const PrintParam& settings) {
    std::unique_ptr<CLoadFromDefault> loader(new CLoadFromDefault(settings));
    CLoadFromDefault& l = *loader;
    // FileCount is set first because SourcesOpen() and SourceFile() use it to tell a set from a
    // single file. For an empty list it stays 0, and the loader still reads as not open.
    l.FileCount = static_cast<int32_t>(fileNames.size());
    if (fileNames.empty() || fileNames.size() > 8) {
        l.RefuseJob(LoadFault::OpenFailed, fileNames.empty() ? std::string("(no file)") : fileNames.front());
        return loader;
    }
    l.setFiles_.resize(fileNames.size());
    for (size_t i = 0; i < fileNames.size(); ++i) {
        if (!l.setFiles_[i].Open(fileNames[i], headdata::RasterFile::Sharing::Shared)) {
            l.RefuseJob(LoadFault::OpenFailed, fileNames[i]);
            return loader;
        }
    }
    // Every file is read with the first one's line layout, so each must have that layout.
    for (size_t i = 0; i < fileNames.size(); ++i) {
        RipFileHeader header;
        if (!l.ReadHeaderOf(l.setFiles_[i], header, fileNames[i]))
            return loader;
        // The first header stands for the whole set. The others are compared only in the two
        // fields that make up the line size; the line count and resolutions come from the first.
        if (i == 0) {
            l.header_ = header;
        } else if (header.Colours != l.header_.Colours || header.BytesPerLine != l.header_.BytesPerLine) {
            l.RefuseJob(LoadFault::BadHeader, fileNames[i]);
            return loader;
        }
    }
    l.TakeGeometry();
    if (!l.PrepareBuffers(linesPerPass, ignoreBlank, l.FileCount)) {
        l.RefuseJob(LoadFault::NoMemory, fileNames.front());
        return loader;
    }
    if (!l.SetUpJob(startLine, task)) {
        l.RefuseJob(LoadFault::BadLayout, fileNames.front());
        return loader;
    }
    l.setOpen_ = true;
    return loader;
}

// Turns the layers into a flat list of entries, one for each printing, and finds the entry and
// line where the job starts. As with a file set, a refusal still returns a loader.
std::unique_ptr<CLoadFromDefault> CLoadFromDefault::CreateForLayers(std::vector<TaskRecord> layers,
                                                                    int32_t linesPerPass, int32_t ignoreBlank,
                                                                    int32_t startLine, const TaskRecord& task,
                                                                    const PrintParam& settings) {
    std::unique_ptr<CLoadFromDefault> loader(new CLoadFromDefault(settings));
    CLoadFromDefault& l = *loader;
    l.StripPos = 0;
    l.bidirectional_ = task.DirectionIndex != 1;
    l.Colours = task.ColorCount;
    l.Lines = task.LineCount;
    l.Width = task.PixelWidth;
    l.LineBytes = task.BytesPerLine;
    const std::string jobName = layers.empty() ? std::string("(no layer)") : layers.front().FilePath;
    if (layers.empty() || l.Colours < 1 || l.Colours > kRipMaxColours || l.LineBytes <= 0 || l.Lines < 0) {
        l.RefuseJob(LoadFault::BadLayout, jobName);
        return loader;
    }

    // The entries are counted before any file is opened, in 64 bits so that large copy counts
    // cannot overflow. Negative copies count as zero and cannot hide the excess of another layer.
    int64_t entryCount = 0;
    int32_t narrowest = std::numeric_limits<int32_t>::max();
    for (const TaskRecord& layer : layers) {
        if (layer.BytesPerLine <= 0 || layer.LineCount < 0) {
            l.RefuseJob(LoadFault::BadLayout, layer.FilePath);
            return loader;
        }
        entryCount += std::max(0, layer.VerticalCopies);
        narrowest = std::min(narrowest, layer.BytesPerLine);
    }
    if (entryCount > kMaxLayerEntries) {
        l.RefuseJob(LoadFault::BadLayout, jobName);
        return loader;
    }
    l.layerFiles_.resize(layers.size());
    int64_t longestData = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        const TaskRecord& layer = layers[i];
        RipFileHeader header;
        if (!l.layerFiles_[i].Open(layer.FilePath, headdata::RasterFile::Sharing::Shared)) {
            l.RefuseJob(LoadFault::OpenFailed, layer.FilePath);
            return loader;
        }
        if (!l.ReadHeaderOf(l.layerFiles_[i], header, layer.FilePath))
            return loader;
        // The layer's lines, and the job's, size the buffers: one of them must fit in the data.
        const int64_t data = l.layerFiles_[i].Length() - kRipHeaderBytes;
        longestData = std::max(longestData, data);
        if (int64_t{l.Colours} * layer.BytesPerLine > data) {
            l.RefuseJob(LoadFault::BadLayout, layer.FilePath);
            return loader;
        }
        if (i == 0) {
            l.XResolution = header.XResolution;
            l.YResolution = header.YResolution;
        }
        // A layer with two copies gets two entries that share one file index but count down their
        // lines separately. A layer with no copies gets none, though its file has been opened and
        // checked.
        for (int32_t c = 0; c < layer.VerticalCopies; ++c)
            l.entries_.push_back(
                {layer.FilePath, layer.BytesPerLine, layer.LineCount, static_cast<int32_t>(i)});
    }
    if (int64_t{l.Colours} * l.LineBytes > longestData) {
        l.RefuseJob(LoadFault::BadLayout, jobName);
        return loader;
    }
    l.WantedRowBytes = narrowest;
    // When no layer has a copy the list is empty and no buffer is allocated; the test is repeated
    // below to report that as a layout fault, not as missing memory.
    if (l.entries_.empty() || !l.PrepareBuffers(linesPerPass, ignoreBlank, 1)) {
        l.RefuseJob(l.entries_.empty() ? LoadFault::BadLayout : LoadFault::NoMemory, jobName);
        return loader;
    }
    // SetUpJob serves here for the gap and the copies. Without a cut it cannot fail, so its result
    // is not looked at, and the start line is placed below, since layers may differ in length.
    TaskRecord plain = task;
    plain.CutEnabled = false;
    l.SetUpJob(0, plain);
    l.CopyIndex = 1;
    l.GapDone = 0;

    // Place the start line among the entries, each followed by the gap.
    int64_t remaining = std::max(0, startLine);
    size_t e = 0;
    for (; e < l.entries_.size(); ++e) {
        const int64_t lines = l.entries_[e].Lines;
        if (lines > remaining)
            break;
        if (remaining < lines + l.GapLines || e + 1 == l.entries_.size()) {
            l.GapDone = static_cast<int32_t>(std::min<int64_t>(remaining - lines, l.GapLines));
            remaining = lines;
            break;
        }
        remaining -= lines + l.GapLines;
    }
    l.currentEntry_ = static_cast<int32_t>(std::min(e, l.entries_.size() - 1));
    LayerEntry& current = l.entries_[static_cast<size_t>(l.currentEntry_)];
    remaining = std::min<int64_t>(remaining, current.Lines);
    current.Lines -= static_cast<int32_t>(remaining);
    // The offset counts in lines of the current layer's own width, which need not be the job's
    // LineBytes.
    l.startOffset_ = static_cast<uint64_t>(remaining * l.Colours * current.BytesPerLine);
    l.layeredOpen_ = true;
    return loader;
}

// A layered job sets neither FileCount nor fileOpen_, so SourcesOpen() alone would report it as
// closed.
bool CLoadFromDefault::IsOpen() const {
    return layeredOpen_ || SourcesOpen();
}

void CLoadFromDefault::Close() {
    file_.Close();
    fileOpen_ = false;
}

// Moves the position as a read of n lines would, but takes nothing from the file.
int32_t CLoadFromDefault::SkipPassLines(int32_t n, int32_t) {
    if (!SourcesOpen() || n < 0 || n > BufferLines)
        return 0;
    if (LoopCopies) {
        if (!fileOpen_)
            return 0;
        // In a looped job the position counts within the period: with a period of 1100, skipping
        // 50 lines from 1080 starts the next copy at position 30.
        int64_t p = int64_t{LinePosition} + n;
        int64_t period = int64_t{Lines} + GapLines;
        if (period > 0) {
            if (p >= period)
                ++CopyIndex;
            p %= period;
        }
        LinePosition = static_cast<int32_t>(p);
    } else {
        LinePosition += n;
    }
    // The skipped block still puts an entry in the margin queue, which keeps the queue in step
    // with the passes. It counts as non-blank because its lines were not looked at.
    MeasureBlankMargins(nullptr, 0, true, -1, -1);
    return n;
}
