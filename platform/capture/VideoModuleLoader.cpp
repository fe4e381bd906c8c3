/*
 * Works out where the video module's file is and loads it, then opens a video file through its
 * single entry point. VideoModulePath takes the folder SetVideoModuleFolder gave; with none, it
 * takes the folder found from the running program's path. OpenVideoFile holds a mutex while it
 * finds and loads the module, and it keeps the entry and the file it came from in statics shared
 * by every call. It calls the entry after the lock is released. A null sink from the entry is
 * turned into an error that the module is of another build.
 */
#include "capture/VideoModule.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace capture {

namespace {

namespace fs = std::filesystem;

// A function-local static, so it exists on first use whatever the order of static initialisation;
// empty means no folder was chosen.
fs::path& ChosenFolder() {
    static fs::path folder;
    return folder;
}

// Entry is null exactly when Error says why.
struct LoadedModule {
    VideoModuleEntry Entry = nullptr;
    std::string Error; // why it could not be loaded; empty once loaded
};

// Loaded at most once and never unloaded: the sinks it makes run its code until the end.
LoadedModule Load(const fs::path& File) {
    LoadedModule module;
    // Clears any earlier loader error, so a message read after the dlopen or dlsym below belongs
    // to this load.
    dlerror();
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here and not at the
    // first call; RTLD_LOCAL keeps the module's symbols from serving later loads.
    void* handle = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        module.Error = why ? why : "cannot be loaded";
        return module;
    }
    const auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, VideoModuleEntryName));
    if (!entry) {
        const char* why = dlerror();
        module.Error = why ? why : std::string("no ") + VideoModuleEntryName;
        return module;
    }
    module.Entry = entry;
    return module;
}

} // namespace

fs::path VideoModulePath() {
    if (!ChosenFolder().empty()) return ChosenFolder() / VideoModuleName;
    std::error_code ec;
    // The path of the running program; on failure the empty path returned makes OpenVideoFile
    // throw.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (program.parent_path() / QUEN_VIDEO_MODULE_RELATIVE / VideoModuleName).lexically_normal();
}

void SetVideoModuleFolder(const fs::path& Folder) {
    ChosenFolder() = Folder;
}

std::unique_ptr<FrameSink> OpenVideoFile(const std::string& Path, const SinkSettings& Settings,
                                         VideoContainer Container) {
    // These statics are read and written only under the mutex.
    static std::mutex loading;
    static fs::path loadedFrom;
    static LoadedModule module;
    VideoModuleEntry entry = nullptr;
    fs::path file;
    {
        const std::lock_guard<std::mutex> lock(loading);
        file = VideoModulePath();
        if (file.empty())
            throw CaptureError(Path + ": cannot find the video encoders' module " + VideoModuleName +
                               ": the program's own folder is unknown");
        // Loads on the first call, again after a failed load (a failure is retried, not
        // remembered), and again when the chosen folder has changed.
        if (!module.Entry || file != loadedFrom) {
            module = Load(file);
            loadedFrom = file;
        }
        if (!module.Entry)
            throw CaptureError(Path + ": cannot load the video encoders' module " + file.string() + ": " +
                               module.Error);
        entry = module.Entry;
    }
    // Called outside the lock, so creating one file and its encoders does not hold up other
    // openers.
    FrameSink* sink = entry(VideoModuleInterface, Path, Settings, Container);
    // The entry returns null only for an interface number other than its own.
    if (!sink)
        throw CaptureError(Path + ": the video encoders' module " + file.string() +
                           " belongs to another build of the program");
    return std::unique_ptr<FrameSink>(sink);
}

} // namespace capture
