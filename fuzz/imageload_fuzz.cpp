// Loading preview pictures: any bytes as JPEG or PNG decode or fail with an error text, never past the
// image size limit nor past the pixels their bytes can hold; a decoded picture survives the preview
// operations.

#include "imaging/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    imaging::Image image;
    if (!image.LoadFromMemory(std::span<const uint8_t>(data, size))) {
        if (image.IsValid() || image.LastError().empty())
            __builtin_trap();
        return 0;
    }
    if (!imaging::Image::DecodedSizeAllowed(image.Width(), image.Height(), size))
        __builtin_trap();
    if (int64_t{image.Width()} * image.Height() < (1 << 20)) {
        image.Rotate180();
        image.Resample(image.Width() / 2 + 1, image.Height() / 2 + 1);
        image.Expand(6, 6, 6, 6, imaging::Rgb{250, 255, 245});
        image.GaussianBlur(6);
    }
    return 0;
}
