// The music missing, damaged, of a format no decoder takes, or no sound device at all: the
// show plays silently and keeps its timing, the position advancing with the clock (a silent
// stream in place of the music, the no-sound device in place of the sound device). A damage
// inside the sound data leaves the music playing in step.
#include "FaultProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace faults {
namespace {

// The show in time: every frame a fifth of a second further on the clock, the position 176,400
// bytes a second of it, every step the one its position is due in (the first cue is at 15 s).
void ExpectShowInTime(const TProgramRun& Run) {
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.Errors.find("Error:"), std::string::npos) << Run.Errors;
    ASSERT_EQ(Run.Frames.size(), 10u);
    for (std::size_t k = 0; k < Run.Frames.size(); ++k) {
        EXPECT_EQ(Run.Frames[k].GameTime, 200 * k) << "frame " << k;
        EXPECT_EQ(Run.Frames[k].Music, Run.Frames[k].GameTime * 1764 / 10) << "frame " << k;
        EXPECT_EQ(Run.Frames[k].Step, 1u) << "frame " << k;
    }
    EXPECT_EQ(Run.Left, "");
}

struct MusicCase {
    const char* Name;
    std::function<void(const fs::path& Music)> Make;
    const char* Warning;
};

TEST(MusicFault, WithoutPlayableMusicASilentStreamKeepsTheTime) {
    const MusicCase cases[] = {
        {"missing", [](const fs::path&) {},
         "quenmere: Quenmere.ogg: File not exists. (the show plays silently and keeps its timing)\n"},
        {"a folder", [](const fs::path& M) { fs::create_directory(M); },
         "quenmere: Quenmere.ogg: File not exists. (the show plays silently and keeps its timing)\n"},
        {"empty", [](const fs::path& M) { std::ofstream(M).flush(); },
         "quenmere: Quenmere.ogg: Not supported music file. (the show plays silently and keeps its "
         "timing)\n"},
        {"text", [](const fs::path& M) { std::ofstream(M) << "Quenmere, the music\n"; },
         "quenmere: Quenmere.ogg: Not supported music file. (the show plays silently and keeps its "
         "timing)\n"},
        {"a PNG picture", [](const fs::path& M) { fs::copy_file(BuildData() / "music.png", M); },
         "quenmere: Quenmere.ogg: Not supported music file. (the show plays silently and keeps its "
         "timing)\n"},
        {"its headers damaged",
         [](const fs::path& M) {
             std::vector<std::uint8_t> bytes = ReadBytes(BuildData() / "Quenmere.ogg");
             for (std::size_t i = 0; i < 4096 && i < bytes.size(); ++i)
                 bytes[i] = static_cast<std::uint8_t>(i * 13);
             WriteBytes(M, bytes);
         },
         "quenmere: Quenmere.ogg: Not supported music file. (the show plays silently and keeps its "
         "timing)\n"},
        {"cut after its headers",
         [](const fs::path& M) {
             std::vector<std::uint8_t> bytes = ReadBytes(BuildData() / "Quenmere.ogg");
             bytes.resize(std::min<std::size_t>(bytes.size(), 300));
             WriteBytes(M, bytes);
         },
         "quenmere: Quenmere.ogg: Not supported music file. (the show plays silently and keeps its "
         "timing)\n"},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = FreshFolder("music");
        fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
        c.Make(folder / "Quenmere.ogg");
        TRunOptions options;
        options.StopAtMs = 2000;
        const TProgramRun run = RunProgram(folder, options);
        EXPECT_NE(run.Errors.find(c.Warning), std::string::npos) << run.Errors;
        EXPECT_TRUE(run.Silent);
        ExpectShowInTime(run);
        fs::remove_all(folder);
    }
}

TEST(MusicFault, WithoutASoundDeviceTheNoSoundDeviceKeepsTheTime) {
    const fs::path folder = FreshFolder("no-device");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    // A driver that does not exist: SDL's audio cannot start, as on a machine without sound.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TRunOptions options;
    options.StopAtMs = 2000;
    options.SoundDevice = true;
    const TProgramRun run = RunProgram(folder, options);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(run.Errors.find("quenmere: no sound output: no sound device could be opened (the show plays "
                              "silently and keeps its timing)\n"),
              std::string::npos)
        << run.Errors;
    ExpectShowInTime(run);
    fs::remove_all(folder);
}

TEST(MusicFault, DamageInsideTheSoundDataKeepsTheMusicInStep) {
    const fs::path folder = FreshFolder("music-holes");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    std::vector<std::uint8_t> bytes = ReadBytes(BuildData() / "Quenmere.ogg");
    // Nonsense over a stretch of pages in the first seconds, past the headers.
    for (std::size_t i = 20000; i < 60000 && i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    WriteBytes(folder / "Quenmere.ogg", bytes);
    TRunOptions options;
    options.StopAtMs = 4000;
    const TProgramRun run = RunProgram(folder, options);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors.find("Error:"), std::string::npos) << run.Errors;
    ASSERT_EQ(run.Frames.size(), 20u);
    for (std::size_t k = 0; k < run.Frames.size(); ++k) {
        // The music's position follows the clock: 176,400 bytes a second.
        EXPECT_EQ(run.Frames[k].Music, run.Frames[k].GameTime * 1764 / 10) << "frame " << k;
        EXPECT_EQ(run.Frames[k].Step, StepAtMusic(run.Frames[k].Music)) << "frame " << k;
    }
    EXPECT_EQ(run.Left, "");
    fs::remove_all(folder);
}

} // namespace
} // namespace faults
