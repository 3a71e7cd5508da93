// JPEG through libjpeg-turbo, PNG through libpng's simplified interface.

#include "imaging/image.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <png.h>

namespace imaging {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back to the caller.
struct JpegError {
    // Must stay the first member: JpegErrorExit casts libjpeg's pointer to this manager back to
    // the whole JpegError.
    jpeg_error_mgr manager;
    // Filled by setjmp before the first libjpeg call that can fail; the function that called
    // setjmp must still be running when the jump comes.
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    // The message is formatted before the jump, because the landing code destroys the libjpeg
    // object it is built from.
    info->err->format_message(info, error->text);
    std::longjmp(error->jump, 1);
}

// Stands in for libjpeg's own handler when saving, so warnings and trace messages are not printed
// to stderr.
void JpegSilent(j_common_ptr, int) {}

// Corrupt or truncated data is only a warning to libjpeg, which then invents the missing rows: a
// damaged picture is refused here instead of shown half grey.
void JpegStrict(j_common_ptr info, int level) {
    // libjpeg passes -1 for a warning and 0 or more for trace messages, so traces go by and a
    // warning ends the decoding.
    if (level < 0)
        JpegErrorExit(info);
}

// Memory the decoder may use besides the picture itself; bounds what a hostile file can ask for.
constexpr long kJpegWorkMemory = 256L << 20;

// Closes the file on each way out of SaveJpeg. The result of fclose is lost here, which is why
// SaveJpeg flushes and checks before it reports success.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr)
            std::fclose(f);
    }
};

} // namespace

bool Image::DecodeJpeg(std::span<const uint8_t> data) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegStrict;
    // setjmp returns 0 at first; an error in a later libjpeg call lands here with 1. Rows may be
    // half filled by then, so the picture is cleared.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        Clear();
        return Fail(std::string("JPEG: ") + error.text);
    }
    jpeg_create_decompress(&info);
    // Possible only after jpeg_create_decompress, which sets up info.mem.
    info.mem->max_memory_to_use = kJpegWorkMemory;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The header alone gives the size, so an oversized picture is refused before its pixels are
    // allocated.
    if (!DecodedSizeAllowed(info.image_width, info.image_height, data.size())) {
        jpeg_destroy_decompress(&info);
        return Fail("JPEG: image size refused");
    }
    // Must stand between jpeg_read_header, which sets a default, and jpeg_start_decompress, which
    // acts on it. BGR is the byte order of the pixel buffer, so rows need no conversion
    // afterwards.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 ||
        !Allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height))) {
        jpeg_destroy_decompress(&info);
        Clear();
        return Fail("JPEG: cannot hold the decoded picture");
    }
    // jpeg_read_scanlines advances output_scanline itself and writes straight into the image's
    // row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = Row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool Image::SaveJpeg(const std::filesystem::path& path, int quality) {
    if (!IsValid())
        return Fail("no image to save");
    // Tested before fopen, which would already have emptied an existing file.
    if (width_ > JPEG_MAX_DIMENSION || height_ > JPEG_MAX_DIMENSION)
        return Fail("image too large for JPEG");
    // Created before setjmp, so a jump back does not skip its destructor and the file is closed
    // after an error too.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return Fail("cannot write " + path.string());
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilent;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return Fail(std::string("JPEG: ") + error.text);
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(width_);
    info.image_height = static_cast<JDIMENSION>(height_);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = Row(static_cast<int>(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered bytes may fail to reach the disk only now, for example when it is full.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        return Fail("cannot write " + path.string());
    error_.clear();
    return true;
}

bool Image::DecodePng(std::span<const uint8_t> data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        return Fail(std::string("PNG: ") + png.message);
    if (!DecodedSizeAllowed(png.width, png.height, data.size())) {
        png_image_free(&png);
        return Fail("PNG: image size refused");
    }
    // Chosen between the two read calls: libpng converts whatever the file holds to 8-bit BGR
    // without alpha.
    png.format = PNG_FORMAT_BGR;
    if (!Allocate(static_cast<int>(png.width), static_cast<int>(png.height))) {
        png_image_free(&png);
        // Allocate has already set the error text.
        return false;
    }
    // Transparent pixels are blended onto white, since the image has no alpha channel.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&png, &white, pixels_.data(), static_cast<png_int_32>(RowBytes()), nullptr)) {
        Clear();
        return Fail(std::string("PNG: ") + png.message);
    }
    return true;
}

bool Image::SavePng(const std::filesystem::path& path) {
    if (!IsValid())
        return Fail("no image to save");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width_);
    png.height = static_cast<png_uint_32>(height_);
    png.format = PNG_FORMAT_BGR;
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels_.data(), static_cast<png_int_32>(RowBytes()),
                                 nullptr))
        return Fail(std::string("PNG: ") + png.message);
    error_.clear();
    return true;
}

} // namespace imaging
