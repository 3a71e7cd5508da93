#pragma once

// The sample jobs of the demo machine: real sizes in millimetres at the print modes the demo printers
// offer, with five planes (Y, M, C, K and white, as a raster image processor writes them for a machine
// that prints white from the file). Each is a colour chart: fields of the inks and their mixes across,
// tone steps along, a black frame; the white sample lays a white underbase below the colours.

#include "tasks/ripfilewriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace demosamples {

struct DemoSample {
    std::string fileName;
    double widthMm = 0;
    double heightMm = 0;
    int xResolution = 600;
    int yResolution = 600;
    int bitsPerPixel = 1;
    bool white = false; // the white plane holds an underbase
};

inline constexpr int kPlanes = 5;
inline constexpr int kWhitePlane = 4;

const std::vector<DemoSample>& DemoSamples();

RipRasterGeometry GeometryOf(const DemoSample& sample);
// The value (0 or 1; 0 to 3 for two bits a pixel) of pixel x of line y in `plane`.
int SamplePixel(const DemoSample& sample, const RipRasterGeometry& geometry, int plane, int x, int y);

// Writes the sample into `folder` unless a file of its name is there already; false with `error` set
// when it could not be written.
bool WriteDemoSample(const DemoSample& sample, const std::filesystem::path& folder, std::string* error);

} // namespace demosamples
