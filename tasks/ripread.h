#pragma once

// The preview reader of raster print files: reads the header, checks the file's length, samples the
// pixel data in four band workers while the next band is read, and writes the colour picture of the
// inks, the grey picture of the white layer and an undecorated copy of the colour picture as JPEG files.

#include "imaging/image.h"
#include "tasks/ripfileheader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

enum MakePreviewsResult : int {
    kPreviewsDone = 0,
    kPreviewsBandSplit = 1,  // rows per band not a multiple of the worker count
    kPreviewsOpenFailed = 2, // cannot open, short header, read error, or the colour picture cannot be built
    kPreviewsBadHeader = 3,  // a header field out of range, or nothing to picture
    kPreviewsBadLength = 5,  // the file's length is not within 1 MiB of what its header gives
};

// What the document learns of an opened raster file.
struct OpenedFileInfo {
    int32_t Colours = 0;
    int32_t Width = 0;
    int32_t Lines = 0;
    int32_t BytesPerLine = 0;
    int32_t XResolution = 0;
    int32_t YResolution = 0;
    int32_t BitsPerPixel = 0; // at least 1
    std::string FileName;
    std::string PreviewName;
    std::string ThumbnailName;
};

// The settings a preview depends on, taken on the user-interface thread when the reader is made.
struct PreviewInkSettings {
    int32_t PrintHeadRowWCVMode = 0;
    int32_t WhiteColorNo = 0;
    int32_t ColorNo = 0;
    int32_t SpecialEightColor = 0;
    int32_t PreviewDir = 0;
    int32_t MaxVerOffset = 0; // GetMaxVerOffset of the head arrangement
};

PreviewInkSettings PreviewInkSettingsFrom(const PrintParam& record);

// The client rectangle of the preview view that the picture is planned for.
struct PreviewRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The progress bar shown while previews are built; the window library implements it. Called on the
// thread that runs MakePreviews, which does not pump messages meanwhile: Step repaints at once.
class PreviewWaitWindow {
public:
    virtual ~PreviewWaitWindow() = default;
    virtual void CreateWait(int width, int height) = 0;
    virtual void SetStep(double step) = 0;
    virtual void Step() = 0;
    virtual void Destroy() = 0;
};

// The sampling that both row converters share, fixed before the workers start.
struct PreviewSampling {
    int32_t Colours = 0;
    int64_t BytesPerLine = 0;
    int32_t BitsPerPixel = 1;
    int32_t ColumnStep = 1;
    int32_t PreviewWidth = 0;
    int32_t LinesPerRow = 1;     // source lines stored for each preview row
    int32_t LinesSampled = 1;    // of those, the ones counted (at most 8)
    int32_t SampleStride = 1;    // source pixels between samples; divides ColumnStep
    int32_t SamplesPerPixel = 1; // ColumnStep / SampleStride
    double InkWeight = 1;
    float LightInkFactor = 0.4f;
    bool WhiteLayer = false;
    int32_t SpecialEightColor = 0;
    bool WhiteFromExtraPlanes = false; // ColorNo differs from WhiteColorNo: 6 and 8 planes carry white
    std::array<int32_t, 8> PlaneOrder{};
};

// One preview row: `row` holds LinesPerRow lines of every plane; `out` gets PreviewWidth pixels of three
// bytes (blue, green, red).
void ConvertPreviewRowRgb(const PreviewSampling& sampling, const uint8_t* row, uint8_t* out);
void ConvertPreviewRowWhite(const PreviewSampling& sampling, const uint8_t* row, uint8_t* out);

// The drop shadow of preview pictures: a grey rectangle blurred onto a canvas 6 pixels larger on every
// side, with the picture 3 pixels in from the left and top.
bool AddDropShadow(imaging::Image& image, imaging::Rgb canvas);

// A preview name in `folder` made of the stem, "_", two numbers and ".jpg" that no other preview uses:
// the file is created empty to reserve it. Empty when the stem could leave the folder or no name is free.
std::filesystem::path MakeUniquePreviewPath(const std::filesystem::path& folder, std::string_view stem);

class CRipRead {
public:
    // Takes the settings from the process-wide parameter record.
    CRipRead(std::string fileName, int32_t headerSupplied, PreviewRect rect, int32_t samplingPreset);
    CRipRead(std::string fileName, int32_t headerSupplied, PreviewRect rect, int32_t samplingPreset,
             const PreviewInkSettings& settings);
    virtual ~CRipRead();
    CRipRead(const CRipRead&) = delete;
    CRipRead& operator=(const CRipRead&) = delete;

    bool ReadHeader(const std::string& fileName);
    int MakePreviews(const std::string& previewName, OpenedFileInfo& info, int32_t zoom, int32_t lineLimit);
    // What made MakePreviews refuse the header: the fault and the values, for the operator.
    const std::string& FaultDetail() const { return faultDetail_; }
    void SetWaitWindow(PreviewWaitWindow* window) { waitWindow_ = window; }

    int32_t PreviewWidth() const { return previewWidth_; }
    int32_t PreviewLines() const { return previewLines_; }
    int32_t ColumnStep() const { return columnStep_; }
    int32_t LineStep() const { return lineStep_; }
    int32_t LinesPerRow() const { return linesPerRow_; }
    int32_t ColumnStrideCap() const { return columnStrideCap_; }
    int32_t BitsPerPixel() const { return bitsPerPixel_; }
    int32_t Width() const { return width_; }

private:
    void ComputePreviewScale();
    void ChooseSampling(double dataAmount, int32_t xResolution);
    PreviewSampling MakeSampling() const;
    bool ReadRowGroups(uint8_t* buffer, int64_t firstLine, int64_t lineCount, int32_t linesPerRow,
                       int32_t lineStep);
    int BuildAndSave(const std::string& previewName, std::vector<uint8_t>& colour,
                     std::vector<uint8_t>& white);
    void CloseFile();

    int32_t colours_ = 0, lines_ = 0, bytesPerLine_ = 0, width_ = 0, xResolution_ = 0, yResolution_ = 0;
    int32_t bitsPerPixel_ = 1;
    int32_t previewWidth_ = -1, previewLines_ = -1;
    int32_t linesUsed_ = 0;
    int32_t lineLimit_ = 0;
    int32_t columnStep_ = 1, lineStep_ = 1;
    int32_t referenceResolutionX_ = 85, referenceResolutionY_ = 85;
    float lightInkFactor_ = 0.4f;
    PreviewRect area_;
    int32_t rowsPerBand_ = 20;
    int32_t workerCount_ = 4;
    PreviewWaitWindow* waitWindow_ = nullptr;
    std::string fileName_;
    int32_t headerSupplied_ = 0;
    bool fileOpen_ = false;
    int fd_ = -1;
    int64_t fileLength_ = 0;
    RipFileHeader header_;
    std::array<int32_t, 8> planeOrder_{};
    bool zoom_ = true;

    // Sampling, set up by ChooseSampling.
    int32_t linesPerRow_ = 0;
    int32_t columnStrideCap_ = 24;
    double inkWeight_ = 1;
    PreviewInkSettings settings_;
    bool whiteLayer_ = false;
    bool readFailed_ = false;
    std::string faultDetail_;
};
