// The video files' encoders live in a module of their own, quenmere-video.so, loaded when a
// video file is first opened: FFmpeg's libraries and the encoders they bring (a hundred shared
// libraries) are then loaded only by a capture to .mp4 or .mkv, never at the program's start.
//
// The module is looked for in one place only, the folder QUEN_VIDEO_MODULE_RELATIVE leads to
// from the running program's own folder (its library folder, the same in the build tree and
// an installed tree): not on the library search path, not in the current folder, nor anywhere
// a command line or the environment names.
#pragma once

#include "capture/FrameSink.h"

#include <filesystem>
#include <memory>
#include <string>

namespace capture {

enum class VideoContainer { Mp4, Mkv };

inline constexpr const char* VideoModuleName = "quenmere-video.so";
// The module's one entry point, and the version of the interface between it and the program:
// a module of another build is refused rather than called.
inline constexpr const char* VideoModuleEntryName = "QuenOpenVideoFile";
inline constexpr int VideoModuleInterface = 1;
using VideoModuleEntry = FrameSink* (*)(int Interface, const std::string& Path, const SinkSettings& Settings,
                                        VideoContainer Container);

// The module's file: in the folder SetVideoModuleFolder gave, else beside the program as
// described above.
std::filesystem::path VideoModulePath();
// For programs built elsewhere than the program (the tests): the module's folder in the build.
void SetVideoModuleFolder(const std::filesystem::path& Folder);

// Loads the module (once) and opens a video file through it (VideoFileSink). Throws
// CaptureError naming Path, the module's file and why it cannot be loaded; nothing is created
// or touched then.
std::unique_ptr<FrameSink> OpenVideoFile(const std::string& Path, const SinkSettings& Settings,
                                         VideoContainer Container);

} // namespace capture
