/*
 * Runs the whole program inside the test process under the capture driver and answers how it went,
 * plus small helpers for temporary folders, raw file bytes and the layout of an archive's entries.
 * RunProgram builds a recording sink whose frame callback reads the show's globals, switches the
 * current directory to the data folder, captures stderr, runs RunQuenmere and then ShutdownWin32
 * inside RunCapture, and only afterwards restores the directory and checks which globals still
 * hold something. Because it changes the process's current directory and stderr for the run, runs
 * must not overlap.
 */
#include "FaultProgram.h"

#include "RecordingSink.h"

#include "bass/BassPlatform.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "models/kreModells.h"
#include "production/Capture.h"
#include "production/Quenmere.h"
#include "production/qmFilmDust.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmPart1.h"
#include "production/qmPart2.h"
#include "production/qmSetup.h"
#include "resource/kreResourceFormat.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifndef QUEN_DATA_DIR
// A relative default, so it resolves against whatever the current directory is when a path built
// from it is used.
#define QUEN_DATA_DIR "data"
#endif

namespace faults {

fs::path BuildData() {
    return QUEN_DATA_DIR;
}

// The process id keeps concurrent test processes apart, e.g. "quen-faults-device-1234"; remove_all
// first clears anything a run with the same name and pid left behind.
fs::path FreshFolder(const std::string& Name) {
    const fs::path folder =
        fs::temp_directory_path() / ("quen-faults-" + Name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A missing or unreadable file yields an empty vector, because both iterators are already at end.
std::vector<std::uint8_t> ReadBytes(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& File, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// Walks the headers in order: the entry count sits right after the magic, each entry's data
// follows its header, and the next header starts where that data ends. With StoredSize 10, an
// entry whose header is at ResourceFirstEntry is followed by one at ResourceFirstEntry +
// ResourceHeaderSize + 10. Input shorter than ResourceFirstEntry gives no entries, and a count of
// zero or less runs no iterations.
std::vector<TArchiveEntry> ListArchive(const std::vector<std::uint8_t>& Bytes) {
    std::vector<TArchiveEntry> entries;
    if (Bytes.size() < static_cast<std::size_t>(ResourceFirstEntry)) return entries;
    const std::int32_t count = ReadLittleEndian32(&Bytes[ResourceMagic.size()]);
    std::int64_t at = ResourceFirstEntry;
    for (std::int32_t i = 0; i < count; ++i) {
        // Only the header is bounds-checked; a truncated archive yields the entries whose headers
        // fit, and a listed entry's data may reach past the end of Bytes.
        if (at + static_cast<std::int64_t>(ResourceHeaderSize) > static_cast<std::int64_t>(Bytes.size()))
            break;
        TkreResourceHeaderBytes header;
        std::copy_n(&Bytes[static_cast<std::size_t>(at)], header.size(), header.begin());
        const TkreResourceHeader decoded = DecodeResourceHeader(header);
        TArchiveEntry entry{decoded.Name(), at, at + static_cast<std::int64_t>(ResourceHeaderSize),
                            decoded.StoredSize(), decoded.IsCompressed()};
        at = entry.DataAt + entry.StoredSize;
        entries.push_back(entry);
    }
    return entries;
}

// Names are matched with SameResourceName rather than ==; an absent name throws, so a test fails
// with the name instead of reading a bogus entry.
const TArchiveEntry& FindEntry(const std::vector<TArchiveEntry>& Entries, const std::string& Name) {
    for (const TArchiveEntry& entry : Entries)
        if (SameResourceName(entry.Name, Name)) return entry;
    throw std::runtime_error("no entry " + Name + " in the archive");
}

namespace {

// Names every object of the run that the shutdown should have freed and did not.
std::string LeftAfterShutdown() {
    std::string left;
    const auto check = [&left](bool Holds, const char* Name) {
        if (Holds) left += std::string(left.empty() ? "" : ", ") + Name;
    };
    check(Engine != nullptr, "Engine");
    check(ShadowVolume != nullptr, "ShadowVolume");
    check(MusicPlayer != nullptr, "MusicPlayer");
    check(MusicChannel != 0, "MusicChannel");
    check(Resource != nullptr, "Resource");
    check(!ResourceEntry.Data.empty(), "ResourceEntry.Data");
    check(TexMushroom != nullptr || TexFlower != nullptr || TexTree[1] != nullptr || TexCrow[26] != nullptr ||
              TexGround1 != nullptr || TexTitle != nullptr || TexSigil07 != nullptr,
          "textures");
    check(BarSprite != nullptr || FadeSprite != nullptr || FlashSprite != nullptr ||
              DustSprites[1] != nullptr,
          "sprites");
    check(TitlePlane != nullptr || CloseGround != nullptr || WideGround != nullptr, "part one's models");
    check(qmPart2::TileBlock != nullptr || qmPart2::FloorLeft != nullptr || qmPart2::WallRight != nullptr,
          "part two's models");
    check(RenderTexture != nullptr || BlurShader != nullptr, "the render target and the blur shader");
    return left;
}

} // namespace

TProgramRun RunProgram(const fs::path& Folder, const TRunOptions& Options) {
    TProgramRun run;
    RecordingSink sink;
    // Frames are not stored in the sink; only the state below is kept for each one.
    sink.KeepFrames = false;
    sink.OnFrame = [&run, &Options](const RecordedFrame& Frame) {
        // The state is read from the globals when the frame is presented, and Action receives that
        // frame's index, counted from 0, after it has been recorded.
        run.Frames.push_back({Engine->GameTime, MusicPosition, ActivePart, Step, Frame.Mean});
        if (Options.Action) Options.Action(static_cast<int>(run.Frames.size()) - 1);
    };
    TCaptureSettings settings;
    // Sends the capture to memory, so no output file appears in the data folder.
    settings.Out = "memory";
    settings.Width = Width;
    settings.Height = Height;
    settings.Fps = Options.Fps;
    settings.StopAtMs = Options.StopAtMs;
    settings.ShowProgress = false;

    const fs::path before = fs::current_path();
    // The program looks for its archive and music in the current folder, so the run happens inside
    // Folder and the previous directory is restored afterwards.
    fs::current_path(Folder);
    ::testing::internal::CaptureStderr();
    run.ExitCode = RunCapture(sink, settings, [&Options] {
        // The capture chose the device-less output; this run wants the device, as live.
        if (Options.SoundDevice) platform::SetAudioOutput(platform::AudioOutput::Device);
        // As at the start of a process: the one generator has not been drawn from yet.
        RandomSeed = 0;
        SetSwitchParameters({});
        TSetupChoices choices;
        // Skips the setup dialog and fixes the size at Width by Height (64 by 48); high-resolution
        // textures stay off.
        choices.NoSetup = true;
        choices.FullScreen = Options.FullScreen;
        choices.Width = Width;
        choices.Height = Height;
        choices.HiResTextures = false;
        SetSetupChoices(choices);
        const int exitCode = RunQuenmere();
        // Shutdown happens inside the capture call so that LeftAfterShutdown sees the state after
        // it.
        platform::ShutdownWin32();
        return exitCode;
    });
    run.Errors = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    run.Left = LeftAfterShutdown();
    // all_of over an empty track is true, so a run that produced no samples also counts as silent.
    run.Silent =
        std::all_of(sink.Sound.begin(), sink.Sound.end(), [](std::int16_t Sample) { return Sample == 0; });
    return run;
}

// Returns 91 from Step90EndCue on, 90 past StepStarts[35], otherwise the highest k from 2 to 34
// whose start lies strictly below Position, or 1 if there is none. The comparison is strict, so at
// exactly StepStarts[2] the result is still 1.
std::uint32_t StepAtMusic(std::uint32_t Position) {
    if (Position >= Step90EndCue) return 91;
    if (Position > StepStarts[35]) return 90;
    std::uint32_t step = 1;
    for (std::uint32_t k = 2; k <= 34; ++k)
        if (Position > StepStarts[k]) step = k;
    return step;
}

} // namespace faults
