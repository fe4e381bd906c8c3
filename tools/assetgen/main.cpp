// assetgen: writes the production's generated assets into the folder given.
//   assetgen OUTDIR   writes Quenmere.krr (pictures and the blur shader), Quenmere.ogg (the
//                     music), logo.jpg (the setup dialog's logo), and the review sheets
//                     contact-sheet.png and music.png
#include "Archive.h"
#include "JpegWriter.h"
#include "Logo.h"
#include "OggWriter.h"
#include "PictureFiles.h"
#include "ReviewSheets.h"
#include "Score.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <time.h>

namespace {

// Processor time of the calling thread: on a busy build machine the wall clock says little
// about what the generator itself costs.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Through a temporary name, so that an interrupted build never leaves half a file behind.
void WriteFile(const std::filesystem::path& Path, const std::vector<std::uint8_t>& Bytes) {
    const std::filesystem::path temporary = Path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        if (!out) throw std::runtime_error(Path.string() + ": cannot write");
    }
    std::filesystem::rename(temporary, Path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n");
        return 2;
    }
    try {
        const auto started = std::chrono::steady_clock::now();
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);
        // The music takes one core while the pictures share the others.
        double musicSeconds = 0;
        auto music = std::async(std::launch::async, [&musicSeconds] {
            std::vector<std::int16_t> samples = ComposeMusic();
            std::vector<std::uint8_t> ogg = EncodeOggVorbis(samples, 0.5f);
            musicSeconds = ThreadSeconds();
            return std::pair{std::move(samples), std::move(ogg)};
        });
        const std::vector<Asset> assets = BuildAssets();
        std::vector<TkreResourceItem> items;
        for (const Asset& a : assets) items.push_back(a.Item);
        SaveResourceArchive((out / "Quenmere.krr").string(), items);
        WriteFile(out / "logo.jpg", EncodeJpeg(PaintLogo(), LogoWidth, LogoHeight, 90));
        WriteFile(out / "contact-sheet.png", EncodePng(ContactSheet(assets), false));
        const auto [samples, ogg] = music.get();
        WriteFile(out / "Quenmere.ogg", ogg);
        WriteFile(out / "music.png", EncodePng(MusicPlot(samples), false));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("assetgen: %zu archive entries, %.1f s of music; %.1f s, of which the music took %.1f s of "
                    "processor time\n",
                    items.size(), static_cast<double>(samples.size() / 2) / 44100.0, seconds, musicSeconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
}
