// The entry point of quenmere-video.so (see VideoModule.h): the one symbol it exports.
#include "capture/VideoFileSink.h"
#include "capture/VideoModule.h"

extern "C" __attribute__((visibility("default"))) capture::FrameSink*
QuenOpenVideoFile(int Interface, const std::string& Path, const capture::SinkSettings& Settings,
                  capture::VideoContainer Container) {
    if (Interface != capture::VideoModuleInterface) return nullptr;
    return new capture::VideoFileSink(Path, Settings, Container);
}

// A check, at build time, that the entry point has the type the program calls it through.
static_assert(std::is_same_v<decltype(&QuenOpenVideoFile), capture::VideoModuleEntry>);
