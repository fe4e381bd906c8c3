// The archive holds every entry the program asks for, and every picture decodes as the texture
// loaders will decode it.
#include "d3dx/Picture.h"
#include "resource/kreResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Colours handed to ApplyColorKey after decoding; a Wanted with Key 0 is left unkeyed.
constexpr D3DCOLOR KeyRed = 0xFFFF0000, KeyWhite = 0xFFFFFFFF;

struct Wanted {
    std::string Name;
    D3DCOLOR Key = 0;
};

// What LoadTextures, LoadDustSprites and LoadBlurShader ask for, in both resolutions.
std::vector<Wanted> Pictures() {
    std::vector<Wanted> names{{"Mushroom"}, {"Flower", KeyRed}, {"HouseWall"}, {"HouseRoof"}, {"Tree1"}, {"Tree2"},
                              {"Tree3"},    {"Wood"},           {"Stone"},     {"Leaf"},      {"BladeOfGrass"},
                              {"WoodRings"}, {"Bark"},          {"Plant"}};
    // Zero-padded below 10: Crow01 to Crow09, then Crow10 to Crow26.
    for (int i = 1; i <= 26; ++i) names.push_back({(i < 10 ? "Crow0" : "Crow") + std::to_string(i), KeyWhite});
    // Each of these names is wanted twice, at full size and as its _256 copy.
    for (const char* name : {"Ground1", "Ground2", "Ground3", "Wall", "Title", "Code", "Idea", "Music", "Sigil07"}) {
        names.push_back({name});
        names.push_back({std::string(name) + "_256"});
    }
    for (int i = 1; i <= 5; ++i) names.push_back({std::string("Zaz\xF6") + "d" + std::to_string(i), KeyWhite});
    return names;
}

// The first test excludes zero; for 256, 256 & 255 is 0, while 384 & 383 is 256.
bool PowerOfTwo(UINT V) { return V && (V & (V - 1)) == 0; }

class ArchiveTest : public ::testing::Test {
protected:
    // Every test stops at once if the archive cannot be opened, rather than running on an empty
    // resource.
    void SetUp() override { ASSERT_TRUE(Resource.Open(std::string(QUEN_ASSET_DIR) + "/Quenmere.krr")); }

    d3dx::Picture Decode(const std::string& Name, D3DCOLOR Key = 0) {
        d3dx::Picture picture;
        // Entry is one member reused by every read; EXPECT rather than ASSERT lets a loop go on to
        // the other names after one fails.
        EXPECT_TRUE(Resource.ReadByName(Name, Entry)) << Name;
        EXPECT_EQ(d3dx::DecodePicture(Entry.Data.data(), Entry.Data.size(), {}, picture), D3D_OK) << Name;
        if (Key) d3dx::ApplyColorKey(picture, Key);
        return picture;
    }

    static int Transparent(const d3dx::Picture& P) {
        int n = 0;
        // Counts pixels whose alpha byte is zero, made fully clear either by keying or by the
        // picture's own alpha.
        for (std::uint32_t t : P.Pixels) n += (t >> 24) == 0;
        return n;
    }

    TkreResource Resource;
    TkreResourceEntry Entry;
};

TEST_F(ArchiveTest, EveryPictureIsThereAndDecodesAtATextureSize) {
    int jpeg = 0, bmp = 0;
    for (const Wanted& w : Pictures()) {
        SCOPED_TRACE(w.Name);
        const d3dx::Picture p = Decode(w.Name, w.Key);
        // Only the fifth of these pictures is spared the 512 limit on height; it must instead be
        // at least 800 * 5 / 4 = 1000 texels tall.
        const bool scratch = w.Name == std::string("Zaz\xF6") + "d5";
        EXPECT_TRUE(PowerOfTwo(p.Header.Width) && PowerOfTwo(p.Header.Height));
        EXPECT_LE(p.Header.Width, 512u);
        if (scratch) {
            EXPECT_GE(p.Header.Height, 800u * 5 / 4); // covers a 4:5 screen at any width
        } else {
            EXPECT_LE(p.Header.Height, 512u);
        }
        // Booleans add as 0 or 1, so these count the pictures in each file format.
        jpeg += p.Header.FileFormat == d3dx::PictureFileFormat::Jpeg;
        bmp += p.Header.FileFormat == d3dx::PictureFileFormat::Bmp;
        if (w.Name.ends_with("_256")) {
            EXPECT_EQ(p.Header.Width, 256u);
        }
    }
    EXPECT_GT(jpeg, 0);
    EXPECT_GT(bmp, 0); // every decoder the show uses gets used
    // The blur shader's source is an archive entry too, though not a picture.
    EXPECT_TRUE(Resource.ReadByName("pshBlur", Entry));
}

TEST_F(ArchiveTest, HighResolutionPicturesAre512) {
    for (const char* name : {"Ground1", "Ground2", "Ground3", "Wall", "Title", "Code", "Idea", "Music", "Sigil07"}) {
        const d3dx::Picture p = Decode(name);
        EXPECT_EQ(p.Header.Width, 512u) << name;
        EXPECT_EQ(p.Header.Height, 512u) << name;
    }
}

TEST_F(ArchiveTest, TransparentPicturesCarryAlpha) {
    for (const char* name : {"Tree1", "Tree2", "Tree3", "Leaf", "BladeOfGrass", "Plant"}) {
        const d3dx::Picture p = Decode(name);
        EXPECT_TRUE(p.Header.HasAlpha) << name;
        // More than a fifth of the pixels are clear, but not all of them: a 256 × 256 picture
        // needs over 13107 transparent pixels and under 65536.
        EXPECT_GT(Transparent(p), static_cast<int>(p.Pixels.size() / 5)) << name;
        EXPECT_LT(Transparent(p), static_cast<int>(p.Pixels.size())) << name;
    }
}

TEST_F(ArchiveTest, FlowerBackgroundIsKeyedAwayWithoutRedFringes) {
    const d3dx::Picture p = Decode("Flower", KeyRed);
    const UINT w = p.Header.Width, h = p.Header.Height;
    for (UINT i = 0; i < w; ++i) // the whole border is background
        for (UINT j : {0u, h - 1}) {
            EXPECT_EQ(p.Pixels[j * w + i] >> 24, 0u);
            EXPECT_EQ(p.Pixels[i * w + j] >> 24, 0u);
        }
    int reddish = 0;
    for (std::uint32_t t : p.Pixels) {
        if ((t >> 24) == 0) continue;
        const int r = (t >> 16) & 0xFF, g = (t >> 8) & 0xFF, b = t & 0xFF;
        reddish += r > 200 && g < 120 && b < 120; // a petal blended into the key
    }
    EXPECT_EQ(reddish, 0);
    EXPECT_GT(Transparent(p), static_cast<int>(p.Pixels.size() / 4));
    EXPECT_LT(Transparent(p), static_cast<int>(p.Pixels.size() * 3 / 4));
}

// Row of the wire: 46 % of the picture's height from the bottom.
TEST_F(ArchiveTest, CrowSitsOnTheWireAndFliesOutOfThePicture) {
    for (int f = 1; f <= 26; ++f) {
        const std::string name = (f < 10 ? "Crow0" : "Crow") + std::to_string(f);
        SCOPED_TRACE(name);
        const d3dx::Picture p = Decode(name, KeyWhite);
        EXPECT_EQ(p.Header.Width * 2, p.Header.Height);
        int opaque = 0, nearWhite = 0, onWire = 0, above = 0;
        // Counted from the top, 54 % down in truncating unsigned arithmetic: 256 * 54 / 100 = 138
        // for a picture 256 rows tall.
        const int wireRow = static_cast<int>(p.Header.Height * 54 / 100);
        for (UINT y = 0; y < p.Header.Height; ++y)
            for (UINT x = 0; x < p.Header.Width; ++x) {
                const std::uint32_t t = p.Pixels[y * p.Header.Width + x];
                if ((t >> 24) == 0) continue;
                ++opaque;
                // In that example, rows 135 to 141 count as on the wire.
                onWire += std::abs(static_cast<int>(y) - wireRow) <= 3;
                above += static_cast<int>(y) < wireRow;
                // Any channel above 160 counts, so even a faintly whitened edge pixel fails the
                // frame.
                nearWhite += ((t >> 16) & 0xFF) > 160 || ((t >> 8) & 0xFF) > 160 || (t & 0xFF) > 160;
            }
        EXPECT_EQ(nearWhite, 0); // no edge blended towards the key
        // Only the first and last frames are checked for position; the frames between need only
        // have no whitened edge.
        if (f == 1) {
            EXPECT_GT(opaque, 1000);
            EXPECT_GT(onWire, 10);            // the feet grip the wire
            EXPECT_GT(above, opaque * 8 / 10); // the bird sits on it, only its tail hangs below
        }
        if (f == 26) {
            EXPECT_EQ(opaque, 0); // gone out of the picture
        }
    }
}

TEST_F(ArchiveTest, DustIsDarkOnTheKeyedWhite) {
    for (int k = 1; k <= 5; ++k) {
        const std::string name = std::string("Zaz\xF6") + "d" + std::to_string(k);
        SCOPED_TRACE(name);
        const d3dx::Picture p = Decode(name, KeyWhite);
        const int transparent = Transparent(p);
        // More than half of each picture is keyed away, yet some pixels stay opaque.
        EXPECT_GT(transparent, static_cast<int>(p.Pixels.size() / 2));
        EXPECT_LT(transparent, static_cast<int>(p.Pixels.size()));
        // The fifth picture is the tall one tested above, so only the first four must keep their
        // longer side within 64 to 128 texels.
        if (k <= 4) {
            EXPECT_GE(std::max(p.Header.Width, p.Header.Height), 64u);
            EXPECT_LE(std::max(p.Header.Width, p.Header.Height), 128u);
        }
    }
}

} // namespace
