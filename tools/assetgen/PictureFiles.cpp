/*
 * Encodes an Image as PNG, BMP or JPEG bytes in memory. Each encoder first converts the picture to
 * 8-bit RGB or RGBA rows, top-down, then hands them to libpng, SDL or the JPEG writer. PNG output
 * goes through a write callback that appends to a vector. BMP output goes into a memory stream
 * over a vector sized in advance, which is then cut to the bytes written.
 */
#include "PictureFiles.h"

#include "JpegWriter.h"

#include <SDL.h>
#include <png.h>

#include <stdexcept>
#include <string>

namespace {

void AppendPngBytes(png_structp Png, png_bytep Data, png_size_t Length) {
    // The io pointer is the out vector registered below with png_set_write_fn.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(Png));
    out->insert(out->end(), Data, Data + Length);
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Image& Picture, bool WithAlpha) {
    const std::vector<std::uint8_t> pixels = WithAlpha ? ToRgba8(Picture) : ToRgb8(Picture);
    const std::size_t stride = static_cast<std::size_t>(Picture.Width()) * (WithAlpha ? 4 : 3);
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this point, where setjmp then returns non-zero.
    // Both structs are freed before throwing, and because this comes before any other libpng call,
    // every later error lands here.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(Picture.Width()), static_cast<png_uint_32>(Picture.Height()), 8,
                 WithAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Maximum zlib compression: the smallest files at the slowest speed.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < Picture.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> EncodeBmp(const Image& Picture) {
    std::vector<std::uint8_t> rgb = ToRgb8(Picture);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), Picture.Width(), Picture.Height(), 24,
                                                              Picture.Width() * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) throw std::runtime_error(std::string("BMP surface: ") + SDL_GetError());
    // Header, then rows padded to four bytes: the exact size the writer needs.
    const std::size_t rowBytes = (static_cast<std::size_t>(Picture.Width()) * 3 + 3) & ~std::size_t(3);
    // 1024 bytes cover the BMP headers, and each row is padded to four bytes; a width of 5 gives
    // 15 bytes, padded to 16.
    std::vector<std::uint8_t> out(1024 + rowBytes * Picture.Height());
    // A memory stream over a fixed buffer cannot grow, so the buffer must be large enough
    // beforehand.
    SDL_RWops* stream = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    const int result = SDL_SaveBMP_RW(surface, stream, 0);
    const Sint64 written = SDL_RWtell(stream);
    SDL_RWclose(stream);
    SDL_FreeSurface(surface);
    const bool failed = result != 0 || written <= 0;
    // The message is copied into a string before SDL_TLSCleanup frees the buffer that holds it.
    const std::string error = failed ? SDL_GetError() : "";
    // SDL keeps an error buffer per thread and frees it only for the threads it started itself;
    // this runs on the generator's workers.
    SDL_TLSCleanup();
    if (failed) throw std::runtime_error("BMP encoding: " + error);
    // The buffer is cut to the bytes SDL actually wrote.
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::vector<std::uint8_t> EncodeJpegPicture(const Image& Picture, int Quality) {
    return EncodeJpeg(ToRgb8(Picture), Picture.Width(), Picture.Height(), Quality);
}
