/*
 * Compares the headers of two raster files to tell whether they can be printed as layers of one
 * composite. Only the headers are read, never the image data.
 */
#include "taskswin/compositerules.h"

#include "tasks/ripfileheader.h"

#include <fstream>
#include <optional>

namespace taskswin {

CompositeCheck CheckCompositeLayers(const std::string& bottomPath, const std::string& topPath) {
    std::ifstream bottom(bottomPath, std::ios::binary), top(topPath, std::ios::binary);
    if (!bottom || !top)
        return CompositeCheck::FileError;
    auto header = [](std::ifstream& file) -> std::optional<RipFileHeader> {
        std::array<uint8_t, kRipHeaderBytes> bytes{};
        if (!file.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
            return std::nullopt;
        return RipFileHeader::Parse(bytes);
    };
    auto a = header(bottom), b = header(top);
    // The empty checks stand first, so no field is read from a header that is missing.
    if (!a || !b || a->Colours != b->Colours || a->BytesPerLine != b->BytesPerLine || a->Lines != b->Lines ||
        a->XResolution != b->XResolution || a->YResolution != b->YResolution)
        return CompositeCheck::Mismatch;
    return CompositeCheck::Usable;
}

} // namespace taskswin
