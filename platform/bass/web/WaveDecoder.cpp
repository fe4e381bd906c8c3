// WAV files are read natively by SDL2's reader, which a web page does not have; the page's
// music is Ogg Vorbis, so no file is taken as WAV here.
#include "bass/Decoder.h"

namespace bass {

std::unique_ptr<Decoder> OpenWave(const std::string& /*path*/) {
    return nullptr;
}

} // namespace bass
