// Tracker modules (MOD, S3M, XM, IT and the other formats libopenmpt reads), rendered as
// stereo at the rate the output asks for.
#include "bass/Decoder.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_stream_callbacks_file.h>

#include <cstdio>

namespace bass {
namespace {

struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

class ModuleDecoder final : public Decoder {
public:
    ModuleDecoder(ModulePtr module, std::uint32_t rate) : Module(std::move(module)), RenderRate(rate) {
        // The module plays once; looping is the channel's business, so that its position
        // restarts at 0 like a stream's.
        openmpt_module_set_repeat_count(Module.get(), 0);
        // A seek plays what playing up to that moment would have left sounding (a note struck
        // before it), as after a long pause passed over unheard.
        openmpt_module_ctl_set_boolean(Module.get(), "seek.sync_samples", 1);
        const double seconds = openmpt_module_get_duration_seconds(Module.get());
        Frames = seconds > 0 ? static_cast<std::uint64_t>(seconds * RenderRate) : 0;
    }

    std::uint32_t Rate() const override { return RenderRate; }
    std::uint32_t Channels() const override { return 2; }
    std::uint64_t Length() const override { return Frames; }

    std::size_t Read(std::int16_t* stereo, std::size_t frames) override {
        return openmpt_module_read_interleaved_stereo(Module.get(), static_cast<int32_t>(RenderRate), frames,
                                                      stereo);
    }

    bool Seek(std::uint64_t frame) override {
        openmpt_module_set_position_seconds(Module.get(), static_cast<double>(frame) / RenderRate);
        return true;
    }

private:
    ModulePtr Module;
    std::uint32_t RenderRate;
    std::uint64_t Frames = 0;
};

} // namespace

std::unique_ptr<Decoder> OpenModule(const std::string& path, std::uint32_t rate, bool ramp) {
    // libopenmpt reads from the file as it needs, so a large file that is no module is not
    // copied into memory first. The module keeps nothing of the file once built.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return nullptr;
    int error = 0;
    ModulePtr module(openmpt_module_create2(openmpt_stream_get_file_callbacks(), file.get(),
                                            openmpt_log_func_silent, nullptr, nullptr, nullptr, &error,
                                            nullptr, nullptr));
    if (!module) return nullptr;
    // Strength -1 is the library's default ramping; 0 switches it off.
    openmpt_module_set_render_param(module.get(), OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    ramp ? -1 : 0);
    return std::make_unique<ModuleDecoder>(std::move(module), rate);
}

} // namespace bass
