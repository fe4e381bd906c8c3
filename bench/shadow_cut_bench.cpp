// The shadow volumes cut at the views' receiver bounds against full-length ones: every frame of
// the poles with shadows and of the corridor captured both ways and compared, per view the
// frames compared, the frames that differ, the largest 8-connected patch of differing pixels
// the most differing pixels of one frame and the most 2 × 2 blocks of differing pixels in one
// frame (none where the differences are lines one pixel wide). Prints the table; asserts nothing.
//
//   shadow_cut_bench [WxH [FPS [post|plain [DATA [KEEP]]]]]
//
// Defaults: 160x120, 60 frames per second, plain (no post-processing), DATA the current folder
// (it must hold Quenmere.krr and Quenmere.ogg). With KEEP, the frames that set a new largest
// patch are written there as PNGs (full-FRAME.png, cut-FRAME.png, diff-FRAME.png). The suite's
// ShadowCutFrames test runs the default.
#include "ShadowCut.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    int Width = 160, Height = 120, Fps = 60;
    bool PostProcess = false;
    fs::path Keep;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &Width, &Height) != 2) {
        std::fprintf(stderr, "usage: shadow_cut_bench [WxH [FPS [post|plain [DATA [KEEP]]]]]\n");
        return 2;
    }
    if (argc > 2) Fps = std::atoi(argv[2]);
    if (argc > 3) PostProcess = std::string(argv[3]) == "post";
    if (argc > 5) Keep = fs::absolute(argv[5]);
    if (argc > 4) fs::current_path(argv[4]);
    const fs::path Work = fs::temp_directory_path() / ("quen-shadow-cut-bench-" + std::to_string(getpid()));
    std::printf("%dx%d, %d fps, %s\n", Width, Height, Fps,
                PostProcess ? "post-processed" : "no post-process");
    std::printf("| view | frames compared | frames differing | largest patch (pixels, at) | most pixels a frame | "
                "most 2x2 blocks a frame |\n");
    std::printf("|---|---|---|---|---|---|\n");
    int Status = 0;
    for (const shadowcut::TStretch& Stretch : shadowcut::ShadowStretches) {
        const auto C = shadowcut::CompareStretch(Stretch, Width, Height, Fps, PostProcess, Work,
                                                 Keep.empty() ? Keep : Keep / Stretch.Name);
        if (!C.Error.empty()) {
            std::printf("| %s | %s | | | | |\n", Stretch.Name, C.Error.c_str());
            Status = 1;
            continue;
        }
        std::printf("| %s | %lld | %lld | %d (%.3f s) | %d | %d |\n", Stretch.Name,
                    static_cast<long long>(C.Frames), static_cast<long long>(C.FramesDiffering),
                    C.LargestPatch, C.LargestPatchAt, C.MostPixels, C.Blocks);
        std::fflush(stdout);
    }
    fs::remove_all(Work);
    return Status;
}
