/*
 * Picks the kind of sink from the output name and opens it: a folder of PNG frames and a WAV, or
 * an MP4 or MKV video file. The sink is always wrapped in a PipelinedSink, so the inner sink works
 * on a thread of its own. The settings are checked before any file is created.
 */
#include "capture/FrameSink.h"

#include "capture/PipelinedSink.h"
#include "capture/PngFolderSink.h"
#include "capture/VideoModule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace capture {

namespace {

std::string LowerCase(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Text;
}

} // namespace

SinkKind SinkKindOf(const std::string& Out) {
    if (Out.empty()) throw CaptureError("no output named");
    // A trailing '/' decides at once, before the file system is asked.
    if (Out.back() == '/') return SinkKind::Folder;
    std::error_code ec;
    // A failure of is_directory stays in ec, so a name that does not exist yet goes on to its
    // extension.
    if (std::filesystem::is_directory(Out, ec)) return SinkKind::Folder;
    // Lower-cased so that "SHOW.MKV" and "show.mkv" both give Mkv.
    const std::string extension = LowerCase(std::filesystem::path(Out).extension().string());
    if (extension.empty()) return SinkKind::Folder;
    if (extension == ".mp4") return SinkKind::Mp4;
    if (extension == ".mkv") return SinkKind::Mkv;
    throw CaptureError(Out + ": unknown extension '" + extension +
                       "' (use .mp4, .mkv, or a folder for PNG frames and a WAV)");
}

std::unique_ptr<FrameSink> OpenFrameSink(const std::string& Out, const SinkSettings& Settings) {
    // Any size or rate of zero or less is refused here, before the inner sink is opened.
    if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Fps <= 0 || Settings.SampleRate <= 0)
        throw CaptureError(Out + ": invalid frame size, frame rate or sample rate");
    std::unique_ptr<FrameSink> sink;
    switch (SinkKindOf(Out)) {
    case SinkKind::Folder:
        sink = std::make_unique<PngFolderSink>(Out, Settings);
        break;
    case SinkKind::Mp4:
        sink = OpenVideoFile(Out, Settings, VideoContainer::Mp4);
        break;
    case SinkKind::Mkv:
        sink = OpenVideoFile(Out, Settings, VideoContainer::Mkv);
        break;
    }
    if (!sink) throw CaptureError(Out + ": unknown kind of output");
    return std::make_unique<PipelinedSink>(Out, Settings, std::move(sink));
}

} // namespace capture
