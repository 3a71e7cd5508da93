/*
 * Turns a raster print file into reduced colour and white-layer JPEG pictures. MakePreviews runs
 * the job: it checks the header, picks column and line steps that fit the view, then reads one
 * band of preview rows while worker threads convert the band before it. Two band buffers alternate
 * between reader and workers, with events handing them over, and rows that do not fill a band go
 * to a separate tail thread. The threads write into two shared output arrays, and BuildAndSave
 * makes the images once they are joined.
 */
#include "tasks/ripread.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/events.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int64_t kGiB = 1073741824;
constexpr int32_t kZoomLineLimit = 16777215;
constexpr int kWaitWidth = 400;
constexpr int kWaitHeight = 20;
constexpr imaging::Rgb kShadowCanvas{250, 255, 245};

// The name without its last four characters (its extension), to which the sibling suffixes are added.
std::string WithoutExtension(const std::string& name) {
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

int32_t ClampStep(double step) {
    // Written as a negation so that NaN, which fails the comparison, also ends as step 1.
    if (!(step >= 1))
        return 1;
    return step > double{1 << 30} ? 1 << 30 : static_cast<int32_t>(step);
}

// Waits for one of our own workers, which never stop before they signal.
void WaitWithoutLimit(platform::AutoResetEvent& event) {
    while (!event.Wait(1000)) {
    }
}

// On Linux, setpriority with a thread id changes that one thread, so the workers give way to the
// calling thread, which keeps its own priority.
void LowerThreadPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
}

// Everything the workers of one MakePreviews call share; it lives on the caller's stack for the call.
struct PreviewRun {
    const PreviewSampling* sampling = nullptr;
    int64_t rowBytes = 0; // one preview row's source lines in a band buffer
    std::array<std::vector<uint8_t>, 2> bandBuffers;
    std::vector<uint8_t> tailBuffer;
    // Output row of the band being converted; stored before the workers are woken and left alone
    // until all of them finish the band.
    std::atomic<int32_t> bandFirstRow{0};
    std::mutex PreviewBandLock;
    int32_t bandsDone = 0;
    std::mutex PreviewWorkerCountLock;
    int32_t workersFinished = 0;
    platform::AutoResetEvent PreviewBandDoneEvent;
    platform::AutoResetEvent PreviewWorkersDoneEvent;
    platform::AutoResetEvent PreviewTailDoneEvent;
    // One event per worker: an auto-reset event releases a single waiter, so with a shared one a
    // fast worker could take another's signal.
    std::vector<std::unique_ptr<platform::AutoResetEvent>> workerEvents;
};

struct PreviewWorkerRecord {
    int32_t FirstRow = 0;
    // Inclusive, like FirstRow, and counted from the start of the buffer; an empty tail has -1
    // here, so ConvertRows does nothing.
    int32_t LastRow = 0;
    int32_t Colours = 0;
    int32_t ColumnStep = 0;
    int32_t LineStep = 0;
    int64_t BytesPerLine = 0;
    int32_t WorkerIndex = 0; // the tail worker: the first preview row of the tail
    int32_t PreviewWidth = 0;
    int32_t WorkerCount = 0;
    int32_t BandCount = 0;
    float LightInkFactor = 0;
    uint8_t* ColourOutput = nullptr;
    uint8_t* WhiteOutput = nullptr;
    PreviewRun* run = nullptr;
};

std::unique_ptr<platform::AutoResetEvent> ConstructPartEvent() {
    return std::make_unique<platform::AutoResetEvent>();
}

// Each row has one place in the buffer and another in the picture. With a width of 846 an output
// row takes 2538 bytes without padding, so buffer row 2 of a band that starts at row 12 is written
// from byte 14 * 2538 = 35532. Workers cover different rows, so the output needs no lock.
void ConvertRows(const PreviewWorkerRecord& r, const uint8_t* buffer, int32_t firstOutputRow) {
    const PreviewSampling& s = *r.run->sampling;
    const int64_t outRowBytes = int64_t{r.PreviewWidth} * 3;
    for (int32_t row = r.FirstRow; row <= r.LastRow; ++row) {
        const uint8_t* data = buffer + row * r.run->rowBytes;
        int64_t out = (firstOutputRow + row) * outRowBytes;
        ConvertPreviewRowRgb(s, data, r.ColourOutput + out);
        ConvertPreviewRowWhite(s, data, r.WhiteOutput + out);
    }
}

void CountFinishedPreviewWorker(PreviewRun& run, int32_t workerCount) {
    std::lock_guard guard(run.PreviewWorkerCountLock);
    if (++run.workersFinished == workerCount)
        run.PreviewWorkersDoneEvent.Set();
}

// Converts the same share of every band. The loop runs exactly BandCount times, so the caller must
// wake each worker once per band, even after a read error; otherwise the final join would never
// return.
void PreviewBandWorkerProc(PreviewWorkerRecord r) {
    LowerThreadPriority();
    PreviewRun& run = *r.run;
    for (int32_t band = 0; band < r.BandCount; ++band) {
        WaitWithoutLimit(*run.workerEvents[static_cast<size_t>(r.WorkerIndex)]);
        ConvertRows(r, run.bandBuffers[static_cast<size_t>(band % 2)].data(), run.bandFirstRow.load());
        std::lock_guard guard(run.PreviewBandLock);
        if (++run.bandsDone == r.WorkerCount) {
            run.bandsDone = 0;
            run.PreviewBandDoneEvent.Set();
        }
    }
    CountFinishedPreviewWorker(run, r.WorkerCount);
}

void PreviewTailWorkerProc(PreviewWorkerRecord r) {
    LowerThreadPriority();
    ConvertRows(r, r.run->tailBuffer.data(), r.WorkerIndex);
    r.run->PreviewTailDoneEvent.Set();
}

// Sampling caps by the amount of data and the resolution: lines read per preview row, column stride.
std::pair<int32_t, int32_t> SamplingCaps(double amount, int32_t xResolution) {
    // An amount equal to a limit falls in the higher group: 3 GiB at 600 dpi takes entry 2 of the
    // high table, so at most 4 lines and a stride of at most 24.
    int band = amount < kGiB ? 0 : amount < 2 * kGiB ? 1 : amount < 4 * kGiB ? 2 : 3;
    static constexpr std::pair<int32_t, int32_t> low[] = {{4, 16}, {3, 16}, {3, 32}, {2, 32}};
    static constexpr std::pair<int32_t, int32_t> high[] = {{5, 16}, {4, 16}, {4, 24}, {3, 24}};
    return xResolution < 540 ? low[band] : high[band];
}

} // namespace

PreviewInkSettings PreviewInkSettingsFrom(const PrintParam& p) {
    const auto& head = p.MachineSettings.HeadArrangement;
    return {.PrintHeadRowWCVMode = head.PrintHeadRowWCVMode,
            .WhiteColorNo = head.WhiteColorNo,
            .ColorNo = head.ColorNo,
            .SpecialEightColor = p.MachineSettings.SpecialEightColor,
            .PreviewDir = p.SystemSettings.PreviewDir,
            .MaxVerOffset = GetMaxVerOffset(p)};
}

CRipRead::CRipRead(std::string fileName, int32_t headerSupplied, PreviewRect rect, int32_t samplingPreset)
    : CRipRead(std::move(fileName), headerSupplied, rect, samplingPreset,
               PreviewInkSettingsFrom(*GetPrintParam())) {}

// Insets the view to leave a margin: a client area of 900 by 620 gives 860 by 600. A very small
// view can leave a negative size, which ComputePreviewScale raises to a minimum.
CRipRead::CRipRead(std::string fileName, int32_t headerSupplied, PreviewRect rect, int32_t /*samplingPreset*/,
                   const PreviewInkSettings& settings)
    : area_{rect.Left + 20, rect.Top + 10, rect.Right - 20, rect.Bottom - 10}, fileName_(std::move(fileName)),
      headerSupplied_(headerSupplied), settings_(settings) {
    whiteLayer_ =
        settings.PrintHeadRowWCVMode != 0 || (settings.MaxVerOffset > 0 && settings.WhiteColorNo > 0);
}

CRipRead::~CRipRead() {
    CloseFile();
}

void CRipRead::CloseFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    fileOpen_ = false;
}

// Opens the file and keeps it open for ReadRowGroups; a file opened before is closed first. On
// failure the reader is left closed while the header fields keep their earlier values, so the
// result must be checked before they are used.
bool CRipRead::ReadHeader(const std::string& fileName) {
    CloseFile();
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    std::array<uint8_t, kRipHeaderBytes> bytes{};
    struct stat info {};
    if (::pread(fd_, bytes.data(), bytes.size(), 0) != kRipHeaderBytes || ::fstat(fd_, &info) != 0) {
        CloseFile();
        return false;
    }
    header_ = RipFileHeader::Parse(bytes);
    colours_ = header_.Colours;
    lines_ = header_.Lines;
    bytesPerLine_ = header_.BytesPerLine;
    width_ = header_.Width;
    xResolution_ = header_.XResolution;
    yResolution_ = header_.YResolution;
    bitsPerPixel_ = NormaliseBitsPerPixel(header_.BitsPerPixel);
    fileLength_ = info.st_size;
    InitColorPlaneOrder(planeOrder_, settings_.SpecialEightColor == 1 && colours_ == 8 ? 1 : 0);
    fileOpen_ = true;
    return true;
}

// Measures both sides at the reference resolution, so different X and Y resolutions still give
// true proportions. With 1800 bytes a line, 720 dpi and one bit a pixel, 14400 pixels become 1700
// at 85 dpi; if the width decides in an area 860 wide, s is 1700 / 850 = 2 and the column step is
// ceil(2 * 720 / 85) = 17.
void CRipRead::ComputePreviewScale() {
    linesUsed_ = std::min(lines_, lineLimit_);
    inkWeight_ = std::max(xResolution_ / 360.0 * (bitsPerPixel_ == 2 ? 0.8 : 1.0), 1.0);
    double w85 = bytesPerLine_ * 8.0 / (double(xResolution_) / referenceResolutionX_);
    if (bitsPerPixel_ == 2)
        w85 /= 2;
    double h85 = linesUsed_ / (double(yResolution_) / referenceResolutionY_);
    // An area of 10 pixels or less would divide by zero or turn the scale negative.
    double aw = std::max(area_.Right - area_.Left, 11), ah = std::max(area_.Bottom - area_.Top, 11);
    double s = w85 / aw > h85 / ah ? w85 / (aw - 10) : h85 / (ah - 10);
    columnStep_ = zoom_ ? ClampStep(std::ceil(s * xResolution_ / referenceResolutionX_)) : 1;
    lineStep_ = zoom_ ? ClampStep(std::ceil(s * yResolution_ / referenceResolutionY_)) : 1;

    // Fits the width to whole column steps that the line's bytes contain. With step 17, 14400
    // pixels round down to 14399; a header width of 14390 then gives 14399 - 17 = 14382, or 846
    // columns. If the line exceeds the width by eight steps or more, the header's width stays.
    int64_t pixels = bitsPerPixel_ == 2 ? int64_t{bytesPerLine_ / 2} * 8 : int64_t{bytesPerLine_} * 8;
    pixels -= pixels % columnStep_;
    if (pixels > width_) {
        for (int k = 1; k <= 8; ++k)
            if (pixels - int64_t{k} * columnStep_ < width_) {
                width_ = static_cast<int32_t>(pixels - int64_t{k} * columnStep_);
                break;
            }
    } else {
        width_ = static_cast<int32_t>(pixels);
    }
}

// Neither value may exceed its step: a preview row must not store lines of the next row, and a
// stride must not be wider than one preview pixel. rowsPerBand_ has to stay a multiple of
// workerCount_, because the rows are dealt out evenly.
void CRipRead::ChooseSampling(double dataAmount, int32_t xResolution) {
    auto [lines, stride] = SamplingCaps(dataAmount, xResolution);
    linesPerRow_ = std::min(lineStep_, lines);
    columnStrideCap_ = std::min(columnStep_, stride);
    rowsPerBand_ = 4;
}

PreviewSampling CRipRead::MakeSampling() const {
    PreviewSampling s;
    s.Colours = colours_;
    s.BytesPerLine = bytesPerLine_;
    s.BitsPerPixel = bitsPerPixel_;
    s.ColumnStep = columnStep_;
    s.PreviewWidth = previewWidth_;
    s.LinesPerRow = linesPerRow_;
    s.LinesSampled = std::min(linesPerRow_, 8);
    // Searches downwards for the largest divisor of the column step within the cap, so that
    // samples fall at the same places in each pixel; 1 ends the search at the latest. Step 36 with
    // cap 16 gives n = 12 and (36 - 1) / 12 + 1 = 3 samples.
    int32_t n = std::max(std::min(columnStrideCap_, columnStep_), 1);
    while (columnStep_ % n != 0)
        --n;
    // Wide lines sampled finely would cost too much: one sample a pixel then.
    if (n <= 8 && bytesPerLine_ > 5669.291338582678)
        n = columnStep_;
    s.SampleStride = n;
    s.SamplesPerPixel = (columnStep_ - 1) / n + 1;
    s.InkWeight = inkWeight_;
    s.LightInkFactor = lightInkFactor_;
    s.WhiteLayer = whiteLayer_;
    s.SpecialEightColor = settings_.SpecialEightColor;
    s.WhiteFromExtraPlanes = settings_.ColorNo != settings_.WhiteColorNo;
    s.PlaneOrder = planeOrder_;
    return s;
}

// Stores the first linesPerRow lines out of every lineStep lines, packed without gaps, and skips
// the rest. The result is false only when no file is open; a read error is kept in readFailed_
// instead, so that MakePreviews can go on feeding the workers.
bool CRipRead::ReadRowGroups(uint8_t* buffer, int64_t firstLine, int64_t lineCount, int32_t linesPerRow,
                             int32_t lineStep) {
    if (!fileOpen_)
        return false;
    const int64_t lineBytes = int64_t{colours_} * bytesPerLine_;
    const int64_t groupBytes = linesPerRow * lineBytes;
    for (int64_t i = 0; i < lineCount; i += lineStep, buffer += groupBytes) {
        int64_t offset = kRipHeaderBytes + (firstLine + i) * lineBytes;
        int64_t done = 0;
        while (done < groupBytes) {
            // pread may deliver part of a group, so the loop continues from done; a return of 0 is
            // the end of the file and does not count as a failure.
            ssize_t got = ::pread(fd_, buffer + done, static_cast<size_t>(groupBytes - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                readFailed_ = true;
            if (got <= 0)
                break;
            done += got;
        }
        // Lines missing from a file shorter than its header show as no ink.
        std::memset(buffer + done, 0, static_cast<size_t>(groupBytes - done));
    }
    return true;
}

namespace {

std::string HeaderFaultDetail(const RipFileHeader& h, RipHeaderFault fault) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The file's header: %s (X %d dpi, Y %d dpi, %d colour planes, %d bytes a line, %d lines, "
                  "%d pixels wide, %d bits a pixel).",
                  RipHeaderFaultText(fault), h.XResolution, h.YResolution, h.Colours, h.BytesPerLine, h.Lines,
                  h.Width, NormaliseBitsPerPixel(h.BitsPerPixel));
    return text;
}

// A preview of no lines or no columns: the file has none, or the settings let the preview read none.
std::string PreviewSizeDetail(int32_t width, int32_t lines, int32_t lineLimit) {
    char text[256];
    if (lineLimit < 1 && lines > 0)
        std::snprintf(text, sizeof text,
                      "The file has %d lines, but MaxScanLines of the printer settings is %d: set it to the "
                      "largest line count a preview may read (at least 1).",
                      lines, lineLimit);
    else
        std::snprintf(text, sizeof text,
                      "The preview of %d pixels by %d lines (MaxScanLines %d) holds no pixel.", width, lines,
                      lineLimit);
    return text;
}

} // namespace

int CRipRead::MakePreviews(const std::string& previewName, OpenedFileInfo& info, int32_t zoom,
                           int32_t lineLimit) {
    if (rowsPerBand_ % workerCount_ != 0)
        return kPreviewsBandSplit;
    // With headerSupplied_ zero the header is read here; otherwise ReadHeader must have succeeded
    // beforehand and its file must still be open.
    if (headerSupplied_ == 0 ? !ReadHeader(fileName_) : !fileOpen_)
        return kPreviewsOpenFailed;
    // Every field that sizes, indexes or divides is checked; a line may be as long as the data the
    // length window allows.
    faultDetail_.clear();
    if (const RipHeaderFault fault = CheckRipHeader(header_, fileLength_ - kRipHeaderBytes + (1 << 20));
        fault != RipHeaderFault::None) {
        faultDetail_ = HeaderFaultDetail(header_, fault);
        return kPreviewsBadHeader;
    }
    zoom_ = zoom != 0;
    lineLimit_ = zoom_ ? std::max(lineLimit, kZoomLineLimit) : lineLimit;
    if (!RipLengthWithinWindow(header_, fileLength_))
        return kPreviewsBadLength;

    // Copied before ComputePreviewScale trims width_, and left in place even when a later step
    // fails.
    info.Colours = colours_;
    info.Lines = lines_;
    info.BytesPerLine = bytesPerLine_;
    info.Width = width_;
    info.XResolution = xResolution_;
    info.YResolution = yResolution_;
    info.FileName = fileName_;
    info.PreviewName = previewName;
    info.ThumbnailName = WithoutExtension(previewName) + "tn.bmp";
    info.BitsPerPixel = std::max(bitsPerPixel_, 1);

    ComputePreviewScale();
    // Counts just the share of the file within the line limit: 4 GiB with 100000 lines and a limit
    // of 25000 count as 1 GiB.
    ChooseSampling(double(fileLength_) * std::min(1.0, double(lineLimit_) / lines_), xResolution_);
    previewWidth_ = width_ / columnStep_;
    previewLines_ = linesUsed_ / lineStep_;
    if (previewWidth_ < 1 || previewLines_ < 1) {
        faultDetail_ = PreviewSizeDetail(width_, lines_, lineLimit_);
        return kPreviewsBadHeader;
    }
    if (!imaging::Image::SizeAllowed(previewWidth_, previewLines_))
        return kPreviewsOpenFailed;

    const PreviewSampling sampling = MakeSampling();
    // Ten preview lines in bands of 4 make two bands and a tail of 2 rows, which starts at output
    // row 8.
    const int32_t bands = previewLines_ / rowsPerBand_;
    const int32_t tailRows = previewLines_ - bands * rowsPerBand_;
    PreviewRun run;
    run.sampling = &sampling;
    run.rowBytes = int64_t{linesPerRow_} * colours_ * bytesPerLine_;
    std::vector<uint8_t> colour, white;
    // All buffers reach their final size before a thread starts: the workers hold raw pointers
    // into them, and a return from here must not leave threads running.
    try {
        size_t outBytes = size_t(previewLines_) * size_t(previewWidth_) * 3;
        colour.resize(outBytes);
        white.resize(outBytes);
        if (bands > 0)
            for (auto& buffer : run.bandBuffers)
                buffer.resize(size_t(rowsPerBand_) * size_t(run.rowBytes));
        run.tailBuffer.resize(size_t(tailRows) * size_t(run.rowBytes));
    } catch (const std::bad_alloc&) {
        return kPreviewsOpenFailed;
    }
    for (int i = 0; i < workerCount_; ++i)
        run.workerEvents.push_back(ConstructPartEvent());

    if (waitWindow_ != nullptr) {
        waitWindow_->CreateWait(kWaitWidth, kWaitHeight);
        if (bands > 0)
            waitWindow_->SetStep(double(kWaitWidth - 20) / bands);
    }
    readFailed_ = false;
    PreviewWorkerRecord base{.Colours = colours_,
                             .ColumnStep = columnStep_,
                             .LineStep = lineStep_,
                             .BytesPerLine = bytesPerLine_,
                             .PreviewWidth = previewWidth_,
                             .WorkerCount = workerCount_,
                             .BandCount = bands,
                             .LightInkFactor = lightInkFactor_,
                             .ColourOutput = colour.data(),
                             .WhiteOutput = white.data(),
                             .run = &run};
    std::vector<std::thread> workers;
    const int32_t rowsPerWorker = rowsPerBand_ / workerCount_;
    for (int32_t i = 0; i < workerCount_; ++i) {
        PreviewWorkerRecord r = base;
        r.FirstRow = i * rowsPerWorker;
        r.LastRow = (i + 1) * rowsPerWorker - 1;
        r.WorkerIndex = i;
        workers.emplace_back(PreviewBandWorkerProc, r);
    }

    const int64_t bandLines = int64_t{rowsPerBand_} * lineStep_;
    ReadRowGroups(run.tailBuffer.data(), bands * bandLines, int64_t{tailRows} * lineStep_, linesPerRow_,
                  lineStep_);
    PreviewWorkerRecord tail = base;
    tail.FirstRow = 0;
    tail.LastRow = tailRows - 1;
    tail.WorkerIndex = bands * rowsPerBand_;
    workers.emplace_back(PreviewTailWorkerProc, tail);

    // Band k is read while the workers are busy with band k - 1. Only when they report that band
    // done may bandFirstRow change and the next wake follow. Reading band k + 1 then overwrites
    // the buffer of band k - 1, which is no longer in use. The last band's signal is not awaited
    // here, as PreviewWorkersDoneEvent covers it.
    for (int32_t k = 0; k < bands; ++k) {
        ReadRowGroups(run.bandBuffers[size_t(k % 2)].data(), k * bandLines, bandLines, linesPerRow_,
                      lineStep_);
        if (k > 0)
            WaitWithoutLimit(run.PreviewBandDoneEvent);
        run.bandFirstRow = k * rowsPerBand_;
        for (auto& event : run.workerEvents)
            event->Set();
        if (waitWindow_ != nullptr)
            waitWindow_->Step();
    }
    WaitWithoutLimit(run.PreviewWorkersDoneEvent);
    WaitWithoutLimit(run.PreviewTailDoneEvent);
    // run lives in this stack frame, and a worker may still be leaving its lock or event after it
    // has signalled, so the join must come before the return.
    for (auto& worker : workers)
        worker.join();
    int result = readFailed_ ? kPreviewsOpenFailed : BuildAndSave(previewName, colour, white);
    if (waitWindow_ != nullptr)
        waitWindow_->Destroy();
    return result;
}

int CRipRead::BuildAndSave(const std::string& previewName, std::vector<uint8_t>& colour,
                           std::vector<uint8_t>& white) {
    imaging::Image colourImage, whiteImage;
    const int64_t rowBytes = int64_t{previewWidth_} * 3;
    if (!colourImage.CreateFromRows(colour.data(), previewWidth_, previewLines_, rowBytes))
        return kPreviewsOpenFailed;
    colour = {};
    // A white picture or a save that fails is not reported: the preview names stand either way.
    whiteImage.CreateFromRows(white.data(), previewWidth_, previewLines_, rowBytes);
    white = {};
    if (settings_.PreviewDir == 1) {
        colourImage.Rotate180();
        whiteImage.Rotate180();
    }
    const std::string stem = WithoutExtension(previewName);
    // AddDropShadow changes the image in place, so the undecorated copy has to be saved before it.
    // When PreviewDir is 1, both pictures are already rotated here.
    colourImage.SaveJpeg(stem + "_Original.jpg");
    if (zoom_) {
        AddDropShadow(colourImage, kShadowCanvas);
        AddDropShadow(whiteImage, kShadowCanvas);
    }
    colourImage.SaveJpeg(previewName);
    whiteImage.SaveJpeg(stem + "_White.jpg");
    return kPreviewsDone;
}
