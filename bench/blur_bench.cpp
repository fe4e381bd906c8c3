// The blur pass alone: the production's frame (PrepareFrame, a cleared picture, FinishFrame) at
// one size, with the "pshBlur" of each archive given, with the screen quad as a plain copy (no
// shader) and without post-processing, in alternating rounds so that a busy machine weighs on
// all of them alike. Prints, per frame, the median over the rounds of the process's processor
// time (the renderer's threads included) and of the wall time; a blur pass costs the
// difference between its frame and the frame without post-processing. Asserts nothing.
//
//   build/bench/blur_bench [--size WxH] [--frames N] [--rounds N] [--data DIR]...
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

struct Options {
    int Width = 1280;
    int Height = 720;
    int Frames = 30;
    int Rounds = 7;
    std::vector<std::filesystem::path> Data; // none given: the build's data folder
};

const char* const Usage = "usage: blur_bench [--size WxH] [--frames N] [--rounds N] [--data DIR]...\n";

Options ParseOptions(int argc, char** argv) {
    Options Result;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        const bool HasValue = i + 1 < argc;
        if (Arg == "--size" && HasValue &&
            std::sscanf(argv[i + 1], "%dx%d", &Result.Width, &Result.Height) == 2)
            ++i;
        else if (Arg == "--frames" && HasValue)
            Result.Frames = std::atoi(argv[++i]);
        else if (Arg == "--rounds" && HasValue)
            Result.Rounds = std::atoi(argv[++i]);
        else if (Arg == "--data" && HasValue)
            Result.Data.emplace_back(argv[++i]);
        else {
            std::fputs(Usage, stderr);
            std::exit(2);
        }
    }
    if (Result.Width <= 0 || Result.Height <= 0 || Result.Frames <= 0 || Result.Rounds <= 0) {
        std::fputs(Usage, stderr);
        std::exit(2);
    }
    if (Result.Data.empty()) Result.Data.emplace_back(QUEN_DATA_DIR);
    return Result;
}

double ReadMs(clockid_t Clock) {
    timespec Now{};
    clock_gettime(Clock, &Now);
    return static_cast<double>(Now.tv_sec) * 1e3 + static_cast<double>(Now.tv_nsec) / 1e6;
}

// One way of finishing the frame: through one archive's shader, as a copy, or without the
// render texture.
struct Pass {
    std::string Name;
    bool PostProcess = true;
    bool Blur = true;
    RefPtr<IDirect3DPixelShader9> Shader;
    RefPtr<ID3DXConstantTable> Constants;
    std::vector<double> Cpu, Wall;
};

struct Times {
    double CpuMs = 0;
    double WallMs = 0;
};

// One frame as a render callback draws it, finished by the renderer.
void DrawFrame(const Pass& Kind) {
    PostProcess = Kind.PostProcess;
    BlurEnabled = Kind.Blur;
    BlurShader = Kind.Shader;
    BlurConstants = Kind.Constants;
    IDirect3DDevice9* Device = Engine->D3D->Device.Get();
    Device->BeginScene();
    PrepareFrame();
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF806040, 1.0f, 0);
    FinishFrame();
    Device->EndScene();
    glFinish();
}

Times MeasureFrames(const Pass& Kind, int Frames) {
    const double Cpu = ReadMs(CLOCK_PROCESS_CPUTIME_ID), Wall = ReadMs(CLOCK_MONOTONIC);
    for (int Frame = 0; Frame < Frames; ++Frame)
        DrawFrame(Kind);
    return {(ReadMs(CLOCK_PROCESS_CPUTIME_ID) - Cpu) / Frames, (ReadMs(CLOCK_MONOTONIC) - Wall) / Frames};
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t Mid = Values.size() / 2;
    return Values.size() % 2 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2;
}

void NoCallback(std::uint32_t) {}

} // namespace

int main(int argc, char** argv) {
    const Options Opts = ParseOptions(argc, argv);
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    Engine = std::make_unique<TkreEngine>(nullptr, Opts.Width, Opts.Height, 0, true, "blur_bench", NoCallback,
                                          NoCallback, false, true, true, false, false, true, 0, 0);
    if (!Engine->Success) {
        std::fprintf(stderr, "blur_bench: %s\n", Engine->ErrorText.c_str());
        return 1;
    }
    std::vector<Pass> Passes;
    for (const std::filesystem::path& Folder : Opts.Data) {
        const std::filesystem::path Archive = Folder / "Quenmere.krr";
        Resource = std::make_unique<TkreResource>();
        if (!Resource->Open(Archive.string())) {
            std::fprintf(stderr, "blur_bench: %s: %s\n", Archive.c_str(), Resource->ErrorText.c_str());
            return 1;
        }
        BlurShader = nullptr;
        LoadBlurShader();
        Resource.reset();
        ResourceEntry = TkreResourceEntry{};
        if (!BlurShader) {
            std::fprintf(stderr, "blur_bench: %s holds no \"pshBlur\" that compiles\n", Archive.c_str());
            return 1;
        }
        Passes.push_back({"blur " + Archive.string(), true, true, BlurShader, BlurConstants, {}, {}});
    }
    Passes.push_back({"copy (no shader)", true, false, nullptr, nullptr, {}, {}});
    Passes.push_back({"no post-process", false, false, nullptr, nullptr, {}, {}});
    IDirect3DDevice9* Device = Engine->D3D->Device.Get();
    Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    CreateRenderTarget();

    for (const Pass& Kind : Passes) // programs generated outside the measurement
        DrawFrame(Kind);
    for (int Round = 0; Round < Opts.Rounds; ++Round)
        for (Pass& Kind : Passes) {
            const Times T = MeasureFrames(Kind, Opts.Frames);
            Kind.Cpu.push_back(T.CpuMs);
            Kind.Wall.push_back(T.WallMs);
        }

    std::printf("%dx%d, %d rounds of %d frames, median ms a frame (process cpu, wall); the pass: less the "
                "frame without post-process\n",
                Opts.Width, Opts.Height, Opts.Rounds, Opts.Frames);
    const Pass& None = Passes.back();
    const double NoneCpu = Median(None.Cpu), NoneWall = Median(None.Wall);
    std::printf("%9s %9s %9s %9s  %s\n", "cpu", "wall", "pass cpu", "pass wall", "frame");
    for (const Pass& Kind : Passes) {
        const double Cpu = Median(Kind.Cpu), Wall = Median(Kind.Wall);
        std::printf("%9.2f %9.2f %9.2f %9.2f  %s\n", Cpu, Wall, Cpu - NoneCpu, Wall - NoneWall,
                    Kind.Name.c_str());
    }

    Passes.clear();
    ReleaseRenderTarget();
    Engine.reset();
    platform::ShutdownWin32();
    return 0;
}
