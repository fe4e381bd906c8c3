#include "BlurShader.h"

// GLSL for our shader compiler: the entry BlurShader gets texture coordinate set 0 and reads the
// frame from sampler 0. fBlurLevel is the blur radius in pixels (the program sets 4.0).
//
// Five bilinear taps: the sharp one in the middle and a pinwheel of four around it, each a
// quarter-turn of the one before, one texel across and three out. The screen quad puts
// Direct3D's pixel centres on the boundaries between texel columns, and near those between
// rows (it stretches three quarters of the texture's height over one row more), so with
// whole-texel offsets every tap falls between texels too and the filtering averages two to
// four of them for nothing: five texture reads a pixel weigh up to twenty texels, out to four
// texels each way, which keeps the cost low on a software rasteriser at 1280 x 720. The
// pinwheel is the same after a quarter-turn, so edges soften alike in every direction and do
// not move. Blending the blur with the sharp frame gives the soft-focus glow while edges stay
// readable.
std::string BlurShaderSource() {
    return R"(// Soft focus: a blur of about fBlurLevel pixels laid over the sharp frame.
uniform sampler2D Frame;
uniform float fBlurLevel;

vec4 BlurShader(vec2 TexCoord0)
{
    // At fBlurLevel 4 one unit of step is four texels: the ring's taps lie (1, 3) texels out.
    vec2 size = vec2(textureSize(Frame, 0));
    vec2 step = fBlurLevel / size;
    // The sampler wraps, so every tap is kept within the picture's outer texel centres: the
    // picture's sides blur with themselves, not with the opposite side.
    vec2 first = 0.5 / size;
    vec2 last = 1.0 - first;
    vec4 sharp = texture(Frame, clamp(TexCoord0, first, last));
    vec4 ring = texture(Frame, clamp(TexCoord0 + step * vec2( 0.25,  0.75), first, last))
              + texture(Frame, clamp(TexCoord0 + step * vec2( 0.75, -0.25), first, last))
              + texture(Frame, clamp(TexCoord0 + step * vec2(-0.25, -0.75), first, last))
              + texture(Frame, clamp(TexCoord0 + step * vec2(-0.75,  0.25), first, last));
    // Weights 1/4 for the middle and 3/16 for each of the ring's taps: they sum to 1.
    vec4 blurred = sharp * 0.25 + ring * 0.1875;
    // Brighten the blur a little where it is bright: the misty glow of the lens.
    vec4 glow = blurred + max(blurred - 0.6, 0.0) * 0.3;
    return vec4(mix(sharp.rgb, glow.rgb, 0.55), sharp.a);
}
)";
}
