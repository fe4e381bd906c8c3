#include "capture/PngFolderSink.h"

#include "capture/PngWriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace capture {

namespace fs = std::filesystem;

PngFolderSink::PngFolderSink(std::string NewFolder, const SinkSettings& NewSettings)
    : Folder(std::move(NewFolder)), Settings(NewSettings) {
    std::error_code ec;
    Directory = fs::absolute(Folder, ec);
    if (ec) throw CaptureError(Folder + ": " + ec.message());
    fs::create_directories(Directory, ec);
    if (ec) throw CaptureError(Folder + ": " + ec.message());
    if (!fs::is_directory(Directory, ec)) throw CaptureError(Folder + ": not a folder");
    if (Settings.Sound) Sound.emplace((Directory / "sound.wav").string(), Settings.SampleRate, 2);
}

std::string PngFolderSink::FrameName(std::int64_t Index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(Index));
    return name;
}

void PngFolderSink::WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) {
    CheckFrameSize(Folder, Settings, Width, Height);
    FrameBytes += WritePng((Directory / FrameName(Index)).string(), Width, Height, Rgba);
}

void PngFolderSink::WriteSound(const std::int16_t* Samples, std::size_t Frames) {
    if (Sound) Sound->Write(Samples, Frames);
}

void PngFolderSink::Close() {
    if (Sound) Sound->Close();
}

std::uint64_t PngFolderSink::Size() const {
    return FrameBytes + (Sound ? Sound->Size() : 0);
}

} // namespace capture
