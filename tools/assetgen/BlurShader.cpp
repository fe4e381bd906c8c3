#include "BlurShader.h"

// GLSL for our shader compiler: the entry BlurShader gets texture coordinate set 0 and reads the
// frame from sampler 0. fBlurLevel is the blur radius in pixels (the program sets 4.0). Nine
// bilinear taps (the centre and two rings of four) cost little even on a software rasteriser at
// 1280 x 720, and blending the blur with the sharp frame gives the soft-focus glow while
// edges stay readable.
std::string BlurShaderSource() {
    return R"(// Soft focus: a blur of about fBlurLevel pixels laid over the sharp frame.
uniform sampler2D Frame;
uniform float fBlurLevel;

vec4 BlurShader(vec2 TexCoord0)
{
    vec2 step = fBlurLevel / vec2(textureSize(Frame, 0));
    vec4 sharp = texture(Frame, TexCoord0);
    vec4 inner = texture(Frame, TexCoord0 + step * vec2( 0.5,  0.0))
               + texture(Frame, TexCoord0 + step * vec2(-0.5,  0.0))
               + texture(Frame, TexCoord0 + step * vec2( 0.0,  0.5))
               + texture(Frame, TexCoord0 + step * vec2( 0.0, -0.5));
    vec4 outer = texture(Frame, TexCoord0 + step * vec2( 0.7,  0.7))
               + texture(Frame, TexCoord0 + step * vec2(-0.7,  0.7))
               + texture(Frame, TexCoord0 + step * vec2( 0.7, -0.7))
               + texture(Frame, TexCoord0 + step * vec2(-0.7, -0.7));
    vec4 blurred = (sharp + inner * 0.75 + outer * 0.5) / 6.0;
    // Brighten the blur a little where it is bright: the misty glow of the lens.
    vec4 glow = blurred + max(blurred - 0.6, 0.0) * 0.3;
    return vec4(mix(sharp.rgb, glow.rgb, 0.55), sharp.a);
}
)";
}
