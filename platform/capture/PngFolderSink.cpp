#include "capture/PngFolderSink.h"

#include "capture/PngWriter.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace capture {

namespace fs = std::filesystem;

PngFolderSink::PngFolderSink(std::string NewFolder, const SinkSettings& NewSettings)
    : Folder(std::move(NewFolder)), Settings(NewSettings) {
    std::error_code ec;
    Directory = fs::absolute(Folder, ec);
    if (ec) throw CaptureError(Folder + ": " + ec.message());
    CreatedDirectory = fs::create_directories(Directory, ec);
    if (ec) throw CaptureError(Folder + ": " + ec.message());
    if (!fs::is_directory(Directory, ec)) throw CaptureError(Folder + ": not a folder");
    Staging = Directory / (".capture." + std::to_string(getpid()));
    fs::remove_all(Staging, ec); // left by an earlier process of the same number that was killed
    fs::create_directory(Staging, ec);
    if (ec) {
        Discard();
        throw CaptureError(Folder + ": " + ec.message());
    }
    try {
        if (Settings.Sound) Sound.emplace((Staging / "sound.wav").string(), Settings.SampleRate, 2);
    } catch (const CaptureError&) {
        Discard();
        throw;
    }
}

PngFolderSink::~PngFolderSink() {
    Discard();
}

std::string PngFolderSink::FrameName(std::int64_t Index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(Index));
    return name;
}

void PngFolderSink::WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) {
    CheckFrameSize(Folder, Settings, Width, Height);
    if (Ended) throw CaptureError(Folder + ": written after it was closed");
    FrameBytes += WritePng((Staging / FrameName(Index)).string(), Width, Height, Rgba);
}

void PngFolderSink::WriteSound(const std::int16_t* Samples, std::size_t Frames) {
    if (Ended) throw CaptureError(Folder + ": written after it was closed");
    if (Sound) Sound->Write(Samples, Frames);
}

void PngFolderSink::Close() {
    if (Ended) return;
    try {
        if (Sound) Sound->Close();
    } catch (const CaptureError&) {
        Discard();
        throw;
    }
    Ended = true;
    // Each file replaces its namesake in one step; the names are the capture's own, so files of
    // an earlier capture that this one did not write stay.
    std::error_code ec;
    std::vector<fs::path> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(Staging, ec))
        written.push_back(entry.path());
    std::string error = ec ? Folder + ": " + ec.message() : std::string();
    for (const fs::path& file : written) {
        if (!error.empty()) break;
        fs::rename(file, Directory / file.filename(), ec);
        if (ec) error = Folder + ": cannot put " + file.filename().string() + " in place: " + ec.message();
    }
    fs::remove_all(Staging, ec);
    if (!error.empty()) throw CaptureError(error);
}

void PngFolderSink::Discard() {
    if (Ended) return;
    Ended = true;
    Sound.reset(); // closed without a word: the file goes anyway
    std::error_code ec;
    fs::remove_all(Staging, ec);
    if (CreatedDirectory && fs::is_empty(Directory, ec)) fs::remove(Directory, ec);
}

std::uint64_t PngFolderSink::Size() const {
    return FrameBytes + (Sound ? Sound->Size() : 0);
}

} // namespace capture
