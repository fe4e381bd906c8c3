#include "bass/Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace bass {

namespace {

// libswresample is loaded by the first resampler rather than with the program: most runs play
// the music at its own rate and never need it, and it brings FFmpeg's libavutil and the video
// acceleration libraries with it. Loaded by its versioned name, as the linker would have
// named it, and never unloaded.
struct SwrFunctions {
    decltype(&swr_alloc_set_opts2) AllocSetOpts2 = nullptr;
    decltype(&swr_init) Init = nullptr;
    decltype(&swr_free) Free = nullptr;
    decltype(&swr_convert) Convert = nullptr;
    decltype(&av_opt_set) OptSet = nullptr;
    decltype(&av_opt_set_sample_fmt) OptSetSampleFmt = nullptr;
    std::string Error; // why it could not be loaded
};

#define QUEN_STRINGIFY2(x) #x
#define QUEN_STRINGIFY(x) QUEN_STRINGIFY2(x)
constexpr const char* SwrLibrary = "libswresample.so." QUEN_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);

template <typename Function>
void Find(void* Library, const char* Name, Function& To, std::string& Error) {
    To = reinterpret_cast<Function>(dlsym(Library, Name));
    if (!To && Error.empty()) Error = std::string(SwrLibrary) + ": no " + Name;
}

SwrFunctions LoadSwr() {
    SwrFunctions f;
    void* library = dlopen(SwrLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        f.Error = why ? why : std::string(SwrLibrary) + " cannot be loaded";
        return f;
    }
    Find(library, "swr_alloc_set_opts2", f.AllocSetOpts2, f.Error);
    Find(library, "swr_init", f.Init, f.Error);
    Find(library, "swr_free", f.Free, f.Error);
    Find(library, "swr_convert", f.Convert, f.Error);
    // libavutil comes with it: its symbols are found through the library's own dependencies.
    Find(library, "av_opt_set", f.OptSet, f.Error);
    Find(library, "av_opt_set_sample_fmt", f.OptSetSampleFmt, f.Error);
    return f;
}

const SwrFunctions& Swr() {
    static const SwrFunctions functions = LoadSwr();
    if (!functions.Error.empty())
        throw std::runtime_error("the resampler cannot be set up: " + functions.Error);
    return functions;
}

} // namespace

Resampler::Resampler(std::uint32_t sourceRate, std::uint32_t outputRate)
    : SourceRate(sourceRate), OutputRate(outputRate) {
    Swr();
    Open();
}

Resampler::~Resampler() {
    Swr().Free(&Context);
}

void Resampler::Open() {
    const SwrFunctions& swr = Swr();
    swr.Free(&Context);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr.AllocSetOpts2(&Context, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(OutputRate), &stereo,
                          AV_SAMPLE_FMT_S16, static_cast<int>(SourceRate), 0, nullptr) < 0)
        throw std::runtime_error("the resampler cannot be set up");
    // The filter works in float and the result is rounded to 16 bits without dither: the
    // engine's own 16-bit path would dither from a seed of its own, and the same music must
    // always give the same samples (a capture twice gives the same bytes).
    swr.OptSetSampleFmt(Context, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    // SoX's engine with its defaults is the quality documented above; libswresample's own
    // engine stands in where FFmpeg was built without it.
    swr.OptSet(Context, "resampler", "soxr", 0);
    if (swr.Init(Context) >= 0) return;
    swr.OptSet(Context, "resampler", "swr", 0);
    if (swr.Init(Context) < 0) throw std::runtime_error("the resampler cannot be set up");
}

void Resampler::Reset() {
    Open();
}

std::size_t Resampler::Convert(const std::int16_t* source, std::size_t frames, std::int16_t* out,
                               std::size_t capacity) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    constexpr std::size_t Most = std::numeric_limits<int>::max();
    const int got = Swr().Convert(Context, &to, static_cast<int>(std::min(capacity, Most)),
                                  frames > 0 ? &in : nullptr, static_cast<int>(std::min(frames, Most)));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace bass
