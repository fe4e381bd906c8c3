// Tracker modules need libopenmpt, which a web page does not have: no file is taken for a
// module, so the player answers "not supported" as a native build without the library would.
#include "bass/Decoder.h"

namespace bass {

std::unique_ptr<Decoder> OpenModule(const std::string& /*path*/, std::uint32_t /*rate*/, bool /*ramp*/) {
    return nullptr;
}

} // namespace bass
