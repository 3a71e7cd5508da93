#pragma once

// The composite print's check of its two layers: both raster files must share colours, bytes per line,
// lines and both resolutions (width and bits per pixel may differ).

#include <string>

namespace taskswin {

enum class CompositeCheck {
    Usable,
    FileError, // a file cannot be opened
    Mismatch,  // a header is short or the geometries differ
};

CompositeCheck CheckCompositeLayers(const std::string& bottomPath, const std::string& topPath);

} // namespace taskswin
