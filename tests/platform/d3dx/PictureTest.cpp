/*
 * Tests `d3dx::DecodePicture` and `ReadPictureHeader` against BMP, PNG and JPEG files from the
 * fixtures and from SDL. BMP and PNG must decode exactly; JPEG must decode within small channel
 * bounds. The tests also cover CMYK and YCCK inks, colour keying with `ApplyColorKey`, and a set
 * of truncated, oversized and garbage inputs. Each of those inputs must fail with
 * D3DXERR_INVALIDDATA and leave no pixels behind.
 */
#include "d3dx/Picture.h"
#include "PictureFixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace fixtures;

namespace {

// Uses EXPECT rather than ASSERT so the picture is still returned on a mismatch, and uses the
// default limits.
d3dx::Picture Decode(const Bytes& bytes, HRESULT expected = D3D_OK) {
    d3dx::Picture picture;
    EXPECT_EQ(d3dx::DecodePicture(bytes.data(), bytes.size(), d3dx::PictureLimits{}, picture), expected);
    return picture;
}

// Looks at all four bytes, alpha included. Example: 0xFF4080C0 against 0xFF4183C0 differs by 3, in
// green.
int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

struct SizeCase {
    int Width, Height;
};

class PictureSizes : public ::testing::TestWithParam<SizeCase> {};

// 24-bit BMP is lossless and has no alpha. Because Pattern is opaque, exact equality shows that
// the decoder fills alpha with 0xFF.
TEST_P(PictureSizes, BmpDecodesExactly) {
    const auto [w, h] = GetParam();
    const Pixels pixels = Pattern(w, h);
    const d3dx::Picture picture = Decode(EncodeBmp24(w, h, pixels));
    EXPECT_EQ(picture.Header.Width, UINT(w));
    EXPECT_EQ(picture.Header.Height, UINT(h));
    EXPECT_EQ(picture.Header.FileFormat, d3dx::PictureFileFormat::Bmp);
    EXPECT_FALSE(picture.Header.HasAlpha);
    EXPECT_EQ(picture.Pixels, pixels);
}

TEST_P(PictureSizes, PngDecodesExactlyWithAndWithoutAlpha) {
    const auto [w, h] = GetParam();
    Pixels pixels = Pattern(w, h);
    EXPECT_EQ(Decode(EncodePng(w, h, pixels, false)).Pixels, pixels);
    // Gives each texel its own alpha, i × 29 mod 256 (texel 9 gets 5, texel 0 gets 0). Exact
    // equality therefore shows that colours are not scaled by alpha.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFF) | std::uint32_t(i * 29 % 256) << 24;
    const d3dx::Picture picture = Decode(EncodePng(w, h, pixels, true));
    EXPECT_TRUE(picture.Header.HasAlpha);
    EXPECT_EQ(picture.Header.FileFormat, d3dx::PictureFileFormat::Png);
    EXPECT_EQ(picture.Pixels, pixels); // straight alpha, not premultiplied
}

// A flat colour keeps JPEG's loss small, so each channel must land within 3 of the source.
TEST_P(PictureSizes, JpegDecodesToItsSizeOpaque) {
    const auto [w, h] = GetParam();
    const Pixels pixels(std::size_t(w) * h, 0xFF4080C0u);
    const d3dx::Picture picture = Decode(EncodeJpeg(w, h, pixels));
    EXPECT_EQ(picture.Header.Width, UINT(w));
    EXPECT_EQ(picture.Header.Height, UINT(h));
    EXPECT_EQ(picture.Header.FileFormat, d3dx::PictureFileFormat::Jpeg);
    ASSERT_EQ(picture.Pixels.size(), pixels.size());
    for (std::uint32_t texel : picture.Pixels)
        EXPECT_LE(MaxChannelDifference(texel, 0xFF4080C0u), 3);
}

// Four-ink JPEGs come out as light: red = (1 - C) × (1 - K), and so on. Adobe's files store the
// inks inverted (255 is no ink), files without its marker store them straight.
struct InkCase {
    // Name labels the trace; Ycck stores the inks as YCCK; Adobe writes Adobe's marker and
    // therefore inverted inks.
    const char* Name;
    bool Ycck, Adobe;
};

// Expected colours follow the rule above. For inks 64, 128, 191, 51: K leaves 204/255, so red 191
// × 0.8 = 153 (0x99), green 127 × 0.8 = 102 (0x66), blue 64 × 0.8 = 51 (0x33). Half black, 128,
// gives 127 (0x7F).
TEST(JpegInks, CmykAndYcckDecodeToTheirColours) {
    struct Colour {
        std::uint8_t C, M, Y, K;
        std::uint32_t Expected;
    };
    const Colour colours[] = {
        {0, 0, 0, 0, 0xFFFFFFFFu},   {255, 0, 0, 0, 0xFF00FFFFu}, {0, 255, 255, 0, 0xFFFF0000u},
        {0, 0, 0, 255, 0xFF000000u}, {0, 0, 0, 128, 0xFF7F7F7Fu}, {64, 128, 191, 51, 0xFF996633u},
    };
    for (const InkCase& c : {InkCase{"Adobe CMYK", false, true}, InkCase{"plain CMYK", false, false},
                             InkCase{"YCCK", true, true}}) {
        for (const Colour& colour : colours) {
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(colour.Expected));
            // Adobe files store each ink inverted, so XOR with 0xFF turns 64 into 191. The YCCK
            // case always has the marker and is inverted too.
            const std::uint8_t flip = c.Adobe ? 0xFF : 0;
            Bytes inks;
            // A flat 16 × 16 block keeps the encoding loss small enough for a tolerance of 2.
            for (int texel = 0; texel < 16 * 16; ++texel)
                for (std::uint8_t ink : {colour.C, colour.M, colour.Y, colour.K})
                    inks.push_back(ink ^ flip);
            const d3dx::Picture picture = Decode(EncodeJpegInks(16, 16, inks, c.Ycck, c.Adobe));
            EXPECT_EQ(picture.Header.FileFormat, d3dx::PictureFileFormat::Jpeg);
            EXPECT_FALSE(picture.Header.HasAlpha);
            ASSERT_EQ(picture.Pixels.size(), 256u);
            for (std::uint32_t texel : picture.Pixels)
                ASSERT_LE(MaxChannelDifference(texel, colour.Expected), 2) << std::hex << texel;
        }
    }
}

TEST(JpegInks, AFourInkPictureOfManyTexelsKeepsItsLayout) {
    // Left half cyan, right half black, in a picture of odd size.
    const int w = 37, h = 21;
    Bytes inks;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (std::uint8_t ink : {x < 16 ? 255 : 0, 0, 0, x < 16 ? 0 : 255})
                inks.push_back(std::uint8_t(255 - ink));
    // Inks were stored as 255 - ink, the inverted form that goes with the Adobe marker passed
    // here. Columns 2 and 30 lie well away from the edge at 16, where lossy blocks blend the two
    // halves.
    const d3dx::Picture picture = Decode(EncodeJpegInks(w, h, inks, false, true));
    ASSERT_EQ(picture.Header.Width, UINT(w));
    ASSERT_EQ(picture.Header.Height, UINT(h));
    for (int y = 0; y < h; ++y) {
        EXPECT_LE(MaxChannelDifference(picture.Pixels[std::size_t(y) * w + 2], 0xFF00FFFFu), 8) << y;
        EXPECT_LE(MaxChannelDifference(picture.Pixels[std::size_t(y) * w + 30], 0xFF000000u), 8) << y;
    }
    // A YCCK file cut in half must be refused and leave the picture with no pixels.
    Bytes cut = EncodeJpegInks(w, h, inks, true, true);
    cut.resize(cut.size() / 2);
    d3dx::Picture refused;
    EXPECT_EQ(d3dx::DecodePicture(cut.data(), cut.size(), d3dx::PictureLimits{}, refused),
              D3DXERR_INVALIDDATA);
    EXPECT_TRUE(refused.Pixels.empty());
}

// 1 × 1 is the smallest picture. Widths 3 and 17 give BMP rows of 9 and 51 bytes, which need
// padding to 12 and 52; width 64 needs none.
INSTANTIATE_TEST_SUITE_P(OneByOneAndOdd, PictureSizes,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{3, 5}, SizeCase{17, 9}, SizeCase{64, 2}));

// The header read must report size and alpha straight from the file's header.
TEST(PictureHeader, ReportsSizeWithoutDecoding) {
    const Bytes png = EncodePng(13, 7, Pattern(13, 7), true);
    d3dx::PictureHeader header;
    ASSERT_EQ(d3dx::ReadPictureHeader(png.data(), png.size(), d3dx::PictureLimits{}, header), D3D_OK);
    EXPECT_EQ(header.Width, 13u);
    EXPECT_EQ(header.Height, 7u);
    EXPECT_TRUE(header.HasAlpha);
}

// The key is compared with the whole texel, alpha included; keyed texels become 0x00000000 and
// their neighbours keep their colour.
TEST(ColorKey, BmpRedTexelsBecomeTransparentBlack) {
    // The keyed texels include the first texel, 0, and the last one, 19, of the 5 × 4 picture. A
    // BMP decodes opaque, so its red texels equal the key with alpha 0xFF.
    Pixels pixels = Pattern(5, 4);
    pixels[0] = pixels[7] = pixels[19] = 0xFFFF0000u;
    d3dx::Picture picture = Decode(EncodeBmp24(5, 4, pixels));
    d3dx::ApplyColorKey(picture, 0xFFFF0000u);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(picture.Pixels[i], pixels[i] == 0xFFFF0000u ? 0u : pixels[i]) << "texel " << i;
}

TEST(ColorKey, PngKeyIncludesAlpha) {
    Pixels pixels = Pattern(4, 4);
    pixels[5] = 0xFFFFFFFFu;
    pixels[6] = 0x80FFFFFFu; // white, but half transparent: not the key
    d3dx::Picture picture = Decode(EncodePng(4, 4, pixels, true));
    d3dx::ApplyColorKey(picture, 0xFFFFFFFFu);
    EXPECT_EQ(picture.Pixels[5], 0u);
    EXPECT_EQ(picture.Pixels[6], 0x80FFFFFFu);
    EXPECT_EQ(picture.Pixels[4], pixels[4]);
    EXPECT_EQ(picture.Pixels[9], pixels[9]);
}

TEST(ColorKey, JpegTexelsEqualToTheKeyOnly) {
    // JPEG is lossy: the key is a colour the decoder really produces, taken from a flat block.
    Pixels pixels(16 * 16, 0xFF20A040u);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            pixels[std::size_t(y) * 16 + x] = 0xFFFFFFFFu;
    // At quality 100 the flat green half decodes to one colour in most of its 128 texels. Only 32
    // exact matches are required.
    const Bytes jpeg = EncodeJpeg(16, 16, pixels, 100);
    const d3dx::Picture original = Decode(jpeg);
    // The key is read from the decoded texel 0, so it matches the decoder's output even though
    // JPEG is lossy.
    const std::uint32_t key = original.Pixels[0];
    d3dx::Picture keyed = original;
    d3dx::ApplyColorKey(keyed, key);
    int keyedCount = 0;
    for (std::size_t i = 0; i < original.Pixels.size(); ++i) {
        if (original.Pixels[i] == key) {
            EXPECT_EQ(keyed.Pixels[i], 0u);
            ++keyedCount;
        } else {
            EXPECT_EQ(keyed.Pixels[i], original.Pixels[i]);
        }
    }
    EXPECT_GE(keyedCount, 32);
}

// Name becomes the test's name through the generator below, so it may contain only letters and
// digits. Make builds the bytes when the test runs.
struct BadCase {
    std::string Name;
    std::function<Bytes()> Make;
};

class BadPictures : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPictures, FailCleanly) {
    const Bytes bytes = GetParam().Make();
    d3dx::Picture picture;
    EXPECT_EQ(d3dx::DecodePicture(bytes.data(), bytes.size(), d3dx::PictureLimits{}, picture),
              D3DXERR_INVALIDDATA);
    EXPECT_TRUE(picture.Pixels.empty());
    // The header read on the same corrupt bytes is run only to show that it returns. Its result is
    // not checked, because some corruptions sit past the header.
    d3dx::PictureHeader header;
    (void)d3dx::ReadPictureHeader(bytes.data(), bytes.size(), d3dx::PictureLimits{}, header);
}

// Keeps the first half, which cuts the file off inside its pixel data.
Bytes Truncated(Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// Little-endian, to overwrite fields of a BMP header.
void Put32At(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// A bitwise, reflected CRC with its start value and result inverted. The `0u - (crc & 1)` term is
// all ones only when the low bit is set, so the polynomial is applied only then.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Offsets 18 and 22 are the width and height in the info header, which starts at byte 14 after its
// 4-byte size. The file declares 100000 × 100000 texels but holds only 2 × 2.
Bytes HugeBmp() {
    Bytes bmp = EncodeBmp24(2, 2, Pattern(2, 2));
    Put32At(bmp, 18, 100000);
    Put32At(bmp, 22, 100000);
    return bmp;
}

Bytes HugePng() {
    Bytes png = EncodePng(2, 2, Pattern(2, 2), false);
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC after its 13 data bytes.
    auto putBigEndian = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = std::uint8_t(v >> (24 - 8 * i));
    };
    putBigEndian(16, 100000);
    putBigEndian(20, 100000);
    // The CRC is recomputed over the chunk type and the 13 data bytes (17 bytes from offset 12)
    // and stored at 16 + 13 = 29. A decoder must therefore reject the declared size, not a
    // checksum mismatch.
    putBigEndian(29, Crc32(png.data() + 12, 17));
    return png;
}

Bytes HugeJpeg() {
    Bytes jpeg = EncodeJpeg(8, 8, Pattern(8, 8));
    // Starts past the 2-byte start marker; the bound keeps i + 8 inside the file. After the two
    // length bytes and the precision byte, height is at i + 5 and width at i + 7; both become
    // 65535.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // SOF0: length, precision, height, width
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
            break;
        }
    return jpeg;
}

Bytes BmpRowsMissing() {
    Bytes bmp = EncodeBmp24(4, 4, Pattern(4, 4));
    // Bottom-up rows are read from the end of the header, so the decoder runs out of data long
    // before it has 400 rows.
    Put32At(bmp, 22, 400); // 400 rows declared, 4 present
    return bmp;
}

// A fixed seed makes the noise the same on every run; each byte is the top byte of the updated
// state.
Bytes Garbage() {
    Bytes bytes(300);
    std::uint32_t state = 12345;
    for (auto& b : bytes)
        b = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
}

// The signature overwrites the first bytes so that the format is recognised and the matching
// decoder meets the garbage. The signature must be at most 300 bytes.
Bytes GarbageAfterSignature(Bytes signature) {
    Bytes bytes = Garbage();
    std::copy(signature.begin(), signature.end(), bytes.begin());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Corrupt, BadPictures,
    ::testing::Values(BadCase{"TruncatedBmp", [] { return Truncated(EncodeBmp24(9, 9, Pattern(9, 9))); }},
                      BadCase{"TruncatedPng", [] { return Truncated(EncodePng(9, 9, Pattern(9, 9), true)); }},
                      BadCase{"TruncatedJpeg", [] { return Truncated(EncodeJpeg(32, 32, Pattern(32, 32))); }},
                      BadCase{"Garbage", Garbage},
                      BadCase{"GarbageBmp",
                              [] {
                                  return GarbageAfterSignature({'B', 'M'});
                              }},
                      BadCase{"GarbageJpeg",
                              [] {
                                  return GarbageAfterSignature({0xFF, 0xD8, 0xFF});
                              }},
                      BadCase{"GarbagePng",
                              [] {
                                  return GarbageAfterSignature({0x89, 'P', 'N', 'G', 13, 10, 26, 10});
                              }},
                      BadCase{"HugeBmp", HugeBmp}, BadCase{"HugePng", HugePng}, BadCase{"HugeJpeg", HugeJpeg},
                      BadCase{"BmpRowsMissing", BmpRowsMissing}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.Name; });

// No data at all counts as a bad call, not as bad data.
TEST(BadPictures, EmptyInputIsAnInvalidCall) {
    d3dx::Picture picture;
    EXPECT_EQ(d3dx::DecodePicture(nullptr, 0, d3dx::PictureLimits{}, picture), D3DERR_INVALIDCALL);
}

// The 20 × 10 picture is refused under 16 × 16 limits but decodes under 20 × 10, so a picture
// exactly at the limit passes.
TEST(BadPictures, LargerThanTheLimitIsRefused) {
    const Bytes png = EncodePng(20, 10, Pattern(20, 10), false);
    d3dx::Picture picture;
    EXPECT_EQ(d3dx::DecodePicture(png.data(), png.size(), d3dx::PictureLimits{16, 16}, picture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(d3dx::DecodePicture(png.data(), png.size(), d3dx::PictureLimits{20, 10}, picture), D3D_OK);
}

} // namespace

namespace {

// A BMP of the given SDL surface format, written by SDL itself.
Bytes SdlBmp(Uint32 format, int w, int h) {
    // EXPECT rather than ASSERT, because gtest's ASSERT can't be used in a function that returns a
    // value; a failure returns an empty buffer instead.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format);
    EXPECT_NE(surface, nullptr);
    if (!surface) return {};
    // Paletted surfaces get 256 distinct colours, so every index the fill below writes has a
    // colour to map to.
    if (surface->format->palette) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {Uint8(i * 7), Uint8(255 - i), Uint8(i * 3), 255};
        SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
    }
    SDL_LockSurface(surface);
    auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
    // The fill covers the whole pitch, padding included, with bytes that vary in x and y.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < surface->pitch; ++x)
            bytes[y * surface->pitch + x] = std::uint8_t(x * 31 + y * 17 + x * y);
    SDL_UnlockSurface(surface);
    // w × h × 4 covers 32-bit texels; the extra 4096 bytes hold the headers and a 256-entry
    // palette.
    Bytes out(std::size_t(w) * h * 4 + 4096);
    SDL_RWops* stream = SDL_RWFromMem(out.data(), int(out.size()));
    EXPECT_EQ(SDL_SaveBMP_RW(surface, stream, 0), 0) << SDL_GetError();
    // The stream position after saving is the number of bytes written, so the buffer is cut to the
    // file.
    out.resize(std::size_t(SDL_RWtell(stream)));
    SDL_RWclose(stream);
    SDL_FreeSurface(surface);
    return out;
}

// What SDL's own surface conversion makes of the file, opaque where the file has no alpha.
Pixels SdlConverted(const Bytes& bmp) {
    // Passing 1 makes SDL close the memory stream itself. A failed load returns no pixels, which
    // the size check in the test reports.
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), int(bmp.size())), 1);
    if (!loaded) return {};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    Pixels pixels(std::size_t(argb->w) * argb->h);
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&pixels[std::size_t(y) * argb->w],
                    static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch,
                    std::size_t(argb->w) * 4);
    // Without an alpha mask, SDL's conversion leaves the alpha byte unset. It is forced to opaque
    // here because that is what the decoder reports for such files.
    if (loaded->format->Amask == 0)
        for (auto& texel : pixels)
            texel |= 0xFF000000u;
    SDL_FreeSurface(argb);
    SDL_FreeSurface(loaded);
    return pixels;
}

} // namespace

// For each depth, SDL writes a 13 × 7 BMP, and the decoder must match SDL's own ARGB conversion of
// it texel for texel. Only the 32-bit file reports alpha.
TEST(Bmp, EveryDepthDecodesAsSdlConvertsIt) {
    const struct {
        const char* Name;
        Uint32 Format;
        bool Alpha;
    } Cases[] = {
        {"8-bit palette", SDL_PIXELFORMAT_INDEX8, false},
        {"16-bit 565", SDL_PIXELFORMAT_RGB565, false},
        {"24-bit", SDL_PIXELFORMAT_BGR24, false},
        {"32-bit with alpha", SDL_PIXELFORMAT_ARGB8888, true},
    };
    for (const auto& Case : Cases) {
        const Bytes bmp = SdlBmp(Case.Format, 13, 7);
        const Pixels expected = SdlConverted(bmp);
        ASSERT_EQ(expected.size(), 13u * 7u) << Case.Name;
        const d3dx::Picture picture = Decode(bmp);
        EXPECT_EQ(picture.Header.HasAlpha, Case.Alpha) << Case.Name;
        EXPECT_EQ(picture.Pixels, expected) << Case.Name;
    }
}
