#include "capture/PngFolderSink.h"

#include "capture/OutputName.h"
#include "capture/PngWriter.h"

#include <unistd.h>

#include <algorithm>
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
    switch (ResolveOutput(Folder).Kind) {
    case OutputKind::File:
        throw CaptureError(Folder + ": not a folder");
    case OutputKind::Stream:
        throw CaptureError(Folder +
                           ": a pipe or a device, not a folder (a Matroska video can be written to one: "
                           "a name ending in .mkv that leads to it)");
    default:
        break;
    }
    CreatedDirectory = fs::create_directories(Directory, ec);
    if (ec) throw CaptureError(Folder + ": " + ec.message());
    if (!fs::is_directory(Directory, ec)) throw CaptureError(Folder + ": not a folder");
    RemoveLeftovers(Directory, ".capture.", "", Settings.Notice);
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

void PngFolderSink::FinishSound() {
    try {
        if (Sound) Sound->Close();
    } catch (const CaptureError&) {
        Discard();
        throw;
    }
    Ended = true;
}

void PngFolderSink::Close() {
    if (Ended) return;
    FinishSound();
    const std::string error = MoveIn();
    std::error_code ec;
    fs::remove_all(Staging, ec);
    if (!error.empty()) throw CaptureError(error);
}

// Each file replaces its namesake in one step; the names are the capture's own, so files of an
// earlier capture that this one did not write stay. The folder ends wholly as it was or with
// every file of the capture.
std::string PngFolderSink::MoveIn() {
    std::error_code ec;
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Staging, ec))
        names.push_back(entry.path().filename());
    if (ec) return Folder + ": " + ec.message();
    std::sort(names.begin(), names.end());
    const auto cannot = [this](const fs::path& Name, const std::string& Why) {
        return Folder + ": cannot put " + Name.string() + " in place: " + Why;
    };
    // Every name is looked at before the first file moves: a folder of a frame's name would
    // otherwise stop the moves halfway.
    for (const fs::path& name : names)
        if (fs::is_directory(fs::symlink_status(Directory / name, ec)))
            return cannot(name, "a folder has that name");
    // The earlier files are kept in the staging folder as they are replaced, so that a move
    // that still fails can put them back.
    const fs::path earlier = Staging / ".earlier";
    fs::create_directory(earlier, ec);
    if (ec) return Folder + ": " + ec.message();
    std::vector<MovedFile> moved;
    for (const fs::path& name : names) {
        MovedFile file{name, false};
        const fs::path to = Directory / name;
        std::error_code missing; // no earlier file: not an error
        if (fs::exists(fs::symlink_status(to, missing))) {
            // A second name for the earlier file, so that the name itself is never without one.
            fs::create_hard_link(to, earlier / name, ec);
            if (ec) fs::rename(to, earlier / name, ec);
            file.HadEarlier = !ec;
        }
        if (!ec) fs::rename(Staging / name, to, ec);
        if (ec) {
            const std::string error = cannot(name, ec.message());
            if (file.HadEarlier) fs::rename(earlier / name, to, ec);
            PutBack(moved, earlier);
            return error;
        }
        moved.push_back(file);
    }
    return {};
}

void PngFolderSink::PutBack(const std::vector<MovedFile>& Moved, const fs::path& Earlier) {
    std::error_code ec;
    for (auto file = Moved.rbegin(); file != Moved.rend(); ++file) {
        if (file->HadEarlier)
            fs::rename(Earlier / file->Name, Directory / file->Name, ec);
        else
            fs::remove(Directory / file->Name, ec);
    }
}

std::string PngFolderSink::KeepAside() {
    if (Ended) throw CaptureError(Folder + ": kept apart after it was closed");
    FinishSound();
    std::error_code ec;
    try {
        const fs::path aside = MoveAside(Staging, Directory, true);
        if (CreatedDirectory && fs::is_empty(Directory, ec)) fs::remove(Directory, ec);
        return aside.string();
    } catch (const fs::filesystem_error& e) {
        fs::remove_all(Staging, ec);
        if (CreatedDirectory && fs::is_empty(Directory, ec)) fs::remove(Directory, ec);
        throw CaptureError(Folder + ": cannot keep the capture apart: " + e.code().message());
    }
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
