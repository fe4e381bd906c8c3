/*
 * Builds the assets that go into the resource archive: each job paints a picture, or produces
 * shader text, and encodes it as JPEG, PNG or BMP with a resource kind and a compression flag.
 * Alongside the encoded bytes, each asset keeps the picture as the texture loader will see it,
 * with any colour key made transparent. BuildAssets runs the jobs on up to four threads and joins
 * their results in job order, so the archive layout never depends on timing.
 */
#include "Archive.h"

#include "BlurShader.h"
#include "PictureFiles.h"
#include "Pictures.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

enum class Format { Png, Jpeg, Bmp };

// The picture as the texture loader will see it: texels equal to the key become transparent.
Image Keyed(Image Picture, std::uint32_t Key) {
    // The low 24 bits of Key give the colour. Channels are compared after ToByte, so colours that
    // map to the same bytes match; alpha is ignored, and matches become fully transparent black.
    const Colour k = Rgb(static_cast<int>(Key & 0xFFFFFF));
    Picture.ForEach([&](int, int, Colour& c) {
        if (ToByte(c.R) == ToByte(k.R) && ToByte(c.G) == ToByte(k.G) && ToByte(c.B) == ToByte(k.B)) c = {0, 0, 0, 0};
    });
    return Picture;
}

// A Key of 0 means no keying, so pure black cannot serve as a key.
Asset PictureAsset(const std::string& Name, const Image& Picture, Format F, std::uint32_t Key = 0) {
    Asset a;
    a.Item.Name = Name;
    switch (F) {
    case Format::Png:
        a.Item.Kind = ResourceKindData;
        a.Item.Data = EncodePng(Picture, true);
        a.Item.Compressed = false; // already deflated
        break;
    case Format::Jpeg:
        a.Item.Kind = ResourceKindJpeg;
        a.Item.Data = EncodeJpegPicture(Picture, 90);
        // Like PNG, JPEG is stored as is, here at quality 90.
        a.Item.Compressed = false;
        break;
    case Format::Bmp:
        a.Item.Kind = ResourceKindBitmap;
        a.Item.Data = EncodeBmp(Picture);
        // Only BMP data is marked for compression.
        a.Item.Compressed = true;
        break;
    }
    // Keying touches only the kept picture; the encoded data keeps the original colours.
    a.Picture = Key ? Keyed(Picture, Key) : Picture;
    return a;
}

// The nine pictures that come in two sizes: 512 under the plain name, 256 under "_256".
std::vector<Asset> TwoSizes(const std::string& Name, const Image& Picture) {
    // The 256 version is resized from the same painted picture, and both sizes are JPEG.
    return {PictureAsset(Name, Picture, Format::Jpeg), PictureAsset(Name + "_256", Resize(Picture, 256, 256), Format::Jpeg)};
}

using Job = std::function<std::vector<Asset>()>;

// The jobs in archive order. The lettering shares one FreeType face and so stays in one job.
std::vector<Job> Jobs() {
    // The order of this vector is the archive order that BuildAssets keeps.
    std::vector<Job> jobs{
        [] { return std::vector{PictureAsset("Mushroom", PaintMushroom(), Format::Jpeg)}; },
        [] { return std::vector{PictureAsset("Flower", PaintFlower(), Format::Bmp, KeyRed)}; },
        [] { return std::vector{PictureAsset("HouseWall", PaintHouseWall(), Format::Jpeg)}; },
        [] { return std::vector{PictureAsset("HouseRoof", PaintHouseRoof(), Format::Jpeg)}; },
    };
    for (int k = 1; k <= 3; ++k)
        jobs.push_back([k] { return std::vector{PictureAsset("Tree" + std::to_string(k), PaintTree(k), Format::Png)}; });
    jobs.insert(jobs.end(), {
        [] { return std::vector{PictureAsset("Wood", PaintWood(), Format::Jpeg)}; },
        [] { return std::vector{PictureAsset("Stone", PaintStone(), Format::Jpeg)}; },
        [] { return std::vector{PictureAsset("Leaf", PaintLeaf(), Format::Png)}; },
        [] { return std::vector{PictureAsset("BladeOfGrass", PaintBladeOfGrass(), Format::Png)}; },
        [] { return std::vector{PictureAsset("WoodRings", PaintWoodRings(), Format::Jpeg)}; },
        [] { return std::vector{PictureAsset("Bark", PaintBark(), Format::Jpeg)}; },
        [] { return std::vector{PictureAsset("Plant", PaintPlant(), Format::Png)}; },
    });
    jobs.push_back([] {
        std::vector<Asset> crows;
        for (int f = 1; f <= 26; ++f) {
            // Pads to two digits: f=9 gives "Crow09", f=10 gives "Crow10".
            const std::string name = (f < 10 ? "Crow0" : "Crow") + std::to_string(f);
            crows.push_back(PictureAsset(name, PaintCrow(f), Format::Bmp, KeyWhite));
        }
        return crows;
    });
    jobs.insert(jobs.end(), {
        [] { return TwoSizes("Ground1", PaintGround1()); },
        [] { return TwoSizes("Ground2", PaintGround2()); },
        [] { return TwoSizes("Ground3", PaintGround3()); },
        [] { return TwoSizes("Wall", PaintWall()); },
        [] {
            // The title is painted at 512 by 512 with 0.75, and the credits and sigil follow it in
            // this one job.
            std::vector<Asset> lettering = TwoSizes("Title", PaintTitle(512, 512, 0.75f));
            for (const auto& [name, role] : {std::pair{"Code", "code"}, {"Idea", "idea"}, {"Music", "music"}})
                for (Asset& a : TwoSizes(name, PaintCredit(role))) lettering.push_back(std::move(a));
            for (Asset& a : TwoSizes("Sigil07", PaintSigil())) lettering.push_back(std::move(a));
            return lettering;
        },
        [] {
            Asset shader;
            shader.Item.Name = "pshBlur";
            shader.Item.Kind = ResourceKindData;
            const std::string source = BlurShaderSource();
            // The shader goes in as the raw bytes of its source text, with no terminating zero.
            shader.Item.Data.assign(source.begin(), source.end());
            return std::vector{std::move(shader)};
        },
        [] {
            // "Zazed" with its fourth letter the single byte 0xF6, as the dust loader asks.
            std::vector<Asset> dust;
            for (int k = 1; k <= 4; ++k)
                dust.push_back(PictureAsset(std::string("Zaz\xF6") + "d" + std::to_string(k), PaintDust(k), Format::Bmp, KeyWhite));
            // Dust pictures 1 to 4 are followed by the scratch picture as number 5.
            dust.push_back(PictureAsset(std::string("Zaz\xF6") + "d5", PaintScratch(), Format::Bmp, KeyWhite));
            return dust;
        },
    });
    return jobs;
}

} // namespace

std::vector<Asset> BuildAssets() {
    const std::vector<Job> jobs = Jobs();
    // One slot per job, written only by the thread that took that job.
    std::vector<std::vector<Asset>> results(jobs.size());
    std::atomic<std::size_t> next{0};
    {
        // The jobs are independent; each lands in its own slot, so the order never depends on
        // which thread finished first.
        std::vector<std::jthread> workers;
        // hardware_concurrency may return 0, so the count is clamped to between 1 and 4.
        const unsigned count = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        for (unsigned w = 0; w < count; ++w)
            workers.emplace_back([&] {
                // The atomic increment hands each index to exactly one worker, and a worker stops
                // once its index passes the last job. The jthreads join when the block ends, so
                // every slot is filled before merging.
                for (std::size_t i = next++; i < jobs.size(); i = next++) results[i] = jobs[i]();
            });
    }
    std::vector<Asset> assets;
    // Concatenates the results slot by slot, preserving job order.
    for (std::vector<Asset>& r : results)
        for (Asset& a : r) assets.push_back(std::move(a));
    return assets;
}
