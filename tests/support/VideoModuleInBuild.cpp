// Test programs sit in folders of their own in the build: they load the video module from
// where the build puts it, as the program does from beside itself.
#include "capture/VideoModule.h"

namespace {

const bool VideoModuleFolderSet = [] {
    capture::SetVideoModuleFolder(QUEN_VIDEO_MODULE_BUILD_FOLDER);
    return true;
}();

} // namespace
