// assetgen: writes the production's generated assets into the folder given.
//   assetgen OUTDIR       writes OUTDIR/logo.jpg (the setup dialog's logo)
#include "JpegWriter.h"
#include "Logo.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    if (!WriteFile(out + "/logo.jpg", EncodeJpeg(PaintLogo(), 200, 160, 90))) {
        std::fprintf(stderr, "assetgen: %s/logo.jpg: cannot write\n", out.c_str());
        return 1;
    }
    return 0;
}
