/*
 * Writes one frame as a PNG: the first three bytes of each RGBA pixel are packed into an RGB
 * buffer, the file is opened and encoded through libpng's simplified write interface with fast
 * compression, then flushed and closed by hand so that any write error throws CaptureError, and
 * the answer is the file's size taken from its final position.
 */
#include "capture/PngWriter.h"

#include "capture/FrameSink.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace capture {

namespace {

struct FileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};

struct ImageFreer {
    void operator()(png_image* Image) const { png_image_free(Image); }
};

std::string Reason() {
    return std::strerror(errno);
}

} // namespace

std::uint64_t WritePng(const std::string& Path, int Width, int Height, const std::uint8_t* Rgba) {
    const std::size_t pixels = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
    std::vector<std::uint8_t> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        std::memcpy(&rgb[i * 3], &Rgba[i * 4], 3);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(Path.c_str(), "wb"));
    if (!file) throw CaptureError(Path + ": " + Reason());

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = PNG_FORMAT_RGB;
    // Frames come by the thousand: a lighter compression keeps the capture fast.
    image.flags = PNG_IMAGE_FLAG_FAST;
    {
        // The guard frees libpng's working state both on success and when the write below throws,
        // before the file is closed.
        std::unique_ptr<png_image, ImageFreer> guard(&image);
        if (!png_image_write_to_stdio(&image, file.get(), 0, rgb.data(), Width * 3, nullptr))
            throw CaptureError(Path + ": " + image.message);
    }
    if (std::fflush(file.get()) != 0) throw CaptureError(Path + ": " + Reason());
    const long size = std::ftell(file.get());
    // Released first so that FileCloser does not close it a second time; closing it here lets a
    // failed close throw.
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0) throw CaptureError(Path + ": " + Reason());
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

} // namespace capture
